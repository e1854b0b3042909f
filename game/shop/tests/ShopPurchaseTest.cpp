// game/shop/tests/ShopPurchaseTest.cpp: buying in the shop: the box that
// the purchase button opens, yes on a wallpaper and on coupons, a refusal
// when the tips fell meanwhile, no, the row held still while the box is
// open, an upgrade's picture, and the gender preview's switch.
#include "game/shop/tests/ShopFixture.h"

#include <algorithm>
#include <string>

namespace tvmplus::gametest::shoppurchasetest {
namespace {

class ShopPurchaseTest : public ShopFixture {
protected:
    Atom box() { return part("confirm"); }
    // The item at the middle chosen as the frame's step chooses it.
    void centre(const char* sku, double index)
    {
        put(shop(), "selectedSKU", text(sku));
        put(shop(), "selectedIndex", num(index));
    }
    int countOf(const std::string& line) { return int(std::count(m_calls.begin(), m_calls.end(), line)); }
};

TEST_F(ShopPurchaseTest, YesBuysAWallpaperAndCouponsTwiceNoOnlyCloses)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        EXPECT_FALSE(visible(box()));
        press(get(hud(), "label_wallpaper"));
        const Atom list = get(shop(), "workingArray");
        ASSERT_GT(numberOf(list, "length"), 0);
        const std::string wall = textOf(at(list, 0));
        centre(wall.c_str(), 0);
        const double price
            = numberOf(call(get(module(), "gameData"), "getFurniFromTag", { text(wall.c_str()) }), "price");
        // The box repeats the item; the row holds still while it is open.
        press(part("purchase_btn"));
        EXPECT_TRUE(visible(box()));
        EXPECT_EQ(get(scroller(), "isScrollingDisabled"), kTrueAtom);
        EXPECT_EQ(textIn(get(box(), "title_txt")).rfind("    ", 0), 0u);
        EXPECT_FALSE(atomIsNull(get(shop(), "confirmThumb")));
        call(scroller(), "clickScroller", { kNullAtom });
        EXPECT_EQ(get(scroller(), "isScrolling"), kFalseAtom);
        m_calls.clear();
        press(get(box(), "yes_btn"));
        EXPECT_TRUE(called("sound.playSound multicoin.wav"));
        EXPECT_FALSE(visible(box()));
        EXPECT_EQ(get(scroller(), "isScrollingDisabled"), kFalseAtom);
        EXPECT_TRUE(atomIsNull(get(shop(), "confirmThumb")));
        EXPECT_EQ(numberOf(userData(), "totalTips"), 123456 - price);
        EXPECT_EQ(frameOf(part("purchase_btn")), 4);
        const Atom cell = at(get(scroller(), "thumbs"), 0);
        EXPECT_EQ(get(cell, "isOwned"), kTrueAtom);
        // No closes with a click and buys nothing.
        m_calls.clear();
        call(shop(), "showConfirmScreen", { text(wall.c_str()) });
        press(get(box(), "no_btn"));
        EXPECT_FALSE(visible(box()));
        EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
        EXPECT_EQ(numberOf(userData(), "totalTips"), 123456 - price);
        // Coupons: bought twice, counted twice, charged twice.
        press(get(hud(), "label_upgrades"));
        const double coupons = numberOf(userData(), "numCoupons");
        const double tips = numberOf(userData(), "totalTips");
        const double couponPrice
            = numberOf(call(get(module(), "gameData"), "getUpgradeFromTag", { text("coupon") }), "price");
        centre("coupon", 11);
        for (int i = 0; i < 2; ++i) {
            press(part("purchase_btn"));
            press(get(box(), "yes_btn"));
        }
        EXPECT_EQ(numberOf(userData(), "numCoupons"), coupons + 2);
        EXPECT_EQ(numberOf(userData(), "totalTips"), tips - 2 * couponPrice);
        EXPECT_EQ(textIn(part("own_txt")), "OWN: " + std::to_string(int(coupons + 2)));
    }),
        "");
}

TEST_F(ShopPurchaseTest, ARefusalAtYesChangesNothingAndAnUpgradeShowsItsPicture)
{
    ASSERT_EQ(inMovie([&] {
        openShop(450);
        centre("doorbell", 0);
        press(part("purchase_btn"));
        const Atom picture = get(shop(), "confirmThumb");
        EXPECT_EQ(textOf(get(picture, "currentLabel")), "doorbell");
        EXPECT_EQ(numberOf(picture, "scaleX"), 1.25);
        EXPECT_FALSE(visible(get(box(), "theme")));
        EXPECT_EQ(textIn(get(box(), "price_txt")), "$4.50");
        // The tips fell while the box was open.
        put(userData(), "totalTips", num(449));
        tracedLines().clear();
        m_calls.clear();
        press(get(box(), "yes_btn"));
        EXPECT_TRUE(logged("ERROR PURCHASING"));
        EXPECT_FALSE(called("sound.playSound multicoin.wav"));
        EXPECT_EQ(call(userData(), "hasBonus", { text("doorbell") }), kFalseAtom);
        EXPECT_EQ(numberOf(userData(), "totalTips"), 449);
        EXPECT_FALSE(visible(box()));
        // Opening a section closes an open box.
        press(part("purchase_btn"));
        press(get(hud(), "label_furniture"));
        EXPECT_FALSE(visible(box()));
    }),
        "");
}

TEST_F(ShopPurchaseTest, TheGenderButtonSwitchesTheBodyAndRedrawsTheRow)
{
    ASSERT_EQ(inMovie([&] {
        openShop();
        press(get(hud(), "label_clothing"));
        const std::string first = textOf(get(shop(), "previewGender"));
        const double frame = frameOf(part("gender"));
        press(part("gender"));
        EXPECT_NE(textOf(get(shop(), "previewGender")), first);
        EXPECT_NE(frameOf(part("gender")), frame);
        EXPECT_EQ(textOf(get(scroller(), "gender")), textOf(get(shop(), "previewGender")));
        press(part("gender"));
        EXPECT_EQ(textOf(get(shop(), "previewGender")), first);
        EXPECT_EQ(frameOf(part("gender")), frame);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest::shoppurchasetest
