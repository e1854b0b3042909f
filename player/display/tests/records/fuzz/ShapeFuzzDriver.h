// player/display/tests/records/fuzz/ShapeFuzzDriver.h: one input through the shape or
// morph driver of a node, over the raster's own records. The first four
// bytes choose the tag variant, the content levels, the options (non-zero
// winding, clip mode, clipping layer, smoothing, a scale-9 mapping, a
// shape matrix) and the morph ratio; the rest is the tag body from the
// character id on. Parsing must end without touching bytes outside the body.
#pragma once

#include "player/display/SObject.h"
#include "player/display/Scale9Mapping.h"
#include "player/display/ShapeParser.h"
#include "player/display/StrokeSink.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace shapefuzz {

// Strokes are counted, so that every call the stroker would get is made.
class CountingStrokes final : public StrokeSink {
public:
    void beginStroke(int32_t, RColor*, uint16_t, uint16_t) override { ++calls; }
    void addCurve(const ShapeCurve&) override { ++calls; }
    void endStroke() override { ++calls; }
    uint64_t calls = 0;
};

inline const CharacterDefinition* findCharacter(void*, uint16_t id)
{
    static CharacterDefinition bitmap { .kind = CharacterDefinition::kBitmap, .id = 1 };
    static CharacterDefinition sound { .kind = CharacterDefinition::kSound, .id = 2 };
    return id == 1 ? &bitmap : (id == 2 ? &sound : nullptr);
}

inline int run(const uint8_t* data, size_t size, const int32_t* codes, size_t codeCount)
{
    static VHgc::CollectorHost* host = new VHgc::CollectorHost();
    static SObject* node = [] {
        installSoftwareRaster();
        return SObject::create(host->gc(), nullptr);
    }();
    if (size < 4 || size > (1u << 20))
        return 0;
    const uint8_t variant = data[0];
    const uint8_t options = data[1];
    const uint16_t ratio = uint16_t(data[2] | data[3] << 8);
    static const int32_t kLevels[] = { 6, 7, 8, 12, 13, 43 };

    // The body in its own block, so that reads past it are caught.
    std::vector<uint8_t> body(data + 4, data + size);
    SharedDataBuffer* buffer = SharedDataBuffer::create(body.data(), int32_t(body.size()), false, nullptr);

    node->setClipDepth((options & 0x10) ? 5 : 0);
    node->setRatio(ratio);
    ShapeTagLayout layout;
    const int32_t code = codes[variant % codeCount];
    if (locateShapeBody(code, buffer, 0, -1, &layout)) {
        MATRIX m;
        if (options & 0x40)
            m.set(-3000, 7000, 1.5, 0.25, -0.5, 3.0);
        else
            m.setScaleFixed(4 * MATRIX::kOne, 4 * MATRIX::kOne);
        ShapeParser parser(nullptr, nullptr, buffer, layout.bodyStart, -1, m);
        parser.rgba = layout.rgba;
        parser.lineStyle2 = layout.lineStyle2;
        parser.runningVersion = kLevels[(variant >> 3) % 6];
        parser.movieVersion = kLevels[(options >> 5) % 6];
        parser.floatMatrices = (options & 0x80) != 0;
        parser.nonZeroWinding = (options & 0x1) != 0;
        parser.smoothingOverride = (options & 0x4) != 0;
        parser.ratio = ratio;
        parser.lookup = CharacterLookup { findCharacter, nullptr };
        CountingStrokes strokes;
        parser.strokes = &strokes;
        Scale9Mapping mapping;
        if (options & 0x8) {
            mapping.init(nullptr, m);
            mapping.grid = SRECT { -100, 100, -100, 100 };
            parser.scale9 = &mapping;
        }
        if (layout.morph)
            node->buildMorphEdges(parser);
        else
            node->buildShapeEdges(parser, true, (options & 0x2) != 0);
    }
    node->freeEdges();
    SharedDataBuffer::release(buffer);
    return 0;
}

} // namespace shapefuzz
