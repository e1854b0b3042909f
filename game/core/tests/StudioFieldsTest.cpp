// game/core/tests/StudioFieldsTest.cpp: the studio library's text-field
// fitting on real fields (a long name shrinks until it fits or reaches the
// smallest size, a short one stays) and the colour lightness.
#include "game/core/tests/GameMovieTest.h"

namespace tvmplus::gametest {
namespace {

class StudioFieldsTest : public GameMovieTest {
protected:
    Atom strings() { return game::definition(m_t, "quillane.api.utils.StringUtility"); }
    double num(Atom object, const char* name)
    {
        return m_t->core()->atomToNumber(game::get(m_t, object, name));
    }
    Atom field(double width)
    {
        const Atom f = game::construct(m_t, "vexa.text.TextField");
        game::set(m_t, f, "width", game::number(m_t, width));
        game::set(m_t, f, "y", game::number(m_t, 100));
        game::call(m_t, strings(), "resetTextSize", { f, game::number(m_t, 20) });
        return f;
    }
    double size(Atom f) { return num(game::call(m_t, f, "getTextFormat"), "size"); }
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

        const Atom longName = field(120);
        fit(longName, "Bartholomew Featherstonehaugh", 5);
        EXPECT_LT(size(longName), 20);
        EXPECT_LE(num(longName, "textWidth") + 4, 120);
        // A smaller font is a lower line: the field moves down by half.
        EXPECT_GT(num(longName, "y"), 100);

        // The smallest size stops the shrinking even when it still does not fit.
        const Atom tiny = field(10);
        fit(tiny, "Bartholomew Featherstonehaugh", 16, "none");
        EXPECT_EQ(size(tiny), 16);
        EXPECT_EQ(num(tiny, "y"), 100);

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

} // namespace
} // namespace tvmplus::gametest
