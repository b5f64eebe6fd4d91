#include "platform/file_failure.hpp"

#include <windows.h>

namespace velmora {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's winerror.h lacks.
constexpr int DISK_QUOTA_EXCEEDED = 1295;

}  // namespace

// The Win32 codes the file adapter records (system_category), which errno's names do not reach.
FileFailure platform_file_failure_kind(std::error_code why) {
    if (why.category() != std::system_category()) return FileFailure::other;
    switch (why.value()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case DISK_QUOTA_EXCEEDED:
    case ERROR_NOT_ENOUGH_QUOTA:
        return FileFailure::disk_full;
    case ERROR_WRITE_PROTECT:
        return FileFailure::read_only;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return FileFailure::no_permission;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return FileFailure::io_error;
    default:
        return FileFailure::other;
    }
}

}  // namespace velmora
