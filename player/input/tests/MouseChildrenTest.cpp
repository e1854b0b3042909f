// player/input/tests/MouseChildrenTest.cpp: a sprite whose mouseChildren
// is off takes the pointer hits of its subtree.
#include "player/input/tests/PointerFixture.h"

#include <gtest/gtest.h>

namespace {

class MouseChildrenTest : public PointerFixture {
protected:
    // Presses and releases at (x, y) and answers the events of the press.
    std::string pressAt(int32_t x, int32_t y)
    {
        clearLog();
        press(x, y);
        const std::string out = events();
        view().onMouseUp(x, y, 1);
        return out;
    }
};

// The press over the child's square goes to the child while the parent
// lets the pointer through, and to the parent (its subtree's shape) while
// it does not; a press on neither square goes to the stage.
TEST_F(MouseChildrenTest, ASpriteWithoutMouseChildrenTakesItsSubtreesHits)
{
    SObject* parent = sprite("parent", 0, 0, 20);
    sprite("child", 40, 0, 20, parent);
    draw();
    EXPECT_NE(pressAt(45, 5).find("mouseDown@child"), std::string::npos) << events();

    hooks.settings[parent].mouseChildren = false;
    list->clearHitCache();
    std::string pressed = pressAt(45, 5);
    EXPECT_NE(pressed.find("mouseDown@parent"), std::string::npos) << pressed;
    EXPECT_EQ(pressed.find("mouseDown@child"), std::string::npos) << pressed;
    EXPECT_NE(pressAt(5, 5).find("mouseDown@parent"), std::string::npos) << events();

    pressed = pressAt(80, 60);
    EXPECT_NE(pressed.find("mouseDown@stage"), std::string::npos) << pressed;
}

} // namespace
