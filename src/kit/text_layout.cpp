#include "kit/text_layout.hpp"

#include <algorithm>

namespace kit {

namespace utf8 {

char32_t next(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

std::size_t count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) next(s, i);
    return n;
}

std::size_t offset_of(std::string_view s, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < s.size(); ++n) next(s, i);
    return i;
}

std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string prefix(std::string_view s, std::size_t codepoints) {
    return std::string(s.substr(0, offset_of(s, codepoints)));
}

}  // namespace utf8

bool is_closing_punctuation(char32_t c) {
    switch (c) {
        case U'，':
        case U'。':
        case U'！':
        case U'？':
        case U'、':
        case U'；':
        case U'：':
        case U'）':
        case U'」':
        case U'』':
        case U'》':
        case U'〉':
        case U'】':
        case U'〕':
        case U'”':
        case U'’':
        case U'．':
        case U'…':
        case U'～':
        case U'·':
        case U'%':
        case U'％':
        case U',':
        case U'.':
        case U'!':
        case U'?':
        case U';':
        case U':':
        case U')':
        case U']':
        case U'}':
            return true;
        default:
            return false;
    }
}

bool is_opening_punctuation(char32_t c) {
    switch (c) {
        case U'（':
        case U'「':
        case U'『':
        case U'《':
        case U'〈':
        case U'【':
        case U'〔':
        case U'“':
        case U'‘':
        case U'(':
        case U'[':
        case U'{':
            return true;
        default:
            return false;
    }
}

bool breaks_anywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF)       // radicals
           || (c >= 0x3000 && c <= 0x30FF)    // CJK punctuation, kana
           || (c >= 0x3100 && c <= 0x31FF)    // bopomofo, kana extensions
           || (c >= 0x3400 && c <= 0x4DBF)    // extension A
           || (c >= 0x4E00 && c <= 0x9FFF)    // unified ideographs
           || (c >= 0xF900 && c <= 0xFAFF)    // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)    // compatibility forms
           || (c >= 0xFF00 && c <= 0xFFEF)    // full-width forms
           || (c >= 0x20000 && c <= 0x3FFFF)  // supplementary ideographs
           || c == U'“' || c == U'”' || c == U'‘' || c == U'’' || c == U'…' || c == U'·';
}

namespace {

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

std::string trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.size() >= 3 && s.substr(s.size() - 3) == "\u3000") s.remove_suffix(3);
    return std::string(s);
}

// The longest prefix that fits with an ellipsis after it, ellipsis included, even if `text` fits.
std::string forced_ellipsis(std::string_view text, float max_width, const MeasureFn& measure) {
    std::size_t n = utf8::count(text);
    std::size_t lo = 0, hi = n;  // the answer lies in [lo, hi]
    while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        if (measure(trim_right(utf8::prefix(text, mid)) + std::string(ELLIPSIS)) <= max_width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return trim_right(utf8::prefix(text, lo)) + std::string(ELLIPSIS);
}

// A run that must stay on one line: text[begin, end) plus trailing spaces up to space_end.
struct Atom {
    std::size_t begin, end, space_end;
    bool newline_after = false;
};

std::vector<Atom> atoms_of(std::string_view text) {
    std::vector<Atom> atoms;
    bool last_is_word = false, glue_next = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t c = utf8::next(text, i);
        bool open_line = atoms.empty() || atoms.back().newline_after;
        if (c == U'\n') {
            if (open_line) atoms.push_back({at, at, at});
            atoms.back().newline_after = true;
            last_is_word = glue_next = false;
            continue;
        }
        if (c == U'\r') continue;
        if (is_space(c)) {
            if (open_line)
                atoms.push_back({at, i, i});  // leading spaces of a paragraph are kept
            else
                atoms.back().space_end = i;
            last_is_word = glue_next = false;
            continue;
        }
        Atom* last = open_line ? nullptr : &atoms.back();
        bool word_char = !breaks_anywhere(c) && !is_opening_punctuation(c);
        bool glue = last && (glue_next || is_closing_punctuation(c) ||
                             (word_char && last_is_word && last->space_end == last->end));
        if (glue) {
            last->end = last->space_end = i;
        } else {
            atoms.push_back({at, i, i});
        }
        last_is_word = word_char || (last_is_word && glue && !breaks_anywhere(c));
        glue_next = is_opening_punctuation(c);
    }
    return atoms;
}

// A letter of Chinese or Japanese text: an ideograph or kana, not a punctuation mark or symbol.
bool is_cjk_letter(char32_t c) {
    if (!breaks_anywhere(c) || is_closing_punctuation(c) || is_opening_punctuation(c)) return false;
    return !(c >= 0x3000 && c <= 0x303F) && !(c >= 0xFF00 && c <= 0xFF20) && !(c >= 0xFF3B && c <= 0xFF40) &&
           !(c >= 0xFF5B && c <= 0xFF65) && c != U'“' && c != U'”' && c != U'‘' && c != U'’' && c != U'…' &&
           c != U'·';
}

std::size_t cjk_letters(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) n += is_cjk_letter(utf8::next(s, i));
    return n;
}

// Whether a run starts with Chinese text (a letter, or opening punctuation before one).
bool starts_chinese(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = utf8::next(s, i);
        if (!is_opening_punctuation(c)) return is_cjk_letter(c);
    }
    return false;
}

// A Chinese paragraph should not end on a line of one or two characters (and its full stop): when
// the paragraph's last line is such a fragment, the end of the line before moves down to it, whole
// atoms at a time, as long as the last line still fits and the line before keeps most of its text.
// The paragraph keeps its number of lines, so the change never makes a box overflow.
constexpr std::size_t MIN_LAST_LINE_LETTERS = 3;
constexpr std::size_t MIN_ATOMS_LEFT = 4;

void mend_fragment(std::string& before, std::string& last, float max_width, const MeasureFn& measure) {
    if (!starts_chinese(last) || cjk_letters(last) >= MIN_LAST_LINE_LETTERS) return;
    std::vector<Atom> atoms = atoms_of(before);
    std::string moved_last = last;
    std::size_t keep = atoms.size();
    while (cjk_letters(moved_last) < MIN_LAST_LINE_LETTERS && keep > MIN_ATOMS_LEFT) {
        const Atom& a = atoms[keep - 1];
        std::string_view piece = std::string_view(before).substr(a.begin, a.space_end - a.begin);
        if (!starts_chinese(piece)) break;
        std::string candidate = std::string(piece) + moved_last;
        if (measure(candidate) > max_width) break;
        moved_last = std::move(candidate);
        --keep;
    }
    if (keep == atoms.size() || cjk_letters(moved_last) < MIN_LAST_LINE_LETTERS) return;
    before = trim_right(std::string_view(before).substr(0, atoms[keep].begin));
    last = std::move(moved_last);
}

}  // namespace

std::string ellipsize(std::string_view text, float max_width, const MeasureFn& measure) {
    if (measure(text) <= max_width) return std::string(text);
    return forced_ellipsis(text, max_width, measure);
}

std::vector<std::string> break_lines(std::string_view text, const LineBreakOptions& options,
                                     const MeasureFn& measure) {
    std::vector<std::string> lines;
    std::vector<bool> wrapped;  // the line ended for want of room, and its paragraph goes on below
    std::vector<Atom> atoms = atoms_of(text);
    const bool wrap = options.max_width > 0;
    std::size_t line_begin = std::string_view::npos, line_end = 0;
    float width = 0;  // of the line so far, including the trailing spaces of its last atom
    float trailing = 0;

    auto flush = [&](bool for_room) {
        lines.push_back(line_begin == std::string_view::npos
                            ? std::string()
                            : std::string(text.substr(line_begin, line_end - line_begin)));
        wrapped.push_back(for_room);
        line_begin = std::string_view::npos;
        width = trailing = 0;
    };

    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const Atom& a = atoms[k];
        std::string_view core = text.substr(a.begin, a.end - a.begin);
        float w = core.empty() ? 0 : measure(core);
        float sw = a.space_end > a.end ? measure(text.substr(a.end, a.space_end - a.end)) : 0;
        if (wrap && line_begin != std::string_view::npos && width + w > options.max_width) flush(true);
        if (wrap && line_begin == std::string_view::npos && w > options.max_width) {
            // A single word wider than the line: cut it between characters.
            std::size_t pos = a.begin;
            while (pos < a.end) {
                std::size_t take = pos, probe = pos;
                while (probe < a.end) {
                    std::size_t after = probe;
                    utf8::next(text, after);
                    if (take > pos && measure(text.substr(pos, after - pos)) > options.max_width) break;
                    take = probe = after;
                }
                if (take >= a.end) {
                    line_begin = pos;
                    line_end = a.end;
                    width = measure(text.substr(pos, a.end - pos)) + sw;
                    break;
                }
                line_begin = pos;
                line_end = take;
                flush(true);
                pos = take;
            }
        } else {
            if (line_begin == std::string_view::npos) line_begin = a.begin;
            line_end = a.end;
            width += w + sw;
        }
        trailing = sw;
        if (a.newline_after) flush(false);
    }
    if (line_begin != std::string_view::npos || lines.empty()) flush(false);
    (void)trailing;

    if (wrap)
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (!wrapped[i] && wrapped[i - 1])
                mend_fragment(lines[i - 1], lines[i], options.max_width, measure);

    if (options.max_lines > 0 && static_cast<int>(lines.size()) > options.max_lines) {
        lines.resize(static_cast<std::size_t>(options.max_lines));
        float limit = wrap ? options.max_width : 1e30f;
        lines.back() = forced_ellipsis(lines.back(), limit, measure);
    }
    return lines;
}

}  // namespace kit
