/*
 * Turns a QImage into a palette GIF through giflib. writeGif first flattens the picture: pixels
 * under half opacity become a zero marker, and the rest become fully opaque colours, mixed with
 * the matte where needed. medianCut reduces those colours to a palette, a table with a
 * power-of-two size is built around it, and nearest maps the pixels to indexes. Only then is the
 * file opened and written in the order the format demands: screen descriptor, transparency
 * extension, image descriptor, rows, close.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace dravon38::artwork {

namespace {

constexpr int MaxColours = 255; // index 255 stays free for transparency
constexpr int Transparent = 255;

// A group of distinct colours that ends up as one palette entry. widest and spread are valid only
// after measure() and go stale whenever pixels changes.
struct Box {
    std::vector<QRgb> pixels;
    int widest = 0; // channel with the largest spread: 0 red, 1 green, 2 blue
    int spread = 0;
};

int channel(QRgb c, int ch)
{
    return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c);
}

void measure(Box& b)
{
    std::array<int, 3> lo{255, 255, 255};
    std::array<int, 3> hi{0, 0, 0};
    for (QRgb c : b.pixels)
        for (int ch = 0; ch < 3; ++ch) {
            lo[ch] = std::min(lo[ch], channel(c, ch));
            hi[ch] = std::max(hi[ch], channel(c, ch));
        }
    // Starting at -1 lets a box of one colour, whose spreads are all 0, still record a channel.
    // Equal spreads keep the earlier channel, so red wins over green and green over blue.
    b.spread = -1;
    for (int ch = 0; ch < 3; ++ch)
        if (hi[ch] - lo[ch] > b.spread) {
            b.spread = hi[ch] - lo[ch];
            b.widest = ch;
        }
}

QRgb average(const std::vector<QRgb>& pixels)
{
    std::array<std::uint64_t, 3> sum{};
    for (QRgb c : pixels)
        for (int ch = 0; ch < 3; ++ch)
            sum[static_cast<std::size_t>(ch)] += static_cast<std::uint64_t>(channel(c, ch));
    // Adding n / 2 rounds to nearest instead of down: channel values 10 and 11 give (21 + 1) / 2 =
    // 11. The lower limit of 1 keeps an empty list from dividing by zero.
    const auto n = static_cast<std::uint64_t>(std::max<std::size_t>(pixels.size(), 1));
    return qRgb(static_cast<int>((sum[0] + n / 2) / n), static_cast<int>((sum[1] + n / 2) / n),
                static_cast<int>((sum[2] + n / 2) / n));
}

// Returns the colours unchanged when they fit, so a picture with few colours loses nothing.
// Otherwise the box with the most to gain is split until 255 boxes exist, and each box is
// averaged.
std::vector<QRgb> medianCut(std::vector<QRgb> colours)
{
    // Duplicates go first, so a colour counts once however many pixels use it. Large flat areas
    // therefore do not pull the averages towards themselves.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (colours.size() <= MaxColours)
        return colours;
    std::vector<Box> boxes(1);
    boxes[0].pixels = std::move(colours);
    measure(boxes[0]);
    while (static_cast<int>(boxes.size()) < MaxColours) {
        // A box's weight is spread times number of colours: spread 40 with 10 colours (400) is
        // split before spread 100 with 3 colours (300).
        auto it = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.spread * static_cast<long>(a.pixels.size()) < b.spread * static_cast<long>(b.pixels.size());
        });
        if (it->spread <= 0 || it->pixels.size() < 2)
            break;
        Box& b = *it;
        const int ch = b.widest;
        // The cut is at the median by count, not at the middle of the value range. With 5 colours,
        // 2 stay and 3 move to the new box, so neither half is ever empty.
        std::sort(b.pixels.begin(), b.pixels.end(), [ch](QRgb x, QRgb y) { return channel(x, ch) < channel(y, ch); });
        Box other;
        const auto mid = b.pixels.begin() + static_cast<std::ptrdiff_t>(b.pixels.size() / 2);
        other.pixels.assign(mid, b.pixels.end());
        b.pixels.erase(mid, b.pixels.end());
        measure(b);
        measure(other);
        // push_back may reallocate boxes and leave b dangling, so b has to be trimmed and measured
        // before this line.
        boxes.push_back(std::move(other));
    }
    std::vector<QRgb> palette;
    for (const Box& b : boxes)
        palette.push_back(average(b.pixels));
    return palette;
}

// Linear search by weighted squared distance. A difference of 10 costs 400 in green, 300 in red
// and 200 in blue. Ties keep the lower index, and the palette must not be empty, since index 0
// would then point at nothing.
int nearest(const std::vector<QRgb>& palette, QRgb c)
{
    int best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = qRed(c) - qRed(palette[i]);
        const int dg = qGreen(c) - qGreen(palette[i]);
        const int db = qBlue(c) - qBlue(palette[i]);
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Mixes by alpha with rounding, and the result is fully opaque. With alpha 128, a channel of 0
// over a matte of 200 gives (200 * 127 + 127) / 255 = 100.
QRgb blend(QRgb c, QRgb matte)
{
    const int a = qAlpha(c);
    const auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(c), qRed(matte)), mix(qGreen(c), qGreen(matte)), mix(qBlue(c), qBlue(matte)));
}

// Closes the file on the early returns of writeGif. The close error is dropped here because the
// reason for the failure has already been stored by then.
struct GifCloser {
    void operator()(GifFileType* f) const
    {
        int err = 0;
        EGifCloseFile(f, &err);
    }
};

} // namespace

bool writeGif(const QImage& source, const QString& path, QRgb matte, QString* error)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width();
    const int h = img.height();
    std::vector<QRgb> opaque;
    std::vector<QRgb> flat(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    bool anyTransparent = false;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            QRgb& out = flat[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            if (qAlpha(c) < 128) {
                // Zero can serve as the marker for transparent because the other entries of flat
                // have alpha 255 and so cannot be 0.
                out = 0;
                anyTransparent = true;
                continue;
            }
            out = qAlpha(c) == 255 ? (c | 0xFF000000u) : blend(c, matte);
            opaque.push_back(out);
        }
    }
    std::vector<QRgb> palette = medianCut(opaque);
    // A picture with no opaque pixel still needs one entry for the table and for nearest.
    if (palette.empty())
        palette.push_back(matte | 0xFF000000u);

    // giflib wants a colour table whose size is a power of two.
    const int used = static_cast<int>(palette.size()) + (anyTransparent ? 1 : 0);
    int bits = 1;
    while ((1 << bits) < used)
        ++bits;
    const int tableSize = 1 << bits;
    // The last table slot is taken, which lies beyond the palette because used counted one extra.
    // With 4 colours plus transparency, used is 5, the table has 8 slots and the index is 7; slots
    // 4 to 7 are filled with the matte.
    const int transparentIndex = anyTransparent ? std::min(Transparent, tableSize - 1) : -1;

    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(tableSize, nullptr),
                                                                   GifFreeMapObject);
    if (!map) {
        *error = "out of memory for the colour table";
        return false;
    }
    for (int i = 0; i < tableSize; ++i) {
        const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : matte;
        map->Colors[i] = GifColorType{static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                                      static_cast<GifByteType>(qBlue(c))};
    }

    std::vector<GifByteType> indexes(flat.size());
    // The palette search runs once per distinct colour rather than once per pixel.
    std::unordered_map<QRgb, int> cache;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (flat[i] == 0 && transparentIndex >= 0) {
            indexes[i] = static_cast<GifByteType>(transparentIndex);
            continue;
        }
        auto [it, fresh] = cache.try_emplace(flat[i], 0);
        if (fresh)
            it->second = nearest(palette, flat[i]);
        indexes[i] = static_cast<GifByteType>(it->second);
    }

    int err = 0;
    const QByteArray file = path.toLocal8Bit();
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpenFileName(file.constData(), false, &err));
    if (!gif) {
        *error = QString::fromUtf8(GifErrorString(err));
        return false;
    }
    // The graphics control extension belongs to GIF89a. The version must be set before the screen
    // descriptor, because that call writes the file's signature.
    EGifSetGifVersion(gif.get(), true);
    bool ok = EGifPutScreenDesc(gif.get(), w, h, bits, 0, map.get()) == GIF_OK;
    // This extension applies to the image that follows it, so it has to precede the image
    // descriptor.
    if (ok && transparentIndex >= 0) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparentIndex;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif.get(), indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w) ==
             GIF_OK;
    if (!ok) {
        *error = QString::fromUtf8(GifErrorString(gif->Error));
        return false;
    }
    // Closing writes the trailer and can fail, so it is done by hand to get its result. Ownership
    // is released first, or the deleter would close the same file again.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &err) != GIF_OK) {
        *error = QString::fromUtf8(GifErrorString(err));
        return false;
    }
    return true;
}

} // namespace dravon38::artwork
