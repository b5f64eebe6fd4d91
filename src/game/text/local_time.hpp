// The player's own clock: the time of day and the calendar date as a wall clock in the device's time
// zone reads them, for the scene's evening look and the dates of the journal and the life record.
// The rules' days stay UTC days; only what is shown follows the device. Where the device names no
// time zone, the clock is China Standard Time (UTC+8), the game's home.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/text/language.hpp"

namespace velmora::text {

inline constexpr std::int32_t CHINA_STANDARD_OFFSET = 8 * 3600;

// Seconds east of UTC to use: the device's, else UTC+8.
inline std::int32_t display_offset(std::optional<std::int32_t> device) { return device.value_or(CHINA_STANDARD_OFFSET); }
// Unix time shifted so that reading it as UTC gives the local wall clock.
inline std::int64_t local_seconds(std::int64_t t, std::int32_t offset) { return t + offset; }

// The hour (0..23) on the local clock.
int local_hour(std::int64_t t, std::int32_t offset);
// Whether the scene wears its evening look at this time: from 19:00 to 05:59 on the local clock.
bool evening(std::int64_t t, std::int32_t offset);

struct CivilDate {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
    bool operator==(const CivilDate&) const = default;
};
// The calendar date on the local clock.
CivilDate local_date(std::int64_t t, std::int32_t offset);
// The calendar date of a UTC day number (the growth chart's days).
CivilDate civil_from_days(std::int64_t days);

// A date as the language writes it: "2024.03.07" in Chinese, "7 Mar 2024" in English.
std::string format_date(Language language, const CivilDate& date);
// A date as an ISO 8601 day, "2024-03-07", the same in every language (the growth chart's axis).
std::string format_iso_date(const CivilDate& date);

}  // namespace velmora::text
