// render/software/raster/fuzz/RasterEdgesFuzz.cpp: random edge lists painted
// at every scale. The first bytes choose the scale, the surface format, the
// clip, the background and up to four fills (colour, alpha, clip and blend
// settings); the rest are edges with any coordinates, heights, rules and
// fills. Painting must stay inside the surface and end.
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Turns arbitrary bytes into a small scene and paints it with ScanlineRasterizer. Bytes is a
// cursor that yields zeros once the input runs out, so an input of any length decodes to a
// complete scene. The entry point reads set-up, clip, background, fills, blend levels and edges in
// that fixed order, then links fills and edges by raw pointers into two local vectors. Those
// vectors must therefore stay alive and unresized until painting is over.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t word()
    {
        uint32_t v = 0;
        // The first byte is the most significant, so a lone remaining 0x01 reads as 0x01000000.
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return int32_t(v);
    }
    // Mostly small coordinates around the surface, sometimes any int32.
    int32_t coordinate()
    {
        const uint8_t kind = byte();
        if (kind < 32)
            return word();
        // Gives -480 to 763. For example kind 40 followed by 0xFE is -2 * 4 + 40 = 32.
        return int32_t(int8_t(byte())) * 4 + int32_t(kind);
    }
    bool done() const { return at >= size; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in { data, size };
    static const int32_t kScales[] = { 1, 2, 4, 8, 16 };
    // One byte drives several choices from overlapping bits: 0xC9 gives scale 2, format 1, linear
    // light on and the clip in use.
    const uint8_t setup = in.byte();
    const int32_t scale = kScales[setup % 5];
    const uint32_t format = (setup >> 3) % 3;
    MemoryPixelSurface surface(nullptr, nullptr, 40, 24, format);
    if (!surface.lock(nullptr))
        return 0;

    ScanlineRasterizer raster(nullptr, nullptr, nullptr);
    raster.setLinearLight((setup & 0x40) != 0);
    // Read even when the clip is not used, so later bytes keep their meaning. The ranges allow
    // inverted rectangles and ones reaching past the 40 by 24 surface.
    SRECT clip { int32_t(in.byte() % 48) - 4, int32_t(in.byte() % 48), int32_t(in.byte() % 32) - 4,
        int32_t(in.byte() % 32) };
    raster.attach(&surface, (setup & 0x80) ? &clip : nullptr, scale);
    raster.setKeepDestination((in.byte() & 1) != 0);
    raster.reset();
    const uint8_t background = in.byte();
    SRECT eraseRect { int32_t(in.byte() % 40), int32_t(in.byte() % 40), int32_t(in.byte() % 24),
        int32_t(in.byte() % 24) };
    if (background & 1)
        raster.setBackground(0x336699u * background, (background & 2) != 0, &eraseRect, 1);

    // Each fill is allocated separately, so its address holds while the vector grows.
    std::vector<std::unique_ptr<RColor>> fills;
    BlendStack blend;
    const int32_t fillCount = 1 + in.byte() % 4;
    for (int32_t i = 0; i < fillCount; ++i) {
        auto fill = std::make_unique<RColor>();
        const uint8_t kind = in.byte();
        if (kind % 7 == 6)
            fill->setType(RColor::kClip);
        else
            fill->setSolid(nullptr, in.byte(), in.byte(), in.byte(), in.byte());
        fill->layerOrder = i;
        fill->buildCache(&raster);
        fills.push_back(std::move(fill));
    }
    for (size_t i = 0; i + 1 < fills.size(); ++i)
        fills[i]->next = fills[i + 1].get();
    // The low two bits give the blend depth, and higher bits pick clip chain, blend stack and
    // flush. 0x32 means depth 2, with clip chain and blend stack, ended by paint().
    const uint8_t groups = in.byte();
    blend.depth = groups % 4;
    for (int level = 0; level < blend.depth; ++level)
        blend.modes[level] = in.byte() % 16;

    std::vector<REdge> edges(in.byte() % 64);
    for (REdge& e : edges) {
        e.x0 = in.coordinate();
        e.y0 = in.coordinate();
        e.cx = in.coordinate();
        e.cy = in.coordinate();
        e.x1 = in.coordinate();
        e.y1 = in.coordinate();
        // Keeps y0 at or above y1 in value order, never greater; the control point needs no change
        // when the ends swap.
        if (e.y0 > e.y1) {
            std::swap(e.x0, e.x1);
            std::swap(e.y0, e.y1);
        }
        const uint8_t flags = in.byte();
        e.isLine = flags & 1;
        // Flags 0x15 produce 0xFF01: high byte 0xFF from bit 0x10, low byte 10 % 3 = 1.
        e.setRuleAndDirection(uint16_t(((flags & 0x10) ? 0xFF00 : 0x0100) | ((flags >> 1) % 3)));
        e.fill1 = fills[size_t(in.byte()) % fills.size()].get();
        e.fill2 = (flags & 0x20) ? fills[size_t(in.byte()) % fills.size()].get() : nullptr;
    }
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        edges[i].next = &edges[i + 1];
    const uintptr_t clipChain
        = (groups & 0x10) && fills.size() > 1 ? reinterpret_cast<uintptr_t>(fills.back().get()) : 0;
    // An empty vector has no first element to point at, so both calls are skipped, yet painting
    // still runs.
    if (!edges.empty()) {
        raster.addShape(&edges[0], fills[0].get(), clipChain, (groups & 0x20) ? &blend : nullptr);
        const SPOINT probe { in.coordinate(), in.coordinate() };
        hitTestEdges(&edges[0], fills[0].get(), probe);
    }
    if (groups & 0x40)
        raster.flush();
    else
        raster.paint();
    raster.releaseBackground();
    surface.unlock();
    return 0;
}
