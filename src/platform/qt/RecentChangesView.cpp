/*
 * Shows the latest audit entries of one machine as a table that covers the parent widget until the
 * operator closes it. read() puts up a note, hands the query to runInBackground and passes the
 * outcome to present(), which turns each entry into display texts through changeLine() and fills
 * one row with them. The member reading_ ties these steps together: it holds the number of the
 * read still awaited, and closing the view or asking again makes an older outcome count for
 * nothing. showNote() and present() both size the view to its parent before layOut(), because
 * fonts, column widths and row heights are all worked out from that size.
 */
#include "platform/qt/RecentChangesView.h"

#include "platform/qt/BackgroundWork.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/ScreenWidgets.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <array>

namespace dravon38::qt {

namespace {

// A text of the view's table, English when the language has none.
QString text(const LanguageTexts& t, const char* key, const char* english)
{
    // Callers with a stored code pass it both as the key and as the fallback, so a code without a
    // translation appears as it was recorded.
    const auto found = t.find("Audit", key);
    return QString::fromUtf8(found ? found->c_str() : english);
}

// Time, setpoint, before, after, result, operator, level.
constexpr int Columns = 7;

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The conversion relies on the zone mark in the text: with a trailing Z, 10:00:00 shows as
// 11:00:00 on a panel one hour ahead of UTC. Text that does not parse, an empty one included, is
// shown as it is stored.
QString localTime(const std::string& utc)
{
    const QDateTime t = QDateTime::fromString(fromUtf8(utc), Qt::ISODateWithMs);
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : fromUtf8(utc);
}

// "Min=80;Max=120;Pass=3" in the limit editor's words.
QString limits(const std::string& stored, const LanguageTexts& t)
{
    // Gives one line for each limit: with no words in the language table, the example above
    // becomes "Min 80", "Max 120" and "Pass 3". A name other than Min or Max is looked up as
    // "Level", so a new kind of limit needs its own case here. Empty parts are skipped, and the
    // value is everything after the first equals sign.
    QStringList parts;
    for (const QString& part : fromUtf8(stored).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        const char* key = name == QLatin1String("Min") ? "Lower" : name == QLatin1String("Max") ? "Upper" : "Level";
        const auto word = t.find("Dialog", key);
        parts << (word ? fromUtf8(*word) : name) + QLatin1Char(' ') + value;
    }
    return parts.join(QStringLiteral("\n"));
}

// The screen's own reasons in the screen's language; a machine's reason as it came.
QString reason(const std::string& r, const LanguageTexts& t)
{
    // The comparisons are exact, so these literals have to stay the same as the recorded reasons;
    // one that differs by a letter is shown untranslated.
    if (r == "operation not permitted")
        return fromUtf8(t.text("Standard.15000"));
    if (r == "above the operator's access level")
        return text(t, "AboveLevel", r.c_str());
    if (r == "no answer")
        return text(t, "NoAnswer", r.c_str());
    return fromUtf8(r);
}

// The tone does more than pick the colour of the result: changeLine() adds the recorded reason
// only to a Bad outcome. An outcome not listed here is Plain and so shows no reason.
ChangeLine::Tone toneOf(const std::string& outcome)
{
    if (outcome == "written" || outcome == "stored" || outcome == "read")
        return ChangeLine::Tone::Good;
    if (outcome == "refused" || outcome == "failed" || outcome == "link-down" || outcome == "lost")
        return ChangeLine::Tone::Bad;
    if (outcome == "discarded" || outcome == "pruned")
        return ChangeLine::Tone::Muted;
    return ChangeLine::Tone::Plain;
}

// Drags a list with the finger: the rows follow the finger while it is down.
// It watches the list's viewport and finds the list at each event, so that
// events during the list's own destruction reach nothing half gone.
class FingerDrag : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
                           e->type() == QEvent::MouseButtonRelease;
        // The filter sits on the viewport, whose parent is the scroll area; other events, the
        // wheel among them, pass through untouched.
        auto* area = mouse ? qobject_cast<QAbstractScrollArea*>(watched->parent()) : nullptr;
        if (!area)
            return QObject::eventFilter(watched, e);
        const double y = static_cast<QMouseEvent*>(e)->position().y();
        QScrollBar* bar = area->verticalScrollBar();
        if (e->type() == QEvent::MouseButtonPress) {
            startY_ = y;
            startValue_ = bar->value();
            dragging_ = true;
        } else if (e->type() == QEvent::MouseMove) {
            // Measured from the press, not from the last move, so rounding does not add up.
            // Pressed at y 200 with the bar at 50 and moved to y 170, the bar goes to 50 + 30 =
            // 80. This follows the finger one to one only while the table scrolls per pixel; the
            // bar itself stops at its ends.
            if (dragging_)
                bar->setValue(startValue_ - static_cast<int>(y - startY_));
        } else {
            dragging_ = false;
        }
        // Mouse presses, moves and releases end here, so the table does not act on them as well.
        return true;
    }

private:
    double startY_ = 0;
    int startValue_ = 0;
    bool dragging_ = false;
};

} // namespace

ChangeLine changeLine(const RecordedAuditEntry& r, const LanguageTexts& t)
{
    ChangeLine l;
    l.time = localTime(r.time);
    // Level 0 is shown as "0" when the entry names a field or a footer key; otherwise it means no
    // level and the cell stays blank.
    l.level = r.level || r.field || r.footerKey ? QString::number(r.level) : QString();
    l.tone = toneOf(r.outcome);
    l.who = fromUtf8(r.operatorDisplay.empty() ? r.operatorName : r.operatorDisplay);
    const QString action = text(t, r.action.c_str(), r.action.c_str());
    if (r.field >= 1 && r.field <= 72) {
        // Twenty fields belong to each group: field 20 gives 19 / 20 + 1 = 1, field 21 gives 2,
        // and field 72 gives 4. The range check before it keeps the number between 1 and 4.
        const auto bobbin = std::to_string((r.field - 1) / 20 + 1);
        l.what = fromUtf8(t.text("@Dravon38." + bobbin)) + QStringLiteral(" · ") +
                 (r.caption.empty() ? QString::number(r.field) : fromUtf8(t.text(r.caption)));
        // A setpoint write is the ordinary case and goes unnamed; another action on a field is
        // named on a second line, which makes the row taller.
        if (r.action != "setpoint-write")
            l.what += QStringLiteral("\n") + action;
    } else {
        l.what = action;
    }
    // The action decides how the stored values are read: limits as name and value pairs, gaps and
    // checkpoints as times, the rest as plain text.
    if (r.action == "limit-edit") {
        l.before = limits(r.oldValue, t);
        l.after = limits(r.newValue, t);
    } else if (r.action == "gap" || r.action == "checkpoint") {
        l.before = localTime(r.oldValue);
        l.after = localTime(r.newValue);
    } else {
        l.before = fromUtf8(r.oldValue);
        l.after = fromUtf8(r.newValue);
    }
    // Replaces the new value set above, so this has to come after it. A count that is present but
    // 0 is still shown.
    if ((r.action == "presets-reload" || r.action == "presets-write-back") && r.count)
        l.after = QString::number(*r.count) + QLatin1Char(' ') + text(t, "Records", "records");
    l.result = text(t, r.outcome.c_str(), r.outcome.c_str());
    if ((r.action == "gap" || r.action == "checkpoint") && r.count)
        l.result += QStringLiteral(": ") + QString::number(*r.count);
    // Added last, so that the result reads outcome, then count, then reason.
    if (!r.reason.empty() && l.tone == ChangeLine::Tone::Bad)
        l.result += QStringLiteral(": ") + reason(r.reason, t);
    return l;
}

// Without texts an empty table takes their place, so texts_ can be dereferenced everywhere without
// a check. The view starts hidden, and read() brings it up.
RecentChangesView::RecentChangesView(QWidget* parent, std::shared_ptr<const LanguageTexts> texts, bool rightToLeft)
    : QFrame(parent), texts_(texts ? std::move(texts) : std::make_shared<LanguageTexts>())
{
    setObjectName(QStringLiteral("RecentChanges"));
    styleAsDialog(*this);
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("RecentChanges_Title"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("RecentChanges_Note"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("RecentChanges_List"));
    table_->setColumnCount(Columns);
    const LanguageTexts& t = *texts_;
    table_->setHorizontalHeaderLabels({text(t, "Time", "Time"), text(t, "What", "Setpoint"), text(t, "Old", "Before"),
                                       text(t, "New", "After"), text(t, "Result", "Result"),
                                       text(t, "Operator", "Operator"), text(t, "Level", "Level")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    // The table must not take the focus: the arrow and page keys reach the list through the view's
    // own keyPressEvent().
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(true);
    table_->setAlternatingRowColors(true);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed, because layOut() alone sets the column widths.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // A finger drags the list; the scroll bar is wide enough to take a finger too.
    table_->viewport()->installEventFilter(new FingerDrag(table_->viewport()));

    close_ = new QPushButton(text(t, "Close", "Close"), this);
    close_->setObjectName(QStringLiteral("RecentChanges_Close"));
    connect(close_, &QPushButton::clicked, this, [this] { closeView(); });
    hide();
}

void RecentChangesView::read(std::shared_ptr<AuditReader> reader, const std::string& machine, std::size_t newest,
                             std::function<void(std::exception_ptr)> report)
{
    // Each read takes a fresh number. If read 1 is still under way when read 2 starts, reading_ is
    // 2, and the outcome of read 1 is neither shown nor reported. 0 stands for no read awaited.
    const std::uint64_t id = ++reads_;
    reading_ = id;
    const QString shown = fromUtf8(machine);
    showNote(shown, text(*texts_, "Reading", "Reading the changes ..."));
    if (!reader) {
        reading_ = 0;
        present({}, shown);
        return;
    }
    // The query holds its own copies of the reader pointer, the machine name and the count, and
    // touches no member of the view.
    runInBackground<std::vector<RecordedAuditEntry>>(
        this, [reader, machine, newest] { return reader->recentChanges(machine, newest); },
        [this, id, machine = shown, report = std::move(report)](std::vector<RecordedAuditEntry> entries,
                                                                std::exception_ptr failure) {
            // Closed meanwhile, or asked again: this outcome is no longer awaited.
            if (reading_ != id)
                return;
            reading_ = 0;
            try {
                present(entries, machine,
                        failure ? text(*texts_, "Unreadable", "The audit trail cannot be read.") : QString());
            } catch (...) {
                // Nothing leaves into the event loop: a view that cannot show is reported as well.
                if (report)
                    report(std::current_exception());
            }
            // Comes after present(), so the view already shows the problem when the failure is
            // reported.
            if (failure && report)
                report(failure);
        });
}

void RecentChangesView::showNote(const QString& machine, const QString& note)
{
    title_->setText(text(*texts_, "Title", "Last changes") + QStringLiteral(" – ") + machine);
    // The rows of an earlier read go at once, so they cannot stand under the new machine's title.
    table_->setRowCount(0);
    note_->setText(note);
    note_->setVisible(true);
    table_->setVisible(false);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    layOut();
    show();
    raise();
    setFocus();
}

void RecentChangesView::present(const std::vector<RecordedAuditEntry>& entries, const QString& machine,
                                const QString& problem)
{
    const LanguageTexts& t = *texts_;
    title_->setText(text(t, "Title", "Last changes") + QStringLiteral(" – ") + machine);
    // Emptied first, so that no cell of the previous list is reused. The table owns the items
    // given to it and deletes them here.
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(entries.size()));
    int row = 0;
    for (const RecordedAuditEntry& r : entries) {
        const ChangeLine l = changeLine(r, t);
        const std::array<QString, Columns> cells = {l.time, l.what, l.before, l.after, l.result, l.who, l.level};
        for (int c = 0; c < Columns; ++c) {
            auto* item = new QTableWidgetItem(cells[static_cast<std::size_t>(c)]);
            item->setTextAlignment(Qt::AlignLeading | Qt::AlignVCenter);
            // Column 4 is the result. This index, the order of the cells, the header labels and
            // the shares in layOut() have to change together.
            if (c == 4) {
                item->setForeground(l.tone == ChangeLine::Tone::Good    ? QColor(0x1E, 0x6B, 0x2A)
                                    : l.tone == ChangeLine::Tone::Bad   ? QColor(0xB0, 0x00, 0x00)
                                    : l.tone == ChangeLine::Tone::Muted ? QColor(0x60, 0x60, 0x60)
                                                                        : palette().color(QPalette::Text));
            }
            table_->setItem(row, c, item);
        }
        ++row;
    }
    // A problem hides the table even when entries came with it.
    const bool nothing = entries.empty() || !problem.isEmpty();
    note_->setText(!problem.isEmpty() ? problem : text(t, "Empty", "No changes recorded yet."));
    note_->setVisible(nothing);
    table_->setVisible(!nothing);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Called directly, since an unchanged size brings no resize event, yet the new rows still need
    // their heights.
    layOut();
    table_->scrollToTop();
    show();
    raise();
    setFocus();
}

void RecentChangesView::layOut()
{
    const int h = height(), w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The point size is only a placeholder; the pixel size set next replaces it, so the text grows
    // with the view.
    QFont body = designFont(1, rtl);
    body.setPixelSize(std::clamp(h / 40, 13, 26));
    QFont heading = body;
    heading.setPixelSize(std::clamp(h / 28, 16, 36));
    title_->setFont(heading);
    note_->setFont(heading);
    table_->setFont(body);
    QFont header = body;
    header.setBold(true);
    table_->horizontalHeader()->setFont(header);
    close_->setFont(heading);

    const int margin = std::max(8, h / 60);
    const QSize key(std::max(120, h / 5), std::max(44, h / 12));
    const int titleHeight = QFontMetrics(heading).height() + margin;
    title_->setGeometry(margin, margin, w - 2 * margin, titleHeight);
    // The three margins lie above the title, between the list and the key, and below the key.
    const QRect list(margin, margin + titleHeight, w - 2 * margin, h - 3 * margin - titleHeight - key.height());
    table_->setGeometry(list);
    note_->setGeometry(list);
    // These coordinates are absolute and not mirrored by the layout direction, so the
    // right-to-left side is chosen by hand.
    close_->setGeometry(rtl ? margin : w - margin - key.width(), h - margin - key.height(), key.width(), key.height());

    const int bar = std::max(32, h / 28);
    table_->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; }").arg(bar));
    // Shares of the width: time, setpoint, before, after, result, operator, level.
    static constexpr std::array<int, Columns> share = {15, 24, 11, 11, 18, 14, 7};
    // At 800 by 600 the margin is 10, the list 780 wide and the bar 32, which leaves 744. The
    // shares add up to 100, so time gets 111 and setpoint 178; rounding down keeps the sum within
    // the width.
    const int usable = list.width() - bar - 4;
    // The header's own minimum follows its font (large for Arabic): the shares decide, so every column fits.
    table_->horizontalHeader()->setMinimumSectionSize(16);
    for (int c = 0; c < Columns; ++c)
        table_->setColumnWidth(c, usable * share[static_cast<std::size_t>(c)] / 100);
    // Rows a finger can hit, taller where a text wraps.
    table_->resizeRowsToContents();
    // Needs the fonts and column widths set above, since they decide where text wraps. The heights
    // were just fitted to the contents again, so the added margin does not pile up over repeated
    // calls.
    for (int r = 0; r < table_->rowCount(); ++r)
        table_->setRowHeight(r, std::max(table_->rowHeight(r) + margin, key.height()));
}

void RecentChangesView::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    layOut();
}

void RecentChangesView::keyPressEvent(QKeyEvent* e)
{
    // While the view is open the screen behind it takes no key: F1 to F11
    // would press its footer keys unseen.
    QScrollBar* bar = table_->verticalScrollBar();
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        closeView();
        break;
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    default:
        break;
    }
    // Accepted for keys without a case too, because an ignored key event would go on to the parent
    // widget.
    e->accept();
}

bool RecentChangesView::focusNextPrevChild(bool)
{
    // Tab stays in the view: it must not move the focus to a field behind it.
    return true;
}

void RecentChangesView::closeView()
{
    // A read still under way brings nothing to a closed view.
    reading_ = 0;
    hide();
    // The screen takes the keyboard back.
    if (parentWidget())
        parentWidget()->setFocus();
}

} // namespace dravon38::qt
