/*
 * Turns key presses into the text of a number and lays out the buttons that send them. The widget
 * holds no number itself: a click only calls one of its callbacks, and its owner passes the
 * character on to an entry, as LimitEditor does. The entry starts from a shown value and remembers
 * whether a key has changed it yet. On the widget's side, one key size drives the button sizes,
 * the label font and the widget's fixed size.
 */
#include "platform/qt/Keypad.h"

#include "platform/Conversions.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/TextLook.h"

#include <QGridLayout>
#include <QPushButton>

#include <algorithm>

namespace dravon38::qt {

void KeypadEntry::start(std::string shown)
{
    text_ = std::move(shown);
    fresh_ = true;
}

void KeypadEntry::press(char key)
{
    // Clearing ends the fresh state, so an emptied entry counts as typed and differs from one
    // nobody touched.
    if (key == 'C') {
        text_.clear();
        fresh_ = false;
        return;
    }
    if (key == '-') {
        if (!text_.empty() && text_.front() == '-')
            text_.erase(0, 1);
        else
            text_.insert(text_.begin(), '-');
        // The sign applies to the shown value instead of replacing it, and later digits append:
        // "12" with '-' and '5' becomes "-125".
        fresh_ = false;
        return;
    }
    if (key == '\b') {
        if (fresh_)
            text_.clear();
        else if (!text_.empty())
            text_.pop_back();
        fresh_ = false;
        return;
    }
    const bool digit = key >= '0' && key <= '9';
    // An unknown key returns before the fresh flag changes, so it does not make the entry typed.
    if (!digit && key != '.')
        return;
    // Must come before the check for a second point: with "12.5" shown, a first '.' starts a new
    // number, "0.", instead of being ignored.
    if (fresh_) {
        text_.clear();
        fresh_ = false;
    }
    if (key == '.' && text_.find('.') != std::string::npos)
        return;
    if (text_.size() >= maxLength)
        return;
    if (key == '.' && (text_.empty() || text_ == "-"))
        text_ += '0';
    text_ += key;
}

std::optional<double> KeypadEntry::value() const
{
    if (text_.empty())
        return std::nullopt;
    return convert::parseNumber(text_);
}

KeypadWidget::KeypadWidget(QWidget* parent, const QString& prefix) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(spacing);
    const char* rows[4][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}, {"-", "0", "."}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const char k = rows[r][c][0];
            QString name = prefix + (k == '-'   ? QStringLiteral("_Minus")
                                     : k == '.' ? QStringLiteral("_Komma")
                                                : QStringLiteral("_Taste_") + QChar::fromLatin1(k));
            QPushButton* b = button(name, k == '-' ? QStringLiteral("\u00B1") : QString(QChar::fromLatin1(k)));
            // The callback is looked up at each click, so the owner can set it after construction;
            // calling an empty std::function would throw.
            connect(b, &QPushButton::clicked, this, [this, k] {
                if (key)
                    key(k);
            });
            grid->addWidget(b, r, c);
        }
    }
    QPushButton* back = button(prefix + QStringLiteral("_Zurueck"), QStringLiteral("\u2190"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (key)
            key('\b');
    });
    grid->addWidget(back, 4, 0);
    QPushButton* cancel = button(prefix + QStringLiteral("_Abbruch"), QStringLiteral("ESC"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (cancelled)
            cancelled();
    });
    grid->addWidget(cancel, 4, 1);
    QPushButton* ok = button(prefix + QStringLiteral("_OK"), QStringLiteral("OK"));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: #3C8C3C; color: white; }"));
    connect(ok, &QPushButton::clicked, this, [this] {
        if (accepted)
            accepted();
    });
    grid->addWidget(ok, 4, 2);
    // Comes last because it sizes the buttons it finds as children, so they must all exist by now.
    setKeySize(QSize(40, 32));
}

QPushButton* KeypadWidget::button(const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(false);
    return b;
}

void KeypadWidget::setCaptions(const QString& ok, const QString& cancel)
{
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->objectName().endsWith(QStringLiteral("_OK")))
            b->setText(ok);
        else if (b->objectName().endsWith(QStringLiteral("_Abbruch")))
            b->setText(cancel);
    }
    // A new caption may need a smaller font than the old one.
    fitTexts();
}

void KeypadWidget::setDigitsOnly(bool digitsOnly)
{
    for (QPushButton* b : findChildren<QPushButton*>()) {
        const QString n = b->objectName();
        if (n.endsWith(QStringLiteral("_Minus")) || n.endsWith(QStringLiteral("_Komma"))) {
            // Kept in the grid, so that the keys stand where the operator knows them.
            QSizePolicy keep = b->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            b->setSizePolicy(keep);
            b->setVisible(!digitsOnly);
        }
    }
}

QSize KeypadWidget::sizeFor(QSize key)
{
    // Relies on the grid's zero margins and its spacing: keys of 50 x 42 give 3 * 50 + 2 * 4 = 158
    // by 5 * 42 + 4 * 4 = 226.
    return QSize(columns * key.width() + (columns - 1) * spacing, rows * key.height() + (rows - 1) * spacing);
}

QSizeF KeypadWidget::textRoom(QSize key)
{
    // Inside the key's edge and a margin, so that no glyph touches it.
    return QSizeF(key.width() - 10, key.height() - 6);
}

void KeypadWidget::fitTexts()
{
    // Key labels grow with the keys so that they read well at every panel
    // size; a word too long for its key (an OK in another language) is drawn
    // smaller rather than past the key's edge.
    QFont f = designFont(1);
    // Two fifths of the key height, in whole pixels: 42 gives 16.
    f.setPixelSize(std::clamp(keySize_.height() * 2 / 5, 8, 40));
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setFont(fittedFont(f, b->text(), textRoom(keySize_)));
}

void KeypadWidget::setKeySize(QSize k)
{
    k = k.expandedTo(QSize(8, 8));
    if (k == keySize_)
        return;
    // Stored before fitTexts, which reads it for the font and the label room.
    keySize_ = k;
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setFixedSize(k);
    fitTexts();
    setFixedSize(sizeFor(k));
}

QSize fingerKeySize(QSize screen)
{
    // Multiplies before dividing, since 1200 / 19200 alone is 0 in integers; 1024 x 768 gives 64 x
    // 54.
    return QSize(screen.width() * 1200 / 19200, screen.height() * 1080 / 15360).expandedTo(QSize(8, 8));
}

} // namespace dravon38::qt
