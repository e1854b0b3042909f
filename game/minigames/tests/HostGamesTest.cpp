// game/minigames/tests/HostGamesTest.cpp: the games of days 0, 2, 4 and 6 of
// the week in the host: Duvo Dezo, Zeravid Urezev, Zuza's Vevazuveru and
// Vurure Vod! made at "showgame", played in the host's frames to their
// report, which the host takes to its prize decision.
#include "game/minigames/tests/HostFixture.h"

#include <functional>

namespace tvmplus::gametest::hostgamestest {

using namespace tvmplus;

class HostGamesTest : public HostFixture {
protected:
    Atom holder() { return child({ "holder" }); }
};

TEST_F(HostGamesTest, TheWeeksOtherGamesReportToTheHost)
{
    // day → game; what hastens its end once it is made
    const struct {
        double day;
        const char* type;
        const char* cls;
        std::function<void(Atom)> hasten;
        int frames;
    } cases[] = {
        // Level 1 unshot: play past its clock, then the 45 frames of the end.
        { 7, "hotshot", "verodIred.screens::MiniGameHotshot",
            [this](Atom g) {
                put(g, "earlyIntroTimer", num(30));
                put(g, "introTimer", num(75));
                put(g, "gameTimer", num(421));
            },
            60 },
        // The choosing at its last frame: the ending's 120 frames.
        { 2, "fashion", "verodIred.screens::MiniGameFashion",
            [this](Atom g) {
                put(g, "isChoosing", kTrueAtom);
                put(g, "chooseTimer", num(numberOf(g, "chooseTimerMax") - 1));
            },
            140 },
        // The wheel tapped at once: the board as laid out leaks.
        { 4, "chili", "verodIred.screens::MiniGameVevazUveru",
            [this](Atom g) { call(g, "clickWheel", { kNullAtom }); }, 120 },
        // Two strikes already: a tap clear of the bat when the dot shows.
        { 6, "pitching", "verodIred.screens::MiniGamePitching",
            [this](Atom g) {
                put(g, "strikes", num(2));
                put(g, "cooldownTimer", num(59));
                put(g, "isCoolingDown", kTrueAtom);
            },
            120 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(inMovie([&] { openHost(c.day, 2, 0, c.type); }), "");
        ASSERT_TRUE(runTo("waiting"));
        frame([&] { call(host(), "clickPlay", { kNullAtom }); });
        ASSERT_TRUE(runTo("showgame"));
        Atom game = kNullAtom;
        frame([&] {
            game = get(host(), "miniGame");
            EXPECT_EQ(textOf(call(game::definition(m_t, "vexa.utils.getQualifiedClassName"), "call",
                          { kNullAtom, game })),
                c.cls);
            EXPECT_EQ(get(get(game, "clip"), "parent"), child({ "holder" }));
            c.hasten(game);
        });
        bool reported = false;
        for (int i = 0; i < c.frames && !reported; ++i) {
            frame([&] {
                if (std::string(c.type) == "pitching" && get(game, "isAiming") == kTrueAtom) {
                    put(get(get(get(game, "clip"), "batterbox"), "dot"), "x", num(20));
                    put(get(get(get(game, "clip"), "batterbox"), "dot"), "y", num(80));
                    call(game, "clickScreen", { kNullAtom });
                }
                reported = label(hostClip()) == "finishgame";
            });
        }
        ASSERT_TRUE(reported);
        frame([&] {
            // The pitcher's three strikes win a prize; the unshot targets, the
            // undressed mannequin and the leaking board none.
            EXPECT_EQ(atomIsNull(get(host(), "wonPrizeSKU")), std::string(c.type) != "pitching");
        });
        // Taken down at the prize decision.
        bool removed = false;
        for (int i = 0; i < 60 && !removed; ++i)
            frame([&] { removed = atomIsNull(get(host(), "miniGame")); });
        EXPECT_TRUE(removed);
        EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
        ASSERT_TRUE(inMovie([&] { call(module(), "removeMiniGameScreen"); }).empty());
    }
}

} // namespace tvmplus::gametest::hostgamestest
