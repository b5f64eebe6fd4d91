// The habitat looks: loading the scene's pictures, the decor poses and the hit test by opacity.
#include "game/habitat_looks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

const std::string& text_of(const json& v) {
    static const std::string none;
    return v.is_string() ? v.get_ref<const std::string&>() : none;
}

}  // namespace

kit::Image swimmer_sheet(const kit::Image& picture, const kit::Image& mask) {
    kit::Image out;
    out.width = picture.width * 2;
    out.height = picture.height;
    out.rgba.assign(std::size_t(out.width) * out.height * 4, 0);
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(picture.rgba.data() + std::size_t(y) * picture.width * 4, std::size_t(picture.width) * 4,
                    out.rgba.data() + std::size_t(y) * out.width * 4);
        if (mask.empty()) continue;
        // Nearest texel: the codes must not blend into one another.
        int my = std::min(mask.height - 1, int(std::int64_t(y) * mask.height / picture.height));
        for (int x = 0; x < picture.width; ++x) {
            int mx = std::min(mask.width - 1, int(std::int64_t(x) * mask.width / picture.width));
            std::copy_n(mask.rgba.data() + (std::size_t(my) * mask.width + mx) * 4, 4,
                        out.rgba.data() + (std::size_t(y) * out.width + picture.width + x) * 4);
        }
    }
    return out;
}

// ---- loading ---------------------------------------------------------------------------------------

template <class Make>
std::shared_ptr<kit::Texture> HabitatLooks::picture(const std::string& path, bool keep_alpha, Make make) {
    if (auto t = textures_.get(path, keep_alpha)) return t;
    if (!stand_ins_) return nullptr;
    auto& stand_in = stand_in_textures_[path];
    if (!stand_in) stand_in = kit::Texture::from_image(make(*stand_ins_), keep_alpha);
    return stand_in;
}

HabitatLooks::HabitatLooks(kit::TextureCache& textures, const StandInArt* stand_ins)
    : textures_(textures), stand_ins_(stand_ins) {
    // The decor textures load when a piece first needs one (decoded ahead in the background at the
    // start, see first_pictures): a tank of stones does not wait for the timber.
    const char* icons[3] = {"bag", "eye", "leaf"};
    for (std::size_t k = 0; k < 3; ++k)
        point_icons_[k] = picture(std::string("assets/icons/") + icons[k] + ".svg", false,
                                  [name = icons[k]](const StandInArt& a) { return a.icon(name); });
}

const std::shared_ptr<kit::Texture>& HabitatLooks::texture_for(const json& q) const {
    static const std::shared_ptr<kit::Texture> none;
    const std::string name = Motion::artwork(text_of(get(q, "item")), text_of(get(q, "art")));
    auto it = prop_textures_.find(name);
    if (it == prop_textures_.end()) {
        if (std::find(DECOR_TEXTURES.begin(), DECOR_TEXTURES.end(), name) == DECOR_TEXTURES.end())
            return none;
        auto* self = const_cast<HabitatLooks*>(this);  // a cache: loading changes nothing anyone sees
        it = prop_textures_
                 .emplace(name, self->picture(decor_path(name), true,
                                              [&name](const StandInArt& a) { return a.decor(name); }))
                 .first;
    }
    return it->second ? it->second : none;
}

std::string HabitatLooks::decor_path(const std::string& name) {
    return "assets/art/decor/" + name + ".webp";
}

std::string HabitatLooks::background_path(const std::string& art) {
    return "assets/art/" + art + ".webp";
}

std::vector<std::pair<std::string, bool>> HabitatLooks::first_pictures(const Rules& rules, const json& s) {
    std::vector<std::pair<std::string, bool>> needed, rest;
    if (!s.is_object() || !has(s, "tanks")) return {{"assets/art/login.webp", false}};
    const std::string key = Rules::slot(s);
    std::string kind = as_text(get(s, "habitat"));
    if (kind.empty()) kind = key.substr(0, key.find('~'));
    const json& entry = get(get(rules.catalog, "habitats"), kind);
    if (entry.is_array() && entry.size() > 1) needed.push_back({background_path(as_text(entry[1])), false});
    std::string sid = as_text(get(s, "active"));
    const json& prof = rules.species_record(sid);
    if (!prof.is_null()) {
        std::string art = as_text(get(prof, "art"));
        if (art.empty()) art = "assets/art/species/" + sid + ".webp";
        needed.push_back({art, false});
        needed.push_back({art.substr(0, art.rfind('.')) + ".parts.webp", false});
    }
    std::vector<std::string> used;
    const json& pieces = get(get(s, "tanks"), key);
    if (pieces.is_array())
        for (const json& q : pieces)
            used.push_back(Motion::artwork(text_of(get(q, "item")), text_of(get(q, "art"))));
    for (const char* name : DECOR_TEXTURES)
        (std::find(used.begin(), used.end(), name) != used.end() ? needed : rest)
            .push_back({decor_path(name), true});
    needed.insert(needed.end(), rest.begin(), rest.end());
    return needed;
}

std::shared_ptr<kit::Texture> HabitatLooks::background(const std::string& art) {
    return picture(background_path(art), false, [&art](const StandInArt& a) { return a.background(art); });
}

std::pair<std::shared_ptr<kit::Texture>, Vec2> HabitatLooks::species_sheet(const std::string& path,
                                                                           const std::string& species_id) {
    // A few sheets are kept, so that going back and forth between the tank and the nature world does
    // not decode two pictures every time (about 15 ms here), while a player who looks at every
    // species does not keep them all on the GPU (3.5 MB each).
    constexpr std::size_t KEPT = 4;
    std::erase(sheet_order_, path);
    sheet_order_.push_back(path);
    if (sheet_order_.size() > KEPT) {
        sheets_.erase(sheet_order_.front());
        sheet_order_.erase(sheet_order_.begin());
    }
    auto& entry = sheets_[path];
    if (!entry.first) {
        auto picture = textures_.image(path);
        if (!picture && stand_ins_) picture = stand_ins_->species(species_id);
        if (!picture) return {};
        std::string stem = path.substr(0, path.rfind('.'));
        auto mask = textures_.image(stem + ".parts.webp");
        if (!mask) mask = stand_ins_ ? stand_ins_->parts_mask(*picture) : kit::Image{};
        entry.first = kit::Texture::from_image(swimmer_sheet(*picture, *mask));
        entry.second = {double(picture->width), double(picture->height)};
    }
    return entry;
}

// ---- poses and hit tests -------------------------------------------------------------------------------

std::vector<Vec2> ContactShadow::outline(double grow, int count) const {
    std::vector<Vec2> pts;
    pts.reserve(std::size_t(std::max(count, 3)));
    for (int k = 0; k < std::max(count, 3); ++k) {
        double a = k * 2.0 * std::numbers::pi / std::max(count, 3);
        pts.push_back(centre + (along * std::cos(a) + across * std::sin(a)) * grow);
    }
    return pts;
}

ContactShadow contact_shadow(const Affine& t, Vec2 tex, Vec2 foot, bool tuft) {
    double width = t.x.length() * tex.x;
    ContactShadow s;
    // The light in the art comes from the upper left, so the shadow falls a little to the lower right
    // of where the piece stands, out from under the bottom of its picture.
    s.centre = t.apply(foot + Vec2{0.05 * tex.x, 0.07 * tex.y});
    s.along = t.x * ((tuft ? 0.2 : 0.47) * tex.x);
    s.across = Vec2{0.0, (tuft ? 0.07 : 0.12) * width};
    return s;
}

Affine HabitatLooks::pose_of(int i, const json& q, const kit::Texture* tex, Vec2 view,
                             const HabitatScene& scene, const HabitatGestures& gestures, bool motion) const {
    Vec2 ts = tex ? Vec2{double(tex->width()), double(tex->height())} : Vec2{1.0, 1.0};
    Vec2 at = gestures.dragging() == i ? gestures.drag_uv()
                                       : Vec2{as_real(get(q, "x"), 0.5), as_real(get(q, "y"), 0.5)};
    double preview = i == scene.selected ? scene.preview_pct : 0.0;
    return pose::project(q, ts, view, at, preview, scene.sway_of(i, q, at, motion));
}

int HabitatLooks::piece_at(Vec2 uv, const json& list, Vec2 extent, const HabitatScene& scene,
                           const HabitatGestures& gestures, bool motion) const {
    int count = int(list.size());
    Vec2 at = uv * extent;
    int fallback = -1;
    auto hit = [&](int i) {
        const json& q = list[std::size_t(i)];
        const Look& look = look_of(i, q, extent);
        const kit::Texture* tex = look.tex;
        if (!tex) return false;
        // A point beyond the most a piece standing here could cover, turned, grown or swaying as it
        // may, cannot hit it; this spares most pieces the full projection. The piece turns, grows and
        // sways about its foot, and its local axes are never longer than 1.04.
        Vec2 stands = gestures.dragging() == i ? gestures.drag_uv()
                                               : Vec2{as_real(get(q, "x"), 0.5), as_real(get(q, "y"), 0.5)};
        double w = tex->width(), h = tex->height();
        double normal = look.span_unit * Motion::perspective(stands.y) / w;
        double grown = std::max(pose::ratio(q), i == scene.selected ? scene.preview_pct / 100.0 : 0.0);
        double base = look.foot_frac * h;
        double reach =
            normal * grown * 1.04 * std::sqrt(0.25 * w * w + (0.5 * h + base) * (0.5 * h + base)) + 24.0;
        Vec2 gap = stands * extent + Vec2{0.0, base * normal} - at;
        if (gap.dot(gap) > reach * reach) return false;
        Affine t = pose_of(i, q, tex, extent, scene, gestures, motion);
        Vec2 pixel = t.inverse().apply(at) + Vec2{tex->width() / 2.0, tex->height() / 2.0};
        if (solid_pixel(*tex, pixel)) return true;
        Vec2 off = t.origin - at;
        if (fallback < 0 && off.dot(off) <= 23.0 * 23.0) fallback = i;
        return false;
    };
    // In the editor the selected piece is found first, even under pieces drawn over it.
    bool first = scene.editing() && scene.selected >= 0 && scene.selected < count;
    if (first && hit(scene.selected)) return scene.selected;
    for (int i = count - 1; i >= 0; --i) {
        if (first && i == scene.selected) continue;
        if (hit(i)) return i;
    }
    return fallback;
}

bool HabitatLooks::solid_pixel(const kit::Texture& tex, Vec2 pixel) const {
    if (!(pixel.x >= 0.0 && pixel.y >= 0.0 && pixel.x < tex.width() && pixel.y < tex.height())) return false;
    const Mask* mask = mask_of(tex);
    if (!mask) return true;  // no readable pixels: the whole picture counts
    int x = std::min(mask->width - 1, int(pixel.x * mask->width / tex.width()));
    int y = std::min(mask->height - 1, int(pixel.y * mask->height / tex.height()));
    std::size_t bit = std::size_t(y) * std::size_t(mask->width) + std::size_t(x);
    return (mask->bits[bit >> 6] >> (bit & 63)) & 1u;
}

const HabitatLooks::Look& HabitatLooks::look_of(int i, const json& q, Vec2 extent) const {
    if (looks_.size() <= std::size_t(i)) looks_.resize(std::size_t(i) + 1);
    Look& look = looks_[std::size_t(i)];
    const std::string& item = text_of(get(q, "item"));
    const std::string& art = text_of(get(q, "art"));
    if (look.item != item || look.art != art || look.extent != extent) {
        look.item = item;
        look.art = art;
        look.extent = extent;
        look.tex = texture_for(q).get();
        look.span_unit = pose::span(q, extent, 0.5) / Motion::perspective(0.5);
        look.foot_frac = look.tex ? pose::foot(q, {double(look.tex->width()), double(look.tex->height())}).y /
                                        look.tex->height()
                                  : 0;
    }
    return look;
}

const HabitatLooks::Mask* HabitatLooks::mask_of(const kit::Texture& tex) const {
    if (auto it = masks_.find(&tex); it != masks_.end()) return &it->second;
    if (!tex.has_alpha()) return nullptr;
    Mask m;
    m.width = tex.width();
    m.height = tex.height();
    m.bits.assign((std::size_t(m.width) * m.height + 63) / 64, 0);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (tex.alpha_at(x, y).value_or(0) / 255.0 > 0.15) {
                std::size_t bit = std::size_t(y) * std::size_t(m.width) + std::size_t(x);
                m.bits[bit >> 6] |= std::uint64_t(1) << (bit & 63);
            }
    return &masks_.emplace(&tex, std::move(m)).first->second;
}

}  // namespace velmora
