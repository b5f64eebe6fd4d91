#pragma once
// The text engine: opens fonts once, measures runs and rasterises them at the real pixel size into
// the atlas, caching both, because rasterising a short Chinese run costs a fifth of a millisecond.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/text_layout.hpp"
#include "kit/texture.hpp"

typedef struct _TTF_Font TTF_Font;

namespace kit {

// One face of a font file (a .ttc holds several; the Noto CJK SC face is index 2).
struct FontFace {
    std::string path;
    int index = 0;
    bool operator==(const FontFace&) const = default;
};

// A font as widgets name it: the face to use and the faces to try when it cannot be opened.
struct Font {
    FontFace face;
    std::vector<FontFace> fallbacks;
    bool operator==(const Font&) const = default;
};

class TextEngine {
public:
    // Relative font paths are looked up under `root` (the packaged files' folder).
    explicit TextEngine(Atlas& atlas, std::string root = {});
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    void set_root(std::string root) { root_ = std::move(root); }
    bool available(const Font& font);  // any of its faces opens
    float measure(const Font& font, int px, std::string_view text);
    MeasureFn measurer(const Font& font, int px);
    int line_height(const Font& font, int px);
    int ascent(const Font& font, int px);
    // `break_lines` of the text measured in this font, cached: screens are rebuilt from scratch, and
    // a long wrapped paragraph (a licence text) costs a millisecond to break again. Valid until the
    // next call.
    const std::vector<std::string>& lines(const Font& font, int px, std::string_view text,
                                          const LineBreakOptions& options);

    // White text on transparent, `outline_px` > 0 for the grown silhouette used as an outline.
    struct Run {
        TextureRegion region;
        int width = 0, height = 0;
    };
    // nullptr for empty text or a font that cannot be opened.
    const Run* render(const Font& font, int px, std::string_view text, int outline_px = 0);

    std::size_t rasterised() const { return rasterised_; }  // cache misses so far

private:
    struct Face;
    TTF_Font* ttf(const Font& font, int px, int outline);
    int face_id(const Font& font);

    Atlas& atlas_;
    std::string root_;
    std::vector<std::unique_ptr<Face>> faces_;
    std::vector<std::pair<Font, int>> face_of_font_;      // index in faces_, -1 if no face opens
    std::unordered_map<std::uint64_t, TTF_Font*> sized_;  // (face, px, outline)
    struct Key {
        int face, px, outline;
        std::string text;
    };
    // Looked up by view so that a cache hit allocates nothing.
    struct KeyView {
        int face, px, outline;
        std::string_view text;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const KeyView& k) const;
        std::size_t operator()(const Key& k) const {
            return (*this)(KeyView{k.face, k.px, k.outline, k.text});
        }
    };
    struct KeyEq {
        using is_transparent = void;
        static KeyView view(const Key& k) { return {k.face, k.px, k.outline, k.text}; }
        static KeyView view(const KeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            KeyView x = view(a), y = view(b);
            return x.face == y.face && x.px == y.px && x.outline == y.outline && x.text == y.text;
        }
    };
    std::unordered_map<Key, float, KeyHash, KeyEq> widths_;
    std::unordered_map<Key, Run, KeyHash, KeyEq> runs_;
    struct Wrapped {
        LineBreakOptions options;
        std::vector<std::string> lines;
    };
    std::unordered_map<Key, std::vector<Wrapped>, KeyHash, KeyEq> wrapped_;  // by text, then width
    std::uint64_t runs_generation_ = 0;
    std::size_t rasterised_ = 0;
};

}  // namespace kit
