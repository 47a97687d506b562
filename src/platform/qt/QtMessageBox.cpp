#include "platform/qt/QtMessageBox.h"

#include "platform/qt/QtFonts.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace dravon38::qt {

QtMessageBox::QtMessageBox(QWidget* parent, Runner run) : parent_(parent), run_(std::move(run))
{
    if (!run_)
        run_ = [](QMessageBox& box) { box.exec(); };
}

void QtMessageBox::show(std::string_view text)
{
    QMessageBox box(parent_.data());
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral(" "));
    box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setObjectName(QStringLiteral("Meldung"));
    // The operator confirms with a finger on the panel: the text in the screen's
    // font and an OK key sized like the panel's keys, both growing with the panel.
    const int panelHeight = parent_ ? parent_->window()->height() : 600;
    QFont f = designFont(1, box.text().isRightToLeft());
    f.setPixelSize(std::clamp(panelHeight / 32, 14, 28));
    box.setFont(f);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setMinimumSize(std::max(96, panelHeight / 6), std::max(40, panelHeight / 14));
    // Each line of the text stays one line where the panel is wide enough
    // (a refused write is one line per field), so the box covers as few of
    // the fields it names as it can; never wider than the panel.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QFontMetrics fm(f);
        int longest = 0;
        for (const QString& line : box.text().split(QLatin1Char('\n')))
            longest = std::max(longest, fm.horizontalAdvance(line));
        int panelWidth = parent_ ? parent_->window()->width() : 800;
        if (const QScreen* screen = parent_ ? parent_->screen() : nullptr)
            panelWidth = std::min(panelWidth, screen->availableGeometry().width());
        label->setMinimumWidth(std::min(longest + 8, panelWidth * 9 / 10 - 48));
    }
    run_(box);
}

QtMessageBox::Runner QtMessageBox::autoAccept(std::function<void(const QString&)> seen)
{
    return [seen = std::move(seen)](QMessageBox& box) {
        if (seen)
            seen(box.text());
    };
}

} // namespace dravon38::qt
