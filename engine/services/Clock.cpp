/*
 * Implements calendar time as a count of seconds from 0001-01-01 00:00:00, the clocks that supply
 * it, and its conversion to and from text. Dates pass through day numbers relative to 1970:
 * DaysFromCivil on the way in, CivilFromDays on the way out, with kEpochDays shifting between the
 * two origins. Format and TryParseExact walk the same pattern tokens through ForEachToken, so what
 * one writes the other can read. The installed clock and the current culture are plain global
 * pointers that own nothing.
 */
#include "engine/services/Clock.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (after H. Hinnant's civil algorithms).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // January and February count as months 10 and 11 of the previous year, which puts the leap day
    // at the very end of the shifted year. Month lengths before it then never depend on the year.
    y -= m <= 2;
    // Eras are blocks of 400 years, or 146097 days. Subtracting 399 first makes the division round
    // down for negative years, so yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = std::int64_t(y - era * 400);
    // The formula gives the days before each month counted from March: 0, 31, 61, 92 and so on.
    // For 1970-01-01 the shifted year is 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 is 0.
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    int year, month, day;
};

// Inverse of DaysFromCivil, working back from era to year, then to a month counted from March. Day
// 0 gives doe 135080, yoe 369, doy 306 and mp 10, which is January; the final step adds one to the
// year for January and February, giving 1970.
constexpr Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365; without them the last days of
    // a leap year would spill into the next one.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (m <= 2)), m, d};
}

// Negative (-719162), since year 1 lies before 1970. Subtracting it turns a 1970-based day into a
// 0001-based one, and adding it goes back.
constexpr std::int64_t kEpochDays = DaysFromCivil(1, 1, 1);
constexpr std::int64_t kMaxSeconds =
    (DaysFromCivil(9999, 12, 31) - kEpochDays) * kSecondsPerDay + kSecondsPerDay - 1;

// Needs seconds of zero or more, because integer division truncates toward zero and would put
// negative times on the wrong day.
Civil CivilOf(std::int64_t seconds) {
    return CivilFromDays(seconds / kSecondsPerDay + kEpochDays);
}

std::int64_t Clamp(std::int64_t seconds) {
    return std::clamp<std::int64_t>(seconds, 0, kMaxSeconds);
}

// Saturating a*b for the Add* helpers; the range is far inside int64.
std::int64_t ScaledSeconds(std::int64_t count, std::int64_t unit) {
    std::int64_t out;
    if (__builtin_mul_overflow(count, unit, &out)) {
        return (count < 0) ? std::numeric_limits<std::int64_t>::min()
                           : std::numeric_limits<std::int64_t>::max();
    }
    return out;
}

// ---- patterns ----

constexpr std::string_view kFieldLetters = "yMdHhmst";

// One pattern element: a field letter repeated `count` times, or a literal character.
struct Token {
    char field;  // 0 for a literal
    int count;
    char literal;
};

// Splits a pattern into runs of one repeated field letter and single literals: "M/d/yyyy" yields M
// x1, '/', d x1, '/', y x4. There is no escape, so a field letter can't be written as literal
// text.
template <class F>
void ForEachToken(std::string_view pattern, F&& f) {
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (kFieldLetters.find(c) == std::string_view::npos) {
            f(Token{0, 1, c});
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < pattern.size() && pattern[j] == c)
            ++j;
        f(Token{c, int(j - i), 0});
        i = j;
    }
}

// Only the whole patterns "d" and "G" are shorthands. A lone "d" is therefore the culture's short
// date and not the day number, while "d" inside a longer pattern remains a field.
std::string_view Resolve(std::string_view pattern, const Culture& culture) {
    if (pattern == "d") return culture.shortDatePattern;
    if (pattern == "G") return culture.generalPattern;
    return pattern;
}

// Digits come out lowest first and are copied back reversed. minDigits pads but never cuts: 7 with
// 2 gives "07", 2024 with 2 gives "2024". The do loop makes zero produce one digit.
void AppendNumber(std::string& out, int value, int minDigits) {
    char buffer[16];
    int n = 0;
    unsigned v = unsigned(value);
    do {
        buffer[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int k = n; k < minDigits; ++k)
        out += '0';
    while (n > 0)
        out += buffer[--n];
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a field as Format writes it: `exact` digits, or 1..2 digits without a leading zero.
bool ReadNumber(std::string_view text, std::size_t& pos, int exact, int& value) {
    // pos moves only on success. With exact 0, "5/" reads 5, "12" reads 12, "0" reads 0 and "07"
    // is refused.
    std::size_t end = pos;
    if (exact > 0) {
        for (int k = 0; k < exact; ++k, ++end) {
            if (end >= text.size() || !IsDigit(text[end])) return false;
        }
    } else {
        while (end < text.size() && end - pos < 2 && IsDigit(text[end]))
            ++end;
        if (end == pos) return false;
        if (end - pos == 2 && text[pos] == '0') return false;
    }
    value = 0;
    for (std::size_t k = pos; k < end; ++k)
        value = value * 10 + (text[k] - '0');
    pos = end;
    return true;
}

}  // namespace

// ---- DateTime ----

bool DateTime::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month is checked before it indexes the table; the 0 returned for a bad month makes any
    // positive day too large.
    if (month < 1 || month > 12) return 0;
    return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

std::optional<DateTime> DateTime::FromFields(int year, int month, int day, int hour, int minute,
                                             int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    // The days are 64-bit, so the product can't overflow an int. 0001-01-02 01:00:00 becomes 1 *
    // 86400 + 3600 = 90000.
    const std::int64_t days = DaysFromCivil(year, month, day) - kEpochDays;
    return DateTime(days * kSecondsPerDay + hour * 3600 + minute * 60 + second);
}

DateTime DateTime::FromSecondsSinceEpoch(std::int64_t seconds) {
    return DateTime(Clamp(seconds));
}
DateTime DateTime::MinValue() {
    return DateTime(0);
}
DateTime DateTime::MaxValue() {
    return DateTime(kMaxSeconds);
}

int DateTime::Year() const {
    return CivilOf(seconds_).year;
}
int DateTime::Month() const {
    return CivilOf(seconds_).month;
}
int DateTime::Day() const {
    return CivilOf(seconds_).day;
}

// Day 0 gives 1 and day 6 wraps to 0, so the enumerators have to count from Sunday as 0.
DayOfWeek DateTime::dayOfWeek() const {
    // 0001-01-01 was a Monday.
    return DayOfWeek((seconds_ / kSecondsPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
    const int year = Year();
    // Counts from 1: 1 March 2024 is 31 + 29 + 1 = 61.
    return int(seconds_ / kSecondsPerDay + kEpochDays - DaysFromCivil(year, 1, 1)) + 1;
}

// Results stop at MinValue or MaxValue instead of wrapping, and the overflow branch picks the end
// by the sign of the step.
DateTime DateTime::AddSeconds(std::int64_t seconds) const {
    std::int64_t out;
    if (__builtin_add_overflow(seconds_, seconds, &out)) {
        out = seconds < 0 ? 0 : kMaxSeconds;
    }
    return DateTime(Clamp(out));
}

DateTime DateTime::AddMinutes(std::int64_t minutes) const {
    return AddSeconds(ScaledSeconds(minutes, 60));
}
DateTime DateTime::AddHours(std::int64_t hours) const {
    return AddSeconds(ScaledSeconds(hours, 3600));
}
DateTime DateTime::AddDays(std::int64_t days) const {
    return AddSeconds(ScaledSeconds(days, kSecondsPerDay));
}

// ---- Clocks ----

namespace {
Clock*& InstalledClock() {
    static Clock* clock = nullptr;
    return clock;
}
}  // namespace

Clock& Clock::Current() {
    static SystemClock system;
    Clock* clock = InstalledClock();
    return clock ? *clock : system;
}

void Clock::Install(Clock* clock) {
    // Only the pointer is stored, so the clock has to outlive its installation; nullptr brings
    // back the system clock.
    InstalledClock() = clock;
}

DateTime SystemClock::Now() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct, unlike localtime, which returns shared storage. Its
    // years count from 1900 and its months from 0, hence the offsets below.
    if (now != std::time_t(-1) && localtime_r(&now, &local) != nullptr) {
        // A leap second (tm_sec 60) reads as the last second of its minute.
        if (auto t =
                DateTime::FromFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min, std::min(local.tm_sec, 59))) {
            return *t;
        }
    }
    // Clocks may be read often, so the failure is logged once per run while each failing call
    // still returns MinValue.
    static bool warned = false;
    if (!warned) {
        warned = true;
        Log::Warning("Clock: the system clock gives no usable local time");
    }
    return DateTime::MinValue();
}

// ---- Cultures ----

namespace {
// The first entry serves as both Default() and the initial current culture, so reordering the
// table changes both.
constexpr Culture kCultures[] = {
    {"en-US", "M/d/yyyy", "M/d/yyyy h:mm:ss tt", "AM", "PM"},
    {"en-GB", "dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss", "AM", "PM"},
    {"de-DE", "dd.MM.yyyy", "dd.MM.yyyy HH:mm:ss", "AM", "PM"},
    {"hi-IN", "dd-MM-yyyy", "dd-MM-yyyy HH:mm:ss", "AM", "PM"},
};
const Culture* g_currentCulture = &kCultures[0];
}  // namespace

const Culture* Culture::Find(std::string_view name) {
    for (const Culture& c : kCultures) {
        // The match is exact, including case: "en-us" finds nothing. The returned pointer refers
        // to the static table and stays valid.
        if (c.name == name) return &c;
    }
    return nullptr;
}

std::span<const Culture> Culture::All() {
    return kCultures;
}
const Culture& Culture::Default() {
    return kCultures[0];
}
const Culture& Culture::Current() {
    return *g_currentCulture;
}
void Culture::SetCurrent(const Culture& culture) {
    // Keeps the address, not a copy, so the culture has to live as long as it is current.
    g_currentCulture = &culture;
}

std::string Format(const DateTime& time, std::string_view pattern, const Culture& culture) {
    const std::string_view p = Resolve(pattern, culture);
    const int hour = time.Hour();
    std::string out;
    out.reserve(p.size() + 8);
    ForEachToken(p, [&](const Token& t) {
        // Longer runs act like two letters, so "MMM" writes the same as "MM". Years ignore this
        // and get at least four digits.
        const int digits = t.count >= 2 ? 2 : 1;
        switch (t.field) {
            case 0:
                out += t.literal;
                break;
            case 'y':
                AppendNumber(out, time.Year(), 4);
                break;
            case 'M':
                AppendNumber(out, time.Month(), digits);
                break;
            case 'd':
                AppendNumber(out, time.Day(), digits);
                break;
            case 'H':
                AppendNumber(out, hour, digits);
                break;
            case 'h':
                // On the 12-hour dial, hours 0 and 12 both show as 12, and 13 shows as 1.
                AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, digits);
                break;
            case 'm':
                AppendNumber(out, time.Minute(), digits);
                break;
            case 's':
                AppendNumber(out, time.Second(), digits);
                break;
            case 't':
                out += hour < 12 ? culture.amDesignator : culture.pmDesignator;
                break;
        }
    });
    return out;
}

std::optional<DateTime> TryParseExact(std::string_view text, std::string_view pattern,
                                      const Culture& culture) {
    const std::string_view p = Resolve(pattern, culture);
    // Fields the pattern leaves out keep these values, so a date-only pattern gives midnight.
    // hour12 starts at -1 to tell an unwritten field from a written 0, which is rejected later.
    int year = 1, month = 1, day = 1, hour24 = 0, hour12 = -1, minute = 0, second = 0;
    int half = -1;  // 0 before noon, 1 from noon, -1 not written
    std::size_t pos = 0;
    bool ok = true;
    ForEachToken(p, [&](const Token& t) {
        // ForEachToken can't be stopped early, so after the first mismatch the remaining tokens do
        // nothing.
        if (!ok) return;
        const int exact = t.count >= 2 ? 2 : 0;
        switch (t.field) {
            case 0:
                ok = pos < text.size() && text[pos] == t.literal;
                pos += ok;
                break;
            case 'y':
                ok = ReadNumber(text, pos, 4, year);
                break;
            case 'M':
                ok = ReadNumber(text, pos, exact, month);
                break;
            case 'd':
                ok = ReadNumber(text, pos, exact, day);
                break;
            case 'H':
                ok = ReadNumber(text, pos, exact, hour24);
                break;
            case 'h':
                ok = ReadNumber(text, pos, exact, hour12);
                break;
            case 'm':
                ok = ReadNumber(text, pos, exact, minute);
                break;
            case 's':
                ok = ReadNumber(text, pos, exact, second);
                break;
            case 't': {
                // pos only advances over characters already matched, so it never exceeds the size
                // and substr can't throw.
                const std::string_view rest = text.substr(pos);
                // The longer designator first, in case one is a prefix of the other.
                const bool pmFirst = culture.pmDesignator.size() >= culture.amDesignator.size();
                const std::string_view longer =
                    pmFirst ? culture.pmDesignator : culture.amDesignator;
                const std::string_view other =
                    pmFirst ? culture.amDesignator : culture.pmDesignator;
                if (!longer.empty() && rest.starts_with(longer)) {
                    half = pmFirst ? 1 : 0;
                    pos += longer.size();
                } else if (!other.empty() && rest.starts_with(other)) {
                    half = pmFirst ? 0 : 1;
                    pos += other.size();
                } else {
                    ok = false;
                }
                break;
            }
        }
    });
    // Text left over after the pattern is an error, not ignored.
    if (!ok || pos != text.size()) return std::nullopt;
    if (hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12) return std::nullopt;
        // 12 AM becomes 0, 12 PM becomes 12 and 3 PM becomes 15. Without a designator the hour is
        // taken as before noon, and a 12-hour field overrides a 24-hour one in the same pattern.
        hour24 = hour12 % 12 + (half == 1 ? 12 : 0);
    } else if (half >= 0 && (hour24 >= 12) != (half == 1)) {
        return std::nullopt;  // a 24-hour field that contradicts its designator
    }
    return DateTime::FromFields(year, month, day, hour24, minute, second);
}

std::optional<DateTime> TryParse(std::string_view text, const Culture& culture) {
    // In en-US, "3/5/2024" fails the general pattern at the missing space, then matches the short
    // date and yields 5 March 2024 at midnight.
    if (auto t = TryParseExact(text, "G", culture)) return t;
    return TryParseExact(text, "d", culture);
}

}  // namespace engine
