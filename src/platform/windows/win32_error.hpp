// A failed Win32 call, recorded as the file adapter's last failure with Windows' own code.
#pragma once

#include <windows.h>

#include <system_error>

#include "platform/file_failure.hpp"

namespace velmora {

inline bool win32_failed(DWORD code = GetLastError()) {
    return record_file_failure(std::error_code(static_cast<int>(code), std::system_category()));
}

}  // namespace velmora
