// player/display/tests/records/FrameFixture.h: a display list of its own
// over a 32-bit surface, with the raster installed, a display-context table
// that counts frames, and shape nodes placed directly under its top.
#pragma once

#include "player/display/CharacterRecordSource.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/tests/records/RecordsFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "render/bitmap/core/PixelSurface.h"

#include <map>
#include <memory>

class FrameFixture : public RecordsFixture {
public:
    static std::vector<uint8_t> shapeTagOf(const qmvwriter::ShapeDefinition& def) { return shapeTag(def); }

protected:
    static constexpr int32_t kWidth = 96;
    static constexpr int32_t kHeight = 64;

    void SetUp() override
    {
        // What a test installs for its fields and glyph runs goes with it: a
        // field drawn in a later test would otherwise find a record table
        // whose glyph-run fill leaves its node without edges.
        m_savedRecordHooks = rasterRecordHooks();
        RecordsFixture::SetUp();
        s_fixture = this;
        setCharacterRecordSource(&recordOf);
        m_savedEntry = DisplayContextEntry::get();
        DisplayContextEntry::install(&countingEntry());
        s_beginFrame = true;
        s_beganFrames = s_endedFrames = 0;
        top = SObject::create(gc(), nullptr);
        list = std::make_unique<DisplayList>(player(), top);
        surface = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, kWidth, kHeight, kSurface32Opaque);
        setRasterScale(1);
        list->setDisplayContext(reinterpret_cast<DisplayContext*>(&s_context));
        list->setBackgroundColor(0xFFFFFF, -1);
    }
    void TearDown() override
    {
        for (SObject* node : m_placed)
            node->freeEdges();
        if (list)
            list->setDisplayContext(nullptr);
        list.reset();
        surface.reset();
        DisplayContextEntry::install(m_savedEntry);
        setCharacterRecordSource(nullptr);
        s_records.clear();
        s_fixture = nullptr;
        RecordsFixture::TearDown();
        setRasterRecordHooks(m_savedRecordHooks);
    }

    // The stage at 1 pixel per 20 twips, drawn with sub-pixel scale.
    void setRasterScale(int32_t scale)
    {
        int32_t shift = 0;
        while ((1 << shift) < scale)
            ++shift;
        list->updateStageMatrix(
            SRECT { 0, kWidth * 20, 0, kHeight * 20 }, SRECT { 0, kWidth, 0, kHeight }, shift, 0);
    }

    // A shape node showing body (a DefineShape3 unless code says), placed
    // under parent (the top by default) at depth.
    SObject* place(std::vector<uint8_t> body, int32_t depth, const SRECT& bounds, SObject* parent = nullptr,
        int32_t code = 32)
    {
        SObject* node = shapeNode();
        node->bounds = bounds;
        level0()->removeChild(node);
        node->depth = depth;
        node->setFlag(SObject::kVisible, true);
        s_records[node->character()] = Record { code, block(std::move(body)) };
        (parent ? parent : top)->appendChild(node);
        node->invalidate();
        m_placed.push_back(node);
        return node;
    }
    // The character id of a movie of definitions and one frame, loaded into
    // movie and shown at its first frame, placed straight under the top over
    // the whole stage. The caller frees the node's edges before the movie.
    SObject* showMovieCharacter(
        std::unique_ptr<ScriptPlayer>& movie, const qmvwriter::TagStream& definitions, uint16_t id)
    {
        qmvwriter::TagStream tags = definitions;
        tags.showFrame();
        movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags));
        movie->advanceFrame();
        CharacterDefinition* character = movie->character(id);
        EXPECT_NE(character, nullptr);
        SObject* node = SObject::create(gc(), character);
        node->depth = 1;
        node->bounds = { 0, kWidth * 20, 0, kHeight * 20 };
        node->setFlag(SObject::kVisible, true);
        top->appendChild(node);
        node->invalidate();
        return node;
    }
    // The fixture's record source knows only the shapes it placed: a
    // movie's shape character draws body (a DefineShape3 unless code says).
    void drawCharacterAs(const CharacterDefinition* character, std::vector<uint8_t> body, int32_t code = 32)
    {
        s_records[character] = Record { code, block(std::move(body)) };
    }
    // A solid rectangle in twips.
    static std::vector<uint8_t> rectangle(int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t argb)
    {
        using namespace qmvwriter;
        ShapeDefinition def;
        def.id = 1;
        def.version = 3;
        def.bounds = Rect { x0, x1, y0, y1 };
        FillStyle fill;
        fill.color = Rgba { uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24) };
        def.shape.styles.fills = { fill };
        ShapeRecord start = ShapeRecord::moveTo(x0, y0);
        start.fill1 = 1;
        def.shape.records = { start, ShapeRecord::lineBy(x1 - x0, 0), ShapeRecord::lineBy(0, y1 - y0),
            ShapeRecord::lineBy(x0 - x1, 0), ShapeRecord::lineBy(0, y0 - y1) };
        return shapeTag(def);
    }

    uint32_t pixel(int32_t x, int32_t y)
    {
        surface->lock(nullptr);
        const uint8_t* row = surface->getPixels() + size_t(y) * size_t(surface->getRowBytes());
        const uint32_t value = reinterpret_cast<const uint32_t*>(row)[x] | 0xFF000000u;
        surface->unlock();
        return value;
    }
    std::vector<uint8_t> bytes()
    {
        surface->lock(nullptr);
        const uint8_t* p = surface->getPixels();
        std::vector<uint8_t> out(p, p + surface->byteSize());
        surface->unlock();
        return out;
    }
    void fillSurface(uint32_t argb)
    {
        surface->lock(nullptr);
        surface->fillRect(SurfaceRect { 0, kWidth, 0, kHeight }, argb);
        surface->unlock();
    }

    SObject* top = nullptr;
    std::unique_ptr<DisplayList> list;
    std::unique_ptr<MemoryPixelSurface> surface;
    static inline bool s_beginFrame = true;
    static inline int32_t s_beganFrames = 0;
    static inline int32_t s_endedFrames = 0;

private:
    struct Record {
        int32_t code;
        SharedDataBuffer* data;
    };
    static bool recordOf(const CharacterDefinition* character, ShapeDrawRequest* request)
    {
        auto found = s_records.find(character);
        if (found == s_records.end())
            return false;
        request->tagCode = found->second.code;
        request->data = found->second.data;
        request->movieVersion = 10;
        request->lookup = s_fixture->lookup;
        return true;
    }
    // A context that gives the fixture's surface and counts its frames.
    static const DisplayContextEntry& countingEntry()
    {
        static DisplayContextEntry entry = [] {
            DisplayContextEntry e {};
            e.getRootSurface = [](DisplayContext*) -> PixelSurface* { return s_fixture->surface.get(); };
            e.clearsDirtyArea = [](DisplayContext*) { return false; };
            e.beginFrame = [](DisplayContext*, int32_t) {
                ++s_beganFrames;
                return s_beginFrame;
            };
            e.endFrame = [](DisplayContext*) { ++s_endedFrames; };
            e.enterGPULock = [](DisplayContext*, int32_t) { return true; };
            e.leaveGPULock = [](DisplayContext*) {};
            return e;
        }();
        return entry;
    }
    static inline FrameFixture* s_fixture = nullptr;
    static inline int s_context = 0;
    static inline std::map<const CharacterDefinition*, Record> s_records;
    const DisplayContextEntry* m_savedEntry = nullptr;
    const RasterRecordHooks* m_savedRecordHooks = nullptr;
    std::vector<SObject*> m_placed;
};
