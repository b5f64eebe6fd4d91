#include "platform/install_dirs.hpp"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <cstdint>
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace velmora {

fs::path executable_dir() {
    std::error_code ec;
    fs::path exe;
#if defined(_WIN32)
    std::wstring buffer(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n > 0 && n < buffer.size()) exe = fs::path(buffer.substr(0, n));
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) == 0) exe = fs::canonical(buffer.c_str(), ec);
#else
    // The link resolves symlinks on the way, so a /usr/games/velmora link still finds /usr/bin's
    // neighbours.
    exe = fs::read_symlink("/proc/self/exe", ec);
#endif
    if (ec || exe.empty()) return {};
    return exe.parent_path();
}

fs::path packaged_root(const fs::path& exe_dir) {
    std::error_code ec;
    if (!exe_dir.empty()) {
        if (fs::is_directory(exe_dir / "data", ec)) return exe_dir;
        fs::path installed = (exe_dir / VELMORA_BIN_TO_SHARE).lexically_normal();
        if (fs::is_directory(installed / "data", ec)) return installed;
    }
#if defined(VELMORA_DEV_BUILD) && defined(VELMORA_SOURCE_ROOT)
    if (fs::is_directory(fs::path(VELMORA_SOURCE_ROOT) / "data", ec)) return fs::path(VELMORA_SOURCE_ROOT);
#endif
    if (exe_dir.empty()) return fs::current_path(ec);
    return (exe_dir / VELMORA_BIN_TO_SHARE).lexically_normal();
}

fs::path packaged_root() { return packaged_root(executable_dir()); }

fs::path packaged_data_dir() { return packaged_root() / "data"; }
fs::path packaged_locale_dir() { return packaged_root() / "locale"; }

const char* velmora_version() { return VELMORA_VERSION; }

}  // namespace velmora
