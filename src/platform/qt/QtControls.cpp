#include "platform/qt/QtControls.h"

#include "platform/Conversions.h"
#include "platform/EnteredValue.h"
#include "platform/LinkReasons.h"
#include "platform/qt/QtFonts.h"

#include <QApplication>
#include <QtGlobal>

#include <cmath>

namespace dravon38::qt {

namespace {

// The text a value shows as; a value with no text form (raw bytes) shows none.
QString displayText(const Variant& v)
{
    try {
        return QString::fromStdString(convert::toText(v));
    } catch (const PlatformError&) {
        return {};
    }
}

// Keys count from 1 to FooterBar::keyCount; 0 and negative numbers are refused as well as numbers
// past the last key.
void checkKey(int taste)
{
    if (taste < 1 || taste > FooterBar::keyCount)
        throw PlatformError(errorNumber::SubscriptOutOfRange, "Subscript out of range");
}

} // namespace

void reportFailure(const FailureReport& report, std::string_view procedure, std::exception_ptr failure) noexcept
{
    try {
        if (report) {
            report(procedure, failure);
            return;
        }
        // An exception_ptr can only be looked into by rethrowing it, so the failure is thrown
        // again here just to reach its what().
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            // A string_view need not end in a null character, so the length is passed along with
            // the pointer.
            qWarning("%.*s: %s", static_cast<int>(procedure.size()), procedure.data(), e.what());
        } catch (...) {
            qWarning("%.*s: unknown failure", static_cast<int>(procedure.size()), procedure.data());
        }
    } catch (...) {
        // The reporter itself failed; there is nowhere left to tell.
    }
}

QString widgetName(const ControlDesign& d)
{
    QString name = QString::fromStdString(d.name);
    name.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    name.replace(QStringLiteral("Ä"), QStringLiteral("Ae"));
    name.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
    name.replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
    name.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    name.replace(QStringLiteral("ö"), QStringLiteral("oe"));
    name.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    // A negative index marks a control without one and adds no suffix: "Höhe" with index 3 becomes
    // "Hoehe_3", with index -1 just "Hoehe".
    if (d.index >= 0)
        name += QStringLiteral("_%1").arg(d.index);
    return name;
}

// ---- VWSVarIn

QtVarIn::QtVarIn(QWidget* parent, const ControlDesign& d, ScreenScale s, FailureReport report)
    : QtChild(new FieldWidget(parent), d, s), report_(std::move(report)), fontSize_(d.fontSize)
{
    w().setPoints(fontSize_, false);
    w().setWidestValue(QString::fromStdString(d.widestValue));
    w().pressed = [this](int button, int shift, QPoint at) {
        raiseEvent(report_, "QtVarIn.MouseDown", MouseDown, static_cast<std::int16_t>(button),
                   static_cast<std::int16_t>(shift), static_cast<Twips>(at.x() * scale_.x),
                   static_cast<Twips>(at.y() * scale_.y));
    };
}

void QtVarIn::Value(const Variant& v)
{
    // Stored before the conversion, so Value() returns the new value even when it has no text form
    // and this call throws.
    value_ = v;
    // A value with no text form (Null, raw bytes) shows nothing; the failure
    // goes on to the procedure that set it, which reports it.
    QString text;
    try {
        text = QString::fromStdString(convert::toText(v));
    } catch (const PlatformError&) {
        // Without this the field would go on showing the text of the previous value next to a
        // value_ that no longer matches it.
        w().setText({});
        throw;
    }
    w().setText(text);
}

void QtVarIn::ForeColor(Farbe c)
{
    // Kept here because ForeColor() answers from this member and does not ask the widget.
    foreColor_ = c;
    w().setTextColor(toColor(c));
}

void QtVarIn::Enabled(bool e)
{
    enabled_ = e;
    // A locked field is drawn as locked; its text colour is the component's.
    if (w().isEnabled() != e)
        w().setEnabled(e);
}

void QtVarIn::FontSize(double v)
{
    // NaN is neither <= 0 nor > 500, so the two comparisons alone would let it through; isfinite
    // stops it. The check comes first, so a refused size leaves the old one in place.
    if (!std::isfinite(v) || v <= 0 || v > 500)
        throw PlatformError(errorNumber::InvalidCall, "Invalid property value");
    fontSize_ = v;
    w().setPoints(v, false);
}

// ---- VWSIndex

QtIndex::QtIndex(QWidget* parent, const ControlDesign& d, ScreenScale s, std::shared_ptr<const LanguageTexts> texts)
    : QtChild(new TextWidget(parent), d, s), texts_(std::move(texts)), fontSize_(d.fontSize), alignment_(d.alignment),
      besidePicture_(d.besidePicture)
{
    TextKey(d.textKey);
    Alignment(d.alignment);
    applyFont();
}

void QtIndex::TextKey(std::string_view key)
{
    key_ = std::string(key);
    // An empty key clears the text without a lookup. Any other key needs texts_ to be set, as it
    // is used here unchecked.
    w().setText(key_.empty() ? QString() : QString::fromStdString(texts_->text(key_)));
}

void QtIndex::FontSize(double v)
{
    if (!std::isfinite(v) || v <= 0 || v > 500)
        throw PlatformError(errorNumber::InvalidCall, "Invalid property value");
    // The size is remembered even while a font class overrides it; applyFont() returns to it once
    // the class yields no size.
    fontSize_ = v;
    applyFont();
}

void QtIndex::FontClass(std::string_view c)
{
    fontClass_ = std::string(c);
    applyFont();
}

void QtIndex::applyFont()
{
    // A font class names the design font at a size; an unknown class keeps the font size.
    const int classPoints = fontClassPoints(fontClass_);
    // A class with a positive point size wins over fontSize_: with a class of 12 points and
    // FontSize 20, the text is drawn at 12. The second argument depends on the alignment, which is
    // why Alignment() has to come back here too.
    w().setPoints(classPoints > 0 ? classPoints : fontSize_, alignment_ >= 3);
}

void QtIndex::Alignment(std::int16_t a)
{
    if (a < 0 || a > 5)
        throw PlatformError(errorNumber::InvalidCall, "Invalid property value");
    alignment_ = a;
    // 3 to 5 are the mirrored forms of left, right and centred.
    Qt::Alignment h;
    switch (a) {
    case 0:
        h = Qt::AlignLeft;
        break;
    case 1:
        h = Qt::AlignRight;
        break;
    case 3:
        // A lamp's caption reads right to left from beside its lamp, not from the far side.
        h = besidePicture_ ? Qt::AlignLeft : Qt::AlignRight;
        break;
    case 4:
        h = Qt::AlignLeft;
        break;
    default:
        h = Qt::AlignHCenter;
        break;
    }
    const Qt::LayoutDirection dir = a >= 3 ? Qt::RightToLeft : Qt::LeftToRight;
    if (w().layoutDirection() != dir)
        w().setLayoutDirection(dir);
    w().setTextAlignment(h | Qt::AlignAbsolute | Qt::AlignVCenter);
    applyFont();
}

// ---- Label

QtLabel::QtLabel(QWidget* parent, const ControlDesign& d, ScreenScale s)
    : QtChild(new TextWidget(parent), d, s), caption_(d.caption), fontSize_(d.fontSize > 0 ? d.fontSize : 15.75)
{
    w().setTextAlignment(Qt::AlignCenter);
    w().setPoints(fontSize_, false);
    w().setWidestValue(QString::fromStdString(d.widestValue));
    w().setText(QString::fromStdString(caption_));
}

void QtLabel::Caption(std::string_view text)
{
    caption_ = std::string(text);
    w().setText(QString::fromStdString(caption_));
}

void QtLabel::FontSize(double v)
{
    if (!std::isfinite(v) || v <= 0 || v > 500)
        throw PlatformError(errorNumber::InvalidCall, "Invalid property value");
    fontSize_ = v;
    w().setPoints(v, false);
}

// ---- Image and picture box

QtImage::QtImage(QWidget* parent, const ControlDesign& d, ScreenScale s)
    : QtChild(new PictureWidget(parent, false), d, s)
{
}

void QtImage::Picture(const dravon38::Picture& p)
{
    // A picture that cannot be drawn leaves the image as it was.
    auto data = drawable(p);
    picture_ = p;
    // The control takes the size of its picture: 200 pixels wide at 15 twips per pixel gives a
    // width of 3000 twips, whatever the design said. An empty picture leaves the last size as it
    // is.
    if (p) {
        width_ = static_cast<Twips>(p.widthPx) * scale_.x;
        height_ = static_cast<Twips>(p.heightPx) * scale_.y;
        place();
    }
    w().setPicture(std::move(data), QSize(p.widthPx, p.heightPx));
}

QtPictureBox::QtPictureBox(QWidget* parent, const ControlDesign& d, ScreenScale s)
    : QtChild(new PictureWidget(parent, true), d, s), design_(d)
{
    if (d.backColor >= 0)
        w().setFill(toColor(d.backColor));
    // The base placed the widget before this class could say how large it is drawn.
    place();
}

QRect QtPictureBox::drawnRect(const QRect& placed) const
{
    const ControlDesign& d = design_;
    if (d.coverWidth <= 0 || d.coverHeight <= 0 || d.width <= 0 || d.height <= 0)
        return placed;
    // The cover's reach, scaled as the layout scaled its own rectangle.
    const double sx = placed.width() / static_cast<double>(d.width);
    const double sy = placed.height() / static_cast<double>(d.height);
    const auto x = [&](Twips t) { return placed.left() + static_cast<int>(std::floor((t - d.left) * sx)); };
    const auto y = [&](Twips t) { return placed.top() + static_cast<int>(std::floor((t - d.top) * sy)); };
    return QRect(QPoint(x(d.coverLeft), y(d.coverTop)),
                 QPoint(x(d.coverLeft + d.coverWidth) - 1, y(d.coverTop + d.coverHeight) - 1));
}

void QtPictureBox::Picture(const dravon38::Picture& p)
{
    // Unlike QtImage, the box keeps its design size and does not remember the picture.
    w().setPicture(drawable(p), QSize(p.widthPx, p.heightPx));
}

// ---- Line

QtLine::QtLine(QWidget* parent, const ControlDesign& d, ScreenScale s)
    : widget_(new LineWidget(parent)), scale_(s), x1_(d.x1), y1_(d.y1), x2_(d.x2), y2_(d.y2), visible_(d.visible)
{
    widget_->setObjectName(widgetName(d));
    place();
    widget_->setVisible(visible_);
}

QtLine::~QtLine()
{
    // The parent widget may have deleted the line already; the QPointer is null then and the
    // delete does nothing.
    delete widget_.data();
}

void QtLine::Visible(bool v)
{
    visible_ = v;
    if (widget_)
        widget_->setVisible(v);
}

void QtLine::set(Twips& c, Twips v)
{
    // c is one of the four coordinates. It is checked before it is written, so a refused value
    // leaves the line where it was.
    if (!std::isfinite(v))
        throw PlatformError(errorNumber::InvalidCall, "Invalid procedure call or argument");
    c = v;
    place();
}

void QtLine::BorderWidth(std::int16_t w)
{
    if (w < 1)
        throw PlatformError(errorNumber::InvalidCall, "Invalid property value");
    // The width goes to the widget as it is; only the coordinates are converted from twips.
    borderWidth_ = w;
    place();
}

void QtLine::place()
{
    if (!widget_)
        return;
    // Rounds to the nearest pixel: 100 twips at 15 per pixel are 6.67 and become 7.
    const auto px = [](Twips t, float per) { return static_cast<int>(std::lround(t / per)); };
    widget_->setLine(QPoint(px(x1_, scale_.x), px(y1_, scale_.y)), QPoint(px(x2_, scale_.x), px(y2_, scale_.y)),
                     borderWidth_);
}

// ---- Timer

QtTimer::QtTimer(const ControlDesign& d, FailureReport report) : report_(std::move(report))
{
    timer_.setObjectName(widgetName(d));
    // Sets the interval only; the timer does not run until Enabled(true). A negative design
    // interval counts as 0, with which Qt fires on every pass of the event loop.
    timer_.setInterval(d.interval > 0 ? d.interval : 0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { raiseEvent(report_, "QtTimer.Tick", Tick); });
}

void QtTimer::Enabled(bool e)
{
    // Starting a running QTimer begins its wait anew. A component that sets Enabled(true) more
    // often than the interval would otherwise never see a tick.
    if (e && !timer_.isActive())
        timer_.start();
    else if (!e)
        timer_.stop();
}

void QtTimer::Interval(std::int32_t ms)
{
    if (ms < 0)
        throw PlatformError(errorNumber::InvalidCall, "Invalid property value");
    timer_.setInterval(ms);
}

// ---- Header and frame pieces

QtHeader::QtHeader(QWidget* parent, const ControlDesign& d, ScreenScale s, std::shared_ptr<const LanguageTexts> texts)
    : QtChild(new HeaderBand(parent), d, s), texts_(std::move(texts))
{
    w().setLinkLostText(QString::fromStdString(linkLostText(lookUp())));
}

LinkTextLookUp QtHeader::lookUp() const
{
    if (!texts_)
        return {};
    return [texts = texts_](std::string_view key) { return texts->find(LinkTextSection, key); };
}

void QtHeader::LinkLost(const std::optional<LinkDown>& down)
{
    if (!down) {
        w().setLinkLost(std::nullopt);
        return;
    }
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(down->since.time_since_epoch()).count());
    w().setLinkLost(at, QString::fromStdString(linkReasonLine(down->problem, down->detail, lookUp())));
}

void QtHeader::Notice(HeaderNotice kind, const std::string& text)
{
    w().setNotice(static_cast<int>(kind), QString::fromStdString(text));
}

void QtHeader::Operator(const std::string& name)
{
    w().setOperator(QString::fromStdString(name));
}

QtFeld::QtFeld(QWidget* parent, const ControlDesign& d, ScreenScale s)
    : QtChild(new FrameWidget(parent, d.links, d.rechts, d.oben, d.unten), d, s)
{
}

// ---- Footer key bar

QtFusszeile::QtFusszeile(QWidget* parent, const ControlDesign& d, ScreenScale s,
                         std::shared_ptr<const LanguageTexts> texts, PictureSource pictures, FailureReport report)
    : QtChild(new FooterBar(parent), d, s), texts_(std::move(texts)), pictures_(std::move(pictures)),
      report_(std::move(report))
{
    w().clicked = [this](int k) {
        raiseEvent(report_, "QtFusszeile.TasteClick", TasteClick, static_cast<std::int16_t>(k));
    };
}

FooterKey& QtFusszeile::key(int taste) const
{
    // The number is checked as an int before the bar is asked, so a negative number from
    // TasteFarbeIst throws instead of reaching the dereference below.
    checkKey(taste);
    return *w().key(taste);
}

void QtFusszeile::TasteFreigabe(std::uint8_t taste, bool freigabe)
{
    FooterKey& k = key(taste);
    if (k.isEnabled() != freigabe)
        k.setEnabled(freigabe);
}

void QtFusszeile::TasteNummer(std::uint8_t taste, std::int16_t nummer)
{
    key(taste).setCaption(QString::fromStdString(texts_->footerText(nummer, taste)));
}

void QtFusszeile::TasteFarbe(std::uint8_t taste, Farbe farbe)
{
    key(taste).setColor(toColor(farbe));
}

Farbe QtFusszeile::TasteFarbeIst(std::int16_t taste) const
{
    return toFarbe(key(taste).color());
}

void QtFusszeile::TasteBild(std::uint8_t taste, std::string_view relativerName)
{
    // Has to come before pictureNames_ is indexed, since key() is what rejects a bad number. Names
    // are stored under the key number itself, so slot 0 stays unused.
    FooterKey& k = key(taste);
    std::string& shown = pictureNames_[taste];
    // Nothing to do if the key already shows this picture, or if it had no name and gets none. The
    // same name on a key without a picture goes on.
    if (shown == relativerName && (k.hasPicture() || relativerName.empty()))
        return;
    shown = std::string(relativerName);
    // A picture the bar cannot load is reported once and leaves the key
    // without one; the key still works. The refresh sets the same picture
    // again and again: a broken one must not fill the log.
    dravon38::Picture p;
    // Failures are remembered by name, not by key: a picture that failed on key 3 is neither
    // loaded nor reported again when key 5 asks for it.
    if (!relativerName.empty() && pictures_ && !failedPictures_.contains(relativerName)) {
        try {
            p = pictures_(relativerName);
        } catch (...) {
            failedPictures_.insert(std::string(relativerName));
            reportFailure(report_, "QtFusszeile.TasteBild", std::current_exception());
            p = {};
        }
    }
    k.setPicture(drawable(p), QSize(p.widthPx, p.heightPx));
}

// ---- Dialogs

void EditedField::mark(VWSVarIn* field)
{
    // Gives null for a null field as well as for one of another class; both just remove the
    // present mark.
    auto* ours = dynamic_cast<QtVarIn*>(field);
    FieldWidget* widget = ours ? ours->widget() : nullptr;
    // Setting the same field again leaves its mark untouched.
    if (widget == widget_.data())
        return;
    // The old widget may be gone by now; the QPointer is null then and there is nothing to unmark.
    if (widget_)
        widget_->setEditing(false);
    widget_ = widget;
    if (widget)
        widget->setEditing(true);
}

void showDialog(QWidget& dialog, bool visible)
{
    if (visible) {
        dialog.setVisible(true);
        // Brings the dialog above its sibling widgets, which could otherwise cover it.
        dialog.raise();
        return;
    }
    // Qt moves the focus on as the dialog goes; whether it had it is asked before.
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (focus == &dialog || dialog.isAncestorOf(focus));
    dialog.setVisible(false);
    if (QWidget* screen = dialog.parentWidget(); screen && hadFocus)
        screen->setFocus(Qt::OtherFocusReason);
}

// ---- Input dialog

QtEingabemaske::QtEingabemaske(QWidget* parent, const ControlDesign& d, ScreenScale s, const DialogTexts& texts,
                               FailureReport report, std::shared_ptr<const LanguageTexts> captions)
    : QtChild(new InputDialog(parent, texts), d, s), report_(std::move(report)), captions_(std::move(captions))
{
    // The base placed the widget before this class could say how large it is drawn.
    place();
    w().accepted = [this](double v) { accepted(v); };
    w().cancelled = [this] { raiseEvent(report_, "QtEingabemaske.Eingabefertig", Eingabefertig); };
}

QRect QtEingabemaske::drawnRect(const QRect& placed) const
{
    QRect r = placed;
    InputDialog* dialog = widget();
    // A dialog not yet opened is as its design says; it grows when it opens.
    if (!dialog || !visible_ || !dialog->built())
        return r;
    r.setHeight(std::max(r.height(), dialog->neededHeight()));
    // Never below the screen's bottom edge.
    if (const QWidget* screen = dialog->parentWidget(); screen && r.bottom() >= screen->height())
        r.moveBottom(screen->height() - 1);
    return r;
}

void QtEingabemaske::EingabeFeld(VWSVarIn* feld)
{
    // Only the pointer is kept, so the field must outlive its use here or be replaced with a null
    // one first.
    feld_ = feld;
    // The field may be set before or after the dialog is shown: a hidden dialog leaves the mark to
    // Visible().
    edited_.mark(visible_ ? feld : nullptr);
    if (!feld)
        return;
    w().begin(displayText(feld->Value()), QString::fromStdString(feld->LowerLimit()),
              QString::fromStdString(feld->UpperLimit()));
}

void QtEingabemaske::Caption(std::string_view bobbinKey, std::string_view captionKey)
{
    const auto text = [&](std::string_view key) {
        return captions_ && !key.empty() ? QString::fromStdString(captions_->text(key)) : QString();
    };
    w().setTitle(text(bobbinKey), text(captionKey));
    // A title that wraps onto a third line makes the dialog taller.
    place();
}

void QtEingabemaske::Visible(bool v)
{
    visible_ = v;
    if (v) {
        w().build();
        place();
    }
    showDialog(w(), v);
    edited_.mark(v ? feld_ : nullptr);
    if (v)
        w().setFocus(Qt::OtherFocusReason);
}

void QtEingabemaske::accepted(double v)
{
    if (feld_) {
        // A field that cannot be read takes the value as a change; one that
        // refuses it keeps its value and no change is announced.
        Variant held;
        try {
            held = feld_->Value();
        } catch (...) {
            reportFailure(report_, "QtEingabemaske.EingabeFeld", std::current_exception());
        }
        // The comparison needs the value held before the entry, so it has to be read before the
        // field is written below.
        EnteredValue e = enteredValue(held, v);
        try {
            feld_->Value(e.value);
        } catch (...) {
            reportFailure(report_, "QtEingabemaske.EingabeFeld", std::current_exception());
            // Skips both the colour and EingabeAenderung for a value the field did not take.
            e.changed = false;
        }
        if (e.changed) {
            // The changed value waits for OK or ESC: dark green until then.
            try {
                feld_->ForeColor(MarkedTextColour);
            } catch (...) {
                reportFailure(report_, "QtEingabemaske.EingabeFeld", std::current_exception());
            }
            raiseEvent(report_, "QtEingabemaske.EingabeAenderung", EingabeAenderung);
        }
    }
    // Raised last and in every case, with or without a field or a change, so the component hears
    // of the end of the input after any EingabeAenderung. Cancel raises this event alone.
    raiseEvent(report_, "QtEingabemaske.Eingabefertig", Eingabefertig);
}

// ---- Limit editor

QtIniEingabe::QtIniEingabe(QWidget* parent, const ControlDesign& d, ScreenScale s, const DialogTexts& texts,
                           std::shared_ptr<const LanguageTexts> captions, FailureReport report)
    : QtChild(new LimitEditor(parent, texts), d, s), report_(std::move(report)), captions_(std::move(captions))
{
    // The base placed the widget before this class could say how large it is drawn.
    place();
    w().accepted = [this](double lower, double upper, double level) {
        // The results are stored before the event is raised, so a handler can read them with
        // GrenzeMin(), GrenzeMax() and Stufe().
        min_ = lower;
        max_ = upper;
        // A whole level is kept as a 16-bit integer, the type Stufe() is set with; 3.0 is stored
        // as 3, while 2.5 stays a double.
        if (std::floor(level) == level)
            stufe_ = static_cast<std::int16_t>(level);
        else
            stufe_ = level;
        raiseEvent(report_, "QtIniEingabe.EingabeFertig", EingabeFertig);
    };
    // Cancel hands back what the editor was given; the component closes it all the same.
    w().cancelled = [this] { raiseEvent(report_, "QtIniEingabe.EingabeFertig", EingabeFertig); };
    w().focusLost = [this] { raiseEvent(report_, "QtIniEingabe.LostFocus", LostFocus); };
}

void QtIniEingabe::UnitFactor(double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        throw PlatformError(errorNumber::InvalidCall, "Invalid property value");
    // Only stored; the editor gets it the next time Aktiv() opens it.
    unitFactor_ = factor;
}

void QtIniEingabe::HighestLevel(std::int16_t level)
{
    w().setHighestLevel(level);
}

void QtIniEingabe::Aktiv(bool a)
{
    const bool opening = a && !aktiv_;
    aktiv_ = a;
    if (opening) {
        double level = 0;
        try {
            level = convert::toDouble(stufe_);
        } catch (...) {
            reportFailure(report_, "QtIniEingabe.Stufe", std::current_exception());
        }
        // What is edited, as the input dialog names it: the bobbin over the setpoint's caption.
        const auto text = [&](const std::string& key) {
            return captions_ && !key.empty() ? QString::fromStdString(captions_->text(key)).trimmed() : QString();
        };
        QStringList lines;
        for (const QString& line : {text(bobbin_), text(caption_)})
            if (!line.isEmpty())
                lines << line;
        const QString heading = lines.join(QLatin1Char('\n'));
        w().begin(min_, max_, level, absMin_, absMax_, unitFactor_, heading);
        // A heading on more lines than the editor had room for makes it taller.
        place();
    }
}

void QtIniEingabe::SetFocus()
{
    w().setFocus(Qt::OtherFocusReason);
}

QRect QtIniEingabe::drawnRect(const QRect& placed) const
{
    QRect r = placed;
    LimitEditor* editor = widget();
    // An editor not yet opened is as its design says; it grows when it opens.
    if (!editor || !visible_ || !editor->built())
        return r;
    r.setHeight(std::max(r.height(), editor->neededHeight()));
    // Never below the screen's bottom edge.
    if (const QWidget* screen = editor->parentWidget(); screen && r.bottom() >= screen->height())
        r.moveBottom(screen->height() - 1);
    return r;
}

void QtIniEingabe::EingabeFeld(VWSVarIn* feld)
{
    feld_ = feld;
    // Only marks the field; the limits and level to edit come from their own setters, not from the
    // field as in the input dialog.
    edited_.mark(visible_ ? feld : nullptr);
}

void QtIniEingabe::Visible(bool v)
{
    visible_ = v;
    if (v) {
        w().build();
        place();
    }
    showDialog(w(), v);
    edited_.mark(v ? feld_ : nullptr);
}

} // namespace dravon38::qt
