// game/workers/tests/EditorSectionTest.cpp: the character editor as the
// between-days panel's "charactereditor" section: the statistics page's
// clothes button brings it in, sliding from the left, and leaving for
// another section destroys it, telling and saving what changed.
#include "game/core/tests/DayEndFixture.h"

#include <string>

namespace editorsectiontest {

using namespace tvmplus;

class EditorSectionTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom panel() { return get(module(), "startDayPanel"); }
};

TEST_F(EditorSectionTest, TheClothesButtonOpensTheEditorAndLeavingSavesItsChange)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        put(get(module(), "userData"), "currentDay", num(2));
        call(module(), "showStartDayPanel");
        const Atom stats = get(panel(), "stats");
        ASSERT_FALSE(atomIsNullOrUndefined(stats));
        const Atom button = get(get(stats, "clip"), "clothes_btn");
        ASSERT_FALSE(atomIsNullOrUndefined(button));
        gametest::tracedLines().clear();
        call(stats, "clickClothes", { kNullAtom });
        EXPECT_TRUE(logged("CLICK CLOTHES"));
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_EQ(textOf(get(panel(), "section")), "charactereditor");
        const Atom editor = get(panel(), "charactereditor");
        ASSERT_FALSE(atomIsNullOrUndefined(editor));
        const Atom clip = get(editor, "clip");
        EXPECT_EQ(get(clip, "parent"), get(get(panel(), "clip"), "inside"));
        // In from the left, under its cover.
        EXPECT_EQ(m_t->core()->atomToNumber(get(clip, "x")),
            -m_t->core()->atomToNumber(get(module(), "maxScreenWidth")));
        EXPECT_FALSE(atomIsNullOrUndefined(get(editor, "coverPiece")));
        EXPECT_EQ(textOf(get(editor, "whichEditMode")), "clothes");

        call(editor, "changeClothingItem", { text(""), text("hat") });
        gametest::tracedLines().clear();
        call(panel(), "setSection", { text("lobby"), num(1) });
        EXPECT_TRUE(atomIsNullOrUndefined(get(panel(), "charactereditor")));
        EXPECT_TRUE(atomIsNullOrUndefined(get(clip, "parent")));
        EXPECT_TRUE(logged("Broadcasting workerChange on API."));
        EXPECT_TRUE(logged("SAVE CHARACTER CHANGES"));
    }),
        "");
}

} // namespace editorsectiontest
