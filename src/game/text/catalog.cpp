#include "game/text/catalog.hpp"

#include <cstdint>

#include "game/text/text_template.hpp"

namespace velmora::text {

namespace {

constexpr std::uint32_t MO_MAGIC = 0x950412de;

struct Reader {
    std::string_view bytes;
    bool swap = false;

    std::optional<std::uint32_t> word(std::size_t at) const {
        if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
            v |= swap ? b << (8 * (3 - i)) : b << (8 * i);
        }
        return v;
    }
    // The string described by the (length, offset) pair at `at` of a table.
    std::optional<std::string_view> string_at(std::size_t at) const {
        const auto length = word(at);
        const auto offset = word(at + 4);
        if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length) return std::nullopt;
        return bytes.substr(*offset, *length);
    }
};

}  // namespace

std::optional<Catalog> Catalog::from_mo(std::string_view bytes) {
    Reader r{bytes};
    const auto magic = r.word(0);
    if (!magic) return std::nullopt;
    if (*magic != MO_MAGIC) {
        r.swap = true;
        if (r.word(0) != MO_MAGIC) return std::nullopt;
    }
    const auto revision = r.word(4);
    const auto count = r.word(8);
    const auto originals = r.word(12);
    const auto translations = r.word(16);
    // Only the major revision (the high half) changes the layout; 0 and 1 are what msgfmt writes.
    if (!revision || (*revision >> 16) > 1 || !count || !originals || !translations) return std::nullopt;
    Catalog c;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto source = r.string_at(*originals + 8u * i);
        const auto translation = r.string_at(*translations + 8u * i);
        if (!source || !translation) return std::nullopt;
        if (source->empty()) continue;
        // A plural entry holds its forms separated by NUL; the game's texts take the first.
        const std::string_view singular = source->substr(0, source->find('\0'));
        const std::string_view first = translation->substr(0, translation->find('\0'));
        c.add(std::string(singular), std::string(first));
    }
    return c;
}

void Catalog::add(std::string source, std::string translation) {
    const bool is_new = !entries_.contains(source);
    if (is_new && is_template(source)) templates_.push_back(source);
    entries_.insert_or_assign(std::move(source), std::move(translation));
}

const std::string* Catalog::find(std::string_view source) const {
    const auto it = entries_.find(source);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace velmora::text
