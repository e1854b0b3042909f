// player/display/tests/StaticTextTest.cpp: static-text nodes of writer
// movies: the glyph walk, selection, glyph boxes and hit tests, run
// information and text extraction, and the text snapshot over them.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DeviceText.h"
#include "player/display/StaticTextGlyphs.h"
#include "player/display/TextSnapshot.h"
#include "player/display/tests/StaticTextMovie.h"
#include "player/movie/tests/TimelineSupport.h"
#include "tools/movie/MediaTags.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;
using namespace statictextmovie;

class StaticTextTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<ScriptPlayer> play(const TagStream& tags) { return playMovie(player(), tags, 1, 10); }
    // A movie with the two-line text at depth 1.
    std::unique_ptr<ScriptPlayer> twoLineMovie()
    {
        TagStream tags;
        defineFont(tags);
        qmvwriter::appendDefineText(tags, twoLines(2));
        place(tags, 2, 1);
        tags.showFrame();
        return play(tags);
    }
    static std::string ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }
};

TEST_F(StaticTextTest, TheWalkVisitsEveryGlyphWithItsRun)
{
    auto movie = twoLineMovie();
    SObject* text = childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(text, nullptr);
    std::vector<StaticGlyphInfo> seen;
    EXPECT_TRUE(SObject::walkStaticGlyphs(
        text, nullptr,
        [](const StaticGlyphInfo& g, void* data) {
            static_cast<std::vector<StaticGlyphInfo>*>(data)->push_back(g);
            return true;
        },
        &seen));
    ASSERT_EQ(seen.size(), 7u);
    const int32_t runIndexes[] = { 0, 1, 2, 0, 1, 0, 1 };
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].indexInNode, int32_t(i));
        EXPECT_EQ(seen[i].indexInRun, runIndexes[i]);
        EXPECT_EQ(seen[i].height, 400);
        EXPECT_EQ(seen[i].selected, 0);
    }
    // The pen runs on across records of one line and stays for the next.
    EXPECT_EQ(seen[1].matrix.tx - seen[0].matrix.tx, 300);
    EXPECT_EQ(seen[3].matrix.tx, 900);
    EXPECT_EQ(seen[5].matrix.tx, 1500);
    EXPECT_EQ(seen[5].matrix.ty, 1000);
    // A DefineFont3 em of 20480 units is 400 twips high.
    EXPECT_FLOAT_EQ(float(seen[0].matrix.getA()), 400.0f / 20480.0f);
    // A callback that answers false ends the walk with false.
    int visits = 0;
    EXPECT_FALSE(SObject::walkStaticGlyphs(
        text, nullptr, [](const StaticGlyphInfo&, void* data) { return ++*static_cast<int*>(data) < 2; },
        &visits));
    EXPECT_EQ(visits, 2);
}

TEST_F(StaticTextTest, AMissingFontEndsTheWalk)
{
    TagStream tags;
    qmvwriter::appendDefineText(tags, twoLines(2));
    place(tags, 2, 1);
    tags.showFrame();
    auto movie = play(tags);
    SObject* text = childAtDepth(movie->rootObject(), 1);
    EXPECT_FALSE(SObject::walkStaticGlyphs(
        text, nullptr, [](const StaticGlyphInfo&, void*) { return true; }, nullptr));
    std::u16string out;
    EXPECT_FALSE(SObject::getStaticText(text, 0, 10, u"", &out, nullptr));
}

TEST_F(StaticTextTest, SelectionRecord)
{
    auto movie = twoLineMovie();
    SObject* text = childAtDepth(movie->rootObject(), 1);
    // Without a record nothing is selected.
    EXPECT_EQ(text->textSelection(), nullptr);
    EXPECT_FALSE(SObject::isTextSelected(text, 0, 6));
    // 3..2 changes nothing; 0..6 selects all seven.
    SObject::setTextSelected(text, 7, 3, 2, 1);
    ASSERT_NE(text->textSelection(), nullptr);
    EXPECT_EQ(text->textSelection()->selectedCount, 0);
    EXPECT_EQ(text->textSelection()->color, 0xFFFFFF00u);
    SObject::setTextSelected(text, 7, 0, 6, 1);
    EXPECT_EQ(text->textSelection()->selectedCount, 7);
    EXPECT_TRUE(SObject::isTextSelected(text, 6, 6));
    EXPECT_FALSE(SObject::isTextSelected(text, 6, 7));
    // Another glyph count keeps the colour and clears the selection.
    SObject::setTextSelectColor(text, 7, 0xFF112233u);
    EXPECT_TRUE(SObject::ensureTextSelection(text, 9));
    EXPECT_EQ(text->textSelection()->bytes.size(), 9u);
    EXPECT_EQ(text->textSelection()->color, 0xFF112233u);
    EXPECT_FALSE(SObject::isTextSelected(text, 0, 8));
    // Nodes that are no static text take no record.
    EXPECT_FALSE(SObject::ensureTextSelection(movie->rootObject(), 3));
}

// A highlight is the glyph's box grown by 32 twips of the text's space; it
// may reach past the text's bounds (0..2000 each way), which then grow to
// cover it, so that the frame redraws it whole.
TEST_F(StaticTextTest, SelectedGlyphsHighlightsWidenTheBounds)
{
    auto movie = twoLineMovie();
    SObject* text = childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(text, nullptr);
    const MATRIX identity;
    const SRECT plain = text->getTransformedBounds(identity, 1, 10);
    // The last glyph's pen is at 1800, 1000; its box 312.5 twips wide.
    SObject::setTextSelected(text, 7, 6, 6, 1);
    const SRECT last = text->getTransformedBounds(identity, 1, 10);
    EXPECT_NEAR(last.xmax, 1800 + 312.5 + 32, 1);
    EXPECT_EQ(last.xmin, plain.xmin);
    EXPECT_EQ(last.ymin, plain.ymin);
    EXPECT_EQ(last.ymax, plain.ymax);
    // The first glyph's pen is at 0, 400: its highlight reaches left of 0.
    SObject::setTextSelected(text, 7, 0, 0, 1);
    const SRECT both = text->getTransformedBounds(identity, 1, 10);
    EXPECT_NEAR(both.xmin, -32, 1);
    EXPECT_EQ(both.xmax, last.xmax);
    // Unselected, the bounds are the text's again.
    SObject::setTextSelected(text, 7, 0, 6, 0);
    EXPECT_EQ(text->getTransformedBounds(identity, 1, 10), plain);
}

TEST_F(StaticTextTest, ExtractionSeparatesLinesThatMoveDown)
{
    auto movie = twoLineMovie();
    SObject* text = childAtDepth(movie->rootObject(), 1);
    struct Case {
        int32_t begin, end;
        const char16_t* separator;
        const char* expected;
        bool lineBreaks;
    } const cases[] = {
        { 0, 6, u"", "ABCABCA", false },
        { 0, 6, u"|", "ABCAB|CA", true },
        { 2, 5, u"|", "CAB|C", true },
        { 5, 6, u"|", "CA", true },
        // Beyond the text: clamped to the last character.
        { 9, 20, u"", "A", false },
        { 4, 4, u"|", "B|", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::u16string out;
        bool breaks = false;
        EXPECT_TRUE(SObject::getStaticText(text, c.begin, c.end, c.separator, &out, &breaks));
        EXPECT_EQ(ascii(out), c.expected);
        EXPECT_EQ(breaks, c.lineBreaks);
    }
}

// Codes of a Japanese font are of code page 932, those of a font with
// single-byte codes of the device's code page; both read as UTF-16.
TEST_F(StaticTextTest, JapaneseCodesReadThroughTheirCodePage)
{
    TagStream tags;
    qmvwriter::FontDefinition font;
    font.id = kFontId;
    font.name = "Kana";
    font.shiftJis = true;
    font.glyphs = { glyph('A'), glyph(0x93FA), glyph(0x967B) }; // A, 日, 本
    font.ascent = 16000;
    font.descent = 4000;
    qmvwriter::appendDefineFont3(tags, font);
    qmvwriter::TextDefinition text;
    text.id = 2;
    text.bounds = { 0, 2000, 0, 2000 };
    text.runs = { run({ 1, 2, 0 }, 400, true), run({ 0, 1 }, 1000) };
    qmvwriter::appendDefineText(tags, text);
    place(tags, 2, 1);
    tags.showFrame();
    auto movie = play(tags);
    SObject* node = childAtDepth(movie->rootObject(), 1);
    std::u16string out;
    ASSERT_TRUE(SObject::getStaticText(node, 0, 10, u"\n", &out, nullptr));
    EXPECT_EQ(out, u"\u65E5\u672CA\nA\u65E5");
}

// An outline font's glyph reads as the smallest code its character map
// gives it: in the fixture '"' and U+FFFD share glyph 5, and U+00F3 and
// U+039B glyph 210; glyph 1 has no code.
TEST_F(StaticTextTest, OutlineFontGlyphsReadAsTheirSmallestCodes)
{
    std::ifstream file(std::string(VH_FONT_FIXTURES) + "/cmap-4.ttf", std::ios::binary);
    ASSERT_TRUE(file) << "the font fixtures are missing";
    qmvwriter::FontFileDefinition font;
    font.id = kFontId;
    font.name = "Mapped";
    font.fontFile.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    TagStream tags;
    qmvwriter::appendDefineFont4(tags, font);
    qmvwriter::TextDefinition text;
    text.id = 2;
    text.bounds = { 0, 2000, 0, 2000 };
    text.runs = { run({ 5, 210, 3, 1, 0 }, 400, true) };
    qmvwriter::appendDefineText(tags, text);
    place(tags, 2, 1);
    tags.showFrame();
    auto movie = play(tags);
    std::u16string out;
    ASSERT_TRUE(SObject::getStaticText(childAtDepth(movie->rootObject(), 1), 0, 10, u"", &out, nullptr));
    EXPECT_EQ(out, u"\"\u00F3 \uFFFF\uFFFF");
    // The glyph walk keeps refusing them: they have no glyph table here.
    EXPECT_FALSE(SObject::walkStaticGlyphs(
        childAtDepth(movie->rootObject(), 1), nullptr, [](const StaticGlyphInfo&, void*) { return true; },
        nullptr));
}

TEST_F(StaticTextTest, GlyphBoxesHitTestsAndRunInformation)
{
    auto movie = twoLineMovie();
    SObject* text = childAtDepth(movie->rootObject(), 1);
    const CharacterDefinition* font = movie->character(kFontId);
    SRECT box;
    ASSERT_TRUE(SObject::staticGlyphBox(text, font, 1, &box));
    EXPECT_EQ(box, (SRECT { 0, 16000, -16000, 4000 }));
    EXPECT_FALSE(SObject::staticGlyphBox(text, font, 3, &box));
    // Glyph 1 spans x 300..612 and y about 88..478 twips.
    int32_t nearest = -1;
    int64_t distance = INT64_MAX;
    EXPECT_EQ(SObject::hitTestGlyphs(text, 450, 300, 10, &nearest, &distance), 10 + 1);
    nearest = -1;
    distance = INT64_MAX;
    EXPECT_EQ(SObject::hitTestGlyphs(text, 5000, 5000, 0, &nearest, &distance), -1);
    EXPECT_EQ(nearest, 6);
    std::vector<StaticGlyphRunInfo> runs;
    ASSERT_TRUE(SObject::getTextRunInfo(text, 2, 4, &runs));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].fontName, "Blocks");
    EXPECT_EQ(runs[0].indexInRun, 2);
    EXPECT_EQ(runs[1].indexInRun, 0);
    EXPECT_DOUBLE_EQ(runs[0].height, 20.0);
    EXPECT_NEAR(runs[0].matrix[0], 1024.0 / 20480.0, 1e-6);
    EXPECT_DOUBLE_EQ(runs[0].tx, 30.0);
    ASSERT_TRUE(runs[0].hasCorners);
    EXPECT_NEAR(runs[0].corners[1][0] - runs[0].corners[0][0], 16000 * 400.0 / 20480 / 20, 0.1);
}

// --- Device fonts ---------------------------------------------------------------------

// A device that accepts fonts as told and keeps every run it is handed.
struct RecordingDevice {
    bool accepts = true;
    int tests = 0;
    std::vector<DeviceTextRun> runs;
    std::vector<std::vector<uint8_t>> codes;
    DeviceTextTarget target()
    {
        DeviceTextTarget t;
        t.context = this;
        t.acceptsFont = [](void* c, const char*, int32_t, uint8_t) {
            auto* self = static_cast<RecordingDevice*>(c);
            ++self->tests;
            return self->accepts;
        };
        t.drawRun = [](void* c, const DeviceTextRun& run) {
            auto* self = static_cast<RecordingDevice*>(c);
            self->runs.push_back(run);
            self->codes.emplace_back(run.codes, run.codes + run.codeBytes);
        };
        return t;
    }
};

class DeviceTextTest : public StaticTextTest {
protected:
    void TearDown() override
    {
        m_movie.reset();
        StaticTextTest::TearDown();
    }
    // A DefineFont with its information (flags as given) and a DefineText
    // of glyphCount glyphs, placed at depth 1.
    SObject* deviceText(int glyphCount, uint8_t infoFlags = 0x10)
    {
        m_movie.reset();
        TagStream tags;
        qmvwriter::appendDefineFont(tags, kFontId, { glyph('A') });
        qmvwriter::FontInfo info;
        info.fontId = kFontId;
        info.name = "Device";
        info.flags = infoFlags;
        info.codes = { 'A' };
        qmvwriter::appendDefineFontInfo(tags, info);
        qmvwriter::TextDefinition text;
        text.id = 2;
        qmvwriter::TextRun r = run({}, 400, true);
        r.color = qmvwriter::Rgba { 0x11, 0x22, 0x33, 0xFF };
        for (int i = 0; i < glyphCount; ++i)
            r.glyphs.push_back({ 0, 100 });
        text.runs = { r };
        qmvwriter::appendDefineText(tags, text);
        place(tags, 2, 1);
        tags.showFrame();
        m_movie = play(tags);
        return childAtDepth(m_movie->rootObject(), 1);
    }
    std::unique_ptr<ScriptPlayer> m_movie;
};

TEST_F(DeviceTextTest, ARecordDrawsAtMost126Codes)
{
    SObject* text = deviceText(130);
    RecordingDevice device;
    EXPECT_TRUE(SObject::drawDeviceText(text, MATRIX {}, device.target()));
    ASSERT_EQ(device.runs.size(), 1u);
    EXPECT_EQ(device.runs[0].codeBytes, 126);
    EXPECT_EQ(device.runs[0].count, 126);
    EXPECT_EQ(device.codes[0][125], 'A');
    EXPECT_EQ(device.runs[0].argb, 0xFF112233u);
    EXPECT_EQ(device.runs[0].offsets[3], 300);
    EXPECT_EQ(device.runs[0].size, 400);
    EXPECT_EQ(device.runs[0].horizontalScale, 65536);
    EXPECT_EQ(std::string(device.runs[0].fontName, size_t(device.runs[0].fontNameLength)), "Device");
    // Tested once.
    EXPECT_TRUE(SObject::drawDeviceText(text, MATRIX {}, device.target()));
    EXPECT_EQ(device.tests, 1);
}

TEST_F(DeviceTextTest, ARefusedFontFallsBackForGood)
{
    struct Case {
        const char* what;
        uint8_t flags;
        bool accepts;
    } const cases[] = { { "refused by the device", 0x10, false }, { "flags below 16", 0x04, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SObject* text = deviceText(3, c.flags);
        RecordingDevice device;
        device.accepts = c.accepts;
        EXPECT_FALSE(SObject::drawDeviceText(text, MATRIX {}, device.target()));
        device.accepts = true;
        EXPECT_FALSE(SObject::drawDeviceText(text, MATRIX {}, device.target()));
        EXPECT_TRUE(device.runs.empty());
        EXPECT_EQ(text->character()->deviceTextState, 2);
    }
    // A rotated matrix is not drawn either.
    SObject* text = deviceText(3);
    RecordingDevice device;
    MATRIX rotated;
    rotated.setRotationFixed(30 << 16);
    EXPECT_FALSE(SObject::drawDeviceText(text, rotated, device.target()));
}

// --- Snapshots ------------------------------------------------------------------------

class TextSnapshotTest : public StaticTextTest {
protected:
    // Static texts "ABCAB|CA" at depth 1 and "CA" at depth 2 (tab indexes as
    // given), and a shape between them.
    std::unique_ptr<ScriptPlayer> twoTexts(int32_t firstTab = -1, int32_t secondTab = -1)
    {
        TagStream tags;
        defineTwoTexts(tags);
        defineShape(tags, 4);
        place(tags, 2, 1);
        place(tags, 4, 2);
        place(tags, 3, 3);
        if (firstTab >= 0)
            qmvwriter::appendSetTabIndex(tags, 1, uint16_t(firstTab));
        if (secondTab >= 0)
            qmvwriter::appendSetTabIndex(tags, 3, uint16_t(secondTab));
        tags.showFrame();
        return play(tags);
    }
    std::unique_ptr<TextSnapshotRecord> snapshot(ScriptPlayer* movie)
    {
        return TextSnapshotRecord::create(
            player(), movie->rootObject(), false, movie->rootObject()->parent());
    }
};

TEST_F(TextSnapshotTest, TextAndRangesOverAllItems)
{
    auto movie = twoTexts();
    auto snap = snapshot(movie.get());
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->charCount(), 9);
    EXPECT_EQ(ascii(snap->text()), "ABCABCACA");
    // getText(0, 5) and getText(3, 3) of script: last = end - 1, clamped up
    // to begin.
    EXPECT_EQ(ascii(snap->getText(0, 4, false)), "ABCAB");
    EXPECT_EQ(ascii(snap->getText(3, 2, false)), "A");
    EXPECT_EQ(ascii(snap->getText(0, 99, true)), "ABCAB\nCA\nCA");
    // getTextRunInfo(2, 4) reports glyphs 2, 3 and 4.
    std::vector<StaticGlyphRunInfo> runs;
    EXPECT_TRUE(snap->getTextRunInfo(2, 4, &runs));
    EXPECT_EQ(runs.size(), 3u);
    runs.clear();
    EXPECT_TRUE(snap->getTextRunInfo(6, 7, &runs));
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(snap->findText(0, nullptr, true), -1);
    const std::u16string ca = u"ca";
    EXPECT_EQ(snap->findText(0, &ca, false), 2);
    EXPECT_EQ(snap->findText(3, &ca, false), 5);
    EXPECT_EQ(snap->findText(0, &ca, true), -1);
    EXPECT_EQ(snap->findText(9, &ca, false), -1);
    // Shapes are no containers.
    EXPECT_EQ(TextSnapshotRecord::create(
                  player(), childAtDepth(movie->rootObject(), 2), false, movie->rootObject()->parent()),
        nullptr);
}

TEST_F(TextSnapshotTest, SelectionAcrossItems)
{
    auto movie = twoTexts();
    auto snap = snapshot(movie.get());
    SObject* second = childAtDepth(movie->rootObject(), 3);
    // Glyphs 6..7 span the end of the first item and the start of the second.
    snap->setSelected(6, 7, true);
    EXPECT_TRUE(snap->getSelected(7, 7));
    EXPECT_FALSE(snap->getSelected(2, 3));
    EXPECT_TRUE(SObject::isTextSelected(second, 0, 0));
    EXPECT_EQ(ascii(snap->getSelectedText(false)), "AC");
    EXPECT_EQ(ascii(snap->getSelectedText(true)), "A\nC");
    snap->setSelectColor(0x112233);
    uint8_t bytes[4];
    std::memcpy(bytes, &second->textSelection()->color, 4);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[3], 0xFF);
    // Releasing the snapshot clears what it selected.
    snap.reset();
    EXPECT_EQ(second->textSelection(), nullptr);
}

TEST_F(TextSnapshotTest, ItemsFollowTabOrderWhileTextFollowsChildOrder)
{
    auto movie = twoTexts(5, 2);
    auto snap = snapshot(movie.get());
    ASSERT_EQ(snap->items().size(), 2u);
    EXPECT_EQ(snap->items()[0].depth, 3);
    EXPECT_EQ(snap->items()[1].depth, 1);
    EXPECT_EQ(ascii(snap->getText(0, 99, false)), "ABCABCACA");
    // Index walks follow the items: index 0 is the second text's first glyph.
    snap->setSelected(0, 0, true);
    EXPECT_TRUE(SObject::isTextSelected(childAtDepth(movie->rootObject(), 3), 0, 0));
}

TEST_F(TextSnapshotTest, AnEmptySnapshotAndAGoneContainer)
{
    TagStream tags;
    tags.showFrame();
    auto movie = play(tags);
    auto empty = snapshot(movie.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->charCount(), 0);
    EXPECT_TRUE(empty->getText(0, 5, false).empty());
    const std::u16string a = u"A";
    EXPECT_EQ(empty->findText(0, &a, true), -1);
    EXPECT_EQ(empty->hitTestTextNearPos(0, 0, 0), -1);
}

TEST_F(TextSnapshotTest, HitTestsNearAPosition)
{
    auto movie = twoTexts();
    auto snap = snapshot(movie.get());
    // Glyph 1 at about (22.5, 15) pixels; far away only a distance finds it.
    EXPECT_EQ(snap->hitTestTextNearPos(22.5, 15, 0), 1);
    EXPECT_EQ(snap->hitTestTextNearPos(400, 400, 0), -1);
    EXPECT_NE(snap->hitTestTextNearPos(400, 400, 32767), -1);
}

TEST_F(TextSnapshotTest, ContainersDeeperThanThirtyTwoLevelsHaveNone)
{
    auto movie = twoTexts();
    for (const int levels : { 32, 33 }) {
        SObject* top = movie->rootObject();
        SObject* at = top;
        for (int i = 1; i < levels; ++i)
            at = addClip(at, nullptr);
        SCOPED_TRACE(levels);
        // The path counts the levels from the container up to the root's
        // child: levels in all.
        EXPECT_EQ(TextSnapshotRecord::create(player(), at, false, top->parent()) != nullptr, levels <= 32);
    }
}

} // namespace
