// game/core/tests/StudioFieldsTest.cpp: the studio library's text-field
// fitting on real fields (a long name shrinks until it fits or reaches the
// smallest size, a short one stays) and the colour lightness.
#include "game/core/tests/GameMovieTest.h"

#include <cmath>
#include <string>

namespace tvmplus::gametest {
namespace {

// Runs the library's script classes inside a started game movie and reads the results back as
// numbers and text. The movie starts once for the suite, so the tests share it. Each test passes
// its body to inMovie and expects an empty text back. The helpers build a field with a known place
// and size, fit a text into it and read the size that came out.
class StudioFieldsTest : public GameMovieTest {
protected:
    StudioFieldsTest()
        : GameMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom strings() { return game::definition(m_t, "quillane.api.utils.StringUtility"); }
    double num(Atom object, const char* name)
    {
        return m_t->core()->atomToNumber(game::get(m_t, object, name));
    }
    // Each field starts at y 100 and size 20. The tests compare with these two numbers to see
    // whether fitting moved or shrank it, so changing them here changes the expected values below.
    Atom field(double width)
    {
        const Atom f = game::construct(m_t, "vexa.text.TextField");
        game::set(m_t, f, "width", game::number(m_t, width));
        game::set(m_t, f, "y", game::number(m_t, 100));
        game::call(m_t, strings(), "resetTextSize", { f, game::number(m_t, 20) });
        return f;
    }
    double size(Atom f) { return num(game::call(m_t, f, "getTextFormat"), "size"); }
    // The alignment defaults to "center", the one for which a shrunk field is expected to move
    // down. Pass another to check a different rule.
    void fit(Atom f, const char* text, double minSize, const char* align = "center")
    {
        game::call(m_t, strings(), "resizeTextToFit",
            { f, game::textAtom(m_t, text), game::number(m_t, minSize), game::textAtom(m_t, align) });
    }
};

TEST_F(StudioFieldsTest, ALongTextShrinksUntilItFitsAndAShortOneStays)
{
    ASSERT_EQ(inMovie([&] {
        const Atom shortName = field(200);
        fit(shortName, "Ivy", 5);
        EXPECT_EQ(size(shortName), 20);
        EXPECT_EQ(num(shortName, "y"), 100);
        EXPECT_EQ(
            std::string(StringUtf8Copy(m_t->core()->atomToString(game::get(m_t, shortName, "text"))).c_str()),
            "Ivy");

        // The text's own width plus 4 must stay within the field's 120, so the text may take at
        // most 116.
        const Atom longName = field(120);
        fit(longName, "Bartholomew Featherstonehaugh", 5);
        EXPECT_LT(size(longName), 20);
        EXPECT_LE(num(longName, "textWidth") + 4, 120);
        // A smaller font is a lower line: the field moves down by half.
        EXPECT_GT(num(longName, "y"), 100);

        // The smallest size stops the shrinking even when it still does not fit.
        const Atom tiny = field(10);
        // The size still drops from 20 to 16 here, but with the alignment "none" y stays at 100,
        // unlike the centred field above.
        fit(tiny, "Bartholomew Featherstonehaugh", 16, "none");
        EXPECT_EQ(size(tiny), 16);
        EXPECT_EQ(num(tiny, "y"), 100);

        // The text fits at once, yet the alignment is still reported. The count must be exactly 1,
        // so the report may neither be lost nor repeated.
        fit(field(200), "Ivy", 5, "left");
        int logged = 0;
        for (const std::string& line : tracedLines())
            logged += line.find("Text not set up for this alignment: left") != std::string::npos;
        EXPECT_EQ(logged, 1);
    }),
        "");
}

TEST_F(StudioFieldsTest, LightnessIsTheMeanOfTheStrongestAndWeakestChannel)
{
    ASSERT_EQ(inMovie([&] {
        // For 0x336699 the strongest channel is 0x99, 153/255 = 0.6, and the weakest 0x33, 51/255
        // = 0.2; their mean is 0.4. The middle channel has no influence.
        const struct {
            double colour, lightness;
        } cases[]
            = { { 0xFFFFFF, 1 }, { 0x000000, 0 }, { 0xFF0000, 0.5 }, { 0xCCCCCC, 0.8 }, { 0x336699, 0.4 } };
        const Atom colours = game::definition(m_t, "quillane.api.utils.ColorUtility");
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ(m_t->core()->atomToNumber(
                                 game::call(m_t, colours, "getLightness", { game::number(m_t, c.colour) })),
                c.lightness)
                << c.colour;
    }),
        "");
}

// Colours both ways, picks from lists, the ease in, distances and angles,
// and the clip steps, as the edge cases of the library give them.
TEST_F(StudioFieldsTest, TheColourListNumberAndClipHelpersAnswerAsTheLibrarySays)
{
    ASSERT_EQ(inMovie([&] {
        const auto utility = [&](const char* name) {
            return game::definition(m_t, std::string("quillane.api.utils.") + name);
        };
        const auto n = [&](double v) { return game::number(m_t, v); };
        // The text is copied into a std::string before the temporary that owns the characters goes
        // away.
        const auto text
            = [&](Atom v) { return std::string(StringUtf8Copy(m_t->core()->atomToString(v)).c_str()); };
        const Atom colours = utility("ColorUtility");
        const Atom rgb = game::call(m_t, colours, "uintToRGB", { n(0x336699) });
        EXPECT_EQ(text(rgb), "[object Object]");
        EXPECT_EQ(num(rgb, "r"), 0x33);
        EXPECT_EQ(num(rgb, "g"), 0x66);
        EXPECT_EQ(num(rgb, "b"), 0x99);
        EXPECT_EQ(
            m_t->core()->atomToNumber(game::call(m_t, colours, "RGBtoHex", { n(0x33), n(0x66), n(0x99) })),
            0x336699);
        // Components are not masked: 256 spills into the next channel up.
        EXPECT_EQ(
            m_t->core()->atomToNumber(game::call(m_t, colours, "RGBtoHex", { n(0), n(256), n(0) })), 0x10000);
        const Atom red = game::call(m_t, colours, "RGBtoHSV", { n(255), n(0), n(0) });
        EXPECT_EQ(num(red, "h"), 0);
        EXPECT_EQ(num(red, "s"), 1);
        EXPECT_EQ(num(red, "v"), 1);
        // Maximum 128 and minimum 0 give green's base of 120 degrees plus 60 * (128 - 0) / 128,
        // which is 180.
        const Atom teal = game::call(m_t, colours, "RGBtoHSV", { n(0), n(128), n(128) });
        EXPECT_DOUBLE_EQ(num(teal, "h"), 180); // green wins its tie with blue
        // HSVtoRGB answers channels from 0 to 1, while RGBtoHSV takes them from 0 to 255. A result
        // must be scaled before it goes back in.
        const Atom white = game::call(m_t, colours, "HSVtoRGB", { n(0), n(0), n(1) });
        EXPECT_EQ(num(white, "r") + num(white, "g") + num(white, "b"), 3);
        const Atom cyan = game::call(m_t, colours, "HSVtoRGB", { n(180), n(1), n(1) });
        EXPECT_EQ(num(cyan, "r"), 0);
        EXPECT_EQ(num(cyan, "g"), 1);
        EXPECT_EQ(num(cyan, "b"), 1);
        // A negative hue is not wrapped round to 330; the channel comes out as NaN.
        EXPECT_TRUE(std::isnan(num(game::call(m_t, colours, "HSVtoRGB", { n(-30), n(1), n(1) }), "r")));

        const Atom lists = utility("ArrayUtility");
        const Atom abc = game::construct(
            m_t, "Array", { game::textAtom(m_t, "a"), game::textAtom(m_t, "b"), game::textAtom(m_t, "c") });
        // An index past the end wraps by the length: 4 % 3 = 1, so "b". A negative index does not
        // wrap and finds nothing, and NaN counts as 0.
        EXPECT_EQ(text(game::call(m_t, lists, "getElementFromArray", { abc, n(4) })), "b");
        EXPECT_EQ(game::call(m_t, lists, "getElementFromArray", { abc, n(-1) }), kUndefinedAtom);
        EXPECT_EQ(text(game::call(m_t, lists, "getElementFromArray", { abc, n(NAN) })), "a");
        const Atom none = game::construct(m_t, "Array");
        // An empty list answers null here but undefined from getRandom, so a strict comparison has
        // to know which helper it called.
        EXPECT_EQ(game::call(m_t, lists, "getElementFromArray", { none, n(0) }), kNullAtom);
        EXPECT_EQ(game::call(m_t, lists, "getRandom", { none }), kUndefinedAtom);
        const std::string picked = text(game::call(m_t, lists, "getRandom", { abc }));
        EXPECT_TRUE(picked == "a" || picked == "b" || picked == "c") << picked;

        const Atom numbers = utility("NumberUtility");
        // The argument is an exclusive upper bound: 3 may give 0, 1 or 2. The draw is random, so
        // the test repeats it and checks only the range.
        for (int i = 0; i < 50; ++i) {
            const double r = m_t->core()->atomToNumber(game::call(m_t, numbers, "getRandom", { n(3) }));
            EXPECT_TRUE(r == 0 || r == 1 || r == 2) << r;
        }
        // The arguments are both x values, then both y values: 3 apart and 4 apart make 5. Read as
        // two points they would be only 1 apart.
        EXPECT_EQ(
            m_t->core()->atomToNumber(game::call(m_t, numbers, "getDist", { n(0), n(3), n(0), n(4) })), 5);
        EXPECT_DOUBLE_EQ(
            m_t->core()->atomToNumber(game::call(m_t, numbers, "degreesToRads", { n(180) })), M_PI);
        EXPECT_DOUBLE_EQ(
            m_t->core()->atomToNumber(game::call(m_t, numbers, "radsToDegrees", { n(M_PI) })), 180);
        // Time 5 of 10, start 10, change 100: 100 * 0.5 * 0.5 + 10 = 35.
        EXPECT_EQ(m_t->core()->atomToNumber(
                      game::call(m_t, utility("QuadraticEase"), "easeIn", { n(5), n(10), n(100), n(10) })),
            35);

        const Atom clips = utility("ClipUtility");
        const Atom clip = game::construct(m_t, "vexa.display.MovieClip");
        // The target is 5 away and the step is 2, so the clip covers two fifths of the way, to
        // (1.2, 1.6), and the answer is false for not there yet.
        EXPECT_EQ(game::call(m_t, clips, "tweenToTarget", { clip, n(3), n(4), n(2) }), kFalseAtom);
        // Positions are kept in whole twips, twentieths of a pixel.
        EXPECT_NEAR(num(clip, "x"), 1.2, 0.06);
        EXPECT_NEAR(num(clip, "y"), 1.6, 0.06);
        // Back to the start, so that the distance is 5 again and a step of 10 is longer than the
        // way left. The clip must then land on the target without passing it, and answer true.
        game::set(m_t, clip, "x", n(0));
        game::set(m_t, clip, "y", n(0));
        EXPECT_EQ(game::call(m_t, clips, "tweenToTarget", { clip, n(3), n(4), n(10) }), kTrueAtom);
        EXPECT_NEAR(num(clip, "x"), 3, 0.06);
        EXPECT_NEAR(num(clip, "y"), 4, 0.06);
        // About its own place only the rotation changes; about another point
        // a quarter turn carries it round.
        game::call(m_t, clips, "rotateAroundPoint", { clip, n(3), n(4), n(90) });
        EXPECT_EQ(num(clip, "rotation"), 90);
        EXPECT_NEAR(num(clip, "x"), 3, 0.06);
        // The rotation is cleared too, so that the 90 read below comes from the second turn alone.
        game::set(m_t, clip, "rotation", n(0));
        game::set(m_t, clip, "x", n(10));
        game::set(m_t, clip, "y", n(0));
        // The y axis points down, so a positive quarter turn about the origin carries (10, 0) to
        // (0, 10).
        game::call(m_t, clips, "rotateAroundPoint", { clip, n(0), n(0), n(90) });
        EXPECT_EQ(num(clip, "rotation"), 90);
        EXPECT_NEAR(num(clip, "x"), 0, 0.06);
        EXPECT_NEAR(num(clip, "y"), 10, 0.06);
        const Atom made
            = game::call(m_t, clips, "getNewDisplayObject", { game::textAtom(m_t, "messageBarMC") });
        EXPECT_EQ(game::get(m_t, made, "tabEnabled"), kFalseAtom);
    }),
        "");
}

} // namespace
} // namespace tvmplus::gametest
