// game/progress/tests/PrizePopupTest.cpp: a mastered special's prize banner
// in the game's movie: it grants furniture before clothing, an owned garment
// as its recolour, nothing for a prize no catalogue has; it drops in 21
// frames (22 with its y kept in twips), rests 60 and returns in 17, and a
// press in the drop skips the rest.
#include "game/core/tests/DayEndFixture.h"

#include <string>

namespace tvmplus::progresstest::prize {

class PrizePopupTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom user() { return get(module(), "userData"); }
    Atom popup() { return get(module(), "prizePopup"); }
    std::string title() { return textOf(get(get(get(popup(), "clip"), "title_txt"), "text")); }
    void start()
    {
        newSlot();
        standSound();
    }
    // The y of the banner after each of n frames; -999 once it is gone.
    std::vector<double> fly(int n)
    {
        std::vector<double> ys;
        for (int i = 0; i < n; ++i) {
            m_session.runFrame();
            EXPECT_EQ(inMovie([&] {
                ys.push_back(atomIsNull(popup()) ? -999 : numberOf(get(popup(), "clip"), "y"));
            }),
                "");
        }
        return ys;
    }
};

TEST_F(PrizePopupTest, FurnitureIsGrantedAndTheBannerDropsRestsAndReturns)
{
    ASSERT_EQ(inMovie([&] {
        start();
        call(module(), "showPrizePopup", { text("poster_window") });
        EXPECT_EQ(m_t->core()->atomToNumber(call(user(), "getFurniAmount", { text("poster_window") })), 1);
        EXPECT_EQ(title(), "Large Window");
        EXPECT_TRUE(called("sound.playSound getstar.wav"));
        const Atom clip = get(popup(), "clip");
        EXPECT_EQ(numberOf(clip, "y"), -130);
        EXPECT_EQ(numberOf(clip, "scaleX"), 0.9);
        // A second prize while the banner is up is neither shown nor granted.
        const Atom first = popup();
        call(module(), "showPrizePopup", { text("poster_window2") });
        EXPECT_EQ(popup(), first);
        EXPECT_EQ(m_t->core()->atomToNumber(call(user(), "getFurniAmount", { text("poster_window2") })), 0);
    }),
        "");
    const std::vector<double> ys = fly(100);
    int landed = -1, left = -1;
    for (size_t i = 0; i < ys.size(); ++i) {
        if (landed < 0 && ys[i] == 166)
            landed = int(i) + 1;
        if (left < 0 && ys[i] == -999)
            left = int(i) + 1;
    }
    // Each frame's y is kept in twips, cut toward zero, which leaves the
    // 21st frame's distance just above 1: the snap comes on the 22nd.
    EXPECT_EQ(landed, 22);
    EXPECT_EQ(ys[landed + 59 - 1], 166); // still resting on its 60th frame
    EXPECT_EQ(ys[left - 2], 166 - 16 * 17); // the last frame before it leaves: 2 + 4 + ... + 32 up
    EXPECT_EQ(left, landed + 60 + 17);
}

TEST_F(PrizePopupTest, APressInTheDropSkipsTheRest)
{
    ASSERT_EQ(inMovie([&] {
        start();
        call(module(), "showPrizePopup", { text("poster_window") });
        const Atom clip = get(popup(), "clip");
        call(
            clip, "dispatchEvent", { game::construct(m_t, "vexa.events.MouseEvent", { text("mouseDown") }) });
        EXPECT_EQ(get(popup(), "isReturning"), kTrueAtom);
        EXPECT_EQ(get(clip, "mouseEnabled"), kFalseAtom);
    }),
        "");
    const std::vector<double> ys = fly(40);
    EXPECT_EQ(ys[21], 166);
    EXPECT_EQ(ys[22], 164);
    EXPECT_EQ(ys[22 + 15], 166 - 16 * 17);
    EXPECT_EQ(ys[22 + 16], -999);
}

TEST_F(PrizePopupTest, ClothingIsGrantedAsItsRecolourAndAnUnknownPrizeAsNothing)
{
    ASSERT_EQ(inMovie([&] {
        start();
        const std::string owned = "tint_tshirt_burple:R-G-W";
        call(user(), "earnMinigameClothing", { text(owned.c_str()), num(2) });
        const double before = numberOf(get(user(), "clothingInventory"), "length");
        call(module(), "showPrizePopup", { text(owned.c_str()) });
        const std::string granted = textOf(get(popup(), "prizeSKU"));
        EXPECT_NE(granted, owned);
        EXPECT_EQ(granted.rfind("tint_tshirt_burple:", 0), 0u) << granted;
        EXPECT_EQ(numberOf(get(user(), "clothingInventory"), "length"), before + 1);
        EXPECT_EQ(
            call(get(user(), "clothingInventory"), "indexOf", { text(granted.c_str()) }) != num(-1), true);
        EXPECT_FALSE(title().empty());
        call(module(), "removePrizePopup");

        gametest::tracedLines().clear();
        const double furniture = numberOf(get(user(), "furniInventory"), "length");
        const double clothing = numberOf(get(user(), "clothingInventory"), "length");
        call(module(), "showPrizePopup", { text("no_such_prize") });
        EXPECT_FALSE(atomIsNull(popup()));
        EXPECT_EQ(title(), "");
        EXPECT_TRUE(logged("Error: no furniture or clothing for prize no_such_prize"));
        EXPECT_EQ(numberOf(get(user(), "clothingInventory"), "length"), clothing);
        EXPECT_EQ(numberOf(get(user(), "furniInventory"), "length"), furniture);
    }),
        "");
}

} // namespace tvmplus::progresstest::prize
