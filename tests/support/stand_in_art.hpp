// Stand-in pictures for the habitat scene, drawn in code, for the tests and benchmarks that run
// without the packaged art.
#pragma once

#include <string>

#include "game/habitat_looks.hpp"
#include "kit/texture.hpp"

namespace velmora::art {

// A decor texture ("rock", "wood", "plant", "hide", "timber") on a transparent ground whose lowest
// opaque row is the foot line: 15 % of the height above the bottom, 30 % for "timber".
kit::Image stand_in_decor(const std::string& name);
// A turtle facing right in the layout every species picture shares (shell, limb roots, head, tail),
// coloured by the species id.
kit::Image stand_in_species(const std::string& species_id);
// The part mask of a species picture that comes without one, read from the shared layout: where the
// picture is opaque, the shell's ellipse is the body and the rest goes to the part on that side of it,
// each with its distance weight, coded as the packaged masks are (assets/README.md).
kit::Image parts_mask(const kit::Image& picture);
// A scene background for an art name: water with a floor, and the dry corners of "room".
kit::Image stand_in_background(const std::string& art);
// A white site icon ("bag", "eye", "leaf") on a transparent ground, tinted where it is drawn.
kit::Image stand_in_icon(const std::string& name);

// The pictures above as the habitat view's stand-ins: pass &STAND_INS to a Habitat.
class StandIns final : public StandInArt {
public:
    kit::Image decor(const std::string& name) const override { return stand_in_decor(name); }
    kit::Image species(const std::string& species_id) const override { return stand_in_species(species_id); }
    kit::Image parts_mask(const kit::Image& picture) const override { return art::parts_mask(picture); }
    kit::Image background(const std::string& art) const override { return stand_in_background(art); }
    kit::Image icon(const std::string& name) const override { return stand_in_icon(name); }
};
inline const StandIns STAND_INS;

}  // namespace velmora::art
