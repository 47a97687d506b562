#include "platform/files/LogFileErrorReporter.h"

#include "platform/Conversions.h"
#include "platform/files/OneLine.h"

#include <fstream>

namespace dravon38 {

namespace {

void ziffern(std::string& out, long long wert, int stellen)
{
    std::string d(static_cast<std::size_t>(stellen), '0');
    for (int i = stellen - 1; i >= 0 && wert > 0; --i, wert /= 10)
        d[static_cast<std::size_t>(i)] = static_cast<char>('0' + wert % 10);
    out += d;
}

// ISO 8601 in UTC with milliseconds, digits written by hand: no locale, no
// time-zone database, and no shared buffer as gmtime would use.
std::string utcZeit(std::chrono::system_clock::time_point zeit)
{
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(zeit);
    const auto tag = floor<days>(ms);
    const year_month_day datum{tag};
    const hh_mm_ss uhrzeit{ms - tag};
    std::string t;
    const int jahr = static_cast<int>(datum.year());
    if (jahr < 0)
        t += '-';
    ziffern(t, jahr < 0 ? -jahr : jahr, 4);
    t += '-';
    ziffern(t, static_cast<unsigned>(datum.month()), 2);
    t += '-';
    ziffern(t, static_cast<unsigned>(datum.day()), 2);
    t += 'T';
    ziffern(t, uhrzeit.hours().count(), 2);
    t += ':';
    ziffern(t, uhrzeit.minutes().count(), 2);
    t += ':';
    ziffern(t, uhrzeit.seconds().count(), 2);
    t += '.';
    ziffern(t, uhrzeit.subseconds().count(), 3);
    t += 'Z';
    return t;
}

} // namespace

LogFileErrorReporter::LogFileErrorReporter(std::filesystem::path logFile, std::ostream* alsoTo, Clock clock) noexcept
    : logFile_(std::move(logFile)), alsoTo_(alsoTo), clock_(std::move(clock))
{
}

std::string LogFileErrorReporter::zeile(std::chrono::system_clock::time_point zeit, double nummer,
                                        const std::string& beschreibung, const std::string& quelle,
                                        const std::string& prozedur, bool erste)
{
    std::string z = utcZeit(zeit);
    for (const std::string& feld :
         {oneLine(prozedur), convert::formatNumber(nummer), oneLine(beschreibung), oneLine(quelle)}) {
        z += '\t';
        z += feld;
    }
    z += erste ? "\tTrue" : "\tFalse";
    return z;
}

void LogFileErrorReporter::ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                                      const std::string& prozedur, bool erste) noexcept
{
    try {
        const auto zeit = clock_ ? clock_() : std::chrono::system_clock::now();
        const std::string z = zeile(zeit, nummer, beschreibung, quelle, prozedur, erste) + '\n';
        // Opened for each report: a log file that is removed, rotated or made
        // unwritable in between costs only the reports it could not take.
        {
            std::ofstream log(logFile_, std::ios::binary | std::ios::app);
            if (log)
                log.write(z.data(), static_cast<std::streamsize>(z.size()));
        }
        if (alsoTo_)
            *alsoTo_ << z << std::flush;
    } catch (...) {
        // The reporter is the last resort; it has nobody to tell.
    }
}

void LogFileErrorReporter::CloseMe() noexcept
{
    try {
        if (alsoTo_)
            *alsoTo_ << std::flush;
    } catch (...) {
    }
}

} // namespace dravon38
