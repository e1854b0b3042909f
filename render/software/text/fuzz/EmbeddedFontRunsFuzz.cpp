// render/software/text/fuzz/EmbeddedFontRunsFuzz.cpp: mutated DefineFont2
// and DefineFont3 data measured and drawn as runs. The first bytes choose
// the tag, the font flags, the content version, the size, the glyph count,
// the letter spacing, kerning and float matrices, and the run's codes; the
// rest is the font data from the offset table on, in a block of its own so
// that any read outside it is caught. Measuring, metrics and drawing must
// stay inside the data and end; the outlines are then painted.
#include "player/display/SObject.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/text/TextRunRenderer.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class FuzzRenderer final : public TextRunRenderer {
public:
    FuzzRenderer()
        : TextRunRenderer(nullptr)
    {
    }
    const EmbeddedFont* findEmbeddedFont(int64_t* codeTableOffset) override
    {
        return codeTableOffsetOf(font, codeTableOffset) ? font : nullptr;
    }
    const EmbeddedFont* font = nullptr;
    int32_t size = 240;
    int32_t spacing = 0;
    bool kerning = false;

protected:
    bool kerningEnabled() const override { return kerning; }
    int32_t letterSpacing() const override { return spacing; }
    int32_t fontSizeTwips() const override { return size; }
    bool ownerEmbedsFonts() const override { return true; }
    double deviceMeasureRun(TextRunChars, const uint16_t*, int32_t, double) override { return 0; }
    void deviceFontMetrics(int32_t* a, int32_t* d, int32_t* m) override { *a = *d = *m = 0; }
};

constexpr int32_t kVersions[4] = { 6, 7, 8, 10 };
constexpr size_t kHeader = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VHgc::CollectorHost* host = new VHgc::CollectorHost();
    static SObject* node = [] {
        installSoftwareRaster();
        return SObject::create(host->gc(), nullptr);
    }();
    if (size < kHeader || size > (1u << 20))
        return 0;
    const uint8_t options = data[0];
    const int16_t fontSize = int16_t(data[1] | data[2] << 8);
    const uint16_t glyphCount = uint16_t(data[3] | data[4] << 8);
    const int8_t spacing = int8_t(data[5]);
    const uint8_t flags = data[6];
    const size_t runLength = std::min<size_t>(data[7], 64);
    if (size < kHeader + runLength * 2)
        return 0;
    std::vector<uint16_t> run(runLength);
    for (size_t i = 0; i < runLength; ++i)
        run[i] = uint16_t(data[kHeader + 2 * i] | data[kHeader + 2 * i + 1] << 8);
    const size_t fontAt = kHeader + runLength * 2;

    // The font data in its own block, so that reads past it are caught.
    std::vector<uint8_t> bytes(data + fontAt, data + size);
    SharedDataBuffer* buffer = bytes.empty()
        ? nullptr
        : SharedDataBuffer::create(bytes.data(), int32_t(bytes.size()), false, nullptr);
    EmbeddedFont font;
    font.tagCode = (options & 1) ? 75 : 48;
    font.flags = uint8_t(EmbeddedFont::kHasLayout | ((options & 2) ? EmbeddedFont::kSmallText : 0)
        | ((options & 4) ? EmbeddedFont::kWideOffsets : 0) | ((options & 8) ? EmbeddedFont::kWideCodes : 0));
    font.glyphCount = glyphCount;
    font.data = buffer ? buffer->data() : nullptr;
    font.length = int64_t(bytes.size());
    font.buffer = buffer;
    if (runLength >= 2)
        font.kerning[uint32_t(run[0]) << 16 | run[1]] = int16_t(spacing * 64);

    FuzzRenderer renderer;
    renderer.font = &font;
    renderer.size = fontSize;
    renderer.spacing = spacing;
    renderer.kerning = flags & 1;
    renderer.setContentVersion(kVersions[(options >> 4) & 3]);

    MemoryPixelSurface surface(nullptr, nullptr, 64, 32, kSurface32Premultiplied);
    surface.lock(nullptr);
    ScanlineRasterizer raster(nullptr, nullptr);
    raster.attach(&surface, nullptr, 4);
    raster.reset();
    TextRunCanvas canvas;
    canvas.node = node;
    canvas.raster = &raster;
    canvas.rasterScale = 4;
    canvas.floatMatrices = flags & 2;
    canvas.fieldMatrix.a = canvas.fieldMatrix.d = MATRIX::kOne / 5;
    canvas.surface = &surface;
    renderer.setCanvas(&canvas);

    const TextRunChars chars { run.data() };
    const uint16_t after = 'A';
    renderer.begin();
    int32_t kerning = 0;
    renderer.measureRun(chars, &after, int32_t(runLength), &kerning, 0);
    int32_t ascent = 0, descent = 0, middle = 0;
    renderer.getFontMetrics(&ascent, &descent, &middle);
    renderer.drawRun(chars, &after, int32_t(runLength), 0xFF203040, 40, 400);
    renderer.end();
    raster.addShape(node->edges, node->colors, 0, nullptr);
    raster.paint();
    node->freeEdges();
    surface.unlock();
    SharedDataBuffer::release(buffer);
    return 0;
}
