#include "platform/files/LogFileErrorReporter.h"

#include "platform/Conversions.h"
#include "platform/files/OneLine.h"

#include <fstream>

namespace dravon38 {

namespace {

void digits(std::string& out, long long value, int width)
{
    std::string d(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
        d[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    out += d;
}

// ISO 8601 in UTC with milliseconds, digits written by hand: no locale, no
// time-zone database, and no shared buffer as gmtime would use.
std::string utcTime(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss timeOfDay{ms - day};
    std::string t;
    const int year = static_cast<int>(date.year());
    if (year < 0)
        t += '-';
    digits(t, year < 0 ? -year : year, 4);
    t += '-';
    digits(t, static_cast<unsigned>(date.month()), 2);
    t += '-';
    digits(t, static_cast<unsigned>(date.day()), 2);
    t += 'T';
    digits(t, timeOfDay.hours().count(), 2);
    t += ':';
    digits(t, timeOfDay.minutes().count(), 2);
    t += ':';
    digits(t, timeOfDay.seconds().count(), 2);
    t += '.';
    digits(t, timeOfDay.subseconds().count(), 3);
    t += 'Z';
    return t;
}

} // namespace

LogFileErrorReporter::LogFileErrorReporter(std::filesystem::path logFile, std::ostream* alsoTo, Clock clock) noexcept
    : logFile_(std::move(logFile)), alsoTo_(alsoTo), clock_(std::move(clock))
{
}

std::string LogFileErrorReporter::zeile(std::chrono::system_clock::time_point time, double nummer,
                                        const std::string& beschreibung, const std::string& quelle,
                                        const std::string& prozedur, bool erste)
{
    std::string z = utcTime(time);
    for (const std::string& field :
         {oneLine(prozedur), convert::formatNumber(nummer), oneLine(beschreibung), oneLine(quelle)}) {
        z += '\t';
        z += field;
    }
    z += erste ? "\tTrue" : "\tFalse";
    return z;
}

void LogFileErrorReporter::ErrMessage(double nummer, const std::string& beschreibung, const std::string& quelle,
                                      const std::string& prozedur, bool erste) noexcept
{
    try {
        const auto time = clock_ ? clock_() : std::chrono::system_clock::now();
        const std::string z = zeile(time, nummer, beschreibung, quelle, prozedur, erste) + '\n';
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
