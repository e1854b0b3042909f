// game/shop/tests/ShopDetailsTest.cpp: what the shop shows of the item at
// the row's middle: the purchase button by tips and ownership, the counts
// owned, the swatches of a garment's colour slots, the month clothing is
// judged by, and the holiday colours a garment takes before one is chosen.
#include "game/shop/tests/ShopFixture.h"
#include "player/display/natives/DisplayObjectObject.h"

#include <functional>
#include <string>

namespace tvmplus::gametest::shopdetailstest {
namespace {

// Each test here begins its shop with openShop, which takes a new slot and sets the day and tips
// itself, so a test does not count on the purchases or tips another one left behind.
class ShopDetailsTest : public ShopFixture {
protected:
    ShopDetailsTest()
        : ShopFixture(GameStart::kOncePerSuite)
    {
    }
    // Calls showItemDetails directly instead of scrolling the row to the item. justBought is its
    // second argument, and that alone separates frame 4 from frame 3 for the same owned wallpaper.
    void details(const char* tag, bool justBought = false)
    {
        call(shop(), "showItemDetails", { text(tag), justBought ? kTrueAtom : kFalseAtom });
    }
    Atom button() { return part("purchase_btn"); }
    // Walks furniInventory and compares each entry's element 0 with the tag. The first match is
    // returned, and null when there is none, so a caller must check the result before writing to
    // the entry.
    Atom entryOf(const char* tag)
    {
        const Atom inventory = get(userData(), "furniInventory");
        for (int i = 0; i < int(numberOf(inventory, "length")); ++i) {
            const Atom entry = get(inventory, std::to_string(i).c_str());
            if (textOf(get(entry, "0")) == tag)
                return entry;
        }
        return kNullAtom;
    }
};

TEST_F(ShopDetailsTest, TheButtonFollowsTheTipsAndWhatIsOwned)
{
    ASSERT_EQ(inMovie([&] {
        openShop(450);
        // The doorbell costs 450: just affordable, then a cent short.
        details("doorbell");
        EXPECT_EQ(frameOf(button()), 1);
        EXPECT_EQ(get(button(), "mouseEnabled"), kTrueAtom);
        EXPECT_EQ(textIn(part("price_txt")), "$4.50");
        EXPECT_FALSE(visible(part("theme")));
        EXPECT_TRUE(visible(part("infopanel")));
        // The tips are written straight into the user data, so details is called again before the
        // button is read. 450 tips meet the price of 450 and give frame 1; 449 give frame 2 and a
        // button that takes no mouse.
        put(userData(), "totalTips", num(449));
        details("doorbell");
        EXPECT_EQ(frameOf(button()), 2);
        EXPECT_EQ(get(button(), "mouseEnabled"), kFalseAtom);
        // A wallpaper owned once: frame 3, or 4 just after buying it.
        put(userData(), "totalTips", num(123456));
        // Asserted rather than expected, because the frames 3 and 4 below mean nothing unless the
        // wallpaper is really owned.
        ASSERT_EQ(call(userData(), "purchaseFurniture", { text("wall5"), kTrueAtom }), kTrueAtom);
        call(shop(), "selectMode", { text("wallpaper") });
        details("wall5");
        EXPECT_EQ(frameOf(button()), 3);
        EXPECT_EQ(get(button(), "mouseEnabled"), kFalseAtom);
        EXPECT_EQ(textIn(part("own_txt")), "OWN: 1");
        EXPECT_EQ(textOf(get(part("theme"), "currentLabel")), "H");
        details("wall5", true);
        EXPECT_EQ(frameOf(button()), 4);
        // A table owned three times, two in the lobby: "OWN: 3", still for sale.
        call(shop(), "selectMode", { text("furniture") });
        for (int i = 0; i < 3; ++i)
            call(userData(), "purchaseFurniture", { text("furni_holi_table_small"), kTrueAtom });
        const Atom entry = entryOf("furni_holi_table_small");
        ASSERT_FALSE(atomIsNull(entry));
        // Splitting the three as 1 and 2 makes the sum visible: "OWN: 3" needs both counts, as
        // either one alone would read 1 or 2.
        put(entry, "1", num(1));
        put(entry, "2", num(2));
        details("furni_holi_table_small");
        EXPECT_EQ(textIn(part("own_txt")), "OWN: 3");
        EXPECT_EQ(frameOf(button()), 1);
        EXPECT_TRUE(visible(part("pointspanel")));
        EXPECT_NE(textIn(get(part("pointspanel"), "points_txt")).find(" Points"), std::string::npos);
        // rfind with position 0 tests only the start of the string, so this asks that the title
        // begins with two spaces, whatever the name after them.
        EXPECT_EQ(textIn(part("title_txt")).rfind("  ", 0), 0u);
        // No tag clears the area.
        call(shop(), "showItemDetails", { kNullAtom, kFalseAtom });
        EXPECT_FALSE(visible(button()));
        EXPECT_EQ(textIn(part("title_txt")), "");
        EXPECT_FALSE(visible(part("pointspanel")));
    }),
        "");
}

// The effect line is fitted as the title is: reset to 12 points at y 16,
// shrunk until it fits. A field that already shows the effect so is left
// alone (not laid out and painted again); any difference is fitted away.
TEST_F(ShopDetailsTest, AnEffectLineIsFittedAgainOnlyWhenItDiffers)
{
    const char* kItem = "furni_holi_table_small";
    // One way to disturb the field between two identical details calls. shrinks says whether the
    // second call must end below 12 points or exactly at 12.
    struct Case {
        const char* name;
        std::function<void(Atom)> change; // null: none
        bool shrinks;
    };
    // The cases run in order on one open shop. Text, y, size and colour are checked to be back
    // after each case, but the width is not, so the case that narrows the field stays last.
    const Case cases[] = {
        { "unchanged", nullptr, false },
        { "other text", [this](Atom f) { put(f, "text", text("Other")); }, false },
        { "moved", [this](Atom f) { put(f, "y", num(30)); }, false },
        { "larger",
            [this](Atom f) {
                // The range -1 to -1 means the whole text. Changing the returned format does not
                // alter the field until setTextFormat hands it back.
                const Atom format = call(f, "getTextFormat", { num(-1), num(-1) });
                put(format, "size", num(20));
                call(f, "setTextFormat", { format, num(-1), num(-1) });
            },
            false },
        { "new text coloured",
            [this](Atom f) {
                // The default format governs text set later, not the text already shown, so this
                // case changes nothing visible and is caught only by comparing the format itself.
                const Atom format = get(f, "defaultTextFormat");
                put(format, "color", num(0xFF0000));
                put(f, "defaultTextFormat", format);
            },
            false },
        { "no room", [this](Atom f) { put(f, "width", num(20)); }, true },
    };
    // The shop is opened in the first case only; later cases select the mode again and show the
    // item afresh.
    bool opened = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the lambdas because the first inMovie call finds the field and the
        // second one, after a frame has run, disturbs and reads it.
        Atom field = kNullAtom;
        ASSERT_EQ(inMovie([&] {
            if (!opened)
                openShop();
            opened = true;
            call(shop(), "selectMode", { text("furniture") });
            details(kItem);
            field = get(part("pointspanel"), "bonus_txt");
        }),
            "");
        // A frame's calculation: the field is drawn and unmarked.
        m_session.runFrame();
        ASSERT_EQ(inMovie([&] {
            // Copied before the change, so the comparison after details proves that "Other" was
            // replaced by the real effect.
            const std::string effect = textIn(field);
            ASSERT_FALSE(effect.empty());
            if (c.change)
                c.change(field);
            details(kItem);
            const SObject* node = static_cast<DisplayObjectObject*>(game::objectOf(field))->node();
            // The frame cleared the mark, so in the unchanged case a set flag would mean details
            // touched a field that was already right.
            EXPECT_EQ(node->hasFlag(SObject::kContentChanged), c.change != nullptr);
            EXPECT_EQ(textIn(field), effect);
            const Atom shown = call(field, "getTextFormat", { num(-1), num(-1) });
            if (c.shrinks) {
                // Smaller text is centred on the line it had.
                EXPECT_LT(numberOf(shown, "size"), 12);
                EXPECT_GT(numberOf(field, "y"), 16);
            } else {
                EXPECT_EQ(numberOf(shown, "size"), 12);
                EXPECT_EQ(numberOf(field, "y"), 16);
            }
            // After the red default, the default colour must agree with that of the shown text
            // once more.
            EXPECT_EQ(numberOf(get(field, "defaultTextFormat"), "color"), numberOf(shown, "color"));
        }),
            "");
    }
}

TEST_F(ShopDetailsTest, SwatchesPackToTheLeftAndSkipFollowingSlots)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        // Builds a garment from positional arguments: c1 to c3 switch on its first three colour
        // slots and force carries the rules by which one slot follows another. The order must
        // match the ClothingItem constructor.
        const auto item = [&](bool c1, bool c2, bool c3, Atom force) {
            return game::construct(m_t, "verodIred.data.ClothingItem",
                { text("tint_test"), text("Test"), text(""), text("shirt"), num(100), text("all"), num(0),
                    kTrueAtom, kFalseAtom, num(0), text("tint_test"), c1 ? kTrueAtom : kFalseAtom,
                    c2 ? kTrueAtom : kFalseAtom, c3 ? kTrueAtom : kFalseAtom, kNullAtom, kFalseAtom,
                    kNullAtom, kNullAtom, kNullAtom, kNullAtom, kNullAtom, num(-1), num(0), force,
                    kNullAtom });
        };
        const Atom panel = part("swatchpanel");
        const auto swatch = [&](int k) { return get(panel, ("color" + std::to_string(k)).c_str()); };
        call(shop(), "updatePanelSwatches",
            { item(true, false, false, kNullAtom), num(0xFF8000), num(0), num(0), num(0) });
        EXPECT_TRUE(visible(panel));
        EXPECT_EQ(textIn(get(panel, "label_txt")), "CHOOSE COLOR:");
        EXPECT_TRUE(visible(swatch(1)));
        EXPECT_EQ(numberOf(swatch(1), "x"), 2);
        for (int k = 2; k <= 4; ++k)
            EXPECT_FALSE(visible(swatch(k))) << k;
        // For 0xFF8000 the red byte is 255 of 255, giving a multiplier of 1, and the blue byte is
        // 0, giving 0.
        const Atom tint = get(get(get(swatch(1), "color"), "transform"), "colorTransform");
        EXPECT_EQ(numberOf(tint, "redMultiplier"), 1);
        EXPECT_EQ(numberOf(tint, "blueMultiplier"), 0);
        // Slot 2 follows slot 1: slots 1 and 3 show, at 2 and 42.
        const Atom rule = game::construct(m_t, "Array");
        // One rule is a four-element array, and the garment takes a list of such rules, hence the
        // second array around it.
        call(rule, "push", { num(1), num(-1), num(2), num(0x102030) });
        const Atom rules = game::construct(m_t, "Array");
        call(rules, "push", { rule });
        call(
            shop(), "updatePanelSwatches", { item(true, true, true, rules), num(0), num(0), num(0), num(0) });
        EXPECT_EQ(textIn(get(panel, "label_txt")), "CHOOSE COLORS:");
        EXPECT_TRUE(visible(swatch(1)));
        EXPECT_FALSE(visible(swatch(2)));
        EXPECT_TRUE(visible(swatch(3)));
        EXPECT_EQ(numberOf(swatch(1), "x"), 2);
        // Slot 3 stands right after slot 1, 40 further along: the hidden slot 2 leaves no gap.
        EXPECT_EQ(numberOf(swatch(3), "x"), 42);
        EXPECT_TRUE(logged("Color 1: 0"));
        // The month clothing is judged by: the filter's, else the starter's next.
        EXPECT_EQ(m_t->core()->atomToNumber(call(userData(), "getHolidayMonth")), 0);
        // With no holiday and no filter the month is 3, the same month whose palette the next test
        // expects.
        EXPECT_EQ(m_t->core()->atomToNumber(call(shop(), "getClothingMonth")), 3);
        put(shop(), "filterThemeMonth", num(10));
        EXPECT_EQ(m_t->core()->atomToNumber(call(shop(), "getClothingMonth")), 10);
    }),
        "");
}

TEST_F(ShopDetailsTest, AGarmentWithoutColoursTakesTheHolidayPaletteFromItsPanel)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        // A precondition: the palette of month 3 used below is the right one only while no holiday
        // month is set.
        ASSERT_EQ(m_t->core()->atomToNumber(call(userData(), "getHolidayMonth")), 0);
        call(shop(), "selectMode", { text("clothing"), text("shirt") });
        const Atom row = scroller();
        const Atom entries = get(shop(), "workingArray");
        const Atom indexes = get(row, "panelIndexes");
        const Atom data = get(module(), "clothingData");
        const Atom set = get(shop(), "currentColorSet");
        // Counts the garments compared, so that a row with no tinting garment fails instead of
        // passing with nothing checked.
        int checked = 0;
        for (int panel = 0; panel < int(numberOf(indexes, "length")); ++panel) {
            const double item = m_t->core()->atomToNumber(at(indexes, panel));
            // A panel can hold an index outside the row's items; it shows no garment and is
            // skipped.
            if (item < 0 || item >= numberOf(entries, "length"))
                continue;
            const Atom clothing
                = call(data, "getItemFromSKU", { get(entries, std::to_string(int(item)).c_str()) });
            if (call(clothing, "isTinting") != kTrueAtom)
                continue;
            SCOPED_TRACE(textOf(get(clothing, "tag")));
            const Atom palette = call(data, "getHolidayPalette", { num(3) });
            Atom picked[4];
            // The colours start at the panel's number, not the item's: panel 2 asks for elements
            // 2, 3, 4 and 5. An index past the palette's end is left to getElementFromColorArray.
            for (int k = 0; k < 4; ++k)
                picked[k] = call(data, "getElementFromColorArray", { palette, num(panel + k) });
            // The four picks go through the garment's limits together, and the expected values
            // come from that result, since a limit may replace a pick.
            const Atom fixed
                = call(data, "fixColorsForLimits", { clothing, picked[0], picked[1], picked[2], picked[3] });
            const char* slots[] = { "color1", "color2", "color3", "color4" };
            const char* flags[] = { "tintColor1", "tintColor2", "tintColor3", "tintDecalColor" };
            for (int k = 0; k < 4; ++k) {
                // Each slot has its own list in the colour set, indexed by the item's place in the
                // row rather than by panel. A slot the garment does not tint must hold -1.
                const double stored = m_t->core()->atomToNumber(at(get(set, slots[k]), item));
                const double expected = get(clothing, flags[k]) == kTrueAtom
                    ? m_t->core()->atomToNumber(get(fixed, std::to_string(k).c_str()))
                    : -1;
                EXPECT_EQ(stored, expected) << k;
            }
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }),
        "");
    // The next frame's middle garment is named with its colours.
    m_session.runFrame();
    // The selection is read in a second call because it is settled by the frame run in between,
    // not by selectMode itself.
    ASSERT_EQ(inMovie([&] {
        const std::string sku = textOf(get(shop(), "selectedSKU"));
        EXPECT_FALSE(sku.empty());
        EXPECT_TRUE(logged("Centered Index: "));
        EXPECT_TRUE(visible(part("purchase_btn")));
        EXPECT_EQ(textIn(part("title_txt")).rfind("  ", 0), 0u);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::shopdetailstest
