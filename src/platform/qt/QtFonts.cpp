#include "platform/qt/QtFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace dravon38::qt {

namespace {

struct Families {
    QString latin;
    QString arabic;
};

// The family of the first of the files Qt can use: one the system's font
// configuration already has is taken by its name (adding it to the
// application again costs a start-up a file read and a new font set).
QString addFirst(const QString& family, std::initializer_list<const char*> files)
{
    if (QFontDatabase::hasFamily(family) && QFontDatabase::isSmoothlyScalable(family, QStringLiteral("Bold")))
        return family;
    for (const char* f : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(f));
        if (id >= 0) {
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            if (!names.isEmpty())
                return names.front();
        }
    }
    return {};
}

const Families& families()
{
    static const Families f = [] {
        Families r;
        r.latin = addFirst(QStringLiteral("Go"),
                           {"/usr/share/fonts/truetype/go/Go-Bold.ttf", "/usr/share/fonts/fonts-go/Go-Bold.ttf"});
        r.arabic =
            addFirst(QStringLiteral("Noto Sans Arabic"), {"/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
                                                          "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                                                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
        if (r.latin.isEmpty())
            r.latin = QStringLiteral("DejaVu Sans");
        if (r.arabic.isEmpty())
            r.arabic = QStringLiteral("DejaVu Sans");
        return r;
    }();
    return f;
}

} // namespace

QFont designFont(double points, bool rightToLeft)
{
    const Families& f = families();
    QFont font;
    // Latin text keeps the design face; glyphs it lacks come from the Arabic face.
    font.setFamilies(rightToLeft ? QStringList{f.arabic, f.latin} : QStringList{f.latin, f.arabic});
    font.setBold(true);
    font.setPointSizeF(points > 0 ? points : 8.0);
    return font;
}

int fontClassPoints(std::string_view fontClass)
{
    if (fontClass.size() < 4 || fontClass.size() > 6)
        return 0;
    if ((fontClass[0] != 'L' && fontClass[0] != 'l') || (fontClass[1] != 'S' && fontClass[1] != 's') ||
        (fontClass[2] != 'U' && fontClass[2] != 'u'))
        return 0;
    int n = 0;
    for (char c : fontClass.substr(3)) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n > 0 && n <= 200 ? n : 0;
}

} // namespace dravon38::qt
