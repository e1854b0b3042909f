// render/software/surfaces/cached/tests/ButtonRasterStateTest.cpp: a
// button whose script object holds a hit-test state counts as using the
// raster, so a surface never takes it over as its mask; without the state
// (or without a script object) it is judged by its fills and edges alone.
#include "player/display/natives/SimpleButtonObject.h"
#include "player/events/tests/EventsFixture.h"
#include "render/software/surfaces/cached/MaskSurface.h"

#include "gen/platform/SimpleButton.h"

namespace tvmplus::player_vm_test {
namespace {

class ButtonRasterStateTest : public EventsFixture {
protected:
    SimpleButtonObject* newButton()
    {
        ClassClosure* type = platformClass(platformlib::classes::SimpleButton);
        Atom argv[1] = { type->toAtom() };
        return hold(static_cast<SimpleButtonObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
    }
};

TEST_F(ButtonRasterStateTest, AButtonHoldingAHitTestStateUsesTheRaster)
{
    SimpleButtonObject* button = newButton();
    SObject* node = button->node();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->characterType(), CharacterDefinition::kButton);
    // A button made by script holds an empty sprite as each state.
    ASSERT_NE(button->getHitTestState(), nullptr);
    EXPECT_TRUE(usesRasterState(node, nullptr, 0));
    button->setHitTestState(nullptr);
    EXPECT_FALSE(usesRasterState(node, nullptr, 0));
    // A button node without a script object is judged by what it filed.
    SimpleButtonObject* other = newButton();
    SObject* bare = other->node();
    ASSERT_NE(bare, nullptr);
    ScriptObject* object = bare->scriptObject();
    bare->setScriptObject(nullptr);
    EXPECT_FALSE(usesRasterState(bare, nullptr, 0));
    bare->setScriptObject(object);
}

} // namespace
} // namespace tvmplus::player_vm_test
