// game/save/tests/FurnitureAndLobbyTest.cpp: buying, winning, placing and
// listing furniture on a new slot, and what the lobby is worth: freshness,
// theme points, the waiting offset and score furniture. The lobby scores
// use pieces of the test's own added to the catalogue.
#include "game/save/Purchases.h"
#include "game/save/tests/SaveRecordHelpers.h"

namespace savetest {
namespace {

// Drives the save record's script methods by name inside inGame and compares the answers with
// literal results. inGame hands back the text of a script error, so a block expected to equal ""
// must also run to its end without raising one. Inventory entries are compared as comma-joined
// cells: tag, spare copies, placed copies, freshness, and the count of updates spent in place. The
// last test bypasses buying and placing: it adds pieces straight to the catalogue and overwrites
// the lobby's placement, so its scores depend on known offsets alone.
class FurnitureAndLobbyTest : public RecordTest {
protected:
    // A catalogue piece of the test's own: theme, tag, type, waiting offset
    // and what it scores.
    static void addPiece(Toplevel* t, Atom user, const char* theme, const char* tag, const char* type,
        double offset, const char* special = "none", const char* scoreType = "none",
        const char* toppingType = "none")
    {
        // The arguments are positional, so their order must stay that of the piece's constructor.
        // The tag goes in twice, and the values a test doesn't choose are the same for each piece.
        const Atom piece = game::construct(t, "verodIred.data.FurniData",
            { str(t, theme), str(t, tag), str(t, tag), num(t, 100), str(t, ""), str(t, ""), str(t, type),
                num(t, 1), num(t, 1), num(t, offset), str(t, special), str(t, scoreType), str(t, toppingType),
                kTrueAtom });
        // The catalogue belongs to the running game rather than to the slot, so an added piece
        // stays known in later inGame blocks of the same test.
        listOf(game::get(t, game::get(t, moduleOf(t, user), "gameData"), "furniItems"))->push(piece);
    }
    // A lobby of the placed tags over a wallpaper and flooring of offset 0
    // in a theme of their own.
    static void lobbyOf(Toplevel* t, Atom user, std::initializer_list<const char*> placed)
    {
        // Offset 0 keeps the two surfaces out of every point total, yet they still count as two
        // pieces of theme q0. That is the closing 2 in the per-theme lists. Repeated calls append
        // the same two pieces again, so their values must stay identical from call to call.
        addPiece(t, user, "q0", "wall900", "wallpaper", 0);
        addPiece(t, user, "q0", "floor900", "flooring", 0);
        // The record holds a surface in use by its number alone, and 900 stands for the tags
        // wall900 and floor900. The numbers and the tags above must change together.
        setNumber(t, user, "lobbyWallpaper", 900);
        setNumber(t, user, "lobbyFlooring", 900);
        ArrayObject* lobby = arrayClassOf(t)->newArray();
        double x = 0;
        // Each placement is tag, x, y. With x counting up along row 0, three tags land on (0,0),
        // (1,0) and (2,0), and no two share a tile.
        for (const char* tag : placed)
            lobby->push(array(t, { str(t, tag), num(t, x++), num(t, 0) }));
        game::set(t, user, "lobbyPlacement", lobby->toAtom());
    }
    // Gives the inventory entry of a tag as joined cells, or "none" when the record answers with a
    // negative index. That check has to come before the cast, which would turn -1 into a huge
    // unsigned index.
    static std::string entryOf(Toplevel* t, Atom user, const char* tag)
    {
        const double i = askNumber(t, user, "getExistingFurniIndex", { str(t, tag) });
        return i < 0 ? "none"
                     : cells(t, listOf(game::get(t, user, "furniInventory"))->getUintProperty(uint32_t(i)));
    }
};

TEST_F(FurnitureAndLobbyTest, BuyingWinningAndPlacing)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        EXPECT_EQ(entryOf(t, user, "wall1"), "wall1,0,1,1,0");
        const Atom catalogue = game::get(t, moduleOf(t, user), "gameData");
        // The price is read from the catalogue, so the checks on either side of it hold whatever
        // the piece costs.
        const double price
            = numberOf(t, ask(t, catalogue, "getFurniFromTag", { str(t, "poster_window") }), "price");
        // One short of the price is the nearest refusal: the tips, the ownership and the
        // new-furniture flag must all stay as they were. The exact price is then enough and leaves
        // 0.
        setNumber(t, user, "totalTips", price - 1);
        EXPECT_FALSE(holds(t, user, "purchaseFurniture", { str(t, "poster_window") }));
        EXPECT_EQ(numberOf(t, user, "totalTips"), price - 1);
        EXPECT_FALSE(holds(t, user, "alreadyOwnsFurniture", { str(t, "poster_window") }));
        EXPECT_FALSE(game::get(t, user, "hasNewFurni") == kTrueAtom);
        setNumber(t, user, "totalTips", price);
        EXPECT_TRUE(holds(t, user, "purchaseFurniture", { str(t, "poster_window") }));
        EXPECT_EQ(numberOf(t, user, "totalTips"), 0);
        EXPECT_TRUE(game::get(t, user, "hasNewFurni") == kTrueAtom);
        EXPECT_EQ(entryOf(t, user, "poster_window"), "poster_window,1,0,1,0");
        // The purchase is in the slot.
        EXPECT_NE(
            cells(t, game::get(t, slotData(t, user), "inventory")).find("poster_window"), std::string::npos);
        const struct {
            const char* type;
            const char* kind;
        } kinds[] = { { "wallpaper", "wallfloor" }, { "flooring", "wallfloor" }, { "poster", "poster" },
            { "furni", "furni" } };
        for (const auto& k : kinds)
            EXPECT_EQ(textOf(t, game::purchaseKind(t, str(t, k.type))), k.kind);

        // One copy stands once; a tile where it does not stand gives none back.
        const Atom window = str(t, "poster_window");
        EXPECT_TRUE(holds(t, user, "placeFurniInLobby", { window, num(t, 2), num(t, 3) }));
        // The only copy already stands at (2,3), so no spare is left for a second tile. The next
        // call is refused for a piece that was never owned.
        EXPECT_FALSE(holds(t, user, "placeFurniInLobby", { window, num(t, 4), num(t, 3) }));
        EXPECT_FALSE(
            holds(t, user, "placeFurniInLobby", { str(t, "poster_halloween"), num(t, 0), num(t, 0) }));
        EXPECT_TRUE(holds(t, user, "isFurniInLobby", { window }));
        // Without the second argument only spare copies count, which gives 0 here; with true the
        // placed copy is included, which gives 1.
        EXPECT_EQ(askNumber(t, user, "getFurniAmount", { window }), 0);
        EXPECT_EQ(askNumber(t, user, "getFurniAmount", { window, kTrueAtom }), 1);
        // The coordinates are swapped on purpose: the piece stands at (2,3), so (3,2) must not
        // match, and the placement has to survive the failed removal.
        EXPECT_FALSE(holds(t, user, "removeFurniFromLobby", { window, num(t, 3), num(t, 2) }));
        EXPECT_EQ(cells(t, game::get(t, user, "lobbyPlacement")), "poster_window,2,3");
        EXPECT_TRUE(holds(t, user, "removeFurniFromLobby", { window, num(t, 2), num(t, 3) }));
        EXPECT_EQ(cells(t, game::get(t, user, "lobbyPlacement")), "");
        // Taking the piece out moves the copy from placed back to spare, so the entry reads as it
        // did right after the purchase.
        EXPECT_EQ(entryOf(t, user, "poster_window"), "poster_window,1,0,1,0");

        // A special recipe's prize is neither counted nor saved; a
        // minigame's is both.
        game::set(t, user, "hasNewFurni", kFalseAtom);
        // The prize index -1 selects none of the seven counters. The piece still reaches the
        // inventory in memory and raises the flag, which was lowered just before so that only this
        // call can account for it.
        ask(t, user, "earnMinigameFurniture", { str(t, "poster_halloween"), num(t, -1), kTrueAtom });
        EXPECT_EQ(entryOf(t, user, "poster_halloween"), "poster_halloween,1,0,1,0");
        EXPECT_TRUE(game::get(t, user, "hasNewFurni") == kTrueAtom);
        EXPECT_EQ(cells(t, game::get(t, user, "minigamePrizes")), "0,0,0,0,0,0,0");
        EXPECT_EQ(cells(t, game::get(t, slotData(t, user), "inventory")).find("poster_halloween"),
            std::string::npos);
        // Index 2 raises the third counter, since they count from 0. The second copy makes the
        // spare count 2, and this time the slot's stored inventory holds the piece.
        ask(t, user, "earnMinigameFurniture", { str(t, "poster_halloween"), num(t, 2) });
        EXPECT_EQ(entryOf(t, user, "poster_halloween"), "poster_halloween,2,0,1,0");
        EXPECT_EQ(cells(t, game::get(t, user, "minigamePrizes")), "0,0,1,0,0,0,0");
        EXPECT_NE(cells(t, game::get(t, slotData(t, user), "inventory")).find("poster_halloween"),
            std::string::npos);
    }),
        "");
    // The unknown tag raises a script error that ends the block, so it runs in an inGame call of
    // its own and its returned text is searched for 1009.
    const std::string unknown = inGame([&](Toplevel* t, Atom user) {
        ask(t, user, "earnMinigameFurniture", { str(t, "nosuchpiece"), num(t, 1) });
    });
    EXPECT_NE(unknown.find("1009"), std::string::npos) << unknown;
}

TEST_F(FurnitureAndLobbyTest, SwappingSurfacesAndTheHolidayListing)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        // wall2 has to be owned before it can be hung, and winning it gives one spare copy.
        ask(t, user, "earnMinigameFurniture", { str(t, "wall2"), num(t, 0) });
        // Hanging the wallpaper already in use succeeds and leaves its counts as they were.
        EXPECT_TRUE(holds(t, user, "placeWallpaperInLobby", { str(t, "wall1"), num(t, 1) }));
        EXPECT_EQ(entryOf(t, user, "wall1"), "wall1,0,1,1,0");
        // A swap moves one copy each way: wall1 goes from 0 spare and 1 placed to 1 and 0, wall2
        // the reverse, and the number in use follows the second argument.
        EXPECT_TRUE(holds(t, user, "placeWallpaperInLobby", { str(t, "wall2"), num(t, 2) }));
        EXPECT_EQ(entryOf(t, user, "wall1"), "wall1,1,0,1,0");
        EXPECT_EQ(entryOf(t, user, "wall2"), "wall2,0,1,1,0");
        EXPECT_EQ(numberOf(t, user, "lobbyWallpaper"), 2);
        // A number in use that the inventory lacks changes nothing.
        setNumber(t, user, "lobbyFlooring", 7);
        EXPECT_FALSE(holds(t, user, "placeFlooringInLobby", { str(t, "floor1"), num(t, 1) }));
        EXPECT_EQ(numberOf(t, user, "lobbyFlooring"), 7);
        EXPECT_EQ(entryOf(t, user, "floor1"), "floor1,0,1,1,0");

        // October (rank 41): Halloween's bin first, then November's, ... the
        // pieces of no holiday, January's ... September's; newest first.
        game::set(t, user, "furniInventory",
            array(t,
                { array(t, { str(t, "poster_bigtopcarnival"), num(t, 1), num(t, 0), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "poster_newyear"), num(t, 1), num(t, 0), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "poster_window"), num(t, 1), num(t, 0), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "poster_window2"), num(t, 2), num(t, 1), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "poster_christmas"), num(t, 1), num(t, 0), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "poster_thanksgiving"), num(t, 0), num(t, 1), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "poster_halloween"), num(t, 1), num(t, 0), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "wall1"), num(t, 0), num(t, 1), num(t, 1), num(t, 0) }),
                    array(t, { str(t, "wall2"), num(t, 1), num(t, 0), num(t, 1), num(t, 0) }) }));
        setNumber(t, user, "myRank", 41);
        // The expected order below holds only for October, so a wrong month stops the test here.
        ASSERT_EQ(askNumber(t, user, "getHolidayMonth"), 10);
        // poster_thanksgiving is missing because its only copy is placed: posters are listed only
        // while a spare is left. poster_window2 has one placed and two spare, so it stays, and it
        // precedes poster_window because it comes later in the inventory.
        EXPECT_EQ(cells(t, ask(t, user, "getFurniAvailable", { str(t, "poster") })),
            "poster_halloween,poster_christmas,poster_window2,poster_window,poster_newyear,poster_"
            "bigtopcarnival");
        EXPECT_EQ(textOf(t, game::get(t, user, "furniSorting")), "holiday");
        // Owned wallpapers are listed also when in use; no piece is "any".
        EXPECT_EQ(cells(t, ask(t, user, "getFurniAvailable", { str(t, "wallpaper") })), "wall1,wall2");
        EXPECT_EQ(cells(t, ask(t, user, "getFurniAvailable")), "");
        // Outside a holiday the coming month leads: at rank 1, in February,
        // March's bin comes first and the bins wrap round to February's.
        setNumber(t, user, "myRank", 1);
        EXPECT_EQ(cells(t, ask(t, user, "getFurniAvailable", { str(t, "poster") })),
            "poster_bigtopcarnival,poster_halloween,poster_christmas,poster_window2,poster_window,poster_"
            "newyear");
    }),
        "");
}

TEST_F(FurnitureAndLobbyTest, FreshnessAgesWhilePlacedAndResetsWhenTakenOut)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        setNumber(t, user, "totalTips", 100000);
        const Atom window = str(t, "poster_window");
        ASSERT_TRUE(holds(t, user, "purchaseFurniture", { window, kTrueAtom }));
        ASSERT_TRUE(holds(t, user, "placeFurniInLobby", { window, num(t, 0), num(t, 0) }));
        // The first two updates in place cost nothing; from the third on each takes 0.02, hence
        // 0.98, 0.96 and 0.94. Repeated subtraction of 0.02 isn't exact in floating point, so the
        // comparison allows a small tolerance.
        for (double expected : { 1.0, 1.0, 0.98, 0.96, 0.94 }) {
            ask(t, user, "updateFurniFreshness");
            EXPECT_NEAR(askNumber(t, user, "getFurniItemFreshness", { window }), expected, 1e-9);
        }
        // The new slot's wallpaper and flooring come first in the inventory, so the bought poster
        // is entry 2.
        ArrayObject* entry = listOf(listOf(game::get(t, user, "furniInventory"))->getUintProperty(2));
        // Cell 3 is the freshness. From 0.01 the next step of 0.02 would go below zero, and the
        // result must stop at 0.
        entry->setUintProperty(3, num(t, 0.01));
        ask(t, user, "updateFurniFreshness");
        EXPECT_EQ(askNumber(t, user, "getFurniItemFreshness", { window }), 0);
        ASSERT_TRUE(holds(t, user, "removeFurniFromLobby", { window, num(t, 0), num(t, 0) }));
        // With no copy placed, an update puts freshness back to 1 and the count to 0, however worn
        // the piece was.
        ask(t, user, "updateFurniFreshness");
        EXPECT_EQ(entryOf(t, user, "poster_window"), "poster_window,1,0,1,0");
        // A piece that isn't in the inventory has freshness 0, not the 1 of a new one.
        EXPECT_EQ(askNumber(t, user, "getFurniItemFreshness", { str(t, "poster_halloween") }), 0);

        // Entries a slot stored short are completed before they age.
        const struct {
            // The update ages the entry in place, so this same array is read again afterwards for
            // the result.
            Atom entry;
            const char* aged;
        } shortEntries[] = {
            { array(t, { str(t, "a"), num(t, 0), num(t, 1) }), "a,0,1,1,1" },
            { array(t, { str(t, "b"), num(t, 0), num(t, 1), num(t, 0.5) }), "b,0,1,0.5,1" },
            { array(t, { str(t, "c"), num(t, 0), num(t, 1), num(t, 0.5), num(t, 2) }), "c,0,1,0.48,3" },
            { array(t, { str(t, "d"), num(t, 1), num(t, 0), num(t, 0.2), num(t, 9) }), "d,1,0,1,0" },
        };
        // A missing freshness is filled in as 1 and a missing count as 0 before aging. So "a" ends
        // at 1 and 1, and "b" keeps 0.5 because this is its first counted update. "c" already
        // counts 2, so it reaches 3 and drops from 0.5 to 0.48. "d" has no placed copy and is
        // reset.
        for (const auto& e : shortEntries) {
            game::set(t, user, "furniInventory", array(t, { e.entry }));
            ask(t, user, "updateFurniFreshness");
            EXPECT_EQ(cells(t, e.entry), e.aged);
        }
        game::set(t, user, "furniInventory", array(t, { array(t, { str(t, "e"), num(t, 0), num(t, 1) }) }));
        // Asking for the freshness of a three-cell entry gives 1 even when no update has completed
        // it first.
        EXPECT_EQ(askNumber(t, user, "getFurniItemFreshness", { str(t, "e") }), 1);
    }),
        "");
}

TEST_F(FurnitureAndLobbyTest, ThemePointsWaitingOffsetAndScoreFurniture)
{
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        newSlot(t, user);
        addPiece(t, user, "q1", "p2", "furni", 2);
        addPiece(t, user, "q1", "p3", "furni", 3);
        addPiece(t, user, "q1", "p5", "furni", 5);
        addPiece(t, user, "q2", "r3", "furni", 3);
        addPiece(t, user, "q3", "s5", "furni", 5);
        addPiece(t, user, "q4", "u1", "furni", 1);
        addPiece(t, user, "q4", "u2", "furni", 2);
        addPiece(t, user, "H", "holi3", "poster", 3);
        const struct {
            std::initializer_list<const char*> placed;
            // The maximum is ten points per unit of offset: 2, 3 and 5 give 100. The matching
            // points depend on how many pieces share a theme. Three together keep all 100, pieces
            // alone in their themes keep half, and the pair u1 and u2 fits three quarters of 30,
            // 22.5, expected as 23.
            double maxPoints, matching;
            const char* perTheme;
        } lobbies[] = {
            { { "p2", "p3", "p5" }, 100, 100, "3,2" },
            { { "p2", "r3", "s5" }, 100, 50, "1,1,1,2" },
            { { "u1", "u2" }, 30, 23, "2,2" },
            { {}, 0, 0, "2" },
        };
        for (const auto& l : lobbies) {
            lobbyOf(t, user, l.placed);
            EXPECT_EQ(askNumber(t, user, "getLobbyMaxPoints"), l.maxPoints) << l.perTheme;
            EXPECT_EQ(askNumber(t, user, "getLobbyMatchingPoints"), l.matching) << l.perTheme;
            // Themes are listed in the order of the placed pieces, with the two surfaces last, so
            // an empty lobby still gives "2".
            EXPECT_EQ(cells(t, ask(t, user, "getLobbyItemsPerTheme")), l.perTheme);
        }
        lobbyOf(t, user, { "p2", "p3", "r3" });
        EXPECT_EQ(askNumber(t, user, "getLobbyMatchingInTheme", { str(t, "q1") }), 2);
        // The wallpaper and flooring count towards their theme although neither is in the
        // placement list.
        EXPECT_EQ(askNumber(t, user, "getLobbyMatchingInTheme", { str(t, "q0") }), 2);
        EXPECT_EQ(askNumber(t, user, "getLobbyPercent"), 1);
        EXPECT_EQ(askNumber(t, user, "getLobbyFreshness"), 1);
        // Emptying the trace first means the line found below can only come from the call in
        // between.
        traceLines().clear();
        // The offsets of the placed pieces add up: 2 + 3 + 3 = 8.
        EXPECT_EQ(askNumber(t, user, "getBonusWaitOffset"), 8);
        EXPECT_TRUE(logged("Get Bonus Wait Offset: 8. "));

        // Rank 6 is March, Holi's month: its piece counts twice.
        lobbyOf(t, user, { "holi3" });
        setNumber(t, user, "myRank", 6);
        // The offset 3 is doubled to 6, so the maximum is 60 and a piece alone in its theme keeps
        // 30. At rank 1, in February, the same piece gives a waiting offset of 3 again.
        EXPECT_EQ(askNumber(t, user, "getLobbyMaxPoints"), 60);
        EXPECT_EQ(askNumber(t, user, "getLobbyMatchingPoints"), 30);
        EXPECT_EQ(askNumber(t, user, "getBonusWaitOffset"), 6);
        setNumber(t, user, "myRank", 1);
        EXPECT_EQ(askNumber(t, user, "getBonusWaitOffset"), 3);
        lobbyOf(t, user, {});
        EXPECT_EQ(askNumber(t, user, "getBonusWaitOffset"), 0);

        // Score furniture rewards only when it stands in the lobby.
        addPiece(t, user, "q5", "wall901", "wallpaper", 0, "score", "build", "K1");
        addPiece(t, user, "q5", "floor901", "flooring", 0, "scorebubblegum", "build", "K1");
        addPiece(t, user, "q5", "bonus1", "furni", 0, "scorebubblegum", "customer", "vuro");
        addPiece(t, user, "q5", "bonus2", "furni", 0, "score", "build", "K1");
        lobbyOf(t, user, { "bonus1" });
        // These two lines must follow lobbyOf, which sets both numbers back to 900. Now both
        // surfaces in use score for build and K1, yet the answer is false, because only pieces in
        // the placement list are considered.
        setNumber(t, user, "lobbyWallpaper", 901);
        setNumber(t, user, "lobbyFlooring", 901);
        EXPECT_FALSE(holds(t, user, "hasBonusFurniture", { str(t, "build"), str(t, "K1") }));
        EXPECT_TRUE(holds(t, user, "hasBonusFurniture", { str(t, "customer"), str(t, "vuro") }));
        // Both values must match on one piece: bonus1 has vuro but scores for customer, so build
        // with vuro finds nothing.
        EXPECT_FALSE(holds(t, user, "hasBonusFurniture", { str(t, "build"), str(t, "vuro") }));
        lobbyOf(t, user, { "bonus2" });
        EXPECT_TRUE(holds(t, user, "hasBonusFurniture", { str(t, "build"), str(t, "K1") }));
        EXPECT_EQ(textOf(t, ask(t, user, "adjustBonusTagForCombos", { str(t, "K1") })), "K1");
    }),
        "");
    // A slot may hold a piece the catalogue does not know: the rest of the
    // lobby still counts.
    ASSERT_EQ(inGame([&](Toplevel* t, Atom user) {
        // There is no new slot here: p2 is known from the block above, and the rank is still 1.
        lobbyOf(t, user, { "p2" });
        listOf(game::get(t, user, "lobbyPlacement"))
            ->push(array(t, { str(t, "nosuchpiece"), num(t, 0), num(t, 0) }));
        // A bare number in place of a tag, x, y entry must be passed over as well.
        listOf(game::get(t, user, "lobbyPlacement"))->push(num(t, 5));
        // No floor777 exists in the catalogue, so only the wallpaper is left of theme q0. That
        // makes the theme list "1,1", while p2 alone supplies the 20 points and the waiting offset
        // of 2.
        setNumber(t, user, "lobbyFlooring", 777);
        EXPECT_EQ(askNumber(t, user, "getLobbyMaxPoints"), 20);
        EXPECT_EQ(cells(t, ask(t, user, "getLobbyItemsPerTheme")), "1,1");
        EXPECT_EQ(askNumber(t, user, "getBonusWaitOffset"), 2);
        EXPECT_FALSE(holds(t, user, "hasBonusFurniture", { str(t, "build"), str(t, "K1") }));
    }),
        "");
}

} // namespace
} // namespace savetest
