// Files in the per-user directory on the real disk: whole-file writes that report every failure,
// owner-only files, and the replace-on-rename the save relies on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "platform/files.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct Dir {
    fs::path path = fs::temp_directory_path() / ("velmora-files-" + std::to_string(std::random_device{}()));
    Dir() { fs::create_directories(path); }
    ~Dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return static_cast<unsigned>(st.st_mode & 0777);
}

TEST(DiskFiles, WholeFileRoundTripAndReplace) {
    Dir d;
    DiskFiles files(d.path);
    const fs::path a = d.path / "a.json", b = d.path / "b.json";
    EXPECT_FALSE(files.exists(a));
    EXPECT_FALSE(files.read(a).has_value());
    for (bool durable : {false, true}) {
        const std::string text = std::string("{\"水\": 1}\n") + std::string(100000, 'x') + (durable ? "d" : "n");
        ASSERT_TRUE(files.write(a, text, {.owner_only = false, .durable = durable}));
        EXPECT_EQ(files.read(a), text);
    }
    ASSERT_TRUE(files.write(a, "short"));
    EXPECT_EQ(files.read(a), "short") << "a rewrite leaves nothing of the longer old content";

    ASSERT_TRUE(files.write(b, "old b"));
    EXPECT_TRUE(files.copy(a, b));
    EXPECT_EQ(files.read(b), "short");
    ASSERT_TRUE(files.write(b, "new b"));
    EXPECT_TRUE(files.rename(b, a));
    EXPECT_EQ(files.read(a), "new b");
    EXPECT_FALSE(files.exists(b));
    EXPECT_TRUE(files.sync_dir(d.path));
}

TEST(DiskFiles, FailuresAreReported) {
    Dir d;
    DiskFiles files(d.path);
    EXPECT_FALSE(files.write(d.path / "missing" / "x.json", "x"));
    fs::create_directory(d.path / "dir");
    EXPECT_FALSE(files.write(d.path / "dir", "x")) << "a directory cannot be written as a file";
    EXPECT_FALSE(files.copy(d.path / "nothing", d.path / "copy"));
    EXPECT_FALSE(files.rename(d.path / "nothing", d.path / "renamed"));
    EXPECT_FALSE(files.sync_dir(d.path / "nothing"));
#if defined(__linux__)
    // /dev/full accepts the open and fails every write, as a full disk does, and says so.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(files.write("/dev/full", std::string(1 << 16, 'x')));
        EXPECT_EQ(files.last_error(), std::errc::no_space_on_device);
    }
#endif
    EXPECT_FALSE(files.write(d.path / "missing" / "x.json", "x"));
    EXPECT_EQ(files.last_error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(files.link(d.path / "nothing", d.path / "second"));
}

TEST(DiskFiles, LinkGivesASecondNameThatOutlivesAReplaceAndListNamesEntries) {
    Dir d;
    DiskFiles files(d.path);
    const fs::path save = d.path / "save.json", second = d.path / "save.json.bak";
    ASSERT_TRUE(files.write(save, "old"));
    ASSERT_TRUE(files.link(save, second));
    EXPECT_FALSE(files.link(save, second)) << "an existing name is not replaced";
    ASSERT_TRUE(files.write(d.path / "save.json.tmp", "new"));
    ASSERT_TRUE(files.rename(d.path / "save.json.tmp", save));
    EXPECT_EQ(files.read(save), "new");
    EXPECT_EQ(files.read(second), "old");
    auto names = files.list(d.path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"save.json", "save.json.bak"}));
    EXPECT_TRUE(files.list(d.path / "nothing").empty());
}

// Without HOME (and XDG_DATA_HOME) there is no per-user directory, and none is made up.
TEST(DiskFiles, NoHomeMeansNoPerUserDirectory) {
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto home = keep("HOME"), xdg = keep("XDG_DATA_HOME");
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    const fs::path dir = user_data_dir();
    if (home) ::setenv("HOME", home->c_str(), 1);
    if (xdg) ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
    EXPECT_TRUE(dir.empty()) << dir;
}

TEST(DiskFiles, OwnerOnlyFilesAreCreatedAndKeptPrivate) {
    Dir d;
    DiskFiles files(d.path);
    const fs::path p = d.path / "preferences.cfg";
    ASSERT_TRUE(files.write(p, "{}", {.owner_only = true, .durable = true}));
    EXPECT_EQ(mode_of(p), 0600u);
    fs::permissions(p, fs::perms::all);
    ASSERT_TRUE(files.write(p, R"({"token": "t"})", {.owner_only = true, .durable = true}));
    EXPECT_EQ(mode_of(p), 0600u) << "an older, wider file is narrowed before the secret goes in";
    ASSERT_TRUE(files.write(d.path / "plain", "x"));
    EXPECT_EQ(mode_of(d.path / "plain") & 0600u, 0600u);
}

TEST(DiskFiles, MakeDirsCreatesParents) {
    Dir d;
    DiskFiles files(d.path);
    EXPECT_EQ(files.root(), d.path);
    EXPECT_TRUE(files.make_dirs(d.path / "qa" / "123"));
    EXPECT_TRUE(fs::is_directory(d.path / "qa" / "123"));
    EXPECT_TRUE(files.make_dirs(d.path / "qa" / "123")) << "an existing directory is fine";
    std::ofstream(d.path / "file") << "x";
    EXPECT_FALSE(files.make_dirs(d.path / "file"));
}

TEST(DiskFiles, WithoutSyncTheContentIsTheSame) {
    Dir d;
    DiskFiles files(d.path, false);
    ASSERT_TRUE(files.write(d.path / "x", "content", {.owner_only = true, .durable = true}));
    EXPECT_EQ(files.read(d.path / "x"), "content");
    EXPECT_EQ(mode_of(d.path / "x"), 0600u);
}

}  // namespace
}  // namespace velmora
