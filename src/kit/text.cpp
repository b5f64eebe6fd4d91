#include "kit/text.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/utf8_path.hpp"

#include <fstream>
#include <functional>
#include <sstream>

namespace kit {

// A font file read into memory once; every size is opened from these bytes.
struct TextEngine::Face {
    FontFace face;
    std::string bytes;
};

namespace {
constexpr std::size_t MAX_WIDTHS = 50000;
constexpr std::size_t MAX_RUNS = 8000;
constexpr std::size_t MAX_WRAPPED = 4000;

}  // namespace

std::size_t TextEngine::KeyHash::operator()(const KeyView& k) const {
    std::size_t h = std::hash<std::string_view>{}(k.text);
    h ^= std::size_t(k.face) * 0x9E3779B97F4A7C15ull + std::size_t(k.px) * 0x100000001B3ull +
         std::size_t(k.outline) * 31 + (h << 6);
    return h;
}

TextEngine::TextEngine(Atlas& atlas, std::string root) : atlas_(atlas), root_(std::move(root)) {
    TTF_Init();  // counted: each engine holds one share
}

TextEngine::~TextEngine() {
    for (auto& [key, font] : sized_) TTF_CloseFont(font);
    // TTF_Init and TTF_Quit are reference counted; this engine's share ends here.
    TTF_Quit();
}

int TextEngine::face_id(const Font& font) {
    // A game has a handful of fonts: a linear search compares without building a key.
    for (const auto& [known, known_id] : face_of_font_)
        if (known == font) return known_id;
    int id = -1;
    std::vector<FontFace> candidates{font.face};
    candidates.insert(candidates.end(), font.fallbacks.begin(), font.fallbacks.end());
    for (const auto& c : candidates) {
        for (std::size_t i = 0; i < faces_.size(); ++i)
            if (faces_[i]->face == c) {
                id = int(i);
                break;
            }
        if (id >= 0) break;
        std::string path = c.path;
        if (!path.empty() && path.front() != '/' && !root_.empty())
            path = root_ + (root_.back() == '/' ? "" : "/") + path;
        std::ifstream in(velmora::utf8_path(path), std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        auto face = std::make_unique<Face>(Face{c, ss.str()});
        // Opening once proves the face index exists in this file.
        SDL_RWops* rw = SDL_RWFromConstMem(face->bytes.data(), int(face->bytes.size()));
        TTF_Font* probe = rw ? TTF_OpenFontIndexRW(rw, 1, 16, c.index) : nullptr;
        if (!probe) continue;
        TTF_CloseFont(probe);
        faces_.push_back(std::move(face));
        id = int(faces_.size()) - 1;
        break;
    }
    face_of_font_.emplace_back(font, id);
    return id;
}

TTF_Font* TextEngine::ttf(const Font& font, int px, int outline) {
    int id = face_id(font);
    if (id < 0 || px <= 0) return nullptr;
    std::uint64_t key = (std::uint64_t(id) << 40) | (std::uint64_t(px) << 16) | std::uint64_t(outline);
    if (auto it = sized_.find(key); it != sized_.end()) return it->second;
    const Face& f = *faces_[std::size_t(id)];
    SDL_RWops* rw = SDL_RWFromConstMem(f.bytes.data(), int(f.bytes.size()));
    TTF_Font* t = rw ? TTF_OpenFontIndexRW(rw, 1, px, f.face.index) : nullptr;
    if (t) {
        TTF_SetFontHinting(t, TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(t, outline);
    }
    sized_[key] = t;
    return t;
}

bool TextEngine::available(const Font& font) {
    return face_id(font) >= 0;
}

float TextEngine::measure(const Font& font, int px, std::string_view text) {
    if (text.empty()) return 0;
    int id = face_id(font);
    if (id < 0) return 0;
    if (auto it = widths_.find(KeyView{id, px, 0, text}); it != widths_.end()) return it->second;
    Key key{id, px, 0, std::string(text)};
    TTF_Font* t = ttf(font, px, 0);
    int w = 0, h = 0;
    if (t) TTF_SizeUTF8(t, key.text.c_str(), &w, &h);
    if (widths_.size() >= MAX_WIDTHS) widths_.clear();
    widths_.emplace(std::move(key), float(w));
    return float(w);
}

const std::vector<std::string>& TextEngine::lines(const Font& font, int px, std::string_view text,
                                                  const LineBreakOptions& options) {
    static const std::vector<std::string> none;
    const int id = face_id(font);
    if (id < 0) return none;
    auto it = wrapped_.find(KeyView{id, px, 0, text});
    if (it == wrapped_.end()) {
        if (wrapped_.size() >= MAX_WRAPPED) wrapped_.clear();
        it = wrapped_.emplace(Key{id, px, 0, std::string(text)}, std::vector<Wrapped>{}).first;
    }
    for (const Wrapped& w : it->second)
        if (w.options.max_width == options.max_width && w.options.max_lines == options.max_lines)
            return w.lines;
    it->second.push_back({options, break_lines(text, options, measurer(font, px))});
    return it->second.back().lines;
}

MeasureFn TextEngine::measurer(const Font& font, int px) {
    return [this, font, px](std::string_view s) { return measure(font, px, s); };
}

int TextEngine::line_height(const Font& font, int px) {
    TTF_Font* t = ttf(font, px, 0);
    return t ? TTF_FontHeight(t) : px;
}

int TextEngine::ascent(const Font& font, int px) {
    TTF_Font* t = ttf(font, px, 0);
    return t ? TTF_FontAscent(t) : px;
}

const TextEngine::Run* TextEngine::render(const Font& font, int px, std::string_view text, int outline_px) {
    if (text.empty()) return nullptr;
    int id = face_id(font);
    if (id < 0) return nullptr;
    if (runs_generation_ != atlas_.generation()) {
        runs_.clear();
        runs_generation_ = atlas_.generation();
    }
    if (auto it = runs_.find(KeyView{id, px, outline_px, text}); it != runs_.end())
        return it->second.region.valid() ? &it->second : nullptr;
    Key key{id, px, outline_px, std::string(text)};
    TTF_Font* t = ttf(font, px, outline_px);
    Run run;
    if (t) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(t, key.text.c_str(), SDL_Color{255, 255, 255, 255});
        ++rasterised_;
        if (auto img = Image::from_surface(s)) {
            run.width = img->width;
            run.height = img->height;
            run.region = atlas_.add(img->width, img->height, img->rgba.data(), img->width * 4);
            if (!run.region.valid()) {  // wider than an atlas page: a texture of its own
                auto gpu = std::make_shared<GpuTexture>(img->width, img->height, false);
                gpu->write(0, 0, img->width, img->height, img->rgba.data(), img->width * 4);
                run.region = {gpu, {0, 0, 1, 1}};
            }
        }
        if (s) SDL_FreeSurface(s);
    }
    if (runs_.size() >= MAX_RUNS) runs_.clear();
    auto [it, inserted] = runs_.emplace(std::move(key), std::move(run));
    return it->second.region.valid() ? &it->second : nullptr;
}

}  // namespace kit
