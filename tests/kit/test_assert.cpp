// Misuse of the kit's interfaces is loud in development builds: the check names the call, the
// default hook stops the program, and a hook of the caller's sees the message instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/assert.hpp"
#include "kit/widget.hpp"

namespace {

std::vector<std::string> seen;

void record(const char* message, const char*, int) { seen.emplace_back(message); }

// Installs the recording hook for one test and puts the previous one back.
class Recording : public ::testing::Test {
protected:
    kit::AssertHook previous = nullptr;
    void SetUp() override {
        seen.clear();
        previous = kit::set_assert_hook(record);
    }
    void TearDown() override { kit::set_assert_hook(previous); }
};

}  // namespace

#if VELMORA_DEV_BUILD

TEST(KitAssert, TheDefaultHookNamesTheCallAndStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(VELMORA_ASSERT(1 + 1 == 3, "sum() went wrong: check the addends"),
                 "sum\\(\\) went wrong: check the addends");
}

TEST_F(Recording, MovingADetachedWidgetOrToNoParentIsReported) {
    kit::Widget root;
    kit::Widget* child = root.attach(std::make_unique<kit::Widget>());
    kit::Widget* grandchild = child->attach(std::make_unique<kit::Widget>());

    kit::Widget loose;
    loose.move_to(&root);
    child->move_to(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find("move_to() on a detached widget"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find("move_to(nullptr)"), std::string::npos) << seen[1];
    // The tree is as it was: the checks report, the calls still refuse.
    EXPECT_EQ(child->parent(), &root);
    EXPECT_EQ(grandchild->parent(), child);

    child->move_to(&root);
    EXPECT_EQ(seen.size(), 2u) << "a move within the tree is no misuse";
}

#endif

TEST_F(Recording, AHookCanBeSwappedAndTheDefaultRestored) {
    EXPECT_EQ(kit::set_assert_hook(nullptr), record);
    EXPECT_NE(kit::set_assert_hook(record), record) << "null stands for the default hook";
}
