#include "control/ChildDesign.h"

#include <dravon38/VariableNames.h>

#include <array>
#include <string>
#include <utility>

namespace dravon38 {

namespace {

using Kind = ControlDesign::Kind;

constexpr double TitelSchrift = 26.25;
constexpr double BeschriftungSchrift = 18;
constexpr double WertSchrift = 15.75;
constexpr Twips Spalte = 2910; // distance between two bobbin columns
// The widest value of a setpoint or an actual diameter or arm position: the
// digits of every value are drawn as large as this fits its box, so that they
// read from a metre away and a longer value never changes their size.
constexpr const char* WeitesterWert = "-999.9";

// The bands of the rows reach from the captions to just inside the station's right edge.
constexpr Twips ZeilenAnfang = 2445;
constexpr Twips ZeilenEnde = 18975;
// The screen's base colour below the station and the changer display (&HBBGGRR).
constexpr std::int32_t Bildschirmgrund = 0xE2DCD6;

ControlDesign::Backdrop band(ControlDesign::Backdrop::Look look, Twips top, Twips bottom)
{
    return {look, ZeilenAnfang, top, ZeilenEnde - ZeilenAnfang, bottom - top};
}

// The tint of bobbin column n from top to bottom: from its separator to the
// next one, or to the station's edge for the last.
ControlDesign::Backdrop spaltenTon(int n, Twips top, Twips bottom)
{
    const Twips links = 7350 + (n - 1) * Spalte + 135;
    const Twips rechts = n < 4 ? 7350 + n * Spalte : 165 + 18870;
    return {ControlDesign::Backdrop::Look::Column, links, top, rechts - links, bottom - top};
}

ControlDesign box(Kind kind, std::string name, int index, Twips l, Twips t, Twips w, Twips h, bool visible = false)
{
    ControlDesign d;
    d.kind = kind;
    d.name = std::move(name);
    d.index = static_cast<std::int16_t>(index);
    d.left = l;
    d.top = t;
    d.width = w;
    d.height = h;
    d.visible = visible;
    return d;
}

ControlDesign text(std::string name, int index, Twips l, Twips t, Twips w, Twips h, std::string key)
{
    ControlDesign d = box(Kind::Index, std::move(name), index, l, t, w, h);
    d.fontSize = BeschriftungSchrift;
    d.textKey = std::move(key);
    return d;
}

ControlDesign label(int index, Twips l, Twips t, Twips w, Twips h, std::string caption)
{
    ControlDesign d = box(Kind::Label, "Istwert", index, l, t, w, h);
    d.fontSize = WertSchrift;
    // The splice counter is sized for the two digits of its design text.
    d.widestValue = caption.size() > 1 ? caption : WeitesterWert;
    d.caption = std::move(caption);
    return d;
}

ControlDesign image(std::string name, int index, Twips l, Twips t, Twips w, Twips h, std::string parent = {},
                    int parentIndex = -1)
{
    ControlDesign d = box(Kind::Image, std::move(name), index, l, t, w, h);
    d.parentName = std::move(parent);
    d.parentIndex = static_cast<std::int16_t>(parentIndex);
    return d;
}

ControlDesign feld(int index, Twips l, Twips t, Twips w, Twips h, bool visible)
{
    ControlDesign d = box(Kind::Feld, "Feld", index, l, t, w, h, visible);
    d.links = true;
    d.rechts = true;
    d.oben = index <= 3 || index % 10 == 1;
    d.unten = index <= 3;
    return d;
}

ControlDesign line(std::string name, Twips x1, Twips y1, Twips x2, Twips y2)
{
    ControlDesign d = box(Kind::Line, std::move(name), -1, 0, 0, 0, 0);
    d.x1 = x1;
    d.y1 = y1;
    d.x2 = x2;
    d.y2 = y2;
    return d;
}

std::vector<ControlDesign> entwerfen()
{
    std::vector<ControlDesign> v;

    // Lightweight controls: changer indicators, lamps, lines, actual values.
    constexpr std::array<std::pair<Twips, Twips>, 6> kette1 = {
        {{240, 11505}, {780, 11355}, {1365, 11295}, {1755, 11295}, {2340, 11355}, {2895, 11505}}};
    for (int i = 0; i < 6; ++i)
        v.push_back(image("WechslerIst", i + 1, kette1[i].first, kette1[i].second, 255, 270));
    constexpr std::array<Twips, 5> kette2 = {10155, 10620, 11115, 11610, 12075};
    for (int i = 0; i < 5; ++i)
        v.push_back(image("WechslerIst", i + 11, 5580, kette2[i], 270, 255));
    constexpr std::array<std::pair<Twips, Twips>, 5> kette3 = {
        {{7395, 12390}, {7710, 12240}, {8115, 12030}, {8520, 11835}, {8835, 11670}}};
    for (int i = 0; i < 5; ++i)
        v.push_back(image("WechslerIst", i + 21, kette3[i].first, kette3[i].second, 255, 270));
    for (int k = 1; k <= 5; ++k) {
        v.push_back(image("Bitfeld", k, 12000, 10020 + (k - 1) * 600, 525, 525));
        // The lamps, their captions and the splice counter stand on one panel,
        // shown with the first lamp: there only with a changer.
        if (k == 1)
            v.back().backdrop = {ControlDesign::Backdrop::Look::Panel, 11850, 9945, 7185, 3645};
    }

    v.push_back(line("Line1", 1230, 4560, 2385, 4560));
    v.push_back(line("Line2", 1230, 5220, 2370, 5220));

    for (int n = 1; n <= 4; ++n) {
        const Twips l = 8355 + (n - 1) * Spalte;
        v.push_back(label(variables::fieldIndex(n, 1), l, 5685, 1200, 525, "0"));
        v.push_back(label(variables::fieldIndex(n, 11), l, 7215, 1200, 525, "0"));
        // A column's tint in the tension-arm band comes with the arm's actual
        // value: a bobbin without a tension arm leaves its part of the band blank.
        v.back().backdrop = spaltenTon(n, 6900, 9750);
    }
    v.push_back(label(91, 12030, 13095, 525, 525, "00"));

    // Frames.
    constexpr std::array<Twips, 3> querTop = {4050, 6900, 9750};
    for (int i = 0; i < 3; ++i)
        v.push_back(feld(i + 1, 165, querTop[i], 18870, 135, i < 2));
    constexpr std::array<Twips, 3> laengsTop = {2340, 4155, 7005};
    constexpr std::array<Twips, 3> laengsHoehe = {1740, 2775, 2775};
    for (int n = 1; n <= 4; ++n) {
        for (int i = 0; i < 3; ++i) {
            v.push_back(feld(n * 10 + i + 1, 7350 + (n - 1) * Spalte, laengsTop[i], 135, laengsHoehe[i], n == 1));
            // A bobbin's column is tinted in the diameter band with its
            // separator there: an absent bobbin leaves no empty column.
            if (i == 1)
                v.back().backdrop = spaltenTon(n, querTop[0], querTop[1] + 135);
        }
    }

    // Bobbin pictures with their two symbols.
    for (int n = 1; n <= 4; ++n) {
        v.push_back(box(Kind::PictureBox, "BobinenPic", n, 7515 + (n - 1) * Spalte, 2340, 2700, 1650));
        v.push_back(image("BobinenSym1", n, 135, 345, 900, 975, "BobinenPic", n));
        v.push_back(image("BobinenSym2", n, 1380, 390, 855, 945, "BobinenPic", n));
    }

    // Captions and setpoint fields.
    constexpr std::array<std::pair<int, const char*>, 5> zeilen = {
        {{1, "@Dravon38.11"}, {2, "@Dravon38.12"}, {3, "@Dravon38.14"}, {11, "@Dravon38.21"}, {12, "@Dravon38.22"}}};
    // Each row's band comes and goes with its caption: a row the machine does not have leaves no band.
    using Look = ControlDesign::Backdrop::Look;
    for (const auto& [j, key] : zeilen) {
        v.push_back(text("Beschriftung", j, ZeilenAnfang, sollwertZeile(j), 4830, 525, key));
        v.back().backdrop = band(Look::SetpointRow, sollwertZeile(j), sollwertZeile(j) + 525);
    }
    // Actual-value rows: the band reaches down over the values below the caption.
    v.push_back(text("BeschriftungIst", 1, ZeilenAnfang, 5610, 4830, 450, "@Dravon38.13"));
    v.back().backdrop = band(Look::ActualRow, 5610, 5685 + 525);
    v.push_back(text("BeschriftungIst", 11, ZeilenAnfang, 7140, 4830, 450, "@Dravon38.23"));
    v.back().backdrop = band(Look::ActualRow, 7140, 7215 + 525);
    for (int k = 1; k <= 5; ++k) {
        v.push_back(text("BeschriftungIst", 80 + k, 12840, 10020 + (k - 1) * 600, 6180, 525, ""));
        v.back().besidePicture = true;
    }
    v.push_back(text("BeschriftungIst", 91, 12840, 13020, 6180, 525, "@Dravon38.41"));
    v.back().besidePicture = true; // the splice counter's caption, beside the counter

    for (int n = 1; n <= 4; ++n) {
        for (int j : variables::SetpointSlots) {
            ControlDesign d = box(Kind::VarIn, "Sollwert", variables::fieldIndex(n, j), 8130 + (n - 1) * Spalte,
                                  sollwertZeile(j), 1500, 525);
            d.fontSize = WertSchrift;
            d.widestValue = WeitesterWert;
            d.binding = variables::fieldBinding(n, j);
            v.push_back(std::move(d));
        }
    }

    // Covers over the left part of the bands and over the changer display.
    v.push_back(box(Kind::PictureBox, "BobinenUeberDecken", -1, 165, 4215, 2310, 2640));
    v.push_back(box(Kind::PictureBox, "PendelUeberDecken", -1, 165, 7080, 2310, 2640));
    // Shown only when no bobbin has a tension arm: then the whole band goes,
    // its separators and the station's edge below it too, and the station
    // ends at the bar above the band.
    v.back().backColor = Bildschirmgrund;
    v.back().coverLeft = 0;
    v.back().coverTop = 7035;
    v.back().coverWidth = 19200;
    v.back().coverHeight = 9945 - 7035;
    // Without a changer its display goes entirely: the cover is the screen's base colour.
    v.push_back(box(Kind::PictureBox, "BobinenwechslerUeberdecken", -1, 120, 9945, 9540, 3645, true));
    v.back().backColor = Bildschirmgrund;

    // Header band, title, footer and the two dialogs on top.
    v.push_back(box(Kind::Header, "Header", -1, 0, 0, 19200, 1560, true));
    ControlDesign titel = box(Kind::Index, "Überschrift", -1, 0, 1560, 19200, 680, true);
    titel.fontSize = TitelSchrift;
    titel.textKey = "@Dravon38.0";
    titel.alignment = 2;
    v.push_back(std::move(titel));
    v.push_back(box(Kind::Fusszeile, "Fußzeile", -1, 0, 13740, 19200, 1620, true));
    v.push_back(box(Kind::Eingabemaske, "Eingabemaske", -1, 19005, 2250, 4200, 9315, true));
    v.push_back(box(Kind::IniEingabe, "IniEingabe", -1, 18000, 8715, 7530, 4920, true));
    v.push_back(box(Kind::LangSelect, "VWLanguage", -1, 0, 0, 0, 0));

    ControlDesign timer = box(Kind::Timer, "TimerZyklus", -1, 0, 0, 0, 0);
    timer.interval = 500;
    v.push_back(std::move(timer));
    return v;
}

} // namespace

Twips sollwertZeile(int j)
{
    switch (j) {
    case 1:
        return 4290;
    case 2:
        return 4950;
    case 3:
        return 6270;
    case 11:
        return 7800;
    case 12:
        return 8460;
    default:
        return 0;
    }
}

const std::vector<ControlDesign>& childDesign()
{
    static const std::vector<ControlDesign> design = entwerfen();
    return design;
}

} // namespace dravon38
