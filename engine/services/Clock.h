#pragma once
// Local date and time, the injectable clock, and the cultures that format and parse dates.
// Everything but SystemClock is pure and deterministic.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// A signed length of time, whole seconds.
struct TimeSpan {
    std::int64_t seconds = 0;  // s

    static constexpr TimeSpan FromSeconds(std::int64_t s) { return {s}; }
    static constexpr TimeSpan FromMinutes(std::int64_t m) { return {m * 60}; }
    static constexpr TimeSpan FromHours(std::int64_t h) { return {h * 3600}; }
    static constexpr TimeSpan FromDays(std::int64_t d) { return {d * 86400}; }

    // Components, each truncated towards zero and carrying the span's sign: -1 h 30 min gives
    // Hours() -1 and Minutes() -30.
    constexpr std::int64_t Days() const { return seconds / 86400; }
    constexpr int Hours() const { return int(seconds / 3600 % 24); }
    constexpr int Minutes() const { return int(seconds / 60 % 60); }
    constexpr int Seconds() const { return int(seconds % 60); }

    constexpr double TotalDays() const { return double(seconds) / 86400.0; }
    constexpr double TotalHours() const { return double(seconds) / 3600.0; }
    constexpr double TotalMinutes() const { return double(seconds) / 60.0; }
    constexpr double TotalSeconds() const { return double(seconds); }

    constexpr TimeSpan operator-() const { return {-seconds}; }
    friend constexpr TimeSpan operator+(TimeSpan a, TimeSpan b) { return {a.seconds + b.seconds}; }
    friend constexpr TimeSpan operator-(TimeSpan a, TimeSpan b) { return {a.seconds - b.seconds}; }
    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;
};

enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A local date and time to the second in the proleptic Gregorian calendar, from 0001-01-01
// 00:00:00 to 9999-12-31 23:59:59. Arithmetic saturates at those ends.
class DateTime {
public:
    constexpr DateTime() = default;  // 0001-01-01 00:00:00

    // Validates every field (month 1..12, the month's days with leap years, hour 0..23,
    // minute and second 0..59, year 1..9999).
    static std::optional<DateTime> FromFields(int year, int month, int day, int hour = 0,
                                              int minute = 0, int second = 0);
    // Seconds since 0001-01-01 00:00:00, clamped to the range.
    static DateTime FromSecondsSinceEpoch(std::int64_t seconds);
    static DateTime MinValue();
    static DateTime MaxValue();

    std::int64_t secondsSinceEpoch() const { return seconds_; }  // s since 0001-01-01
    int Year() const;
    int Month() const;  // 1..12
    int Day() const;    // 1..31
    int Hour() const { return int(seconds_ % 86400 / 3600); }
    int Minute() const { return int(seconds_ % 3600 / 60); }
    int Second() const { return int(seconds_ % 60); }
    DayOfWeek dayOfWeek() const;
    int DayOfYear() const;  // 1..366

    DateTime Date() const { return DateTime(seconds_ - seconds_ % 86400); }  // midnight
    TimeSpan TimeOfDay() const { return {seconds_ % 86400}; }

    DateTime AddSeconds(std::int64_t seconds) const;
    DateTime AddMinutes(std::int64_t minutes) const;
    DateTime AddHours(std::int64_t hours) const;
    DateTime AddDays(std::int64_t days) const;
    DateTime Add(TimeSpan span) const { return AddSeconds(span.seconds); }

    friend TimeSpan operator-(DateTime a, DateTime b) { return {a.seconds_ - b.seconds_}; }
    friend DateTime operator+(DateTime t, TimeSpan s) { return t.AddSeconds(s.seconds); }
    friend DateTime operator-(DateTime t, TimeSpan s) { return t.Add(-s); }
    friend auto operator<=>(const DateTime&, const DateTime&) = default;

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

private:
    explicit constexpr DateTime(std::int64_t seconds) : seconds_(seconds) {}
    std::int64_t seconds_ = 0;
};

// Where "now" comes from. Game logic reads it through Clock::Current(), so tests and the
// runner inject a fixed clock. Main thread only.
class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time at this moment.
    virtual DateTime Now() const = 0;

    // The installed clock; the system clock when none is installed.
    static Clock& Current();
    // nullptr restores the system clock. The facade does not own `clock`.
    static void Install(Clock* clock);
    // Current().Now().
    static DateTime CurrentTime() { return Current().Now(); }
};

// The device's local time (the only reader of the wall clock).
class SystemClock final : public Clock {
public:
    DateTime Now() const override;
};

// A clock that moves only when told.
class FixedClock final : public Clock {
public:
    FixedClock() : now_(*DateTime::FromFields(2026, 1, 1, 12, 0, 0)) {}
    explicit FixedClock(DateTime now) : now_(now) {}

    DateTime Now() const override { return now_; }
    void Set(DateTime now) { now_ = now; }
    void Advance(std::int64_t seconds) { now_ = now_.AddSeconds(seconds); }
    void Advance(TimeSpan span) { now_ = now_.Add(span); }

private:
    DateTime now_;
};

// How one culture writes dates. Pattern letters: yyyy year, M/MM month, d/dd day, H/HH hour
// 0..23, h/hh hour 1..12, mm minute, ss second, tt the AM/PM designator; one letter means no
// leading zero, two mean two digits. Any other character stands for itself.
struct Culture {
    std::string_view name;              // "en-US"
    std::string_view shortDatePattern;  // the "d" format
    std::string_view generalPattern;    // the "G" format: short date and long time
    std::string_view amDesignator;      // written by "tt" before noon
    std::string_view pmDesignator;      // written by "tt" from noon

    // nullptr for a name we do not have (exact match, e.g. "de-DE").
    static const Culture* Find(std::string_view name);
    static std::span<const Culture> All();
    static const Culture& Default();  // en-US
    // The device culture; en-US until set. Main thread only.
    static const Culture& Current();
    static void SetCurrent(const Culture& culture);
};

// pattern: "d" (short date), "G" (general date and time), or a custom pattern of the letters
// above.
std::string Format(const DateTime& time, std::string_view pattern = "G",
                   const Culture& culture = Culture::Current());
// Accepts exactly what Format writes for the culture with "G", or with "d" (giving midnight).
// Anything else, including another culture's text, out-of-range fields and leading or
// trailing characters, gives nullopt. Never throws.
std::optional<DateTime> TryParse(std::string_view text,
                                 const Culture& culture = Culture::Current());
// Parses with one pattern ("d", "G" or custom), under the same rules.
std::optional<DateTime> TryParseExact(std::string_view text, std::string_view pattern,
                                      const Culture& culture = Culture::Current());

}  // namespace engine
