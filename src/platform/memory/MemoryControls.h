/*
 * Keeps control properties in plain fields and tells the container about accesses to them. Placed
 * joins a control contract to MemoryChild and adds position, size and visibility; WithFont and
 * WithState stack on top of it, and the concrete classes add what is left. Setters call wrote()
 * before they assign and getters call read() before they return, so an exception thrown from
 * either leaves the stored value as it was. Public fields, plain accessors, enter() and fire() let
 * a test look inside or play the operator and the clock without a screen.
 */
#pragma once

#include <array>

#include "platform/Conversions.h"
#include "platform/EnteredValue.h"
#include "platform/LinkReasons.h"
#include "platform/memory/MemoryContainer.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

// The in-memory controls of MemoryContainer. Tests reach them with
// container.child<MemoryVarIn>("Sollwert", 22) to look at or play their side.
namespace dravon38 {

namespace memory_detail {
// Coordinates, font sizes and limits take their log text from here, so a change of format changes
// each recorded line that holds one, and with it the strings that tests compare.
inline std::string number(double v)
{
    return convert::formatNumber(v);
}
// A picture that tests false is logged as "(none)", so clearing one still leaves a readable entry;
// otherwise its path is the text.
inline std::string pictureName(const Picture& p)
{
    return p ? p.path : std::string("(none)");
}
inline std::string stateName(ValueState s)
{
    switch (s) {
    case ValueState::Good:
        return "Good";
    case ValueState::Uncertain:
        return "Uncertain";
    case ValueState::Bad:
        return "Bad";
    case ValueState::Stale:
        return "Stale";
    case ValueState::NeverReceived:
        return "NeverReceived";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast. The switch has
    // no default, so a compiler can warn when a new state gets no name here.
    return "?";
}
} // namespace memory_detail
using memory_detail::number;
using memory_detail::pictureName;
using memory_detail::stateName;

// Standard properties kept in memory, on top of any contract C.
template <class C> class Placed : public C, public MemoryChild {
public:
    // The design values go straight into the fields, not through the setters, so building a
    // control reports no property writes.
    Placed(MemoryContainer& c, const ControlDesign& d)
        : MemoryChild(c, d), left_(d.left), top_(d.top), width_(d.width), height_(d.height), visible_(d.visible),
          fontSize_(d.fontSize), alignment_(d.alignment)
    {
    }

    Twips Left() const override
    {
        read("Left");
        return left_;
    }
    void Left(Twips v) override
    {
        // Must stay ahead of the assignment: if the container throws for this write, left_ keeps
        // its old value, as a refused write should look to the caller. The other setters follow
        // the same order. The lambda runs inside wrote() and only when watched, so capturing by
        // reference is fine.
        wrote("Left", [&] { return std::string(number(v)); });
        left_ = v;
    }
    Twips Top() const override
    {
        read("Top");
        return top_;
    }
    void Top(Twips v) override
    {
        wrote("Top", [&] { return std::string(number(v)); });
        top_ = v;
    }
    Twips Width() const override
    {
        read("Width");
        return width_;
    }
    void Width(Twips v) override
    {
        wrote("Width", [&] { return std::string(number(v)); });
        width_ = v;
    }
    Twips Height() const override
    {
        read("Height");
        return height_;
    }
    void Height(Twips v) override
    {
        wrote("Height", [&] { return std::string(number(v)); });
        height_ = v;
    }
    bool Visible() const override
    {
        read("Visible");
        return visible_;
    }
    void Visible(bool v) override
    {
        wrote("Visible", [&] { return std::string(v ? "True" : "False"); });
        visible_ = v;
    }

protected:
    // Protected because derived controls use them directly: MemoryImage sets width_ and height_
    // without a logged write, WithFont serves fontSize_, and MemoryIndex serves alignment_.
    Twips left_, top_, width_, height_;
    bool visible_;
    double fontSize_;
    std::int16_t alignment_;
};

// Text controls also have a font.
template <class C> class WithFont : public Placed<C> {
public:
    using Placed<C>::Placed;
    double FontSize() const override
    {
        // The base depends on C, so read, wrote and the fields are found only through this->;
        // without it the names would not compile.
        this->read("Font.Size");
        return this->fontSize_;
    }
    void FontSize(double v) override
    {
        // The property name contains a dot, so an entry in failing needs the full "Font.Size"
        // after the id and its dot.
        this->wrote("Font.Size", [&] { return std::string(number(v)); });
        this->fontSize_ = v;
    }
};

// Controls that show a value also keep how far it can be trusted.
template <class C> class WithState : public WithFont<C> {
public:
    using WithFont<C>::WithFont;
    ValueState State() const override
    {
        this->read("State");
        return state_;
    }
    void State(ValueState s) override
    {
        this->wrote("State", [&] { return stateName(s); });
        state_ = s;
    }

private:
    // A control counts as Good until told otherwise, so tests that ignore states see ordinary
    // values.
    ValueState state_ = ValueState::Good;
};

class MemoryHeader final : public Placed<Header> {
public:
    using Placed::Placed;
    // Recorded as the milliseconds since the epoch, the problem's name and
    // the detail if any ("1766550000000 Refused Parameter\Modbus.csv line 3: ..."), or "None".
    void LinkLost(const std::optional<LinkDown>& down) override
    {
        // The lambda names no return type, so both returns must be std::string; a bare "None"
        // literal would clash with r. The cast drops fractions of a millisecond, and the detail
        // brings its own leading space, so an empty one leaves no trailing blank.
        wrote("LinkLost", [&] {
            if (!down)
                return std::string("None");
            std::string r =
                std::to_string(
                    std::chrono::duration_cast<std::chrono::milliseconds>(down->since.time_since_epoch()).count()) +
                " " + std::string(linkProblemName(down->problem));
            return down->detail.empty() ? r : r + " " + down->detail;
        });
        linkLost_ = down;
    }
    // Reports no read, unlike the contract's getters, so a test can look at the state without
    // changing readCounts or meeting an injected failure.
    const std::optional<LinkDown>& linkLost() const noexcept { return linkLost_; }

    // Recorded as the kind's number and the text ("2 2 changes waiting: ...").
    void Notice(HeaderNotice kind, const std::string& text) override
    {
        wrote("Notice", [&] { return std::to_string(static_cast<int>(kind)) + " " + text; });
        // The kind serves as the array index, so its values must run from 0 to below
        // HeaderNoticeKinds. Each kind keeps just its latest text; a new notice replaces the old
        // one of that kind and leaves the others.
        notices_[static_cast<std::size_t>(kind)] = text;
    }
    const std::string& notice(HeaderNotice kind) const { return notices_[static_cast<std::size_t>(kind)]; }
    void Operator(const std::string& name) override
    {
        wrote("Operator", [&] { return name; });
        operator_ = name;
    }
    const std::string& operatorName() const noexcept { return operator_; }

private:
    std::optional<LinkDown> linkLost_;
    std::array<std::string, HeaderNoticeKinds> notices_;
    std::string operator_;
};

class MemoryFusszeile final : public Placed<Fusszeile> {
public:
    using Placed::Placed;
    void TasteFreigabe(std::uint8_t t, bool f) override
    {
        // The key number is part of the property name, so a test can count or fail one key alone,
        // as with "TasteFreigabe(3)". The report comes before keyAt() checks the range: while
        // recording, a call for key 12 is reported first and then throws.
        wrote("TasteFreigabe(" + std::to_string(t) + ")", [&] { return std::string(f ? "True" : "False"); });
        keyAt(t).enabled = f;
    }
    void TasteNummer(std::uint8_t t, std::int16_t n) override
    {
        wrote("TasteNummer(" + std::to_string(t) + ")", [&] { return std::to_string(n); });
        keyAt(t).number = n;
    }
    void TasteFarbe(std::uint8_t t, Farbe f) override
    {
        wrote("TasteFarbe(" + std::to_string(t) + ")", [&] { return std::to_string(f); });
        keyAt(t).colour = f;
    }
    Farbe TasteFarbeIst(std::int16_t t) const override
    {
        read("TasteFarbeIst(" + std::to_string(t) + ")");
        // The parameter is signed here, so the lower bound also stops negative numbers, which
        // would become huge indexes in the cast below.
        if (t < 1 || t > 11)
            throw PlatformError(errorNumber::SubscriptOutOfRange, "Subscript out of range");
        return keys_[static_cast<std::size_t>(t)].colour;
    }
    void TasteBild(std::uint8_t t, std::string_view name) override
    {
        wrote("TasteBild(" + std::to_string(t) + ")", [&] { return std::string(name); });
        keyAt(t).picture = std::string(name);
    }

    struct Key {
        bool enabled = false;
        std::int16_t number = 0;
        // Colours are logged in decimal: writing this value through TasteFarbe gives 12632256 in
        // the record.
        Farbe colour = 0xC0C0C0;
        std::string picture;
    };
    // What key t shows now (tests).
    const Key& key(int t) const { return keys_[static_cast<std::size_t>(t)]; }

private:
    // Shared by the four key setters, so they agree on the range 1 to 11; anything else throws and
    // changes no key.
    Key& keyAt(std::uint8_t t)
    {
        if (t < 1 || t > 11)
            throw PlatformError(errorNumber::SubscriptOutOfRange, "Subscript out of range");
        return keys_[t];
    }
    // Twelve slots let key numbers 1 to 11 index directly; slot 0 is never written. key() does no
    // range check, so its callers must pass 0 to 11.
    Key keys_[12];
};

class MemoryEingabemaske final : public Placed<Eingabemaske> {
public:
    using Placed::Placed;
    bool Aktiv() const override
    {
        read("Aktiv");
        return aktiv_;
    }
    void Aktiv(bool a) override
    {
        wrote("Aktiv", [&] { return std::string(a ? "True" : "False"); });
        aktiv_ = a;
    }
    void EingabeFeld(VWSVarIn* f) override
    {
        // VWSVarIn and MemoryChild are separate bases of MemoryVarIn, so reaching id() takes a
        // dynamic_cast across them. A field that is not null must therefore be an in-memory one,
        // or the cast yields null.
        wrote("EingabeFeld",
              [&] { return std::string(f ? std::string(dynamic_cast<MemoryChild*>(f)->id()) : "Nothing"); });
        // Only the pointer is kept, not ownership: the field must live until it is replaced here
        // or no longer used by enter().
        feld_ = f;
    }
    void Caption(std::string_view bobbinKey, std::string_view captionKey) override
    {
        wrote("Caption", [&] { return std::string(bobbinKey) + " " + std::string(captionKey); });
        bobbinKey_ = std::string(bobbinKey);
        captionKey_ = std::string(captionKey);
    }
    // Plays the operator entering v and confirming, as the dialog on screen
    // does: the field gets the entered value, and a changed one its mark
    // colour, a change is announced, then the entry is finished. What a field
    // or handler throws reaches the caller.
    void enter(double v)
    {
        if (feld_) {
            const EnteredValue e = enteredValue(feld_->Value(), v);
            // Written even when the value did not change, so the log shows a Value entry for each
            // confirmed entry with a field. It goes through the field's own setter and can fail
            // like any other write.
            feld_->Value(e.value);
            if (e.changed) {
                // Comes after the value and before the announcement, so a handler of
                // EingabeAenderung already sees both the new value and the mark colour.
                feld_->ForeColor(MarkedTextColour);
                if (EingabeAenderung)
                    EingabeAenderung();
            }
        }
        // Runs for unchanged entries too, and when no field is set. An exception from the steps
        // above skips it, so the entry then stays unfinished.
        if (Eingabefertig)
            Eingabefertig();
    }
    VWSVarIn* feld_ = nullptr;
    std::string bobbinKey_, captionKey_;

private:
    bool aktiv_ = false;
};

class MemoryIniEingabe final : public Placed<IniEingabe> {
public:
    using Placed::Placed;
    void EingabeFeld(VWSVarIn* f) override
    {
        wrote("EingabeFeld",
              [&] { return std::string(f ? std::string(dynamic_cast<MemoryChild*>(f)->id()) : "Nothing"); });
        feld_ = f;
    }
    void AbsolutMin(double v) override
    {
        // The limits are only stored. Nothing here compares them with each other or with the
        // field's value, so a test may set a minimum above the maximum.
        wrote("AbsolutMin", [&] { return std::string(number(v)); });
        absMin_ = v;
    }
    void AbsolutMax(double v) override
    {
        wrote("AbsolutMax", [&] { return std::string(number(v)); });
        absMax_ = v;
    }
    double GrenzeMin() const override
    {
        read("GrenzeMin");
        return min_;
    }
    void GrenzeMin(double v) override
    {
        wrote("GrenzeMin", [&] { return std::string(number(v)); });
        min_ = v;
    }
    double GrenzeMax() const override
    {
        read("GrenzeMax");
        return max_;
    }
    void GrenzeMax(double v) override
    {
        wrote("GrenzeMax", [&] { return std::string(number(v)); });
        max_ = v;
    }
    // Returns a Variant although the setter takes a std::int16_t, so callers must cope with a step
    // that is not a whole number.
    Variant Stufe() const override
    {
        read("Stufe");
        return stufe_;
    }
    void Stufe(std::int16_t v) override
    {
        wrote("Stufe", [&] { return std::to_string(v); });
        stufe_ = v;
    }
    void Parameter1(std::string_view v) override
    {
        // The text goes to the record alone and no field keeps it, so a test that needs it must
        // have recording on.
        wrote("Parameter1", [&] { return std::string(v); });
    }
    void Parameter2(std::string_view v) override
    {
        wrote("Parameter2", [&] { return std::string(v); });
    }
    void UnitFactor(double factor) override
    {
        wrote("UnitFactor", [&] { return std::string(number(factor)); });
        unitFactor_ = factor;
    }
    void Caption(std::string_view bobbinKey, std::string_view captionKey) override
    {
        wrote("Caption", [&] { return std::string(bobbinKey) + " " + std::string(captionKey); });
        bobbin_ = std::string(bobbinKey);
        caption_ = std::string(captionKey);
    }
    void HighestLevel(std::int16_t level) override
    {
        wrote("HighestLevel", [&] { return std::to_string(level); });
        highestLevel_ = level;
    }
    bool Aktiv() const override
    {
        read("Aktiv");
        return aktiv_;
    }
    void Aktiv(bool a) override
    {
        wrote("Aktiv", [&] { return std::string(a ? "True" : "False"); });
        aktiv_ = a;
    }
    void SetFocus() override
    {
        // There is no focus state to keep; the call shows up only as a record, where its place
        // among the other writes can be checked.
        wrote("SetFocus", [&] { return std::string(""); });
    }

    VWSVarIn* feld_ = nullptr;
    // The largest std::int16_t, so until HighestLevel() is called no level can lie above it.
    std::int16_t highestLevel_ = 32767;
    double absMin_ = 0, absMax_ = 0, min_ = 0, max_ = 0;
    double unitFactor_ = 1;
    std::string bobbin_, caption_;
    Variant stufe_ = std::int16_t{0}; // a test may put 2.5 here to play an editor returning it

private:
    bool aktiv_ = false;
};

class MemoryFeld final : public Placed<Feld> {
public:
    using Placed::Placed;
    bool Rand() const override
    {
        read("Rand");
        return rand_;
    }
    void Rand(bool r) override
    {
        wrote("Rand", [&] { return std::string(r ? "True" : "False"); });
        rand_ = r;
    }

private:
    bool rand_ = false;
};

class MemoryVarIn final : public WithState<VWSVarIn> {
public:
    using WithState::WithState;
    Variant Value() const override
    {
        read("Value");
        return value_;
    }
    void Value(const Variant& v) override
    {
        // Converts to text for the log only; value_ keeps the Variant itself, so a number stays a
        // number when read back.
        wrote("Value", [&] { return std::string(convert::toText(v)); });
        value_ = v;
    }
    void LowerLimit(std::string_view t) override
    {
        wrote("LowerLimit", [&] { return std::string(t); });
        // Copied because a string_view may point to text that ends with the call. The limit stays
        // text: it is not parsed, and Value() does not check against it.
        lower_ = std::string(t);
    }
    void UpperLimit(std::string_view t) override
    {
        wrote("UpperLimit", [&] { return std::string(t); });
        upper_ = std::string(t);
    }
    std::string LowerLimit() const override
    {
        read("LowerLimit");
        return lower_;
    }
    std::string UpperLimit() const override
    {
        read("UpperLimit");
        return upper_;
    }
    Farbe ForeColor() const override
    {
        read("ForeColor");
        return foreColor_;
    }
    void ForeColor(Farbe c) override
    {
        wrote("ForeColor", [&] { return std::to_string(c); });
        foreColor_ = c;
    }
    bool Enabled() const override
    {
        read("Enabled");
        return enabled_;
    }
    void Enabled(bool e) override
    {
        wrote("Enabled", [&] { return std::string(e ? "True" : "False"); });
        enabled_ = e;
    }
    bool WriteRefused() const override
    {
        read("WriteRefused");
        return refused_;
    }
    void WriteRefused(bool r) override
    {
        wrote("WriteRefused", [&] { return std::string(r ? "True" : "False"); });
        // A flag on its own: setting it changes neither value, state nor colour, so the caller
        // must update those itself.
        refused_ = r;
    }

private:
    Variant value_;
    std::string lower_, upper_;
    Farbe foreColor_ = 0;
    bool enabled_ = true;
    bool refused_ = false;
};

class MemoryIndex final : public WithFont<VWSIndex> {
public:
    // Needs its own constructor, as the inherited one would leave key_ empty instead of taking the
    // design's text key.
    MemoryIndex(MemoryContainer& c, const ControlDesign& d) : WithFont(c, d), key_(d.textKey) {}
    std::string TextKey() const override
    {
        read("TextKey");
        return key_;
    }
    void TextKey(std::string_view k) override
    {
        wrote("TextKey", [&] { return std::string(k); });
        key_ = std::string(k);
    }
    std::string FontClass() const override
    {
        read("FontClass");
        return fontClass_;
    }
    void FontClass(std::string_view f) override
    {
        wrote("FontClass", [&] { return std::string(f); });
        fontClass_ = std::string(f);
    }
    std::int16_t Alignment() const override
    {
        read("Alignment");
        return alignment_;
    }
    void Alignment(std::int16_t a) override
    {
        wrote("Alignment", [&] { return std::to_string(a); });
        alignment_ = a;
    }

private:
    std::string key_;
    std::string fontClass_;
};

class MemoryLangSelect final : public VWSLangSelect, public MemoryChild {
public:
    // Keeps a reference to the map, not a copy: the map must outlive this control, and texts added
    // later are found by the next Text() call.
    MemoryLangSelect(MemoryContainer& c, const ControlDesign& d, const std::map<std::string, std::string>& texts)
        : MemoryChild(c, d), texts_(texts)
    {
    }
    std::string Text(std::string_view key) override
    {
        // Reported without the key, so the count covers all keys together and an injected failure
        // hits each look-up.
        read("Text");
        const auto it = texts_.find(std::string(key));
        // A missing key comes back in angle brackets, "Abc" as "<Abc>", so a gap shows up in the
        // output instead of throwing. find() also avoids adding an entry.
        return it == texts_.end() ? "<" + std::string(key) + ">" : it->second;
    }

private:
    const std::map<std::string, std::string>& texts_;
};

class MemoryLabel final : public WithState<Label> {
public:
    MemoryLabel(MemoryContainer& c, const ControlDesign& d) : WithState(c, d), caption_(d.caption) {}
    std::string Caption() const override
    {
        read("Caption");
        return caption_;
    }
    void Caption(std::string_view t) override
    {
        wrote("Caption", [&] { return std::string(t); });
        caption_ = std::string(t);
    }

private:
    std::string caption_;
};

class MemoryImage final : public Placed<Image> {
public:
    MemoryImage(MemoryContainer& c, const ControlDesign& d, float tppX, float tppY)
        : Placed(c, d), tppX_(tppX), tppY_(tppY)
    {
    }
    const dravon38::Picture& Picture() const override
    {
        read("Picture");
        return picture_;
    }
    void Picture(const dravon38::Picture& p) override
    {
        wrote("Picture", [&] { return std::string(pictureName(p)); });
        picture_ = p;
        // An image without stretching takes the natural size of its picture.
        if (p) {
            // Pixels times twips per pixel: with tppX_ at 15, a picture 100 pixels wide makes the
            // image 1500 twips wide. The fields are set directly, so the log shows the Picture
            // write but no Width or Height. An empty picture skips this and keeps the last size.
            width_ = static_cast<Twips>(p.widthPx) * tppX_;
            height_ = static_cast<Twips>(p.heightPx) * tppY_;
        }
    }

private:
    dravon38::Picture picture_;
    float tppX_, tppY_;
};

class MemoryPictureBox final : public Placed<PictureBox> {
public:
    using Placed::Placed;
    void Picture(const dravon38::Picture& p) override
    {
        // Only the name is recorded; the box keeps no picture and, unlike MemoryImage, does not
        // change its size.
        wrote("Picture", [&] { return std::string(pictureName(p)); });
    }
};

class MemoryLine final : public Line, public MemoryChild {
public:
    // Built without Placed because a line is held by its two end points, not by a corner and a
    // size.
    MemoryLine(MemoryContainer& c, const ControlDesign& d)
        : MemoryChild(c, d), x1_(d.x1), y1_(d.y1), x2_(d.x2), y2_(d.y2), visible_(d.visible)
    {
    }
    bool Visible() const override
    {
        read("Visible");
        return visible_;
    }
    void Visible(bool v) override
    {
        wrote("Visible", [&] { return std::string(v ? "True" : "False"); });
        visible_ = v;
    }
    Twips X1() const override
    {
        read("X1");
        return x1_;
    }
    void X1(Twips v) override
    {
        wrote("X1", [&] { return std::string(number(v)); });
        x1_ = v;
    }
    Twips Y1() const override
    {
        read("Y1");
        return y1_;
    }
    void Y1(Twips v) override
    {
        wrote("Y1", [&] { return std::string(number(v)); });
        y1_ = v;
    }
    Twips X2() const override
    {
        read("X2");
        return x2_;
    }
    void X2(Twips v) override
    {
        wrote("X2", [&] { return std::string(number(v)); });
        x2_ = v;
    }
    Twips Y2() const override
    {
        read("Y2");
        return y2_;
    }
    void Y2(Twips v) override
    {
        wrote("Y2", [&] { return std::string(number(v)); });
        y2_ = v;
    }
    std::int16_t BorderWidth() const override
    {
        read("BorderWidth");
        return border_;
    }
    void BorderWidth(std::int16_t w) override
    {
        wrote("BorderWidth", [&] { return std::to_string(w); });
        border_ = w;
    }

private:
    Twips x1_, y1_, x2_, y2_;
    bool visible_;
    // Starts at 1 whatever the design says; only the setter changes it.
    std::int16_t border_ = 1;
};

class MemoryTimer final : public Timer, public MemoryChild {
public:
    // Takes the interval from the design but stays disabled until Enabled(true) is called.
    MemoryTimer(MemoryContainer& c, const ControlDesign& d) : MemoryChild(c, d), interval_(d.interval) {}
    bool Enabled() const override
    {
        read("Enabled");
        return enabled_;
    }
    void Enabled(bool e) override
    {
        wrote("Enabled", [&] { return std::string(e ? "True" : "False"); });
        enabled_ = e;
    }
    // Not reported, so reading the interval leaves no count and cannot be made to fail.
    std::int32_t Interval() const override { return interval_; }
    // One elapsed interval, driven by hand: ticks only while enabled.
    void fire()
    {
        // Looks at enabled_ directly so that firing adds no read to the counts. A handler that
        // disables the timer makes the next fire() do nothing, and an unset Tick is skipped.
        if (enabled_ && Tick)
            Tick();
    }
    void Interval(std::int32_t ms) override
    {
        wrote("Interval", [&] { return std::to_string(ms); });
        interval_ = ms;
    }

private:
    bool enabled_ = false;
    std::int32_t interval_;
};

} // namespace dravon38
