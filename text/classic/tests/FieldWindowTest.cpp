// text/classic/tests/FieldWindowTest.cpp: the vertical window the field
// drawing gives a field, on a stage 96 by 64 pixels at raster scale 4: the
// rows of the first surface of its own the field draws into, or of the
// list's raster for a device-font field, in the units the field's lines
// are mapped to.
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/EditTextEdges.h"
#include "player/display/RenderTarget.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "text/classic/EDevice.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr uint16_t kEmbeddedId = 2;
constexpr uint16_t kDeviceId = 3;
// Both fields are 80 by 60 pixels.
constexpr SRECT kFieldBounds { 0, 1600, 0, 1200 };

class FieldWindowTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        installFieldDrawing();
        installCachedSurfaces();
        setRasterScale(4);
        qmvwriter::TagStream tags;
        qmvwriter::FontDefinition font;
        font.id = 1;
        font.name = "Fixture";
        qmvwriter::appendDefineFont3(tags, font);
        for (const uint16_t id : { kEmbeddedId, kDeviceId }) {
            qmvwriter::EditTextDefinition field;
            field.id = id;
            field.fontId = 1;
            field.bounds = { 0, 1600, 0, 1200 };
            field.height = 240;
            field.multiline = true;
            field.readOnly = field.noSelect = true;
            field.useOutlines = id == kEmbeddedId;
            field.initialText = "1\r2\r3\r4\r5\r6\r7\r8";
            qmvwriter::appendDefineEditText(tags, field);
        }
        tags.showFrame();
        m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, 10));
        m_movie->advanceFrame();
    }
    void TearDown() override
    {
        for (SObject* node : m_nodes)
            node->freeEdges();
        for (SObject* holder : m_holders)
            if (holder->ownTarget() && findCachedState(holder->ownTarget()))
                releaseSurfaces(holder->ownTarget(), true);
        m_movie.reset();
        setEditTextEdgeBuilder(nullptr);
        EDevice::setGlyphFontLookup(nullptr);
        EDevice::setEmbeddedFontLookup(nullptr);
        setTextFieldHooks(TextFieldHooks {});
        CachedSurfaceHooks::install(nullptr);
        FrameFixture::TearDown();
    }

    SObject* holderAt(int32_t y, uint32_t reasons, const RenderTarget::ScrollRect& window)
    {
        SObject* holder = SObject::create(gc(), nullptr);
        holder->depth = int32_t(m_holders.size()) + 1;
        holder->setFlag(SObject::kVisible, true);
        holder->matrix.tx = 8 * 20;
        holder->matrix.ty = y * 20;
        top->appendChild(holder);
        if (reasons) {
            RenderTarget* own = holder->ensureOwnTarget(player());
            own->requestedReasons = reasons;
            own->scrollRect = window;
        }
        m_holders.push_back(holder);
        return holder;
    }
    SObject* fieldIn(SObject* parent, uint16_t id)
    {
        SObject* node = SObject::create(gc(), m_movie->character(id));
        node->depth = 1;
        node->bounds = kFieldBounds;
        node->setFlag(SObject::kVisible, true);
        parent->appendChild(node);
        node->invalidate();
        m_nodes.push_back(node);
        return node;
    }

    std::unique_ptr<ScriptPlayer> m_movie;
    std::vector<SObject*> m_holders;
    std::vector<SObject*> m_nodes;
};

struct Window {
    double top, bottom;
};

TEST_F(FieldWindowTest, AFieldShowsTheRowsOfTheSurfaceItDrawsInto)
{
    constexpr uint32_t kCached = RenderTarget::kCacheAsBitmap;
    constexpr uint32_t kWindow = RenderTarget::kScrollRect;
    // A window 30 pixels high, scrolled 10 pixels down its content.
    const RenderTarget::ScrollRect scrolled { 0, 10 * 20, 40 * 20, 30 * 20 };
    struct Case {
        const char* what;
        uint16_t field;
        uint32_t reasons;
        int32_t holderY;
        bool switchedOff;
        std::optional<Window> window;
    } cases[] = {
        { "device fonts on the stage: the raster's rows, in pixels", kDeviceId, 0, 0, false,
            Window { 0, 64 } },
        { "device fonts, the list's switch off", kDeviceId, 0, 0, true, std::nullopt },
        { "embedded fonts on the stage: none", kEmbeddedId, 0, 0, false, std::nullopt },
        { "embedded fonts under a scroll window drawn from vectors: none", kEmbeddedId, kWindow, 0, false,
            std::nullopt },
        { "embedded fonts under a cached window: its rows, in raster units", kEmbeddedId, kCached | kWindow,
            0, false, Window { 0, 30 * 4 } },
        { "the switch leaves embedded fonts their window", kEmbeddedId, kCached | kWindow, 0, true,
            Window { 0, 30 * 4 } },
        { "device fonts under a cached window: its rows, in pixels", kDeviceId, kCached | kWindow, 0, false,
            Window { 0, 30 } },
        // The surface holds the whole field, whatever of it the stage shows:
        // moved down later, it shows lines a stage's window would have cut.
        { "a cached holder partly above the stage: the whole surface", kEmbeddedId, kCached, -40, false,
            Window { 0, 60 * 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->fieldWindowOff = c.switchedOff;
        SObject* holder = holderAt(c.holderY, c.reasons, scrolled);
        SObject* node = fieldIn(holder, c.field);
        list->invalidateAll();
        list->render();
        RichEdit* field = fieldOfNode(node, player());
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->embedFonts(), c.field == kEmbeddedId);
        Window got { -1, -1 };
        const bool windowed = textFieldHooks().verticalWindow(field, &got.top, &got.bottom);
        ASSERT_EQ(windowed, c.window.has_value());
        if (c.window) {
            EXPECT_DOUBLE_EQ(got.top, c.window->top);
            EXPECT_GE(got.bottom, c.window->bottom);
            // Snapped out to whole pixels at most.
            EXPECT_LE(got.bottom, c.window->bottom + (c.field == kEmbeddedId ? 2 * 4 : 2));
        }
        holder->setFlag(SObject::kVisible, false);
    }
}

// A field maps its text to the device through its chain up to the list's
// root: a subtree relinked into the list takes its placement again, as a
// subtree brought into another list would.
TEST_F(FieldWindowTest, ARelinkedFieldTakesItsPlacementFromItsChainAgain)
{
    SObject* holder = holderAt(0, 0, {});
    SObject* node = fieldIn(holder, kDeviceId);
    list->invalidateAll();
    list->render();
    RichEdit* field = fieldOfNode(node, player());
    ASSERT_NE(field, nullptr);
    const int32_t drawnAt = field->textToDevice.tx;
    // Moved without a draw: the field still maps where it was drawn.
    holder->matrix.tx += 10 * 20;
    ASSERT_EQ(field->textToDevice.tx, drawnAt);
    list->relinkSubtree(top);
    EXPECT_NE(field->textToDevice.tx, drawnAt);
    const MATRIX relinked = field->textToDevice;
    EXPECT_FALSE(field->updateDeviceMatrix()) << "the relink left nothing to take";
    EXPECT_EQ(field->textToDevice.tx, relinked.tx);
}

} // namespace
