// The tests' way to set up a session's game state and preferences in place, as a save or a server reply would have
// left it, without going through an action. The game itself reads the state only through the const
// accessor.
#pragma once

#include "game/velmora.hpp"

namespace velmora {

struct SessionProbe {
    static json& state(Velmora& v) { return v.state_; }
    static json& prefs(Velmora& v) { return v.prefs_; }
};

inline json& test_state(Velmora& v) { return SessionProbe::state(v); }
// The preferences record as it is written to "preferences.cfg", pending mutations and all.
inline json& test_prefs(Velmora& v) { return SessionProbe::prefs(v); }

}  // namespace velmora
