// What every sheet is: a class that draws itself into the body of the shared sheet frame and keeps
// its own view state (mode, tab, page) between rebuilds. The host (`Sheets`) creates each sheet the
// first time it is opened and keeps it until the login screen replaces the host; each rebuild calls
// `draw` again with a fresh body, so a sheet holds no widget from one build to the next.
#pragma once

#include "kit/widgets.hpp"

namespace velmora {

// Which sheet: the identity the main screen opens and the host keeps; the Chinese title each shows
// is display data in the registry.
enum class SheetId {
    WeightBoard,
    Credits,
    Growth,
    SpeciesPlate,
    LifeRecord,
    Settings,
    Care,
    Bag,
    Workshop,
    Tanks,
    Regions,
    Market,
    Research,
    Album,
    Community,
    Visit,
    Tutorial,
};

class MainScreen;
class Sheets;
class SheetParts;
class Velmora;

// What a sheet draws from and acts through: the session, the main screen, the sheets host (for the
// server link, the other sheets and the photo cache) and the pieces the sheets share.
struct SheetContext {
    Velmora& velmora;
    MainScreen& host;
    Sheets& sheets;
    SheetParts& parts;
};

class Sheet {
public:
    virtual ~Sheet() = default;
    // Fills `body` (the frame's 830 x 442 area) from the session's state.
    virtual void draw(const SheetContext& c, kit::Widget* body) = 0;
    // Each time the sheet is opened: a list starts again at its first page.
    virtual void on_open(const SheetContext&) {}
    // Before each drawing: the session records what the sheet is about to show where showing it
    // makes a record (the tank's water, a day's shop quote). Drawing itself changes nothing.
    virtual void record(const SheetContext&) {}
};

}  // namespace velmora
