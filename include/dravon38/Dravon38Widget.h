#pragma once

#include <dravon38/Export.h>
#include <dravon38/ScreenOptions.h>

#include <QWidget>

#include <memory>
#include <string>

namespace dravon38 {

// The bobbin-station screen of one machine as a Qt widget. Creating it reads
// the machine's configuration and lays the screen out for the panel's
// resolution; showing it builds the configured screen and starts its 500 ms
// refresh; destroying it stops everything. It keeps alive what it uses (the
// host's variable service included), so it may be destroyed before or after
// any object of the host. The widget takes the size the screen gives itself
// (800 x 600, 1024 x 768 or 1280 x 1024 pixels). Nothing it does throws.
class DRAVON38_EXPORT Dravon38Widget : public QWidget {
public:
    explicit Dravon38Widget(const ScreenOptions& options = {}, QWidget* parent = nullptr);
    Dravon38Widget(const Dravon38Widget&) = delete;
    Dravon38Widget& operator=(const Dravon38Widget&) = delete;
    ~Dravon38Widget() override;

    // The component's own file name ("Dravon38"), which names its folder in the file base.
    std::string componentName() const;
    // Designation of the machine shown ("WR1"), as the panel variables gave it.
    std::string machineDesignation() const;

    // What a host may ask of the screen; each runs at once and reports its
    // failures in the error log.
    // One tick of the refresh, as the screen's own timer runs it.
    void refresh();
    // Ends an entry: marks dropped, every field shows the machine's value, keys released (ESC).
    void discardEntries();
    // Sends every changed setpoint, then the change signal, and releases the screen (OK).
    void writeSetpoints();
    // Reads the limits and access levels of every setpoint from the preset file.
    void loadLimits();
    // Stores the limits and access levels of every setpoint in the preset file.
    void saveLimits();
    // Locks or releases the setpoint fields by the operator's access level;
    // keepMarks leaves a field just edited in its mark colour.
    void releaseFields(bool keepMarks);
    // Locks all footer keys or releases them by their rules.
    void releaseFooter(bool release);
    // Redraws the actual values and the changer where the machine's words changed.
    void showActualValues();

    // How a machine link should wait for the answer to a write this screen
    // makes: the screen keeps painting and its clock runs, operator input is
    // dropped and the refresh does not run until the answer or the deadline.
    // Hand it to the link (it lives as long as this widget).
    WriteWaiter& writeWaiter() const;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class ComponentAccess;
    struct Private;
    Dravon38Widget(std::unique_ptr<Private> d, QWidget* parent);

    std::unique_ptr<Private> const d;
};

} // namespace dravon38
