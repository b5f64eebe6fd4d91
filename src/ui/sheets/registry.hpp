// Every sheet the main screen can open: its identity, the title it shows, its English caption and
// how to make it. Adding a sheet is one file pair and one line in registry.cpp.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ui/sheets/sheet.hpp"

namespace velmora {

struct SheetEntry {
    SheetId id;
    const char* title;
    const char* caption;
    std::unique_ptr<Sheet> (*make)();
};

std::span<const SheetEntry> sheet_registry();
const SheetEntry& sheet_entry(SheetId id);
// The sheet that shows a title, for the driver and tests that name sheets as the player sees them.
std::optional<SheetId> sheet_titled(const std::string& title);

}  // namespace velmora
