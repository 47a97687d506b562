#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

/// Every process variable the bobbin-station screen reads or writes, spelled
/// exactly as the screen spells it, with the type it relies on. A host seeds
/// its runtime from these; the screen, its tools and the embedded machine build
/// their names from here and nowhere else.
///
/// Values travel as dravon38::Variant. "16-bit" means the screen converts what
/// it reads to a 16-bit signed integer (rounding half to even, failing outside
/// -32768..32767); a Boolean is True for -1 or true.
namespace dravon38::variables {

// ---- The panel runtime's own variables

/// Write, text: the component's own file name ("Dravon38"), published at creation.
inline constexpr std::string_view ComponentName = "Ch-1.intern<.ocxname>";
/// Read, 16-bit: number of the machine the screen shows (1 to 4 on the demo line).
inline constexpr std::string_view CurrentMachine = "Ch-1.intern<.aktuelle_maschine>";
/// Read, 16-bit: access level of the operator; 5 may edit limits, a setpoint
/// needs at least its preset's level.
inline constexpr std::string_view AccessLevel = "Ch-1.intern<.passwort>";
/// The highest access level a panel gives an operator; no setpoint may ask for more.
inline constexpr int HighestAccessLevel = 9;
/// Read, 16-bit: horizontal panel resolution in pixels (800, 1024 or 1280).
inline constexpr std::string_view Resolution = "parameter<.aufloesung>";
/// Read, Boolean: right-to-left (mirrored) layout.
inline constexpr std::string_view RightToLeft = "Ch-1.param_client<.arabisch>";
/// Read, number: machines on the line; only compared with 1 (key 9 and its picture).
inline constexpr std::string_view MachineCount = "parameter<.maschinenanzahl>";

///@{
/// Read, text: designation of machine `machine` ("WR1"); it names the station's variables.
inline constexpr std::string_view DesignationPrefix = "parameter<.maschinenbez_";
inline std::string machineDesignation(int machine)
{
    std::string s(DesignationPrefix);
    return s.append(std::to_string(machine)).append(">");
}
///@}

/// Every name of the panel runtime's own that starts so: the component's name,
/// the current machine, the access level and the fields' design-time bindings.
inline constexpr std::string_view PanelInternalPrefix = "Ch-1.intern";

/// True for a variable of the panel itself rather than of a machine: the ones
/// above, every machine designation and every "Ch-1.intern" name. A panel that
/// reaches its machines over a link keeps these on the panel.
constexpr bool isPanelVariable(std::string_view name)
{
    // One character tells a station's name ("Ch1.") from most panel names
    // ("Ch-1.", "parameter<."); the refresh asks this for every value it reads.
    if (name.size() < 3 || (name[2] != '-' && name[0] != 'p'))
        return false;
    if (name.starts_with(PanelInternalPrefix) || name == Resolution || name == RightToLeft || name == MachineCount)
        return true;
    if (!name.starts_with(DesignationPrefix) || !name.ends_with('>') || name.size() < DesignationPrefix.size() + 2)
        return false;
    for (const char c : name.substr(DesignationPrefix.size(), name.size() - DesignationPrefix.size() - 1))
        if (c < '0' || c > '9')
            return false;
    return true;
}

static_assert(PanelInternalPrefix[2] == '-' && RightToLeft[2] == '-' && Resolution[0] == 'p' &&
                  MachineCount[0] == 'p' && DesignationPrefix[0] == 'p',
              "isPanelVariable tells the panel's names by their first characters");

// ---- The bobbin station of one machine

/// Every station variable starts with "Ch1." & designation & "_T_dravon38<.m" & designation.
inline std::string stationPrefix(std::string_view designation)
{
    std::string s;
    s.reserve(32 + 2 * designation.size());
    s.append("Ch1.").append(designation).append("_T_dravon38<.m").append(designation);
    return s;
}

/// A per-bobbin variable: the prefix, "_bobine" & bobbin (1 to 4), then its suffix.
inline std::string bobbinVariable(std::string_view designation, int bobbin, std::string_view suffix)
{
    return stationPrefix(designation).append("_bobine").append(std::to_string(bobbin)).append(suffix);
}

/// A station variable: the prefix, then its suffix.
inline std::string stationVariable(std::string_view designation, std::string_view suffix)
{
    return stationPrefix(designation).append(suffix);
}

///@{
/// Per bobbin, read and written: the five setpoints. The screen hands their
/// values unconverted from the variable to its field and back.
inline constexpr std::string_view MaxDiameter = "_durchmax>";
inline constexpr std::string_view MinDiameter = "_durchmin>";
inline constexpr std::string_view CutLength = "_zuschnitt>";
inline constexpr std::string_view ArmUpper = "_pendmax>"; ///< upper tension-arm position
inline constexpr std::string_view ArmLower = "_pendmin>"; ///< lower tension-arm position
///@}

///@{
/// Per bobbin, read, 16-bit: the actual diameter in tenths of the display unit
/// (shown with one decimal) and the actual tension-arm position (shown as it is).
inline constexpr std::string_view ActualDiameter = "_durchist>";
inline constexpr std::string_view ActualArmPosition = "_pendist>";
///@}

///@{
/// Station, read, 16-bit bit fields: the three chains of changer indicators
/// (bits 0 to 5, 0 to 4, 0 to 4; a set bit shows its indicator) and the five
/// status lamps (bits 0 to 4; set is green, clear is red).
inline constexpr std::string_view ChangerChain1 = "_bobine_wechlr>";
inline constexpr std::string_view ChangerChain2 = "_bobine_wechou>";
inline constexpr std::string_view ChangerChain3 = "_bobine_wechvz>";
inline constexpr std::string_view StatusLamps = "_bobine_wechbit>";
///@}
/// Station, read, 16-bit: the changer's counter, shown as a number.
inline constexpr std::string_view ChangerCount = "_bobine_wechist>";
/// Station, written, 16-bit 1: the setpoints have been changed; sent after
/// every confirmation, so the machine takes the new setpoints over.
inline constexpr std::string_view ChangeSignal = "_bobine_aender>";

// ---- What the screen does with each station variable

/// What the screen does with a station variable.
enum class ScreenUse : unsigned char {
    None,        ///< not a station variable of the screen's
    Reads,       ///< read and converted to a 16-bit integer (actual values, changer words)
    ReadsWrites, ///< the five setpoints of a bobbin: read into a field and written back
    Writes,      ///< the change signal: written only
};

/// One variable of a station, as the screen uses it.
struct StationVariable {
    std::string_view suffix; ///< what ends its name ("_durchmax>")
    bool perBobbin;          ///< "_bobine" & bobbin & suffix, or the station's suffix alone
    ScreenUse use;           ///< what the screen does with it
};

/// Every variable of a station the screen touches, by its suffix. A machine
/// link takes from here which names it must be able to write and which must
/// hold a 16-bit integer.
inline constexpr std::array<StationVariable, 13> StationVariables{{
    {MaxDiameter, true, ScreenUse::ReadsWrites},
    {MinDiameter, true, ScreenUse::ReadsWrites},
    {CutLength, true, ScreenUse::ReadsWrites},
    {ArmUpper, true, ScreenUse::ReadsWrites},
    {ArmLower, true, ScreenUse::ReadsWrites},
    {ActualDiameter, true, ScreenUse::Reads},
    {ActualArmPosition, true, ScreenUse::Reads},
    {ChangerChain1, false, ScreenUse::Reads},
    {ChangerChain2, false, ScreenUse::Reads},
    {ChangerChain3, false, ScreenUse::Reads},
    {StatusLamps, false, ScreenUse::Reads},
    {ChangerCount, false, ScreenUse::Reads},
    {ChangeSignal, false, ScreenUse::Writes},
}};

// ---- Setpoint slots and field indexes

///@{
/// The slots j of one bobbin: 1 maximum diameter, 2 minimum diameter, 3 cut
/// length, 11 upper and 12 lower tension-arm position.
inline constexpr std::array<int, 5> SetpointSlots = {1, 2, 3, 11, 12};

constexpr bool isSetpointSlot(int j)
{
    return j == 1 || j == 2 || j == 3 || j == 11 || j == 12;
}
///@}

/// Suffix of setpoint slot j; empty for any other j.
constexpr std::string_view setpointSuffix(int j)
{
    switch (j) {
    case 1:
        return MaxDiameter;
    case 2:
        return MinDiameter;
    case 3:
        return CutLength;
    case 11:
        return ArmUpper;
    case 12:
        return ArmLower;
    default:
        return {};
    }
}

/// Field index k of slot j of bobbin n: (n - 1) * 20 + j.
constexpr int fieldIndex(int n, int j)
{
    return (n - 1) * 20 + j;
}

/// True for the 20 field indexes 1, 2, 3, 11, 12, 21, ... 72.
constexpr bool isFieldIndex(int k)
{
    return k >= 1 && k <= 72 && isSetpointSlot((k - 1) % 20 + 1);
}

/// The panel variable the screen design binds to the field of slot j of bobbin
/// n: "Ch-1.intern_v<.i" & n & "_0" & 1 to 5 & ">"; the screen never rebinds it.
inline std::string fieldBinding(int n, int j)
{
    const int number = j <= 3 ? j : j - 7;
    std::string s = "Ch-1.intern_v<.i";
    return s.append(std::to_string(n)).append("_0").append(std::to_string(number)).append(">");
}

/// The 33 variables one refresh of the screen reads for the station of
/// designation, in the order it reads them: the 20 setpoints bobbin by bobbin
/// (slots in order), the actual diameter and arm position of each bobbin, the
/// three changer chains, the lamps and the counter.
inline std::vector<std::string> refreshVariables(std::string_view designation)
{
    std::vector<std::string> names;
    names.reserve(33);
    for (int n = 1; n <= 4; ++n)
        for (const int j : SetpointSlots)
            names.push_back(bobbinVariable(designation, n, setpointSuffix(j)));
    for (int n = 1; n <= 4; ++n) {
        names.push_back(bobbinVariable(designation, n, ActualDiameter));
        names.push_back(bobbinVariable(designation, n, ActualArmPosition));
    }
    for (const std::string_view suffix : {ChangerChain1, ChangerChain2, ChangerChain3, StatusLamps, ChangerCount})
        names.push_back(stationVariable(designation, suffix));
    return names;
}

} // namespace dravon38::variables
