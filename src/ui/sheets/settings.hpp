// The preferences sheet "设置": sound and animation, the ways to the tutorial, the community and the
// credits, and the account (sign in, or who is signed in: sign out here or everywhere, change the
// password).
#pragma once

#include "ui/sheets/sheet.hpp"

namespace velmora {

class SettingsSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Settings;
    static constexpr const char* TITLE = "设置";
    void draw(const SheetContext& c, kit::Widget* body) override;
};

}  // namespace velmora
