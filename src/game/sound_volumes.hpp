// The two sound volumes the player sets apart, the ambient loop's and the effects', as the
// preferences file keeps them: whole percents under their own keys, read with defaults so that a
// preferences file written before they existed (or edited by hand) still gives sound.
#pragma once

#include "game/rules/json.hpp"

namespace velmora {

struct AudioPlayer;
struct EffectPlayer;

struct SoundVolumes {
    static constexpr const char* AMBIENT_KEY = "ambient_volume";
    static constexpr const char* EFFECTS_KEY = "effects_volume";
    static constexpr int MAX_PCT = 100;
    // At 100 % the loop plays at the level the game always gave it; the effects sit above it, since
    // they are heard for a moment over the water.
    static constexpr double AMBIENT_FULL_DB = -20.0;
    static constexpr double EFFECTS_FULL_DB = -8.0;

    int ambient_pct = MAX_PCT;
    int effects_pct = MAX_PCT;

    // A missing key or a value that is no number is the default; numbers are cut to whole percents
    // and held to 0..100.
    static SoundVolumes read(const json& prefs);
    // Stores both, held to 0..100; the caller writes the preferences file.
    void write(json& prefs) const;

    // The slider moves the amplitude: half way is half as loud in amplitude (-6 dB), 0 is silence.
    double ambient_db() const { return level_db(ambient_pct, AMBIENT_FULL_DB); }
    double effects_db() const { return level_db(effects_pct, EFFECTS_FULL_DB); }
    // Sets both players' volumes; either may be absent (worker mode, no audio device).
    void apply(AudioPlayer* ambient, EffectPlayer* effects) const;

    static double level_db(int pct, double full_db);
};

}  // namespace velmora
