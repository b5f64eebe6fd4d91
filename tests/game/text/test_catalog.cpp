#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "game/text/catalog.hpp"
#include "game/text/translator.hpp"

namespace velmora::text {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The bytes of an MO file as msgfmt lays it out (header, the two tables, then the strings), in
// either byte order; no hash table, which readers may ignore.
std::string mo_bytes(const Entries& entries, bool big_endian = false) {
    std::string out;
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>(big_endian ? (v >> (8 * (3 - i))) & 0xFF : (v >> (8 * i)) & 0xFF);
    };
    const auto n = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t originals = 28, translations = originals + 8 * n;
    std::uint32_t at = translations + 8 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(originals);
    word(translations);
    word(0);
    word(0);
    std::string strings;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> source_at, target_at;
    for (const auto& [s, t] : entries) {
        source_at.push_back({static_cast<std::uint32_t>(s.size()), at + static_cast<std::uint32_t>(strings.size())});
        strings += s + '\0';
    }
    for (const auto& [s, t] : entries) {
        target_at.push_back({static_cast<std::uint32_t>(t.size()), at + static_cast<std::uint32_t>(strings.size())});
        strings += t + '\0';
    }
    for (auto [len, off] : source_at) word(len), word(off);
    for (auto [len, off] : target_at) word(len), word(off);
    return out + strings;
}

const Entries SAMPLE = {{"", "Content-Type: text/plain; charset=UTF-8\n"},
                        {"龟币不足", "Not enough TC"},
                        {"请先准备%s", "Prepare a %s first"},
                        {"menu\x04" "背包", "Bag"},
                        {std::string("%d 只龟\0%d 只龟", 15), std::string("%d turtle\0%d turtles", 20)}};

TEST(Catalog, ReadsAnMoFileInEitherByteOrder) {
    for (bool big : {false, true}) {
        const auto c = Catalog::from_mo(mo_bytes(SAMPLE, big));
        ASSERT_TRUE(c) << big;
        EXPECT_EQ(c->size(), 4u) << "the header is no entry";
        ASSERT_TRUE(c->find("龟币不足"));
        EXPECT_EQ(*c->find("龟币不足"), "Not enough TC");
        EXPECT_EQ(*c->find("menu\x04" "背包"), "Bag") << "a context stays part of the key";
        EXPECT_EQ(*c->find("%d 只龟"), "%d turtle") << "a plural entry maps its singular to the first form";
        EXPECT_EQ(c->find("背包"), nullptr);
        EXPECT_EQ(c->templates(), (std::vector<std::string>{"请先准备%s", "%d 只龟"}));
    }
}

TEST(Catalog, RefusesBytesThatAreNoCatalog) {
    const std::string good = mo_bytes(SAMPLE);
    std::string bad_magic = good;
    bad_magic[0] = 'x';
    std::string outside = good;
    outside[28 + 8 + 7] = '\x7f';  // the second source text's offset points far beyond the end
    std::string newer = good;
    newer[6] = 2;  // major revision 2
    for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, std::string>>{
             {"empty", ""},
             {"cut in the header", good.substr(0, 12)},
             {"cut in the strings", good.substr(0, good.size() - 10)},
             {"bad magic", bad_magic},
             {"offset outside", outside},
             {"newer layout", newer}})
        EXPECT_FALSE(Catalog::from_mo(bytes)) << name;
}

TEST(Catalog, TheBuildsEnglishCatalogsLoad) {
    std::vector<std::string> problems;
    const Translator t = load_translator(Language::English, VELMORA_LOCALE_DIR, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(t.text("龟币不足"), "Not enough TC");
    EXPECT_EQ(t.text("中华草龟"), "Chinese Pond Turtle") << "the data catalog";
}

TEST(Catalog, AMissingOrDamagedCatalogIsNamedAndTheRestStillTranslates) {
    const auto dir = std::filesystem::temp_directory_path() / ("velmora-catalog-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir / "en");
    std::ofstream(dir / "en" / "velmora.mo", std::ios::binary) << mo_bytes(SAMPLE);
    std::ofstream(dir / "en" / "velmora-data.mo", std::ios::binary) << "not a catalog";
    std::vector<std::string> problems;
    const Translator t = load_translator(Language::English, dir, &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("velmora-data.mo"), std::string::npos) << problems[0];
    EXPECT_EQ(t.text("龟币不足"), "Not enough TC");
    problems.clear();
    const Translator none = load_translator(Language::English, dir / "nowhere", &problems);
    EXPECT_EQ(problems.size(), 2u);
    EXPECT_EQ(none.text("龟币不足"), "龟币不足") << "without catalogs the Chinese shows";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora::text
