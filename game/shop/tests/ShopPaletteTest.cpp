// game/shop/tests/ShopPaletteTest.cpp: a garment slot's colour palette: the
// main grid's cells and blanks in columns of four, the holiday
// column's spacing, the press's cell by position, a choice stored with the
// item, and a swatch press that closes an open palette.
#include "game/shop/tests/ShopFixture.h"

#include <string>

namespace tvmplus::gametest::shoppalettetest {
namespace {

class ShopPaletteTest : public ShopFixture {
protected:
    int visibleCount(Atom cells, const char* mark)
    {
        int n = 0;
        for (int i = 0; i < int(numberOf(cells, "length")); ++i) {
            const Atom cell = at(cells, i);
            if (get(cell, mark) != kUndefinedAtom && visible(get(cell, mark)))
                ++n;
        }
        return n;
    }
    Atom press(double x, double y)
    {
        const Atom e = game::construct(
            m_t, "vexa.events.MouseEvent", { text("mouseDown"), kTrueAtom, kFalseAtom, num(x), num(y) });
        call(get(shop(), "colorPalette"), "dispatchEvent", { e });
        return e;
    }
    // The shirts' row with the garment of that tag centred, its colours as
    // they start; its row index.
    int centreShirt(const char* tag)
    {
        call(shop(), "selectMode", { text("clothing"), text("shirt") });
        const Atom list = get(shop(), "workingArray");
        int index = -1;
        for (int i = 0; i < int(numberOf(list, "length")); ++i)
            if (textOf(at(list, i)) == tag)
                index = i;
        EXPECT_GE(index, 0) << tag;
        put(shop(), "selectedIndex", num(index));
        put(shop(), "selectedSKU", text(tag));
        const Atom set = get(shop(), "currentColorSet");
        for (int k = 1; k <= 4; ++k)
            game::setElement(m_t, get(set, ("color" + std::to_string(k)).c_str()), uint32_t(index), num(0));
        return index;
    }
    double colourOf(int slot, int index)
    {
        const Atom set = get(shop(), "currentColorSet");
        return m_t->core()->atomToNumber(at(get(set, ("color" + std::to_string(slot)).c_str()), index));
    }
    double number(Atom value) { return m_t->core()->atomToNumber(value); }
    bool shown(Atom cell, const char* mark) { return visible(get(cell, mark)); }
};

// A slot with its own short list, a month whose holiday colours that list
// lacks, and a garment whose second and third slots follow its first.
TEST_F(ShopPaletteTest, AShortListTheUnavailableMarkAndSlotsThatFollow)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        put(shop(), "filterThemeMonth", num(1));
        const int face = centreShirt("tint_tshirt_face");
        call(shop(), "showColorPalette", { num(1), text("tint_tshirt_face"), num(0) });
        // Six coloured cells, then 42 blanks: 48 cells in 12 columns.
        const Atom cells = get(shop(), "colorSwatches");
        ASSERT_EQ(numberOf(cells, "length"), 48);
        for (int j = 0; j < 48; ++j)
            EXPECT_EQ(get(at(cells, j), "color") != kUndefinedAtom, j < 6) << j;
        EXPECT_EQ(numberOf(at(cells, 47), "x"), numberOf(shop(), "paletteStartX") + 11 * 35);
        // A blank cell takes the press's click and nothing else.
        const double x = numberOf(shop(), "paletteStartX") + 40, y = numberOf(shop(), "paletteY");
        m_calls.clear();
        press(x, y + 2 * 35 + 5); // column 1, row 2: index 6
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_FALSE(atomIsNull(get(shop(), "colorPalette")));
        EXPECT_EQ(colourOf(1, face), 0);
        // January's four holiday colours are none of the six: each is marked
        // unavailable, none owned, and a press still applies one.
        const Atom column = get(shop(), "holidaySwatches");
        const Atom holiday = get(shop(), "holidayPaletteData");
        ASSERT_EQ(numberOf(holiday, "length"), 4);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(shown(at(column, k), "unavailable")) << k;
            EXPECT_FALSE(shown(at(column, k), "owned")) << k;
        }
        press(numberOf(shop(), "holidayPaletteStartX") + 5, y + 35 + 5);
        EXPECT_TRUE(atomIsNull(get(shop(), "colorPalette")));
        EXPECT_EQ(colourOf(1, face), number(at(holiday, 1)));

        // The saucy tee: slots 2 and 3 follow the first slot's colour.
        const int sauce = centreShirt("tint_tshirt_sauce");
        call(shop(), "showColorPalette", { num(1), text("tint_tshirt_sauce"), num(0) });
        EXPECT_EQ(number(at(get(shop(), "colorPaletteData"), 0)), 15745551);
        press(numberOf(shop(), "paletteStartX") + 5, y + 5);
        EXPECT_EQ(colourOf(1, sauce), 15745551);
        EXPECT_EQ(colourOf(2, sauce), 14033930);
        EXPECT_EQ(colourOf(3, sauce), 12063744);
        EXPECT_EQ(colourOf(4, sauce), 0);
    }),
        "");
}

TEST_F(ShopPaletteTest, TheGridTheHolidayColumnAPressByPositionAndAChoiceStored)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        call(shop(), "selectMode", { text("clothing"), text("shirt") });
        // A one-colour tee in the shirts.
        const Atom list = get(shop(), "workingArray");
        int index = -1;
        for (int i = 0; i < int(numberOf(list, "length")); ++i)
            if (textOf(at(list, i)) == "tint_tshirt_solid")
                index = i;
        ASSERT_GE(index, 0);
        put(shop(), "selectedIndex", num(index));
        put(shop(), "selectedSKU", text("tint_tshirt_solid"));
        const Atom set = get(shop(), "currentColorSet");
        call(get(set, "color1"), "push", { num(0) }); // holes up to the item are fine
        game::setElement(m_t, get(set, "color1"), uint32_t(index), num(0xFF0000));
        call(shop(), "showColorPalette", { num(1), text("tint_tshirt_solid"), num(0xFF0000) });
        const Atom cells = get(shop(), "colorSwatches");
        EXPECT_EQ(numberOf(cells, "length"), 48);
        const Atom colours = get(shop(), "colorPaletteData");
        const int n = int(numberOf(colours, "length"));
        EXPECT_GT(n, 0);
        for (int j = 0; j < 48; ++j) {
            const Atom cell = at(cells, j);
            EXPECT_EQ(numberOf(cell, "x"), numberOf(shop(), "paletteStartX") + (j / 4) * 35) << j;
            EXPECT_EQ(numberOf(cell, "y"), 16 + (j % 4) * 35) << j;
        }
        EXPECT_EQ(numberOf(get(shop(), "colorPalette"), "y"), 113);
        // The holiday column: 4 cells or fewer 35 apart from the top, more 32 apart from 10 above.
        const Atom column = get(shop(), "holidaySwatches");
        const int h = int(numberOf(get(shop(), "holidayPaletteData"), "length"));
        EXPECT_GE(numberOf(column, "length"), 4);
        const double top = h > 4 ? 6 : 16, step = h > 4 ? 32 : 35;
        for (int k = 0; k < int(numberOf(column, "length")); ++k)
            EXPECT_EQ(numberOf(at(column, k), "y"), top + k * step) << k;
        // A press at paletteY + 139 in the first column is row 3; + 140 is none.
        const double x = numberOf(shop(), "paletteStartX") + 5;
        m_calls.clear();
        press(x, 16 + 140);
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_FALSE(atomIsNull(get(shop(), "colorPalette")));
        const double chosen = m_t->core()->atomToNumber(at(colours, 3));
        press(x, 16 + 139);
        EXPECT_TRUE(atomIsNull(get(shop(), "colorPalette")));
        EXPECT_EQ(m_t->core()->atomToNumber(at(get(set, "color1"), index)), chosen);
        EXPECT_EQ(numberOf(shop(), "selectedIndex"), -1);
        // A swatch press opens the palette for its slot; a second one closes it.
        put(shop(), "selectedIndex", num(index));
        put(shop(), "selectedSKU", text("tint_tshirt_solid"));
        const Atom swatch = get(part("swatchpanel"), "color1");
        ShopFixture::press(swatch);
        EXPECT_FALSE(atomIsNull(get(shop(), "colorPalette")));
        EXPECT_EQ(numberOf(shop(), "colorPaletteColor"), 1);
        ShopFixture::press(swatch);
        EXPECT_TRUE(atomIsNull(get(shop(), "colorPalette")));
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::shoppalettetest
