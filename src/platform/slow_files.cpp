#include "platform/slow_files.hpp"

#include <thread>

namespace velmora {

bool SlowFiles::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::this_thread::sleep_for(delay_);
    return files_->rename(from, to);
}

}  // namespace velmora
