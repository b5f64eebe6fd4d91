// An effect player that plays nothing and keeps what it was asked, for tests of whatever makes sounds.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/sound_effects.hpp"

namespace velmora::testing {

class FakeEffectPlayer final : public EffectPlayer {
public:
    bool clips_present = true;                  // what load() finds
    std::vector<std::filesystem::path> loads;   // every folder load() was given
    std::vector<SoundEffect> played;            // the effects that were heard, in order
    std::vector<double> volumes_db;             // every volume set, in order

    bool load(const std::filesystem::path& assets_dir) override {
        loads.push_back(assets_dir);
        loaded_ = clips_present;
        return loaded_;
    }
    // As the real player does: nothing is heard before a load or at a volume of silence.
    void play(SoundEffect effect) override {
        if (loaded_ && (volumes_db.empty() || volumes_db.back() > -100.0)) played.push_back(effect);
    }
    void set_volume_db(double db) override { volumes_db.push_back(db); }

private:
    bool loaded_ = false;
};

}  // namespace velmora::testing
