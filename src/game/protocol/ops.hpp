// Every player action, as the screens, the server and the load tool name it: the enum is the
// identity, the table's text is the op's name on the wire and in the rules' dispatcher. The rules do
// not include this (they lie below it); a test holds their dispatcher to exactly this table.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velmora::protocol {

enum class Op {
    Sync,
    Welcome,
    Voucher,
    Adopt,
    Rename,
    Select,
    Feed,
    Observe,
    Care,
    Light,
    Winter,
    Water,
    Tank,
    Project,
    Region,
    Gather,
    Restore,
    FieldStudy,
    Craft,
    Shop,
    Order,
    Claim,
    Photo,
    Decor,
};

// In the enum's order.
inline constexpr std::array<std::string_view, 24> OP_NAMES{
    "sync",    "welcome", "voucher", "adopt",  "rename", "select", "feed",        "observe", "care",
    "light",   "winter",  "water",   "tank",   "project", "region",     "gather",  "restore",
    "field_study", "craft", "shop",  "order",  "claim",  "photo",       "decor",
};

inline constexpr const char* name(Op op) { return OP_NAMES[static_cast<std::size_t>(op)].data(); }

inline std::optional<Op> op_of(std::string_view text) {
    for (std::size_t i = 0; i < OP_NAMES.size(); ++i)
        if (OP_NAMES[i] == text) return static_cast<Op>(i);
    return std::nullopt;
}

}  // namespace velmora::protocol
