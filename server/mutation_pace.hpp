// How fast each account mutates on this process: a token bucket per account (mutation_burst
// mutations at once, refilled at mutation_rate a second) and a count of the account's mutations,
// by which the service trims its stored idempotency keys now and then. It owns the buckets; the
// ones left full long enough to be forgotten are dropped when the table grows large.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace velmora::server {

class MutationPace {
public:
    static constexpr std::size_t MAX_ACCOUNTS = 100000;

    // rate 0: no limit, only the counting.
    MutationPace(std::int64_t rate, std::int64_t burst) : rate_(rate), burst_(burst) {}

    struct Taken {
        bool allowed = true;
        std::uint64_t count = 0;  // the account's mutations allowed on this process so far
    };
    // Takes one mutation from the account's bucket at time `now` (seconds).
    Taken take(std::int64_t account, std::int64_t now);

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t at = 0;
        std::uint64_t count = 0;
    };
    void forget_full(std::int64_t now);

    std::int64_t rate_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::int64_t, Bucket> buckets_;
};

}  // namespace velmora::server
