// game/minigames/tests/MessTest.cpp: Dazuz's Mess: the difficulty table and
// the first game's objects, the timer's display, a tap's square on the
// colour map (its reach, its clipping, one object a tap), and the cookies.
#include "game/minigames/tests/MiniGameFixture.h"

using namespace tvmplus;
using tvmplus::gametest::MiniGameTest;

namespace {

// Each test builds real games through the fixture, drives them with taps and frames, and reads the
// result back from the game's own properties by name. A tap is judged by the colours under it on a
// map, so a test either uses the map the game came with or paints its own with mapWith.
class MessTest : public MiniGameTest {
protected:
    MessTest()
        : MiniGameTest(GameStart::kOncePerSuite)
    {
    }
    Atom openMess(double prizesWon = 0)
    {
        openHost(prizesWon, "mess");
        const Atom badges = newClip();
        // The stub stands in for the challenge manager and is set before the game is made, so a
        // badge the game records lands in m_tags as its two arguments joined by a space, such as
        // "cookieclicker 1". It captures the fixture, which must outlive calls to it.
        put(badges, "recordTagged", function([this](const std::vector<Atom>& args) {
            m_tags.push_back(textOf(args.at(0)) + " " + textOf(args.at(1)));
            return kTrueAtom;
        }));
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(module())))
            .setChallengeManager(game::objectOf(badges));
        const Atom g = makeGame("MiniGameMess", "mess");
        checkArt(g);
        return g;
    }
    // The library bitmaps bring the pixels the art's generator drew
    // (minigames/art/make_mess_art.py): the pictures, the key-colour sheet
    // and the colour map with the cookies.
    static double keyColour(int k) { return 0xFFC80032 + double(10 + 3 * k) * 256; }
    // Red climbs and green falls by 2 a picture over a fixed blue: picture 73 has red 186, green
    // 54, blue 160, that is 0xFFBA36A0. The sum is made in doubles, which hold an opaque 32-bit
    // colour exactly and unsigned, so it compares directly with what getPixel32 gives.
    static double pictureColour(int k)
    {
        return 0xFF0000A0 + double(40 + 2 * k) * 65536 + double(200 - 2 * k) * 256;
    }
    void checkArt(Atom g)
    {
        // Points are chosen to catch a shifted or mis-sized sheet. Both sheets have 37 columns and
        // two rows, so index 73 is row 1, column 36 (37 + 36). Its key tile is read at its very
        // last pixel, (1664, 89).
        const struct {
            const char* name;
            double width, height, x, y, colour;
        } pixels[] = {
            { "tileSheet", 37 * 72, 144, 72 * 36 + 3, 72 + 3, pictureColour(73) },
            { "tileColors", 37 * 45, 90, 45 * 5 + 2, 2, keyColour(5) },
            { "tileColors", 37 * 45, 90, 45 * 36 + 44, 89, keyColour(73) },
            { "imageColors", 640, 480, 20 + 50 + 5, 20 + 60 + 5, keyColour(13) },
            { "imageColors", 640, 480, 0, 0, 0xFFFFFFFF },
            { "imageColors", 640, 480, 400 + 19, 380 + 19, 0xFF333366 },
        };
        for (const auto& p : pixels) {
            SCOPED_TRACE(p.name);
            const Atom bitmap = get(g, p.name);
            EXPECT_EQ(numberOf(get(bitmap, "width")), p.width);
            EXPECT_EQ(numberOf(get(bitmap, "height")), p.height);
            EXPECT_EQ(numberOf(call(bitmap, "getPixel32", { num(p.x), num(p.y) })), p.colour);
        }
    }
    // Past the intro, so that taps count.
    Atom searching(double prizesWon = 0)
    {
        // The 30 frames also start the clock, so a game handed back here has already lost one
        // frame of its time.
        const Atom g = openMess(prizesWon);
        frames(g, 30);
        EXPECT_EQ(get(g, "isRunning"), kTrueAtom);
        return g;
    }
    void tap(Atom g, double x, double y)
    {
        // The click handler is passed null for its event, so the pointer must be placed first:
        // that is where the tap's position comes from.
        pointerTo(get(g, "clip"), x, y);
        call(g, "clickScreen", { kNullAtom });
    }
    bool found(Atom g, int i) { return get(get(g, "foundObjects"), std::to_string(i)) == kTrueAtom; }
    // An object's key colour is read off its own thumbnail, 2 pixels in from the corner. Tests
    // paint with this value because the objects of a game need not be known beforehand.
    double keyOf(Atom g, int i)
    {
        return numberOf(
            call(get(get(g, "colorthumbs"), std::to_string(i)), "getPixel32", { num(2), num(2) }));
    }
    // The game's colour map replaced by a white one with the given squares.
    void mapWith(Atom g, std::initializer_list<std::tuple<double, double, double, double>> squares)
    {
        // White is the background and belongs to no object, so only the squares given, each as x,
        // y, side and colour, can be found. Cookies are gone from such a map too.
        const Atom map = game::construct(
            m_t, "vexa.display.BitmapData", { num(640), num(480), kFalseAtom, num(0xFFFFFFFF) });
        for (const auto& [x, y, side, colour] : squares)
            call(map, "fillRect",
                { game::construct(m_t, "vexa.geom.Rectangle", { num(x), num(y), num(side), num(side) }),
                    num(colour) });
        put(g, "imageColors", map);
    }
    // Grows over all games of one test, so an expectation on it covers each game opened so far.
    std::vector<std::string> m_tags;
};

TEST_F(MessTest, TheDifficultySetsTheObjectsAndTheTimeAndAFirstGameIsFixed)
{
    ASSERT_EQ(inMovie([&] {
        // Difficulty is prizes won plus one and stops at 14, so 13 and 30 prizes give the same
        // game. Objects and time do not rise steadily: difficulty 5 has 6 objects in 600 frames,
        // difficulty 6 has 5 in 540.
        struct Case {
            double won, difficulty, objects, time;
        } cases[] = { { 0, 1, 3, 600 }, { 3, 4, 4, 480 }, { 4, 5, 6, 600 }, { 5, 6, 5, 540 },
            { 13, 14, 6, 600 }, { 30, 14, 6, 600 } };
        for (const Case& c : cases) {
            const Atom g = openMess(c.won);
            EXPECT_EQ(numberOf(g, "whichDifficulty"), c.difficulty) << c.won;
            EXPECT_EQ(numberOf(g, "numObjects"), c.objects) << c.won;
            EXPECT_EQ(numberOf(g, "maxTime"), c.time) << c.won;
            EXPECT_EQ(numberOf(get(g, "colorthumbs"), "length"), c.objects);
            EXPECT_EQ(get(get(get(g, "clip"), "trainer"), "visible") == kTrueAtom, c.difficulty == 1);
            // Different objects, each with its own key colour.
            std::set<double> keys;
            // A set drops duplicates, so a repeated key colour would leave it smaller than the
            // number of objects. Two objects sharing a colour could not be told apart by a tap.
            for (int i = 0; i < c.objects; ++i)
                keys.insert(keyOf(g, i));
            EXPECT_EQ(keys.size(), size_t(c.objects));
            if (c.difficulty == 1) {
                EXPECT_EQ(textOf(get(g, "whichObjects")), "40,64,42");
            }
            // Each game goes before the next is opened, otherwise the holder would still have
            // children from the earlier one.
            call(g, "destroy");
            EXPECT_EQ(numberOf(holder(), "numChildren"), 0);
        }
    }),
        "");
}

TEST_F(MessTest, TheTimerShowsSecondsAndHundredths)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openMess();
        const Atom clip = get(g, "clip");
        // Thirty frames make a second and hundredths are cut, not rounded: 299 frames are 9.966
        // seconds and show ":96". 31 frames leave 3.33 hundredths, which needs the leading zero of
        // ":03".
        for (const auto& [frames, seconds, cents] : { std::tuple { 600.0, "20", ":00" },
                 { 299.0, "09", ":96" }, { 0.0, "00", ":00" }, { 31.0, "01", ":03" } }) {
            call(g, "formatTime", { num(frames) });
            EXPECT_EQ(textOf(get(get(clip, "time_txt"), "text")), seconds) << frames;
            EXPECT_EQ(textOf(get(get(clip, "cents_txt"), "text")), cents) << frames;
        }
    }),
        "");
}

TEST_F(MessTest, ATapReadsItsSquareAndFindsTheFirstUnfoundObjectOnly)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = searching();
        const double first = keyOf(g, 0);
        const double second = keyOf(g, 1);
        // The two first objects side by side, the first's last column at
        // x 239, the second's first at 250.
        mapWith(g, { { 220, 200, 20, first }, { 250, 200, 20, second } });
        tap(g, 261, 210); // the square reaches 240 to 281: only the second
        EXPECT_FALSE(found(g, 0));
        EXPECT_TRUE(found(g, 1));
        EXPECT_TRUE(heard("sound getstar.wav"));
        EXPECT_EQ(numberOf(get(get(g, "clip"), "check2"), "currentFrame"), 2);
        const Atom g2 = searching();
        mapWith(g2, { { 220, 200, 20, keyOf(g2, 0) }, { 250, 200, 20, keyOf(g2, 1) } });
        // The square now spans x 229 to 270 and touches both colours, so the order of the
        // thumbnails decides, not the distance to the tap.
        tap(g2, 250, 210); // both in reach: one object a tap, in thumbnail order
        EXPECT_TRUE(found(g2, 0));
        EXPECT_FALSE(found(g2, 1));
        tap(g2, 250, 210);
        EXPECT_TRUE(found(g2, 1));
        EXPECT_EQ(numberOf(g2, "currentMisses"), 0);
        tap(g2, 250, 210); // nothing unfound left there: a miss
        EXPECT_EQ(numberOf(g2, "currentMisses"), 1);
        EXPECT_EQ(numberOf(get(get(g2, "clip"), "strike_1"), "currentFrame"), 2);
        // The reach: 21 left and above, 20 right and below.
        const Atom g3 = searching();
        // A single pixel makes the edges exact: a tap at 321 reads from 300 and finds it, one at
        // 322 reads from 301 and does not. Likewise 280 reads up to 300, but 279 only up to 299.
        mapWith(g3, { { 300, 300, 1, keyOf(g3, 0) } });
        for (const auto& [x, y, reaches] : { std::tuple { 321.0, 321.0, true }, { 280.0, 280.0, true },
                 { 322.0, 300.0, false }, { 300.0, 279.0, false } }) {
            // Strikes and the found mark are cleared before each tap so that the cases stand
            // alone. Without the second reset, the hits of the first two would make the last two
            // look found.
            put(g3, "currentMisses", num(0));
            put(get(g3, "foundObjects"), "0", kFalseAtom);
            tap(g3, x, y);
            EXPECT_EQ(found(g3, 0), reaches) << x << "," << y;
        }
        // Clipped to the map at its corner.
        const Atom g4 = searching();
        mapWith(g4, { { 0, 0, 1, keyOf(g4, 0) } });
        // Unclipped, this square would begin at -16 on both axes.
        tap(g4, 5, 5);
        EXPECT_TRUE(found(g4, 0));
        // The last object found wins at once.
        const Atom g5 = searching();
        // The pixels lie 100 apart, well past the reach of a tap, so each tap can find just one
        // object and the win must come from the third.
        mapWith(
            g5, { { 0, 0, 1, keyOf(g5, 0) }, { 100, 100, 1, keyOf(g5, 1) }, { 200, 200, 1, keyOf(g5, 2) } });
        tap(g5, 0, 0);
        tap(g5, 100, 100);
        tap(g5, 200, 200);
        EXPECT_EQ(get(g5, "foundAllObjects"), kTrueAtom);
        EXPECT_EQ(get(g5, "isRunning"), kFalseAtom);
        EXPECT_EQ(numberOf(g5, "amountToWin"), 1);
        EXPECT_TRUE(heard("music customer_happy.wav"));
    }),
        "");
}

TEST_F(MessTest, ThreeDifferentCookiesRecordTheBadgeAndLose)
{
    ASSERT_EQ(inMovie([&] {
        // The art's cookies: 20-px squares at (100, 380), (250, 380), (400, 380), (550, 380).
        const Atom g = searching();
        tap(g, 110, 390);
        // The same cookie again adds a strike but is neither counted nor logged a second time.
        tap(g, 110, 390);
        EXPECT_EQ(numberOf(g, "cookiesClicked"), 1);
        EXPECT_EQ(numberOf(g, "currentMisses"), 2);
        // The cookie is logged by its map colour in decimal: 4278229248 is 0xFF009900.
        EXPECT_EQ(logged("Clicked Cookie: 4278229248"), 1);
        tap(g, 260, 390);
        EXPECT_EQ(numberOf(g, "cookiesClicked"), 2);
        EXPECT_EQ(get(g, "isOutro"), kTrueAtom); // three strikes
        EXPECT_TRUE(m_tags.empty());
        const Atom g2 = searching();
        // The third tap is both the third different cookie and the third strike, so the badge has
        // to be recorded even though that tap loses the game.
        for (const double x : { 110.0, 260.0, 410.0 })
            tap(g2, x, 390);
        EXPECT_EQ(m_tags, (std::vector<std::string> { "cookieclicker 1" }));
        EXPECT_EQ(get(g2, "foundAllObjects"), kFalseAtom);
        EXPECT_TRUE(heard("sound boing.wav"));
        EXPECT_TRUE(heard("music customer_decent.wav"));
        // The host hears 40 frames after the end, once, of a loss.
        markHost();
        frames(g2, 39);
        EXPECT_FALSE(hostHeard());
        call(g2, "updateScreen");
        EXPECT_TRUE(hostHeard());
        EXPECT_EQ(numberOf(m_host, "wonPrizeAmount"), 0);
        EXPECT_TRUE(atomIsNullOrUndefined(get(m_host, "wonPrizeSKU")));
        markHost();
        // Longer than the 40-frame wait, so a report that repeated itself would be heard here.
        frames(g2, 50);
        EXPECT_FALSE(hostHeard());
    }),
        "");
}

TEST_F(MessTest, TimeRunningOutEndsTheGame)
{
    ASSERT_EQ(inMovie([&] {
        const Atom g = openMess();
        frames(g, 29);
        EXPECT_EQ(numberOf(g, "currTime"), 600);
        call(g, "updateScreen"); // the intro's last frame already counts down
        EXPECT_EQ(numberOf(g, "currTime"), 599);
        // With the one frame counted in the intro this makes 600, and the game must end on the
        // very frame that reaches zero.
        frames(g, 599);
        EXPECT_EQ(numberOf(g, "currTime"), 0);
        EXPECT_EQ(get(g, "isOutro"), kTrueAtom);
        EXPECT_EQ(textOf(get(get(get(g, "clip"), "time_txt"), "text")), "00");
        EXPECT_EQ(textOf(get(get(get(g, "clip"), "cents_txt"), "text")), ":00");
    }),
        "");
}

} // namespace
