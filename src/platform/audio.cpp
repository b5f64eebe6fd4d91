#include "platform/audio.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <SDL.h>
#include <SDL_mixer.h>

namespace velmora {

MixerAudio::MixerAudio() = default;

MixerAudio::~MixerAudio() {
    stop();
    if (chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
}

int MixerAudio::mixer_volume(double db) {
    double linear = std::pow(10.0, db / 20.0);
    return std::clamp(static_cast<int>(std::lround(MIX_MAX_VOLUME * linear)), 0, MIX_MAX_VOLUME);
}

bool MixerAudio::load(const std::filesystem::path& clip) {
    if (!device_.open()) return false;
    // SDL opens files by UTF-8 names on every platform.
    std::u8string name = clip.u8string();
    Mix_Chunk* next = Mix_LoadWAV(std::string(name.begin(), name.end()).c_str());
    if (!next) return false;
    stop();
    if (chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
    chunk_ = next;
    Mix_VolumeChunk(next, mixer_volume(volume_db_));
    return true;
}

void MixerAudio::set_volume_db(double db) {
    volume_db_ = db;
    if (chunk_) Mix_VolumeChunk(static_cast<Mix_Chunk*>(chunk_), mixer_volume(db));
}

void MixerAudio::play() {
    if (!chunk_) return;
    stop();
    // Loops forever inside the mixer, sample-exact, so the clip needs no restart from the frame loop.
    channel_ = Mix_PlayChannel(-1, static_cast<Mix_Chunk*>(chunk_), -1);
}

void MixerAudio::stop() {
    if (channel_ >= 0) Mix_HaltChannel(channel_);
    channel_ = -1;
}

bool MixerAudio::playing() const { return channel_ >= 0 && Mix_Playing(channel_) != 0; }

}  // namespace velmora
