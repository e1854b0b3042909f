// game/minigames/tests/PrizeTest.cpp: the prize a won play pays (the
// regular ones in order, the three big ones, a furniture piece again or at
// random), the starting level, and the reveal: money as dollars and cents,
// tickets, an item with its picture and count, the rare badge, and the
// stars and medals of the prize count.
#include "game/minigames/tests/HostFixture.h"

#include <set>
#include <string>
#include <vector>

namespace prizetest {
namespace {

using namespace tvmplus;

// Fixture for playing out a win without playing the game: a test sets the prize count on the user
// record, then either has a game choose its prize with decidePrize or hands the host a finished
// result, and reads the outcome from the user record, the traced lines and the host's clips.
class PrizeTest : public tvmplus::gametest::HostFixture {
protected:
    // The prize lists are keyed by set number as a string. What comes back is the live object, so
    // a put into it changes what a game built afterwards reads.
    Atom prizeSet(int set)
    {
        return get(get(get(module(), "gameData"), "minigamePrizes"), std::to_string(set).c_str());
    }
    // The host over slot 1, and a game of the type made in its holder.
    Atom openGame(const char* type = "skeeball", const char* cls = "MiniGameSkeeball", double prizes = 0)
    {
        // The host must be open before the game is built, because host() and its holder clip are
        // constructor arguments.
        openHost(8, 2, prizes, type);
        return game::construct(m_t, (std::string("verodIred.screens.") + cls).c_str(),
            { host(), child({ "holder" }), text(type) });
    }
    // Sets the count first, then lets the game choose. One game can be asked again and again with
    // different counts, since the choice follows the count at the time of the call.
    std::string decide(Atom g, const char* type, double count)
    {
        setPrizes(type, count);
        call(g, "decidePrize");
        EXPECT_EQ(numberOf(g, "amountToWin"), 1);
        return textOf(get(g, "skuToWin"));
    }
    // Tallies the "rareprize" badge, as the badge list would.
    Atom rareBadge()
    {
        // The tagged badge out of reach, so that it is tallied but not earned.
        const Atom params = game::construct(m_t, "Object");
        put(params, "tagName", text("rareprize"));
        put(params, "targetAmount", num(1000));
        const Atom badge = game::construct(m_t, "verodIred.data.Challenge", { text("tagged"), params });
        const Atom badges = game::construct(m_t, "Array");
        call(badges, "push", { badge });
        // This replaces the manager's whole list, leaving the returned badge as its one entry;
        // tests keep that Atom to read its tally later.
        put(get(module(), "challengeManager"), "badges", badges);
        return badge;
    }
    // Plays the end of a game in two steps: finishMiniGame gives the host the result, and
    // startShowingPrize brings up the prize. Checks on panels, totals and badge come after both.
    void reveal(const char* sku, double amount, bool clothing = false, const char* mode = "")
    {
        call(host(), "finishMiniGame",
            { text(sku), num(amount), clothing ? kTrueAtom : kFalseAtom, text(mode) });
        call(host(), "startShowingPrize");
    }
    Atom panel(const char* name) { return child({ "prizepanel", name }); }
    Atom item(const char* name) { return child({ "prizepanel", "furnipanel", name }); }
    // Compares with true itself, so a clip whose visible property is undefined reads as not shown.
    bool shown(Atom clip) { return get(clip, "visible") == kTrueAtom; }
    // Labels of the 14 stars in order; index 0 is the first prize of a row, so five prizes light
    // indices 0 to 4.
    std::vector<std::string> stars()
    {
        std::vector<std::string> out;
        for (int i = 0; i < 14; ++i)
            out.push_back(label(child({ "stars", ("star" + std::to_string(i)).c_str() })));
        return out;
    }
    // Labels of the three big-prize medals, in the order bronze, silver, gold.
    std::vector<std::string> medals()
    {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(label(child({ "stars", ("bonus" + std::to_string(i)).c_str() })));
        return out;
    }
    double prizesWon(int game)
    {
        return numberOf(get(user(), "minigamePrizes"), std::to_string(game).c_str());
    }
};

TEST_F(PrizeTest, TheCountPicksThePrize)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openGame();
        // Thirteen regular prizes at places 0 to 12, then the bronze, silver and gold big ones at
        // 13 to 15.
        EXPECT_EQ(numberOf(get(g, "prizeSKUs"), "length"), 16);
        // Furniture other than wallpaper and flooring may come again.
        std::vector<double> again;
        for (int i = 0; i < 16; ++i)
            again.push_back(numberOf(get(g, "allowedForRandom"), std::to_string(i).c_str()));
        // The flags at 13 to 15 are set for the big prizes too, yet the random draws checked
        // further down must stay among the five regular pieces at 0, 4, 7, 10 and 12.
        EXPECT_EQ(again, (std::vector<double> { 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1 }));
        // Counts run in rounds of 14, with the big prize at the end of each of the first three:
        // 13, 27 and 41. In between, the place is the count modulo 14, so 18 gives #4 and 42 gives
        // #0 again.
        const struct {
            double count;
            const char* sku;
            const char* line;
        } cases[] = { { 0, "poster_chocolateicecream", "Regular Prize" },
            { 1, "tint_belt_6:R-W-C", "Regular Prize" }, { 12, "furni_christmas_fireplace", "Regular Prize" },
            { 13, "furni_cometcon_table_medium", "BIG BRONZE PRIZE" },
            { 14, "poster_chocolateicecream", "Duplicate Prize (#0)" },
            { 18, "furni_newyear_table_large", "Duplicate Prize (#4)" },
            { 27, "furni_bavariafest_pretzels", "BIG SILVER PRIZE" },
            { 41, "furni_luckyluckymatsuri_lantern", "BIG GOLD PRIZE" },
            { 42, "poster_chocolateicecream", "Duplicate Prize (#0)" } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.count);
            // Cleared for each count, or a line traced for an earlier case could satisfy the
            // check.
            tvmplus::gametest::tracedLines().clear();
            EXPECT_EQ(decide(g, "skeeball", c.count), c.sku);
            EXPECT_TRUE(logged(c.line));
            EXPECT_TRUE(logged(std::string("(") + c.sku + ")"));
        }
        // Place 1 is a belt, so the clothing flag must go up here; the random draws that follow
        // must bring it down again on the same game.
        setPrizes("skeeball", 1);
        call(g, "decidePrize");
        EXPECT_EQ(get(g, "skuIsClothing"), kTrueAtom);
        // Clothing, wallpaper and flooring places, and every 14th count past
        // the gold prize, pay a furniture piece of the regular ones.
        const std::set<std::string> pieces { "poster_chocolateicecream", "furni_newyear_table_large",
            "furni_jubilee_gumball_powsicle", "poster_halloween", "furni_christmas_fireplace" };
        // 15 and 16 fall on places 1 and 2, which may not be repeated. 55 and 69 are 3 × 14 + 13
        // and 4 × 14 + 13, the big-prize place with no big prize left.
        for (const double count : { 15.0, 16.0, 55.0, 69.0 }) {
            SCOPED_TRACE(count);
            tvmplus::gametest::tracedLines().clear();
            // The draw is random, so the test can ask just for membership in the set, not for one
            // piece.
            EXPECT_EQ(pieces.count(decide(g, "skeeball", count)), 1u);
            EXPECT_TRUE(logged("Random Prize"));
            EXPECT_EQ(get(g, "skuIsClothing"), kFalseAtom);
        }
        // The starting level: the count, at most 14, or wrapped.
        const struct {
            double count;
            bool wrap;
            double level;
        } levels[]
            = { { 0, false, 0 }, { 13, false, 13 }, { 14, false, 14 }, { 100, false, 14 }, { 100, true, 2 } };
        // With 100 prizes the plain level stops at 14, while the wrapped one is 100 - 7 × 14 = 2.
        for (const auto& l : levels) {
            setPrizes("skeeball", l.count);
            EXPECT_EQ(
                m_t->core()->atomToNumber(call(g, "getStartingLevel", { l.wrap ? kTrueAtom : kFalseAtom })),
                l.level)
                << l.count;
        }
        EXPECT_TRUE(logged("Get starting level: 2"));
        call(g, "destroy");
    }),
        "");
}

TEST_F(PrizeTest, AGameWhoseFirstPrizeIsClothingPaysAtRandom)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openGame("slider", "MiniGameSlider");
        tvmplus::gametest::tracedLines().clear();
        // Count 14 points back at place 0. In this game that is a shirt, which may not come twice,
        // so a random piece is paid instead of a duplicate.
        const std::string sku = decide(g, "slider", 14);
        EXPECT_TRUE(logged("Random Prize"));
        EXPECT_NE(sku, "tint_tshirt_splatter:S-LO-FU");
        EXPECT_EQ(get(g, "skuIsClothing"), kFalseAtom);
        call(g, "destroy");
    }),
        "");
}

TEST_F(PrizeTest, AnUnknownPrizeIsLoggedAndNeverDrawn)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        // Place 4 normally holds a repeatable piece. The change has to come before openGame,
        // because the game looks its prizes up while it is being built.
        put(prizeSet(1), "4", text("no_such_furni"));
        call(module(), "removeMiniGameScreen");
        const Atom g = openGame();
        EXPECT_TRUE(logged("ERROR - UNKNOWN FURNI FOR MINIGAME: no_such_furni"));
        EXPECT_EQ(numberOf(get(g, "allowedForRandom"), "4"), 0);
        EXPECT_EQ(get(get(g, "prizeIsClothing"), "4"), kFalseAtom);
        // Count 18 lands on place 4, the unknown one, so the game must pay something else. That
        // pick is random, hence the 30 tries.
        for (int i = 0; i < 30; ++i)
            EXPECT_NE(decide(g, "skeeball", 18), "no_such_furni");
        call(g, "destroy");
    }),
        "");
}

TEST_F(PrizeTest, MoneyAndTicketsShowOnTheirPanelsAndLeaveTheCount)
{
    ASSERT_EQ(inMovie([&] {
        openHost(8, 2, 5);
        const struct {
            // Tips are whole cents: 123456 is shown with a thousands comma, and 5 needs its zeros
            // filled in to read $0.05.
            double cents;
            const char* shown;
        } cases[] = { { 123456, "$1,234.56" }, { 205, "$2.05" }, { 5, "$0.05" }, { 100, "$1.00" },
            { 250000, "$2,500.00" } };
        for (const auto& c : cases) {
            // Read afresh each turn, since the tips of earlier cases stay in the total.
            const double before = numberOf(user(), "totalTips");
            reveal("tips", c.cents);
            EXPECT_EQ(textOf(get(get(panel("tipspanel"), "tips_txt"), "text")), c.shown);
            EXPECT_EQ(numberOf(user(), "totalTips"), before + c.cents);
            EXPECT_TRUE(shown(panel("tipspanel")));
            EXPECT_FALSE(shown(panel("ticketpanel")));
            EXPECT_FALSE(shown(panel("furnipanel")));
        }
        // Same host as the tips above, so this also checks that the earlier panel is put away.
        reveal("tickets", 3);
        EXPECT_EQ(textOf(get(get(panel("ticketpanel"), "tickets_txt"), "text")), "3");
        // The slot was opened with 2 tickets, and 2 + 3 = 5.
        EXPECT_EQ(numberOf(user(), "totalTickets"), 5);
        EXPECT_TRUE(shown(panel("ticketpanel")));
        EXPECT_FALSE(shown(panel("tipspanel")));
        EXPECT_FALSE(shown(panel("rarelabel")));
        // Six reveals later the count is still the 5 it was opened with: star index 4 is lit and
        // index 5 is not.
        EXPECT_EQ(prizesWon(1), 5);
        EXPECT_EQ(stars()[4], "bronze");
        EXPECT_EQ(stars()[5], "unearned");
    }),
        "");
}

TEST_F(PrizeTest, AFurniturePrizeWithItsCountAndARareOneWithItsBadge)
{
    ASSERT_EQ(inMovie([&] {
        openHost(8, 2, 0);
        const Atom badge = rareBadge();
        reveal("poster_chocolateicecream", 1);
        EXPECT_TRUE(shown(panel("furnipanel")));
        EXPECT_FALSE(shown(panel("tipspanel")));
        EXPECT_FALSE(shown(panel("rarelabel")));
        EXPECT_EQ(textOf(get(item("title_txt"), "text")), "Chocolate Poster");
        EXPECT_EQ(textOf(get(item("own_txt"), "text")), "1");
        EXPECT_TRUE(shown(item("own_txt")));
        EXPECT_TRUE(shown(item("own_label")));
        EXPECT_EQ(numberOf(item("thumb"), "numChildren"), 1);
        EXPECT_EQ(prizesWon(1), 1);
        EXPECT_EQ(stars()[0], "bronze");
        EXPECT_EQ(numberOf(badge, "tally"), 0);
        // A big prize: the badge tallied once, the rare label, no count.
        setPrizes("skeeball", 13);
        // With 13 prizes won, the next is the big bronze one; taking it brings the count to 14,
        // which earns the first medal.
        reveal("furni_cometcon_table_medium", 1);
        EXPECT_EQ(numberOf(badge, "tally"), 1);
        EXPECT_TRUE(shown(panel("rarelabel")));
        EXPECT_FALSE(shown(item("own_txt")));
        EXPECT_FALSE(shown(item("own_label")));
        // The picture before is replaced.
        EXPECT_EQ(numberOf(item("thumb"), "numChildren"), 1);
        EXPECT_EQ(prizesWon(1), 14);
        EXPECT_EQ(medals(), (std::vector<std::string> { "bronze", "unearned", "unearned" }));
        // No prize: nothing tallied.
        call(host(), "finishMiniGame", { kNullAtom, num(0), kFalseAtom, text("") });
        // A null prize still goes through finishMiniGame, but the tally stays at the 1 left by the
        // big prize.
        EXPECT_EQ(numberOf(badge, "tally"), 1);
    }),
        "");
}

TEST_F(PrizeTest, AGenderedBigClothingPrizeKeepsItsBadge)
{
    // Kept outside the lambdas because the test runs in three separate inMovie calls that share
    // them.
    std::string title;
    Atom badge = kNullAtom;
    ASSERT_EQ(inMovie([&] {
        newSlot();
        // A cap made only in gendered versions, standing as the big bronze prize.
        const Atom cap = get(get(get(module(), "clothingData"), "clothing"), "0");
        title = textOf(get(cap, "title"));
        // The clothing record carries the suffixed tag while the prize list below names plain
        // "prizecap"; the host has to join the two using the worker's gender.
        put(cap, "tag", text("prizecap_male"));
        put(prizeSet(1), "13", text("prizecap"));
        call(module(), "removeMiniGameScreen");
        openHost(8, 2, 13);
        put(get(module(), "workerData"), "gender", text("male"));
        badge = rareBadge();
    }),
        "");
    // The made-up cap has no stand-in art for its picture; all before it is done.
    EXPECT_NE(inMovie([&] { reveal("prizecap", 1, true, "gender"); }).find("worker_prizecap_male_fg"),
        std::string::npos);
    ASSERT_EQ(inMovie([&] {
        EXPECT_EQ(textOf(get(host(), "wonPrizeSKU")), "prizecap_male");
        EXPECT_EQ(call(user(), "alreadyOwnsClothing", { text("prizecap_male") }), kTrueAtom);
        EXPECT_EQ(prizesWon(1), 14);
        EXPECT_EQ(numberOf(badge, "tally"), 1);
        // The badge follows the prize the game reported, not its stored name.
        EXPECT_TRUE(shown(panel("rarelabel")));
        EXPECT_EQ(textOf(get(item("title_txt"), "text")), title);
        EXPECT_FALSE(shown(item("own_txt")));
        EXPECT_FALSE(shown(item("own_label")));
    }),
        "");
}

TEST_F(PrizeTest, TheStarsAndMedalsOfTheCount)
{
    const std::vector<std::string> none(14, "unearned");
    // Builds a row whose first count stars carry the medal's colour and whose rest are unearned.
    auto row = [](int count, const char* medal) {
        std::vector<std::string> out(14, "unearned");
        for (int i = 0; i < count; ++i)
            out[size_t(i)] = medal;
        return out;
    };
    // A full row stays until the next prize: 14 shows fourteen bronze stars, 15 starts over with
    // one silver. Medals come at 14, 28 and 42, and beyond 42 nothing changes.
    const struct {
        double count;
        std::vector<std::string> stars, medals;
    } cases[] = { { 0, none, { "unearned", "unearned", "unearned" } },
        { 13, row(13, "bronze"), { "unearned", "unearned", "unearned" } },
        { 14, row(14, "bronze"), { "bronze", "unearned", "unearned" } },
        { 15, row(1, "silver"), { "bronze", "unearned", "unearned" } },
        { 28, row(14, "silver"), { "bronze", "silver", "unearned" } },
        { 29, row(1, "gold"), { "bronze", "silver", "unearned" } },
        { 42, row(14, "gold"), { "bronze", "silver", "gold" } },
        { 50, row(14, "gold"), { "bronze", "silver", "gold" } } };
    ASSERT_EQ(inMovie([&] {
        openHost(8, 2);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.count);
            setPrizes("skeeball", c.count);
            call(host(), "updateStars");
            EXPECT_EQ(stars(), c.stars);
            EXPECT_EQ(medals(), c.medals);
            EXPECT_TRUE(shown(child({ "stars" })));
        }
        EXPECT_TRUE(logged("Earned 42 prizes.  Show 14 gold Stars."));
        // A colour as a transform's multipliers.
        const Atom transform = call(host(), "createColorTransform", { num(0xFF8000) });
        // Each colour byte is divided by 255: FF gives 1, 80 is 128 and gives 128/255, 00 gives 0.
        EXPECT_EQ(numberOf(transform, "redMultiplier"), 1);
        EXPECT_EQ(numberOf(transform, "greenMultiplier"), 128.0 / 255);
        EXPECT_EQ(numberOf(transform, "blueMultiplier"), 0);
        EXPECT_EQ(numberOf(transform, "alphaMultiplier"), 1);
    }),
        "");
}

} // namespace
} // namespace prizetest
