#include "platform/qt/QtMessageBox.h"

#include <QMessageBox>

namespace dravon38::qt {

QtMessageBox::QtMessageBox(QWidget* parent, Runner run) : parent_(parent), run_(std::move(run))
{
    if (!run_)
        run_ = [](QMessageBox& box) { box.exec(); };
}

void QtMessageBox::zeigen(std::string_view text)
{
    QMessageBox box(parent_.data());
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(QStringLiteral(" "));
    box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setObjectName(QStringLiteral("Meldung"));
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
