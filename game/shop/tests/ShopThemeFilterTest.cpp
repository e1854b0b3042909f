// game/shop/tests/ShopThemeFilterTest.cpp: the theme filter's panel: sixteen
// cells in four columns, January first and "ANY THEME" atop the fourth,
// three blanks that take no press; a month's choice lists only its theme
// and forgets the colours chosen; "ANY THEME" lists every theme again.
#include "game/shop/tests/ShopFixture.h"

#include <string>

namespace tvmplus::gametest::shopthemefiltertest {
namespace {

class ShopThemeFilterTest : public ShopFixture { };

TEST_F(ShopThemeFilterTest, TheMonthsFillFourColumnsAndAChoiceFiltersTheRow)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        put(shop(), "filterThemeMonth", num(10));
        press(get(hud(), "label_furniture"));
        press(part("theme_btn"));
        const Atom cells = get(shop(), "themeSelectButtons");
        ASSERT_EQ(numberOf(cells, "length"), 16);
        EXPECT_TRUE(visible(get(part("theme_btn"), "icon_base")));
        const double startX = numberOf(shop(), "themeSelectStartX");
        for (int i = 0; i < 16; ++i) {
            const Atom cell = at(cells, i);
            EXPECT_EQ(numberOf(cell, "x"), startX + (i / 4) * 128) << i;
            EXPECT_EQ(numberOf(cell, "y"), 12 + (i % 4) * 38) << i;
            EXPECT_EQ(frameOf(cell), i == 9 ? 2 : 1) << i; // only October
            EXPECT_EQ(call(cell, "hasEventListener", { text("mouseDown") }) == kTrueAtom, i < 13) << i;
        }
        EXPECT_EQ(textIn(get(at(cells, 0), "label_txt")), "NEW YEAR");
        EXPECT_EQ(textIn(get(at(cells, 12), "label_txt")), "ANY THEME");
        EXPECT_TRUE(visible(get(at(cells, 12), "anyicon")));
        EXPECT_FALSE(visible(get(at(cells, 13), "label_txt")));
        // A holiday name of one long word goes on one line and shrinks; one
        // of three words keeps the field's wrapped lines.
        const Atom word = get(at(cells, 10), "label_txt"), words = get(at(cells, 8), "label_txt");
        EXPECT_EQ(textIn(word), "THANKSGIVING");
        EXPECT_EQ(get(word, "multiline"), kFalseAtom);
        EXPECT_EQ(get(word, "wordWrap"), kFalseAtom);
        EXPECT_EQ(numberOf(word, "height"), 18);
        EXPECT_GT(numberOf(word, "y"), 6); // set at 6, then centred on the smaller text
        EXPECT_LE(numberOf(word, "textWidth"), numberOf(word, "width"));
        EXPECT_LT(numberOf(call(word, "getTextFormat"), "size"),
            numberOf(call(get(at(cells, 0), "label_txt"), "getTextFormat"), "size"));
        EXPECT_EQ(textIn(words), "BIG TOP CARNIVAL");
        EXPECT_EQ(get(words, "wordWrap"), kTrueAtom);
        EXPECT_GE(numberOf(words, "textHeight"), 18);
        EXPECT_EQ(numberOf(words, "y"), 2);
        // March: only theme "H" furniture; the colours chosen are forgotten.
        const Atom before = get(shop(), "colorSets");
        const Atom firstSet = at(before, 0);
        press(at(cells, 2));
        EXPECT_EQ(numberOf(shop(), "filterThemeMonth"), 3);
        EXPECT_TRUE(atomIsNull(get(shop(), "themeSelectClip")));
        EXPECT_FALSE(visible(get(part("theme_btn"), "icon_base")));
        EXPECT_EQ(frameOf(get(part("theme_btn"), "icon")), 3);
        EXPECT_EQ(textIn(get(part("theme_btn"), "theme_txt")), "HOLI");
        EXPECT_NE(at(get(shop(), "colorSets"), 0), firstSet);
        const Atom list = get(shop(), "workingArray");
        ASSERT_GT(numberOf(list, "length"), 0);
        for (int i = 0; i < int(numberOf(list, "length")); ++i) {
            const Atom furni = call(get(module(), "gameData"), "getFurniFromTag", { at(list, i) });
            EXPECT_EQ(textOf(get(furni, "theme")), "H") << textOf(at(list, i));
        }
        // "ANY THEME": -1 and the icon's frame 13.
        press(part("theme_btn"));
        press(at(get(shop(), "themeSelectButtons"), 12));
        EXPECT_EQ(numberOf(shop(), "filterThemeMonth"), -1);
        EXPECT_EQ(frameOf(get(part("theme_btn"), "icon")), 13);
        EXPECT_EQ(textIn(get(part("theme_btn"), "theme_txt")), "ANY THEME");
        EXPECT_GT(numberOf(get(shop(), "workingArray"), "length"), numberOf(list, "length"));
        // A second press of the button closes an open panel.
        press(part("theme_btn"));
        press(part("theme_btn"));
        EXPECT_TRUE(atomIsNull(get(shop(), "themeSelectClip")));
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::shopthemefiltertest
