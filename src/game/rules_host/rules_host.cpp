#include "game/rules_host/rules_host.hpp"
#include "platform/utf8_path.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <sodium.h>

namespace velmora {
namespace {

class SodiumCrypto final : public CryptoSource {
public:
    SodiumCrypto() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    }
    void fill(unsigned char* out, std::size_t n) override { randombytes_buf(out, n); }
};

}  // namespace

std::optional<std::string> DataDir::read(const std::string& name, std::string& problem) const {
    const std::filesystem::path full = dir_ / utf8_path(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        problem = "missing (looked for " + path_text(full) + ")";
        return std::nullopt;
    }
    std::ifstream in(full, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        problem = "cannot be read (" + path_text(full) + ")";
        return std::nullopt;
    }
    return text.str();
}

std::shared_ptr<UniformSource> system_uniform() {
    std::random_device rd;
    const std::uint64_t seed = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    return seeded_uniform(seed);
}

std::shared_ptr<CryptoSource> system_crypto() { return std::make_shared<SodiumCrypto>(); }

RandomSources system_sources() { return {system_uniform(), system_crypto()}; }

}  // namespace velmora
