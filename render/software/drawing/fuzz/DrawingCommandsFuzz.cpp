// render/software/drawing/fuzz/DrawingCommandsFuzz.cpp: a byte string as a
// run of drawing calls on one node (styles, moves, lines, curves, cubics,
// paths, triangle meshes with arbitrary codes, indices and lengths, and
// the rectangle shapes), then both walks (strokes outlined by the line
// stroker at a scale the input picks), the exact bounds, a copy, and
// reading the graphics back.
// Every call either appends or reports an error; nothing may crash, hang or
// read outside what it was given.
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/display/StrokeSink.h"
#include "player/display/VectorDrawing.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "render/software/raster/LineStrokeSink.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/gc/tests/CollectorHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Takes the output of the GPU walk without drawing or reading the arrays it is handed.
class CountingBuilder final : public GpuPathBuilder {
public:
    void beginBatch() override { ++calls; }
    void setFillStyle(int32_t) override { ++calls; }
    void setStrokeStyle(int32_t) override { ++calls; }
    void moveTo(float, float) override { ++calls; }
    void lineTo(float, float) override { ++calls; }
    void quadTo(float, float, float, float) override { ++calls; }
    void triangles(const float*, uint32_t, const int32_t*, uint32_t, const float*, uint32_t, int32_t) override
    {
        ++calls;
    }
    // The answer follows the parity of the call count, so both outcomes occur: begin and finish
    // alone make 2 calls and give false, one moveTo between them makes 3 and gives true.
    bool finishBatch() override { return (++calls & 1) != 0; }
    uint64_t calls = 0;
};

// Reads the input front to back; past its end every value is 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int32_t int32()
    {
        // Least significant byte first, collected unsigned so that the shift into the top bit is
        // well defined: 01 02 00 00 gives 513.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return int32_t(v);
    }
    // Small values mostly, sometimes NaN or an extreme (coordinates
    // saturated at the edge of the range).
    double number()
    {
        // The special kinds use one byte, the others two. Kind 2 followed by 0xFF gives -1 × 3.25
        // + 2 = -1.25; ordinary values run from -416 to 664.75.
        const uint8_t kind = byte();
        if (kind == 0xFF)
            return NAN;
        if (kind == 0xFE || kind == 0xFD)
            return kind == 0xFE ? 1e300 : -1e12;
        return double(int8_t(byte())) * 3.25 + kind;
    }
    const char* word(const char* const* words, size_t count)
    {
        const uint8_t pick = byte();
        // Null is one extra choice after the words. With four words, pick 7 gives words[2] and
        // pick 9 gives null.
        return pick % (count + 1) == count ? nullptr : words[pick % (count + 1)];
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// "other", "sideways" and "conic" are not ActionScript constants, so the calls also meet strings
// they do not know.
const char* const kWindings[] = { "evenOdd", "nonZero", "other" };
const char* const kCullings[] = { "none", "positive", "negative", "sideways" };
const char* const kJoints[] = { "miter", "bevel", "round" };
const char* const kCaps[] = { "none", "square", "round" };
const char* const kScales[] = { "normal", "vertical", "horizontal", "none" };
const char* const kTypes[] = { "linear", "radial", "conic" };

} // namespace

// libFuzzer calls this once per input in the same process. The host and the player are built at
// the first input and kept, so each input makes its own node and strips it of edges and drawing at
// the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VHgc::CollectorHost* host = new VHgc::CollectorHost();
    // Reading graphics back marks the player's display list as extracting,
    // so the read edges are the curves as drawn; without a player they are
    // the raster's pieces, which no script call reads.
    static CorePlayer* player = new CorePlayer(host->gc());
    // The static initializer runs the lambda once per process, so the raster is installed before
    // the first walk and not again for later inputs.
    static bool installed = [] {
        installSoftwareRaster();
        return true;
    }();
    (void)installed;
    if (size > (1u << 16))
        return 0;
    SObject* node = SObject::create(host->gc(), nullptr);
    node->setFlag(SObject::kVisible, true);
    Reader in(data, size);
    // At most 256 calls per input bound the running time. A call that starts on the last bytes
    // still runs, with zeros for the arguments that are missing.
    for (int32_t step = 0; step < 256 && !in.done(); ++step) {
        // Cases 0 to 8 are single calls or meshes and paths; the remaining value, 9, goes to the
        // shapes in default.
        switch (in.byte() % 10) {
        case 0:
            graphics::beginFill(node, uint32_t(in.int32()), in.number());
            break;
        case 1:
            graphics::lineStyle(node, in.number(), uint32_t(in.int32()), in.number(), in.byte() & 1,
                in.word(kScales, 4), in.word(kCaps, 3), in.word(kJoints, 3), in.number());
            break;
        case 2:
            graphics::moveTo(node, in.number(), in.number());
            break;
        case 3:
            graphics::lineTo(node, in.number(), in.number());
            break;
        case 4:
            graphics::curveTo(node, in.number(), in.number(), in.number(), in.number());
            break;
        case 5:
            graphics::cubicCurveTo(
                node, in.number(), in.number(), in.number(), in.number(), in.number(), in.number());
            break;
        case 6: {
            // Commands and coordinates get independent lengths, so a path may run out of
            // coordinates or have some left over. The remainder keeps its sign, so codes run from
            // -8 to 8: byte 0xF5 is -11 and gives -2.
            std::vector<int32_t> commands(in.byte() % 24);
            for (int32_t& c : commands)
                c = int8_t(in.byte()) % 9;
            std::vector<double> coordinates(in.byte() % 40);
            for (double& v : coordinates)
                v = in.number();
            graphics::drawPath(node, &commands, &coordinates, in.word(kWindings, 3));
            break;
        }
        case 7: {
            std::vector<double> vertices(in.byte() % 40);
            for (double& v : vertices)
                v = in.number();
            // Bit 0 passes the indices and bit 1 the uvt values. Both arrays are read from the
            // input either way, so the choice does not shift the bytes that follow. Indices run
            // from -128 to 127 and may be negative or past the vertices.
            const uint8_t shape = in.byte();
            std::vector<int32_t> indices(in.byte() % 30);
            for (int32_t& i : indices)
                i = int8_t(in.byte());
            std::vector<double> uvt(in.byte() % 40);
            for (double& v : uvt)
                v = in.number() / 16;
            graphics::drawTriangles(node, &vertices, (shape & 1) ? &indices : nullptr,
                (shape & 2) ? &uvt : nullptr, in.word(kCullings, 4));
            break;
        }
        case 8: {
            std::vector<double> colors(in.byte() % 20);
            for (double& c : colors)
                c = in.number();
            // Ratios match the colours in number and are read even when the flag below leaves them
            // out.
            std::vector<double> ratios(colors.size());
            for (double& r : ratios)
                r = in.number();
            graphics::gradientStyle(node, nullptr, in.byte() & 1, in.word(kTypes, 3), &colors, nullptr,
                (in.byte() & 1) ? &ratios : nullptr, nullptr, "reflect", "linearRGB", in.number());
            break;
        }
        default: {
            // Shape 0 ends the fill, so fills are also closed between shapes and in places where
            // none is open.
            const uint8_t shape = in.byte() % 4;
            if (shape == 1)
                graphics::drawRect(node, in.number(), in.number(), in.number(), in.number());
            else if (shape == 2)
                graphics::drawRoundRect(
                    node, in.number(), in.number(), in.number(), in.number(), in.number(), in.number());
            else if (shape == 3)
                graphics::drawRoundRectComplex(node, in.number(), in.number(), in.number(), in.number(),
                    in.number(), in.number(), in.number(), in.number());
            else
                graphics::endFill(node);
            break;
        }
        }
    }
    // No drawing exists if no call created one; the walks are then skipped, while the read at the
    // end still runs on the bare node.
    if (VectorDrawing* drawing = node->vectorDrawing()) {
        static const int32_t kRasterScales[] = { 1, 2, 4, 8, 16 };
        // Scale and version come from the input's length and use up none of its bytes: size 13
        // gives index 3, scale 8, and version 12. The sink must outlive the walk that points to
        // it.
        LineStrokeSink strokes(nullptr, nullptr, &node->edges, kRasterScales[size % 5]);
        VectorDrawing::SoftwareWalk walk;
        walk.strokes = &strokes;
        walk.version = (size & 1) ? 12 : 43;
        drawing->buildSoftwareEdges(node, walk);
        // The stroker was given this node's edge list, so the edges are freed before the later
        // steps use the node.
        node->freeEdges();
        CountingBuilder builder;
        // Uses the same version as the software walk, so both interpret one drawing under the same
        // rules.
        drawing->buildGpuPaths(builder, walk.version);
        drawing->refreshExactBounds(node);
        SObject* copy = SObject::create(host->gc(), nullptr);
        // The copy is made after both walks and the bounds, so it starts from a drawing that has
        // already been used.
        graphics::copyFrom(copy, node);
        copy->installVectorDrawing(nullptr);
    }
    graphics::readGraphicsData(node, player, false);
    // Reading back may leave edges on the node again, hence the second release before the drawing
    // is taken off.
    node->freeEdges();
    node->installVectorDrawing(nullptr);
    return 0;
}
