#pragma once

#include "platform/Control.h"
#include "platform/RuntimeControls.h"

#include <dravon38/ValueState.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The companion controls of the screen: header band, footer key bar, setpoint
// input dialog, limit editor and frame pieces. Only the members listed here
// are used by the component.
namespace dravon38 {

// Since when and why the link to the machine is down, as the header shows it.
struct LinkDown {
    std::chrono::system_clock::time_point since; // when it went down
    LinkProblem problem = LinkProblem::None;     // why
    std::string detail; // for Refused what was refused ("Parameter\Modbus.csv line 3: ..."), else empty
    bool operator==(const LinkDown&) const = default;
};

// What the header tells the operator beside the machine's designation, one
// notice per kind, in the screen's language. In the order of urgency: where
// the header has room for fewer, the first ones are shown.
enum class HeaderNotice : std::uint8_t {
    CannotStore,    // changes cannot be stored: the file base or the preset server cannot be written
    Warning,        // a warning of the host's (a bobbin that runs empty soon)
    ChangesWaiting, // changes wait for OK or ESC in the footer
    NotLive,        // some values shown are not live
    Info,           // a host's information
    PresetsChanged, // a limit save refused: another panel changed the limits meanwhile, shown again
};
inline constexpr std::size_t HeaderNoticeKinds = 6;

class Header : public Control {
public:
    std::string_view className() const override { return "Header"; }

    // Shows text as the notice of its kind; an empty text takes that notice away.
    virtual void Notice(HeaderNotice kind, const std::string& text) = 0;
    // Who is logged in at the panel, shown with the designation; empty: nobody.
    virtual void Operator(const std::string& name) = 0;

    // The link to the machine is down: the header shows a band that says so
    // with its time and why, in the screen's language (a Refused detail as it
    // stands). Nothing: the link is up and the band goes.
    virtual void LinkLost(const std::optional<LinkDown>& down) = 0;
};

// Footer key bar with keys 1 to 11. Keys are addressed by number, never by text.
class Fusszeile : public Control {
public:
    std::string_view className() const override { return "Fußzeile"; }

    virtual void TasteFreigabe(std::uint8_t taste, bool freigabe) = 0;
    // Text number of the key: MaschinenNr x 100 + 1000 + key, or 10000 for OK/ESC.
    virtual void TasteNummer(std::uint8_t taste, std::int16_t nummer) = 0;
    virtual void TasteFarbe(std::uint8_t taste, Farbe farbe) = 0;
    virtual Farbe TasteFarbeIst(std::int16_t taste) const = 0;
    // Relative picture file name; the bar loads and shows the picture itself.
    virtual void TasteBild(std::uint8_t taste, std::string_view relativerName) = 0;

    // A key was clicked; the argument is its number.
    std::function<void(std::int16_t)> TasteClick;
};

// Setpoint input dialog. It writes the accepted value into the field it was
// given and stays visible until the component hides it.
class Eingabemaske : public Control {
public:
    std::string_view className() const override { return "Eingabemaske"; }

    virtual bool Aktiv() const = 0;
    virtual void Aktiv(bool a) = 0;
    // The field whose value the dialog edits; nullptr clears it. Not owned.
    // A changed value the dialog puts into the field gets the mark colour
    // (MarkedTextColour).
    virtual void EingabeFeld(VWSVarIn* feld) = 0;
    // Text keys of the field's bobbin ("@Dravon38.2") and of its row caption,
    // which names the setpoint and its unit ("@Dravon38.11"); the dialog shows
    // them as its title. Empty keys: no title.
    virtual void Caption(std::string_view bobbinKey, std::string_view captionKey) = 0;

    std::function<void()> EingabeAenderung;
    std::function<void()> Eingabefertig;
};

// Editor of the lower and upper limit and the access level of a setpoint.
class IniEingabe : public Control {
public:
    std::string_view className() const override { return "IniEingabe"; }

    virtual void EingabeFeld(VWSVarIn* feld) = 0;
    virtual void AbsolutMin(double v) = 0;
    virtual void AbsolutMax(double v) = 0;
    virtual double GrenzeMin() const = 0;
    virtual void GrenzeMin(double v) = 0;
    virtual double GrenzeMax() const = 0;
    virtual void GrenzeMax(double v) = 0;
    // Read back as the editor holds it (it may hold 2.5); the component converts.
    virtual Variant Stufe() const = 0;
    virtual void Stufe(std::int16_t v) = 0;
    virtual void Parameter1(std::string_view v) = 0;
    virtual void Parameter2(std::string_view v) = 0;
    // How many steps of GrenzeMin and GrenzeMax make one unit of the field: 10
    // where the limits come in tenths, 1 where they come as the field holds
    // them. The editor shows, checks and takes limits in the field's own unit,
    // the unit of AbsolutMin and AbsolutMax. Set before Aktiv(true).
    virtual void UnitFactor(double factor) = 0;
    // Text keys of the setpoint's bobbin ("@Dravon38.2") and of its caption,
    // which names it and its unit ("@Dravon38.11"); the editor shows them as
    // its heading, as the input dialog does. Empty keys: no heading.
    virtual void Caption(std::string_view bobbinKey, std::string_view captionKey) = 0;
    // The highest access level the editor hands back: the operator's own, so
    // that no field is put out of reach of the one who edits it. A higher
    // level is refused with the reason shown. Set before Aktiv(true).
    virtual void HighestLevel(std::int16_t level) = 0;
    virtual bool Aktiv() const = 0;
    virtual void Aktiv(bool a) = 0;
    virtual void SetFocus() = 0;

    std::function<void()> EingabeFertig;
    std::function<void()> LostFocus;
};

// Frame piece; draws its design edges and, with Rand, one more.
class Feld : public Control {
public:
    std::string_view className() const override { return "Feld"; }

    virtual bool Rand() const = 0;
    virtual void Rand(bool r) = 0;
};

} // namespace dravon38
