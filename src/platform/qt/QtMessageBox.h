#pragma once

#include "platform/Services.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QMessageBox;

namespace dravon38::qt {

// The component's message boxes on screen: the text, an OK button, no icon
// and no caption. How the box is run is injectable so that offscreen runs
// and tests never block: by default it runs modal until the operator
// confirms it.
class QtMessageBox : public MessageBox {
public:
    using Runner = std::function<void(QMessageBox&)>;

    explicit QtMessageBox(QWidget* parent = nullptr, Runner run = {});
    void show(std::string_view text) override;

    // A runner that confirms every box at once and hands its text to seen.
    static Runner autoAccept(std::function<void(const QString&)> seen = {});

private:
    QPointer<QWidget> parent_;
    Runner run_;
};

} // namespace dravon38::qt
