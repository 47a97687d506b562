#pragma once

#include "platform/CompanionControls.h"
#include "platform/ControlDesign.h"
#include "platform/LinkReasons.h"
#include "platform/RuntimeControls.h"
#include "platform/files/LanguageTexts.h"
#include "platform/qt/DialogTexts.h"
#include "platform/qt/FooterBar.h"
#include "platform/qt/InputDialog.h"
#include "platform/qt/LimitEditor.h"
#include "platform/qt/ScreenWidgets.h"

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

// The controls the component is made of, on Qt widgets. Each control object
// is what the component holds; it keeps the values the component wrote (in
// twips) and mirrors them on its widget, which it deletes when it goes.
namespace dravon38::qt {

// Twips per pixel of the screen the controls are shown on.
struct ScreenScale {
    float x = 15;
    float y = 15;
};

// Object name of a child widget: the control's name with umlauts and ß
// spelled out, and its index ("Sollwert_22", "Ueberschrift").
QString widgetName(const ControlDesign& d);

// Where a control reports a failure that no procedure of the component sees
// (inside an event Qt raised, in a picture the footer bar loads itself): the
// component's error reporting, under the procedure name given, which the
// operator's log shows ("QtFusszeile.TasteBild").
using FailureReport = std::function<void(std::string_view procedure, std::exception_ptr failure)>;

// Hands a failure to report; without one it goes to Qt's warning output.
// Never throws.
void reportFailure(const FailureReport& report, std::string_view procedure, std::exception_ptr failure) noexcept;

// Raises a control's event. Nothing a handler throws reaches Qt's event loop:
// it is reported under procedure.
template <class F, class... A>
void raiseEvent(const FailureReport& report, std::string_view procedure, const F& handler, A&&... args) noexcept
{
    try {
        if (handler)
            handler(std::forward<A>(args)...);
    } catch (...) {
        reportFailure(report, procedure, std::current_exception());
    }
}

// Standard properties on top of contract C, mirrored on a widget W.
template <class C, class W> class QtChild : public C {
public:
    QtChild(W* widget, const ControlDesign& d, ScreenScale s)
        : scale_(s), left_(d.left), top_(d.top), width_(d.width), height_(d.height), visible_(d.visible),
          widget_(widget)
    {
        widget->setObjectName(widgetName(d));
        place();
        widget->setVisible(d.visible);
    }
    ~QtChild() override
    {
        delete widget_.data();
        delete backdrop_.data();
    }

    Twips Left() const override { return left_; }
    void Left(Twips v) override { setEdge(left_, v); }
    Twips Top() const override { return top_; }
    void Top(Twips v) override { setEdge(top_, v); }
    Twips Width() const override { return width_; }
    void Width(Twips v) override { setEdge(width_, v); }
    Twips Height() const override { return height_; }
    void Height(Twips v) override { setEdge(height_, v); }
    bool Visible() const override { return visible_; }
    void Visible(bool v) override
    {
        visible_ = v;
        w().setVisible(v);
        if (backdrop_)
            backdrop_->setVisible(v);
    }

    W* widget() const noexcept { return widget_.data(); }
    // The panel drawn behind this control, shown and hidden with it; owned by the host.
    void setBackdrop(BackdropWidget* b)
    {
        backdrop_ = b;
        if (b)
            b->setVisible(visible_);
    }
    BackdropWidget* backdrop() const noexcept { return backdrop_.data(); }

protected:
    W& w() const
    {
        if (!widget_)
            throw PlatformError(errorNumber::ObjectNotSet, "Object variable not set");
        return *widget_;
    }
    void setEdge(Twips& edge, Twips v)
    {
        if (!std::isfinite(v))
            throw PlatformError(errorNumber::InvalidCall, "Invalid procedure call or argument");
        edge = v;
        place();
    }
    int px(Twips t, float perPixel) const { return static_cast<int>(std::lround(t / perPixel)); }
    void place()
    {
        const QRect r = drawnRect(QRect(px(left_, scale_.x), px(top_, scale_.y), std::max(0, px(width_, scale_.x)),
                                        std::max(0, px(height_, scale_.y))));
        if (widget_ && widget_->geometry() != r)
            widget_->setGeometry(r);
    }
    // Where the widget of a control placed at `placed` is drawn: there, unless
    // a control needs more room than its design gives it.
    virtual QRect drawnRect(const QRect& placed) const { return placed; }

    ScreenScale scale_;
    Twips left_, top_, width_, height_;
    bool visible_;

private:
    QPointer<W> widget_;
    QPointer<BackdropWidget> backdrop_;
};

class QtVarIn final : public QtChild<VWSVarIn, FieldWidget> {
public:
    QtVarIn(QWidget* parent, const ControlDesign& d, ScreenScale s, FailureReport report = {});
    Variant Value() const override { return value_; }
    void Value(const Variant& v) override;
    void LowerLimit(std::string_view text) override { lower_ = std::string(text); }
    void UpperLimit(std::string_view text) override { upper_ = std::string(text); }
    std::string LowerLimit() const override { return lower_; }
    std::string UpperLimit() const override { return upper_; }
    Farbe ForeColor() const override { return foreColor_; }
    void ForeColor(Farbe c) override;
    bool Enabled() const override { return enabled_; }
    void Enabled(bool e) override;
    ValueState State() const override { return w().valueState(); }
    void State(ValueState s) override { w().setValueState(s); }
    bool WriteRefused() const override { return w().state().refused; }
    void WriteRefused(bool refused) override { w().setWriteRefused(refused); }
    double FontSize() const override { return fontSize_; }
    void FontSize(double v) override;

private:
    FailureReport report_;
    Variant value_;
    std::string lower_, upper_;
    Farbe foreColor_ = 0;
    bool enabled_ = true;
    double fontSize_;
};

class QtIndex final : public QtChild<VWSIndex, TextWidget> {
public:
    QtIndex(QWidget* parent, const ControlDesign& d, ScreenScale s, std::shared_ptr<const LanguageTexts> texts);
    std::string TextKey() const override { return key_; }
    void TextKey(std::string_view key) override;
    double FontSize() const override { return fontSize_; }
    void FontSize(double v) override;
    std::string FontClass() const override { return fontClass_; }
    void FontClass(std::string_view c) override;
    std::int16_t Alignment() const override { return alignment_; }
    void Alignment(std::int16_t a) override;

private:
    void applyFont();
    std::shared_ptr<const LanguageTexts> texts_;
    std::string key_;
    double fontSize_;
    std::string fontClass_;
    std::int16_t alignment_;
    bool besidePicture_;
};

class QtLabel final : public QtChild<Label, TextWidget> {
public:
    QtLabel(QWidget* parent, const ControlDesign& d, ScreenScale s);
    std::string Caption() const override { return caption_; }
    void Caption(std::string_view text) override;
    ValueState State() const override { return w().valueState(); }
    void State(ValueState s) override { w().setValueState(s); }
    double FontSize() const override { return fontSize_; }
    void FontSize(double v) override;

private:
    std::string caption_;
    double fontSize_;
};

class QtImage final : public QtChild<Image, PictureWidget> {
public:
    QtImage(QWidget* parent, const ControlDesign& d, ScreenScale s);
    const dravon38::Picture& Picture() const override { return picture_; }
    void Picture(const dravon38::Picture& p) override;

private:
    dravon38::Picture picture_;
};

class QtPictureBox final : public QtChild<PictureBox, PictureWidget> {
public:
    QtPictureBox(QWidget* parent, const ControlDesign& d, ScreenScale s);
    void Picture(const dravon38::Picture& p) override;

protected:
    // A cover that hides a whole band is drawn over all of it (ControlDesign::coverLeft).
    QRect drawnRect(const QRect& placed) const override;

private:
    ControlDesign design_;
};

class QtLine final : public Line {
public:
    QtLine(QWidget* parent, const ControlDesign& d, ScreenScale s);
    ~QtLine() override;
    bool Visible() const override { return visible_; }
    void Visible(bool v) override;
    Twips X1() const override { return x1_; }
    void X1(Twips v) override { set(x1_, v); }
    Twips Y1() const override { return y1_; }
    void Y1(Twips v) override { set(y1_, v); }
    Twips X2() const override { return x2_; }
    void X2(Twips v) override { set(x2_, v); }
    Twips Y2() const override { return y2_; }
    void Y2(Twips v) override { set(y2_, v); }
    std::int16_t BorderWidth() const override { return borderWidth_; }
    void BorderWidth(std::int16_t w) override;
    LineWidget* widget() const noexcept { return widget_.data(); }

private:
    void set(Twips& c, Twips v);
    void place();
    QPointer<LineWidget> widget_;
    ScreenScale scale_;
    Twips x1_, y1_, x2_, y2_;
    std::int16_t borderWidth_ = 1;
    bool visible_;
};

class QtTimer final : public Timer {
public:
    explicit QtTimer(const ControlDesign& d, FailureReport report = {});
    bool Enabled() const override { return timer_.isActive(); }
    void Enabled(bool e) override;
    std::int32_t Interval() const override { return timer_.interval(); }
    void Interval(std::int32_t ms) override;
    QTimer& timer() noexcept { return timer_; }

private:
    FailureReport report_;
    QTimer timer_;
};

class QtLangSelect final : public VWSLangSelect {
public:
    explicit QtLangSelect(std::shared_ptr<const LanguageTexts> texts) : texts_(std::move(texts)) {}
    std::string Text(std::string_view key) override { return texts_->text(key); }

private:
    std::shared_ptr<const LanguageTexts> texts_;
};

class QtHeader final : public QtChild<Header, HeaderBand> {
public:
    // texts give the words of the band shown while the link is down; without
    // them, and where they lack a text, the band speaks English.
    QtHeader(QWidget* parent, const ControlDesign& d, ScreenScale s,
             std::shared_ptr<const LanguageTexts> texts = nullptr);
    void LinkLost(const std::optional<LinkDown>& down) override;
    void Notice(HeaderNotice kind, const std::string& text) override;
    void Operator(const std::string& name) override;

private:
    LinkTextLookUp lookUp() const;
    std::shared_ptr<const LanguageTexts> texts_;
};

class QtFeld final : public QtChild<Feld, FrameWidget> {
public:
    QtFeld(QWidget* parent, const ControlDesign& d, ScreenScale s);
    bool Rand() const override { return w().rand(); }
    void Rand(bool r) override { w().setRand(r); }
};

// Footer keys load their pictures themselves, from names relative to the file base.
using PictureSource = std::function<dravon38::Picture(std::string_view relativeName)>;

class QtFusszeile final : public QtChild<Fusszeile, FooterBar> {
public:
    QtFusszeile(QWidget* parent, const ControlDesign& d, ScreenScale s, std::shared_ptr<const LanguageTexts> texts,
                PictureSource pictures, FailureReport report = {});
    void TasteFreigabe(std::uint8_t taste, bool freigabe) override;
    void TasteNummer(std::uint8_t taste, std::int16_t nummer) override;
    void TasteFarbe(std::uint8_t taste, Farbe farbe) override;
    Farbe TasteFarbeIst(std::int16_t taste) const override;
    void TasteBild(std::uint8_t taste, std::string_view relativerName) override;

private:
    FooterKey& key(int taste) const;
    std::shared_ptr<const LanguageTexts> texts_;
    PictureSource pictures_;
    FailureReport report_;
    std::array<std::string, 12> pictureNames_;
    // Pictures that could not be loaded: reported once, not tried again.
    std::set<std::string, std::less<>> failedPictures_;
};

// The field a dialog is open on, drawn as the one being edited for as long as
// the dialog shows it.
class EditedField {
public:
    // Marks field (a field of this screen; anything else is not drawn) and unmarks the one before.
    void mark(VWSVarIn* field);
    void clear() { mark(nullptr); }

private:
    QPointer<FieldWidget> widget_;
};

// Shows or hides a dialog; hiding gives the keyboard back to the screen the
// dialog stood on, if the dialog had it.
void showDialog(QWidget& dialog, bool visible);

// The input dialog. While it is shown, the field it is open on is drawn as
// the one being edited; a changed value it puts into the field gets the mark
// colour. Focus goes back to the screen when it is hidden.
class QtEingabemaske final : public QtChild<Eingabemaske, InputDialog> {
public:
    // captions resolve the text keys given with Caption(); none shows no title.
    QtEingabemaske(QWidget* parent, const ControlDesign& d, ScreenScale s, const DialogTexts& texts,
                   FailureReport report = {}, std::shared_ptr<const LanguageTexts> captions = nullptr);
    bool Aktiv() const override { return aktiv_; }
    void Aktiv(bool a) override { aktiv_ = a; }
    void EingabeFeld(VWSVarIn* feld) override;
    void Caption(std::string_view bobbinKey, std::string_view captionKey) override;
    void Visible(bool v) override;

protected:
    // The dialog is as tall as its texts and keys need on this screen (Arabic
    // lines are taller); where its design height is too low it reaches
    // further down, over the footer, which is locked while it is open.
    QRect drawnRect(const QRect& placed) const override;

private:
    void accepted(double v);
    FailureReport report_;
    std::shared_ptr<const LanguageTexts> captions_;
    VWSVarIn* feld_ = nullptr;
    EditedField edited_;
    bool aktiv_ = false;
};

// The limit editor; like the input dialog it draws its field as the one
// edited while it is shown and gives the keyboard back when it is hidden.
class QtIniEingabe final : public QtChild<IniEingabe, LimitEditor> {
public:
    // captions resolve the text key given with Caption(); none shows no heading.
    QtIniEingabe(QWidget* parent, const ControlDesign& d, ScreenScale s, const DialogTexts& texts,
                 std::shared_ptr<const LanguageTexts> captions = nullptr, FailureReport report = {});
    void EingabeFeld(VWSVarIn* feld) override;
    void AbsolutMin(double v) override { absMin_ = v; }
    void AbsolutMax(double v) override { absMax_ = v; }
    double GrenzeMin() const override { return min_; }
    void GrenzeMin(double v) override { min_ = v; }
    double GrenzeMax() const override { return max_; }
    void GrenzeMax(double v) override { max_ = v; }
    Variant Stufe() const override { return stufe_; }
    void Stufe(std::int16_t v) override { stufe_ = v; }
    void Parameter1(std::string_view v) override { parameter1_ = std::string(v); }
    void Parameter2(std::string_view v) override { parameter2_ = std::string(v); }
    void UnitFactor(double factor) override;
    void Caption(std::string_view bobbinKey, std::string_view captionKey) override
    {
        bobbin_ = std::string(bobbinKey);
        caption_ = std::string(captionKey);
    }
    void HighestLevel(std::int16_t level) override;
    bool Aktiv() const override { return aktiv_; }
    void Aktiv(bool a) override;
    void SetFocus() override;
    void Visible(bool v) override;

protected:
    // The editor's keys are as large as the input dialog's; where its design
    // height is too low for them it reaches further down, over the footer,
    // which is locked while it is open.
    QRect drawnRect(const QRect& placed) const override;

private:
    FailureReport report_;
    std::shared_ptr<const LanguageTexts> captions_;
    VWSVarIn* feld_ = nullptr;
    EditedField edited_;
    double absMin_ = 0, absMax_ = 0, min_ = 0, max_ = 0;
    double unitFactor_ = 1;
    std::string bobbin_, caption_;
    Variant stufe_ = std::int16_t{0};
    std::string parameter1_, parameter2_;
    bool aktiv_ = false;
};

} // namespace dravon38::qt
