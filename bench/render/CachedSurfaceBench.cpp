// bench/render/CachedSurfaceBench.cpp
//
// A 512 x 512 sprite of 400 solid rectangles on a 960 x 640 stage (raster
// scale 4), faded, moved by a whole pixel and scrolled by a pixel per frame,
// drawn through its cached surface and, as the peer, from its vectors (the
// same tree uncached): "ratio" is cached time / uncached time. Then the
// finished surface reaching its parent: the pixel copy and the bitmap
// quadrilateral, each beside pixman compositing the same 512 x 512
// premultiplied pixels OVER the stage: "ratio" is ours / pixman's.
#include "bench/BenchClockPlayer.h"
#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "bench/ShapeCharacters.h"
#include "bench/render/QuadPaint.h"
#include "player/core/CorePlayer.h"
#include "player/display/CharacterRecordSource.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/ShapeParser.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/SharedDataBuffer.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/Blit.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/REdge.h"
#include "render/software/raster/RasterEntry.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/surfaces/cached/CacheState.h"
#include "render/software/surfaces/cached/CachedSurfaceEntry.h"
#include "render/software/surfaces/cached/CachedSurfaceState.h"
#include "render/software/surfaces/cached/SurfacePainting.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "tools/movie/Tags.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qmvwriter;

// The surface sizes and the pixman offsets use these as whole pixels, while lengths on the display
// list are multiplied by 20, because it works in twips: the 512-pixel side becomes 10240.
constexpr int32_t kWidth = 960;
constexpr int32_t kHeight = 640;
constexpr int32_t kSide = 512;

// Returns the body of a shape tag for one filled rectangle, w by h twips with its corner at the
// origin, ready to be added as a character.
std::vector<uint8_t> rectangleTag(int32_t w, int32_t h, Rgba colour)
{
    ShapeDefinition def;
    def.id = 1;
    def.version = 3;
    def.bounds = Rect { 0, w, 0, h };
    FillStyle fill;
    fill.color = colour;
    def.shape.styles.fills = { fill };
    ShapeRecord start = ShapeRecord::moveTo(0, 0);
    // Fill indices count from one, as zero means no fill, so this picks the single style set
    // above.
    start.fill1 = 1;
    // The four lines run right, down, left and up and sum to zero, so the outline closes where it
    // began.
    def.shape.records = { start, ShapeRecord::lineBy(w, 0), ShapeRecord::lineBy(0, h),
        ShapeRecord::lineBy(-w, 0), ShapeRecord::lineBy(0, -h) };
    TagStream stream;
    appendDefineShape(stream, def);
    const std::vector<uint8_t>& bytes = stream.bytes();
    // The tag header is dropped. The low six bits of its first little-endian word hold the length,
    // and 63 there announces a separate 32-bit length, so a 30-byte body starts at byte 2 and one
    // of 63 bytes or more at byte 6.
    const size_t at = ((bytes[0] | bytes[1] << 8) & 63) == 63 ? 6 : 2;
    return std::vector<uint8_t>(bytes.begin() + long(at), bytes.end());
}

// One stage with the sprite, cached or not.
struct Stage {
    // Both variants go through the same steps with the same random seed, so the cache request is
    // the one difference between the two trees. The heap must exist by now, so setUpOnce has to
    // run first.
    explicit Stage(bool cached)
    {
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        player = std::make_unique<vhbench::BenchClockPlayer>(gc.get());
        shapes = std::make_unique<vhbench::ShapeCharacters>();
        top = SObject::create(gc.get(), nullptr);
        list = std::make_unique<DisplayList>(player.get(), top);
        surface = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, kWidth, kHeight, kSurface32Opaque);
        // An SRECT lists its x range and then its y range. The first rectangle is the stage in
        // twips, 19200 x 12800, and the second the same stage in pixels.
        list->updateStageMatrix(
            SRECT { 0, kWidth * 20, 0, kHeight * 20 }, SRECT { 0, kWidth, 0, kHeight }, 2, 0);
        list->rootTarget()->setPixelSurface(surface.get());
        list->setBackgroundColor(0xF0E8D0, -1);
        spriteCharacter.kind = CharacterDefinition::kSprite;
        sprite = SObject::create(gc.get(), &spriteCharacter);
        sprite->setFlag(SObject::kVisible, true);
        // At (100, 60) pixels the 512-pixel sprite ends at x 612 and y 572, well inside the stage,
        // so a one-pixel move doesn't push it over an edge.
        sprite->matrix.tx = 100 * 20;
        sprite->matrix.ty = 60 * 20;
        top->appendChild(sprite);
        RenderTarget* own = sprite->ensureOwnTarget(player.get());
        // Both stages ask for the scroll rectangle, so that the uncached tree is clipped to the
        // same 512 x 512 window and also has the target that scroll() needs.
        own->requestedReasons = (cached ? RenderTarget::kCacheAsBitmap : 0) | RenderTarget::kScrollRect;
        own->scrollRect = RenderTarget::ScrollRect { 0, 0, kSide * 20, kSide * 20 };
        // The fixed seed gives both stages the same rectangles. Adding, dropping or reordering a
        // draw below changes the whole picture after it.
        std::mt19937 random(100);
        const int32_t count = int32_t(vhbench::smokeOr(400, 10));
        for (int32_t i = 0; i < count; ++i) {
            // Sides run from 400 to 1999 twips, which is 20 to just under 100 pixels.
            const int32_t w = 400 + int32_t(random() % 1600), h = 400 + int32_t(random() % 1600);
            // Braced initialisers are evaluated left to right, so the order of the four draws is
            // fixed. Alpha lies between 128 and 255, so overlapping rectangles mostly blend and
            // their depth order shows.
            const Rgba colour { uint8_t(random()), uint8_t(random()), uint8_t(random()),
                uint8_t(128 + random() % 128) };
            SObject* node = SObject::create(gc.get(), shapes->add(rectangleTag(w, h, colour)));
            node->bounds = SRECT { 0, w, 0, h };
            // Origins reach almost 552 pixels, 40 past the window's side, so some rectangles are
            // cut by the scroll rectangle or fall outside it.
            node->matrix.tx = int32_t(random() % uint32_t((kSide + 40) * 20));
            node->matrix.ty = int32_t(random() % uint32_t((kSide + 40) * 20));
            node->depth = i + 1;
            node->setFlag(SObject::kVisible, true);
            sprite->appendChild(node);
            node->invalidate();
            nodes.push_back(node);
        }
        // The first frame is drawn here, before a caller starts its clock, so first-time work on
        // the tree stays out of the measured frames.
        list->render();
    }
    // The explicit order matters: left to the members' reverse declaration order, the shapes and
    // the pixel surface would go before the display list that uses them. Here the list goes first,
    // then shapes, player, collector and finally the heap frame, which was entered first.
    ~Stage()
    {
        // The uncached stage has a target too, but no cached state, so it skips the release.
        if (RenderTarget* own = sprite->ownTarget(); own && findCachedState(own))
            releaseSurfaces(own, true);
        for (SObject* node : nodes)
            node->freeEdges();
        // The pixel surface outlives this body, as a member, so the list's target is detached from
        // it before the list goes.
        list->rootTarget()->setPixelSurface(nullptr);
        list.reset();
        shapes.reset();
        player.reset();
        gc.reset();
        frame.reset();
    }
    // One measured frame: the change, the render it causes, and the reset of the present
    // rectangles. The cost of the change itself is therefore part of both times.
    void frameOf(void (*change)(Stage&, int32_t), int32_t step)
    {
        change(*this, step);
        list->render();
        list->resetPresentRects();
    }
    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<vhbench::BenchClockPlayer> player;
    SObject* top = nullptr;
    SObject* sprite = nullptr;
    CharacterDefinition spriteCharacter;
    std::unique_ptr<DisplayList> list;
    std::unique_ptr<MemoryPixelSurface> surface;
    std::unique_ptr<vhbench::ShapeCharacters> shapes;
    std::vector<SObject*> nodes;
};

void setUpOnce()
{
    // A function-local static is initialised once, so several benchmarks can call this in any
    // order and the heap is created a single time.
    static const bool done = [] {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        installSoftwareRaster();
        installCachedSurfaces();
        return true;
    }();
    (void)done;
}

void fade(Stage& s, int32_t step)
{
    ::ColorTransform cx;
    // Odd steps set 128 and even steps 256, so successive frames differ and no frame repeats the
    // transform of the one before.
    cx.alphaMultiplier = int16_t(step & 1 ? 128 : 256);
    s.sprite->setColorTransform(cx);
}

void move(Stage& s, int32_t step)
{
    // Twenty twips are one pixel: from 2000, step 1 gives 2020 and step 2 gives 2000 again, so the
    // sprite swings rather than drifting away over thousands of frames.
    s.sprite->matrix.tx += (step & 1) ? 20 : -20;
    s.sprite->invalidate(SObject::kPositionChanged);
}

void scroll(Stage& s, int32_t step)
{
    // Needs the target made in the Stage constructor. The window's origin swings by 20 twips while
    // the sprite stays put, so its content shifts under a fixed matrix.
    s.sprite->ownTarget()->scrollRect.x += (step & 1) ? 20 : -20;
    s.sprite->invalidate();
}

// Two stages swapped per round: each frame runs on the stage that owns the
// heap's current frame only while it is alive.
void cachedAgainstUncached(benchmark::State& state, void (*change)(Stage&, int32_t))
{
    setUpOnce();
    auto cached = std::make_unique<Stage>(true);
    int32_t step = 0;
    using Clock = std::chrono::steady_clock;
    int64_t rounds = 0;
    const auto start = Clock::now();
    // The benchmark library decides how many rounds run, so they are counted here for the uncached
    // stage to repeat.
    for (auto _ : state) {
        cached->frameOf(change, ++step);
        ++rounds;
    }
    const double cachedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The cached stage must be gone before the next one is built, since each enters its own heap
    // frame. Building and tearing down fall outside both timed spans.
    cached.reset();
    auto plain = std::make_unique<Stage>(false);
    const auto peerStart = Clock::now();
    // These frames run after the library's loop has ended, so its reported time covers the cached
    // stage alone and the peer shows up just in the ratio.
    for (int64_t r = 0; r < rounds; ++r)
        plain->frameOf(change, ++step);
    const double plainSeconds = std::chrono::duration<double>(Clock::now() - peerStart).count();
    // Below 1 the cache wins: 2 s against 8 s gives 0.25. A peer time of zero yields 0 instead of
    // a division by zero.
    state.counters["ratio"] = plainSeconds > 0 ? cachedSeconds / plainSeconds : 0;
}

void BM_CachedNodeFaded(benchmark::State& state)
{
    cachedAgainstUncached(state, fade);
}
BENCHMARK(BM_CachedNodeFaded)->Unit(benchmark::kMillisecond);

void BM_CachedNodeMoved(benchmark::State& state)
{
    cachedAgainstUncached(state, move);
}
BENCHMARK(BM_CachedNodeMoved)->Unit(benchmark::kMillisecond);

void BM_CachedNodeScrolled(benchmark::State& state)
{
    cachedAgainstUncached(state, scroll);
}
BENCHMARK(BM_CachedNodeScrolled)->Unit(benchmark::kMillisecond);

// The surface's pixels: a translucent gradient of premultiplied words.
void fillSource(PixelSurface& source)
{
    source.lock(nullptr);
    for (int32_t y = 0; y < kSide; ++y) {
        auto* row
            = reinterpret_cast<uint32_t*>(source.getPixels() + size_t(y) * size_t(source.getRowBytes()));
        for (int32_t x = 0; x < kSide; ++x) {
            // Alpha runs from 64 to 255. Colours are scaled by it, as premultiplied pixels need:
            // at x = 100, y = 0 alpha is 164 and red is 164 * 100 / 255 = 64.
            const uint32_t a = uint32_t(64 + (x + y) % 192);
            row[x] = a << 24 | ((a * uint32_t(x & 255)) / 255) << 16 | ((a * uint32_t(y & 255)) / 255) << 8;
        }
    }
    source.unlock();
}

void pixmanOver(pixman_image_t* src, pixman_image_t* dst)
{
    // The offset (100, 60) matches the position used by both of our paths, so the same number of
    // pixels lands in the same place.
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 100, 60, kSide, kSide);
}

// Holds the pixels for both contenders. The two surfaces stay locked for the object's whole life,
// because the pixman source image points straight into the source's pixels.
struct Composite {
    Composite()
        : source(nullptr, nullptr, kSide, kSide, kSurface32Premultiplied)
        , parent(nullptr, nullptr, kWidth, kHeight, kSurface32Opaque)
    {
        fillSource(source);
        source.lock(nullptr);
        parent.lock(nullptr);
        // A stage of varied opaque colours, so that the hash sees each
        // pixel's blend.
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row
                = reinterpret_cast<uint32_t*>(parent.getPixels() + size_t(y) * size_t(parent.getRowBytes()));
            for (int32_t x = 0; x < kWidth; ++x)
                row[x] = 0xff000000u | uint32_t(x * 7 ^ y * 13) * 2654435761u >> 8;
        }
        src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
            reinterpret_cast<uint32_t*>(source.getPixels()), source.getRowBytes());
        // Pixman blends into a buffer of its own, so its rounds don't disturb the parent. The
        // vector must not be resized after the next line, which hands out its storage.
        pixmanTarget.resize(size_t(kWidth) * kHeight);
        dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixmanTarget.data(), kWidth * 4);
    }
    ~Composite()
    {
        // The images go first, while the memory they point to is still locked and alive.
        pixman_image_unref(src);
        pixman_image_unref(dst);
        parent.unlock();
        source.unlock();
    }
    // The parent's pixels after the first round, on the fresh stage colour.
    void recordHash(benchmark::State& state)
    {
        // Takes 3840 bytes from a row and steps by the surface's own row length, so padding
        // doesn't enter the hash.
        vhbench::recordOutputHash(state,
            vhbench::outputHash(
                parent.getPixels(), size_t(kWidth) * 4, kHeight, size_t(parent.getRowBytes())));
    }
    MemoryPixelSurface source;
    MemoryPixelSurface parent;
    std::vector<uint32_t> pixmanTarget;
    pixman_image_t* src = nullptr;
    pixman_image_t* dst = nullptr;
};

void BM_SurfaceCopiedToParent(benchmark::State& state)
{
    Composite c;
    BlitSource from;
    from.initFromSurface(&c.source);
    auto ours = [&] {
        blitPixels(from, &c.parent, SurfaceRect { 0, kSide, 0, kSide }, SPOINT { 100, 60 }, nullptr, nullptr,
            false, nullptr, nullptr);
    };
    // One round runs before the timing, for the hash. Later rounds blend over their own result, so
    // a hash taken after them would depend on the round count.
    ours();
    c.recordHash(state);
    vhbench::compareWithPeer(state, int64_t(kSide) * kSide, ours, [&] { pixmanOver(c.src, c.dst); });
    from.release();
}
BENCHMARK(BM_SurfaceCopiedToParent)->Unit(benchmark::kMicrosecond);

void BM_SurfaceDrawnAsQuadrilateral(benchmark::State& state)
{
    setUpOnce();
    Composite c;
    CTGlobals* globals = nullptr;
    ScanlineRasterizer raster(globals, nullptr);
    SBitmapCore core;
    core.initFromSurface(&c.source, kSide, kSide);
    RColor fill;
    MATRIX sampler;
    // The sampler takes stage pixels to bitmap pixels in 16.16 fixed point, with 0x10000 as 1.
    // Pixel (100, 60) gives 100 * 65536 - 6553600 = 0 in x and likewise 0 in y, the bitmap's first
    // pixel.
    sampler.a = sampler.d = 0x10000;
    sampler.tx = -100 << 16;
    sampler.ty = -60 << 16;
    REdge edges[4];
    const int32_t s = 4;
    // Corners are in raster units, four to a pixel, so x runs from 400 to 2448 and y from 240 to
    // 2288. The factor must equal the scale handed to paintOnQuad.
    const SPOINT corners[4] = { { 100 * s, 60 * s }, { (100 + kSide) * s, 60 * s },
        { (100 + kSide) * s, (60 + kSide) * s }, { 100 * s, (60 + kSide) * s } };
    auto ours = [&] {
        // The fill is set up afresh in each round, inside the callback, because paintOnQuad
        // attaches the raster before calling it and frees the fill's cache at the end.
        vhbench::paintOnQuad(raster, &c.parent, s, fill, corners, edges, [&] {
            fill.setBitmap(nullptr, &core, sampler, BitmapFillData::kClamp, true);
            fill.compositing = 1;
        });
    };
    ours();
    c.recordHash(state);
    vhbench::compareWithPeer(state, int64_t(kSide) * kSide, ours, [&] { pixmanOver(c.src, c.dst); });
}
BENCHMARK(BM_SurfaceDrawnAsQuadrilateral)->Unit(benchmark::kMicrosecond);

} // namespace
