#include "game/sound_volumes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio.hpp"
#include "platform/sound_effects.hpp"

namespace velmora {
namespace {

int held(double pct) {
    if (!std::isfinite(pct)) return SoundVolumes::MAX_PCT;
    return static_cast<int>(std::clamp(std::trunc(pct), 0.0, static_cast<double>(SoundVolumes::MAX_PCT)));
}

int read_pct(const json& prefs, const char* key) {
    const json& v = get(prefs, key);
    return v.is_number() ? held(v.get<double>()) : SoundVolumes::MAX_PCT;
}

}  // namespace

SoundVolumes SoundVolumes::read(const json& prefs) {
    SoundVolumes v;
    v.ambient_pct = read_pct(prefs, AMBIENT_KEY);
    v.effects_pct = read_pct(prefs, EFFECTS_KEY);
    return v;
}

void SoundVolumes::write(json& prefs) const {
    prefs[AMBIENT_KEY] = held(ambient_pct);
    prefs[EFFECTS_KEY] = held(effects_pct);
}

double SoundVolumes::level_db(int pct, double full_db) {
    const int p = held(pct);
    if (p == 0) return -std::numeric_limits<double>::infinity();
    return full_db + 20.0 * std::log10(static_cast<double>(p) / MAX_PCT);
}

void SoundVolumes::apply(AudioPlayer* ambient, EffectPlayer* effects) const {
    if (ambient) ambient->set_volume_db(ambient_db());
    if (effects) effects->set_volume_db(effects_db());
}

}  // namespace velmora
