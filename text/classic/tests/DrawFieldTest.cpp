// text/classic/tests/DrawFieldTest.cpp: what drawing a field asks of its
// device: border and background, runs of text with their colours and
// neighbours, underlines and bullets, and what is left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "player/display/SObject.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/tests/FieldTestSupport.h"

namespace {

using namespace fieldtest;

// What one or more draws asked of the device, in call order. Nothing resets it between draws, so a
// test that draws several times either assigns a fresh one or counts on the sum.
struct DrawLog {
    struct Text {
        std::u16string chars;
        uint32_t colour;
        double x, y;
        // Kept apart from the code itself, so that a missing neighbour cannot be taken for a
        // character with code 0.
        bool hasNext;
        uint16_t next;
    };
    int borders = 0;
    bool border = false, background = false;
    std::vector<Text> texts;
    int lines = 0;
    int begins = 0, ends = 0;
};

// Records every drawing call; measuring is the fixture font's.
class RecordingDevice : public EDevice {
public:
    explicit RecordingDevice(RichEdit* owner)
        : EDevice(owner)
    {
    }
    // Static because the factory is handed only the field, which knows nothing of the log. It has
    // to be set before the first draw, since the recording calls use it unchecked.
    static inline DrawLog* log = nullptr;

    void beginDraw(SurfaceClip* target) override
    {
        // Beginning and ending still go through to the base device; the drawing calls below are
        // only recorded.
        ++log->begins;
        EDevice::beginDraw(target);
    }
    void endDraw() override
    {
        ++log->ends;
        EDevice::endDraw();
    }
    void drawBorderAndBackground(
        const SRECT&, uint32_t, uint32_t, bool hasBorder, bool hasBackground) override
    {
        ++log->borders;
        log->border = hasBorder;
        log->background = hasBackground;
    }
    void drawText(const EChar* chars, const EChar* next, int32_t count, uint32_t colour, SSaffronRenderer*,
        double x, double y) override
    {
        // The character codes are copied out, so the log does not depend on the field's text after
        // the call returns. The neighbour is read only if there is one.
        DrawLog::Text t { {}, colour, x, y, next != nullptr, next ? next->code : uint16_t(0) };
        for (int32_t i = 0; i < count; ++i)
            t.chars.push_back(char16_t(chars[i].code));
        log->texts.push_back(t);
    }
    void drawLine(int32_t, int32_t, int32_t, int32_t, uint32_t) override { ++log->lines; }
};

class DrawFieldTest : public FixtureFontTest {
protected:
    void SetUp() override
    {
        RecordingDevice::log = &log;
        EDevice::setFactory([](RichEdit* owner) -> EDevice* { return new RecordingDevice(owner); });
    }
    // The log is a member of the fixture and the pointer to it is static, so it is cleared before
    // the fixture goes. Resetting the factory keeps later tests from getting recording devices.
    void TearDown() override
    {
        EDevice::setFactory(nullptr);
        RecordingDevice::log = nullptr;
    }
    // Joins the runs in drawing order with nothing between them, so line ends, tabs and run limits
    // do not show: "a\rb" gives "ab".
    std::u16string drawnText() const
    {
        std::u16string all;
        for (const DrawLog::Text& t : log.texts)
            all += t.chars;
        return all;
    }
    DrawLog log;
};

// Embedded fonts are measured by the fixture's font, which makes the line layout predictable; the
// tests of device fonts leave this flag out.
constexpr uint16_t kEmbed = RichEdit::kEmbedFonts | RichEdit::kMultiline;

TEST_F(DrawFieldTest, BorderAndBackgroundWithoutText)
{
    Field field(10, kEmbed | RichEdit::kBorder, boundsForGlyphs(10));
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.borders, 1);
    EXPECT_TRUE(log.border);
    EXPECT_TRUE(log.background) << "a bordered definition has a background too";
    EXPECT_TRUE(log.texts.empty());
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(log.ends, 1) << "every way out ends the device";
}

TEST_F(DrawFieldTest, NativeEditingHidesOnlyTheText)
{
    Field field(10, kEmbed | RichEdit::kBorder, boundsForGlyphs(10));
    field.set(u"abc");
    field->flags |= RichEdit::kBackground | RichEdit::kNativeEditing;
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.borders, 1);
    EXPECT_TRUE(log.background);
    EXPECT_TRUE(log.texts.empty());
    field->flags &= ~RichEdit::kNativeEditing;
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    // The log still holds the first draw, which recorded no text, so "abc" comes from the second
    // alone.
    EXPECT_EQ(drawnText(), u"abc");
}

TEST_F(DrawFieldTest, DeviceFontsOnlyUnderPositiveScales)
{
    // 0.05 is 1/20, one pixel per 20 twips. The rotated row is that scale turned by 45 degrees:
    // 0.05 * 0.707 is about 0.035 in all four entries, with one of them negative.
    struct Case {
        const char* what;
        double a, b, c, d;
        bool drawn;
    } cases[] = {
        { "plain scale", 0.05, 0, 0, 0.05, true },
        { "rotated", 0.035, 0.035, -0.035, 0.035, false },
        { "skewed", 0.05, 0, 0.02, 0.05, false },
        { "mirrored", -0.05, 0, 0, 0.05, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the log has to be emptied or the counts would add up.
        log = DrawLog {};
        Field field(10, RichEdit::kMultiline | RichEdit::kBorder, boundsForGlyphs(10));
        field.set(u"abc");
        // The matrix is switched to floating point before the fractional entries are set.
        field->textToDevice.toFloat();
        field->textToDevice.setA(c.a);
        field->textToDevice.setB(c.b);
        field->textToDevice.setC(c.c);
        field->textToDevice.setD(c.d);
        field->drawField(nullptr, nullptr, nullptr, nullptr);
        // A field that cannot be drawn loses its border along with its text, yet the device is
        // still ended.
        EXPECT_EQ(log.borders, c.drawn ? 1 : 0);
        EXPECT_EQ(log.ends, 1);
    }
}

TEST_F(DrawFieldTest, BulletTakesTheColourAfterTheFirstRun)
{
    struct Case {
        int version;
        uint32_t expected;
    } cases[] = {
        { 10, 0xFF000000 }, // the black of the run after the red one
        { 8, 0xFF000000 }, { 7, 0xFF000000 }, // always black before version 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        log = DrawLog {};
        Field field(c.version, kEmbed, boundsForGlyphs(20));
        // Formats apply to text set after them, so the bullet and the red are given before "ab"
        // and the second colour between the two runs.
        field->currentParaFormat.bullet = true;
        field->currentCharFormat.color = 0xFFFF0000;
        field.set(u"ab");
        // Before version 8 the second run is blue, so a black bullet there can come neither from
        // the first run nor from the second.
        field->currentCharFormat.color = c.version >= 8 ? 0xFF000000 : 0xFF0000FF;
        field.set(u"cd");
        field->drawField(nullptr, nullptr, nullptr, nullptr);
        // The calls come in the order first run, bullet, second run, which is why the bullet is at
        // index 1.
        ASSERT_EQ(log.texts.size(), 3u);
        EXPECT_EQ(log.texts[0].chars, u"ab");
        EXPECT_EQ(log.texts[0].colour, 0xFFFF0000u) << "the run keeps its own colour";
        EXPECT_EQ(log.texts[0].next, u'c') << "the next run's first character kerns";
        EXPECT_EQ(log.texts[1].chars, c.version >= 6 ? u"\u2022" : u"\u0095");
        EXPECT_EQ(log.texts[1].colour, c.expected);
        EXPECT_FALSE(log.texts[1].hasNext);
        EXPECT_LT(log.texts[1].x, log.texts[0].x) << "hangs left of the text";
        EXPECT_EQ(log.texts[2].chars, u"cd");
    }
    // A first run that does not end at a format change gives its own colour.
    log = DrawLog {};
    Field single(10, kEmbed, boundsForGlyphs(20));
    single->currentParaFormat.bullet = true;
    single->currentCharFormat.color = 0xFF00FF00;
    single.set(u"ab");
    single->drawField(nullptr, nullptr, nullptr, nullptr);
    // One run and its bullet. With no second run to take a colour from, the bullet is green like
    // the text.
    ASSERT_EQ(log.texts.size(), 2u);
    EXPECT_EQ(log.texts[1].colour, 0xFF00FF00u);
}

TEST_F(DrawFieldTest, LinesBelowTheLastFullyVisibleOneAreLeftOut)
{
    // Lines are 240 twips high (ascent 192, descent 48).
    struct Case {
        const char* what;
        int32_t height;
        std::u16string drawn;
    } cases[] = {
        { "two lines fit", 500, u"ab" },
        { "one line fits", 300, u"a" },
        { "shorter than a line: the first is drawn all the same", 100, u"a" },
    };
    // Two lines need 480 twips and three need 720, so a height of 500 takes two and 300 takes one.
    // At 100 not even one fits, but the first line is exempt from the check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log = DrawLog {};
        Field field(10, kEmbed, boundsForGlyphs(10, c.height));
        field.set(u"a\rb\rc");
        field->drawField(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(drawnText(), c.drawn);
    }
}

TEST_F(DrawFieldTest, PasswordShowsOneStarPerCharacter)
{
    Field field(10, kEmbed | RichEdit::kPassword, boundsForGlyphs(20));
    field.set(u"a b\tc");
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(log.texts.size(), 1u) << "a tab is no run of its own in a password field";
    // One star each for a, the space, b, the tab and c.
    EXPECT_EQ(log.texts[0].chars, u"*****");
    EXPECT_TRUE(log.texts[0].hasNext);
    // The neighbour is masked like the run, so the spacing gives away nothing about the text.
    EXPECT_EQ(log.texts[0].next, u'*');
}

TEST_F(DrawFieldTest, RunsSplitAtTabsAndJustifiedWords)
{
    Field tabbed(10, kEmbed, boundsForGlyphs(40));
    tabbed.set(u"ab\tcd");
    tabbed->drawField(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(log.texts.size(), 2u) << "the tab itself is not drawn";
    EXPECT_EQ(log.texts[0].chars, u"ab");
    EXPECT_EQ(log.texts[1].chars, u"cd");

    // Drops the two runs of the tabbed field before the justified one is drawn.
    log = DrawLog {};
    Field justified(10, kEmbed, boundsForGlyphs(40));
    justified->currentParaFormat.align = EParaFormat::kJustify;
    justified.set(u"ab cd ef");
    justified->drawField(nullptr, nullptr, nullptr, nullptr);
    std::vector<std::u16string> runs;
    for (const DrawLog::Text& t : log.texts)
        runs.push_back(t.chars);
    // Each space stays with the word before it, so the next word starts a run that can be placed
    // on its own.
    EXPECT_EQ(runs, (std::vector<std::u16string> { u"ab ", u"cd ", u"ef" }));
}

TEST_F(DrawFieldTest, UnderlinedTabsAreUnderlined)
{
    Field field(10, kEmbed, boundsForGlyphs(40));
    field->currentCharFormat.flags |= ECharFormat::kUnderline;
    field.set(u"ab\tcd");
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    // The tab gives a line but no text call: two runs of text, three underlines.
    EXPECT_EQ(log.lines, 3) << "both runs and the tab between them";
}

TEST_F(DrawFieldTest, ScrollBeyondTheEndIsClampedByTheFirstDraw)
{
    // A height of 300 takes one 240-twip line, so the furthest scroll position shows the fifth
    // line alone.
    Field field(10, kEmbed, boundsForGlyphs(10, 300));
    field.set(u"1\r2\r3\r4\r5");
    field->scrollV = 50;
    field->drawField(nullptr, nullptr, nullptr, nullptr);
    // The draw writes the clamped position back to the field, and already uses it for this same
    // draw: "5" appears at once instead of an empty field.
    EXPECT_EQ(field->scrollV, field->getMaxScrollV());
    EXPECT_EQ(drawnText(), u"5");
}

// The window's rows come from the hook; a field on a node places its lines
// 12 pixels apart from 2 pixels down (20 twips a pixel, no display list).
class WindowedDrawFieldTest : public DrawFieldTest {
protected:
    void SetUp() override
    {
        DrawFieldTest::SetUp();
        TextFieldHooks hooks;
        // Answering false means there is no window, and top and bottom are then left unwritten.
        hooks.verticalWindow = [](RichEdit*, double* top, double* bottom) {
            if (!s_window)
                return false;
            *top = s_window->top;
            *bottom = s_window->bottom;
            return true;
        };
        setTextFieldHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks are global, so they are set back to empty ones for the tests that follow. The
        // window pointer refers to a local of the test body, which is already gone by now.
        setTextFieldHooks(TextFieldHooks {});
        s_window = nullptr;
        DrawFieldTest::TearDown();
    }
    struct Window {
        double top, bottom;
    };
    static inline const Window* s_window = nullptr;
    // Declared before the node because members are made in this order and the node is created from
    // this host's collector.
    VHgc::CollectorHost host;
    SObject* node = SObject::create(host.gc(), nullptr);
};

TEST_F(WindowedDrawFieldTest, LinesAboveTheWindowDrawNoGlyphsAndTheFirstBelowEndsTheText)
{
    // Line n covers pixels 2 + 12n to 14 + 12n; every line is underlined.
    struct Case {
        const char* what;
        // Without a value the hook answers false, which is not the same as a window that covers
        // everything.
        std::optional<Window> window;
        std::u16string drawn;
        int underlines;
    } cases[] = {
        { "no window", std::nullopt, u"abcde", 5 },
        { "the whole field", Window { 0, 1000 }, u"abcde", 5 },
        { "the first line ends on the top", Window { 14, 1000 }, u"abcde", 5 },
        { "the first line above: its underline stays", Window { 15, 1000 }, u"bcde", 5 },
        { "the third line starts past the bottom", Window { 0, 25 }, u"ab", 2 },
        { "the third line starts on the bottom", Window { 0, 26 }, u"abc", 3 },
        { "one line between", Window { 15, 25 }, u"b", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log = DrawLog {};
        // The hook is asked during the draw, so the pointer has to be set before it; it points
        // into the case table, which outlives the loop.
        s_window = c.window ? &*c.window : nullptr;
        Field field(10, kEmbed, boundsForGlyphs(10), {}, node);
        field->currentCharFormat.flags |= ECharFormat::kUnderline;
        field.set(u"a\rb\rc\rd\re");
        field->drawField(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(drawnText(), c.drawn);
        EXPECT_EQ(log.lines, c.underlines);
    }
}

TEST_F(WindowedDrawFieldTest, AWindowNeedsANodeAndAGivenVisibleRectangleKeepsTheLinesAbove)
{
    // On a field with a node these limits would leave only "b", as in the last case of the test
    // above, so the full "abc" shows that the window was not applied.
    const Window window { 15, 25 };
    s_window = &window;
    Field unplaced(10, kEmbed, boundsForGlyphs(10));
    unplaced.set(u"a\rb\rc");
    unplaced->drawField(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(drawnText(), u"abc") << "a field without a node has no window";

    // Without a platform to measure them, device-font lines here have no
    // height: all three lie 2 pixels down.
    const SRECT visible { 0, 200, 0, 40 };
    struct Case {
        const char* what;
        Window window;
        const SRECT* visible;
        std::u16string drawn;
    } cases[] = {
        { "computed: all above", { 3, 1000 }, nullptr, u"" },
        { "given: none skipped", { 3, 1000 }, &visible, u"abc" },
        { "given: the bottom still ends the text", { 0, 1 }, &visible, u"a" },
    };
    // With the top at 3, lines lying at 2 are above it and give no glyphs, unless a visible
    // rectangle is given. With the bottom at 1 all three start past it, yet "a" is drawn: the
    // first line does not end the text, the second does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log = DrawLog {};
        s_window = &c.window;
        // Without the embedded-font flag the field uses device fonts, which is what gives its
        // lines no height here.
        Field device(10, RichEdit::kMultiline, boundsForGlyphs(10), {}, node);
        device.set(u"a\rb\rc");
        device->drawField(nullptr, nullptr, nullptr, c.visible);
        EXPECT_EQ(drawnText(), c.drawn);
    }
}

} // namespace
