// Checks of the packaged assets/ tree, read with the same SDL_image and SDL_ttf the game uses: every
// art name of the data decodes, decor feet sit where the projection expects them, the species part
// masks line up with their pictures, every icon id exists as tintable artwork, the fonts carry every
// text, the ambient clip loops without a click, every sound effect is short and starts and ends in
// silence, and the credits carry their licence texts.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/species_layout.hpp"
#include "platform/sound_effects.hpp"

namespace layout = velmora::layout;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path SOURCE = VELMORA_SOURCE_DIR;
const fs::path ASSETS = VELMORA_ASSETS_DIR;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

json read_json(const fs::path& p) {
    return json::parse(read_text(p));
}

// A decoded picture as tightly packed RGBA bytes.
struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    int alpha(int x, int y) const { return at(x, y)[3]; }
};

std::unique_ptr<Pixels> decode(const fs::path& p) {
    SDL_Surface* s = IMG_Load(p.string().c_str());
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return nullptr;
    auto px = std::make_unique<Pixels>();
    px->w = c->w;
    px->h = c->h;
    px->rgba.resize(static_cast<size_t>(c->w) * c->h * 4);
    SDL_LockSurface(c);
    for (int y = 0; y < c->h; ++y)
        std::memcpy(&px->rgba[static_cast<size_t>(y) * c->w * 4],
                    static_cast<std::uint8_t*>(c->pixels) + y * c->pitch, static_cast<size_t>(c->w) * 4);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return px;
}

// The lowest row holding a pixel that is at least half opaque; -1 for an empty picture.
int lowest_opaque_row(const Pixels& px) {
    for (int y = px.h - 1; y >= 0; --y)
        for (int x = 0; x < px.w; ++x)
            if (px.alpha(x, y) >= 128) return y;
    return -1;
}

std::vector<std::string> background_arts() {
    std::vector<std::string> names{"login"};
    json cat = read_json(SOURCE / "data/catalog.json");
    for (auto& [kind, entry] : cat["habitats"].items()) names.push_back(entry.at(1).get<std::string>());
    for (auto& region : cat["regions"]) names.push_back(region.at("art").get<std::string>());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::pair<std::string, std::string>> species_arts() {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& id : read_json(SOURCE / "data/registry.json")) {
        json rec = read_json(SOURCE / "data/species" / (id.get<std::string>() + ".json"));
        out.emplace_back(id.get<std::string>(), rec.at("art").get<std::string>());
    }
    return out;
}

// UTF-8 to code points; the data and sources are UTF-8 throughout.
std::vector<char32_t> code_points(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

// The string literals of a C++ source, comments skipped: what the game can put on screen.
std::vector<std::string> cpp_literals(const std::string& t) {
    std::vector<std::string> out;
    for (size_t i = 0; i < t.size();) {
        if (t.compare(i, 2, "//") == 0) {
            i = t.find('\n', i);
            if (i == std::string::npos) break;
        } else if (t.compare(i, 2, "/*") == 0) {
            size_t j = t.find("*/", i + 2);
            i = j == std::string::npos ? t.size() : j + 2;
        } else if (t[i] == 'R' && i + 1 < t.size() && t[i + 1] == '"') {
            size_t k = t.find('(', i + 2);
            std::string end = ")" + t.substr(i + 2, k - i - 2) + "\"";
            size_t j = t.find(end, k);
            if (j == std::string::npos) break;
            out.push_back(t.substr(k + 1, j - k - 1));
            i = j + end.size();
        } else if (t[i] == '"' ||
                   (t[i] == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(t[i - 1]))))) {
            char q = t[i];
            size_t j = i + 1;
            while (j < t.size() && t[j] != q && t[j] != '\n') j += t[j] == '\\' ? 2 : 1;
            out.push_back(t.substr(i + 1, j - i - 1));
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

void json_strings(const json& j, std::vector<std::string>& out) {
    if (j.is_string()) out.push_back(j.get<std::string>());
    if (j.is_object())
        for (auto& [k, v] : j.items()) {
            out.push_back(k);
            json_strings(v, out);
        }
    if (j.is_array())
        for (auto& v : j) json_strings(v, out);
}

class Assets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        IMG_Init(IMG_INIT_PNG | IMG_INIT_WEBP);
    }
    static void TearDownTestSuite() {
        IMG_Quit();
        TTF_Quit();
    }
};

TEST_F(Assets, EveryBackgroundOfTheCatalogDecodesAtFullSize) {
    for (const auto& name : background_arts()) {
        auto px = decode(ASSETS / "art" / (name + ".webp"));
        ASSERT_TRUE(px) << name << ": " << IMG_GetError();
        EXPECT_GE(px->w, 1920) << name;
        EXPECT_GE(px->h, 1080) << name;
        // a background is opaque everywhere: the scene shows nothing behind it
        for (auto [x, y] : {std::pair{0, 0}, {px->w - 1, px->h - 1}, {px->w / 2, px->h / 2}})
            EXPECT_EQ(px->alpha(x, y), 255) << name;
    }
}

TEST_F(Assets, EverySpeciesPictureDecodesCutOutAndHasAMatchingPartMask) {
    json layout = read_json(ASSETS / "art/species/parts.json");
    const int step = layout.at("part_step").get<int>();
    for (const auto& [id, art] : species_arts()) {
        auto px = decode(ASSETS.parent_path() / art);
        ASSERT_TRUE(px) << id << " (" << art << "): " << IMG_GetError();
        EXPECT_GE(px->w, 700) << id;
        EXPECT_LE(px->w, 840) << id;
        EXPECT_EQ(px->alpha(0, 0), 0) << id << ": the background must be transparent";
        EXPECT_EQ(px->alpha(px->w / 2 - 8, px->h / 2), 255) << id << ": the shell must be opaque";

        std::string mask_path = art.substr(0, art.size() - 5) + ".parts.webp";
        auto mask = decode(ASSETS.parent_path() / mask_path);
        ASSERT_TRUE(mask) << mask_path;
        ASSERT_EQ(mask->w, px->w);
        ASSERT_EQ(mask->h, px->h);
        std::set<int> codes;
        long uncovered = 0, solid = 0;
        for (int y = 0; y < px->h; ++y)
            for (int x = 0; x < px->w; ++x) {
                if (px->alpha(x, y) < 200) continue;
                ++solid;
                if (mask->alpha(x, y) < 128) {
                    ++uncovered;
                    continue;
                }
                int red = mask->at(x, y)[0];
                EXPECT_NEAR(red, (red + step / 2) / step * step, 2) << id << " at " << x << "," << y;
                codes.insert((red + step / 2) / step);
            }
        // the mask covers the picture (a sliver of anti-aliased outline aside) and names every part
        EXPECT_LT(uncovered, solid / 200) << id;
        for (int code = 0; code <= 6; ++code) EXPECT_TRUE(codes.count(code)) << id << " lacks part " << code;

        // each part lies where the documented layout says: seen from its pivot, the part's pixels
        // lie toward its direction (flippers sweep further back, hence the wide tolerance)
        for (auto& [name, part] : layout.at("parts").items()) {
            const int code = part.at("code").get<int>();
            const double px0 = part.at("pivot_px")[0].get<double>(),
                         py0 = part.at("pivot_px")[1].get<double>();
            double sx = 0, sy = 0;
            long n = 0;
            for (int y = 0; y < mask->h; ++y)
                for (int x = 0; x < mask->w; ++x)
                    if (mask->alpha(x, y) >= 128 && (mask->at(x, y)[0] + step / 2) / step == code) {
                        sx += x - px0;
                        sy += y - py0;
                        ++n;
                    }
            ASSERT_GT(n, 10) << id << " " << name;  // softshell tails barely show
            const double seen = std::atan2(sy, sx) * 180.0 / std::numbers::pi;
            double off = std::fmod(std::abs(seen - part.at("direction_deg").get<double>()), 360.0);
            off = std::min(off, 360.0 - off);
            EXPECT_LT(off, 45.0) << id << " " << name << " lies at " << seen << " degrees from its pivot";
        }
    }
}

// The game's copy of the layout is generated from the painter's at build time; the packaged manifest
// is written by the painter. They must agree part by part, or the shader bends the wrong pixels.
TEST_F(Assets, TheGameReadsThePartLayoutThePicturesArePaintedIn) {
    json manifest = read_json(ASSETS / "art/species/parts.json");
    EXPECT_EQ(manifest.at("part_step").get<int>(), layout::PART_STEP);
    EXPECT_EQ(manifest.at("size")[0].get<double>(), layout::WIDTH);
    EXPECT_EQ(manifest.at("size")[1].get<double>(), layout::HEIGHT);
    const std::pair<const char*, layout::Part> parts[] = {{"head", layout::HEAD},           {"front_near", layout::FRONT_NEAR},
                                                          {"front_far", layout::FRONT_FAR}, {"hind_near", layout::HIND_NEAR},
                                                          {"hind_far", layout::HIND_FAR},   {"tail", layout::TAIL}};
    ASSERT_EQ(manifest.at("parts").size(), std::size(parts));
    for (const auto& [name, part] : parts) {
        const json& m = manifest.at("parts").at(name);
        EXPECT_EQ(m.at("code").get<int>(), part.code) << name;
        EXPECT_EQ(m.at("pivot_px")[0].get<double>(), part.x_px) << name;
        EXPECT_EQ(m.at("pivot_px")[1].get<double>(), part.y_px) << name;
        EXPECT_EQ(m.at("direction_deg").get<double>(), part.angle_deg) << name;
        EXPECT_EQ(layout::PARTS[part.code - 1].x, part.x) << name << ": PARTS is ordered by code";
    }
}

TEST_F(Assets, DecorTexturesHaveAlphaAndStandOnTheirFootLine) {
    for (auto [name, foot] :
         {std::pair{"rock", 0.15}, {"wood", 0.15}, {"plant", 0.15}, {"hide", 0.15}, {"timber", 0.30}}) {
        auto px = decode(ASSETS / "art/decor" / (std::string(name) + ".webp"));
        ASSERT_TRUE(px) << name << ": " << IMG_GetError();
        EXPECT_EQ(px->alpha(0, 0), 0) << name;
        EXPECT_EQ(px->alpha(px->w - 1, px->h - 1), 0) << name;
        int expected = static_cast<int>(std::lround(px->h * (1.0 - foot)));
        int lowest = lowest_opaque_row(*px);
        EXPECT_NEAR(lowest, expected, px->h * 0.012) << name << ": the lowest opaque row is the foot line";
    }
}

TEST_F(Assets, EveryGoodOfTheCatalogHasAPictureOfItsOwn) {
    json cat = read_json(SOURCE / "data/catalog.json");
    int goods = 0;
    for (auto& [id, item] : cat.at("items").items()) {
        if (item.value("use", "") == "造景或生态建设") continue;  // decor shows its tank texture
        ++goods;
        auto px = decode(ASSETS / "art/items" / (id + ".webp"));
        ASSERT_TRUE(px) << id << ": " << IMG_GetError();
        EXPECT_EQ(px->w, px->h) << id << ": the sheets show goods in square tiles";
        EXPECT_EQ(px->alpha(0, 0), 0) << id << ": the tile shows through around the picture";
        long solid = 0;
        for (int y = 0; y < px->h; ++y)
            for (int x = 0; x < px->w; ++x) solid += px->alpha(x, y) > 200;
        EXPECT_GT(solid, long(px->w) * px->h / 8) << id << ": too little is drawn to read at tile size";
    }
    EXPECT_GE(goods, 16);
}

TEST_F(Assets, EveryIconIdExistsAsSingleColourArtwork) {
    const char* ids[] = {"turtle", "home",   "camera",  "rotate_left", "rotate",   "leaf",   "eye",
                         "book",   "users",  "volume",  "mute",        "wave",     "cloud",  "coin",
                         "sun",    "feed",   "plant",   "drop",        "temp",     "layers", "craft",
                         "pin",    "expand", "compass", "journal",     "settings", "bag",    "target",
                         "map",    "shop",   "heart",   "check",       "plus",     "minus",  "left",
                         "right",  "back",   "close",   "search",      "ruler",    "lock"};
    for (const char* id : ids) {
        fs::path p = ASSETS / "icons" / (std::string(id) + ".svg");
        auto px = decode(p);
        ASSERT_TRUE(px) << id << ": " << IMG_GetError();
        long drawn = 0;
        for (int y = 0; y < px->h; ++y)
            for (int x = 0; x < px->w; ++x)
                if (px->alpha(x, y) > 0) {
                    ++drawn;
                    // white artwork: the style kit's tint then gives exactly the tint colour
                    const std::uint8_t* c = px->at(x, y);
                    ASSERT_GE(std::min({c[0], c[1], c[2]}), 250) << id << " at " << x << "," << y;
                }
        EXPECT_GT(drawn, px->w * px->h / 20) << id << " draws (almost) nothing";
    }
    auto knob = decode(ASSETS / "icons/scale_knob.svg");
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->alpha(knob->w / 2, knob->h / 2), 255);
}

TEST_F(Assets, BothFontsCarryEveryCharacterOfTheGamesTextsAndData) {
    std::vector<std::string> texts;
    for (auto& entry : fs::recursive_directory_iterator(SOURCE / "data"))
        if (entry.path().extension() == ".json") json_strings(read_json(entry.path()), texts);
    for (const char* dir : {"src", "server"}) {
        if (!fs::exists(SOURCE / dir)) continue;
        for (auto& entry : fs::recursive_directory_iterator(SOURCE / dir)) {
            auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".hpp") continue;
            for (auto& lit : cpp_literals(read_text(entry.path()))) texts.push_back(lit);
        }
    }
    texts.push_back("苔湾   Turtle Velmora 0123456789 ·—…“”");
    std::set<char32_t> chars;
    for (auto& t : texts)
        for (char32_t c : code_points(t))
            if (c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0) && c != 0xfeff && c != 0x200b)
                chars.insert(c);
    ASSERT_GT(chars.size(), 200u);
    for (const char* file : {"FieldSerif.otf", "FieldSans.otf"}) {
        TTF_Font* font = TTF_OpenFont((ASSETS / "fonts" / file).string().c_str(), 18);
        ASSERT_TRUE(font) << file << ": " << TTF_GetError();
        for (char32_t c : chars)
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, static_cast<Uint32>(c)))
                << file << " lacks U+" << std::hex << static_cast<unsigned>(c);
        TTF_CloseFont(font);
    }
    for (const char* lic : {"OFL.txt", "OFL-Sans.txt"})
        EXPECT_NE(read_text(ASSETS / "fonts" / lic).find("SIL OPEN FONT LICENSE Version 1.1"),
                  std::string::npos)
            << lic;
}

TEST_F(Assets, AmbientClipLoopsWithoutASeam) {
    SDL_AudioSpec wav{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    ASSERT_TRUE(SDL_LoadWAV((ASSETS / "stream.wav").string().c_str(), &wav, &buf, &len)) << SDL_GetError();
    std::unique_ptr<Uint8, void (*)(Uint8*)> hold(buf, SDL_FreeWAV);
    ASSERT_EQ(wav.freq, 44100);
    ASSERT_EQ(wav.format, AUDIO_S16LSB);
    const int ch = wav.channels;
    const auto* s = reinterpret_cast<const std::int16_t*>(buf);
    const size_t frames = len / (2u * static_cast<unsigned>(ch));
    const double seconds = static_cast<double>(frames) / wav.freq;
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 40.0);
    for (int c = 0; c < ch; ++c) {
        std::vector<int> steps;
        double head = 0, tail = 0;
        const size_t window = 22050;
        for (size_t i = 0; i + 1 < frames; ++i)
            steps.push_back(std::abs(s[(i + 1) * ch + c] - s[i * ch + c]));
        for (size_t i = 0; i < window; ++i) {
            head += std::pow(s[i * ch + c], 2);
            tail += std::pow(s[(frames - window + i) * ch + c], 2);
        }
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000),
                         steps.end());
        const int p999 = steps[steps.size() * 999 / 1000];
        // the jump from the last sample back to the first is no bigger than an ordinary neighbour step
        EXPECT_LE(std::abs(s[c] - s[(frames - 1) * ch + c]), p999) << "channel " << c;
        // no fade-in or fade-out that would pulse at every repeat
        EXPECT_NEAR(std::sqrt(head / window), std::sqrt(tail / window), 0.35 * std::sqrt(tail / window))
            << "channel " << c;
        EXPECT_GT(std::sqrt(tail / window), 500.0) << "channel " << c << " is silent";
    }
}

TEST_F(Assets, EverySoundEffectIsShortAudibleAndStartsAndEndsInSilence) {
    for (const auto& [effect, file] : velmora::SOUND_EFFECTS) {
        const fs::path path = ASSETS / fs::path(file);
        SDL_AudioSpec wav{};
        Uint8* buf = nullptr;
        Uint32 len = 0;
        ASSERT_TRUE(SDL_LoadWAV(path.string().c_str(), &wav, &buf, &len)) << file << ": " << SDL_GetError();
        std::unique_ptr<Uint8, void (*)(Uint8*)> hold(buf, SDL_FreeWAV);
        // Encoded as the ambient loop is, so one mixer format plays both without converting.
        EXPECT_EQ(wav.freq, 44100) << file;
        EXPECT_EQ(wav.format, AUDIO_S16LSB) << file;
        const auto* s = reinterpret_cast<const std::int16_t*>(buf);
        const std::size_t n = len / 2;
        const double seconds = static_cast<double>(n) / wav.channels / wav.freq;
        EXPECT_GE(seconds, 0.1) << file;
        EXPECT_LE(seconds, 2.0) << file;
        EXPECT_LE(fs::file_size(path), 200u * 1024) << file;
        int peak = 0;
        for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        EXPECT_GT(peak, 8000) << file << " is too quiet to hear over the water";
        EXPECT_LT(peak, 32000) << file << " clips";
        // A sample far from zero at either end is a click each time the effect plays.
        EXPECT_LE(std::abs(s[0]), 64) << file;
        EXPECT_LE(std::abs(s[n - 1]), 64) << file;
    }
}

TEST_F(Assets, CreditsCarryEveryPlatformLibrarysLicence) {
    json credits = read_json(ASSETS / "credits.json");
    std::map<std::string, json> by_name;
    for (auto& lib : credits.at("libraries")) by_name[lib.at("name").get<std::string>()] = lib;
    const std::map<std::string, std::string> expect = {{"SDL2", "This software is provided 'as-is'"},
                                                       {"SDL2_image", "This software is provided 'as-is'"},
                                                       {"SDL2_ttf", "This software is provided 'as-is'"},
                                                       {"SDL2_mixer", "This software is provided 'as-is'"},
                                                       {"libcurl", "Permission to use, copy, modify"},
                                                       {"nlohmann/json", "Permission is hereby granted"},
                                                       {"libsodium", "Permission to use, copy, modify"},
                                                       {"Lucide", "ISC License"}};
    for (const auto& [name, phrase] : expect) {
        ASSERT_TRUE(by_name.count(name)) << name;
        EXPECT_NE(by_name[name].at("text").get<std::string>().find(phrase), std::string::npos) << name;
        EXPECT_NE(credits.at("text").get<std::string>().find(name), std::string::npos) << name;
    }
}

}  // namespace
