// Why a step on the disk failed, in the few kinds the player's messages tell apart, for the error
// codes of every platform: POSIX errno values, and Windows' own codes where errno has no match (a
// full quota has no EDQUOT there).
#pragma once

#include <system_error>

namespace velmora {

enum class FileFailure {
    disk_full,      // no space, or the user's quota is used up
    read_only,      // the disk or the medium is write-protected
    no_permission,  // the file or its folder is not the user's to open that way
    io_error,       // the disk failed to read or write
    other,
};

FileFailure file_failure_kind(std::error_code why);

// For the file adapters: keeps `why` as this thread's last failure (Files::last_error()) and
// returns false, so a failing step can end with `return record_file_failure(...)`.
bool record_file_failure(std::error_code why);
std::error_code last_file_failure();

// The platform's own codes (one definition per platform, in its folder).
FileFailure platform_file_failure_kind(std::error_code why);

}  // namespace velmora
