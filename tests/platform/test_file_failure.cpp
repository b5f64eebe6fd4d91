// The kinds of disk failure the player's save message tells apart, from POSIX error codes in either
// category the file adapter and the standard library report them in.
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/file_failure.hpp"

namespace velmora {
namespace {

TEST(FileFailure, ErrnoValuesFallIntoTheKindsThePlayerIsTold) {
    struct Case {
        int error;
        FileFailure kind;
    };
    for (auto [error, kind] : {Case{ENOSPC, FileFailure::disk_full}, Case{EDQUOT, FileFailure::disk_full},
                               Case{EROFS, FileFailure::read_only}, Case{EACCES, FileFailure::no_permission},
                               Case{EPERM, FileFailure::no_permission}, Case{EIO, FileFailure::io_error},
                               Case{ENOENT, FileFailure::other}, Case{0, FileFailure::other}}) {
        EXPECT_EQ(file_failure_kind(std::error_code(error, std::generic_category())), kind) << error;
        EXPECT_EQ(file_failure_kind(std::error_code(error, std::system_category())), kind) << error;
    }
}

TEST(FileFailure, TheLastFailureIsKeptPerThread) {
    EXPECT_FALSE(record_file_failure(std::make_error_code(std::errc::no_space_on_device)));
    std::error_code seen_elsewhere;
    std::thread([&] { seen_elsewhere = last_file_failure(); }).join();
    EXPECT_EQ(last_file_failure(), std::make_error_code(std::errc::no_space_on_device));
    EXPECT_FALSE(seen_elsewhere);
}

}  // namespace
}  // namespace velmora
