#include "platform/file_failure.hpp"

namespace velmora {

namespace {

// Per thread, so a save written on its own thread and the preferences written on the frame thread
// each read their own reason.
thread_local std::error_code last_failure;

}  // namespace

bool record_file_failure(std::error_code why) {
    last_failure = why;
    return false;
}

std::error_code last_file_failure() { return last_failure; }

FileFailure file_failure_kind(std::error_code why) {
    if (why == std::errc::no_space_on_device) return FileFailure::disk_full;
    if (why == std::errc::read_only_file_system) return FileFailure::read_only;
    if (why == std::errc::permission_denied || why == std::errc::operation_not_permitted)
        return FileFailure::no_permission;
    if (why == std::errc::io_error) return FileFailure::io_error;
    return platform_file_failure_kind(why);
}

}  // namespace velmora
