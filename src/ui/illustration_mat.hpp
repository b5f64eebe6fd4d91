// The specimen mat: the decorative sage card, with two faint rings and two rulers, on which the
// species illustrations are laid. It owns only its two colours and takes no pointer input.
#pragma once

#include <vector>

#include "kit/widgets.hpp"

namespace velmora {

class SpecimenMat : public kit::Widget {
public:
    SpecimenMat() { pointer = kit::PointerMode::Ignore; }
    const char* type_name() const override { return "specimen_mat"; }

    kit::Color paper = kit::Color::hex("#e7ebdb");
    kit::Color accent = kit::Color::hex("#a4b394");

    // The marks of a mat of size w x h, in its own units, as drawn.
    struct Stroke {
        std::vector<kit::Vec2> points;
        float width = 1;
        float opacity = 1;  // of `accent`
        bool closed = false;
    };
    static std::vector<Stroke> marks(float w, float h);

    void draw(kit::Painter& p) override;
};

// Makes a mat in `parent` at a place in its units.
SpecimenMat* specimen_mat(kit::Widget* parent, kit::Rect box);

}  // namespace velmora
