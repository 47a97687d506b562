#pragma once

#include <dravon38/ValueState.h>

#include "platform/Control.h"
#include "platform/Picture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The screen controls of the panel runtime and of the hosting container that
// the component is composed of. Events are plain callbacks the component sets
// once at creation; a control raises an event by calling its callback if set.
namespace dravon38 {

// Entry field of a process value (control array Sollwert).
class VWSVarIn : public Control {
public:
    std::string_view className() const override { return "VWSVarIn"; }

    // The value, read and written unconverted.
    virtual Variant Value() const = 0;
    virtual void Value(const Variant& v) = 0;
    // Input limits, written as text (" 120", "-3").
    virtual void LowerLimit(std::string_view text) = 0;
    virtual void UpperLimit(std::string_view text) = 0;
    virtual std::string LowerLimit() const = 0;
    virtual std::string UpperLimit() const = 0;
    virtual Farbe ForeColor() const = 0;
    virtual void ForeColor(Farbe c) = 0;
    virtual bool Enabled() const = 0;
    virtual void Enabled(bool e) = 0;
    // How far the value shown can be trusted: a value that is not Good is
    // drawn so that nobody takes it for live. Setting the value leaves it.
    virtual ValueState State() const = 0;
    virtual void State(ValueState s) = 0;
    // The machine refused the value of the field, or left it unanswered: the
    // field is drawn with a red edge until the value is written or discarded.
    virtual bool WriteRefused() const = 0;
    virtual void WriteRefused(bool refused) = 0;

    // A mouse button pressed on the field: button, shift, x, y.
    std::function<void(std::int16_t, std::int16_t, Twips, Twips)> MouseDown;
};

// Language-dependent text selected by a text key ("@Dravon38.13").
class VWSIndex : public Control {
public:
    std::string_view className() const override { return "VWSIndex"; }

    virtual std::string TextKey() const = 0;
    virtual void TextKey(std::string_view key) = 0;
};

// Language look-up of the runtime: the text for "table.number" in the current language.
class VWSLangSelect {
public:
    VWSLangSelect() = default;
    VWSLangSelect(const VWSLangSelect&) = delete;
    VWSLangSelect& operator=(const VWSLangSelect&) = delete;
    virtual ~VWSLangSelect() = default;

    // Throws PlatformError when the text cannot be looked up.
    virtual std::string Text(std::string_view key) = 0;
};

class Label : public Control {
public:
    std::string_view className() const override { return "Label"; }

    virtual std::string Caption() const = 0;
    virtual void Caption(std::string_view text) = 0;
    // How far the value the caption shows can be trusted, as for VWSVarIn.
    virtual ValueState State() const = 0;
    virtual void State(ValueState s) = 0;
};

// Shows a picture at its natural size: giving it a picture sets its width and
// height to the picture's pixels in twips; no picture leaves the size alone.
class Image : public Control {
public:
    std::string_view className() const override { return "Image"; }

    virtual const dravon38::Picture& Picture() const = 0;
    virtual void Picture(const dravon38::Picture& p) = 0;
};

// A container that can be shown or hidden as a cover; images may sit inside.
class PictureBox : public Control {
public:
    std::string_view className() const override { return "PictureBox"; }

    virtual void Picture(const dravon38::Picture& p) = 0;
};

class Line : public Control {
public:
    std::string_view className() const override { return "Line"; }

    virtual Twips X1() const = 0;
    virtual void X1(Twips v) = 0;
    virtual Twips Y1() const = 0;
    virtual void Y1(Twips v) = 0;
    virtual Twips X2() const = 0;
    virtual void X2(Twips v) = 0;
    virtual Twips Y2() const = 0;
    virtual void Y2(Twips v) = 0;
    virtual std::int16_t BorderWidth() const = 0;
    virtual void BorderWidth(std::int16_t w) = 0;
};

// The container's periodic timer. Ticks arrive on the user-interface thread
// and only while enabled.
class Timer {
public:
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    virtual ~Timer() = default;

    virtual bool Enabled() const = 0;
    virtual void Enabled(bool e) = 0;
    virtual std::int32_t Interval() const = 0;
    virtual void Interval(std::int32_t ms) = 0;

    std::function<void()> Tick;
};

} // namespace dravon38
