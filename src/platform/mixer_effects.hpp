// The effect player on SDL2_mixer: every clip decoded once, played on a free mixer channel so that
// effects overlap each other and the ambient loop.
#pragma once

#include <array>

#include "platform/mixer_device.hpp"
#include "platform/sound_effects.hpp"

namespace velmora {

class MixerEffects final : public EffectPlayer {
public:
    MixerEffects();
    ~MixerEffects() override;
    MixerEffects(const MixerEffects&) = delete;
    MixerEffects& operator=(const MixerEffects&) = delete;

    bool load(const std::filesystem::path& assets_dir) override;
    void play(SoundEffect effect) override;
    void set_volume_db(double db) override;

    bool loaded(SoundEffect effect) const { return chunks_[index(effect)] != nullptr; }
    // The channel the last play() of an effect started on, or -1 when it started none.
    int last_channel() const { return last_channel_; }

private:
    static std::size_t index(SoundEffect effect) { return static_cast<std::size_t>(effect); }
    void free_chunks();

    MixerDevice device_;
    std::array<void*, SOUND_EFFECTS.size()> chunks_{};  // Mix_Chunk*, kept opaque so this header needs no SDL
    double volume_db_ = 0.0;
    int last_channel_ = -1;
};

}  // namespace velmora
