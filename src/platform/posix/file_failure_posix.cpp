#include "platform/file_failure.hpp"

#include <cerrno>

namespace velmora {

// A full quota is a full disk to the player. On POSIX both categories carry errno values, and
// std::errc has no name for EDQUOT to compare through.
FileFailure platform_file_failure_kind(std::error_code why) {
    const bool errno_value = why.category() == std::generic_category() || why.category() == std::system_category();
    if (errno_value && why.value() == EDQUOT) return FileFailure::disk_full;
    return FileFailure::other;
}

}  // namespace velmora
