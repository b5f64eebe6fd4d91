// The journal tab's page (timeline paging, the newest photograph), the album with its one-entry
// photo cache, the tutorial, and the ways between them, as a player reaches them.
#include "sheets_fixture.hpp"
#include "ui/sheets/album.hpp"

#include <algorithm>
#include <fstream>

#include "ui/home.hpp"

namespace velmora::sheets_test {
namespace {

json entry(int i) {
    return {{"at", T0 - 3600 * i},
            {"title", "记录" + std::to_string(i)},
            {"body", "第 " + std::to_string(i) + " 条"},
            {"icon", "leaf"}};
}
json journal_of(int n) {
    json j = json::array();
    for (int i = 0; i < n; ++i) j.push_back(entry(i));
    return j;
}
json photo(const std::string& uid, const std::string& species, const std::string& region, std::int64_t at) {
    return {{"species", species}, {"at", at}, {"uid", uid}, {"region", region}};
}

class Journal : public SheetsTest {
protected:
    void show_journal(const std::function<void(json&)>& edit) {
        with_state(edit);
        main->go("手账");
        frame();
    }
    // The journal page's own arrows (icon only), anywhere on the page.
    kit::Button* arrow(const std::string& icon) {
        kit::Button* found = nullptr;
        walk(*main->frame, [&](kit::Widget& w) {
            if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->icon_id == icon && b->label.empty())
                found = b;
        });
        return found;
    }
    // The thin vertical threads between timeline discs, inside the panel headed "最近记录".
    int threads() {
        auto heading = with_text("最近记录");
        if (heading.empty()) return -1;
        int n = 0;
        walk(*heading[0]->parent(), [&](kit::Widget& w) {
            if (dynamic_cast<kit::Panel*>(&w) && w.rect().w == 1 && w.rect().h > 20) ++n;
        });
        return n;
    }
    // A real JPEG of the given colour where the game keeps the photo of `record`.
    void photo_file(const json& record, std::uint8_t shade) {
        kit::Image img;
        img.width = 64, img.height = 48;
        img.rgba.assign(std::size_t(64 * 48 * 4), shade);
        fs::create_directories(session->photos_dir());
        ASSERT_TRUE(img.save_jpeg(session->photos_dir() + "/" + pages::photo_name(*session, record), 90));
    }
    // The photographs the open sheet's body shows (icons excepted).
    std::vector<kit::Picture*> all_pictures() {
        std::vector<kit::Picture*> out;
        if (!main->built.modal_body) return out;
        walk(*main->built.modal_body, [&](kit::Widget& w) {
            if (auto* p = dynamic_cast<kit::Picture*>(&w); p && p->icon_id.empty()) out.push_back(p);
        });
        return out;
    }
    std::string photo_path(const json& record) {
        return session->photos_dir() + "/" + pages::photo_name(*session, record);
    }
};

TEST_F(Journal, AnEmptyJournalIsPageOneOfOneWithTheFirstPageTexts) {
    show_journal([](json& s) { s["journal"] = json::array(); });
    EXPECT_TRUE(shows("1 / 1"));
    EXPECT_TRUE(shows("手账的第一页"));
    EXPECT_TRUE(shows("领养伙伴，或去自然世界记录一次观察，这里便会留下第一条记录。"));
    for (const char* icon : {"left", "right"}) {
        tap(arrow(icon));
        EXPECT_TRUE(shows("1 / 1")) << icon;
    }
    EXPECT_EQ(kind(arrow("left")), "plain");
}

TEST_F(Journal, SixEntriesMakeTwoPagesAndTheSecondHasOneEntryWithoutAThread) {
    show_journal([](json& s) { s["journal"] = journal_of(6); });
    EXPECT_TRUE(shows("1 / 2"));
    EXPECT_TRUE(shows("记录0"));
    EXPECT_TRUE(shows("记录4"));
    EXPECT_FALSE(shows("记录5"));
    EXPECT_EQ(threads(), 4);  // between five discs
    EXPECT_TRUE(shows(SheetParts::date(T0)));
    EXPECT_TRUE(shows("第 0 条"));

    tap(arrow("right"));
    EXPECT_TRUE(shows("2 / 2"));
    EXPECT_TRUE(shows("记录5"));
    EXPECT_FALSE(shows("记录0"));
    EXPECT_EQ(threads(), 0);
    tap(arrow("right"));
    EXPECT_TRUE(shows("1 / 2"));
    tap(arrow("left"));
    EXPECT_TRUE(shows("2 / 2"));  // and back the other way
}

TEST_F(Journal, ThePageSurvivesTabChangesAndIsClampedWhenEntriesAreDropped) {
    show_journal([](json& s) { s["journal"] = journal_of(15); });
    tap(arrow("left"));
    ASSERT_TRUE(shows("3 / 3"));
    main->go("龟房");
    frame();
    main->open_sheet(SheetId::Care);
    frame();
    main->close_sheet();
    main->go("手账");
    frame();
    EXPECT_TRUE(shows("3 / 3"));
    EXPECT_TRUE(shows("记录10"));

    state()["journal"] = journal_of(7);
    main->schedule();
    frame();
    EXPECT_TRUE(shows("2 / 2"));
    EXPECT_TRUE(shows("记录6"));
}

TEST_F(Journal, WithoutPhotosTheRightPanelInvitesTheFirstOne) {
    show_journal([](json& s) { s["photos"] = json::array(); });
    EXPECT_TRUE(shows("影像收藏"));
    EXPECT_TRUE(shows("在龟房或自然世界点“留影”，把当时的水光和伙伴收入手账。"));
    bool mat = false;
    walk(*main->frame, [&](kit::Widget& w) { mat = mat || std::string(w.type_name()) == "specimen_mat"; });
    EXPECT_TRUE(mat);
    EXPECT_EQ(button("查看 0 张影像"), nullptr);
}

TEST_F(Journal, TheNewestPhotoShowsItsCaptionAndDateAndLeadsToTheAlbum) {
    const json newest = photo("u2", "N01", "荷塘湿地", T0 - 60);
    show_journal([&](json& s) {
        s["photos"] = json::array({newest, photo("u1", "N03", "溪流石滩", T0 - 86400)});
    });
    // Its file is on another device: the caption and date stand without a picture.
    EXPECT_TRUE(shows("荷塘湿地  ·  中华草龟"));
    EXPECT_TRUE(shows(SheetParts::date(T0 - 60)));
    int pictures_in_right_panel = 0;
    walk(*main->frame, [&](kit::Widget& w) {
        if (auto* p = dynamic_cast<kit::Picture*>(&w); p && p->fit == kit::Fit::Cover)
            ++pictures_in_right_panel;
    });
    EXPECT_EQ(pictures_in_right_panel, 0);
    int empty_frames = 0;
    walk(*main->frame, [&](kit::Widget& w) {
        if (auto* p = dynamic_cast<kit::Panel*>(&w); p && p->clip && p->rect().w == 272) ++empty_frames;
    });
    EXPECT_EQ(empty_frames, 0) << "no pale box where the missing picture would be, as in the album";

    photo_file(newest, 120);
    main->schedule();
    frame();
    kit::Picture* shown = nullptr;
    walk(*main->frame, [&](kit::Widget& w) {
        if (auto* p = dynamic_cast<kit::Picture*>(&w); p && p->fit == kit::Fit::Cover) shown = p;
    });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rect().w, 272);
    EXPECT_EQ(shown->fit, kit::Fit::Cover);

    kit::Button* view = nullptr;
    walk(*main->frame, [&](kit::Widget& w) {
        if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->label == "查看 2 张影像") view = b;
    });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(kind(view), "primary");
    EXPECT_EQ(view->icon_id, "camera");
    sheets().sheet<AlbumSheet>().page = 1;
    tap(view);
    EXPECT_EQ(main->view_state().opened, SheetId::Album);
    EXPECT_EQ(sheets().sheet<AlbumSheet>().page, 0);
    EXPECT_TRUE(shows("荷塘湿地  ·  中华草龟"));
}

TEST_F(Journal, TheFriendsButtonUnderThePanelsOpensTheCommunity) {
    show_journal([](json&) {});
    kit::Button* social = nullptr;
    walk(*main->frame, [&](kit::Widget& w) {
        if (auto* b = dynamic_cast<kit::Button*>(&w); b && b->label == "好友与展览") social = b;
    });
    ASSERT_NE(social, nullptr);
    EXPECT_EQ(kind(social), "outlined");
    EXPECT_EQ(social->icon_id, "users");
    tap(social);
    EXPECT_EQ(main->view_state().opened, SheetId::Community);
    EXPECT_EQ(transport->sent, 0);  // offline: the notice, and nothing is asked of the server
}

// ---- album ------------------------------------------------------------------------------------

class Album : public Journal {
protected:
    const json a = photo("a", "N01", "荷塘湿地", T0 - 10);
    const json b = photo("b", "N03", "溪流石滩", T0 - 20);
    const json c = photo("c", "N02", "山涧", T0 - 30);
    void open_album(bool files) {
        if (files) {
            photo_file(a, 60);
            photo_file(b, 120);
            photo_file(c, 180);
        }
        with_state([&](json& s) { s["photos"] = json::array({a, b, c}); });
        main->open_sheet(AlbumSheet::ID);
        frame();
    }
    kit::Button* album_arrow(const std::string& icon) {
        auto all = icon_buttons(icon);
        return all.empty() ? nullptr : all.back();
    }
};

TEST_F(Album, OpensOnTheNewestAndItsArrowsWrapOnePhotoAtATime) {
    open_album(false);
    EXPECT_TRUE(shows("1 / 3 页"));
    EXPECT_TRUE(shows("荷塘湿地  ·  中华草龟"));
    tap(album_arrow("left"));
    EXPECT_TRUE(shows("3 / 3 页"));
    EXPECT_TRUE(shows("山涧  ·  " + as_text(get(session->rules.species_record("N02"), "chinese_name"))));
    tap(album_arrow("right"));
    EXPECT_TRUE(shows("1 / 3 页"));
    tap(album_arrow("right"));
    EXPECT_TRUE(shows("溪流石滩  ·  " + as_text(get(session->rules.species_record("N03"), "chinese_name"))));
}

TEST_F(Album, APhotoWithoutItsFileShowsTheSynchronisedRecordText) {
    open_album(false);
    EXPECT_TRUE(shows("影像记录已同步，原图保存在拍摄设备。"));
    EXPECT_TRUE(all_pictures().empty());
}

TEST_F(Album, AnEmptyAlbumLeavesTheBodyEmpty) {
    with_state([](json& s) { s["photos"] = json::array(); });
    main->open_sheet(AlbumSheet::ID);
    frame();
    EXPECT_EQ(main->view_state().opened, SheetId::Album);
    EXPECT_EQ(body_children(), 0u);
}

TEST_F(Album, EachPhotoIsDecodedOncePerSwitchAndNotAgainWhileItStays) {
    open_album(true);
    ASSERT_EQ(all_pictures().size(), 1u);
    const std::shared_ptr<kit::Texture> first = sheets().photo_cache().texture;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sheets().photo_cache().path, photo_path(a));
    EXPECT_EQ(first->width(), 64);

    // The file on disk no longer decodes: a rebuild that read it again would lose the picture.
    {
        std::ofstream broken(photo_path(a), std::ios::binary | std::ios::trunc);
        broken << "not a jpeg";
    }
    for (int i = 0; i < 3; ++i) {
        main->schedule();
        frame();
    }
    EXPECT_EQ(sheets().photo_cache().texture, first);
    ASSERT_EQ(all_pictures().size(), 1u);

    tap(album_arrow("right"));
    EXPECT_EQ(sheets().photo_cache().path, photo_path(b));
    EXPECT_NE(sheets().photo_cache().texture, first);
    // Back to the broken file: no picture, and the cache keeps what it held.
    const std::shared_ptr<kit::Texture> second = sheets().photo_cache().texture;
    tap(album_arrow("left"));
    EXPECT_TRUE(all_pictures().empty());
    EXPECT_TRUE(shows("影像记录已同步，原图保存在拍摄设备。"));
    EXPECT_EQ(sheets().photo_cache().texture, second);
    EXPECT_EQ(sheets().photo_cache().path, photo_path(b));
}

TEST_F(Album, ThePictureIsFittedWholeAboveTheCaption) {
    open_album(true);
    auto pictures = all_pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->fit, kit::Fit::Contain);
    const kit::Rect r = in_body(pictures[0]);
    EXPECT_NEAR(r.x + r.w / 2, 415, 1);
    kit::Widget* caption = with_text("荷塘湿地  ·  中华草龟", main->built.modal_body).at(0);
    EXPECT_LE(r.bottom(), in_body(caption).y + 1);
}

// ---- tutorial ---------------------------------------------------------------------------------

TEST_F(SheetsTest, TheTutorialFromThePreferencesShowsFiveStepsAndLeadsHome) {
    main->go("图鉴");
    frame();
    open("设置");
    press("新手指引");
    EXPECT_EQ(main->view_state().opened, SheetId::Tutorial);
    const std::vector<std::string> titles = {"选择伙伴", "投喂与观察", "布置生态缸", "走进自然", "带回龟房"};
    std::vector<float> ys;
    for (const std::string& t : titles) {
        auto found = with_text(t, main->built.modal_body);
        ASSERT_EQ(found.size(), 1u) << t;
        ys.push_back(in_body(found[0]).y);
    }
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_NEAR(ys[i] - ys[i - 1], 76, 0.5) << titles[i];
    std::vector<std::string> icons;
    walk(*main->built.modal_body, [&](kit::Widget& w) {
        if (auto* p = dynamic_cast<kit::Picture*>(&w); p && !p->icon_id.empty()) icons.push_back(p->icon_id);
    });
    for (const char* icon : {"turtle", "feed", "plant", "compass", "craft"})
        EXPECT_NE(std::find_if(icons.begin(), icons.end(), [&](const std::string& id) { return id == icon; }),
                  icons.end())
            << icon;

    kit::Button* home = button("返回龟房");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(kind(home), "primary");
    EXPECT_EQ(home->icon_id, "home");
    tap(home);
    EXPECT_EQ(main->view_state().opened, std::nullopt);
    EXPECT_EQ(main->view_state().tab, "龟房");
}

}  // namespace
}  // namespace velmora::sheets_test
