#include "platform/mixer_effects.hpp"

#include <string>

#include <SDL_mixer.h>

#include "platform/audio.hpp"

namespace velmora {

namespace {

// Effects come in bursts (a handful of coins, feeding while a craft finishes): a few more channels
// than the mixer's default eight keep a burst from silencing the one that starts last.
constexpr int CHANNELS = 16;

}  // namespace

MixerEffects::MixerEffects() {
    if (device_.open() && Mix_AllocateChannels(-1) < CHANNELS) Mix_AllocateChannels(CHANNELS);
}

MixerEffects::~MixerEffects() { free_chunks(); }

void MixerEffects::free_chunks() {
    // A chunk still on a channel must be halted there before it is freed.
    if (device_.open()) {
        for (int ch = 0, n = Mix_AllocateChannels(-1); ch < n; ++ch)
            for (void* chunk : chunks_)
                if (chunk && Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
    }
    for (void*& chunk : chunks_) {
        if (chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
        chunk = nullptr;
    }
}

bool MixerEffects::load(const std::filesystem::path& assets_dir) {
    free_chunks();
    if (!device_.open()) return false;
    bool all = true;
    for (const auto& [effect, file] : SOUND_EFFECTS) {
        // SDL opens files by UTF-8 names on every platform.
        const std::u8string name = (assets_dir / std::filesystem::path(file)).u8string();
        Mix_Chunk* chunk = Mix_LoadWAV(std::string(name.begin(), name.end()).c_str());
        if (!chunk) {
            all = false;
            continue;
        }
        Mix_VolumeChunk(chunk, MixerAudio::mixer_volume(volume_db_));
        chunks_[index(effect)] = chunk;
    }
    return all;
}

void MixerEffects::play(SoundEffect effect) {
    last_channel_ = -1;
    auto* chunk = static_cast<Mix_Chunk*>(chunks_[index(effect)]);
    if (!chunk || MixerAudio::mixer_volume(volume_db_) == 0) return;
    last_channel_ = Mix_PlayChannel(-1, chunk, 0);
}

void MixerEffects::set_volume_db(double db) {
    volume_db_ = db;
    for (void* chunk : chunks_)
        if (chunk) Mix_VolumeChunk(static_cast<Mix_Chunk*>(chunk), MixerAudio::mixer_volume(db));
}

}  // namespace velmora
