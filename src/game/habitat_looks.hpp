// The habitat looks: the scene's pictures, the decor poses and the hit test by opacity.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/decor_pose.hpp"
#include "game/habitat_gestures.hpp"
#include "game/habitat_scene.hpp"
#include "game/rules/rules.hpp"
#include "kit/texture.hpp"

namespace velmora {

// Pictures drawn in code in place of packaged art that is missing. The game passes none (its packaged
// tree holds every picture); the tests and benchmarks, which run without one, pass theirs.
class StandInArt {
public:
    virtual ~StandInArt() = default;
    virtual kit::Image decor(const std::string& name) const = 0;          // "rock", "wood", …
    virtual kit::Image species(const std::string& species_id) const = 0;  // a turtle in the shared layout
    virtual kit::Image parts_mask(const kit::Image& picture) const = 0;   // for a picture without a mask
    virtual kit::Image background(const std::string& art) const = 0;
    virtual kit::Image icon(const std::string& name) const = 0;  // "bag", "eye", "leaf"
};

// What the swimmer shader samples: the picture on the left half and its part mask on the right half of
// one image twice as wide. A mask of another size is resampled to the picture's; an empty one leaves
// the right half clear.
kit::Image swimmer_sheet(const kit::Image& picture, const kit::Image& mask);

// A decor piece's contact shadow on the ground or water: an oval about `centre` whose half-axes are
// `along` (the piece's own width on screen, so it turns and grows with the piece) and `across` (the
// ground's depth, always upright). It lies a little below and right of the foot, away from the light
// of the art, so it shows past the piece's own picture.
struct ContactShadow {
    Vec2 centre, along, across;
    // The outline at `grow` times the half-axes, through `count` points.
    std::vector<Vec2> outline(double grow, int count = 40) const;
};
// The shadow of a piece drawn by the pose `t` from a texture of `tex` pixels standing at `foot` (its
// local pixels, as pose::foot gives them); a tuft of grass (`tuft`) throws a narrower one.
ContactShadow contact_shadow(const Affine& t, Vec2 tex, Vec2 foot, bool tuft);

// The scene's looks: the five decor textures with their opacity masks, the site icons, the world
// backgrounds and the species' swimmer sheets, and where each piece is drawn (its pose) and hit. It
// owns the textures it loaded and its caches; it reads the scene model and the gesture in progress.
class HabitatLooks {
public:
    static inline const std::array<const char*, 5> DECOR_TEXTURES{"rock", "wood", "plant", "hide", "timber"};

    // `textures` loads the packaged pictures; `stand_ins` (may be null) draws those that are missing.
    HabitatLooks(kit::TextureCache& textures, const StandInArt* stand_ins);

    // The pictures the first screen of a saved game shows, first the scene's own (its background,
    // the turtle, the decor its pieces use) and then the other decor textures, as packaged paths
    // with whether their alpha is kept for hit tests: what the start decodes in the background.
    static std::vector<std::pair<std::string, bool>> first_pictures(const Rules& rules, const json& state);
    static std::string decor_path(const std::string& name);
    static std::string background_path(const std::string& art);

    // The decor texture a piece is drawn with, or null when its art names none of the five.
    const std::shared_ptr<kit::Texture>& texture_for(const json& q) const;
    const std::shared_ptr<kit::Texture>& icon(std::size_t site) const { return point_icons_[site]; }
    std::shared_ptr<kit::Texture> background(const std::string& art);
    // The species picture beside its part mask, and the picture's own size (half the sheet's width).
    // Null when there is no picture to draw.
    std::pair<std::shared_ptr<kit::Texture>, Vec2> species_sheet(const std::string& path,
                                                                 const std::string& species_id);

    // The transform of piece i of a scene `view` pixels large: where it is drawn and hit, held by a
    // drag, previewed or swaying as it may be.
    Affine pose_of(int i, const json& q, const kit::Texture* tex, Vec2 view, const HabitatScene& scene,
                   const HabitatGestures& gestures, bool motion) const;
    // The index of the piece at a scene position, or −1: by the opacity of the pieces' pictures, the
    // last drawn first (the editor's selected piece before all), else the first whose centre lies
    // within 23 pixels.
    int piece_at(Vec2 uv, const json& pieces, Vec2 view, const HabitatScene& scene,
                 const HabitatGestures& gestures, bool motion) const;
    // Whether a texture is opaque (alpha above 0.15) at a pixel.
    bool solid_pixel(const kit::Texture& tex, Vec2 pixel) const;
    // Opacity masks made so far, one per decor texture.
    std::size_t mask_count() const { return masks_.size(); }

private:
    struct Mask {
        int width = 0, height = 0;
        std::vector<std::uint64_t> bits;
    };
    // What a hit test needs of a piece that only changes with its item, art or the view's size.
    struct Look {
        std::string item, art;
        Vec2 extent;
        const kit::Texture* tex = nullptr;
        double span_unit = 0;  // its natural width in pixels at depth scale 1
        double foot_frac = 0;  // its foot below the texture centre, as a fraction of the height
    };
    const Look& look_of(int i, const json& q, Vec2 view) const;
    const Mask* mask_of(const kit::Texture& tex) const;
    // The packaged picture at `path`, else the stand-in `make` draws (made once per path), else null.
    template <class Make>
    std::shared_ptr<kit::Texture> picture(const std::string& path, bool keep_alpha, Make make);

    kit::TextureCache& textures_;
    const StandInArt* stand_ins_;
    mutable std::map<std::string, std::shared_ptr<kit::Texture>> prop_textures_;  // loaded when first drawn
    std::array<std::shared_ptr<kit::Texture>, 3> point_icons_;
    std::map<std::string, std::pair<std::shared_ptr<kit::Texture>, Vec2>> sheets_;  // by picture path
    std::vector<std::string> sheet_order_;  // the paths in sheets_, least recently used first
    std::map<std::string, std::shared_ptr<kit::Texture>> stand_in_textures_;  // by the path they stand in for
    mutable std::map<const kit::Texture*, Mask> masks_;
    mutable std::vector<Look> looks_;  // by piece index
};

}  // namespace velmora
