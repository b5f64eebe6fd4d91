// The random sources the rules draw from, injected so that tests and the CLI can make them repeatable.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>

namespace velmora {

// A uniform generator: whole numbers in [lo, hi], both included.
struct UniformSource {
    virtual ~UniformSource() = default;
    virtual std::int64_t uniform(std::int64_t lo, std::int64_t hi) = 0;
};

// A cryptographic source of bytes (photo uids, mutation keys).
struct CryptoSource {
    virtual ~CryptoSource() = default;
    virtual void fill(unsigned char* out, std::size_t n) = 0;
};

// The real ones (the system's entropy) are the host's: game/rules_host/rules_host.hpp.
// Repeatable ones for tests, replays and the CLI's --seed: both follow one seeded generator.
std::shared_ptr<UniformSource> seeded_uniform(std::uint64_t seed);
std::shared_ptr<CryptoSource> seeded_crypto(std::uint64_t seed);

// The two sources one rules engine draws from.
struct RandomSources {
    std::shared_ptr<UniformSource> uniform;
    std::shared_ptr<CryptoSource> crypto;
};
RandomSources seeded_sources(std::uint64_t seed);

// n random bytes as 2n lower-case hexadecimal digits.
std::string random_hex(CryptoSource& source, std::size_t bytes);

}  // namespace velmora
