// Parsed account states kept between a player's mutations, so that the next one skips reading and
// parsing the stored text. An entry is valid only for the version it was stored at: every state
// write in any server process raises the version, so a stale entry is simply never used. It owns
// its entries; a mutation takes one out (nobody else can use it meanwhile) and puts the new state
// back after its commit. Each entry holds the state twice: the copy a mutation works on, and the
// state as stored, against which the mutation's changes are found (what to write, what to send).
// It is bounded by memory, not by a count: a long-played state is 400 KB of text and several times
// that parsed, twice, so a count sized for fresh states could take gigabytes. The memory is counted
// from the parsed trees themselves (their nodes, strings and containers as allocated), since the
// size of the text underestimated it by half.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "game/rules/json.hpp"

namespace velmora::server {

class StateCache {
public:
    struct Entry {
        std::int64_t version = 0;
        json state;
        std::string ranked;
        std::size_t cost = 0;  // bytes the entry holds (cost_of its state)
        json stored;           // the state as stored at `version`; equal to `state` when put
        bool split = true;     // stored in parts (server/state_store.hpp), not whole
    };

    // The heap one parsed state takes, with each allocation's bookkeeping; an entry holds it twice.
    static std::size_t heap_bytes(const json& j);
    static std::size_t cost_of(const json& state) { return 2 * heap_bytes(state) + sizeof(Entry) + 128; }

    explicit StateCache(std::size_t budget_bytes) : budget_(budget_bytes) {}

    // The entry of an account at exactly this version, removed from the cache.
    std::optional<Entry> take(std::int64_t account, std::int64_t version);
    // Keeps the entry, making room by dropping the entries stored longest ago; an entry larger than
    // the whole budget is not kept.
    void put(std::int64_t account, Entry entry);
    void drop(std::int64_t account);
    std::size_t size() const;
    std::size_t bytes() const;

private:
    struct Slot {
        Entry entry;
        std::list<std::int64_t>::iterator age;
    };
    using Slots = std::unordered_map<std::int64_t, Slot>;
    void erase(Slots::iterator it);

    std::size_t budget_;
    std::size_t used_ = 0;
    mutable std::mutex mutex_;
    Slots slots_;
    std::list<std::int64_t> ages_;  // most recently stored first
};

}  // namespace velmora::server
