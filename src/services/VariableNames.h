#pragma once

#include <array>
#include <string>
#include <string_view>

// Names of the bobbin station's process variables, built exactly as the
// component builds them: "Ch1." & designation & "_T_dravon38<.m" &
// designation, then "_bobine" & bobbin & suffix or the station suffix alone.
namespace dravon38::variablen {

inline constexpr std::array<int, 5> Sollwertplaetze = {1, 2, 3, 11, 12};

// Suffix of setpoint slot j (1, 2, 3, 11, 12); empty for any other j.
constexpr std::string_view sollwertSuffix(int j)
{
    switch (j) {
    case 1:
        return "_durchmax>";
    case 2:
        return "_durchmin>";
    case 3:
        return "_zuschnitt>";
    case 11:
        return "_pendmax>";
    case 12:
        return "_pendmin>";
    default:
        return {};
    }
}

constexpr bool istSollwertplatz(int j)
{
    return j == 1 || j == 2 || j == 3 || j == 11 || j == 12;
}

// Field index k of slot j of bobbin n.
constexpr int feldIndex(int n, int j)
{
    return (n - 1) * 20 + j;
}

// True for the 20 field indexes 1, 2, 3, 11, 12, 21, ... 72.
constexpr bool istFeldIndex(int k)
{
    return k >= 1 && k <= 72 && istSollwertplatz((k - 1) % 20 + 1);
}

inline std::string stationPraefix(std::string_view bez)
{
    std::string s;
    s.reserve(32 + 2 * bez.size());
    s.append("Ch1.").append(bez).append("_T_dravon38<.m").append(bez);
    return s;
}

inline std::string bobine(std::string_view bez, int n, std::string_view suffix)
{
    return stationPraefix(bez).append("_bobine").append(std::to_string(n)).append(suffix);
}

inline std::string station(std::string_view bez, std::string_view suffix)
{
    return stationPraefix(bez).append(suffix);
}

// Fixed names of the panel runtime.
inline constexpr std::string_view OcxNameVariable = "Ch-1.intern<.ocxname>";
inline constexpr std::string_view AktuelleMaschine = "Ch-1.intern<.aktuelle_maschine>";
inline constexpr std::string_view Passwort = "Ch-1.intern<.passwort>";
inline constexpr std::string_view Aufloesung = "parameter<.aufloesung>";
inline constexpr std::string_view Arabisch = "Ch-1.param_client<.arabisch>";
inline constexpr std::string_view Maschinenanzahl = "parameter<.maschinenanzahl>";

inline std::string maschinenBez(int maschinenNr)
{
    return "parameter<.maschinenbez_" + std::to_string(maschinenNr) + ">";
}

} // namespace dravon38::variablen
