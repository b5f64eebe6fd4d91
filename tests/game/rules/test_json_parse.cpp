#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "../../../bench/long_state.hpp"
#include "game/rules/json_parse.hpp"
#include "game/rules/random.hpp"
#include "game/rules_host/rules_host.hpp"

using velmora::json;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Equal down to the kind of number (unsigned, signed, real) and the bits of a real (so -0.0 is not
// 0.0); operator== of the library treats 1u, 1 and 1.0 as one value.
::testing::AssertionResult same(const json& a, const json& b, const std::string& where = "$") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << where << ": " << a.type_name() << " vs " << b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": sizes differ";
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if (x.key() != y.key()) return ::testing::AssertionFailure() << where << ": key " << x.key() << " vs " << y.key();
            if (auto r = same(x.value(), y.value(), where + "." + x.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << where << ": sizes differ";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = same(a[i], b[i], where + "[" + std::to_string(i) + "]"); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        if (std::bit_cast<std::uint64_t>(a.get<double>()) != std::bit_cast<std::uint64_t>(b.get<double>()))
            return ::testing::AssertionFailure() << where << ": " << a.dump() << " vs " << b.dump();
        return ::testing::AssertionSuccess();
    }
    if (a != b) return ::testing::AssertionFailure() << where << ": " << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

void expect_same_as_library(const std::string& text) {
    json mine = velmora::parse_json(text);
    json theirs = json::parse(text);
    EXPECT_TRUE(same(mine, theirs)) << text.substr(0, 80);
}

// What each parser makes of the text: the value's dump, or the error's message.
std::string outcome(const std::string& text, bool library) {
    try {
        json v = library ? json::parse(text) : velmora::parse_json(text);
        return "value " + v.dump();
    } catch (const json::exception& e) {
        return std::string("error ") + e.what();
    }
}

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

TEST(JsonParse, GivesWhatTheLibraryParserGives) {
    using namespace std::string_literals;
    for (const std::string& text : {
             R"({"b": 1, "a": [true, false, null], "c": {"z": -0.0, "y": "é\u00e9\ud83d\udc22"}})"s,
             R"("just text")"s, "  42  "s, "[]"s, "{}"s, "[[[[{}]]]]"s, R"({"a": {}, "b": [], "c": [{}, []]})"s,
             " \t\r\n[ \t\r\n1 \t\r\n, \t\r\n{ \"a\" \t\r\n: \t\r\n2 } ] \t\r\n"s,
             // escapes, surrogate pairs, hex digits of either case, NUL inside a string, raw UTF-8 of each length
             R"(["\"\\\/\b\f\n\r\t", "\u0000\u001f\u007F\u0080\u07ff\u0800\uFFFF", "\uD800\uDC00\uDBFF\uDFFF\ud83D\uDc22"])"s,
             "[\"a\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbfz\"]"s,
             R"(["a very long plain run of text that crosses several eight-byte words", "x\u00e9y", "\n"])"s,
             // numbers at the edges of each kind
             R"([0, -0, 0.0, -0.0, 1, -1, 9223372036854775807, 9223372036854775808, -9223372036854775808,
                 -9223372036854775809, 18446744073709551615, 18446744073709551616, 99999999999999999999,
                 -99999999999999999999, 123456789012345678901234567890, 1234567890123456789, 12345678901234567890])"s,
             R"([1e5, 1E5, 1e+5, 1e-5, 1.5e3, 2.0, 0.1, 0.3, 100e-2, 1e007, 1e-0, 0e0, -0e-5, 0.000001e-300,
                 1e22, 1e23, 999999999999999e22, 999999999999999e-22, 9999999999999999e-22, 1e-22, 1e-23,
                 9007199254740993.0, 9007199254740993e0, 1.00000000000000011102230246251565404236316680908203125,
                 3.14159265358979323846264338327950288, 1234567890123456789e-10, 0.1234567890123456789012,
                 4.9e-324, 2.4e-324, 2.5e-324, 1e-310, 2.2250738585072014e-308, 1.7976931348623157e308,
                 1e-400, -1e-400, 0.0000000000000000000000000000001e-300, 123e-999999999999999999999])"s,
             R"({"k": 1, "j": 2, "k": 3})"s,  // a repeated key keeps its place and takes the last value
             R"({"k": {"a": 1}, "k": [2], "k": {"b": 3}})"s,
             R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"b":10,"j":11})"s,
             "[1" + std::string(400, '0') + "e-800, 0." + std::string(400, '0') + "1e+80]",  // both below a double's least
             "\xEF\xBB\xBF{\"bom\": true}"s,  // a byte order mark is skipped
             "42\0trailing bytes after a NUL are ignored"s, "[1]\0"s,
         })
        expect_same_as_library(text);

    json big = json::object();
    for (int i = 0; i < 40; ++i) big["key" + std::to_string(39 - i)] = i;
    std::string text = big.dump();
    text.insert(text.size() - 1, R"(,"key7":"again","key39":[1],"key7":{"last":true})");
    expect_same_as_library(text);
}

TEST(JsonParse, ReadsThePackagedDataAndTheLongStateAsTheLibraryDoes) {
    int files = 0;
    for (const auto& dir : {std::string(VELMORA_SOURCE_DIR) + "/data", std::string(VELMORA_TEST_DIR) + "/fixture"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            if (entry.path().extension() == ".json") {
                SCOPED_TRACE(entry.path().string());
                expect_same_as_library(slurp(entry.path().string()));
                ++files;
            }
    EXPECT_GT(files, 10);

    velmora::Rules rules(velmora::DataDir(VELMORA_SOURCE_DIR "/data"), velmora::seeded_uniform(1),
                         velmora::seeded_crypto(1));
    const json state = velmora::bench::long_played_state(rules);
    const std::string text = state.dump();
    EXPECT_GT(text.size(), 100'000u);
    json back = velmora::parse_json(text);
    EXPECT_TRUE(same(back, json::parse(text)));
    EXPECT_EQ(back.dump(), text);
    const std::string pretty = state.dump(2);
    EXPECT_TRUE(same(velmora::parse_json(pretty), json::parse(pretty)));
}

// Every kind of fault: refused, with the library's own message (and so its position).
TEST(JsonParse, RefusesBadTextWithTheLibrarysMessage) {
    using namespace std::string_literals;
    for (const std::string& text : {
             ""s, "   "s, "\0"s, "{"s, "["s, "[1"s, "[1,"s, R"({"a")"s, R"({"a":)"s, R"({"a":1)"s, R"({"a" 1})"s,
             "[1,]"s, R"({"a":1,})"s, "[,1]"s, "[1 2]"s, "{1:2}"s, "{'a':1}"s, "['a']"s, R"({"a":1 "b":2})"s,
             R"({"a",1})"s, "}"s, "]"s, "[}"s, "{]"s, "tru"s, "nul"s, "falsey"s, "True"s, "NaN"s, "Infinity"s,
             "-Infinity"s, "nan"s, "/* comment */ 1"s, "// comment\n1"s, "1 /**/"s, R"({"a": 1} x)"s, "1 2"s,
             // numbers
             "01"s, "-01"s, "00"s, "1."s, ".5"s, "1.e5"s, "1e"s, "1e+"s, "1e-"s, "-"s, "+1"s, "- 1"s, "0x10"s,
             "1e400"s, "-1e400"s, "1" + std::string(400, '0'), "0." + std::string(100, '0') + "1e500", "1.7976931348623159e308"s, "123e999999999999999999999"s,
             // strings
             "\"abc"s, "\"abc\\"s, "\"\x01\""s, "\"\x1f\""s, "\"tab\there\""s, "\"\\x\""s, "\"\\U0041\""s,
             "\"\\u12\""s, "\"\\u12G4\""s, "\"\\uD800\""s, "\"\\uD800\\u0041\""s, "\"\\uD800\\uD800\""s,
             "\"\\uDC00\""s, "\"\\uDFFF\\uDC00\""s, "\"\\uD800x\""s, "\"\\uD800\\\""s, "\"\\uD800\\u\""s,
             // broken UTF-8: stray continuation, overlong, surrogate, beyond U+10FFFF, cut short, bad lead
             "\"\xff\""s, "\"\x80\""s, "\"\xc0\x80\""s, "\"\xc1\xbf\""s, "\"\xe0\x80\x80\""s, "\"\xed\xa0\x80\""s,
             "\"\xf0\x80\x80\x80\""s, "\"\xf4\x90\x80\x80\""s, "\"\xf5\x80\x80\x80\""s, "\"\xe2\x82\""s,
             "\"\xe2\x82"s, "\"\xc3\""s, "\"\xc3("s, "\"\xf0\x9f\x90\""s, "\xff"s,
             // byte order marks
             "\xEF\xBB"s, "\xEF\xBB\xBE 1"s, "\xEF"s, "1\xEF\xBB\xBF"s, "\xEF\xBB\xBF\xEF\xBB\xBF 1"s,
         }) {
        const std::string theirs = outcome(text, true);
        ASSERT_EQ(theirs.rfind("error ", 0), 0u) << "the library accepts " << text;
        EXPECT_EQ(outcome(text, false), theirs) << text;
    }
    try {
        velmora::parse_json("[1,]");
        FAIL() << "accepted a trailing comma";
    } catch (const json::parse_error& e) {
        EXPECT_EQ(e.byte, 4u);
    }
}

TEST(JsonParse, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack) {
    const int limit = velmora::JSON_MAX_DEPTH;
    EXPECT_EQ(velmora::parse_json(nested(limit, "[", "1", "]")).dump(), nested(limit, "[", "1", "]"));
    EXPECT_NO_THROW(velmora::parse_json(nested(limit - 1, "{\"a\":", "{}", "}")));
    for (const std::string& text : {
             nested(limit + 1, "[", "", "]"),
             nested(limit, "{\"a\":", "[]", "}"),
             nested(limit / 2, "[{\"k\":", "[]", "}]") + "x",  // refused for depth before the trailing byte
             std::string(1'000'000, '['),
             nested(1'000'000, "{\"a\":", "", ""),
         }) {
        try {
            velmora::parse_json(text);
            ADD_FAILURE() << "accepted nesting of " << text.size() << " bytes";
        } catch (const json::parse_error& e) {
            EXPECT_EQ(e.id, 101);
            EXPECT_NE(std::string(e.what()).find("nesting deeper than " + std::to_string(limit)), std::string::npos)
                << e.what();
            EXPECT_TRUE(text[e.byte - 1] == '[' || text[e.byte - 1] == '{') << e.byte;
        }
    }
    try {
        velmora::parse_json("  [[[[" + std::string(static_cast<std::size_t>(limit), '['));
        FAIL();
    } catch (const json::parse_error& e) {
        EXPECT_EQ(e.byte, static_cast<std::size_t>(2 + limit + 1));
    }
}

namespace {

// Random values of every kind, with strings that need escaping and hold every length of UTF-8.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    json value(int depth) {
        switch (pick(depth < 4 ? 12 : 7)) {
            case 0: return nullptr;
            case 1: return pick(2) == 1;
            case 2: return static_cast<std::uint64_t>(rng_()) >> pick(64);
            case 3: return -static_cast<std::int64_t>(static_cast<std::uint64_t>(rng_()) >> (pick(63) + 1)) - 1;
            case 4: return real();
            case 5:
            case 6: return text();
            case 7:
            case 8:
            case 9: {
                json list = json::array();
                for (int n = pick(6); n > 0; --n) list.push_back(value(depth + 1));
                return list;
            }
            default: {
                json rec = json::object();
                for (int n = pick(6); n > 0; --n) rec[text()] = value(depth + 1);
                return rec;
            }
        }
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

    double real() {
        switch (pick(4)) {
            case 0: return static_cast<double>(pick(2001) - 1000) / 8.0;
            case 1: return std::ldexp(static_cast<double>(rng_() >> 11), pick(200) - 100);
            case 2: {
                double d = 0;
                do d = std::bit_cast<double>(static_cast<std::uint64_t>(rng_()));
                while (!std::isfinite(d));
                return d;
            }
            default: return pick(2) ? -0.0 : static_cast<double>(pick(1000)) / 100.0;
        }
    }

    std::string text() {
        static const char* const PIECES[] = {"a", "Z", "key", " ", "\"", "\\", "/", "\b", "\f", "\n", "\r", "\t",
                                             "" /* NUL, added below */, "\x01", "\x1f", "\x7f", "é", "龟",
                                             "\xf0\x9f\x90\xa2", "long plain text run ", "\xef\xbf\xbf"};
        std::string s;
        for (int n = pick(8); n > 0; --n) {
            const int i = pick(static_cast<int>(std::size(PIECES)));
            if (i == 12)
                s.push_back('\0');
            else
                s += PIECES[i];
        }
        return s;
    }

    std::mt19937_64 rng_;
};

}  // namespace

TEST(JsonParse, RoundTripsRandomDocuments) {
    Generator gen(20261230);
    for (int i = 0; i < 2000; ++i) {
        const json doc = gen.value(0);
        const std::string text = doc.dump();
        json back = velmora::parse_json(text);
        ASSERT_TRUE(same(back, doc)) << text;
        ASSERT_TRUE(same(back, json::parse(text))) << text;
        const std::string pretty = doc.dump(1, '\t');
        ASSERT_TRUE(same(velmora::parse_json(pretty), doc)) << pretty;
    }
}

// One byte of a valid document changed, dropped or doubled: both parsers accept the same texts, with the
// same values, and refuse the rest with the same message.
TEST(JsonParse, AgreesWithTheLibraryOnDamagedDocuments) {
    Generator gen(7);
    std::mt19937_64 rng(99);
    static const char BYTES[] = "{}[]\":,.-+eE0123456789 \\u/tfn\x01\xc3\xa9\xed\xef";
    for (int i = 0; i < 3000; ++i) {
        std::string text = gen.value(0).dump();
        if (text.empty()) continue;
        const std::size_t at = rng() % text.size();
        switch (rng() % 3) {
            case 0: text[at] = BYTES[rng() % (sizeof BYTES - 1)]; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, text[at]); break;
        }
        ASSERT_EQ(outcome(text, false), outcome(text, true)) << text;
    }
}

namespace {

// What each writer makes of the value: its text, or the error's message.
std::string written(const json& v, bool library, json::error_handler_t on_broken = json::error_handler_t::strict) {
    try {
        return "text " + (library ? v.dump(-1, ' ', false, on_broken) : velmora::dump_json(v, on_broken));
    } catch (const json::exception& e) {
        return std::string("error ") + e.what();
    }
}

}  // namespace

TEST(JsonDump, WritesWhatTheLibraryWrites) {
    Generator gen(4242);
    for (int i = 0; i < 2000; ++i) {
        const json doc = gen.value(0);
        ASSERT_EQ(written(doc, false), written(doc, true));
    }
    velmora::Rules rules(velmora::DataDir(VELMORA_SOURCE_DIR "/data"), velmora::seeded_uniform(1),
                         velmora::seeded_crypto(1));
    const json state = velmora::bench::long_played_state(rules);
    EXPECT_EQ(velmora::dump_json(state), state.dump());

    json odd = {{"reals", {0.1, -0.0, 1e300, 5e-324, 1e21, 1e-7, 123456789.0, std::nan(""), HUGE_VAL, -HUGE_VAL}},
                {"ints", {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0, -1}},
                {"text", {"", "\x7f", std::string("\0\x01\x1f", 3), "\"\\/\b\f\n\r\t", "é龟\xf0\x9f\x90\xa2"}},
                {"empty", {json::object(), json::array(), nullptr, true, false}},
                {"bytes", json::binary({1, 2, 3}, 7)}};
    EXPECT_EQ(written(odd, false), written(odd, true));

    // Broken UTF-8 is refused with the library's error, wherever the string sits.
    for (const char* bad : {"\xff", "ok\xc3", "\xed\xa0\x80", "abcdefghij\xc0\x80", "\xf4\x90\x80\x80"}) {
        const json doc = {{"a", {1, "fine", {{"k", bad}}}}};
        const std::string theirs = written(doc, true);
        ASSERT_EQ(theirs.rfind("error ", 0), 0u) << bad;
        EXPECT_EQ(written(doc, false), theirs);
        json key = json::object();
        key[bad] = 1;
        EXPECT_EQ(written(key, false), written(key, true));
        // Text the player typed is written with broken bytes replaced (or dropped), as the library does it.
        for (auto handler : {json::error_handler_t::replace, json::error_handler_t::ignore}) {
            EXPECT_EQ(written(doc, false, handler), written(doc, true, handler)) << bad;
            EXPECT_EQ(written(key, false, handler), written(key, true, handler)) << bad;
        }
    }
    // Broken text after more than a buffer's worth of output, and binary values, with replacement.
    json late = {{"long", std::string(10'000, 'a')}, {"b", json::binary({1, 2}, 3)}, {"t", "x\xffy\xc3"}};
    EXPECT_EQ(written(late, false, json::error_handler_t::replace), written(late, true, json::error_handler_t::replace));
}

// Reals are written by a quick road for short decimals and by the library's routine for the rest;
// the text must be the library's byte for byte on both roads and at the border between them: short
// decimals, their neighbours one ulp away, powers of two, long fractions and every magnitude.
TEST(JsonDump, WritesEveryRealAsTheLibraryDoes) {
    std::mt19937_64 rng(17);
    std::uniform_int_distribution<int> decimals(0, 9), digits(1, 15);
    std::vector<double> reals = {0.001, 0.0009999, 999999999.5, 1e9, 0.5, 0.25, 1024.0, 70.5, 4.26, 0.1 + 0.2,
                                 1.0 / 3, 2.0 / 3, 9007199254740991.0, 123456789012345.6, 5e-5, 1e15, 1e16};
    for (int i = 0; i < 100000; ++i) {
        // A decimal with up to 15 significant digits and up to 9 decimals, and the doubles beside it.
        const double m = std::floor(std::ldexp(double(rng() >> 11), -53) * std::pow(10.0, digits(rng)));
        const double d = m / std::pow(10.0, decimals(rng));
        for (double v : {d, std::nextafter(d, 0.0), std::nextafter(d, INFINITY)}) reals.push_back(rng() % 2 ? v : -v);
        // Any bit pattern, and powers of two with their neighbours.
        std::uint64_t bits = rng();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) reals.push_back(any);
        const double two = std::ldexp(1.0, int(rng() % 80) - 40);
        for (double v : {two, std::nextafter(two, 0.0), std::nextafter(two, INFINITY)}) reals.push_back(v);
    }
    for (double v : reals) {
        const json doc = v;
        ASSERT_EQ(velmora::dump_json(doc), doc.dump()) << std::hexfloat << v;
    }
}
