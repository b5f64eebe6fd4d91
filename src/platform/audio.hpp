// The ambient sound: one looping clip at a fixed volume. The game passes the SDL2_mixer player;
// tests pass a fake that records what was asked of it.
#pragma once

#include <filesystem>

#include "platform/mixer_device.hpp"

namespace velmora {

struct AudioPlayer {
    virtual ~AudioPlayer() = default;
    // False when the clip cannot be played (missing file, no audio device): the game stays silent.
    virtual bool load(const std::filesystem::path& clip) = 0;
    virtual bool loaded() const = 0;
    virtual void set_volume_db(double db) = 0;
    // Starts the clip from its beginning; it repeats until stop().
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
};

// SDL2_mixer: holds the shared audio device while it lives.
class MixerAudio final : public AudioPlayer {
public:
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool load(const std::filesystem::path& clip) override;
    bool loaded() const override { return chunk_ != nullptr; }
    void set_volume_db(double db) override;
    void play() override;
    void stop() override;
    bool playing() const override;

    // The mixer volume (0 to 128) a level in dB becomes: 128 · 10^(dB/20), so -20 dB is 13.
    static int mixer_volume(double db);

private:
    MixerDevice device_;
    void* chunk_ = nullptr;  // Mix_Chunk*, kept opaque so this header needs no SDL
    int channel_ = -1;
    double volume_db_ = 0.0;
};

}  // namespace velmora
