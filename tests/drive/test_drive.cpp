// velmora-drive end to end: the real game at the window sizes of the scaling table, checked in its
// widget tree and its pixels, and the driver's failures, which must name the script line. The game
// runs on the offscreen video driver (real GL through EGL, no display needed).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/rules/json.hpp"
#include "kit/texture.hpp"

namespace fs = std::filesystem;
using velmora::json;

namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the script into `dir` and runs the driver on it with its outputs in `dir`.
Outcome drive(const fs::path& dir, const std::string& script) {
    fs::create_directories(dir);
    fs::path file = dir / "script.drive";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << script;
    fs::path err = dir / "stderr.txt";
    std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(VELMORA_DRIVE_EXE) +
                      "' --out '" + dir.string() + "' '" + file.string() + "' 2> '" + err.string() + "'";
    int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = slurp(err);
    return r;
}

// The first node in the tree (depth first) with this type and text.
const json* find(const json& node, const std::string& type, const std::string& text) {
    if (node.value("type", "") == type && node.value("text", "") == text) return &node;
    if (node.contains("children"))
        for (const json& c : node["children"])
            if (const json* f = find(c, type, text)) return f;
    return nullptr;
}

std::array<int, 3> pixel(const kit::Image& img, int x, int y) {
    const std::uint8_t* p = img.rgba.data() + (std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4;
    return {p[0], p[1], p[2]};
}

bool near(std::array<int, 3> got, std::array<int, 3> want) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 3) return false;
    return true;
}

const std::array<int, 3> WINDOW_CLEAR{246, 244, 233};  // what shows outside the frame
const std::array<int, 3> HEADER_WHITE{255, 252, 242};  // the header band, WHITE

}  // namespace

TEST(Drive, TheFrameFollowsTheScalingTableInTreeAndPixels) {
    struct Case {
        int w, h;
        float scale, width_ui, frame_x, frame_y;
    };
    const Case cases[] = {
        {1920, 1080, 1.5f, 1280, 0, 0},
        {2400, 1080, 1.5f, 1600, 0, 0},
        {3840, 1080, 1.5f, 1720, 630, 0},
        {1280, 1024, 1.0f, 1280, 0, 152},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(name);
        const fs::path dir = fs::path(VELMORA_DRIVE_OUT) / name;
        Outcome r = drive(dir, "size " + std::to_string(c.w) + " " + std::to_string(c.h) +
                                   "\nclock 1767225600\nstart\ntree tree.json\nshot shot.png\n");
        ASSERT_EQ(r.status, 0) << r.err;

        json tree = json::parse(slurp(dir / "tree.json"));
        EXPECT_FLOAT_EQ(tree["scale"].get<float>(), c.scale);
        EXPECT_FLOAT_EQ(tree["width_ui"].get<float>(), c.width_ui);
        EXPECT_FLOAT_EQ(tree["frame"][0].get<float>(), c.frame_x);
        EXPECT_FLOAT_EQ(tree["frame"][1].get<float>(), c.frame_y);
        EXPECT_FLOAT_EQ(tree["frame"][2].get<float>(), c.width_ui * c.scale);
        EXPECT_FLOAT_EQ(tree["frame"][3].get<float>(), 720 * c.scale);

        // The tabs in design units: 99 wide, 111 apart, the first at width_ui / 2 - 224.
        const char* tabs[] = {"龟房", "自然", "图鉴", "手账"};
        for (int i = 0; i < 4; ++i) {
            const json* b = find(tree["root"], "button", tabs[i]);
            ASSERT_NE(b, nullptr) << tabs[i];
            EXPECT_NEAR((*b)["rect"][0].get<double>(), c.width_ui / 2 - 224 + 111 * i, 0.01) << tabs[i];
            EXPECT_NEAR((*b)["rect"][2].get<double>(), 99, 0.01) << tabs[i];
            EXPECT_EQ((*b)["kind"], i == 0 ? "active" : "plain") << tabs[i];
        }
        const json* title = find(tree["root"], "label", "我的龟房");
        ASSERT_NE(title, nullptr);
        EXPECT_NEAR((*title)["rect"][0].get<double>(), 36, 0.01);

        auto img = kit::Image::load((dir / "shot.png").string());
        ASSERT_TRUE(img);
        ASSERT_EQ(img->width, c.w);
        ASSERT_EQ(img->height, c.h);
        // Inside the frame's header band, just below the top edge, at the frame's middle.
        const int mid_x = int(c.frame_x + c.width_ui * c.scale / 2);
        EXPECT_TRUE(near(pixel(*img, mid_x + 2, int(c.frame_y + 3 * c.scale)), HEADER_WHITE));
        if (c.frame_x > 0) {
            EXPECT_TRUE(near(pixel(*img, int(c.frame_x / 2), 20), WINDOW_CLEAR)) << "band left of the frame";
            EXPECT_TRUE(near(pixel(*img, c.w - int(c.frame_x / 2), 20), WINDOW_CLEAR))
                << "band right of the frame";
        }
        if (c.frame_y > 0) {
            EXPECT_TRUE(near(pixel(*img, mid_x, int(c.frame_y / 2)), WINDOW_CLEAR)) << "band above the frame";
            EXPECT_TRUE(near(pixel(*img, mid_x, c.h - int(c.frame_y / 2)), WINDOW_CLEAR))
                << "band below the frame";
        }
    }
}

TEST(Drive, FailuresNameTheScriptLineAndStopTheRun) {
    struct Case {
        const char* name;
        std::string script;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"expect", "size 1280 720\nstart\n# a comment\nexpect-text \"没有这段文字\"\nshot never.png\n", 1,
         "script.drive:4: expect-text: no visible widget has the text \"没有这段文字\""},
        {"expect-no", "start\nexpect-no-text \"我的龟房\"\n", 1, "script.drive:2: expect-no-text:"},
        {"click", "start\nclick \"不存在的按钮\"\n", 1, "script.drive:2: click: no visible, enabled widget"},
        {"unknown", "start\nfly away\n", 1, "script.drive:2: fly: unknown command"},
        {"order", "start\nclock 5\n", 1, "script.drive:2: clock: must come before start"},
        {"early", "frames 3\n", 1, "script.drive:1: frames: needs the game started"},
        {"toast", "start\nexpect-toast \"已投下龟粮\"\n", 1,
         "script.drive:2: expect-toast: no toast is shown"},
        {"resize", "start\nsize 1600 900\n", 77, "offscreen video driver cannot resize"},
        {"quote", "start\nclick \"open\n", 1, "line 2: a quote is not closed"},
        {"field", "start\nexpect-field \"无此字段\" \"\" 0\n", 1,
         "script.drive:2: expect-field: no visible text field has the placeholder"},
        {"rect", "start\nexpect-rect \"我的龟房\" 0 0 10 10\n", 1,
         "script.drive:2: expect-rect: \"我的龟房\" lies at 36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::path(VELMORA_DRIVE_OUT) / "failures" / c.name;
        Outcome r = drive(dir, c.script);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(fs::path(VELMORA_DRIVE_OUT) / "failures" / "expect" / "never.png"))
        << "nothing after the failing line runs";
}

TEST(Drive, WritesTheStateAndAcceptsASaveAndTheAndroidPlatform) {
    const fs::path dir = fs::path(VELMORA_DRIVE_OUT) / "state";
    fs::create_directories(dir);
    std::ofstream(dir / "save.json") << R"({"v": 2, "created": 1767225600, "tc": 4321, "tanks": {"pond": []},
        "habitat": "pond", "slot": "pond", "region": 0, "active": "", "turtles": {}})";
    Outcome r =
        drive(dir, "clock 1767225600\nsave save.json\nstart\nexpect-text \"4,321 TC\"\nstate state.json\n");
    ASSERT_EQ(r.status, 0) << r.err;
    json state = json::parse(slurp(dir / "state.json"));
    EXPECT_EQ(state["tc"], 4321);
    EXPECT_EQ(state["created"], 1767225600);

    Outcome gate =
        drive(dir / "android", "platform Android\nstart\nexpect-text \"欢迎回来\"\nstate gate.json\n");
    ASSERT_EQ(gate.status, 0) << gate.err;
    EXPECT_EQ(slurp(dir / "android" / "gate.json"), "{}\n") << "gate mode holds no state";
}

// In the drawn settings sheet, every button with an icon and a label shows them as one group: the
// icon 8 units before the first glyph, the group centred between the button's edges.
TEST(Drive, ButtonIconsSitBeforeTheirLabelsInACentredGroup) {
    const fs::path dir = fs::path(VELMORA_DRIVE_OUT) / "button_icons";
    Outcome r = drive(dir, "size 2400 1080\nclock 1767225600\nstart\nclick-at 1542 34\n"
                           "expect-text \"PREFERENCES\"\ntree tree.json\nshot shot.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const json tree = json::parse(slurp(dir / "tree.json"));
    auto img = kit::Image::load((dir / "shot.png").string());
    ASSERT_TRUE(img);
    const float scale = tree["scale"].get<float>();
    const float fx = tree["frame"][0].get<float>(), fy = tree["frame"][1].get<float>();

    for (const char* label : {"登录或注册", "新手指引", "好友与展览", "已关闭"}) {
        SCOPED_TRACE(label);
        const json* b = find(tree["root"], "button", label);
        ASSERT_NE(b, nullptr);
        const json& rect = (*b)["rect"];
        const int left = int(std::lround(fx + rect[0].get<float>() * scale));
        const int right = int(std::lround(fx + (rect[0].get<float>() + rect[2].get<float>()) * scale));
        const int mid = int(std::lround(fy + (rect[1].get<float>() + rect[3].get<float>() / 2) * scale));
        // Columns that hold any of the content's colour across the middle band, inside the border.
        const std::array<int, 3> fill = pixel(*img, left + 6, mid);
        std::vector<int> ink;
        for (int x = left + 4; x < right - 4; ++x) {
            for (int y = mid - 8; y <= mid + 8; ++y) {
                const auto p = pixel(*img, x, y);
                if (std::abs(p[0] - fill[0]) + std::abs(p[1] - fill[1]) + std::abs(p[2] - fill[2]) > 90) {
                    ink.push_back(x);
                    break;
                }
            }
        }
        ASSERT_GE(ink.size(), 20u);
        // The icon is the first run of ink; the widest blank after it is the gap to the text.
        int gap = 0;
        for (std::size_t i = 1; i < ink.size() && ink[i] - ink[0] < int(40 * scale); ++i)
            gap = std::max(gap, ink[i] - ink[i - 1] - 1);
        EXPECT_NEAR(gap, 8 * scale, 6) << "between the icon and the text, in pixels";
        EXPECT_NEAR(ink.front() - left, right - 1 - ink.back(), 6) << "the group is centred";
    }
}
