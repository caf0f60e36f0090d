/*
 * Tests calendar time to the second, time spans, date text in four cultures, and a replaceable
 * clock. DateTime and TimeSpan are checked against hand-written tables and long sweeps over the
 * calendar. Format and TryParse are then checked against each other: text must survive the round
 * trip within one culture and be refused by the others when the day is above 12. The current
 * culture and the installed clock are shared state, so a test that changes one puts the default
 * back before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/Clock.h"

namespace engine {
namespace {

// Builds a test time from fields that must be valid. Since it returns a value it cannot use
// ASSERT, so a bad date is reported and a default DateTime lets the test go on.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::optional<DateTime> t = DateTime::FromFields(y, mo, d, h, mi, s);
    EXPECT_TRUE(t.has_value()) << y << "-" << mo << "-" << d << " " << h << ":" << mi << ":" << s;
    return t.value_or(DateTime{});
}

TEST(DateTime, FromFieldsValidates) {
    struct Case {
        const char* name;
        int y, mo, d, h, mi, s;
        bool valid;
    };
    // The rows sit on both sides of each limit. 1900 divides by 100 but not by 400, so it has no
    // leap day, while 2000 has one. There is no second 60, so leap seconds are refused.
    const Case kCases[] = {
        {"leap day of a leap year", 2024, 2, 29, 0, 0, 0, true},
        {"leap day of a common year", 2023, 2, 29, 0, 0, 0, false},
        {"century without leap day", 1900, 2, 29, 0, 0, 0, false},
        {"400-year leap day", 2000, 2, 29, 0, 0, 0, true},
        {"April 31", 2026, 4, 31, 0, 0, 0, false},
        {"December 31", 2026, 12, 31, 23, 59, 59, true},
        {"month 0", 2026, 0, 1, 0, 0, 0, false},
        {"month 13", 2026, 13, 1, 0, 0, 0, false},
        {"day 0", 2026, 1, 0, 0, 0, 0, false},
        {"hour 24", 2026, 1, 1, 24, 0, 0, false},
        {"minute 60", 2026, 1, 1, 0, 60, 0, false},
        {"second 60", 2026, 1, 1, 0, 0, 60, false},
        {"negative second", 2026, 1, 1, 0, 0, -1, false},
        {"year 0", 0, 1, 1, 0, 0, 0, false},
        {"year 1", 1, 1, 1, 0, 0, 0, true},
        {"year 9999", 9999, 12, 31, 23, 59, 59, true},
        {"year 10000", 10000, 1, 1, 0, 0, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<DateTime> t = DateTime::FromFields(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.has_value(), c.valid);
        // A refused date has no fields to compare; an accepted one must give back exactly what
        // went in, not a normalised date.
        if (!t) continue;
        EXPECT_EQ(t->Year(), c.y);
        EXPECT_EQ(t->Month(), c.mo);
        EXPECT_EQ(t->Day(), c.d);
        EXPECT_EQ(t->Hour(), c.h);
        EXPECT_EQ(t->Minute(), c.mi);
        EXPECT_EQ(t->Second(), c.s);
    }
}

TEST(DateTime, CalendarIsProlepticGregorian) {
    EXPECT_EQ(DateTime::MinValue(), At(1, 1, 1));
    EXPECT_EQ(DateTime::MaxValue(), At(9999, 12, 31, 23, 59, 59));
    // The count starts at 1 January of year 1, not in 1970: 1969 years of 365 days plus 477 leap
    // days make 719162 days.
    EXPECT_EQ(At(1970, 1, 1).secondsSinceEpoch(), 719162LL * 86400);
    EXPECT_EQ(At(1, 1, 1).dayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(At(1970, 1, 1).dayOfWeek(), DayOfWeek::Thursday);
    EXPECT_EQ(At(2000, 1, 1).dayOfWeek(), DayOfWeek::Saturday);
    EXPECT_EQ(At(2026, 12, 25).dayOfWeek(), DayOfWeek::Friday);

    // Day by day across two leap centuries: each day follows the last by the month lengths.
    for (DateTime t = At(1896, 1, 1); t < At(2104, 12, 31); t = t.AddDays(1)) {
        const DateTime next = t.AddDays(1);
        // For 28 February 1900 DaysInMonth gives 28, so the next day must be 1 March; in 2000 the
        // same date is followed by the 29th.
        const bool monthEnds = t.Day() == DateTime::DaysInMonth(t.Year(), t.Month());
        const bool yearEnds = monthEnds && t.Month() == 12;
        ASSERT_EQ(next.Day(), monthEnds ? 1 : t.Day() + 1) << Format(t, "d", Culture::Default());
        ASSERT_EQ(next.Month(), yearEnds ? 1 : (monthEnds ? t.Month() + 1 : t.Month()));
        ASSERT_EQ(next.Year(), yearEnds ? t.Year() + 1 : t.Year());
        // Requires the weekday values to run from 0 to 6 in calendar order, with the last followed
        // by 0.
        ASSERT_EQ(int(next.dayOfWeek()), (int(t.dayOfWeek()) + 1) % 7);
    }
    // Year by year over the whole range: each year has the days its leap rule gives.
    DateTime day = DateTime::MinValue();
    for (int year = 1; year <= 9999; ++year) {
        const int days = DateTime::IsLeapYear(year) ? 366 : 365;
        ASSERT_EQ(day.Year(), year);
        ASSERT_EQ(day.Month(), 1);
        ASSERT_EQ(day.Day(), 1);
        const DateTime next = day.AddDays(days);
        // In year 9999, adding 365 days goes past MaxValue and is clamped there, so the length and
        // the following day cannot be checked for that year.
        if (year < 9999) {
            ASSERT_EQ((next - day).Days(), days) << year;
            ASSERT_EQ(At(year, 12, 31).DayOfYear(), days);
            ASSERT_EQ(At(year, 12, 31).AddDays(1), next);
        }
        // Each year starts from the result of the one before, so a single wrong year length would
        // shift all the later checks.
        day = next;
    }
}

TEST(DateTime, Arithmetic) {
    const DateTime t = At(2024, 2, 28, 23, 30, 15);
    // 23:30:15 plus 30 minutes crosses midnight into the leap day.
    EXPECT_EQ(t.AddMinutes(30), At(2024, 2, 29, 0, 0, 15));
    // Two days from 28 February lead to 1 March, because 2024 has a 29th between them.
    EXPECT_EQ(t.AddDays(2), At(2024, 3, 1, 23, 30, 15));
    // 59 days back is 28 to leave February and 31 to leave January, which gives 31 December.
    EXPECT_EQ(t.AddHours(-24 * 59), At(2023, 12, 31, 23, 30, 15));
    EXPECT_EQ(t.AddSeconds(45), At(2024, 2, 28, 23, 31, 0));
    EXPECT_EQ(At(2026, 12, 31, 22).AddHours(4), At(2027, 1, 1, 2));
    EXPECT_EQ(t.Date(), At(2024, 2, 28));
    EXPECT_EQ(t.TimeOfDay(), TimeSpan::FromSeconds(23 * 3600 + 30 * 60 + 15));
    EXPECT_EQ(t + TimeSpan::FromHours(4), t.AddHours(4));
    EXPECT_EQ(t - TimeSpan::FromHours(4), t.AddHours(-4));
    EXPECT_EQ(At(2026, 1, 2) - At(2026, 1, 1), TimeSpan::FromDays(1));
    EXPECT_EQ(At(2026, 1, 1) - At(2026, 1, 2), TimeSpan::FromDays(-1));
    EXPECT_LT(At(2026, 1, 1), At(2026, 1, 1, 0, 0, 1));

    // Saturates instead of overflowing.
    EXPECT_EQ(DateTime::MaxValue().AddSeconds(1), DateTime::MaxValue());
    EXPECT_EQ(DateTime::MinValue().AddDays(-1), DateTime::MinValue());
    // INT64_MAX days do not fit in 64 bits as seconds, so the range has to be settled without
    // relying on that product.
    EXPECT_EQ(t.AddDays(INT64_MAX), DateTime::MaxValue());
    EXPECT_EQ(t.AddDays(INT64_MIN), DateTime::MinValue());
    // INT64_MIN has no positive counterpart, so code that handles a negative step by negating it
    // would break here.
    EXPECT_EQ(t.AddSeconds(INT64_MIN), DateTime::MinValue());
}

TEST(TimeSpan, ComponentsTruncateTowardsZero) {
    struct Case {
        const char* name;
        std::int64_t seconds;
        std::int64_t days;
        int hours, minutes, secs;
    };
    const Case kCases[] = {
        {"zero", 0, 0, 0, 0, 0},
        {"3 h 59 min 59 s", 3 * 3600 + 59 * 60 + 59, 0, 3, 59, 59},
        {"just under a second short of four hours", 4 * 3600 - 1, 0, 3, 59, 59},
        {"one day one second", 86401, 1, 0, 0, 1},
        {"minus one second", -1, 0, 0, 0, -1},
        {"minus 90 minutes", -5400, 0, -1, -30, 0},
        {"minus 1 d 1 h 1 min 1 s", -90061, -1, -1, -1, -1},
        {"minus 23:59:59", -86399, 0, -23, -59, -59},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The parts share the span's sign: -5400 s is 0 days, -1 hour and -30 minutes. Rounding
        // down would turn -90061 s into -2 days plus 22:58:59, instead of -1 in each part.
        const TimeSpan s = TimeSpan::FromSeconds(c.seconds);
        EXPECT_EQ(s.Days(), c.days);
        EXPECT_EQ(s.Hours(), c.hours);
        EXPECT_EQ(s.Minutes(), c.minutes);
        EXPECT_EQ(s.Seconds(), c.secs);
        // The components add back up to the span.
        EXPECT_EQ(s.Days() * 86400 + s.Hours() * 3600 + s.Minutes() * 60 + s.Seconds(), c.seconds);
        // TotalHours is the whole span as a fraction, unlike Hours: -5400 s gives -1.5 where Hours
        // gives -1.
        EXPECT_DOUBLE_EQ(s.TotalHours(), double(c.seconds) / 3600.0);
    }
    EXPECT_EQ(-TimeSpan::FromMinutes(2), TimeSpan::FromSeconds(-120));
    EXPECT_DOUBLE_EQ(TimeSpan::FromHours(36).TotalDays(), 1.5);
}

TEST(Culture, FindAndCurrent) {
    for (const char* name : {"en-US", "en-GB", "de-DE", "hi-IN"}) {
        // Find returns null for an unknown name, so this must stop the test before the next line
        // dereferences the result.
        ASSERT_NE(Culture::Find(name), nullptr) << name;
        EXPECT_EQ(Culture::Find(name)->name, name);
    }
    EXPECT_EQ(Culture::Find("fr-FR"), nullptr);
    EXPECT_EQ(Culture::Find(""), nullptr);
    EXPECT_EQ(Culture::All().size(), 4u);

    // Holds only if earlier tests in the process left the default culture in place, which is why
    // this test restores it at the end.
    EXPECT_EQ(Culture::Current().name, "en-US");
    Culture::SetCurrent(*Culture::Find("de-DE"));
    // Without a culture argument, Format and TryParse follow the current culture. Without a
    // pattern, Format writes date and time.
    EXPECT_EQ(Format(At(2026, 3, 4)), "04.03.2026 00:00:00");
    // Text with no time part parses to midnight.
    EXPECT_EQ(TryParse("04.03.2026"), At(2026, 3, 4));
    Culture::SetCurrent(Culture::Default());
    EXPECT_EQ(Culture::Current().name, "en-US");
}

TEST(Culture, FormatsEachCulture) {
    struct Case {
        const char* culture;
        DateTime time;
        const char* shortDate;
        const char* general;
    };
    // On the 12-hour clock midnight is 12 AM and noon is 12 PM, so neither may print as 0. The
    // year always has four digits, so 33 becomes "0033", while en-US leaves day and month
    // unpadded.
    const Case kCases[] = {
        {"en-US", At(2026, 12, 23, 18, 5, 9), "12/23/2026", "12/23/2026 6:05:09 PM"},
        {"en-US", At(2026, 1, 5, 0, 0, 0), "1/5/2026", "1/5/2026 12:00:00 AM"},
        {"en-US", At(2026, 1, 5, 12, 0, 0), "1/5/2026", "1/5/2026 12:00:00 PM"},
        {"en-US", At(2026, 1, 5, 11, 59, 59), "1/5/2026", "1/5/2026 11:59:59 AM"},
        {"en-US", At(2026, 1, 5, 13, 0, 0), "1/5/2026", "1/5/2026 1:00:00 PM"},
        {"en-US", At(33, 7, 4, 9, 8, 7), "7/4/0033", "7/4/0033 9:08:07 AM"},
        {"en-GB", At(2026, 12, 23, 18, 5, 9), "23/12/2026", "23/12/2026 18:05:09"},
        {"en-GB", At(2026, 1, 5, 0, 0, 0), "05/01/2026", "05/01/2026 00:00:00"},
        {"de-DE", At(2026, 12, 23, 18, 5, 9), "23.12.2026", "23.12.2026 18:05:09"},
        {"de-DE", At(2024, 2, 29, 7, 0, 0), "29.02.2024", "29.02.2024 07:00:00"},
        {"hi-IN", At(2026, 12, 23, 18, 5, 9), "23-12-2026", "23-12-2026 18:05:09"},
        {"hi-IN", At(2026, 1, 5, 12, 0, 0), "05-01-2026", "05-01-2026 12:00:00"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.culture) + " " + c.general);
        // The pointer is used unchecked, so each row must name a culture that Find knows.
        const Culture& culture = *Culture::Find(c.culture);
        EXPECT_EQ(Format(c.time, "d", culture), c.shortDate);
        EXPECT_EQ(Format(c.time, "G", culture), c.general);
    }
}

TEST(Culture, RoundTripsInEveryCulture) {
    std::vector<DateTime> times = {
        At(2024, 2, 29, 0, 0, 0),     At(2024, 2, 29, 12, 0, 0),    At(2000, 2, 29, 23, 59, 59),
        At(2026, 12, 31, 11, 59, 59), At(2026, 12, 31, 12, 59, 59), At(2027, 1, 1, 0, 0, 1),
        DateTime::MinValue(),         DateTime::MaxValue(),
    };
    // A sweep over the whole range that lands on every hour of the day and every minute.
    for (DateTime t = At(1, 1, 1, 0, 0, 7); t < At(9999, 12, 1); t = t.AddSeconds(9999999 + 61)) {
        // A step is 10000060 s, or 115 days 17:47:40, so the date, hour, minute and second all
        // shift each time. That gives roughly 31500 times to try in each culture.
        times.push_back(t);
    }
    // Every hour of one day, for the AM/PM edges.
    for (int h = 0; h < 24; ++h)
        times.push_back(At(2026, 6, 15, h, 30, 0));

    for (const Culture& culture : Culture::All()) {
        for (const DateTime& t : times) {
            const std::string general = Format(t, "G", culture);
            const std::string shortDate = Format(t, "d", culture);
            SCOPED_TRACE(std::string(culture.name) + " " + general);
            // The general text holds everything down to the second, so the exact value must come
            // back.
            EXPECT_EQ(TryParse(general, culture), t);
            // The short date drops the time of day, so midnight of the same day is the most that
            // can return.
            EXPECT_EQ(TryParse(shortDate, culture), t.Date());
            EXPECT_EQ(TryParseExact(shortDate, "d", culture), t.Date());
            // TryParseExact must refuse a date followed by a time, and not accept the leading part
            // that matches.
            EXPECT_EQ(TryParseExact(general, "d", culture), std::nullopt);
        }
    }
}

TEST(Culture, AnotherCulturesTextFailsCleanly) {
    struct Case {
        const char* text;
        const char* culture;
    };
    const Case kCases[] = {
        {"23/12/2026 18:00:00", "en-US"},  // en-GB
        {"23/12/2026", "en-US"},
        {"23.12.2026 18:00:00", "hi-IN"},    // de-DE
        {"23-12-2026 18:00:00", "de-DE"},    // hi-IN
        {"12/23/2026 6:00:00 PM", "en-GB"},  // en-US
        {"12/23/2026", "en-GB"},
        {"05/01/2026", "en-US"},  // en-GB's zero-padded month
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " under " + c.culture);
        // "05/01/2026" is the row that matters most: its numbers also form a valid en-US date, 1
        // May, so the padding is the one thing that stops a silent swap of day and month.
        EXPECT_EQ(TryParse(c.text, *Culture::Find(c.culture)), std::nullopt);
    }
    // Every culture's text under every other culture, for days after the 12th.
    for (const Culture& writer : Culture::All()) {
        for (const Culture& reader : Culture::All()) {
            // A culture is recognised by its address, so All() must refer to the same stored
            // entries on each call.
            if (&writer == &reader) continue;
            // 13 and above cannot be a month. A date such as 12/12/2026 would be valid text in
            // both en-US and en-GB, so lower days could not be expected to fail.
            for (int day : {13, 23, 31}) {
                const DateTime t = At(2026, 12, day, 18, 45, 30);
                SCOPED_TRACE(std::string(writer.name) + " under " + std::string(reader.name));
                EXPECT_EQ(TryParse(Format(t, "G", writer), reader), std::nullopt);
                EXPECT_EQ(TryParse(Format(t, "d", writer), reader), std::nullopt);
            }
        }
    }
}

TEST(Culture, GarbageFailsCleanly) {
    struct Case {
        const char* culture;
        // A std::string and not a char pointer, because one row holds a zero byte: its length of 9
        // covers the 8 characters of "1/5/2026" and the zero, which a plain C string would lose.
        std::string text;
    };
    // The parser accepts only text that Format could have written: no outer spaces, signs, missing
    // padding or trailing characters. The 20-digit month is too big for 64 bits, so reading digits
    // must fail there and not wrap round to some valid month.
    const std::vector<Case> kCases = {
        {"en-US", ""},
        {"en-US", " "},
        {"en-US", "garbage"},
        {"en-US", "1/5/2026 "},
        {"en-US", " 1/5/2026"},
        {"en-US", "1/5/2026\n"},
        {"en-US", "01/5/2026"},  // a leading zero en-US never writes
        {"en-US", "1/05/2026"},
        {"en-US", "1/5/26"},
        {"en-US", "1/5/02026"},
        {"en-US", "+1/5/2026"},
        {"en-US", "-1/5/2026"},
        {"en-US", "1//2026"},
        {"en-US", "2/30/2026"},
        {"en-US", "2/29/2023"},
        {"en-US", "13/1/2026"},
        {"en-US", "0/1/2026"},
        {"en-US", "1/1/0000"},
        {"en-US", "1/5/2026 12:00:00"},     // no designator
        {"en-US", "1/5/2026 0:00:00 AM"},   // hour 0 on a 12-hour clock
        {"en-US", "1/5/2026 13:00:00 PM"},  // hour 13 on a 12-hour clock
        {"en-US", "1/5/2026 12:00:00 am"},
        {"en-US", "1/5/2026 12:60:00 PM"},
        {"en-US", "1/5/2026 12:00:60 PM"},
        {"en-US", "1/5/2026 12:00:00 PMx"},
        {"en-US", "1/5/2026 12:00:00  PM"},
        {"en-US", "1/5/2026 12:0:00 PM"},
        {"en-US", std::string("1/5/2026\0", 9)},
        {"en-US", "\xD9\xA1/\xD9\xA1/\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA6"},  // Arabic-Indic digits
        {"en-US", "99999999999999999999/1/2026"},
        {"de-DE", "1.1.2026"},
        {"de-DE", "31.04.2026"},
        {"de-DE", "24.12.2026 24:00:00"},
        {"de-DE", "24.12.2026 18:00"},
        {"de-DE", "24.12.2026 6:00:00"},
        {"de-DE", "24.12.2026T18:00:00"},
        {"en-GB", "29/02/2023"},
        {"en-GB", "23/12/2026 6:00:00 PM"},
        {"hi-IN", "00-12-2026"},
        {"hi-IN", "23-12-2026 18:00:00 PM"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.culture) + " \"" + c.text + "\"");
        EXPECT_EQ(TryParse(c.text, *Culture::Find(c.culture)), std::nullopt);
    }
}

TEST(Clock, FacadeAndFixedClock) {
    // A pointer cast gives null on the wrong type, so the check fails instead of throwing.
    EXPECT_NE(dynamic_cast<SystemClock*>(&Clock::Current()), nullptr);
    // The real time cannot be predicted, so this just rules out the value of an unset DateTime.
    EXPECT_NE(Clock::CurrentTime(), DateTime::MinValue());

    FixedClock fixed(At(2026, 12, 23, 10, 0, 0));
    Clock::Install(&fixed);
    EXPECT_EQ(Clock::CurrentTime(), At(2026, 12, 23, 10, 0, 0));
    // A plain number is taken as seconds, while the overload below takes a TimeSpan.
    fixed.Advance(1);
    EXPECT_EQ(Clock::Current().Now(), At(2026, 12, 23, 10, 0, 1));
    // 14 hours from 10:00:01 cross midnight, so the date moves on to the 24th as well.
    fixed.Advance(TimeSpan::FromHours(14));
    EXPECT_EQ(Clock::CurrentTime(), At(2026, 12, 24, 0, 0, 1));
    fixed.Set(At(2027, 1, 1));
    EXPECT_EQ(Clock::CurrentTime(), At(2027, 1, 1));

    // The fixed clock is a local object, so the system clock must be back before it is destroyed.
    Clock::Install(nullptr);
    EXPECT_NE(dynamic_cast<SystemClock*>(&Clock::Current()), nullptr);
}

}  // namespace
}  // namespace engine
