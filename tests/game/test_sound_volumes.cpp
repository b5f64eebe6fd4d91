// The two volumes in the preferences: read with defaults from any preferences file, stored apart,
// and turned into each player's own level.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fake_effect_player.hpp"
#include "game/sound_volumes.hpp"
#include "test_velmora_fakes.hpp"

namespace velmora {
namespace {

TEST(SoundVolumes, ReadsAnyPreferencesFileIntoWholePercents) {
    struct Case {
        json prefs;
        int ambient, effects;
    };
    for (const Case& c : {
             Case{json::object(), 100, 100},  // written before the volumes existed
             Case{json::parse(R"({"motion": true, "sound": false, "token": ""})"), 100, 100},
             Case{json::parse(R"({"ambient_volume": 40, "effects_volume": 75})"), 40, 75},
             Case{json::parse(R"({"ambient_volume": 40.0, "effects_volume": 75.9})"), 40, 75},  // read back as reals
             Case{json::parse(R"({"ambient_volume": -5, "effects_volume": 250})"), 0, 100},
             Case{json::parse(R"({"ambient_volume": "loud", "effects_volume": null})"), 100, 100},
             Case{json::parse(R"({"ambient_volume": [50], "effects_volume": true})"), 100, 100},
             Case{json::parse(R"({"ambient_volume": 1e300, "effects_volume": -1e300})"), 100, 0},
             Case{json(nullptr), 100, 100},
         }) {
        SoundVolumes v = SoundVolumes::read(c.prefs);
        EXPECT_EQ(v.ambient_pct, c.ambient) << c.prefs.dump();
        EXPECT_EQ(v.effects_pct, c.effects) << c.prefs.dump();
    }
}

TEST(SoundVolumes, WritesBothApartAndKeepsTheOtherPreferences) {
    json prefs = json::parse(R"({"motion": false, "sound": true, "token": "t"})");
    SoundVolumes v;
    v.ambient_pct = 30;
    v.effects_pct = 140;
    v.write(prefs);
    EXPECT_EQ(prefs, json::parse(R"({"motion": false, "sound": true, "token": "t", "ambient_volume": 30, "effects_volume": 100})"));
    // What is written reads back as it was set, through the file's text.
    SoundVolumes back = SoundVolumes::read(json::parse(prefs.dump()));
    EXPECT_EQ(back.ambient_pct, 30);
    EXPECT_EQ(back.effects_pct, 100);
}

TEST(SoundVolumes, FullVolumeIsEachPlayersLevelAndZeroIsSilence) {
    for (auto [pct, ambient, effects] : {std::tuple{100, -20.0, -8.0}, {50, -26.02, -14.02}, {10, -40.0, -28.0}}) {
        SoundVolumes v;
        v.ambient_pct = v.effects_pct = pct;
        EXPECT_NEAR(v.ambient_db(), ambient, 0.01) << pct;
        EXPECT_NEAR(v.effects_db(), effects, 0.01) << pct;
    }
    SoundVolumes quiet;
    quiet.ambient_pct = 0;
    EXPECT_TRUE(std::isinf(quiet.ambient_db()) && quiet.ambient_db() < 0);
    EXPECT_EQ(MixerAudio::mixer_volume(quiet.ambient_db()), 0);
    EXPECT_EQ(MixerAudio::mixer_volume(quiet.effects_db()), MixerAudio::mixer_volume(-8.0));
}

TEST(SoundVolumes, ApplySetsEachPlayerItsOwnVolume) {
    auto log = std::make_shared<testing::FakeAudioLog>();
    testing::FakeAudio ambient(log);
    testing::FakeEffectPlayer effects;
    ASSERT_TRUE(effects.load("assets"));
    SoundVolumes v;
    v.ambient_pct = 50;
    v.effects_pct = 0;
    v.apply(&ambient, &effects);
    EXPECT_EQ(log->calls, std::vector<std::string>{"volume -26"});
    ASSERT_EQ(effects.volumes_db.size(), 1u);
    effects.play(SoundEffect::Feed);
    EXPECT_TRUE(effects.played.empty()) << "effects at 0 % are silent";
    v.effects_pct = 80;
    v.apply(nullptr, &effects);  // no ambient player (worker mode): the effects still follow
    effects.play(SoundEffect::Feed);
    EXPECT_EQ(effects.played, std::vector<SoundEffect>{SoundEffect::Feed});
}

}  // namespace
}  // namespace velmora
