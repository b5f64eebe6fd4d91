// What the rules engine takes from the machine it runs on, given to it by the game, the server and
// the tools: the packaged data files on disk and the system's entropy. The rules themselves make no
// call to the operating system, so a test or a replay can hand them anything repeatable instead.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/rules/random.hpp"
#include "game/rules/rules.hpp"

namespace velmora {

// The packaged data files under one directory on disk.
class DataDir final : public DataFiles {
public:
    explicit DataDir(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::optional<std::string> read(const std::string& name, std::string& problem) const override;

private:
    std::filesystem::path dir_;
};

// The real sources: a generator seeded from the system's entropy, and libsodium's randombytes_buf.
std::shared_ptr<UniformSource> system_uniform();
std::shared_ptr<CryptoSource> system_crypto();
RandomSources system_sources();

}  // namespace velmora
