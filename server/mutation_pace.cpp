#include "server/mutation_pace.hpp"

#include <algorithm>

namespace velmora::server {

MutationPace::Taken MutationPace::take(std::int64_t account, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= MAX_ACCOUNTS && !buckets_.count(account)) forget_full(now);
    auto [it, fresh] = buckets_.try_emplace(account);
    Bucket& b = it->second;
    if (fresh) {
        b.tokens = static_cast<double>(burst_);
        b.at = now;
    }
    if (rate_ > 0) {
        if (now > b.at) b.tokens = std::min<double>(static_cast<double>(burst_), b.tokens + static_cast<double>((now - b.at) * rate_));
        b.at = std::max(b.at, now);
        if (b.tokens < 1) return Taken{false, b.count};
        b.tokens -= 1;
    }
    return Taken{true, ++b.count};
}

void MutationPace::forget_full(std::int64_t now) {
    // A bucket that has refilled is the same as no bucket; only its count goes, which merely delays
    // that account's next trim of keys.
    const std::int64_t refill = rate_ > 0 ? (burst_ + rate_ - 1) / rate_ : 0;
    for (auto it = buckets_.begin(); it != buckets_.end();)
        it = now - it->second.at >= refill ? buckets_.erase(it) : std::next(it);
    // Still full of busy accounts: the oldest half of the table is not worth a search; start over.
    if (buckets_.size() >= MAX_ACCOUNTS) buckets_.clear();
}

}  // namespace velmora::server
