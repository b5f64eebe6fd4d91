// Where a program finds its packaged files, on real folders laid out as the build tree and as an
// installed prefix.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/install_dirs.hpp"

namespace fs = std::filesystem;

namespace {

class InstallDirs : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("velmora-install-dirs-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(InstallDirs, BuildTreeThenInstalledPrefixThenTheSourceTreeInADevelopmentBuild) {
    struct Case {
        const char* name;
        std::vector<const char*> dirs;  // made under the root
        const char* exe_dir;
        const char* expected;  // under the root; nullptr: the source tree
    };
    const Case cases[] = {
        {"build tree", {"build/bin/data"}, "build/bin", "build/bin"},
        {"installed", {"usr/bin", "usr/share/velmora/data"}, "usr/bin", "usr/share/velmora"},
        {"both: the folder beside wins", {"usr/bin/data", "usr/share/velmora/data"}, "usr/bin", "usr/bin"},
        {"moved prefix", {"opt/x/bin", "opt/x/share/velmora/data"}, "opt/x/bin", "opt/x/share/velmora"},
        {"assets alone are no package", {"lone/bin/assets", "lone/share/velmora/assets"}, "lone/bin", nullptr},
    };
    for (const Case& c : cases) {
        for (const char* d : c.dirs) fs::create_directories(root_ / d);
        fs::path found = velmora::packaged_root(root_ / c.exe_dir);
        if (c.expected) {
            EXPECT_EQ(fs::weakly_canonical(found), fs::weakly_canonical(root_ / c.expected)) << c.name;
        } else {
#if defined(VELMORA_DEV_BUILD)
            EXPECT_EQ(found, fs::path(VELMORA_SOURCE_DIR)) << c.name;
#else
            EXPECT_EQ(found, (root_ / c.exe_dir / "../share/velmora").lexically_normal()) << c.name;
#endif
        }
    }
}

TEST(InstallDirsSelf, TheProgramsOwnDirectoryIsWhereItLies) {
    EXPECT_EQ(velmora::executable_dir(), fs::read_symlink("/proc/self/exe").parent_path());
    // This test program lies in the build tree without data beside it: a development build (the
    // one that runs the tests) falls back to the checkout.
#if defined(VELMORA_DEV_BUILD)
    EXPECT_EQ(velmora::packaged_data_dir(), fs::path(VELMORA_SOURCE_DIR) / "data");
#endif
}

TEST(InstallDirsSelf, TheVersionIsTheBuildsOwn) {
    EXPECT_STREQ(velmora::velmora_version(), VELMORA_EXPECTED_VERSION);
}

}  // namespace
