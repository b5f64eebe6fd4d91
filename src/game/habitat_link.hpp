// The habitat view's link to the session object: what the main screen hands the view it creates.
#pragma once

#include "game/habitat.hpp"
#include "game/velmora.hpp"

namespace velmora {

// Reads the state, clock and motion preference of one Velmora and sends its actions; it owns nothing.
class VelmoraHabitatSession final : public HabitatSession {
public:
    explicit VelmoraHabitatSession(Velmora& session) : v_(session) {}
    const Rules& rules() const override { return v_.rules; }
    const json& state() const override { return v_.state(); }
    std::int64_t now() const override { return v_.now(); }
    // The preference starts on; only an explicit false turns the water and limb animation off.
    bool motion() const override { return v_.motion(); }
    void action(const std::string& op, const json& args) override { v_.action(op, args); }

private:
    Velmora& v_;
};

}  // namespace velmora
