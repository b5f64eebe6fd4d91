#include "game/rules/random.hpp"

#include <random>

namespace velmora {
namespace {

class MersenneUniform final : public UniformSource {
public:
    explicit MersenneUniform(std::uint64_t seed) : gen_(seed) {}
    std::int64_t uniform(std::int64_t lo, std::int64_t hi) override {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(gen_);
    }

private:
    std::mt19937_64 gen_;
};

class SeededCrypto final : public CryptoSource {
public:
    explicit SeededCrypto(std::uint64_t seed) : gen_(seed ^ 0x9E3779B97F4A7C15ull) {}
    void fill(unsigned char* out, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(gen_() & 0xFF);
    }

private:
    std::mt19937_64 gen_;
};

}  // namespace

std::shared_ptr<UniformSource> seeded_uniform(std::uint64_t seed) {
    return std::make_shared<MersenneUniform>(seed);
}

std::shared_ptr<CryptoSource> seeded_crypto(std::uint64_t seed) { return std::make_shared<SeededCrypto>(seed); }

RandomSources seeded_sources(std::uint64_t seed) { return {seeded_uniform(seed), seeded_crypto(seed)}; }

std::string random_hex(CryptoSource& source, std::size_t bytes) {
    static const char* digits = "0123456789abcdef";
    std::string raw(bytes, '\0');
    source.fill(reinterpret_cast<unsigned char*>(raw.data()), bytes);
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

}  // namespace velmora
