// The language and the clock of Windows: the user's display language (what the Settings app calls
// the Windows display language), and the time-zone bias of the local time at the given moment.
// Compiled only into the Windows build.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/system_locale.hpp"

namespace velmora {

text::Language language_from_environment(const std::function<std::optional<std::string>(const char*)>& env) {
    const std::optional<std::string> name = env("LOCALE_NAME");
    return text::language_for_locale(name.value_or("")).value_or(text::Language::Chinese);
}

text::Language system_language() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    std::string narrow;
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        for (const wchar_t* c = name; *c; ++c) narrow += static_cast<char>(*c < 128 ? *c : '?');  // tags are ASCII
    return language_from_environment([&](const char*) -> std::optional<std::string> { return narrow; });
}

std::optional<std::int32_t> device_utc_offset(std::int64_t t) {
    // The offset in force at t, summer time included: the local and the UTC calendar time of the
    // same instant, compared.
    const long long ticks = (t + 11644473600LL) * 10000000LL;  // FILETIME counts 100 ns from 1601
    FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc_time, local_time;
    if (!FileTimeToSystemTime(&utc, &utc_time) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc_time, &local_time))
        return std::nullopt;
    FILETIME local;
    if (!SystemTimeToFileTime(&local_time, &local)) return std::nullopt;
    const long long local_ticks = (static_cast<long long>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
    return static_cast<std::int32_t>((local_ticks - ticks) / 10000000LL);
}

}  // namespace velmora
