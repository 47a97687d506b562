#include "platform/qt/QtFonts.h"

#include <QStringList>

#include <filesystem>
#include <system_error>

namespace dravon38::qt {

namespace {

struct Families {
    QString latin;
    QString arabic;
};

// The family, when one of its files is installed where the system's font
// configuration finds it (Debian's font packages put them there): Qt then
// finds it by its name. Asking Qt whether it has a family, or adding the file
// to the application, costs a start-up more than all its own text does.
QString installed(const QString& family, std::initializer_list<const char*> files)
{
    std::error_code ec;
    for (const char* f : files)
        if (std::filesystem::is_regular_file(f, ec))
            return family;
    return {};
}

const Families& families()
{
    static const Families f = [] {
        Families r;
        r.latin = installed(QString::fromLatin1(LatinFace),
                            {"/usr/share/fonts/truetype/go/Go-Bold.ttf", "/usr/share/fonts/fonts-go/Go-Bold.ttf"});
        r.arabic =
            installed(QString::fromLatin1(ArabicFace), {"/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
                                                        "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"});
        if (r.latin.isEmpty())
            r.latin = QString::fromLatin1(FallbackFace);
        if (r.arabic.isEmpty())
            r.arabic = QString::fromLatin1(FallbackFace);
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
    // Three letters and one to three digits, so n stays at 999 or below and cannot overflow.
    // "lsu12" gives 12, while "LSU0" and "LSU201" both give 0.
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
