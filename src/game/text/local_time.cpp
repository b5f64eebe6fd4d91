#include "game/text/local_time.hpp"

#include <array>
#include <cstdio>

namespace velmora::text {

namespace {

// Floor division, so times before 1970 fall on the day they belong to.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int local_hour(std::int64_t t, std::int32_t offset) {
    const std::int64_t s = local_seconds(t, offset);
    return static_cast<int>(floor_div(s, 3600) - floor_div(s, 86400) * 24);
}

bool evening(std::int64_t t, std::int32_t offset) {
    const int hour = local_hour(t, offset);
    return hour >= 19 || hour < 6;
}

CivilDate civil_from_days(std::int64_t days) {
    // Howard Hinnant's civil_from_days: exact for every day of the proleptic Gregorian calendar.
    const std::int64_t z = days + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

CivilDate local_date(std::int64_t t, std::int32_t offset) {
    return civil_from_days(floor_div(local_seconds(t, offset), 86400));
}

std::string format_date(Language language, const CivilDate& d) {
    static constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char out[48];
    if (language == Language::Chinese)
        std::snprintf(out, sizeof out, "%lld.%02d.%02d", static_cast<long long>(d.year), d.month, d.day);
    else
        std::snprintf(out, sizeof out, "%d %s %lld", d.day, MONTHS[static_cast<std::size_t>(d.month - 1)],
                      static_cast<long long>(d.year));
    return out;
}

std::string format_iso_date(const CivilDate& d) {
    char out[32];
    std::snprintf(out, sizeof out, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month, d.day);
    return out;
}

}  // namespace velmora::text
