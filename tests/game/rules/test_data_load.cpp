#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <functional>

#include "fixture.hpp"

using velmora::DataError;
using velmora::json;
using velmora::Rules;
namespace fs = std::filesystem;

namespace {

json read(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

void write(const fs::path& p, const json& v) {
    std::ofstream(p) << v.dump(2);
}

// A copy of the test data in a private directory, to be broken one way per case.
class BrokenData : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            fs::temp_directory_path() / ("velmora-data-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::copy(VELMORA_TEST_DIR "/fixture", dir_, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Edits one file's JSON, then loads the whole set and returns the error it raised.
    DataError fault(const std::string& file, const std::function<void(json&)>& edit) {
        json v = read(dir_ / file);
        edit(v);
        write(dir_ / file, v);
        return load_error();
    }

    DataError load_error() {
        try {
            Rules rules(velmora::DataDir(dir_), velmora::seeded_uniform(1), velmora::seeded_crypto(1));
        } catch (const DataError& e) {
            return e;
        }
        ADD_FAILURE() << "the data loaded";
        return DataError("", "", "");
    }

    fs::path dir_;
};

}  // namespace

TEST(DataLoad, LoadsTheCatalogAndTheSpeciesInRegistryOrder) {
    Rules rules = make_rules();
    std::vector<std::string> ids;
    for (auto it = rules.species.begin(); it != rules.species.end(); ++it) ids.push_back(it.key());
    EXPECT_EQ(ids, (std::vector<std::string>{"N01", "N03", "N04", "SR01", "R04", "R02"}));
    EXPECT_EQ(rules.species["SR01"]["unlock_conditions"]["project"], true);
    EXPECT_EQ(rules.catalog["regions"].size(), 3u);
    EXPECT_EQ(rules.catalog["habitats"]["deep"][0], "深水缸");
    EXPECT_EQ(rules.packaged_economy(), rules.catalog["economy"]);
    std::vector<std::string> items;
    for (auto it = rules.catalog["items"].begin(); it != rules.catalog["items"].end(); ++it)
        items.push_back(it.key());
    EXPECT_EQ(items.front(), "food") << "records keep the file's order";
    EXPECT_EQ(items.back(), "gear5");
}

TEST_F(BrokenData, UnknownExtraKeysAreFine) {
    json c = read(dir_ / "catalog.json");
    c["economy"]["new_value"] = 3;
    c["items"]["food"]["colour"] = "brown";
    c["future"] = {1, 2};
    write(dir_ / "catalog.json", c);
    json sp = read(dir_ / "species/N01.json");
    sp["notes"] = "x";
    write(dir_ / "species/N01.json", sp);
    Rules rules(velmora::DataDir(dir_), velmora::seeded_uniform(1), velmora::seeded_crypto(1));
    EXPECT_EQ(rules.economy_int("new_value"), 3);
}

TEST_F(BrokenData, AMissingFileIsNamed) {
    fs::remove(dir_ / "species/R02.json");
    DataError e = load_error();
    EXPECT_EQ(e.file, "species/R02.json");
    EXPECT_EQ(e.path, "");
    EXPECT_NE(std::string(e.what()).find("species/R02.json: missing"), std::string::npos) << e.what();

    fs::remove(dir_ / "catalog.json");
    EXPECT_EQ(load_error().file, "catalog.json");
}

TEST_F(BrokenData, BadJsonTextNamesTheFileAndThePlace) {
    std::ofstream(dir_ / "registry.json") << "[\"N01\", \"N03\",";
    DataError e = load_error();
    EXPECT_EQ(e.file, "registry.json");
    std::string what = e.what();
    EXPECT_EQ(what.rfind("registry.json: not valid JSON: ", 0), 0u) << what;
    EXPECT_NE(what.find("line 1"), std::string::npos) << what;
}

TEST_F(BrokenData, EveryKeyWithTheWrongTypeIsNamedByItsPath) {
    struct Case {
        std::string file;
        std::function<void(json&)> edit;
        std::string path;
        std::string what;
    };
    const std::vector<Case> cases = {
        {"species/N01.json", [](json& v) { v["growth_curve"]["days"] = "60"; }, "/growth_curve/days",
         "expected a number"},
        {"species/N01.json", [](json& v) { v["growth_curve"]["days"] = 0; }, "/growth_curve/days",
         "expected a number above 0"},
        {"species/N03.json", [](json& v) { v.erase("chinese_name"); }, "/chinese_name",
         "missing (expected text)"},
        {"species/N03.json", [](json& v) { v["features"] = {"only one"}; }, "/features",
         "expected a list of at least 2 entries"},
        {"species/N03.json", [](json& v) { v["facts"][1] = 3; }, "/facts/1", "expected text"},
        {"species/N04.json", [](json& v) { v["habitat_type"] = "sea"; }, "/habitat_type",
         "expected a habitat kind of the catalog"},
        {"species/N04.json",
         [](json& v) {
             v["compatible_habitat_types"] = {"pond", "lake"};
         },
         "/compatible_habitat_types/1", "expected a habitat kind of the catalog"},
        {"species/SR01.json", [](json& v) { v["unlock_conditions"]["project"] = "yes"; },
         "/unlock_conditions/project", "expected true or false"},
        {"species/SR01.json", [](json& v) { v["unlock_conditions"]["rp"] = 2.5; }, "/unlock_conditions/rp",
         "expected a whole number"},
        {"species/R04.json", [](json& v) { v["rarity"] = "SSR"; }, "/rarity",
         "expected \"N\", \"R\" or \"SR\""},
        {"species/R04.json", [](json& v) { v["salinity_profile"] = 0.3; }, "/salinity_profile",
         "expected a record"},
        {"species/R02.json", [](json& v) { v["movement_profile"].erase("speed"); }, "/movement_profile/speed",
         "missing (expected a number)"},
        {"species/R02.json", [](json& v) { v["brumation_eligibility"] = 1; }, "/brumation_eligibility",
         "expected true or false"},
        {"species/R02.json", [](json& v) { v = json::array(); }, "", "expected a record"},
        {"catalog.json", [](json& v) { v["economy"]["tank_cost"] = "8"; }, "/economy/tank_cost",
         "expected a number"},
        {"catalog.json", [](json& v) { v["economy"].erase("initial_tc"); }, "/economy/initial_tc",
         "missing (expected a number)"},
        {"catalog.json", [](json& v) { v["economy"]["extra"] = true; }, "/economy/extra",
         "expected a number"},
        {"catalog.json", [](json& v) { v["economy"]["season_days"] = 0; }, "/economy/season_days",
         "expected a number of at least 1"},
        {"catalog.json", [](json& v) { v["items"]["food"]["price"] = "3"; }, "/items/food/price",
         "expected a whole number"},
        {"catalog.json", [](json& v) { v["items"]["food"]["name"] = 3; }, "/items/food/name",
         "expected text"},
        {"catalog.json",
         [](json& v) {
             v["items"]["a/b~c"] = {{"name", "x"}};
         },
         "/items/a~1b~0c/price", "missing (expected a whole number)"},
        {"catalog.json", [](json& v) { v["items"]["wood3"]["art"] = "stone"; }, "/items/wood3/art",
         "expected one of rock, wood, plant, hide, timber"},
        {"catalog.json", [](json& v) { v["items"]["plant3"].erase("art"); }, "/items/plant3/art",
         "missing (expected text)"},
        {"catalog.json", [](json& v) { v["items"]["food"]["tradable"] = "no"; }, "/items/food/tradable",
         "expected true or false"},
        {"catalog.json", [](json& v) { v["items"].erase("gear4"); }, "/items/gear4",
         "missing (the game needs this item)"},
        {"catalog.json", [](json& v) { v["recipes"]["plant3"]["seconds"] = "100"; },
         "/recipes/plant3/seconds", "expected a number"},
        {"catalog.json", [](json& v) { v["recipes"]["plant3"]["rp"] = 1.5; }, "/recipes/plant3/rp",
         "expected a whole number"},
        {"catalog.json", [](json& v) { v["recipes"]["wood3"]["fee"] = -1; }, "/recipes/wood3/fee",
         "expected a whole number of at least 0"},
        {"catalog.json", [](json& v) { v["recipes"]["wood3"]["materials"]["stone0"] = "1"; },
         "/recipes/wood3/materials/stone0", "expected a whole number"},
        {"catalog.json", [](json& v) { v["recipes"]["wood3"]["materials"]["moon0"] = 1; },
         "/recipes/wood3/materials/moon0", "no item of /items has this id"},
        {"catalog.json", [](json& v) { v["recipes"]["moon3"] = v["recipes"]["wood3"]; }, "/recipes/moon3",
         "the product is no item of /items"},
        {"catalog.json", [](json& v) { v["regions"][1].erase("name"); }, "/regions/1/name",
         "missing (expected text)"},
        {"catalog.json", [](json& v) { v["regions"][2]["rp"] = "12"; }, "/regions/2/rp",
         "expected a whole number"},
        {"catalog.json", [](json& v) { v["regions"][0]["item"] = "moon0"; }, "/regions/0/item",
         "no item of /items has this id"},
        {"catalog.json", [](json& v) { v["regions"] = json::array(); }, "/regions",
         "expected a list of at least 1 entries"},
        {"catalog.json", [](json& v) { v["habitats"]["mud"] = {"泥底缸"}; }, "/habitats/mud",
         "expected a list of at least 2 entries"},
        {"catalog.json", [](json& v) { v["habitats"]["mud"][1] = 5; }, "/habitats/mud/1", "expected text"},
        {"catalog.json", [](json& v) { v["habitats"].erase("ravine"); }, "/habitats/ravine",
         "missing (the game needs this habitat kind)"},
        {"catalog.json", [](json& v) { v["tasks"][2]["target"] = "1"; }, "/tasks/2/target",
         "expected a whole number"},
        {"catalog.json", [](json& v) { v["tasks"][0].erase("event"); }, "/tasks/0/event",
         "missing (expected text)"},
        {"catalog.json", [](json& v) { v["tasks"] = json::object(); }, "/tasks", "expected a list"},
        {"catalog.json", [](json& v) { v = json::array(); }, "", "expected a record"},
        {"registry.json", [](json& v) { v = json::object(); }, "", "expected a list"},
        {"registry.json", [](json& v) { v[1] = 3; }, "/1", "expected text"},
        {"registry.json", [](json& v) { v.push_back("../catalog"); }, "/6",
         "expected a species id (letters, digits, '_' or '-')"},
        {"registry.json", [](json& v) { v.push_back("N03"); }, "/6", "species id listed twice"},
        {"registry.json", [](json& v) { v.erase(2); }, "", "the starter species N04 is not registered"},
    };
    for (const auto& c : cases) {
        SetUp();  // a clean copy for every case
        DataError e = fault(c.file, c.edit);
        EXPECT_EQ(e.file, c.file) << c.path;
        EXPECT_EQ(e.path, c.path) << c.file;
        std::string expected =
            c.path.empty() ? c.file + ": " + c.what : c.file + ": " + c.path + ": " + c.what;
        EXPECT_EQ(std::string(e.what()), expected);
    }
}
