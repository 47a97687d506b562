#pragma once

#include <dravon38/Export.h>
#include <dravon38/ScreenOptions.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dravon38 {

/// The bobbin-station screen of one machine as a Qt widget. Creating it reads
/// the machine's configuration and lays the screen out for the panel's
/// resolution; showing it builds the configured screen and starts its 500 ms
/// refresh; destroying it stops everything. It keeps alive what it uses (the
/// host's variable service included), so it may be destroyed before or after
/// any object of the host. The widget takes the size the screen gives itself
/// (800 x 600, 1024 x 768 or 1280 x 1024 pixels). Nothing it does throws.
///
/// A write it makes waits for the machine's answer the screen's own way, when
/// the host's variable service gives its writes on their way (startWrite): the
/// screen keeps painting and its timers run, operator input to it is dropped
/// and its refresh pauses, while the host's other widgets take their input.
///
/// It takes the keyboard of a panel PC while it has the focus: F1 to F11 press
/// footer keys 1 to 11, the arrow keys and Tab move a focus frame over the
/// setpoint fields that take a press, Enter opens the framed field, and Escape
/// is ESC while a change waits.
///
/// What it tells its host comes as signals: setpointWritten and
/// linkStateChanged from its event loop once the screen's step is over (a slot
/// may call the widget back), hostKeyPressed and operatorChanged at once.
/// In Qt Designer it is a plain QWidget promoted to dravon38::Dravon38Widget
/// with the header <dravon38/Dravon38Widget.h>; the host gives it its options
/// with setOptions().
class DRAVON38_EXPORT Dravon38Widget : public QWidget {
    Q_OBJECT

public:
    /// A widget without a screen yet, as Qt Designer makes a promoted one: it
    /// shows nothing and every method below does nothing until setOptions().
    explicit Dravon38Widget(QWidget* parent = nullptr);
    /// The screen on the host's options, made at once.
    explicit Dravon38Widget(const ScreenOptions& options, QWidget* parent = nullptr);
    Dravon38Widget(const Dravon38Widget&) = delete;
    Dravon38Widget& operator=(const Dravon38Widget&) = delete;
    ~Dravon38Widget() override;

    /// Makes the screen on the host's options, on a widget made without them;
    /// shown already, it shows the screen at once. The screen takes its options
    /// once: a later call changes nothing and says so in the error log.
    void setOptions(const ScreenOptions& options);
    /// True once the screen is made (by the constructor with options, or setOptions()).
    bool hasScreen() const noexcept;

    /// The component's own file name ("Dravon38"), which names its folder in the file base.
    std::string componentName() const;
    /// Designation of the machine shown ("WR1"), as the panel variables gave it.
    std::string machineDesignation() const;

    // What a host may ask of the screen; each runs at once and reports its
    // failures in the error log.
    /// One tick of the refresh, as the screen's own timer runs it.
    void refresh();
    /// Ends an entry: marks dropped, every field shows the machine's value, keys released (ESC).
    void discardEntries();
    /// The same, each dropped setpoint in the audit trail with why ("discarded at logout").
    void discardEntries(const std::string& reason);
    /// A change waits for OK or ESC: a host asks before it replaces the screen (a new operator).
    bool changesWaiting() const;
    /// Sends every changed setpoint, then the change signal, and releases the screen (OK).
    void writeSetpoints();
    /// Reads the limits and access levels of every setpoint from the preset file.
    void loadLimits();
    /// Stores the limits and access levels of every setpoint in the preset file.
    void saveLimits();
    /// Locks or releases the setpoint fields by the operator's access level;
    /// keepMarks leaves a field just edited in its mark colour.
    void releaseFields(bool keepMarks);
    /// Locks all footer keys or releases them by their rules.
    void releaseFooter(bool release);
    /// Redraws the actual values and the changer where the machine's words changed.
    void showActualValues();

    /// Shows the last changes made on this machine (newest first, the last 100)
    /// over the whole screen until the operator closes it, for a footer key or a
    /// host's menu; it opens at once and fills in once the audit trail is read off
    /// the screen's thread.
    void showRecentChanges();

    /// The footer keys the screen leaves to its host: every key but 4 (limit
    /// editing), and keys 10 and 11 unless they are OK and ESC of a waiting
    /// change (then 11 is the exit key). handler gets the key's number after
    /// the screen has seen the press; without one such keys do nothing.
    void setHostKeyHandler(std::function<void(int key)> handler);
    /// The operator the host has signed on, by name and access level; tells
    /// operatorChanged() when either differs from the last one set. The
    /// screen's own access level stays the one it read at its creation.
    void setOperator(const std::string& name, int level);
    /// A notice of the host's in the screen's header, in the host's words (a
    /// warning, such as a bobbin that runs empty soon, or an information); an
    /// empty text takes it away. The header shows the most urgent notices first.
    void showHostNotice(const std::string& text, bool warning = true);

    /// What footer key `key` (1 to 11) says now, in the screen's language; empty for another number.
    std::string keyCaption(int key) const;
    /// A text of the screen's language tables by text key ("Panel.ExitQuestion");
    /// the key itself when the tables have no such text, so a host's own words
    /// follow the screen's language.
    std::string text(std::string_view textKey) const;

Q_SIGNALS:
    /// A footer key the screen leaves to its host was pressed (as setHostKeyHandler() tells), after the screen
    /// has seen the press.
    void hostKeyPressed(int key);
    /// A confirmed setpoint has been written or not: setpoint 1, 2, 3, 11 or 12 (VariableNames.h) of bobbin
    /// 1 to 4, the value entered, and why not when !written (the machine's reason, no answer, no link).
    void setpointWritten(int bobbin, int setpoint, const QString& value, bool written, const QString& reason);
    /// The screen found the link to the machine up or down (problem and reason say why) where it was not, at
    /// the refresh that shows it. Only with ScreenOptions::valueStates; the link counts as up at first.
    void linkStateChanged(bool up, dravon38::LinkProblem problem, const QString& reason);
    /// setOperator() was given another operator.
    void operatorChanged(const QString& name, int level);

protected:
    /// Shows the configured screen and starts its refresh when the host shows the widget.
    void showEvent(QShowEvent* e) override;
    /// Lays the screen out again for the size the host gives the widget.
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class ComponentAccess;
    struct Private;
    Dravon38Widget(std::unique_ptr<Private> d, QWidget* parent);

    std::unique_ptr<Private> const d;
};

} // namespace dravon38
