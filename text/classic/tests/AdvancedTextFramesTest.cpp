// text/classic/tests/AdvancedTextFramesTest.cpp: text of a writer movie
// that asks for advanced anti-aliasing, drawn into a surface through the
// glyph renderer: a static text's glyph and an edit-text field's are queued
// on their node's glyph-run fill and painted where the square lies; static
// text too large for the renderer, in a mask or without the setting is
// drawn as outlines, like cairo filling them.
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/EditTextEdges.h"
#include "player/display/RenderTarget.h"
#include "player/display/StaticTextGlyphRun.h"
#include "player/display/TextSnapshot.h"
#include "player/display/tests/records/CairoReference.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "text/classic/EDevice.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/Saffron.h"
#include "text/classic/StaticTextGlyphs.h"
#include "text/classic/TextFieldHooks.h"
#include "tools/movie/MediaTags.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using cairoreference::QuadOutline;
using qmvwriter::ShapeRecord;
using qmvwriter::TagStream;

constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint16_t kFontId = 1;
constexpr uint16_t kTextId = 2;
constexpr int32_t kPenX = 200;
constexpr int32_t kPenY = 1000;

// A DefineFont3 square 6000 units wide (of the em's 20480) for 'A'.
qmvwriter::FontDefinition squareFont()
{
    qmvwriter::Glyph g;
    g.code = 'A';
    g.advance = 8000;
    g.bounds = { 0, 6000, -6000, 0 };
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    start.fill1 = 1;
    g.outline = { start, ShapeRecord::lineBy(6000, 0), ShapeRecord::lineBy(0, -6000),
        ShapeRecord::lineBy(-6000, 0), ShapeRecord::lineBy(0, 6000) };
    // 'T': a bar 2000 units high across the top of the same square, and a
    // stem 2000 wide down its middle.
    qmvwriter::Glyph t = g;
    t.code = 'T';
    start = ShapeRecord::moveTo(2000, 0);
    start.fill1 = 1;
    t.outline = { start, ShapeRecord::lineBy(2000, 0), ShapeRecord::lineBy(0, -4000),
        ShapeRecord::lineBy(2000, 0), ShapeRecord::lineBy(0, -2000), ShapeRecord::lineBy(-6000, 0),
        ShapeRecord::lineBy(0, 2000), ShapeRecord::lineBy(2000, 0), ShapeRecord::lineBy(0, 4000) };
    qmvwriter::FontDefinition font;
    font.id = kFontId;
    font.name = "Square";
    font.glyphs = { g, t };
    font.ascent = 8000;
    font.descent = 1000;
    return font;
}

// One 'A' (or another glyph of the font) at the pen, height twips high, in
// black.
TagStream textMovie(int32_t height, bool advanced, uint32_t glyph = 0)
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, squareFont());
    qmvwriter::TextRun run;
    run.fontId = kFontId;
    run.height = height;
    run.color = qmvwriter::Rgba { 0, 0, 0, 0xFF };
    run.x = kPenX;
    run.y = kPenY;
    run.glyphs.push_back({ glyph, 800 });
    qmvwriter::TextDefinition text;
    text.id = kTextId;
    text.bounds = { 0, 1900, 0, 1280 };
    text.runs = { run };
    qmvwriter::appendDefineText(tags, text);
    if (advanced) {
        // Advanced anti-aliasing, pixel grid fitting, no thickness or
        // sharpness.
        const uint8_t settings[] = { 0x48, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        qmvwriter::appendCSMTextSettings(tags, kTextId, settings);
    }
    return tags;
}

constexpr uint16_t kFieldId = 3;

// A read-only field showing "A" in the square font, 2048 twips high, whose
// CSMTextSettings ask for advanced anti-aliasing with pixel fitting.
TagStream advancedFieldMovie()
{
    TagStream tags;
    qmvwriter::appendDefineFont3(tags, squareFont());
    qmvwriter::EditTextDefinition field;
    field.id = kFieldId;
    field.bounds = { 0, 1600, 0, 1200 };
    field.fontId = kFontId;
    field.height = 2048;
    field.color = qmvwriter::Rgba { 0, 0, 0, 0xFF };
    field.initialText.emplace(1, 'A');
    field.readOnly = field.noSelect = field.useOutlines = true;
    qmvwriter::appendDefineEditText(tags, field);
    const uint8_t settings[] = { 0x48, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    qmvwriter::appendCSMTextSettings(tags, kFieldId, settings);
    tags.showFrame();
    return tags;
}

class AdvancedTextFramesTest : public FrameFixture {
protected:
    // The glyph renderer is the process globals'.
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<NoticePlayer>(&m_globals, gc);
    }
    void SetUp() override
    {
        FrameFixture::SetUp();
        Saffron::install();
        installFieldDrawing();
        setRasterScale(4);
        list->setBackgroundColor(kPaper, -1);
    }
    void TearDown() override
    {
        if (m_node)
            m_node->freeEdges();
        m_movie.reset();
        setStaticTextGlyphRunMaker(nullptr);
        setEditTextEdgeBuilder(nullptr);
        EDevice::setGlyphFontLookup(nullptr);
        setTextFieldHooks(TextFieldHooks {});
        TextSnapshotRecord::setWasStaticTextReader(nullptr);
        FrameFixture::TearDown();
    }
    // The advanced field movie's field, placed at depth 1 of the top.
    void placeAdvancedField()
    {
        const TagStream tags = advancedFieldMovie();
        m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, 10));
        m_movie->advanceFrame();
        m_node = SObject::create(gc(), m_movie->character(kFieldId));
        m_node->depth = 1;
        m_node->bounds = { 0, 1600, 0, 1200 };
        m_node->setFlag(SObject::kVisible, true);
        top->appendChild(m_node);
    }
    SObject* showText(const TagStream& definitions)
    {
        m_node = showMovieCharacter(m_movie, definitions, kTextId);
        return m_node;
    }
    // The glyphs queued on the node's glyph-run fill; -1 without one.
    int32_t queuedGlyphs() const
    {
        for (RColor* c = m_node->colors; c; c = c->next)
            if (c->kind == RColor::kGlyphGrey)
                return c->glyphRun()->glyphCount();
        return -1;
    }
    // The painted square beside cairo filling it (outlines), over the
    // square's box and one pixel around it.
    cairoreference::ChannelDistance distanceFromCairo(int32_t height)
    {
        const int32_t side = int32_t(int64_t(6000) * height / 20480);
        const QuadOutline square { kPenX, kPenY,
            { { kPenX + side / 2, kPenY, kPenX + side, kPenY },
                { kPenX + side, kPenY - side / 2, kPenX + side, kPenY - side },
                { kPenX + side / 2, kPenY - side, kPenX, kPenY - side },
                { kPenX, kPenY - side / 2, kPenX, kPenY } } };
        const std::vector<uint32_t> reference
            = cairoreference::filledOutline(square, kWidth, kHeight, kPaper, 0x000000);
        return cairoreference::channelDistance(
            kPenX / 20 - 1, (kPenX + side) / 20 + 1, (kPenY - side) / 20 - 1, kPenY / 20 + 1,
            [this](int32_t x, int32_t y) { return pixel(x, y); },
            [&](int32_t x, int32_t y) { return reference[size_t(y * kWidth + x)]; });
    }

    // A 30-pixel black square at (x, y) on the paper. Grid fitting may move
    // its sides by up to a pixel; inside them it is the text's black (a
    // step off at most); two pixels outside them (the coverage's soft edge
    // lies within), the paper.
    void expectSquareAt(int32_t left, int32_t top)
    {
        int64_t wrongInside = 0, wrongOutside = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t p = pixel(x, y);
                if (x >= left + 1 && x < left + 29 && y >= top + 1 && y < top + 29)
                    wrongInside += (p & 0xFF) > 8 || ((p >> 8) & 0xFF) > 8 || ((p >> 16) & 0xFF) > 8;
                else if (x < left - 2 || x >= left + 32 || y < top - 2 || y >= top + 32)
                    wrongOutside += p != 0xFFFFFFFFu;
            }
        EXPECT_EQ(wrongInside, 0);
        EXPECT_EQ(wrongOutside, 0);
    }

    TemporaryHostRoot m_root;
    CTGlobals m_globals;
    std::unique_ptr<ScriptPlayer> m_movie;
    SObject* m_node = nullptr;
};

TEST_F(AdvancedTextFramesTest, AdvancedTextIsPaintedFromTheGlyphRenderer)
{
    showText(textMovie(2048, true));
    list->render();
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(queuedGlyphs(), 1);
    expectSquareAt(10, 20);
}

// The glyph renderer's bitmaps are stored bottom row first: the T's bar
// (pixel rows 20..30) is painted at its top, over the stem (20..30 across).
TEST_F(AdvancedTextFramesTest, AdvancedTextStandsUpright)
{
    showText(textMovie(2048, true, 1));
    list->render();
    EXPECT_EQ(queuedGlyphs(), 1);
    const struct {
        const char* name;
        int32_t x, y;
        bool dark;
    } points[] = {
        { "the bar's left end", 13, 24, true },
        { "the bar's right end", 37, 24, true },
        { "the stem's foot", 25, 46, true },
        { "below the bar's left end", 13, 46, false },
        { "below the bar's right end", 37, 46, false },
    };
    for (const auto& p : points)
        EXPECT_EQ((pixel(p.x, p.y) & 0xFF) < 128, p.dark) << p.name << std::hex << " " << pixel(p.x, p.y);
}

TEST_F(AdvancedTextFramesTest, OtherTextIsDrawnAsOutlines)
{
    const struct {
        const char* name;
        int32_t height;
        bool advanced;
        bool mask;
    } cases[] = {
        { "no advanced setting", 2048, false, false },
        // 5120 twips is the renderer's largest device size.
        { "too large for the renderer", 5200, true, false },
        { "inside a mask", 2048, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* node = showText(textMovie(c.height, c.advanced));
        top->setFlag(SObject::kMask, c.mask);
        list->render();
        EXPECT_FALSE(player()->abortFlag());
        EXPECT_LE(queuedGlyphs(), 0);
        top->setFlag(SObject::kMask, false);
        if (c.height == 2048 && !c.mask) {
            // Outlines agree with cairo closely.
            const cairoreference::ChannelDistance distance = distanceFromCairo(c.height);
            EXPECT_LE(distance.worst, 40);
            EXPECT_LT(distance.mean, 1.0);
        } else if (!c.mask) {
            EXPECT_EQ(pixel(25, 35), 0xFF000000u) << "inside the large square";
        }
        top->removeChild(node);
        node->freeEdges();
        m_node = nullptr;
    }
}

// An edit-text field of the same font whose CSMTextSettings ask for
// advanced anti-aliasing: its glyph goes to the glyph renderer through the
// field's own renderer, not into outlines.
TEST_F(AdvancedTextFramesTest, AnAdvancedFieldIsPaintedFromTheGlyphRenderer)
{
    placeAdvancedField();
    m_node->invalidate();
    list->render();
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(queuedGlyphs(), 1);
    // The text starts past the 2-pixel inset; the square stands on the
    // baseline, its left side at the glyph's origin.
    const GlyphRunFill* run = nullptr;
    for (RColor* c = m_node->colors; c; c = c->next)
        if (c->kind == RColor::kGlyphGrey)
            run = c->glyphRun();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->glyph(0).bitmap);
    const GlyphDrawItem& glyph = run->glyph(0);
    EXPECT_GE(glyph.originX, 2.0f);
    expectSquareAt(int32_t(glyph.originX), int32_t(-glyph.originY) - 30);
}

// A field's raster shift is the sub-pixel scale its node draws with.
TEST_F(AdvancedTextFramesTest, AFieldsRasterShiftIsItsNodesSubPixelScale)
{
    placeAdvancedField();
    const auto shift = textFieldHooks().rasterSupersampleShift;
    ASSERT_NE(shift, nullptr) << "installed with the field drawing";
    for (const auto& [scale, expected] : { std::pair { 1, 0 }, std::pair { 4, 2 }, std::pair { 16, 4 } }) {
        SCOPED_TRACE(scale);
        setRasterScale(scale);
        m_node->invalidate();
        list->render();
        RichEdit* field = m_node->editText();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(shift(field), expected);
    }
}

// From version 10 a snapshot takes the text of fields that were static
// text, paragraphs ended by "\r", after the static texts before them in
// child order.
TEST_F(AdvancedTextFramesTest, ASnapshotReadsFieldsThatWereStaticTextFromVersion10)
{
    const struct {
        const char* name;
        int version;
        bool wasStatic;
        std::u16string text;
    } cases[] = {
        { "a field that was static text", 10, true, u"ABC\rD" },
        { "a field that was not", 10, false, u"A" },
        { "an older movie", 9, true, u"A" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TagStream tags = textMovie(400, false);
        qmvwriter::EditTextDefinition field;
        field.id = kFieldId;
        field.bounds = { 0, 1600, 0, 1200 };
        field.fontId = kFontId;
        field.height = 400;
        field.initialText = std::string("BC\rD");
        field.readOnly = field.useOutlines = true;
        field.wasStatic = c.wasStatic;
        qmvwriter::appendDefineEditText(tags, field);
        timelinetest::place(tags, kTextId, 1);
        timelinetest::place(tags, kFieldId, 2);
        tags.showFrame();
        m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, c.version));
        m_movie->advanceFrame();
        SObject* root = m_movie->rootObject();
        ASSERT_NE(root, nullptr);
        auto snapshot = TextSnapshotRecord::create(player(), root, false, root->parent());
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->text(), c.text);
        EXPECT_EQ(snapshot->charCount(), int32_t(c.text.size()));
        EXPECT_EQ(snapshot->items().size(), c.text.size() > 1 ? 2u : 1u);
        m_movie.reset();
    }
}

// The same field under what keeps the advanced renderer away: a filter on
// an ancestor, a mask or clipping layer above or on it, a skewed matrix.
// Its glyph then comes out of outlines, still black inside the square.
TEST_F(AdvancedTextFramesTest, AFieldUnderAFilterMaskOrSkewIsDrawnAsOutlines)
{
    const TagStream tags = advancedFieldMovie();
    m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, 10));
    m_movie->advanceFrame();
    const struct {
        const char* name;
        std::function<void(SObject* holder, SObject* field)> apply;
    } cases[] = {
        { "filtered ancestor",
            [&](SObject* holder, SObject*) {
                holder->ensureOwnTarget(player())->requestedReasons |= RenderTarget::kHasFilters;
            } },
        { "masking ancestor", [](SObject* holder, SObject*) { holder->setFlag(SObject::kMask, true); } },
        { "clipping layer", [](SObject*, SObject* field) { field->setClipDepth(5); } },
        { "skewed",
            [](SObject*, SObject* field) {
                field->matrix.toFloat();
                field->matrix.setC(0.5);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain holder carries what the case puts above the field.
        SObject* holder = SObject::create(gc(), nullptr);
        holder->depth = 1;
        holder->setFlag(SObject::kVisible, true);
        top->appendChild(holder);
        m_node = SObject::create(gc(), m_movie->character(kFieldId));
        m_node->depth = 1;
        m_node->bounds = { 0, 1600, 0, 1200 };
        m_node->setFlag(SObject::kVisible, true);
        holder->appendChild(m_node);
        c.apply(holder, m_node);
        m_node->invalidate();
        list->render();
        EXPECT_FALSE(player()->abortFlag());
        RichEdit* field = fieldOfNode(m_node, player());
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(textFieldHooks().nodeAllowsAdvancedText(field));
        EXPECT_FALSE(field->saffronActive);
        EXPECT_LE(queuedGlyphs(), 0);
        holder->setFlag(SObject::kMask, false);
        m_node->freeEdges();
        top->removeChild(holder);
        m_node = nullptr;
    }
}

// A field placed as a clipping layer shows the siblings it clips only
// inside its glyph (the square, some 2 to 32 pixels across and 12 to 42
// down), and is not drawn itself.
TEST_F(AdvancedTextFramesTest, AClippingLayerFieldClipsItsSiblingsToItsGlyphs)
{
    placeAdvancedField();
    m_node->setClipDepth(3);
    m_node->invalidate();
    constexpr uint32_t kRed = 0xFFFF0000;
    place(rectangle(0, kWidth * 20, 0, kHeight * 20, kRed), 2, SRECT { 0, kWidth * 20, 0, kHeight * 20 });
    list->render();
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(pixel(16, 28), kRed) << "inside the glyph";
    EXPECT_EQ(pixel(60, 28), 0xFF000000 | kPaper) << "in the field's box, beside the glyph";
    EXPECT_EQ(pixel(16, 4), 0xFF000000 | kPaper) << "above it";
    EXPECT_EQ(pixel(90, 60), 0xFF000000 | kPaper) << "outside the field";
}

// The advanced field under a holder at (20, 10) drawn through a surface of
// its own, or through a scroll window, is painted where the holder shows
// its content: where a plain holder shows it, or moved by the scroll
// position and clipped to the window.
TEST_F(AdvancedTextFramesTest, AnAdvancedFieldIsPaintedWhereItsSurfaceOrWindowShowsIt)
{
    installCachedSurfaces();
    const TagStream tags = advancedFieldMovie();
    m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, 10));
    m_movie->advanceFrame();
    // The box of the dark pixels.
    const auto darkBox = [this] {
        SRECT box { kWidth, -1, kHeight, -1 };
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if ((pixel(x, y) & 0xFF) < 128)
                    box = SRECT { std::min(box.xmin, x), std::max(box.xmax, x + 1), std::min(box.ymin, y),
                        std::max(box.ymax, y + 1) };
        return box;
    };
    struct Case {
        const char* name;
        uint32_t reasons;
        double cacheScale; // a cacheAsBitmapMatrix's, 0 for none
        RenderTarget::ScrollRect window;
        int32_t dx, dy; // the window's move, pixels
    };
    const Case cases[] = {
        { "plain", 0, 0, {}, 0, 0 },
        { "cached", RenderTarget::kCacheAsBitmap, 0, {}, 0, 0 },
        { "cached through a cacheAsBitmapMatrix of 2", RenderTarget::kCacheAsBitmap, 2, {}, 0, 0 },
        { "a scroll window at (5, 3)", RenderTarget::kScrollRect, 0, { 100, 60, 1200, 800 }, -5, -3 },
    };
    SRECT plain {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SObject* holder = SObject::create(gc(), nullptr);
        holder->depth = 1;
        holder->setFlag(SObject::kVisible, true);
        holder->matrix.tx = 20 * 20;
        holder->matrix.ty = 10 * 20;
        top->appendChild(holder);
        if (c.reasons) {
            RenderTarget* own = holder->ensureOwnTarget(player());
            own->requestedReasons = c.reasons;
            own->scrollRect = c.window;
        }
        if (c.cacheScale != 0) {
            MATRIX m;
            m.setIdentity(player());
            m.toFloat();
            m.setA(c.cacheScale);
            m.setD(c.cacheScale);
            holder->setBitmapCacheMatrix(&m);
        }
        m_node = SObject::create(gc(), m_movie->character(kFieldId));
        m_node->depth = 1;
        m_node->bounds = { 0, 1600, 0, 1200 };
        m_node->setFlag(SObject::kVisible, true);
        holder->appendChild(m_node);
        m_node->invalidate();
        list->invalidateAll();
        list->render();
        EXPECT_EQ(queuedGlyphs(), 1);
        const SRECT box = darkBox();
        if (c.reasons == 0) {
            plain = box;
            ASSERT_GT(plain.xmax - plain.xmin, 20);
        } else {
            // Moved with the window's content, then cut at the window's edge.
            const int32_t left = std::max(plain.xmin + c.dx, 20);
            EXPECT_NEAR(box.xmin, left, 1);
            EXPECT_NEAR(box.xmax, plain.xmax + c.dx, 1);
            EXPECT_NEAR(box.ymin, plain.ymin + c.dy, 1);
            EXPECT_NEAR(box.ymax, plain.ymax + c.dy, 1);
        }
        if (holder->ownTarget() && findCachedState(holder->ownTarget()))
            releaseSurfaces(holder->ownTarget(), true);
        m_node->freeEdges();
        top->removeChild(holder);
        list->invalidateAll();
        list->render();
        m_node = nullptr;
    }
    CachedSurfaceHooks::install(nullptr);
}

} // namespace
