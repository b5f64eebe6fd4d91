#include <gtest/gtest.h>

#include "game/rules/decor_roles.hpp"

using velmora::json;

TEST(DecorRoles, FirstMatchingRowWins) {
    for (auto [item, role] : {std::pair<const char*, const char*>{"stone3", "bask"},
                              {"stone9", "bask"},
                              {"wood3", "bask"},
                              {"wood9", "bask"},
                              {"wood10", "bask"},
                              {"stone4", "cave"},
                              {"wood4", "cave"},
                              {"wood6", "cave"},
                              {"gear7", "cave"},
                              {"gear3", "flow"},
                              {"gear4", "flow"},
                              {"gear5", "flow"},
                              {"plant0", "grass"},
                              {"plant3", "grass"},
                              {"plant6", "bed"},
                              {"wood0", "root"},
                              {"wood11", "root"},
                              {"stone0", "bed"},
                              {"stone5", "bed"},
                              {"gear0", "inspect"},
                              {"study2", "inspect"},
                              {"food", "inspect"},
                              {"", "inspect"}})
        EXPECT_EQ(velmora::role(item), role) << item;
    EXPECT_EQ(velmora::STAGES, (std::vector<std::string>{"stone3", "stone9", "wood3", "wood9", "wood10"}));
}

TEST(DecorRoles, ArtworkMapsTimberAndHidesElseKeepsTheFallback) {
    for (auto [item, art] : {std::pair<const char*, const char*>{"wood3", "timber"},
                             {"wood9", "timber"},
                             {"wood10", "timber"},
                             {"wood4", "hide"},
                             {"stone4", "hide"},
                             {"wood0", "wood"},
                             {"stone3", "wood"},
                             {"gear4", "wood"}})
        EXPECT_EQ(velmora::artwork(item, "wood"), art) << item;
}

TEST(DecorRoles, DecorShowsItsTankTextureAndEveryGoodItsOwnPicture) {
    const json decor_rock = {{"use", "造景或生态建设"}, {"art", "rock"}};
    const json good_plant = {{"use", "日常投喂，补充饱食度"}, {"art", "plant"}};
    struct Case {
        const char* item;
        json record;
        const char* picture;
    };
    for (const auto& c : {Case{"gear5", decor_rock, "assets/art/decor/rock.webp"},
                          Case{"stone4", decor_rock, "assets/art/decor/hide.webp"},
                          Case{"wood3", json{{"use", "造景或生态建设"}, {"art", "wood"}}, "assets/art/decor/timber.webp"},
                          // a good's decor-looking art name does not make it a decor piece
                          Case{"food", good_plant, "assets/art/items/food.webp"},
                          Case{"study0", json{{"art", "plant"}}, "assets/art/items/study0.webp"},
                          // an item the catalog does not know (say, from a newer server) is no decor either
                          Case{"gear9", json(), "assets/art/items/gear9.webp"}})
        EXPECT_EQ(velmora::item_picture(c.item, c.record), c.picture) << c.item;
}

TEST(DecorRoles, PropSizeIsThePercentAsAFactor) {
    EXPECT_DOUBLE_EQ(velmora::prop_size(json::object()), 1.0);
    EXPECT_DOUBLE_EQ(velmora::prop_size(json{{"size_pct", 40}}), 0.4);
    EXPECT_DOUBLE_EQ(velmora::prop_size(json{{"size_pct", 150.0}}), 1.5);
    EXPECT_DOUBLE_EQ(velmora::prop_size(json{{"size_pct", 200}}), 2.0);
}

TEST(DecorRoles, PerspectiveEasesFromBackToFront) {
    for (auto [y, scale] :
         {std::pair{-1.0, 0.69}, {0.0, 0.69}, {0.24, 0.69}, {0.555, 0.915}, {0.87, 1.14}, {1.0, 1.14}})
        EXPECT_NEAR(velmora::perspective(y), scale, 1e-12) << y;
    // A smooth step: slow at both ends, so a quarter of the way gives less than a quarter of the range.
    EXPECT_NEAR(velmora::perspective(0.24 + 0.63 / 4), 0.69 + 0.45 * 0.15625, 1e-12);
    double previous = 0.0;
    for (double y = 0.2; y <= 0.9; y += 0.01) {
        EXPECT_GE(velmora::perspective(y), previous) << y;
        previous = velmora::perspective(y);
    }
}
