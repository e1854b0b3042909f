// bench/display/FrameRenderBench.cpp
//
// One drawn frame of a 960 x 640 stage of 1,000 curved shapes (each four
// quadratic curves, opaque solid fills, at raster scale 4), repainted whole
// from render data kept on the nodes, beside cairo filling the same paths
// (quadratics raised to cubics) on an image surface with its fast
// anti-aliasing, 4 x 4 samples a pixel as ours at scale 4 (its default takes
// 15 sample rows with exact cover across, more work than ours); and the
// cost of a frame in which nothing changed; and the shape hit test of the
// whole stage at 1,000 points beside cairo_in_fill over the same paths. The
// counter "ratio" is our time / cairo's; the frame's "offShare" and
// "meanDiff" say how far the two last frames differ (RasterFrameScene.h).
#include "bench/BenchClockPlayer.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/RasterFrameScene.h"
#include "bench/ShapeCharacters.h"
#include "player/core/CorePlayer.h"
#include "player/display/CharacterRecordSource.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/software/raster/RasterEntry.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "tools/movie/Tags.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qmvwriter;

constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;

// The blob around its origin (twips): anchors and controls of four curves.
struct Piece {
    int32_t cx, cy, x, y;
};
const Piece kPieces[]
    = { { 500, -400, 500, 0 }, { 500, 400, 0, 400 }, { -500, 400, -500, 0 }, { -500, -400, 0, -400 } };

std::vector<uint8_t> blobTag(Rgba colour)
{
    ShapeDefinition def;
    def.id = 1;
    def.bounds = Rect { -500, 500, -400, 400 };
    FillStyle fill;
    fill.color = colour;
    def.shape.styles.fills = { fill };
    ShapeRecord start = ShapeRecord::moveTo(0, -400);
    start.fill1 = 1;
    def.shape.records = { start };
    int32_t x = 0, y = -400;
    for (const Piece& p : kPieces) {
        def.shape.records.push_back(ShapeRecord::curveBy(p.cx - x, p.cy - y, p.x - p.cx, p.y - p.cy));
        x = p.x;
        y = p.y;
    }
    TagStream stream;
    appendDefineShape(stream, def);
    const std::vector<uint8_t>& bytes = stream.bytes();
    const size_t at = ((bytes[0] | bytes[1] << 8) & 63) == 63 ? 6 : 2;
    return std::vector<uint8_t>(bytes.begin() + long(at), bytes.end());
}

struct Placed {
    int32_t tx, ty;
    Rgba colour;
};

struct Stage {
    Stage()
    {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        player = std::make_unique<vhbench::BenchClockPlayer>(gc.get());
        installSoftwareRaster();
        shapes = std::make_unique<vhbench::ShapeCharacters>();
        top = SObject::create(gc.get(), nullptr);
        list = std::make_unique<DisplayList>(player.get(), top);
        surface = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, kWidth, kHeight, kSurface32Opaque);
        list->updateStageMatrix(
            SRECT { 0, kWidth * 20, 0, kHeight * 20 }, SRECT { 0, kWidth, 0, kHeight }, 2, 0);
        list->rootTarget()->setPixelSurface(surface.get());
        list->setBackgroundColor(0xF0E8D0, -1);
        std::mt19937 random(72);
        const int32_t count = int32_t(vhbench::smokeOr(1000, 20));
        for (int32_t i = 0; i < count; ++i) {
            Placed p { int32_t(random() % uint32_t(kWidth * 20)), int32_t(random() % uint32_t(kHeight * 20)),
                Rgba { uint8_t(random()), uint8_t(random()), uint8_t(random()), 255 } };
            placed.push_back(p);
            SObject* node = SObject::create(gc.get(), shapes->add(blobTag(p.colour)));
            node->bounds = SRECT { -500, 500, -400, 400 };
            node->matrix.tx = p.tx;
            node->matrix.ty = p.ty;
            node->depth = i + 1;
            node->setFlag(SObject::kVisible, true);
            top->appendChild(node);
            node->invalidate();
            nodes.push_back(node);
        }
        list->render(); // builds every node's render data once
    }
    ~Stage()
    {
        for (SObject* node : nodes)
            node->freeEdges();
        list->rootTarget()->setPixelSurface(nullptr);
        list.reset();
        shapes.reset();
        player.reset();
        gc.reset();
        frame.reset();
        VHgc::GCHeap::destroy();
    }
    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<vhbench::BenchClockPlayer> player;
    SObject* top = nullptr;
    std::unique_ptr<DisplayList> list;
    std::unique_ptr<MemoryPixelSurface> surface;
    std::vector<Placed> placed;
    std::unique_ptr<vhbench::ShapeCharacters> shapes;
    std::vector<SObject*> nodes;
};

Stage& stage()
{
    // Ended at exit, before the leak check: its nodes own memory outside
    // the collected heap that only their finalisers free.
    static Stage made;
    return made;
}

void blobPath(cairo_t* cr, const Placed& p)
{
    const double ox = p.tx / 20.0, oy = p.ty / 20.0;
    double x = ox, y = oy - 20;
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    for (const Piece& piece : kPieces) {
        const double cx = ox + piece.cx / 20.0, cy = oy + piece.cy / 20.0;
        const double ex = ox + piece.x / 20.0, ey = oy + piece.y / 20.0;
        cairo_curve_to(cr, x + 2.0 / 3 * (cx - x), y + 2.0 / 3 * (cy - y), ex + 2.0 / 3 * (cx - ex),
            ey + 2.0 / 3 * (cy - ey), ex, ey);
        x = ex;
        y = ey;
    }
    cairo_close_path(cr);
}

void cairoFrame(cairo_t* cr, const std::vector<Placed>& placed)
{
    cairo_set_antialias(cr, vhbench::cairoSamplingFor(4));
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xE8 / 255.0, 0xD0 / 255.0);
    cairo_paint(cr);
    for (const Placed& p : placed) {
        blobPath(cr, p);
        cairo_set_source_rgb(cr, p.colour.r / 255.0, p.colour.g / 255.0, p.colour.b / 255.0);
        cairo_fill(cr);
    }
}

void BM_FrameOf1000Shapes(benchmark::State& state)
{
    Stage& s = stage();
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(image);
    vhbench::compareWithPeer(
        state, int64_t(s.placed.size()),
        [&] {
            s.list->invalidateAll();
            s.list->render();
            s.list->resetPresentRects();
        },
        [&] {
            cairoFrame(cr, s.placed);
            cairo_surface_flush(image);
        });
    s.surface->lock(nullptr);
    vhbench::reportAgreement(state,
        vhbench::compareFrames(s.surface->getPixels(), s.surface->getRowBytes(),
            cairo_image_surface_get_data(image), cairo_image_surface_get_stride(image), kWidth, kHeight),
        true);
    s.surface->unlock();
    cairo_destroy(cr);
    cairo_surface_destroy(image);
}
BENCHMARK(BM_FrameOf1000Shapes)->Unit(benchmark::kMillisecond);

void BM_FrameNothingChanged(benchmark::State& state)
{
    Stage& s = stage();
    for (auto _ : state) {
        s.list->render();
        s.list->resetPresentRects();
    }
}
BENCHMARK(BM_FrameNothingChanged)->Unit(benchmark::kMicrosecond);

// Every shape under each of 1,000 points: our subtree hit test (bounds
// first, then the outline's fill rule) beside cairo_in_fill over each
// shape's path, kept as cairo paths so only the test is timed.
void BM_HitTestOf1000Shapes(benchmark::State& state)
{
    Stage& s = stage();
    std::mt19937 random(11);
    std::vector<SPOINT> pixels;
    for (int i = 0; i < int(vhbench::smokeOr(1000, 20)); ++i)
        pixels.push_back(SPOINT { int32_t(random() % kWidth), int32_t(random() % kHeight) });
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(image);
    std::vector<cairo_path_t*> paths;
    for (const Placed& p : s.placed) {
        blobPath(cr, p);
        paths.push_back(cairo_copy_path(cr));
    }
    TransformState stageState;
    stageState.matrix = s.list->getStageMatrix();
    int64_t ours = 0, theirs = 0;
    vhbench::compareWithPeer(
        state, int64_t(pixels.size()),
        [&] {
            std::vector<SObject*> hits;
            for (SPOINT p : pixels) {
                hits.clear();
                SObject* last = nullptr;
                s.top->hitTestShape(
                    &last, stageState, SPOINT { p.x * 4 + 2, p.y * 4 + 2 }, nullptr, false, false, &hits);
                ours += int64_t(hits.size());
            }
        },
        [&] {
            for (SPOINT p : pixels)
                for (cairo_path_t* path : paths) {
                    cairo_new_path(cr);
                    cairo_append_path(cr, path);
                    theirs += cairo_in_fill(cr, p.x + 0.5, p.y + 0.5) ? 1 : 0;
                }
        });
    benchmark::DoNotOptimize(ours);
    benchmark::DoNotOptimize(theirs);
    for (cairo_path_t* path : paths)
        cairo_path_destroy(path);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
}
BENCHMARK(BM_HitTestOf1000Shapes)->Unit(benchmark::kMillisecond);

} // namespace
