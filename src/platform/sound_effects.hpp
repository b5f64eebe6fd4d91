// The short sounds of play and the player that makes them heard. The game passes the SDL2_mixer
// player; tests pass a fake that records what was asked of it.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace velmora {

enum class SoundEffect { Feed, Place, Craft, Coins, Reward };

struct SoundEffectFile {
    SoundEffect effect;
    std::string_view file;  // under the packaged assets/ tree, as the art pipeline writes it
};

// Every effect and its clip; the pipeline's effect table writes the same names.
inline constexpr std::array<SoundEffectFile, 5> SOUND_EFFECTS = {{
    {SoundEffect::Feed, "sounds/feed.wav"},
    {SoundEffect::Place, "sounds/place.wav"},
    {SoundEffect::Craft, "sounds/craft.wav"},
    {SoundEffect::Coins, "sounds/coins.wav"},
    {SoundEffect::Reward, "sounds/reward.wav"},
}};

struct EffectPlayer {
    virtual ~EffectPlayer() = default;
    // Reads every clip from the packaged assets/ folder. False when one cannot be played (a missing
    // file, no audio device); the effects that did load still play.
    virtual bool load(const std::filesystem::path& assets_dir) = 0;
    // Starts the effect over whatever else plays, the ambient loop included; an effect that did not
    // load, or a volume at silence, plays nothing.
    virtual void play(SoundEffect effect) = 0;
    // The effects' own volume, apart from the ambient loop's.
    virtual void set_volume_db(double db) = 0;
};

}  // namespace velmora
