#pragma once

#include "platform/AuditTrail.h"
#include "platform/files/LanguageTexts.h"

#include <QFrame>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace dravon38::qt {

// One line of the view in the screen's language.
struct ChangeLine {
    enum class Tone { Plain, Good, Bad, Muted };
    QString time;   // local time of the panel
    QString what;   // "Bobbin 2 · Max. diameter [mm]", or what the trail did
    QString before; // the machine's value before, the old limits, the start of a gap
    QString after;  // what was written or entered, the new limits, the end of a gap
    QString result; // the outcome, with the reason when it did not go through
    QString level;  // the operator's access level
    Tone tone = Tone::Plain;
    QString who; // who made it: the operator's display name, else the account name; empty: nobody named
};

// The line of one stored entry: times in the panel's local time, captions,
// actions, outcomes and the screen's own reasons from the language tables.
ChangeLine changeLine(const RecordedAuditEntry& r, const LanguageTexts& texts);

// The last changes of one machine over the whole screen: newest first, in
// rows a finger can scroll (the arrow and page keys scroll too), until the
// operator closes it with its key (or Escape, Enter). While it is open no key
// reaches the screen behind it. Named "RecentChanges"; its list "RecentChanges_List", its key
// "RecentChanges_Close", its note (reading, nothing yet, unreadable) "RecentChanges_Note".
class RecentChangesView : public QFrame {
public:
    RecentChangesView(QWidget* parent, std::shared_ptr<const LanguageTexts> texts, bool rightToLeft);

    // Opens at once, saying that the changes are being read, and reads the
    // newest of the machine with reader off the screen's thread; the entries
    // show when they are there. A read that fails shows the trail as
    // unreadable and hands the failure to report, on the screen's thread.
    // What a read brings after the view was closed, or after a later read
    // began, is dropped; so is a read the view does not outlive.
    void read(std::shared_ptr<AuditReader> reader, const std::string& machine, std::size_t newest,
              std::function<void(std::exception_ptr)> report);
    // A read is under way.
    bool reading() const noexcept { return reading_ != 0; }

    // Shows entries (newest first) of the machine named; a non-empty problem
    // is shown instead of the list (the trail could not be read).
    void present(const std::vector<RecordedAuditEntry>& entries, const QString& machine, const QString& problem = {});

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Opens the view with a note instead of the list.
    void showNote(const QString& machine, const QString& note);
    void layOut();
    // Hides the view and gives the keyboard back to the screen.
    void closeView();

    std::shared_ptr<const LanguageTexts> texts_;
    QLabel* title_ = nullptr;
    QLabel* note_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* close_ = nullptr;
    // The read whose outcome is awaited (0: none); each read gets the next number.
    std::uint64_t reading_ = 0;
    std::uint64_t reads_ = 0;
};

} // namespace dravon38::qt
