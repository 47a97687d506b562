/*
 * Paints the screen's background, changer indicators, lamps, symbols and key pictures with
 * QPainter, and writes the confirm and cancel keys as metafiles. Design rectangles come from
 * childDesign() in twips, and a Resolution turns them into the pixels of one panel before anything
 * is drawn. The background draws the sockets and tracks that the separately painted indicators are
 * placed over, so both sides have to agree on sizes and centres. Each public picture function
 * builds a new picture and keeps nothing between calls; the shared data is constant. Pictures with
 * text use QFont, so a QGuiApplication must exist before they are called.
 */
#include "Artwork.h"

#include "WmfWriter.h"
#include "control/ChildDesign.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace dravon38::artwork {

namespace {

// Width in pixels, then the factors against the 1280 x 1024 design. The two factors differ because
// the panels are not all 5:4: 800 / 1280 = 0.625, but 600 / 1024 = 0.5859375. A circle therefore
// has to take its radius from one axis only.
constexpr std::array<Resolution, 3> Aufloesungen = {{
    {800, 0.625f, 0.5859375f},
    {1024, 0.8f, 0.75f},
    {1280, 1.0f, 1.0f},
}};

// Linear search by name and array index; callers pass -1 for Line1, Line2 and the changer cover.
// The reference points into the table childDesign() hands out and is good only as long as that
// table is. A missing entry throws, which ends the picture being painted instead of drawing it in
// a wrong place.
const ControlDesign& design(std::string_view name, int index)
{
    for (const ControlDesign& d : childDesign())
        if (d.name == name && d.index == index)
            return d;
    throw std::runtime_error("no design rectangle for " + std::string(name) + "(" + std::to_string(index) + ")");
}

QRect placed(const Resolution& r, const ControlDesign& d)
{
    return r.rect(d.left, d.top, d.width, d.height);
}

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb ignores. Without it
// the translucent colours, such as 0x40FFFFFF for the winding rings, would come out opaque.
QColor c(QRgb v)
{
    return QColor::fromRgba(v);
}

// A new QImage holds uninitialised pixels, so the fill is what makes everything outside the drawn
// shape transparent.
QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The style hint lets Qt fall back to a sans serif face where the family is not installed. The
// size is rounded and held at 1 or more, because QFont rejects a pixel size of zero or less.
QFont schrift(double pixels)
{
    QFont f(QStringLiteral("Go"));
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    return f;
}

// Design geometry of the screen, in twips.
constexpr float BandOben = 2340;
constexpr float KopfUnten = 1560;

// The half-pixel inset puts the middle of the one-pixel border on pixel centres, so the line stays
// sharp and inside rect. Pen and brush remain changed on the painter afterwards; whoever draws
// next sets its own.
void panel(QPainter& p, QRectF rect, QRgb fill, QRgb border, double radius)
{
    p.setPen(QPen(c(border), 1));
    p.setBrush(c(fill));
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The wound bobbin seen from its side, with the two diameters the marks of the
// diameter band point at: the outer one (maximum) and the dashed one (minimum).
void rolle(QPainter& p, const Resolution& r)
{
    // Both radii are differences of already rounded pixel rows, so the tops of the circles fall
    // exactly on the rows of the two marks. This needs Line1 above Line2 and both above 5520
    // twips, otherwise a radius turns negative.
    const ControlDesign& line1 = design("Line1", -1);
    const ControlDesign& line2 = design("Line2", -1);
    const double mitteY = r.y(5520);
    const double top = r.y(line1.y1);
    const double minTop = r.y(line2.y1);
    const double radius = mitteY - top;
    const double minRadius = mitteY - minTop;
    const QPointF m(r.x(1165), mitteY);

    QRadialGradient g(m, radius);
    g.setColorAt(0.0, c(0xFFB9C9D8));
    g.setColorAt(0.85, c(0xFFA3B6C8));
    g.setColorAt(1.0, c(0xFF8299AF));
    p.setPen(QPen(c(0xFF5E7489), std::max(1.0, radius / 60)));
    p.setBrush(g);
    p.drawEllipse(m, radius, radius);
    p.setPen(QPen(c(0x40FFFFFF), 1));
    p.setBrush(Qt::NoBrush);
    // Six faint winding rings, at 0.45, 0.54, 0.63, 0.72, 0.81 and 0.90 of the radius; the next
    // step, 0.99, is past the limit and would run into the rim.
    for (double f = 0.45; f < 0.97; f += 0.09)
        p.drawEllipse(m, radius * f, radius * f);

    QPen dashed(c(0xFF2F5F8A), std::max(1.0, radius / 70), Qt::DashLine);
    p.setPen(dashed);
    p.drawEllipse(m, minRadius, minRadius);

    // The core is 0.62 of the minimum radius, so the dashed minimum circle stays visible around
    // it.
    const double core = minRadius * 0.62;
    p.setPen(QPen(c(0xFF6B5434), 1));
    p.setBrush(c(0xFFB08A58));
    p.drawEllipse(m, core, core);
    p.setBrush(c(0xFF55606B));
    p.setPen(Qt::NoPen);
    p.drawEllipse(m, core * 0.45, core * 0.45);

    // Where the marks start: the top of each diameter.
    p.setBrush(c(0xFF2F5F8A));
    // The dots shrink with the roll but keep a radius of at least 2 pixels, so they can still be
    // seen on the small panel.
    const double dot = std::max(2.0, radius / 28);
    p.drawEllipse(QPointF(m.x(), top), dot, dot);
    p.drawEllipse(QPointF(m.x(), minTop), dot, dot);
}

// The tension arm swinging about its pivot between the two positions whose
// setpoints the rows of the band hold.
void pendel(QPainter& p, const Resolution& r)
{
    // Half a row height is added to each row position, with 2.0 as divisor so that an odd height
    // keeps its half pixel: 525 twips are 35 pixels at 1280, half of that 17.5.
    const double oben = r.y(sollwertZeile(11)) + r.y(525) / 2.0;
    const double unten = r.y(sollwertZeile(12)) + r.y(525) / 2.0;
    const QPointF drehpunkt(r.x(560), (oben + unten) / 2 + r.y(420));
    const double ende = r.x(2080);
    // The factor 1.0 turns the int from y() into a double, since std::max needs both arguments of
    // one type. The roller radius is 10 pixels at 1280 and 5 at 800.
    const double rolle = std::max(3.0, r.y(150) * 1.0);
    const double breite = std::max(2.0, r.y(90) * 1.0);

    // Travel of the arm.
    QPainterPath bogen;
    // A quadratic curve passes only halfway towards its control point: with x(130) = 8 pixels at
    // 1280 the bow stands out 4 pixels in the middle.
    bogen.moveTo(ende, oben);
    bogen.quadTo(ende + r.x(130), (oben + unten) / 2, ende, unten);
    p.setPen(QPen(c(0xFF2F5F8A), std::max(1.0, breite / 2), Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bogen);

    // Draws one arm from the shared pivot to height y at the fixed right end. The line goes first
    // so that the roller covers its round cap.
    const auto arm = [&](double y, QRgb farbe, QRgb rollenFarbe) {
        p.setPen(QPen(c(farbe), breite, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(drehpunkt, QPointF(ende, y));
        p.setPen(QPen(c(0xFF3C4A57), 1));
        p.setBrush(c(rollenFarbe));
        p.drawEllipse(QPointF(ende, y), rolle, rolle);
    };
    // The two end positions are translucent; the middle position is opaque and comes last, so it
    // lies on top where the arms meet near the pivot.
    arm(oben, 0x905E7489, 0xA0D7DEE5);
    arm(unten, 0x905E7489, 0xA0D7DEE5);
    arm((oben + unten) / 2, 0xFF3C4A57, 0xFFE9EDF1);

    // Marks at the two setpoint rows.
    p.setPen(QPen(c(0xFF2F5F8A), std::max(1.0, breite / 2)));
    // The marks start clear of the roller and stop at 2400 twips. At 1280 that is from 138 + 10 +
    // 4 = 152 to 160.
    for (double y : {oben, unten})
        p.drawLine(QPointF(ende + rolle + r.x(60), y), QPointF(r.x(2400), y));

    // Pivot with its spring.
    p.setPen(QPen(c(0xFF3C4A57), 1));
    // The pivot is painted after the arms to cover the point where their three lines meet.
    p.setBrush(c(0xFF8C99A6));
    p.drawEllipse(drehpunkt, rolle * 1.2, rolle * 1.2);
    p.setBrush(c(0xFF3C4A57));
    p.drawEllipse(drehpunkt, rolle * 0.4, rolle * 0.4);
    QPainterPath feder;
    const double fx = drehpunkt.x() + r.x(380);
    const double fy0 = drehpunkt.y() + r.y(200);
    const double fy1 = r.y(9600);
    feder.moveTo(fx, fy0);
    // Twelve equal steps down, odd ones to the right and even ones to the left. The offset is
    // written as -r.x(90), not r.x(-90): floor rounds negative values away from zero, so at 800
    // the swing would be 3 pixels one way and 4 the other.
    const int windungen = 6;
    for (int i = 1; i <= windungen * 2; ++i)
        feder.lineTo(fx + (i % 2 ? r.x(90) : -r.x(90)), fy0 + (fy1 - fy0) * i / (windungen * 2.0));
    p.setPen(QPen(c(0xFF5E7489), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(feder);
}

// Centre of a changer indicator as the screen places it: the position scaled,
// the picture at its own pixel size.
QPointF kettenMitte(const Resolution& r, int index)
{
    // The sizes must stay those of indicator(), or the beads no longer sit in the middle of their
    // sockets. At 1280 a lying picture (11 to 15) is 18 x 17 pixels, so its centre is 9 right of
    // and 8.5 below the placed corner; the others are 17 x 18.
    const ControlDesign& d = design("WechslerIst", index);
    const bool liegend = index >= 11 && index <= 15;
    const QSize s = liegend ? QSize(r.x(270), r.y(255)) : QSize(r.x(255), r.y(270));
    return QPointF(r.x(d.left) + s.width() / 2.0, r.y(d.top) + s.height() / 2.0);
}

// The changer's path: the tracks its three indicator chains light up, a socket
// under every indicator, the reserve bobbin, the web and the splicing head.
void wechsler(QPainter& p, const Resolution& r)
{
    const double spur = std::max(3.0, r.y(120) * 1.0);
    // Joins the centres of consecutive indicators into one path, so the corners get round joins.
    // Every index from von to bis must have a design rectangle, or design() throws.
    const auto kette = [&](int von, int bis) {
        QPainterPath path;
        path.moveTo(kettenMitte(r, von));
        for (int i = von + 1; i <= bis; ++i)
            path.lineTo(kettenMitte(r, i));
        p.setPen(QPen(c(0xFF9CA8B4), spur, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };

    // Reserve bobbin below the first chain, web to the splicing head.
    const QPointF bobine(r.x(1560), r.y(12700));
    // The radius comes from the vertical scale alone, which keeps the bobbin round on panels whose
    // two factors differ.
    const double radius = r.y(640);
    // The head sits up and to the right of the last indicator. The point is needed here already,
    // because the web ending in it is drawn first and later covered by the head.
    const QPointF kopf = kettenMitte(r, 25) + QPointF(r.x(330), -r.y(330));
    p.setPen(QPen(c(0xFF5E6B78), std::max(1.0, spur / 3)));
    p.drawLine(bobine + QPointF(radius * 0.2, -radius), QPointF(r.x(6900), bobine.y() - radius));
    p.drawLine(QPointF(r.x(6900), bobine.y() - radius), kopf);

    QRadialGradient g(bobine, radius);
    g.setColorAt(0.0, c(0xFFC9D5E1));
    g.setColorAt(1.0, c(0xFF8FA4B8));
    p.setPen(QPen(c(0xFF5E7489), 1));
    p.setBrush(g);
    p.drawEllipse(bobine, radius, radius);
    p.setBrush(c(0xFFB08A58));
    p.drawEllipse(bobine, radius * 0.32, radius * 0.32);
    p.setBrush(c(0xFF55606B));
    p.setPen(Qt::NoPen);
    p.drawEllipse(bobine, radius * 0.14, radius * 0.14);

    // Lift rail of the second chain.
    const QPointF oben = kettenMitte(r, 11);
    const QPointF unten = kettenMitte(r, 15);
    const double schiene = r.x(200);
    p.setPen(QPen(c(0xFF8C99A6), 1));
    p.setBrush(c(0xFFD9DFE5));
    p.drawRoundedRect(QRectF(oben.x() - schiene, oben.y() - r.y(200), 2 * schiene, unten.y() - oben.y() + r.y(400)),
                      schiene / 2, schiene / 2);

    // The tracks go over the rail and under the sockets; another order would let the thick lines
    // run across the sockets.
    kette(1, 6);
    kette(11, 15);
    kette(21, 25);

    // Half the longer upright side plus 1.5 pixels, so a rim of the socket shows around the bead.
    // At 1280: 18 / 2 + 1.5 = 10.5, against a bead radius of at most 9.
    const double sockel = std::max(3.0, std::max(r.x(255), r.y(270)) / 2.0 + 1.5);
    p.setPen(QPen(c(0xFF7F8B97), 1));
    p.setBrush(c(farbe::Sockel));
    // The ranges repeat those of the three tracks, 1 to 6, 11 to 15 and 21 to 25; a change to one
    // chain's length has to be made in both places.
    for (int von : {1, 11, 21}) {
        const int bis = von == 1 ? 6 : von + 4;
        for (int i = von; i <= bis; ++i)
            p.drawEllipse(kettenMitte(r, i), sockel, sockel);
    }

    // Splicing head at the far end of the third chain.
    const double kw = r.x(420);
    const double kh = r.y(330);
    p.setPen(QPen(c(0xFF3C4A57), 1));
    QLinearGradient kg(kopf.x(), kopf.y() - kh, kopf.x(), kopf.y() + kh);
    kg.setColorAt(0, c(0xFF9AA9B8));
    kg.setColorAt(1, c(0xFF66788A));
    p.setBrush(kg);
    p.drawRoundedRect(QRectF(kopf.x() - kw / 2, kopf.y() - kh / 2, kw, kh), kh / 5, kh / 5);
    p.setBrush(c(0xFFE0A526));
    // A triangle hanging from the lower edge of the head, its tip half a head height below that
    // edge.
    const std::array<QPointF, 3> messer = {QPointF(kopf.x() - kw / 4, kopf.y() + kh / 2),
                                           QPointF(kopf.x() + kw / 4, kopf.y() + kh / 2),
                                           QPointF(kopf.x(), kopf.y() + kh)};
    p.drawPolygon(messer.data(), static_cast<int>(messer.size()));
}

} // namespace

// Fifteen twips are one pixel at 1280, and the result is rounded down. Storing the product in a
// float first fixes its precision before the division, so floor does not depend on wider
// intermediate values. For example, 90 twips at 800 give 56.25 / 15 = 3.75, thus 3.
int Resolution::x(float twips) const
{
    const float produkt = twips * fx;
    return static_cast<int>(std::floor(produkt / 15.0f));
}

int Resolution::y(float twips) const
{
    const float produkt = twips * fy;
    return static_cast<int>(std::floor(produkt / 15.0f));
}

// Width and height are scaled on their own, not as the difference of two edges. The right edge can
// thus differ by a pixel from a scaled one: at 800, left 90 and width 90 end at 3 + 3 = 6, while
// x(180) is 7.
QRect Resolution::rect(float left, float top, float width, float height) const
{
    return QRect(x(left), y(top), x(width), y(height));
}

// Only the exact widths of the table are accepted; nothing is rounded to the nearest panel, so
// 1920 throws. The reference is to static data and stays valid.
const Resolution& resolution(int width)
{
    for (const Resolution& r : Aufloesungen)
        if (r.width == width)
            return r;
    throw std::invalid_argument("no such panel resolution: " + std::to_string(width));
}

// The size follows from the full design area: 19200 x 15360 twips are 1280 x 1024, 1024 x 768 or
// 800 x 600 pixels. The image has no alpha channel, since it is filled completely. Later shapes
// cover earlier ones, so the two panels must come before the drawings that lie on them.
QImage background(const Resolution& r)
{
    QImage img(r.x(19200), r.y(15360), QImage::Format_RGB32);
    img.fill(c(farbe::Grund));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double rund = std::max(3.0, r.y(90) * 1.0);

    // Title band below the header; header and footer areas stay plain.
    p.fillRect(QRect(0, r.y(KopfUnten), img.width(), r.y(680)), c(0xFFC6D0DA));
    // The line lies on the last row of the title band, not below it: at 1280 the band covers rows
    // 104 to 148 and the line is row 148.
    p.fillRect(QRect(0, r.y(KopfUnten) + r.y(680) - 1, img.width(), 1), c(0xFF9AA6B2));

    // The station: picture band, diameter band and tension-arm band on one panel.
    const ControlDesign& quer1 = design("Feld", 1);
    const ControlDesign& quer3 = design("Feld", 3);
    // The panel stands out by 45 twips at the sides and 60 at top and bottom, so the margins count
    // twice in width and height. At 1280 these are 3 and 4 pixels.
    const QRect station(r.x(quer1.left) - r.x(45), r.y(BandOben) - r.y(60), r.x(quer1.width) + 2 * r.x(45),
                        r.y(quer3.top + quer3.height) - r.y(BandOben) + 2 * r.y(60));
    panel(p, station, farbe::Tafel, 0xFF98A4B0, rund);

    // The tint of each bobbin column comes with the column's separator, so
    // the background has none: an absent bobbin leaves no empty column.

    // The bands of the rows and the lamp panel are no part of the background:
    // the screen draws them with the captions and lamps they belong to, so a
    // row or a changer the machine does not have leaves nothing behind.
    rolle(p, r);
    pendel(p, r);

    // The changer display lies wholly under the cover that hides it on a
    // machine without a changer; the cover is the screen's base colour.
    const ControlDesign& deckel = design("BobinenwechslerUeberdecken", -1);
    panel(p, placed(r, deckel), farbe::Tafel, 0xFF98A4B0, rund);
    wechsler(p, r);

    return img;
}

namespace {

// The three shades of a glass or bead: highlight, body, rim.
struct Shades {
    // The initialisers below are positional, so the order of these three must not change.
    QRgb light, body, rim;
};

// Shared by all indicator pictures, so coloured and neutral beads have the same size and shape and
// can replace each other in place. The sizes are also used by kettenMitte().
QImage indicator(const Resolution& r, bool lying, const Shades& shades)
{
    const QSize s = lying ? QSize(r.x(270), r.y(255)) : QSize(r.x(255), r.y(270));
    QImage img = canvas(s.width(), s.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(s)).adjusted(0.5, 0.5, -0.5, -0.5);
    // The highlight is moved a fifth of the size up and left. As the gradient radius is the whole
    // longer side, the far edge of an upright bead at 1280 reaches only about 0.76 of it, a shade
    // between body and rim.
    QRadialGradient g(box.center() - QPointF(box.width() / 5, box.height() / 5), std::max(box.width(), box.height()));
    g.setColorAt(0, c(shades.light));
    g.setColorAt(0.6, c(shades.body));
    g.setColorAt(1, c(shades.rim));
    p.setPen(QPen(c(0xFF4A3A20), 1));
    p.setBrush(g);
    // A corner radius of the height divided by 2.2 is just short of half the height, so the ends
    // of a lying bead are nearly semicircles.
    if (lying)
        p.drawRoundedRect(box, box.height() / 2.2, box.height() / 2.2);
    else
        p.drawEllipse(box);
    return img;
}

// Every lamp takes the size of Bitfeld(1), whichever lamp it is later used for. The circle fits
// the shorter side and is centred in the longer one.
QImage lampWith(const Resolution& r, const Shades& glass)
{
    const QRect d = placed(r, design("Bitfeld", 1));
    QImage img = canvas(d.width(), d.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel less than the shorter side leaves room for the bezel's outline. A 20 x 16
    // rectangle gives a diameter of 15, a bezel radius of 7.5 and a glass radius of 5.85.
    const double durchmesser = std::min(d.width(), d.height()) - 1.0;
    const QPointF m(d.width() / 2.0, d.height() / 2.0);
    const double rr = durchmesser / 2;
    // Bezel, then the glass with its highlight.
    QLinearGradient ring(0, 0, 0, d.height());
    ring.setColorAt(0, c(0xFFF4F6F8));
    ring.setColorAt(1, c(0xFF7D8894));
    p.setPen(QPen(c(0xFF56616C), 1));
    p.setBrush(ring);
    p.drawEllipse(m, rr, rr);
    QRadialGradient glas(m - QPointF(rr / 3, rr / 3), rr * 1.1);
    glas.setColorAt(0, c(glass.light));
    glas.setColorAt(0.5, c(glass.body));
    glas.setColorAt(1, c(glass.rim));
    p.setPen(Qt::NoPen);
    p.setBrush(glas);
    p.drawEllipse(m, rr * 0.78, rr * 0.78);
    return img;
}

// A grey that reads as "off and unknown": darker than the sockets below the
// beads and than the panel, so that it never passes for an empty place.
constexpr Shades Neutral = {0xFFD3D7DC, 0xFF8E969F, 0xFF5B626B};

} // namespace

// There are just two lit colours: anything not red is yellow. The grey state has its own function.
QImage changerIndicator(const Resolution& r, bool lying, bool red)
{
    return indicator(r, lying,
                     red ? Shades{0xFFFF8A80, 0xFFE53935, 0xFFA31515} : Shades{0xFFFFF176, 0xFFF9C80E, 0xFFC79100});
}

QImage neutralChangerIndicator(const Resolution& r, bool lying)
{
    return indicator(r, lying, Neutral);
}

QImage lamp(const Resolution& r, bool green)
{
    return lampWith(r, green ? Shades{0xFFB9F6CA, 0xFF2EB85C, 0xFF0F6B32} : Shades{0xFFFFB4A8, 0xFFE0342B, 0xFF8A1410});
}

QImage unknownLamp(const Resolution& r)
{
    return lampWith(r, Neutral);
}

// Bobbin symbols: 1 a film reel, 2 a paper roll, 3 a narrow tear-tape reel.
QImage bobbinSymbol(const Resolution& r, int number)
{
    // Every symbol gets the size of BobinenSym1(1), so changing the number never changes the
    // picture's dimensions.
    const QRect d = placed(r, design("BobinenSym1", 1));
    QImage img = canvas(d.width(), d.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = d.width();
    const double h = d.height();
    const double line = std::max(1.0, w / 40);
    p.setPen(QPen(c(0xFF34495E), line));
    switch (number) {
    case 1: {
        const QPointF m(w / 2, h / 2);
        // The outline is centred on the circle, so a whole line width is taken off the radius to
        // keep it inside the picture.
        const double rr = std::min(w, h) / 2 - line;
        QRadialGradient g(m, rr);
        g.setColorAt(0, c(0xFFD6E6F5));
        g.setColorAt(1, c(0xFF7FA7CC));
        p.setBrush(g);
        p.drawEllipse(m, rr, rr);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c(0x80FFFFFF), 1));
        for (double f = 0.5; f < 0.95; f += 0.15)
            p.drawEllipse(m, rr * f, rr * f);
        // The rings left a translucent pen and no brush; the outline pen has to be set again
        // before the core.
        p.setPen(QPen(c(0xFF34495E), line));
        p.setBrush(c(0xFFB08A58));
        p.drawEllipse(m, rr * 0.32, rr * 0.32);
        p.setBrush(c(0xFF34495E));
        p.drawEllipse(m, rr * 0.12, rr * 0.12);
        break;
    }
    case 2: {
        // A standing cylinder: body, top face, core.
        const double e = h * 0.16;
        const QRectF body(w * 0.12, e, w * 0.76, h - 2 * e - line);
        QLinearGradient g(body.left(), 0, body.right(), 0);
        g.setColorAt(0, c(0xFFC9A46A));
        g.setColorAt(0.45, c(0xFFF1DDB5));
        g.setColorAt(1, c(0xFFAE8447));
        p.setBrush(g);
        QPainterPath zyl;
        zyl.moveTo(body.left(), body.top());
        zyl.lineTo(body.left(), body.bottom());
        // The arc starts at the left (180 degrees) and sweeps another 180. Qt counts angles
        // counterclockwise, so it passes through the bottom and ends at the right side of the
        // body.
        zyl.arcTo(QRectF(body.left(), body.bottom() - e, body.width(), 2 * e), 180, 180);
        zyl.lineTo(body.right(), body.top());
        zyl.closeSubpath();
        p.drawPath(zyl);
        p.setBrush(c(0xFFF7EBD2));
        p.drawEllipse(QRectF(body.left(), body.top() - e, body.width(), 2 * e));
        p.setBrush(c(0xFF8A6A45));
        p.drawEllipse(QRectF(w / 2 - w * 0.11, body.top() - e * 0.35, w * 0.22, e * 0.7));
        break;
    }
    // Number 3, and also every number other than 1 and 2, gets this reel.
    default: {
        // Narrow reel with flanges.
        const QPointF m(w / 2, h / 2);
        const double rr = std::min(w, h) / 2 - line;
        p.setBrush(c(0xFFD0D7DE));
        p.drawEllipse(m, rr, rr);
        p.setBrush(c(0xFFE35D3A));
        p.drawEllipse(m, rr * 0.72, rr * 0.72);
        p.setBrush(c(0xFFD0D7DE));
        p.drawEllipse(m, rr * 0.3, rr * 0.3);
        // Three spokes 120 degrees apart, from the hub at 0.3 to 0.7 of the radius, so they end
        // just inside the coloured disc at 0.72.
        for (int i = 0; i < 3; ++i) {
            const double a = i * 2.0 * M_PI / 3.0;
            p.drawLine(m + QPointF(std::cos(a), std::sin(a)) * rr * 0.3,
                       m + QPointF(std::cos(a), std::sin(a)) * rr * 0.7);
        }
        p.setBrush(c(0xFF34495E));
        p.drawEllipse(m, rr * 0.1, rr * 0.1);
        break;
    }
    }
    return img;
}

// Material symbols: 1 transparent film, 2 paper, 3 aluminium foil.
QImage materialSymbol(const Resolution& r, int number)
{
    const QRect d = placed(r, design("BobinenSym2", 1));
    QImage img = canvas(d.width(), d.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = d.width();
    const double h = d.height();
    const double line = std::max(1.0, w / 40);

    // A sheet with a turned-up corner.
    QPainterPath blatt;
    // The same k is cut off horizontally and vertically, which makes the fold run at 45 degrees
    // even where the sheet is not square.
    const double k = w * 0.28;
    blatt.moveTo(w * 0.1, h * 0.06);
    blatt.lineTo(w * 0.9 - k, h * 0.06);
    blatt.lineTo(w * 0.9, h * 0.06 + k);
    blatt.lineTo(w * 0.9, h * 0.94);
    blatt.lineTo(w * 0.1, h * 0.94);
    blatt.closeSubpath();
    QLinearGradient g(0, 0, w, h);
    switch (number) {
    case 1:
        g.setColorAt(0, c(0xC0E3F2FD));
        g.setColorAt(1, c(0xC090CAF9));
        break;
    case 2:
        g.setColorAt(0, c(0xFFFFF8E7));
        g.setColorAt(1, c(0xFFE8D5AE));
        break;
    // Any number other than 1 and 2 is drawn as foil. The film above differs in using alpha 0xC0,
    // so what lies behind the picture shows through.
    default:
        g.setColorAt(0, c(0xFFF5F7F9));
        g.setColorAt(0.5, c(0xFFB8C2CC));
        g.setColorAt(1, c(0xFFE8ECF0));
        break;
    }
    p.setPen(QPen(c(0xFF34495E), line));
    p.setBrush(g);
    p.drawPath(blatt);
    p.setBrush(c(0xFFCFD8DF));
    // The flap is the mirror image of the cut corner. For a 100 x 100 picture the cut goes from
    // (62, 6) to (90, 34) and the flap's inner corner is (62, 34).
    QPainterPath ecke;
    ecke.moveTo(w * 0.9 - k, h * 0.06);
    ecke.lineTo(w * 0.9 - k, h * 0.06 + k);
    ecke.lineTo(w * 0.9, h * 0.06 + k);
    ecke.closeSubpath();
    p.drawPath(ecke);

    p.setPen(QPen(number == 1 ? c(0xFF1E6FB8) : number == 2 ? c(0xFF9C7A45) : c(0xFF6B7885), line));
    const int zeilen = 4;
    for (int i = 0; i < zeilen; ++i) {
        const double y = h * (0.42 + 0.12 * i);
        if (number == 1) {
            QPainterPath welle;
            welle.moveTo(w * 0.2, y);
            welle.cubicTo(w * 0.35, y - h * 0.05, w * 0.5, y + h * 0.05, w * 0.8, y);
            // drawPath fills open paths too, so without this the waves would be filled with the
            // colour of the flap.
            p.setBrush(Qt::NoBrush);
            p.drawPath(welle);
        } else {
            // The last of the four lines stops at 0.55 of the width instead of 0.8.
            p.drawLine(QPointF(w * 0.2, y), QPointF(w * (i == zeilen - 1 ? 0.55 : 0.8), y));
        }
    }
    return img;
}

// Side of the square key pictures, taken from the vertical scale alone. 1620 twips are 108 pixels
// at 1280, which gives 64; the 1024 panel gets 48 and the 800 panel 37.
int keyPictureSize(const Resolution& r)
{
    return static_cast<int>(std::floor(r.y(1620) * 0.6));
}

// Wholly transparent, but as large as the drawn keys, so it takes the same room as they do.
QImage emptyKey(const Resolution& r)
{
    return canvas(keyPictureSize(r), keyPictureSize(r));
}

QImage exitKey(const Resolution& r)
{
    const int s = keyPictureSize(r);
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double l = std::max(1.5, s / 16.0);
    // Door frame and an arrow leaving it.
    p.setPen(QPen(c(0xFF2B3A47), l, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c(0xFFE9EDF1));
    p.drawRect(QRectF(s * 0.14, s * 0.12, s * 0.42, s * 0.76));
    p.setBrush(c(0xFF8C99A6));
    QPolygonF tuer;
    tuer << QPointF(s * 0.14, s * 0.12) << QPointF(s * 0.36, s * 0.2) << QPointF(s * 0.36, s * 0.96)
         << QPointF(s * 0.14, s * 0.88);
    p.drawPolygon(tuer);
    // The arrow is drawn last, because it starts inside the frame at 0.48 and has to cross the
    // frame's right edge at 0.56.
    p.setPen(QPen(c(0xFFC62828), l * 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(s * 0.48, s * 0.5), QPointF(s * 0.9, s * 0.5));
    p.drawLine(QPointF(s * 0.9, s * 0.5), QPointF(s * 0.76, s * 0.36));
    p.drawLine(QPointF(s * 0.9, s * 0.5), QPointF(s * 0.76, s * 0.64));
    return img;
}

namespace {

// Sixteen steps of 22.5 degrees alternate between the full radius and 0.78 of it. Each flat is
// shortened by 0.08 radians at both ends, and the line to the next flat becomes the sloping flank
// of a tooth. Sets its own pen and brush.
void zahnrad(QPainter& p, QPointF m, double rr, QRgb farbe)
{
    QPainterPath rad;
    const int zaehne = 8;
    for (int i = 0; i < zaehne * 2; ++i) {
        const double a0 = i * M_PI / zaehne;
        const double rad0 = i % 2 ? rr * 0.78 : rr;
        const double a1 = a0 + M_PI / zaehne;
        const QPointF p0 = m + QPointF(std::cos(a0 + 0.08), std::sin(a0 + 0.08)) * rad0;
        const QPointF p1 = m + QPointF(std::cos(a1 - 0.08), std::sin(a1 - 0.08)) * rad0;
        if (i == 0)
            rad.moveTo(p0);
        else
            rad.lineTo(p0);
        rad.lineTo(p1);
    }
    rad.closeSubpath();
    // The hub is a second closed outline in the same path; with the odd-even rule it becomes a
    // hole through which the background shows, not a filled disc.
    rad.addEllipse(m, rr * 0.32, rr * 0.32);
    rad.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(c(0xFF2B3A47), std::max(1.0, rr / 12)));
    p.setBrush(c(farbe));
    p.drawPath(rad);
}

} // namespace

QImage engineKey(const Resolution& r)
{
    const int s = keyPictureSize(r);
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    zahnrad(p, QPointF(s * 0.42, s * 0.44), s * 0.34, 0xFF8FA3B6);
    // The small gear overlaps the large one, its centre 0.47 of the size away while the radii add
    // up to 0.54, so it must be drawn second to lie in front.
    zahnrad(p, QPointF(s * 0.76, s * 0.76), s * 0.2, 0xFFE0A526);
    return img;
}

QImage machineKey(const Resolution& r, const QString& designation)
{
    const int s = keyPictureSize(r);
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double l = std::max(1.0, s / 24.0);
    // Machine body with a feed and the designation on its front.
    p.setPen(QPen(c(0xFF2B3A47), l));
    QLinearGradient g(0, s * 0.1, 0, s * 0.8);
    g.setColorAt(0, c(0xFF4F86B8));
    g.setColorAt(1, c(0xFF2F5F8A));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.14, s * 0.88, s * 0.6), s * 0.08, s * 0.08);
    p.setBrush(c(0xFF8C99A6));
    p.drawRect(QRectF(s * 0.12, s * 0.74, s * 0.12, s * 0.14));
    p.drawRect(QRectF(s * 0.76, s * 0.74, s * 0.12, s * 0.14));
    p.drawRect(QRectF(0, s * 0.86, s, s * 0.08));
    p.setPen(c(0xFFFFFFFF));
    QFont f = schrift(s * 0.3);
    const QRectF schild(s * 0.08, s * 0.16, s * 0.84, s * 0.56);
    // Shrinks the font a pixel at a time until the designation fits the front. The lower limit of
    // 6 pixels ends the loop for very long texts, which are then drawn at that size although they
    // are too wide. An empty text has no width and leaves the font as it is.
    while (QFontMetricsF(f).horizontalAdvance(designation) > schild.width() && f.pixelSize() > 6)
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    p.drawText(schild, Qt::AlignCenter, designation);
    return img;
}

// Has three colours, not one for each level: grey for 0 and below, blue for 1 to 4, orange from 5
// up. The number is printed unchecked and, unlike the machine designation, not shrunk to its box.
QImage accessLevelKey(const Resolution& r, int level)
{
    const int s = keyPictureSize(r);
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double l = std::max(1.0, s / 22.0);
    // A key whose colour rises with the level, and the level as a number.
    const QRgb farbe = level <= 0 ? 0xFF9AA6B2 : level >= 5 ? 0xFFE07B26 : 0xFF3B82C4;
    p.setPen(QPen(c(0xFF2B3A47), l));
    p.setBrush(c(farbe));
    const QPointF kopf(s * 0.3, s * 0.34);
    QPainterPath schluessel;
    schluessel.addEllipse(kopf, s * 0.22, s * 0.22);
    schluessel.addRect(QRectF(s * 0.42, s * 0.3, s * 0.5, s * 0.1));
    schluessel.addRect(QRectF(s * 0.72, s * 0.38, s * 0.08, s * 0.12));
    schluessel.addRect(QRectF(s * 0.84, s * 0.38, s * 0.08, s * 0.16));
    // Head, shaft and teeth overlap. The winding rule keeps the overlaps filled, where odd-even
    // would cut holes, and simplified() merges the parts so that the outline runs round the whole
    // key without inner lines.
    schluessel.setFillRule(Qt::WindingFill);
    p.drawPath(schluessel.simplified());
    p.setBrush(c(0xFFFFFFFF));
    p.drawEllipse(kopf, s * 0.07, s * 0.07);

    const QRectF zahl(s * 0.44, s * 0.5, s * 0.5, s * 0.48);
    p.setPen(QPen(c(0xFF2B3A47), l));
    p.setBrush(c(0xFFFFFFFF));
    p.drawRoundedRect(zahl, s * 0.08, s * 0.08);
    p.setFont(schrift(s * 0.4));
    p.setPen(c(0xFF1B2631));
    p.drawText(zahl, Qt::AlignCenter, QString::number(level));
    return img;
}

// Drawn at one fixed size, independent of the panel. The coordinates are plain pixels reaching up
// to 46, so a change of ConfiguredKeySize does not scale the drawings but leaves empty space or
// cuts them off. The comparison is exact, including case; any unknown or empty name ends in the
// question mark.
QImage configuredKey(const QString& what)
{
    const int s = ConfiguredKeySize;
    QImage img = canvas(s, s);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dunkel = c(0xFF2B3A47);
    const QColor blau = c(0xFF3B82C4);
    p.setPen(QPen(dunkel, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(blau);
    if (what == "Overview") {
        // i % 2 is the column and i / 2 the row; 16-pixel tiles at a step of 19 leave gaps of 3.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(6 + (i % 2) * 19, 6 + (i / 2) * 19, 16, 16), 3, 3);
    } else if (what == "Production") {
        p.setBrush(c(0xFFC9A46A));
        p.drawRect(QRectF(14, 8, 20, 18));
        p.setBrush(c(0xFF8C99A6));
        p.drawRoundedRect(QRectF(4, 30, 40, 8), 4, 4);
        p.setBrush(dunkel);
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(9 + i * 10, 34), 1.8, 1.8);
    } else if (what == "Limits") {
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(8 + i * 16, 6), QPointF(8 + i * 16, 42));
        p.setBrush(blau);
        // Heights of the three slider knobs. Each is 10 wide and starts at 3 + 16 i, so its centre
        // lies on the rail at 8 + 16 i.
        const std::array<double, 3> stand = {14, 30, 22};
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(3 + i * 16, stand[static_cast<std::size_t>(i)] - 4, 10, 8), 2, 2);
    } else if (what == "Formats") {
        p.setBrush(c(0xFFE0A526));
        p.drawRect(QRectF(4, 16, 40, 14));
        // Ticks every 5 pixels from 9 to 39, the even ones longer. Both ends of the ruler, 4 and
        // 44, are left to its outline.
        for (int i = 1; i < 8; ++i)
            p.drawLine(QPointF(4 + i * 5, 16), QPointF(4 + i * 5, i % 2 ? 21 : 24));
    } else if (what == "Counters") {
        p.setBrush(c(0xFFFFFFFF));
        p.drawRoundedRect(QRectF(3, 12, 42, 24), 4, 4);
        p.setFont(schrift(16));
        p.setPen(dunkel);
        p.drawText(QRectF(3, 12, 42, 24), Qt::AlignCenter, QStringLiteral("123"));
    } else if (what == "Changes") {
        // A sheet of entries with a pen across it: who changed what.
        p.setBrush(c(0xFFFFFFFF));
        p.drawRoundedRect(QRectF(7, 4, 28, 38), 3, 3);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(12, 12 + i * 7), QPointF(i % 2 ? 24 : 30, 12 + i * 7));
        p.setPen(QPen(dunkel, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(blau);
        QPolygonF stift;
        stift << QPointF(42, 22) << QPointF(46, 26) << QPointF(30, 42) << QPointF(25, 44) << QPointF(26, 38);
        p.drawPolygon(stift);
    } else if (what == "Alarms") {
        p.setBrush(c(0xFFF9C80E));
        QPolygonF dreieck;
        dreieck << QPointF(24, 5) << QPointF(44, 41) << QPointF(4, 41);
        p.drawPolygon(dreieck);
        // The wide round-capped pen draws the bar and also makes the single point below it a dot 4
        // pixels across.
        p.setPen(QPen(dunkel, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 17), QPointF(24, 29));
        p.drawPoint(QPointF(24, 35));
    } else if (what == "Trend") {
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(6, 6), QPointF(6, 42));
        p.drawLine(QPointF(6, 42), QPointF(44, 42));
        p.setPen(QPen(blau, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF kurve;
        // y grows downwards, so the curve's peak is the point with y = 14.
        kurve << QPointF(9, 34) << QPointF(17, 24) << QPointF(25, 29) << QPointF(33, 14) << QPointF(42, 18);
        p.drawPolyline(kurve);
    } else if (what == "Machine") {
        zahnrad(p, QPointF(24, 24), 18, 0xFF8FA3B6);
    } else { // Help
        p.setBrush(blau);
        p.drawEllipse(QPointF(24, 24), 19, 19);
        p.setFont(schrift(26));
        p.setPen(c(0xFFFFFFFF));
        p.drawText(QRectF(5, 5, 38, 38), Qt::AlignCenter, QStringLiteral("?"));
    }
    return img;
}

namespace {

// Logical units of the key metafiles: 1000 x 1000 at 1440 per inch, about 67 pixels.
constexpr int Einheit = 1000;

// The confirm and cancel keys are symbols alone, a tick and a cross: the key's
// caption below the picture says OK or ESC in the screen's language, once.
QByteArray schluesselMetafile(bool ok)
{
    // The drawing area and the window are the same square, so the coordinates below are logical
    // units one to one. Handles from pen() and brush() take effect only once selected, and a shape
    // uses those selected last.
    WmfWriter w(QRect(0, 0, Einheit, Einheit), 1440);
    w.window(QRect(0, 0, Einheit, Einheit));
    const QRgb farbe = ok ? 0xFF2E9D4F : 0xFFC62828;
    const int rahmen = w.pen(0xFF2B3A47, 28);
    const int grund = w.brush(farbe);
    w.select(rahmen);
    w.select(grund);
    // A margin of 70 units on each side; the frame pen is 28 wide, so its outer half of 14 stays
    // well within the picture.
    w.roundRect(QRect(70, 70, 860, 860), 180, 180);

    const int weiss = w.brush(0xFFFFFFFF);
    const int ohneRand = w.pen(0xFFFFFFFF, 0, 5);
    w.select(weiss);
    w.select(ohneRand);
    if (ok) {
        w.polygon({{210, 520}, {320, 410}, {440, 530}, {690, 250}, {800, 360}, {440, 760}});
    } else {
        // Twelve corners, symmetrical about (500, 500): the tips of the arms lie near the frame's
        // corners, the four inner corners 100 units from the centre.
        w.polygon({{270, 200},
                   {500, 400},
                   {730, 200},
                   {800, 270},
                   {600, 500},
                   {800, 730},
                   {730, 800},
                   {500, 600},
                   {270, 800},
                   {200, 730},
                   {400, 500},
                   {200, 270}});
    }

    // The handles are given up in reverse order of creation, after the last shape that needs them
    // and before finish() returns the bytes.
    w.remove(ohneRand);
    w.remove(weiss);
    w.remove(grund);
    w.remove(rahmen);
    return w.finish();
}

} // namespace

// Takes no Resolution, as the drawing is held in logical units and the same bytes serve every
// panel.
QByteArray okMetafile()
{
    return schluesselMetafile(true);
}
QByteArray escMetafile()
{
    return schluesselMetafile(false);
}

} // namespace dravon38::artwork
