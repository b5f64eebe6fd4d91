// Where the rules get what lies outside them: the packaged files and the entropy come from the
// caller, so the same data and seeds give the same game, and a missing source is the caller's bug.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fixture.hpp"

namespace {

using velmora::json;
using velmora::Rules;

constexpr std::int64_t T0 = 1'750'000'000;

// A morning of play that draws on both sources: adoption picks the turtle's seed from the uniform
// generator, a photograph its uid from the crypto source.
json play(Rules& rules) {
    json s = rules.fresh(T0);
    const std::pair<const char*, json> steps[] = {
        {"adopt", {{"id", "N01"}}}, {"photo", {{"id", "N01"}, {"place", "龟房"}}}, {"adopt", {{"id", "N03"}}},
        {"feed", json::object()},   {"photo", {{"id", "N03"}, {"place", "龟房"}}},
    };
    std::int64_t t = T0;
    for (const auto& [op, args] : steps) rules.apply(s, op, args, t += 90);
    return s;
}

// The packaged files held in memory: the rules read through whatever source they are given.
class MemoryData final : public velmora::DataFiles {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> read(const std::string& name, std::string& problem) const override {
        auto it = files.find(name);
        if (it == files.end()) {
            problem = "not in memory";
            return std::nullopt;
        }
        return it->second;
    }
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RulesSources, SameSeedsGiveTheSameGameAndAnotherSeedAnotherTurtle) {
    Rules a = make_rules(7), b = make_rules(7), other = make_rules(8);
    const json first = play(a);
    EXPECT_EQ(first.dump(), play(b).dump());
    const json different = play(other);
    EXPECT_NE(first["turtles"]["N01"]["seed"], different["turtles"]["N01"]["seed"]);
    EXPECT_NE(first["photos"][0]["uid"], different["photos"][0]["uid"]);
    // A second run on the same engine goes on from where its generator stands: not a copy.
    EXPECT_NE(play(a)["turtles"]["N01"]["seed"], first["turtles"]["N01"]["seed"]);
}

TEST(RulesSources, AnEngineWithoutItsRandomSourcesIsRefused) {
    const velmora::DataDir data(VELMORA_TEST_DIR "/fixture");
    EXPECT_THROW(Rules(data, nullptr, velmora::seeded_crypto(1)), std::invalid_argument);
    EXPECT_THROW(Rules(data, velmora::seeded_uniform(1), nullptr), std::invalid_argument);
}

TEST(RulesSources, TheDataComesFromTheGivenFilesAndTheirProblemIsReported) {
    MemoryData memory;
    const std::string dir = VELMORA_TEST_DIR "/fixture/";
    for (const char* name : {"catalog.json", "registry.json"}) memory.files[name] = slurp(dir + name);
    for (const json& id : json::parse(memory.files["registry.json"])) {
        const std::string name = "species/" + id.get<std::string>() + ".json";
        memory.files[name] = slurp(dir + name);
    }
    Rules from_memory(memory, velmora::seeded_uniform(7), velmora::seeded_crypto(7));
    Rules from_disk = make_rules(7);
    EXPECT_EQ(from_memory.catalog, from_disk.catalog);
    EXPECT_EQ(from_memory.species, from_disk.species);
    EXPECT_EQ(play(from_memory).dump(), play(from_disk).dump());

    memory.files.erase("species/R02.json");
    try {
        Rules broken(memory, velmora::seeded_uniform(1), velmora::seeded_crypto(1));
        FAIL() << "a species file that is not there loads";
    } catch (const velmora::DataError& e) {
        EXPECT_EQ(e.file, "species/R02.json");
        EXPECT_NE(std::string(e.what()).find("species/R02.json: not in memory"), std::string::npos)
            << e.what();
    }
}

}  // namespace
