// Every sheet the main screen can open: its title (the name it is opened by and shows), its English
// caption and how to make it. Adding a sheet is one file pair and one line in registry.cpp.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "ui/sheets/sheet.hpp"

namespace velmora {

struct SheetEntry {
    const char* title;
    const char* caption;
    std::unique_ptr<Sheet> (*make)();
};

std::span<const SheetEntry> sheet_registry();
// The entry of a title, null when no sheet has it.
const SheetEntry* find_sheet(const std::string& title);

}  // namespace velmora
