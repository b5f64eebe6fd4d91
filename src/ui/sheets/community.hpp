// The community sheet "好友与展览": the exhibitions, the saved exhibits, friends and the shared
// shoreline project, from the host's last reply of "/community". It keeps its tab and its page.
#pragma once

#include <string>

#include "ui/sheets/sheet.hpp"

namespace velmora {

class CommunitySheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Community;
    static constexpr const char* TITLE = "好友与展览";
    static constexpr int FRIENDS_PAGE = 4;
    std::string mode = "展览";
    int page = 0;

    void draw(const SheetContext& c, kit::Widget* body) override;
    void on_open(const SheetContext&) override { page = 0; }
    void set_mode(const SheetContext& c, const std::string& tab);
    // Opens the sheet and, signed in, reads the community afresh.
    static void open(const SheetContext& c);
};

}  // namespace velmora
