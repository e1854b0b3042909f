// game/minigames/tests/FashionTest.cpp: Zeravid Urezev: the difficulty's
// thumbnails and times, the outfit and its offers, the mannequin dressed by
// taps, what a match pays, the time shown and the one report.
#include "game/minigames/tests/MiniGameFixture.h"

#include <string>

using namespace tvmplus;
using tvmplus::gametest::MiniGameTest;

namespace tvmplus::gametest::fashiontest {

// Plays the fashion minigame through its script properties and methods and reads the outcome from
// its fields, its clip, the log and the host's calls. The tests open the host with a prize count
// and then make the game, which already has its outfit, offers and times. From there they either
// set fields and timers to reach a state at once, or tap thumbnails and step frames as a player
// would. The bodies run inside inMovie, whose empty result means that no script error was raised.
class FashionTest : public MiniGameTest {
protected:
    // A property that was never set counts the same as one set to null.
    static bool isNull(Atom value) { return atomIsNullOrUndefined(value); }
    // The prize count has to be in the host before the game is made, since the difficulty follows
    // from it: 0 won gives difficulty 1, 10 won gives 11.
    Atom openFashion(double prizesWon = 0)
    {
        openHost(prizesWon, "fashion");
        return makeGame("MiniGameFashion", "fashion");
    }
    // Walks down from the game's clip one child name at a time, so an empty path would give the
    // clip itself.
    Atom part(Atom g, std::initializer_list<const char*> path)
    {
        Atom at = get(g, "clip");
        for (const char* name : path)
            at = get(at, name);
        return at;
    }
    // Copies the offers into native strings in their script order, so an index in the result is
    // also the number of the thumbnail clip, which the dressing by taps relies on.
    std::vector<std::pair<std::string, std::string>> thumbs(Atom g)
    {
        std::vector<std::pair<std::string, std::string>> out;
        const Atom list = get(g, "thumbSKUs");
        for (int i = 0; i < numberOf(list, "length"); ++i) {
            const Atom entry = get(list, std::to_string(i));
            out.emplace_back(textOf(get(entry, "0")), textOf(get(entry, "1")));
        }
        return out;
    }
    void tap(Atom g, int slot)
    {
        // The click is dispatched on the thumbnail itself, so the game's own listener handles it.
        // The temporary name string lives until the whole expression ends, long enough for part to
        // read it.
        call(part(g, { "panel", ("thumb" + std::to_string(slot)).c_str() }), "dispatchEvent",
            { game::construct(m_t, "vexa.events.MouseEvent", { text("click") }) });
    }
};

TEST_F(FashionTest, TheDifficultySetsTheThumbnailsAndTheTimes)
{
    ASSERT_EQ(inMovie([&] {
        // prizes won → difficulty, thumbnails, shift, choosing, curtain
        struct Case {
            // The shift drops by 40 for three more thumbnails: 9 give 80, 12 give 40, 15 give 0.
            double won, difficulty, thumbs, offset, choose, curtain;
        } cases[] = { { 0, 1, 9, 80, 450, 230 }, { 2, 3, 9, 80, 480, 230 }, { 4, 5, 12, 40, 480, 230 },
            { 6, 7, 12, 40, 540, 260 }, { 10, 11, 15, 0, 540, 260 } };
        for (const Case& c : cases) {
            const Atom g = openFashion(c.won);
            EXPECT_EQ(numberOf(g, "whichDifficulty"), c.difficulty);
            EXPECT_EQ(numberOf(g, "numThumbs"), c.thumbs);
            EXPECT_EQ(numberOf(g, "thumbOffsetX"), c.offset);
            EXPECT_EQ(numberOf(g, "chooseTimerMax"), c.choose);
            EXPECT_EQ(numberOf(g, "timeBeforeCurtain"), c.curtain);
            EXPECT_EQ(numberOf(get(g, "thumbSKUs"), "length"), c.thumbs) << c.won;
            EXPECT_EQ(numberOf(get(g, "thumbClips"), "length"), c.thumbs);
            // The outfit has a hat from difficulty 3 on, and its garments
            // are among the thumbnails.
            const Atom look = get(g, "workerData");
            EXPECT_EQ(textOf(get(look, "hat")).empty(), c.difficulty < 3) << c.won;
            for (const char* slot : { "shirt", "pants", "shoes", "hat" }) {
                const std::string worn = textOf(get(look, slot));
                // An empty slot counts as offered; otherwise the missing hat at difficulty 1 would
                // fail the check.
                bool offered = worn.empty();
                for (const auto& [sku, type] : thumbs(g))
                    offered = offered || (sku == worn && type == slot);
                EXPECT_TRUE(offered) << slot;
            }
            EXPECT_EQ(get(part(g, { "panel", "thumb8" }), "visible"), kTrueAtom);
            // The clip of thumb14 can be asked for at 9 and 12 thumbnails too; there it must be
            // hidden, not shown without an offer.
            EXPECT_EQ(get(part(g, { "panel", "thumb14" }), "visible") == kTrueAtom, c.thumbs == 15);
            EXPECT_EQ(numberOf(part(g, { "panel", "thumb0" }), "x"), 10 + c.offset);
            call(g, "destroy");
            EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
        }
        // frames → seconds, hundredths
        const Atom g = openFashion();
        // Thirty frames make a second and the hundredths are cut, not rounded: 449 / 30 = 14.966
        // shows 14 and :96, and 5 / 30 = 0.166 shows :16.
        for (const auto& [frames, seconds, cents] : { std::tuple { 449.0, "14", ":96" }, { 0.0, "00", ":00" },
                 { 450.0, "15", ":00" }, { 5.0, "00", ":16" } }) {
            call(g, "formatTime", { num(frames) });
            EXPECT_EQ(textOf(get(part(g, { "panel", "time_txt" }), "text")), seconds) << frames;
            EXPECT_EQ(textOf(get(part(g, { "panel", "cents_txt" }), "text")), cents) << frames;
        }
    }),
        "");
}

TEST_F(FashionTest, AMaleMeetsNoSkirtOrDressAndAnOwnedKindIsLeftOut)
{
    ASSERT_EQ(inMovie([&] {
        const Atom own = get(module(), "workerData");
        // Set before the games are made, because the offers are read as soon as a game exists.
        call(own, "setGender", { text("male") });
        // With 10 won a game offers 15 thumbnails, so six games give 90 offers to look through
        // instead of one set.
        for (int i = 0; i < 6; ++i) {
            const Atom g = openFashion(10);
            for (const auto& [sku, type] : thumbs(g)) {
                EXPECT_EQ(sku.find("skirt"), std::string::npos) << sku;
                EXPECT_EQ(sku.find("dress"), std::string::npos) << sku;
            }
            call(g, "destroy");
        }
        // Every hat owned: no hat to wear or offer, the rest as before.
        const Atom user = get(module(), "userData");
        const Atom hats = call(get(module(), "clothingData"), "getAvailableClothingTags",
            { text("hat"), get(own, "gender"), kTrueAtom, kFalseAtom, kFalseAtom, num(-1), kFalseAtom });
        // With no hats to own, the checks below would prove nothing. The assertion leaves only the
        // lambda, but the failure is still recorded.
        ASSERT_GT(numberOf(hats, "length"), 0);
        for (int i = 0; i < numberOf(hats, "length"); ++i)
            call(get(user, "clothingInventory"), "push", { get(hats, std::to_string(i)) });
        // Two won means difficulty 3, where a hat is normally worn, so its absence here comes from
        // owning them.
        const Atom g = openFashion(2);
        EXPECT_EQ(textOf(get(get(g, "workerData"), "hat")), "");
        for (const auto& [sku, type] : thumbs(g))
            EXPECT_NE(type, "hat") << sku;
        // Leaving out the hats must not shorten the list: other garments fill the nine places.
        EXPECT_EQ(numberOf(get(g, "thumbSKUs"), "length"), 9);
    }),
        "");
}

TEST_F(FashionTest, TheMatchDecidesWhatItPays)
{
    ASSERT_EQ(inMovie([&] {
        // worn and chosen by slot → sku, amount, reaction, result
        struct Case {
            int right, wrong;
            const char* sku;
            // A partial match pays 50 in tips for a right garment, 3 giving 150 and 2 giving 100;
            // a full match pays one item instead.
            double amount;
            const char* reaction;
            const char* result;
        } cases[] = { { 3, 2, "tips", 150, "score_ok", "no" }, { 2, 3, "tips", 100, "score_sad", "no" },
            { 4, 0, nullptr, 1, "score_happy", "yes" }, { 0, 3, nullptr, 0, "score_sad", "no" } };
        const char* slots[] = { "shirt", "pants", "shoes", "jacket", "hat", "acca", "accb", "accc", "accd" };
        for (const Case& c : cases) {
            const Atom g = openFashion();
            const Atom worn = get(g, "workerData");
            const Atom chosen = get(g, "mannequinData");
            for (int i = 0; i < 9; ++i) {
                // For 3 right and 2 wrong, shirt, pants and shoes agree, jacket and hat differ,
                // and the four accessories stay empty on both sides.
                const bool used = i < c.right + c.wrong;
                const std::string item = "item" + std::to_string(i);
                put(worn, slots[i], text((used ? item : std::string()).c_str()));
                put(chosen, slots[i],
                    text((i < c.right ? item
                            : used    ? std::string("other")
                                      : std::string())
                             .c_str()));
            }
            call(g, "checkSuccess");
            EXPECT_EQ(numberOf(g, "amountToWin"), c.amount) << c.right;
            if (c.sku) {
                EXPECT_EQ(textOf(get(g, "skuToWin")), c.sku);
            } else {
                // The item won by a full match is not fixed, so only its presence is checked; with
                // nothing right there must be none.
                EXPECT_EQ(isNull(get(g, "skuToWin")), c.right == 0) << c.right;
            }
            EXPECT_EQ(textOf(get(g, "useReaction")), c.reaction);
            EXPECT_EQ(textOf(get(part(g, { "resultclip" }), "currentLabel")), c.result);
            EXPECT_EQ(get(part(g, { "resultclip" }), "visible"), kTrueAtom);
            call(g, "destroy");
        }
        // The total is 5, not 9: slots empty on both sides are not counted.
        EXPECT_TRUE(logged("Num Correct: 3/5 (2 Wrong)"));
    }),
        "");
}

// Twenty frames after the result the worker reacts on its own model, the
// sad reaction as well as the others.
TEST_F(FashionTest, TheWorkerPlaysTheReactionOfTheMatch)
{
    ASSERT_EQ(inMovie([&] {
        const struct {
            int right, wrong;
            const char* reaction;
        } cases[]
            = { { 3, 2, "score_ok" }, { 2, 3, "score_sad" }, { 0, 3, "score_sad" }, { 4, 0, "score_happy" } };
        const char* slots[] = { "shirt", "pants", "shoes", "jacket", "hat" };
        for (const auto& c : cases) {
            const Atom g = openFashion();
            for (int i = 0; i < 5; ++i) {
                const std::string item = i < c.right + c.wrong ? "item" + std::to_string(i) : "";
                put(get(g, "workerData"), slots[i], text(item.c_str()));
                put(get(g, "mannequinData"), slots[i],
                    text(i < c.right       ? item.c_str()
                            : item.empty() ? ""
                                           : "other"));
            }
            put(g, "isEnding", kTrueAtom);
            // The next step brings the timer to 42, the frame at which the match is judged,
            // without playing the 41 before it.
            put(g, "endingTimer", num(41));
            call(g, "updateScreen");
            EXPECT_EQ(textOf(get(g, "useReaction")), c.reaction);
            frames(g, 20);
            const Atom model = get(get(g, "worker"), "clip");
            EXPECT_EQ(textOf(get(model, "currentLabel")), c.reaction) << c.right;
            call(g, "destroy");
        }
        EXPECT_FALSE(logged("Error playing worker animation"));
    }),
        "");
}

TEST_F(FashionTest, TheMannequinDressedFromMemoryWinsAndReportsOnce)
{
    ASSERT_EQ(inMovie([&] {
        // Two won puts a hat in the outfit, so the hat has to be tapped as well.
        const Atom g = openFashion(2);
        const Atom panel = part(g, { "panel" });
        // The curtain closes at 230; the panel comes in from 250.
        put(g, "gameTimer", num(229));
        call(g, "updateScreen");
        EXPECT_EQ(textOf(get(part(g, { "curtain" }), "currentLabel")), "close");
        frames(g, 20);
        EXPECT_EQ(get(g, "isChoosing"), kFalseAtom);
        // The limit keeps a panel that never arrives from looping forever; the check after the
        // loop then fails.
        for (int i = 0; i < 30 && get(g, "isChoosing") != kTrueAtom; ++i)
            call(g, "updateScreen");
        EXPECT_EQ(get(g, "isChoosing"), kTrueAtom);
        EXPECT_EQ(numberOf(panel, "x"), 213);
        // Each worn garment tapped once; a garment tapped twice is off again.
        const Atom look = get(g, "workerData");
        const auto list = thumbs(g);
        int first = -1;
        for (int i = 0; i < int(list.size()); ++i) {
            // The offer's type names the outfit slot to compare with, so only the garment worn
            // there is tapped.
            if (textOf(get(look, list[i].second.c_str())) == list[i].first) {
                tap(g, i);
                first = first < 0 ? i : first;
            }
        }
        // Without a match, the names below would ask for thumb-1.
        ASSERT_GE(first, 0);
        EXPECT_EQ(
            numberOf(part(g, { "panel", ("thumb" + std::to_string(first)).c_str(), "bg" }), "currentFrame"),
            2);
        tap(g, first);
        EXPECT_EQ(
            numberOf(part(g, { "panel", ("thumb" + std::to_string(first)).c_str(), "bg" }), "currentFrame"),
            1);
        // Puts the garment back on after the check of the second tap; without this third tap the
        // outfit would be one short and the reaction not score_happy.
        tap(g, first);
        EXPECT_TRUE(logged("Clicked Thumb: "));
        EXPECT_TRUE(heard("sound grabtopping.wav"));
        // Done: the next frame ends the choosing; the result at 42, the
        // report at 120, once.
        call(g, "clickDone", { kNullAtom });
        // Taps are shut off by the Done click itself, before the next frame starts the ending.
        EXPECT_EQ(get(panel, "mouseChildren"), kFalseAtom);
        call(g, "updateScreen");
        EXPECT_EQ(get(g, "isEnding"), kTrueAtom);
        markHost();
        // The step that began the ending counts as frame 1, so 41 more reach 42, the next 77 reach
        // 119, and the single step after them is 120, where the report goes out.
        frames(g, 41);
        EXPECT_EQ(textOf(get(g, "useReaction")), "score_happy");
        EXPECT_FALSE(isNull(get(g, "skuToWin")));
        EXPECT_EQ(get(g, "didRevealMannequin"), kTrueAtom);
        frames(g, 77);
        EXPECT_FALSE(hostHeard());
        call(g, "updateScreen");
        EXPECT_TRUE(hostHeard());
        // Marked again so that only a second report would be heard in the 30 frames that follow.
        markHost();
        frames(g, 30);
        EXPECT_FALSE(hostHeard());
        call(g, "destroy");
        EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
    }),
        "");
}

} // namespace tvmplus::gametest::fashiontest
