// The research sheet "研究": the ecology tasks (claimable first), the conservation projects and the
// daily material study. It keeps its tab and its page.
#pragma once

#include <string>

#include "game/rules/json.hpp"
#include "ui/sheets/sheet.hpp"

namespace velmora {

class ResearchSheet final : public Sheet {
public:
    static constexpr SheetId ID = SheetId::Research;
    static constexpr const char* TITLE = "研究";
    std::string mode = "生态任务";
    int page = 0;

    void draw(const SheetContext& c, kit::Widget* body) override;
    void on_open(const SheetContext&) override { page = 0; }
    void set_mode(const SheetContext& c, const std::string& tab);
    // 0 claimable, 1 in progress, 2 claimed: the order of the task list.
    static int rank_task(const json& state, const json& task);
};

}  // namespace velmora
