// The rules engine on the small test data set beside this file, with repeatable random sources.
#pragma once

#include <cstdint>

#include "game/rules/rules.hpp"
#include "game/rules_host/rules_host.hpp"

inline velmora::Rules make_rules(std::uint64_t seed = 1) {
    return velmora::Rules(velmora::DataDir(VELMORA_TEST_DIR "/fixture"), velmora::seeded_uniform(seed),
                          velmora::seeded_crypto(seed));
}
