#pragma once

#include "platform/audit/AuditRecord.h"
#include "platform/files/LanguageTexts.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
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
};

// The line of one stored entry: times in the panel's local time, captions,
// actions, outcomes and the screen's own reasons from the language tables.
ChangeLine changeLine(const audit::AuditRecord& r, const LanguageTexts& texts);

// The last changes of one machine over the whole screen: newest first, in
// rows a finger can scroll (the arrow and page keys scroll too), until the
// operator closes it with its key (or Escape, Enter). While it is open no key
// reaches the screen behind it. Named "RecentChanges"; its list "RecentChanges_List", its key
// "RecentChanges_Close".
class RecentChangesView : public QFrame {
public:
    RecentChangesView(QWidget* parent, std::shared_ptr<const LanguageTexts> texts, bool rightToLeft);

    // Shows entries (newest first) of the machine named; a non-empty problem
    // is shown instead of the list (the trail could not be read).
    void present(const std::vector<audit::AuditRecord>& entries, const QString& machine, const QString& problem = {});

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layOut();
    // Hides the view and gives the keyboard back to the screen.
    void closeView();

    std::shared_ptr<const LanguageTexts> texts_;
    QLabel* title_ = nullptr;
    QLabel* note_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace dravon38::qt
