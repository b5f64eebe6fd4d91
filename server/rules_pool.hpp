// A pool of rules engines. An engine draws from its own random sources while it applies an op, so
// one engine serves one request at a time; the pool lends them out and makes more on demand, each
// loaded from the same data and given the same economy overrides.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "game/rules/random.hpp"
#include "game/rules/rules.hpp"
#include "game/rules_host/rules_host.hpp"

namespace velmora::server {

class RulesPool {
public:
    // Makes the random sources of each new engine: the system's in the server, seeded ones in a test
    // that wants repeatable results.
    using MakeSources = std::function<RandomSources()>;
    // Loads one engine at once, so that bad data or overrides stop the start (DataError).
    RulesPool(std::filesystem::path data_dir, json economy, MakeSources sources = system_sources);

    class Lease {
    public:
        Lease(RulesPool* pool, std::unique_ptr<Rules> r) : pool_(pool), r_(std::move(r)) {}
        Lease(Lease&&) = default;
        ~Lease() {
            if (r_) pool_->give_back(std::move(r_));
        }
        Rules& operator*() { return *r_; }
        Rules* operator->() { return r_.get(); }

    private:
        RulesPool* pool_;
        std::unique_ptr<Rules> r_;
    };

    Lease acquire();
    const json& economy() const { return economy_; }
    // The first engine, for reads of the catalog that need no random source.
    const Rules& catalog() const { return *reference_; }

private:
    std::unique_ptr<Rules> make() const;
    void give_back(std::unique_ptr<Rules> r);

    DataDir data_;
    json economy_;
    MakeSources sources_;
    std::unique_ptr<Rules> reference_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Rules>> idle_;
};

}  // namespace velmora::server
