// game/shop/tests/ShopScreenTest.cpp: the shop screen in the game's movie:
// its first section and the slide in, the HUD's presses during and after
// it, the way out to the between-days panel, the layout by screen width and
// the sections' remembered sub-sections.
#include "game/shop/tests/ShopFixture.h"

#include <string>

namespace tvmplus::gametest::shopscreentest {
namespace {

// Drives the shop inside the running movie and checks what the script objects then say. Script
// work goes in closures handed to inMovie, which must give back an empty string, and whole frames
// are run between them so that the slides can move. Input is a press on one of the HUD's clips or
// a section's tab; results are read from the shop, the HUD, the scroller, the recorded calls in
// m_calls and the traced lines. Those two records pile up, so they are cleared just before a step
// whose own effect is to be seen.
class ShopScreenTest : public ShopFixture { };

// Follows one shop from opening to removal. The steps depend on each other: the presses made while
// it slides must come before the frames are run, and the way out is tried only once the panel
// stands still.
TEST_F(ShopScreenTest, OpensOnUpgradesSlidesInAndLeavesToThePanel)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        EXPECT_EQ(mode(), "upgrades");
        EXPECT_EQ(filter(), "all");
        EXPECT_FALSE(visible(part("theme_btn")));
        EXPECT_FALSE(visible(part("tabs_furniture")));
        EXPECT_FALSE(visible(part("tabs_clothing")));
        EXPECT_EQ(textIn(part("tips_txt")), "$1,234.56");
        EXPECT_EQ(textIn(get(hud(), "section_txt")), "UPGRADES");
        // In the HUD a section's label shows frame 2 when chosen and frame 1 otherwise; the
        // sub-section tabs use these two frames the other way round.
        EXPECT_EQ(frameOf(get(hud(), "label_upgrades")), 2);
        EXPECT_EQ(frameOf(get(hud(), "label_clothing")), 1);
        // Off the right edge by the widest screen, clipped to the stage.
        EXPECT_EQ(numberOf(clip(), "x"), 694 + numberOf(module(), "OFFSCREEN_LEFT"));
        EXPECT_FALSE(atomIsNull(get(clip(), "scrollRect")));
        // Back during the slide-in does nothing and plays nothing.
        m_calls.clear();
        press(get(hud(), "back_btn"));
        EXPECT_EQ(textOf(get(shop(), "action")), "none");
        EXPECT_TRUE(m_calls.empty());
        // Left and right work while it slides, wrapping round.
        press(get(hud(), "left_btn"));
        // Upgrades is the first section, so one step left wraps to clothing at the far end, and
        // one step right wraps back.
        EXPECT_EQ(mode(), "clothing");
        EXPECT_TRUE(visible(part("gender")));
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        press(get(hud(), "right_btn"));
        EXPECT_EQ(mode(), "upgrades");
        // A label goes straight to its section, with no stepping through those between.
        press(get(hud(), "label_posters"));
        EXPECT_EQ(mode(), "posters");
        EXPECT_EQ(textIn(get(hud(), "section_txt")), "POSTERS");
    }),
        "");
    // The slide takes exactly eleven frames: after each of the first ten the panel is still off 0,
    // and the eleventh puts it on 0, ends isAnimatingIn and takes the clipping away.
    for (int i = 1; i <= 10; ++i)
        frame([&] { EXPECT_NE(numberOf(clip(), "x"), 0) << "frame " << i; });
    frame([&] {
        EXPECT_EQ(numberOf(clip(), "x"), 0);
        EXPECT_EQ(get(shop(), "isAnimatingIn"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(get(clip(), "scrollRect")));
        EXPECT_TRUE(logged("DONE ANIMATING IN"));
    });
    // Both clips are kept from here because the shop is gone when they are looked at again, after
    // the slide out.
    Atom hudClip = kNullAtom, panel = kNullAtom;
    ASSERT_EQ(inMovie([&] {
        hudClip = hud();
        panel = clip();
        m_calls.clear();
        press(get(hud(), "back_btn"));
        // The second press comes while the shop is already leaving, so the count below must find
        // one click sound, not two.
        press(get(hud(), "back_btn"));
        EXPECT_EQ(textOf(get(shop(), "action")), "back");
        EXPECT_EQ(std::count(m_calls.begin(), m_calls.end(), "sound.playSound buttonclick.wav"), 1);
        EXPECT_FALSE(visible(get(hudClip, "left_btn")));
        EXPECT_FALSE(visible(get(hudClip, "label_clothing")));
    }),
        "");
    // The way out is given eleven frames, as many as the way in took. After them the shop is gone
    // and the between-days panel stands in its place.
    for (int i = 0; i < 11; ++i)
        m_session.runFrame();
    ASSERT_EQ(inMovie([&] {
        EXPECT_TRUE(atomIsNull(shop()));
        EXPECT_FALSE(atomIsNull(get(module(), "startDayPanel")));
        EXPECT_TRUE(atomIsNull(get(hudClip, "parent")));
        EXPECT_TRUE(atomIsNull(get(panel, "scrollRect")));
        // The removed shop hears no resize: only the panel lays itself out.
        tracedLines().clear();
        // With the traced lines just cleared, a layout line found now could come only from a shop
        // still listening for resizes.
        call(module(), "handleResize", { kNullAtom, num(2436), num(1125) });
        EXPECT_FALSE(logged("Layout size change"));
    }),
        "");
}

// Opens the shop once and resizes it through a table of widths, so the second case also shows that
// a layout already changed can change again.
TEST_F(ShopScreenTest, LaysOutByScreenWidthAndRebuildsTheRowOnAResize)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        const struct {
            double width, height;
            double leftButton, range, start, rowWidth, padding, rowX;
        } cases[] = {
            { 480, 320, -39, 421, 30, 480, 200, 0 },
            { 2436, 1125, -107, 501, -10, 694, 307, -107 },
        };
        // The wide case follows from the narrow one: the row grows from 480 to 694, and half of
        // the extra 214 is 107, so the row starts at -107 and each padding goes from 200 to 307.
        // The scrollbar gains 40 at each end: its start goes from 30 to -10 and its range from 421
        // to 501.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.width);
            // Read before the resize, as the check below wants a new scroller object and not the
            // old one with new numbers.
            const Atom before = scroller();
            call(module(), "handleResize", { kNullAtom, num(c.width), num(c.height) });
            EXPECT_EQ(numberOf(get(hud(), "left_btn"), "x"), c.leftButton);
            EXPECT_EQ(numberOf(shop(), "scrollbarRange"), c.range);
            EXPECT_EQ(numberOf(shop(), "scrollbarStartX"), c.start);
            EXPECT_EQ(numberOf(scroller(), "viewWidth"), c.rowWidth);
            EXPECT_EQ(numberOf(scroller(), "paddingLeft"), c.padding);
            EXPECT_EQ(numberOf(scroller(), "paddingRight"), c.padding);
            const Atom rowClip = get(shop(), "scrollerClip");
            EXPECT_EQ(numberOf(rowClip, "x"), c.rowX);
            EXPECT_EQ(numberOf(rowClip, "y"), 153);
            EXPECT_NE(scroller(), before);
            EXPECT_TRUE(logged("Layout size change, repopulate scroller!"));
        }
    }),
        "");
}

// Moves between sections by the HUD's labels and within them by their tabs. The choice made under
// furniture has to outlast a visit to clothing, which keeps its own.
TEST_F(ShopScreenTest, SectionsRememberTheirSubSectionAndTintTheChosenTab)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        press(get(hud(), "label_furniture"));
        EXPECT_TRUE(visible(part("tabs_furniture")));
        EXPECT_TRUE(visible(part("theme_btn")));
        const Atom furnitureTabs = part("tabs_furniture");
        press(get(furnitureTabs, "tab_2"));
        EXPECT_EQ(filter(), "owned");
        press(get(hud(), "label_clothing"));
        EXPECT_EQ(filter(), "all");
        press(get(hud(), "label_furniture"));
        EXPECT_EQ(filter(), "owned");
        // Tab 2 was chosen, so it alone shows frame 1 and tabs 0 and 1 show frame 2. The icon's
        // frame is the tab's number plus one, chosen or not.
        for (int k = 0; k < 3; ++k) {
            const Atom tab = get(furnitureTabs, ("tab_" + std::to_string(k)).c_str());
            EXPECT_EQ(frameOf(get(tab, "tab")), k == 2 ? 1 : 2) << k;
            EXPECT_EQ(frameOf(get(tab, "icon")), k + 1) << k;
        }
        // Clothing tab 3 is the jackets; its icon is greyed, the others not.
        press(get(hud(), "label_clothing"));
        const Atom clothingTabs = part("tabs_clothing");
        m_calls.clear();
        press(get(clothingTabs, "tab_3"));
        EXPECT_EQ(filter(), "jacket");
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_EQ(textOf(get(get(shop(), "currentColorSet"), "type")), "jacket");
        const Atom jacket = get(get(clothingTabs, "tab_3"), "icon");
        // The grey is 0x72, or 114 of 255, about 0.4471. Held in 256ths it reads as 114/256, about
        // 0.4453, so the checks allow a difference of one 256th.
        const Atom tint = get(get(jacket, "transform"), "colorTransform");
        // The display keeps multipliers in 256ths.
        EXPECT_NEAR(numberOf(tint, "redMultiplier"), 0x72 / 255.0, 1.0 / 256);
        EXPECT_NEAR(numberOf(tint, "blueMultiplier"), 0x72 / 255.0, 1.0 / 256);
        const Atom shirt = get(get(get(clothingTabs, "tab_1"), "icon"), "transform");
        EXPECT_EQ(numberOf(get(shirt, "colorTransform"), "redMultiplier"), 1);
        EXPECT_EQ(frameOf(get(get(clothingTabs, "tab_1"), "tab")), 2);
        // The sets are found by type: "hat" is the sixth made.
        press(get(clothingTabs, "tab_4"));
        EXPECT_EQ(textOf(get(get(shop(), "currentColorSet"), "type")), "hat");
        // The row must draw with the same type of colour set as the shop has current, or the two
        // would disagree after a change of tab.
        EXPECT_EQ(get(get(scroller(), "colorSet"), "type"), get(get(shop(), "currentColorSet"), "type"));
        // Wallpaper lists only what is not owned and shows no tabs.
        press(get(hud(), "label_wallpaper"));
        EXPECT_EQ(filter(), "notowned");
        EXPECT_FALSE(visible(clothingTabs));
        EXPECT_FALSE(visible(furnitureTabs));
        // A change of section leaves nothing selected, which the index shows as -1.
        EXPECT_EQ(numberOf(shop(), "selectedIndex"), -1);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::shopscreentest
