#include "ui/sheets/registry.hpp"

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

// Adding a sheet is one file pair and one line here.
const SheetEntry SHEETS[] = {
    {WeightBoard::TITLE, "WEIGHT RANKINGS", make<WeightBoard>},
    {CreditsSheet::TITLE, "CREDITS", make<CreditsSheet>},
    {GrowthSheet::TITLE, "GROWTH RECORD", make<GrowthSheet>},
    {SpeciesPlateSheet::TITLE, "SPECIES PLATE", make<SpeciesPlateSheet>},
    {LifeRecordSheet::TITLE, "LIFE RECORD", make<LifeRecordSheet>},
    {SettingsSheet::TITLE, "PREFERENCES", make<SettingsSheet>},
    {CareSheet::TITLE, "HABITAT CARE", make<CareSheet>},
    {BagSheet::TITLE, "INVENTORY", make<BagSheet>},
    {WorkshopSheet::TITLE, "WORKSHOP", make<WorkshopSheet>},
    {TanksSheet::TITLE, "HABITATS", make<TanksSheet>},
    {RegionsSheet::TITLE, "FIELD MAP", make<RegionsSheet>},
    {MarketSheet::TITLE, "MARKET", make<MarketSheet>},
    {ResearchSheet::TITLE, "RESEARCH", make<ResearchSheet>},
    {AlbumSheet::TITLE, "PHOTOGRAPH", make<AlbumSheet>},
    {CommunitySheet::TITLE, "COMMUNITY", make<CommunitySheet>},
    {VisitSheet::TITLE, "VISITING", make<VisitSheet>},
    {TutorialSheet::TITLE, "FIELD ORIENTATION", make<TutorialSheet>},
};

}  // namespace

std::span<const SheetEntry> sheet_registry() {
    return SHEETS;
}

const SheetEntry* find_sheet(const std::string& title) {
    for (const SheetEntry& e : SHEETS)
        if (title == e.title) return &e;
    return nullptr;
}

}  // namespace velmora
