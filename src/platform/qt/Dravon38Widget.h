#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace dravon38 {
class Dravon38;
class ProcessContext;

namespace qt {
class QtContainer;

struct Dravon38WidgetOptions {
    // Language of the texts: the file "Languages\<code>.ini" below the file base.
    std::string language = "en";
};

// The bobbin-station screen as a Qt widget. It hosts the component on its own
// container: creation runs the component's initialisation, showing runs its
// show sequence, a resize lets it restore its scaled size, and destruction
// terminates it. The widget takes the size the component gives itself.
class Dravon38Widget : public QWidget {
public:
    explicit Dravon38Widget(ProcessContext& process, const Dravon38WidgetOptions& options = {},
                            QWidget* parent = nullptr);
    ~Dravon38Widget() override;

    // The component itself, for a host that calls its public methods.
    Dravon38& component() const;
    QtContainer& container() const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

// A language code is only letters, digits, '-' and '_' (it becomes part of a file name); "en" otherwise.
std::string safeLanguageCode(const std::string& code);

} // namespace qt
} // namespace dravon38
