#include "ui/sheets/registry.hpp"

#include <iterator>

#include "ui/sheets/album.hpp"
#include "ui/sheets/bag.hpp"
#include "ui/sheets/care.hpp"
#include "ui/sheets/community.hpp"
#include "ui/sheets/credits.hpp"
#include "ui/sheets/growth.hpp"
#include "ui/sheets/life_record.hpp"
#include "ui/sheets/market.hpp"
#include "ui/sheets/regions.hpp"
#include "ui/sheets/research.hpp"
#include "ui/sheets/settings.hpp"
#include "ui/sheets/species_plate.hpp"
#include "ui/sheets/tanks.hpp"
#include "ui/sheets/tutorial.hpp"
#include "ui/sheets/visit.hpp"
#include "ui/sheets/workshop.hpp"
#include "ui/weight_board.hpp"

namespace velmora {

namespace {

template <class S>
std::unique_ptr<Sheet> make() {
    return std::make_unique<S>();
}

// Adding a sheet is one file pair, one line here and its name in SheetId. In the enum's order.
constexpr SheetEntry SHEETS[] = {
    {WeightBoard::ID, WeightBoard::TITLE, "WEIGHT RANKINGS", make<WeightBoard>},
    {CreditsSheet::ID, CreditsSheet::TITLE, "CREDITS", make<CreditsSheet>},
    {GrowthSheet::ID, GrowthSheet::TITLE, "GROWTH RECORD", make<GrowthSheet>},
    {SpeciesPlateSheet::ID, SpeciesPlateSheet::TITLE, "SPECIES PLATE", make<SpeciesPlateSheet>},
    {LifeRecordSheet::ID, LifeRecordSheet::TITLE, "LIFE RECORD", make<LifeRecordSheet>},
    {SettingsSheet::ID, SettingsSheet::TITLE, "PREFERENCES", make<SettingsSheet>},
    {CareSheet::ID, CareSheet::TITLE, "HABITAT CARE", make<CareSheet>},
    {BagSheet::ID, BagSheet::TITLE, "INVENTORY", make<BagSheet>},
    {WorkshopSheet::ID, WorkshopSheet::TITLE, "WORKSHOP", make<WorkshopSheet>},
    {TanksSheet::ID, TanksSheet::TITLE, "HABITATS", make<TanksSheet>},
    {RegionsSheet::ID, RegionsSheet::TITLE, "FIELD MAP", make<RegionsSheet>},
    {MarketSheet::ID, MarketSheet::TITLE, "MARKET", make<MarketSheet>},
    {ResearchSheet::ID, ResearchSheet::TITLE, "RESEARCH", make<ResearchSheet>},
    {AlbumSheet::ID, AlbumSheet::TITLE, "PHOTOGRAPH", make<AlbumSheet>},
    {CommunitySheet::ID, CommunitySheet::TITLE, "COMMUNITY", make<CommunitySheet>},
    {VisitSheet::ID, VisitSheet::TITLE, "VISITING", make<VisitSheet>},
    {TutorialSheet::ID, TutorialSheet::TITLE, "FIELD ORIENTATION", make<TutorialSheet>},
};

constexpr bool in_enum_order() {
    for (std::size_t i = 0; i < std::size(SHEETS); ++i)
        if (static_cast<std::size_t>(SHEETS[i].id) != i) return false;
    return true;
}
static_assert(in_enum_order(), "SHEETS lists every sheet once, in the order of SheetId");

}  // namespace

std::span<const SheetEntry> sheet_registry() {
    return SHEETS;
}

const SheetEntry& sheet_entry(SheetId id) {
    return SHEETS[static_cast<std::size_t>(id)];
}

std::optional<SheetId> sheet_titled(const std::string& title) {
    for (const SheetEntry& e : SHEETS)
        if (title == e.title) return e.id;
    return std::nullopt;
}

}  // namespace velmora
