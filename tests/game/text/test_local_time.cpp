#include <gtest/gtest.h>

#include "game/text/local_time.hpp"
#include "game/text/number_format.hpp"

namespace velmora::text {
namespace {

constexpr std::int32_t HOUR = 3600;

TEST(LocalTime, TheEveningLookRunsFrom1900To0559OnTheLocalClock) {
    // 2024-03-07 00:00 UTC
    constexpr std::int64_t DAY = 1'709'769'600;
    struct Case {
        std::int64_t t;
        std::int32_t offset;
        bool evening;
    };
    for (const Case& c : std::initializer_list<Case>{
             {DAY + 11 * HOUR, CHINA_STANDARD_OFFSET, true},       // 19:00 in Beijing
             {DAY + 11 * HOUR - 1, CHINA_STANDARD_OFFSET, false},  // 18:59:59
             {DAY - 2 * HOUR - 60, CHINA_STANDARD_OFFSET, true},   // 05:59
             {DAY - 2 * HOUR, CHINA_STANDARD_OFFSET, false},       // 06:00
             {DAY + 19 * HOUR, 0, true},                           // 19:00 in London
             {DAY + 11 * HOUR, 0, false},                          // 11:00 in London
             {DAY + 2 * HOUR, -5 * HOUR, true},                    // 21:00 the evening before in New York
             {DAY + 14 * HOUR, 5 * HOUR + 1800, true},             // 19:30 in Delhi
             {-3600, 0, true},                                     // 23:00 on 31 Dec 1969
         })
        EXPECT_EQ(evening(c.t, c.offset), c.evening) << c.t << " at " << c.offset;
}

TEST(LocalTime, UnknownZonesKeepChinaStandardTime) {
    EXPECT_EQ(display_offset(std::nullopt), 8 * HOUR);
    EXPECT_EQ(display_offset(-7 * HOUR), -7 * HOUR);
}

TEST(LocalTime, DatesFollowTheLocalClock) {
    EXPECT_EQ(local_date(0, CHINA_STANDARD_OFFSET), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(local_date(57'600, CHINA_STANDARD_OFFSET), (CivilDate{1970, 1, 2}));  // 16:00 UTC is midnight in Beijing
    EXPECT_EQ(local_date(57'600, 0), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(local_date(3600, -2 * HOUR), (CivilDate{1969, 12, 31}));
    EXPECT_EQ(civil_from_days(19'782), (CivilDate{2024, 2, 29}));  // a leap day
    EXPECT_EQ(civil_from_days(11'016), (CivilDate{2000, 2, 29}));  // 2000 is a leap year
    EXPECT_EQ(civil_from_days(47'541), (CivilDate{2100, 3, 1}));   // 2100 is not
}

TEST(LocalTime, DatesAreWrittenForTheLanguage) {
    const CivilDate d{2024, 3, 7};
    EXPECT_EQ(format_date(Language::Chinese, d), "2024.03.07");
    EXPECT_EQ(format_date(Language::English, d), "7 Mar 2024");
    EXPECT_EQ(format_date(Language::English, {1999, 12, 31}), "31 Dec 1999");
    EXPECT_EQ(format_iso_date(d), "2024-03-07");
}

TEST(NumberFormat, EnglishGroupsThousandsFromFiveDigits) {
    struct Case {
        std::int64_t n;
        const char* chinese;
        const char* english;
    };
    for (const Case& c : std::initializer_list<Case>{{0, "0", "0"},
                                                    {1200, "1200", "1200"},
                                                    {-9999, "-9999", "-9999"},
                                                    {12345, "12345", "12,345"},
                                                    {-1234567, "-1234567", "-1,234,567"},
                                                    {INT64_MIN, "-9223372036854775808", "-9,223,372,036,854,775,808"}}) {
        EXPECT_EQ(format_number(Language::Chinese, c.n), c.chinese);
        EXPECT_EQ(format_number(Language::English, c.n), c.english);
    }
    EXPECT_EQ(format_decimal(Language::English, 12.25, 1), "12.2");  // as printf rounds the binary value
    EXPECT_EQ(format_decimal(Language::English, 23456.04, 1), "23,456.0");
    EXPECT_EQ(format_decimal(Language::Chinese, 23456.04, 1), "23456.0");
    EXPECT_EQ(format_decimal(Language::English, -1234.5, 1), "-1234.5");
}

}  // namespace
}  // namespace velmora::text
