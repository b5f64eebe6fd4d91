// The SDL2_mixer effect player on SDL's dummy audio driver: effects overlap each other and the
// ambient loop, each keeps its own volume, a missing clip silences only its own effect, and the
// shared audio device outlives either player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <SDL_mixer.h>

#include "platform/audio.hpp"
#include "platform/mixer_effects.hpp"
#include "wav_fixture.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class MixerEffectsTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("velmora-effects-" + std::to_string(std::random_device{}()));
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        for (const auto& [effect, file] : SOUND_EFFECTS) {
            fs::create_directories((dir / fs::path(file)).parent_path());
            testing::write_wav(dir / fs::path(file));
        }
        testing::write_wav(dir / "stream.wav");
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(MixerEffectsTest, EffectsOverlapEachOtherAndTheLoopEachAtItsOwnVolume) {
    MixerAudio ambient;
    ASSERT_TRUE(ambient.load(dir / "stream.wav"));
    ambient.set_volume_db(-20);
    ambient.play();
    MixerEffects effects;
    ASSERT_TRUE(effects.load(dir));
    effects.set_volume_db(-6);

    std::vector<int> channels;
    for (const auto& [effect, file] : SOUND_EFFECTS) {
        effects.play(effect);
        ASSERT_GE(effects.last_channel(), 0) << file;
        channels.push_back(effects.last_channel());
    }
    effects.play(SoundEffect::Coins);  // the same effect again, over itself
    channels.push_back(effects.last_channel());
    ASSERT_GE(channels.back(), 0);
    EXPECT_EQ(std::set<int>(channels.begin(), channels.end()).size(), channels.size()) << "each on its own channel";
    for (int ch : channels) {
        EXPECT_TRUE(Mix_Playing(ch));
        EXPECT_EQ(Mix_VolumeChunk(Mix_GetChunk(ch), -1), MixerAudio::mixer_volume(-6));
    }
    EXPECT_TRUE(ambient.playing());

    // Turning the effects down leaves the loop where it was.
    effects.set_volume_db(-30);
    for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch) {
        if (!Mix_Playing(ch)) continue;
        const bool effect = std::find(channels.begin(), channels.end(), ch) != channels.end();
        EXPECT_EQ(Mix_VolumeChunk(Mix_GetChunk(ch), -1), MixerAudio::mixer_volume(effect ? -30 : -20)) << ch;
    }
}

TEST_F(MixerEffectsTest, AMissingClipSilencesOnlyItsEffect) {
    fs::remove(dir / "sounds/craft.wav");
    MixerEffects effects;
    EXPECT_FALSE(effects.load(dir));
    EXPECT_FALSE(effects.loaded(SoundEffect::Craft));
    effects.play(SoundEffect::Craft);
    EXPECT_EQ(effects.last_channel(), -1);
    effects.play(SoundEffect::Feed);
    EXPECT_GE(effects.last_channel(), 0);
}

TEST_F(MixerEffectsTest, SilenceAndNoClipsPlayNothing) {
    MixerEffects effects;
    effects.play(SoundEffect::Feed);  // before any load
    EXPECT_EQ(effects.last_channel(), -1);
    ASSERT_TRUE(effects.load(dir));
    effects.set_volume_db(-200);
    effects.play(SoundEffect::Feed);
    EXPECT_EQ(effects.last_channel(), -1);
}

TEST_F(MixerEffectsTest, TheLoopPlaysOnWhenTheEffectPlayerGoes) {
    MixerAudio ambient;
    ASSERT_TRUE(ambient.load(dir / "stream.wav"));
    ambient.play();
    {
        MixerEffects effects;
        ASSERT_TRUE(effects.load(dir));
        effects.play(SoundEffect::Reward);
        ASSERT_GE(effects.last_channel(), 0);
    }
    // The device is shared: the effect player closing its hold must not close it under the loop.
    EXPECT_TRUE(ambient.playing());
    ambient.play();
    EXPECT_TRUE(ambient.playing());
}

}  // namespace
}  // namespace velmora
