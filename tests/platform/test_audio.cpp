// The SDL2_mixer ambient player on SDL's dummy audio driver: a clip that loads loops until stopped,
// a missing clip leaves the player silent, and the volume in dB maps onto the mixer's scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <SDL.h>

#include "platform/audio.hpp"
#include "wav_fixture.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class MixerAudioTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("velmora-audio-" + std::to_string(std::random_device{}()));
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST(MixerVolume, DecibelsToMixerScale) {
    for (auto [db, volume] : {std::pair{0.0, 128}, {-20.0, 13}, {-6.0, 64}, {-200.0, 0}, {12.0, 128}})
        EXPECT_EQ(MixerAudio::mixer_volume(db), volume) << db;
}

TEST_F(MixerAudioTest, LoadedClipLoopsUntilStopped) {
    testing::write_wav(dir / "stream.wav");
    MixerAudio audio;
    audio.set_volume_db(-20);
    ASSERT_TRUE(audio.load(dir / "stream.wav")) << SDL_GetError();
    EXPECT_TRUE(audio.loaded());
    audio.play();
    EXPECT_TRUE(audio.playing());
    audio.play();  // from the beginning again, still one channel
    EXPECT_TRUE(audio.playing());
    audio.stop();
    EXPECT_FALSE(audio.playing());
}

TEST_F(MixerAudioTest, MissingOrBrokenClipStaysSilent) {
    std::ofstream(dir / "broken.wav") << "not a wave file";
    for (const char* name : {"missing.wav", "broken.wav"}) {
        MixerAudio audio;
        EXPECT_FALSE(audio.load(dir / name)) << name;
        EXPECT_FALSE(audio.loaded());
        audio.play();
        EXPECT_FALSE(audio.playing());
    }
}

}  // namespace
}  // namespace velmora
