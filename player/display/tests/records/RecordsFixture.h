// player/display/tests/records/RecordsFixture.h: a player with the raster's
// records installed, nodes to build render data into, shape tags from the
// movie writer, and the edges and fills of a node read back as values.
#pragma once

#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/display/StrokeSink.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/RasterEntry.h"
#include "tools/movie/Tags.h"

#include <memory>
#include <vector>

// The strokes a driver asks for, as the stroker would receive them.
class RecordingStrokes final : public StrokeSink {
public:
    // The colour is a borrowed pointer to the raster's record. Tests compare the plain values,
    // which stay valid after the node is freed.
    struct Stroke {
        int32_t width = 0;
        RColor* color = nullptr;
        uint16_t flags = 0;
        uint16_t miterLimit = 0;
        int32_t curves = 0;
        bool ended = false;
    };
    void beginStroke(int32_t width, RColor* color, uint16_t flags, uint16_t miterLimit) override
    {
        strokes.push_back(Stroke { width, color, flags, miterLimit, 0, false });
    }
    // Curves are counted, not kept. A stroke has to be open already, because back() on an empty
    // vector is undefined; the same holds for endStroke.
    void addCurve(const ShapeCurve&) override { ++strokes.back().curves; }
    void endStroke() override { strokes.back().ended = true; }
    std::vector<Stroke> strokes;
};

// Tests make nodes and tag bytes here, draw the bytes into the nodes and read the result back
// through hooks. The fixture owns the definitions, bytes and buffers behind them, so a test may
// pass temporaries freely.
class RecordsFixture : public LegacyPlayerFixture {
protected:
    void SetUp() override
    {
        LegacyPlayerFixture::SetUp();
        // The raster has to be installed before its table is fetched on the next line.
        installSoftwareRaster();
        hooks = rasterRecordHooks();
        // Bitmap 1's image: 2 x 2 opaque pixels.
        bitmapCore = std::make_unique<SBitmapCore>();
        bitmapCore->setup(SBitmapCore::kFormat32, 2, 2);
    }
    void TearDown() override
    {
        // Edges go first, while the hooks, the bitmap and the player they were built with still
        // exist. The buffers are released next and the base fixture comes last.
        for (SObject* node : m_nodes)
            node->freeEdges();
        bitmapCore.reset();
        for (SharedDataBuffer* buffer : m_buffers)
            SharedDataBuffer::release(buffer);
        LegacyPlayerFixture::TearDown();
    }

    SObject* shapeNode(int32_t kind = CharacterDefinition::kShape)
    {
        // The definitions are held by pointer so that their addresses stay put when the vector
        // grows; the node is created from that address.
        m_kinds.push_back(std::make_unique<CharacterDefinition>());
        m_kinds.back()->kind = kind;
        SObject* node = SObject::create(gc(), m_kinds.back().get());
        // Under the movie's root, so that the collector keeps it.
        level0()->appendChild(node);
        m_nodes.push_back(node);
        return node;
    }

    // A block over bytes the fixture keeps.
    SharedDataBuffer* block(std::vector<uint8_t> bytes)
    {
        // The buffer is created over this memory, so it must not move or go away before the buffer
        // is released. m_bytes is a member and is destroyed only after TearDown has released the
        // buffers.
        m_bytes.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
        SharedDataBuffer* buffer = SharedDataBuffer::create(
            m_bytes.back()->data(), int32_t(m_bytes.back()->size()), false, nullptr);
        m_buffers.push_back(buffer);
        return buffer;
    }

    // The body of the one tag the writer appended (its header stripped).
    static std::vector<uint8_t> tagBody(const qmvwriter::TagStream& stream)
    {
        const std::vector<uint8_t>& bytes = stream.bytes();
        // The header is 16 bits, lowest byte first, and its low six bits are the length. For tag
        // 46 with 5 bytes it is 46 x 64 + 5 = 2949, and the body starts at 2. A length of 63 means
        // that a four-byte length follows, so the body starts at 6. All that remains is taken,
        // hence one tag to a stream.
        const uint32_t header = uint32_t(bytes[0] | bytes[1] << 8);
        size_t at = 2;
        if ((header & 63) == 63)
            at = 6;
        return std::vector<uint8_t>(bytes.begin() + long(at), bytes.end());
    }
    static std::vector<uint8_t> shapeTag(const qmvwriter::ShapeDefinition& def)
    {
        qmvwriter::TagStream stream;
        qmvwriter::appendDefineShape(stream, def);
        return tagBody(stream);
    }
    static std::vector<uint8_t> morphTag(const qmvwriter::MorphDefinition& def)
    {
        qmvwriter::TagStream stream;
        qmvwriter::appendDefineMorphShape(stream, def);
        return tagBody(stream);
    }
    static int32_t shapeCode(int version)
    {
        // Indexed by version directly, so slot 0 is only a filler and version has to be 1 to 4.
        static const int32_t kCodes[] = { 0, 2, 22, 32, 83 };
        return kCodes[version];
    }

    // The definition drawn into node under matrix (device = twips by default).
    bool draw(SObject* node, int32_t code, std::vector<uint8_t> body,
        const MATRIX& matrix = MATRIX::identity(), StrokeSink* strokes = nullptr, bool clip = false)
    {
        // This takes the player's own path for a character, from the tag code to finished edges.
        // The fixture keeps the block, so the node may be read after the request is gone.
        ShapeDrawRequest request;
        request.tagCode = code;
        request.data = block(std::move(body));
        request.movieVersion = 10;
        request.matrix = matrix;
        request.strokes = strokes;
        request.clip = clip;
        request.lookup = lookup;
        return buildCharacterEdges(node, player(), request);
    }

    std::vector<EdgeFields> edgesOf(const REdge* edge) const
    {
        std::vector<EdgeFields> out;
        // The raster's edge layout stays private: readEdge fills in the values and hands back the
        // link. A node without edges gives an empty vector.
        while (edge) {
            EdgeFields fields;
            REdge* next = nullptr;
            hooks->readEdge(edge, &fields, &next);
            out.push_back(fields);
            edge = next;
        }
        return out;
    }
    ColorFields colorOf(const RColor* color) const
    {
        ColorFields fields;
        hooks->readColor(color, &fields);
        return fields;
    }
    std::vector<ColorFields> colorsOf(const RColor* color) const
    {
        std::vector<ColorFields> out;
        while (color) {
            out.push_back(colorOf(color));
            // Colours carry their link among the fields, unlike edges, where it comes back
            // separately. New colours are put at the head, so the vector starts with the style
            // read last.
            color = out.back().next;
        }
        return out;
    }

    // Characters a bitmap fill may name: 1 a bitmap, 2 a sound.
    static const CharacterDefinition* findCharacter(void*, uint16_t id)
    {
        static CharacterDefinition bitmap { .kind = CharacterDefinition::kBitmap, .id = 1 };
        static CharacterDefinition sound { .kind = CharacterDefinition::kSound, .id = 2 };
        // Three outcomes are covered: a bitmap, a character of the wrong kind, and null for an id
        // that names nothing.
        return id == 1 ? &bitmap : (id == 2 ? &sound : nullptr);
    }
    static SBitmapCore* bitmapOf(void* context, const CharacterDefinition* character)
    {
        // The context is the fixture itself, passed as this in lookup. The caller gets a plain
        // pointer, and bitmapCore keeps ownership.
        return character->id == 1 ? static_cast<RecordsFixture*>(context)->bitmapCore.get() : nullptr;
    }
    std::unique_ptr<SBitmapCore> bitmapCore;
    CharacterLookup lookup { findCharacter, this, bitmapOf };
    // The raster's own table as it was before a derived fixture installs a spy. The readers above
    // go through it, so a spy does not affect them.
    const RasterRecordHooks* hooks = nullptr;

private:
    std::vector<std::unique_ptr<CharacterDefinition>> m_kinds;
    std::vector<SObject*> m_nodes;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_bytes;
    std::vector<SharedDataBuffer*> m_buffers;
};
