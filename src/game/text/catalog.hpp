// One compiled translation catalog: the translations of one language for one domain (the game's
// messages, or the packaged data), read from the MO file msgfmt writes. It owns the texts; lookup
// is by the exact source text. Plain C++, so every build of the game (Linux, the browser, Windows)
// reads the same files the same way, without the C library's gettext.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::text {

class Catalog {
public:
    Catalog() = default;

    // The catalog in the bytes of an MO file (either byte order), or nothing when they are not one:
    // a short or cut file, a bad magic number, or a table that points outside the file. Entries
    // with a context ("ctxt\x04text") are kept under their whole key; of a plural entry, the
    // singular source maps to the first form. The header (the empty source text) is left out.
    static std::optional<Catalog> from_mo(std::string_view bytes);

    void add(std::string source, std::string translation);
    // The translation of exactly this source text, or nullptr.
    const std::string* find(std::string_view source) const;
    std::size_t size() const { return entries_.size(); }
    // The source texts that hold printf directives, in the order of the file.
    const std::vector<std::string>& templates() const { return templates_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> entries_;
    std::vector<std::string> templates_;
};

}  // namespace velmora::text
