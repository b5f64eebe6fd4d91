#include "game/rules/json_parse.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Where the reader gave up. Only the depth limit is reported as it is; every other fault is
// handed to json::parse for its message (see parse_json).
struct Fault {
    std::size_t at;
    bool too_deep;
};

// Bytes that end a plain run inside a string: the quote, the backslash, control characters and
// everything outside ASCII (checked as UTF-8 one sequence at a time).
constexpr bool ends_run(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

// Eight bytes at once: whether any of them ends a plain run.
inline bool any_ends_run(std::uint64_t x) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
    auto zero_byte = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
    std::uint64_t below_space = (x - ONES * 0x20) & ~x & HIGHS;
    return ((zero_byte(x ^ (ONES * '"')) | zero_byte(x ^ (ONES * '\\')) | below_space | x) & HIGHS) != 0;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The length of the UTF-8 sequence at `p`, or 0 when it is broken, checked as json::parse and
// json::dump check it: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_sequence(const char* p, const char* end) {
    const auto b = [&](std::ptrdiff_t i) { return i < end - p ? static_cast<unsigned char>(p[i]) : 0u; };
    const unsigned lead = b(0);
    unsigned lo = 0x80, hi = 0xBF;
    std::size_t n = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    const unsigned second = b(1);
    if (second < lo || second > hi) return 0;
    for (std::ptrdiff_t i = 2; i < static_cast<std::ptrdiff_t>(n); ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return n;
}

// A recursive-descent reader over the whole text. Containers collect their members on shared
// stacks (one for list items, one for record entries) and are built once, at their full size,
// when they close; the stacks keep their capacity from one container to the next.
class Reader {
public:
    explicit Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    json read() {
        // json::parse skips a byte order mark, and refuses anything else starting with its first byte.
        if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
                fail();
            p_ += 3;
        }
        json root;
        skip_space();
        value(root, 0);
        skip_space();
        // json::parse takes a NUL byte as the end of the text (it was written for C strings).
        if (p_ < end_ && *p_ != '\0') fail();
        return root;
    }

private:
    [[noreturn]] void fail() const { throw Fault{static_cast<std::size_t>(p_ - begin_), false}; }

    // The byte under the cursor; the end reads as NUL, which no token accepts.
    char at() const { return p_ < end_ ? *p_ : '\0'; }

    void skip_space() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    void value(json& out, int depth) {
        switch (at()) {
            case '{': return record(out, depth);
            case '[': return list(out, depth);
            case '"': {
                out = json(json::value_t::string);
                ++p_;
                return text(out.get_ref<json::string_t&>());
            }
            case 't': return literal("true", 4, out, json(true));
            case 'f': return literal("false", 5, out, json(false));
            case 'n': return literal("null", 4, out, json(nullptr));
            default: return number(out);
        }
    }

    void literal(const char* word, std::ptrdiff_t n, json& out, json v) {
        if (end_ - p_ < n || std::memcmp(p_, word, static_cast<std::size_t>(n)) != 0) fail();
        p_ += n;
        out = std::move(v);
    }

    void enter(int depth) const {
        if (depth >= JSON_MAX_DEPTH) throw Fault{static_cast<std::size_t>(p_ - begin_), true};
    }

    void list(json& out, int depth) {
        enter(depth);
        ++p_;
        skip_space();
        const std::size_t base = items_.size();
        if (at() == ']') {
            ++p_;
        } else {
            for (;;) {
                json item;
                value(item, depth + 1);
                items_.push_back(std::move(item));
                skip_space();
                if (at() == ',') {
                    ++p_;
                    skip_space();
                } else if (at() == ']') {
                    ++p_;
                    break;
                } else {
                    fail();
                }
            }
        }
        json made(json::value_t::array);
        auto& items = made.get_ref<json::array_t&>();
        items.reserve(items_.size() - base);
        for (std::size_t i = base; i < items_.size(); ++i) items.push_back(std::move(items_[i]));
        items_.resize(base);
        out = std::move(made);
    }

    void record(json& out, int depth) {
        enter(depth);
        ++p_;
        skip_space();
        const std::size_t base = entries_.size();
        if (at() == '}') {
            ++p_;
        } else {
            for (;;) {
                if (at() != '"') fail();
                ++p_;
                std::string key;
                text(key);
                skip_space();
                if (at() != ':') fail();
                ++p_;
                skip_space();
                json v;
                value(v, depth + 1);
                entries_.emplace_back(std::move(key), std::move(v));
                skip_space();
                if (at() == ',') {
                    ++p_;
                    skip_space();
                } else if (at() == '}') {
                    ++p_;
                    break;
                } else {
                    fail();
                }
            }
        }
        out = build_record(base);
        entries_.resize(base);
    }

    // A repeated key keeps its first place and takes its last value, as json::parse does.
    json build_record(std::size_t base) {
        const std::size_t n = entries_.size() - base;
        json rec(json::value_t::object);
        auto& entries = rec.get_ref<json::object_t&>();
        entries.reserve(n);
        if (!has_repeats(base, n)) {
            for (std::size_t e = base; e < entries_.size(); ++e)
                entries.emplace_back(std::move(entries_[e].first), std::move(entries_[e].second));
            return rec;
        }
        std::unordered_map<std::string_view, std::size_t> index;
        index.reserve(n);
        for (std::size_t e = base; e < entries_.size(); ++e) {
            auto& [k, v] = entries_[e];
            if (auto found = index.find(k); found != index.end()) {
                entries.begin()[static_cast<std::ptrdiff_t>(found->second)].second = std::move(v);
            } else {
                entries.emplace_back(std::move(k), std::move(v));
                index.emplace(entries.back().first, entries.size() - 1);
            }
        }
        return rec;
    }

    // Repeated keys are rare, so the common case only has to show there are none: by comparing each pair
    // in a small record, or through an open-addressed table of entry numbers reused from record to record.
    bool has_repeats(std::size_t base, std::size_t n) {
        if (n <= 8) {
            for (std::size_t i = base; i < base + n; ++i)
                for (std::size_t j = i + 1; j < base + n; ++j)
                    if (entries_[i].first == entries_[j].first) return true;
            return false;
        }
        const std::size_t mask = std::bit_ceil(n * 2) - 1;
        slots_.assign(mask + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& key = entries_[base + i].first;
            std::size_t slot = std::hash<std::string_view>{}(key) & mask;
            while (slots_[slot] != 0) {
                if (entries_[base + slots_[slot] - 1].first == key) return true;
                slot = (slot + 1) & mask;
            }
            slots_[slot] = i + 1;
        }
        return false;
    }

    // The rest of a string after its opening quote, appended to `out`.
    void text(std::string& out) {
        for (;;) {
            const char* run = p_;
            while (end_ - p_ >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p_, 8);
                if (any_ends_run(word)) break;
                p_ += 8;
            }
            while (p_ < end_ && !ends_run(static_cast<unsigned char>(*p_))) ++p_;
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) fail();
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return;
            }
            if (c == '\\') {
                escape(out);
            } else if (c < 0x20) {
                fail();
            } else {
                utf8(out);
            }
        }
    }

    void escape(std::string& out) {
        ++p_;
        switch (at()) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                ++p_;
                std::uint32_t cp = hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF) fail();  // a low surrogate without its high half
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail();
                    p_ += 2;
                    std::uint32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail();
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                return;
            }
            default: fail();
        }
        ++p_;
    }

    std::uint32_t hex4() {
        if (end_ - p_ < 4) fail();
        std::uint32_t cp = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex_value(p_[i]);
            if (h < 0) fail();
            cp = cp * 16 + static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        return cp;
    }

    void utf8(std::string& out) {
        const std::size_t n = utf8_sequence(p_, end_);
        if (n == 0) fail();
        out.append(p_, n);
        p_ += static_cast<std::ptrdiff_t>(n);
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // The same choice json::parse makes: digits alone are unsigned, a minus sign makes them signed,
    // and a fraction, an exponent or a value beyond 64 bits makes a real.
    void number(json& out) {
        const char* start = p_;
        const bool minus = at() == '-';
        if (minus) ++p_;
        const char* mantissa = p_;
        // Up to 19 digits are summed as they are scanned; that many always fit in 64 bits.
        std::uint64_t digits = 0;
        int count = 0;  // significant digits summed, 20 meaning "more than fit"
        int point = 0;  // digits after the decimal point among those summed
        auto take = [&](char c) {
            if (count == 0 && c == '0') return;
            if (count < 19) {
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++count;
            } else {
                count = 20;
            }
        };
        if (at() == '0') {
            ++p_;
        } else if (digit(at())) {
            while (digit(at())) take(*p_++);
        } else {
            fail();
        }
        bool real = false;
        if (at() == '.') {
            ++p_;
            if (!digit(at())) fail();
            while (digit(at())) {
                if (count < 19) ++point;
                take(*p_++);
            }
            real = true;
        }
        const char* exponent = p_;
        int power = 0;  // the written exponent, when small
        bool small_power = true;
        if (at() == 'e' || at() == 'E') {
            ++p_;
            const bool negative = at() == '-';
            if (at() == '+' || at() == '-') ++p_;
            if (!digit(at())) fail();
            while (digit(at())) {
                if (power < 1000) power = power * 10 + (*p_ - '0');
                else small_power = false;
                ++p_;
            }
            if (negative) power = -power;
            real = true;
        }
        if (!real && count < 20) {
            if (!minus) {
                out = json(static_cast<json::number_unsigned_t>(digits));
                return;
            }
            if (digits <= static_cast<std::uint64_t>(INT64_MAX)) {
                out = json(-static_cast<json::number_integer_t>(digits));
                return;
            }
            // -9223372036854775808 and what lies beyond it go through from_chars below.
        }
        if (!real) {
            if (minus) {
                json::number_integer_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc{}) {
                    out = json(v);
                    return;
                }
            } else {
                json::number_unsigned_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc{}) {
                    out = json(v);
                    return;
                }
            }
        }
        // A mantissa exact in a double scaled by an exactly held power of ten is a single correctly
        // rounded operation, the same double strtod gives.
        if (real && count <= 15 && small_power) {
            static constexpr double TENS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            const int scale = power - point;
            if (scale >= -22 && scale <= 22) {
                double v = static_cast<double>(digits);
                v = scale < 0 ? v / TENS[-scale] : v * TENS[scale];
                out = json(minus ? -v : v);
                return;
            }
        }
        double v = 0.0;
        auto [end, ec] = read_double(start, p_, v);
        if (ec == std::errc::result_out_of_range) {
            // json::parse reads a real too small for a double as zero and refuses one too large.
            if (!below_one(mantissa, exponent)) fail();
            v = minus ? -0.0 : 0.0;
        } else if (ec != std::errc{} || end != p_) {
            fail();
        }
        out = json(v);
    }

    // std::from_chars for a double where the standard library has it; strtod on a copy where it
    // does not (LLVM 14's libc++, the browser build's), read the same way: the text is always JSON's
    // plain number form, and the C locale is the only one there.
    static std::from_chars_result read_double(const char* first, const char* last, double& v) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        return std::from_chars(first, last, v);
#else
        const std::string text(first, last);
        char* end = nullptr;
        errno = 0;
        const double read = std::strtod(text.c_str(), &end);
        const char* stop = first + (end - text.c_str());
        // strtod calls a subnormal result a range error too; from_chars keeps it.
        if (errno == ERANGE && (read == 0.0 || std::isinf(read))) return {stop, std::errc::result_out_of_range};
        v = read;
        return {stop, std::errc{}};
#endif
    }

    // Whether a number whose digits run from `mantissa` to `exponent` (then an optional exponent up
    // to the cursor) has a magnitude below one; only asked of non-zero values beyond a double's range.
    bool below_one(const char* mantissa, const char* exponent) const {
        std::int64_t whole = 0;  // significant digits before the point
        std::int64_t zeros = 0;  // zeros after the point before the first other digit, when whole is 0
        bool fraction = false;
        for (const char* c = mantissa; c < exponent; ++c) {
            if (*c == '.') {
                fraction = true;
            } else if (!fraction) {
                if (*c != '0' || whole > 0) ++whole;
            } else if (whole == 0 && *c == '0') {
                ++zeros;
            } else {
                break;
            }
        }
        std::int64_t order = whole > 0 ? whole - 1 : -(zeros + 1);  // the power of ten of the first digit
        if (exponent < p_) {
            const char* c = exponent + 1;
            const bool negative = *c == '-';
            if (*c == '+' || *c == '-') ++c;
            std::int64_t e = 0;
            for (; c < p_; ++c) e = std::min<std::int64_t>(e * 10 + (*c - '0'), 1'000'000'000);
            order += negative ? -e : e;
        }
        return order < 0;
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::vector<json> items_;
    std::vector<std::pair<std::string, json>> entries_;
    std::vector<std::size_t> slots_;
};

}  // namespace

json parse_json(std::string_view text) {
    try {
        return Reader(text).read();
    } catch (const Fault& fault) {
        if (fault.too_deep) {
            throw json::parse_error::create(
                101, fault.at + 1,
                "syntax error while parsing value - nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels",
                nullptr);
        }
    }
    // Faults are rare, and callers and logs already know json::parse's messages and positions, so the
    // text is read once more by it for the error it reports (the same one the reader found).
    json accepted = json::parse(text);
    // Reaching here means the reader refused text json::parse takes: a fault of the reader. A player's
    // save must still load, so a release build keeps the library's value; a development build says so.
#if defined(VELMORA_DEV_BUILD)
    throw std::logic_error("parse_json refused text that json::parse accepts: " +
                           std::string(text.substr(0, 80)));
#else
    return accepted;
#endif
}

namespace {

// A real as json::dump writes it (the library's Grisu2 shortest form), with a quicker road for the
// reals a save is full of: short decimals such as a length of 4.26 or a satiety of 70.5. For those
// the shortest form is found by scaling with powers of ten: the fewest decimals whose nearest
// integer divides back to the same double. Grisu2 finds the same digits whenever that decimal lies
// inside the double's rounding interval with room to spare (it searches a slightly narrowed one),
// so the quick road is taken only then: a decimal within 2 % of an ulp of the interval's edge, a
// power of two (whose interval is lopsided), or anything long goes to the library's routine.
char* write_real(char* first, char* last, double x) {
    static constexpr double POW10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double a = std::fabs(x);
    if (a >= 1e-3 && a < 1e9) {
        std::uint64_t bits;
        std::memcpy(&bits, &a, sizeof bits);
        const bool power_of_two = (bits & ((std::uint64_t(1) << 52) - 1)) == 0;
        const double ulp = std::nextafter(a, INFINITY) - a;
        for (int k = 0; k < int(std::size(POW10)) && !power_of_two; ++k) {
            const double p = POW10[k];
            const double scaled = a * p;
            // One candidate per length: the interval, scaled, must be narrower than the integers' step.
            if (scaled >= 1e15 || ulp * p > 0.25) break;
            const double m = std::nearbyint(scaled);
            if (m / p != a) continue;
            // a·p − m exactly: the product's rounding error (fma) plus the exact difference.
            const double off = std::fma(a, p, -scaled) + (scaled - m);
            if (std::fabs(off) > 0.48 * ulp * p || m < 1) break;
            std::uint64_t digits = std::uint64_t(m);
            int exponent = -k;
            while (digits % 10 == 0) digits /= 10, ++exponent;
            if (std::signbit(x)) *first++ = '-';
            char* end = std::to_chars(first, last, digits).ptr;
            return nlohmann::detail::dtoa_impl::format_buffer(first, int(end - first), exponent, -4,
                                                              std::numeric_limits<double>::digits10);
        }
    }
    return nlohmann::detail::to_chars(first, last, x);
}

// Writes json::dump()'s compact text: the same escapes (the seven short ones, \u00xx in lower-case
// hex for other control characters, everything else as it is) and the same shortest form of reals,
// written by the library's own routine, into one growing string.
class Writer {
public:
    Writer(std::string& out, json::error_handler_t on_broken) : out_(out), on_broken_(on_broken) {}

    void flush() {
        out_.append(buf_, used_);
        used_ = 0;
    }

    void value(const json& v) {
        switch (v.type()) {
            case json::value_t::object: {
                const auto& rec = v.get_ref<const json::object_t&>();
                if (rec.empty()) {
                    write("{}", 2);
                    return;
                }
                put('{');
                bool first = true;
                for (const auto& [k, item] : rec) {
                    if (!first) put(',');
                    first = false;
                    text(k);
                    put(':');
                    value(item);
                }
                put('}');
                return;
            }
            case json::value_t::array: {
                const auto& list = v.get_ref<const json::array_t&>();
                if (list.empty()) {
                    write("[]", 2);
                    return;
                }
                put('[');
                bool first = true;
                for (const json& item : list) {
                    if (!first) put(',');
                    first = false;
                    value(item);
                }
                put(']');
                return;
            }
            case json::value_t::string: return text(v.get_ref<const json::string_t&>());
            case json::value_t::boolean: write(v.get<bool>() ? "true" : "false"); return;
            case json::value_t::null: write("null", 4); return;
            case json::value_t::number_integer: return integer(v.get<json::number_integer_t>());
            case json::value_t::number_unsigned: return integer(v.get<json::number_unsigned_t>());
            case json::value_t::number_float: {
                const double x = v.get<double>();
                if (!std::isfinite(x)) {
                    write("null", 4);
                    return;
                }
                char buf[64];
                char* end = write_real(buf, buf + sizeof buf, x);
                write(buf, static_cast<std::size_t>(end - buf));
                return;
            }
            default:
                // Binary values and the discarded marker never occur in the game's records; the library
                // writes them.
                write(v.dump(-1, ' ', false, on_broken_));
                return;
        }
    }

private:
    template <class Int>
    void integer(Int x) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
        write(buf, static_cast<std::size_t>(end - buf));
    }

    void text(const std::string& s) {
        const std::size_t start = out_.size() + used_;
        put('"');
        const char* p = s.data();
        const char* const end = p + s.size();
        while (p < end) {
            const char* run = p;
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if (any_ends_run(word)) break;
                p += 8;
            }
            while (p < end && !ends_run(static_cast<unsigned char>(*p))) ++p;
            write(run, static_cast<std::size_t>(p - run));
            if (p == end) break;
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x80) {
                const std::size_t n = utf8_sequence(p, end);
                if (n == 0) {
                    // Broken UTF-8: the library's writer throws its error for it (type_error 316) or
                    // writes the string its own way, replacing or dropping the broken bytes.
                    flush();
                    out_.resize(start);
                    write(json(s).dump(-1, ' ', false, on_broken_));
                    return;
                }
                write(p, n);
                p += static_cast<std::ptrdiff_t>(n);
                continue;
            }
            ++p;
            switch (c) {
                case '"': write("\\\"", 2); break;
                case '\\': write("\\\\", 2); break;
                case '\b': write("\\b", 2); break;
                case '\t': write("\\t", 2); break;
                case '\n': write("\\n", 2); break;
                case '\f': write("\\f", 2); break;
                case '\r': write("\\r", 2); break;
                default: {
                    static constexpr char HEX[] = "0123456789abcdef";
                    const char esc[6] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
                    write(esc, 6);
                }
            }
        }
        put('"');
    }

    // Bytes gather in a small buffer and reach the string in large appends.
    void put(char c) {
        if (used_ == sizeof buf_) flush();
        buf_[used_++] = c;
    }
    void write(const char* p, std::size_t n) {
        if (n > sizeof buf_ - used_) {
            flush();
            if (n > sizeof buf_) {
                out_.append(p, n);
                return;
            }
        }
        std::memcpy(buf_ + used_, p, n);
        used_ += n;
    }
    void write(const char* p) { write(p, std::strlen(p)); }
    void write(const std::string& t) { write(t.data(), t.size()); }

    std::string& out_;
    json::error_handler_t on_broken_;
    char buf_[4096];
    std::size_t used_ = 0;
};

}  // namespace

std::string dump_json(const json& value, json::error_handler_t on_broken) {
    std::string out;
    Writer writer(out, on_broken);
    writer.value(value);
    writer.flush();
    return out;
}

}  // namespace velmora
