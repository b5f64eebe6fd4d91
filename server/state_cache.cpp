#include "server/state_cache.hpp"

namespace velmora::server {

namespace {

// What malloc adds to each block (its header, and rounding to 16 bytes), on glibc.
constexpr std::size_t block(std::size_t bytes) { return bytes == 0 ? 0 : ((bytes + 8 + 15) / 16) * 16; }

std::size_t string_heap(const std::string& s) { return s.capacity() > 15 ? block(s.capacity() + 1) : 0; }

}  // namespace

std::size_t StateCache::heap_bytes(const json& j) {
    switch (j.type()) {
        case json::value_t::object: {
            const auto& o = j.get_ref<const json::object_t&>();
            std::size_t n = block(sizeof(json::object_t)) + block(o.capacity() * sizeof(json::object_t::value_type));
            for (const auto& [key, value] : o) n += string_heap(key) + heap_bytes(value);
            return n;
        }
        case json::value_t::array: {
            const auto& a = j.get_ref<const json::array_t&>();
            std::size_t n = block(sizeof(json::array_t)) + block(a.capacity() * sizeof(json));
            for (const json& value : a) n += heap_bytes(value);
            return n;
        }
        case json::value_t::string: return block(sizeof(std::string)) + string_heap(j.get_ref<const std::string&>());
        case json::value_t::binary: return block(sizeof(json::binary_t)) + block(j.get_binary().capacity());
        default: return 0;
    }
}

void StateCache::erase(Slots::iterator it) {
    used_ -= it->second.entry.cost;
    ages_.erase(it->second.age);
    slots_.erase(it);
}

std::optional<StateCache::Entry> StateCache::take(std::int64_t account, std::int64_t version) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(account);
    if (it == slots_.end()) return std::nullopt;
    std::optional<Entry> out;
    if (it->second.entry.version == version) out = std::move(it->second.entry);
    erase(it);
    return out;
}

void StateCache::put(std::int64_t account, Entry entry) {
    std::lock_guard lock(mutex_);
    if (auto it = slots_.find(account); it != slots_.end()) erase(it);
    if (entry.cost > budget_) return;
    while (!ages_.empty() && used_ + entry.cost > budget_) erase(slots_.find(ages_.back()));
    ages_.push_front(account);
    used_ += entry.cost;
    slots_.emplace(account, Slot{std::move(entry), ages_.begin()});
}

void StateCache::drop(std::int64_t account) {
    std::lock_guard lock(mutex_);
    if (auto it = slots_.find(account); it != slots_.end()) erase(it);
}

std::size_t StateCache::size() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

std::size_t StateCache::bytes() const {
    std::lock_guard lock(mutex_);
    return used_;
}

}  // namespace velmora::server
