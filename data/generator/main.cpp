// Draws the demo file base's pictures for every panel resolution:
//   dravon38-artwork OUTPUT_DIR DESIGNATION...
// OUTPUT_DIR receives the folders Dravon38/ and Standard/.
#include "Artwork.h"
#include "GifWriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

using namespace dravon38::artwork;

namespace {

// Number of files that could not be written. gif(), datei() and main() count here and carry on, so
// one run reports every failure, and the exit code is taken from it at the end.
int fehler = 0;

// matte must be the colour of the surface the picture will lie on, because soft edges are mixed
// with it for good.
void gif(const QString& path, const QImage& img, QRgb matte)
{
    QString why;
    if (!writeGif(img, path, matte, &why)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(why));
        ++fehler;
        return;
    }
    // The GIF library makes its files readable by their owner only; a panel
    // run as another user must read them too.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
}

void datei(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // If opening fails, the write is not tried. A short write, as on a full disk, counts as a
    // failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "%s: cannot be written\n", qPrintable(path));
        ++fehler;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Read after the application object exists, since that removes Qt's own options such as
    // -platform from the list.
    const QStringList args = app.arguments();
    // The program name, the folder and at least one designation make three. Wrong usage exits with
    // 2, failed output with 1.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: dravon38-artwork OUTPUT_DIR DESIGNATION...\n");
        return 2;
    }
    const QDir out(args[1]);
    const QStringList designations = args.mid(2);
    // The trailing slash matters, because file names are appended to these strings directly.
    const QString own = out.filePath(QStringLiteral("Dravon38/"));
    // The variable does not get in the way of std::fprintf below: a name in front of :: is looked
    // up only among namespaces and types.
    const QString std = out.filePath(QStringLiteral("Standard/"));
    // mkpath also creates missing parents and succeeds when the folder is already there, so a
    // repeated run overwrites the pictures in place.
    if (!QDir().mkpath(own) || !QDir().mkpath(std)) {
        std::fprintf(stderr, "%s: folders cannot be made\n", qPrintable(out.path()));
        return 1;
    }

    // One pass writes a BMP, 24 fixed GIFs and one GIF per designation. With two designations that
    // is 26 GIFs per width and 78 for the three widths.
    for (int width : {800, 1024, 1280}) {
        const Resolution& r = resolution(width);
        const QString res = r.text();
        if (!background(r).save(own + "Dravon38_" + res + ".bmp", "BMP")) {
            std::fprintf(stderr, "background %s cannot be written\n", qPrintable(res));
            ++fehler;
        }
        // The first flag lays the indicator down (Le) or leaves it upright (Do), and the second
        // picks red. The Yel files are the ones drawn with red false.
        gif(own + "Dravon38_DoRed_" + res + ".gif", changerIndicator(r, false, true), farbe::Sockel);
        gif(own + "Dravon38_DoYel_" + res + ".gif", changerIndicator(r, false, false), farbe::Sockel);
        gif(own + "Dravon38_LeRed_" + res + ".gif", changerIndicator(r, true, true), farbe::Sockel);
        gif(own + "Dravon38_LeYel_" + res + ".gif", changerIndicator(r, true, false), farbe::Sockel);
        gif(own + "Dravon38_DoGrey_" + res + ".gif", neutralChangerIndicator(r, false), farbe::Sockel);
        gif(own + "Dravon38_LeGrey_" + res + ".gif", neutralChangerIndicator(r, true), farbe::Sockel);
        gif(std + "F_Led_gruen_" + res + ".gif", lamp(r, true), farbe::Tafel);
        gif(std + "F_Led_rot_" + res + ".gif", lamp(r, false), farbe::Tafel);
        gif(std + "F_Led_grau_" + res + ".gif", unknownLamp(r), farbe::Tafel);
        for (int n = 1; n <= 3; ++n) {
            gif(own + "Dravon38_BobbinSymbol_" + QString::number(n) + "_" + res + ".gif", bobbinSymbol(r, n),
                farbe::Spalte);
            gif(std + "Material_" + QString::number(n) + "_" + res + ".gif", materialSymbol(r, n), farbe::Spalte);
        }
        gif(std + "empty_" + res + ".gif", emptyKey(r), farbe::Taste);
        gif(std + "F_Exit_" + res + ".gif", exitKey(r), farbe::Taste);
        gif(std + "F_engine_" + res + ".gif", engineKey(r), farbe::Taste);
        // The designation goes into the file name unchanged, so it has to be usable as part of
        // one.
        for (const QString& bez : designations)
            gif(std + "Machinesymbol_" + bez + "_" + res + ".gif", machineKey(r, bez), farbe::Taste);
        for (int level = 0; level <= 5; ++level)
            gif(std + "F_Key3_" + QString::number(level) + "_" + res + ".gif", accessLevelKey(r, level), farbe::Taste);
    }
    // These have one size for all resolutions, so they are drawn once outside the loop and their
    // names carry no width.
    for (const char* what :
         {"Overview", "Production", "Limits", "Formats", "Counters", "Changes", "Alarms", "Trend", "Machine", "Help"})
        gif(std + "F_" + what + ".gif", configuredKey(QString::fromLatin1(what)), farbe::Taste);
    datei(std + "OK.wmf", okMetafile());
    datei(std + "ESC.wmf", escMetafile());
    return fehler == 0 ? 0 : 1;
}
