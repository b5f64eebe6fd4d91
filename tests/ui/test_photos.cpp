// Photos and the focus view: the file name (owner hash, uid, species), the crop of the drawn window
// to the scene, the "photo" action and the JPEG it leaves, the failure paths and their toasts, and
// the focus view's floating buttons.
#include "pages_fixture.hpp"

#include <fstream>

namespace velmora::testing_pages {
namespace {

TEST(PhotoName, OwnerHashIsFnv1aOfTheUtf8Name) {
    // Published FNV-1a 32-bit test vectors, and a Chinese name hashed by its UTF-8 bytes.
    EXPECT_EQ(pages::name_hash(""), 2166136261u);
    EXPECT_EQ(pages::name_hash("a"), 0xe40c292cu);
    EXPECT_EQ(pages::name_hash("foobar"), 0xbf9cf968u);
    EXPECT_EQ(pages::name_hash("龟"), pages::name_hash("\xe9\xbe\x9f"));
    EXPECT_NE(pages::name_hash("turtle_fan"), pages::name_hash("turtle_fan2"));
}

TEST(CropRect, ScalesWindowUnitsToImagePixelsAndCutsToTheImage) {
    const kit::Vec2 window{1280, 720};
    EXPECT_EQ(pages::crop_rect({54, 226.5f, 1335, 624}, {1920, 1080}, {1920, 1080}),
              (kit::Rect{54, 227, 1335, 624}));
    EXPECT_EQ(pages::crop_rect({100, 50, 200, 100}, window, {2560, 1440}), (kit::Rect{200, 100, 400, 200}))
        << "a high-density drawable has twice the pixels";
    EXPECT_EQ(pages::crop_rect({1200, 700, 200, 100}, window, window), (kit::Rect{1200, 700, 80, 20}))
        << "cut to the image";
    EXPECT_EQ(pages::crop_rect({1300, 0, 100, 100}, window, window), kit::Rect{}) << "nothing left";
    EXPECT_EQ(pages::crop_rect({0, 0, 100, 100}, window, {0, 0}), kit::Rect{}) << "no image";
}

class Photos : public Pages {
protected:
    // A window image in a single colour, the size of the window.
    kit::Image window_image() {
        kit::Image img;
        img.width = int(ui.window_size().x);
        img.height = int(ui.window_size().y);
        img.rgba.assign(std::size_t(img.width) * std::size_t(img.height) * 4, 200);
        return img;
    }
    fs::path photo_file(const json& record) {
        return fs::path(session->photos_dir()) / pages::photo_name(*session, record);
    }
};

TEST_F(Photos, NamesLocalAndOnlinePhotosTheSameWayEveryTime) {
    serve();
    start();
    const json record{{"species", "N01"}, {"at", T0}, {"uid", "0123456789abcdef"}, {"region", "龟房"}};
    EXPECT_EQ(pages::photo_name(*session, record), "local_0123456789abcdef_N01.jpg");
    EXPECT_EQ(pages::photo_name(*session, json{{"species", "R02"}, {"at", double(T0)}}),
              "local_" + std::to_string(T0) + "_R02.jpg")
        << "without uid the time, as a whole number";
    sign_in("turtle_fan");
    const std::string owner = std::to_string(pages::name_hash("turtle_fan"));
    EXPECT_EQ(pages::photo_name(*session, record), owner + "_0123456789abcdef_N01.jpg");
}

TEST_F(Photos, RecordTextCannotLeadTheFileOutOfThePhotoDirectory) {
    // Online the records come from the server: a uid or species with path characters stays a
    // plain file name inside the photos directory.
    start();
    for (const auto& [uid, species] : {std::pair{"../../x", "N01"}, {"0123456789abcdef", "../N01"},
                                       {"a/b\\c", "C:N01"}, {"..", ".."}}) {
        const std::string name = pages::photo_name(*session, json{{"species", species}, {"uid", uid}, {"at", T0}});
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
        EXPECT_EQ(fs::path(name).filename().string(), name);
    }
}

TEST_F(Photos, NoTurtleInTheTankMeansNoPhoto) {
    start();
    tap(button("留影"));
    EXPECT_EQ(toast(), "领养伙伴后就可以为它拍照");
    EXPECT_TRUE(device.captures.empty()) << "nothing waits for a frame";
    EXPECT_TRUE(state()["photos"].empty());
}

TEST_F(Photos, APhotoCropsTheSceneAfterTheNextFrameAndKeepsItAsJpeg) {
    start();
    adopt();
    tap(button("留影"));
    ASSERT_EQ(device.captures.size(), 1u);
    EXPECT_TRUE(state()["photos"].empty()) << "nothing is sent before the frame is drawn";
    const kit::Rect scene = main->habitat->window_rect();
    device.drawn(window_image());

    ASSERT_EQ(state()["photos"].size(), 1u);
    const json record = state()["photos"][0];
    EXPECT_EQ(as_text(record["species"]), "N01");
    EXPECT_EQ(as_text(record["region"]), "龟房");
    const fs::path file = photo_file(record);
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(file.parent_path().filename(), "photos");
    auto saved = kit::Image::load(file.string());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width, int(std::lround(scene.right())) - int(std::lround(scene.x)));
    EXPECT_EQ(saved->height, int(std::lround(scene.bottom())) - int(std::lround(scene.y)));
    EXPECT_EQ(main->last_message, "照片已收入生活手账");

    // A second photo of the same species gets another file.
    tap(button("留影"));
    device.drawn(window_image());
    ASSERT_EQ(state()["photos"].size(), 2u);
    EXPECT_NE(photo_file(state()["photos"][0]), photo_file(state()["photos"][1]));
    EXPECT_TRUE(fs::is_regular_file(photo_file(state()["photos"][0])));
}

TEST_F(Photos, OnTheNatureTabThePlaceIsTheRegion) {
    start();
    main->go("自然");
    rebuild();
    state()["region"] = 2;
    tap(button("留影"));
    device.drawn(window_image());
    ASSERT_EQ(state()["photos"].size(), 1u);
    EXPECT_EQ(as_text(state()["photos"][0]["species"]), "N04");
    EXPECT_EQ(as_text(state()["photos"][0]["region"]), pages::region_name(*session));
}

TEST_F(Photos, NoWindowImageSendsNothingAndSaysNothing) {
    start();
    adopt();
    main->last_message.clear();
    pages::snap_photo(*main);
    device.drawn(std::nullopt);
    pages::snap_photo(*main);
    device.drawn(kit::Image{});
    EXPECT_TRUE(state()["photos"].empty());
    EXPECT_EQ(main->last_message, "");
}

TEST_F(Photos, ARefusedPhotoLeavesNoFile) {
    start();
    adopt();
    pages::snap_photo(*main);
    device.drawn(window_image());
    ASSERT_EQ(state()["photos"].size(), 1u);
    const fs::path earlier = photo_file(state()["photos"][0]);
    fs::remove(earlier);
    // A watched species the rules do not know: the "photo" action is refused.
    state()["active"] = "X99";
    main->last_message.clear();
    pages::snap_photo(*main);
    device.drawn(window_image());
    EXPECT_EQ(state()["photos"].size(), 1u);
    EXPECT_TRUE(fs::is_empty(session->photos_dir())) << "nothing written, not even over the earlier record";
    EXPECT_EQ(main->last_message, "") << "sent without toast, and nothing kept to announce";
}

TEST_F(Photos, AFileThatCannotBeWrittenKeepsTheRecordAndSaysSo) {
    start();
    adopt();
    // A plain file where the photo directory should be.
    std::ofstream(session->photos_dir()) << "in the way";
    pages::snap_photo(*main);
    device.drawn(window_image());
    ASSERT_EQ(state()["photos"].size(), 1u) << "the observation is recorded all the same";
    EXPECT_EQ(main->last_message, "观察已记入手账，照片文件未能保存");
}

TEST_F(Photos, FocusViewFillsTheFrameWithFloatingButtons) {
    start({2400, 1080});
    adopt();
    tap(focus_button());
    EXPECT_TRUE(main->view_state().focus_view);
    rebuild();
    EXPECT_EQ(design_rect(main->habitat), (kit::Rect{0, 0, 1600, 720}));
    EXPECT_FALSE(shows("我的龟房")) << "no header or headline";
    for (const char* text : {"返回", "留影"}) {
        ASSERT_NE(button(text), nullptr) << text;
        EXPECT_EQ(kind(button(text)), "glass") << text;
    }
    kit::Button* minus = icon_button("minus");
    kit::Button* plus = icon_button("plus");
    ASSERT_NE(minus, nullptr);
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(kind(plus), "glass");
    EXPECT_LT(design_rect(minus).x, design_rect(plus).x);
    EXPECT_GT(design_rect(button("留影")).y, 600) << "at the bottom right";

    // A photo here covers the whole frame.
    tap(button("留影"));
    const kit::Rect scene = main->habitat->window_rect();
    EXPECT_EQ(scene, main->frame->window_rect());
    device.drawn(window_image());
    auto saved = kit::Image::load(photo_file(state()["photos"][0]).string());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width, 2400);
    EXPECT_EQ(saved->height, 1080);

    tap(button("返回"));
    EXPECT_FALSE(main->view_state().focus_view);
}

TEST_F(Photos, FocusZoomButtonsStepAndStopAtTheViewLimits) {
    start();
    adopt();
    main->toggle_focus();
    rebuild();
    ASSERT_NE(habitat(), nullptr);
    kit::Button* plus = icon_button("plus");
    kit::Button* minus = icon_button("minus");
    ASSERT_NE(plus, nullptr);
    ASSERT_NE(minus, nullptr);
    struct Case {
        double from;
        kit::Button* button;
        double to;
    };
    for (const Case& c : {Case{1.0, plus, 1.18}, Case{1.6, plus, 1.65}, Case{1.3, minus, 1.12}, Case{1.1, minus, 1.0}}) {
        habitat()->set_zoom(c.from);
        tap(c.button);
        EXPECT_NEAR(habitat()->zoom(), c.to, 1e-9) << c.from;
    }
}

TEST_F(Photos, FocusViewOnlyOnTheSceneTabsAndLeftByAnyTabChange) {
    start();
    adopt();
    main->toggle_focus();
    rebuild();
    EXPECT_TRUE(shows("返回"));
    main->go("自然");
    rebuild();
    EXPECT_FALSE(main->view_state().focus_view) << "a tab change leaves it";
    EXPECT_TRUE(shows("自然生态世界"));
    // The flag means nothing on the guide and journal tabs.
    main->go("图鉴");
    {
        ViewState view = main->view_state();
        view.focus_view = true;
        main->restore(view);
    }
    rebuild();
    EXPECT_TRUE(shows("龟类图鉴"));
    EXPECT_FALSE(shows("返回"));
}

}  // namespace
}  // namespace velmora::testing_pages
