// bench/text/GlyphCoverageBench.cpp
//
// Distance-field glyph coverage beside FreeType's smooth renderer, on the
// same outlines: the first 1,000 glyphs of DejaVu Sans, read once by
// FreeType in font units, each drawn at a size from 16 to 64 pixels per em.
//   BM_GlyphCoverage/*: ours: renderGlyphCoverage of each glyph's distance
//     outline into its placed bitmap (cutoffs -0.56 and 0.5); the peer:
//     FT_Outline_Get_Bitmap of the outline scaled to the same size into a
//     bitmap of its box. Items are glyphs; "ratio" is our time / FreeType's;
//     the label hashes every bitmap of our first round.
// Placement, outline building and bitmap allocation happen before timing.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchOutputHash.h"
#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/GlyphCoverage.h"
#include "text/classic/GlyphPlacement.h"
#include "text/classic/base/CoverageBitmap.h"

namespace {

// Prepares each glyph twice before any timing, then lets both renderers redraw the same set. The
// decompose callbacks fill a SegmentSink, whose segments Workload closes contour by contour and
// turns into a distance outline with its transform and bitmap. A scaled copy of the same FreeType
// outline gets a pixel buffer of its own. BM_GlyphCoverage keeps one Workload for the whole run,
// draws and hashes our bitmaps once, and only then hands both drawing loops to the comparison.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The outline in 1024 units per em, y up, as moves, lines and quadratics.
struct SegmentSink {
    std::vector<ShapeSegment> segments;
    // 1024 over the face's units per em: with 2048 units it is 0.5, so a coordinate of 1000
    // becomes 500.
    double scale;
    // Serves y coordinates as well, since both axes share one scale and neither is flipped.
    float x(FT_Pos v) const { return float(double(v) * scale); }
};

// Like the other callbacks it returns 0, because any other value would make FT_Outline_Decompose
// stop early.
int moveTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<SegmentSink*>(user);
    sink->segments.push_back({ ShapeSegment::kMove, sink->x(to->x), sink->x(to->y), 0, 0 });
    return 0;
}
int lineTo(const FT_Vector* to, void* user)
{
    auto* sink = static_cast<SegmentSink*>(user);
    sink->segments.push_back({ ShapeSegment::kLine, sink->x(to->x), sink->x(to->y), 0, 0 });
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<SegmentSink*>(user);
    // The end point goes first and the control point second, the reverse of the callback's
    // argument order.
    sink->segments.push_back({ ShapeSegment::kQuadratic, sink->x(to->x), sink->x(to->y), sink->x(control->x),
        sink->x(control->y) });
    return 0;
}
int cubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user)
{
    return lineTo(to, user); // TrueType outlines have none
}

// Holds raw handles that Workload's destructor releases. ftBitmap.buffer points into ftPixels, so
// a Glyph may be moved but a copy would still draw into the first one's pixels.
struct Glyph {
    DistanceOutline* outline = nullptr;
    CoverageTransform transform {};
    CoverageBitmap* bitmap = nullptr;
    FT_Outline ftOutline {};
    FT_Bitmap ftBitmap {};
    std::vector<uint8_t> ftPixels;
};

struct Workload {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<Glyph> glyphs;

    Workload()
    {
        if (FT_Init_FreeType(&library) || FT_New_Face(library, kFont, 0, &face)) {
            std::fprintf(stderr, "bench_text: cannot open %s\n", kFont);
            std::exit(1);
        }
        const long wanted = vhbench::smokeOr(1000, 20);
        const double toEm = 1024.0 / face->units_per_EM;
        // Starts past glyph 0, the missing-glyph shape. Skipped glyphs don't count towards the
        // wanted number, and a small face simply ends the loop sooner.
        for (FT_UInt index = 1; long(glyphs.size()) < wanted && index < FT_UInt(face->num_glyphs); ++index) {
            if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)
                || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
                continue;
            // Refers to the face's single glyph slot, which the next FT_Load_Glyph overwrites, so
            // whatever is kept has to be copied out within this pass.
            FT_Outline& source = face->glyph->outline;
            SegmentSink sink { {}, toEm };
            const FT_Outline_Funcs funcs { moveTo, lineTo, conicTo, cubicTo, 0, 0 };
            FT_Outline_Decompose(&source, &funcs, &sink);
            // Contours end where they began, as the distance renderer expects.
            std::vector<ShapeSegment> closed;
            for (size_t i = 0; i < sink.segments.size(); ++i) {
                // A new move ends the previous contour, so its closing line must go in before the
                // move is appended; afterwards closing() would find the new move instead.
                if (sink.segments[i].type == ShapeSegment::kMove && !closed.empty())
                    closed.push_back(closing(closed));
                closed.push_back(sink.segments[i]);
            }
            // No move follows the last contour, so it is closed here.
            closed.push_back(closing(closed));
            FT_BBox box;
            // The control box also encloses off-curve points: it may exceed the drawn shape but
            // never cuts it.
            FT_Outline_Get_CBox(&source, &box);
            GlyphShape shape;
            shape.bounds[0] = float(box.xMin * toEm);
            shape.bounds[1] = float(box.yMin * toEm);
            shape.bounds[2] = float(box.xMax * toEm);
            shape.bounds[3] = float(box.yMax * toEm);
            shape.segments = closed.data();
            shape.segmentCount = int32_t(closed.size());

            // Counts kept glyphs, not font indices: the first gets 16 pixels, the 49th 64, and the
            // 50th 16 again.
            const int pixels = 16 + int(glyphs.size() % 49);
            Glyph g;
            g.outline = DistanceOutline::fromShape(&shape);
            GlyphRenderParams params {};
            params.size = float(pixels);
            params.resolution = 72;
            params.scaleX = params.scaleY = 1;
            params.outsideCutoff = -0.56f;
            params.insideCutoff = 0.5f;
            GlyphPlacement placement {};
            placeGlyph(g.outline, params, &g.transform, &placement, nullptr, nullptr, true);
            g.bitmap = CoverageBitmap::create(0, placement.width, placement.height, 12);

            // The same outline at the same size in 26.6 pixels for the peer.
            FT_Outline_New(library, source.n_points, source.n_contours, &g.ftOutline);
            FT_Outline_Copy(&source, &g.ftOutline);
            // A 16.16 factor from font units to 1/64 pixels. For 2048 units at 16 pixels it is
            // 32768, or 0.5, so one em becomes 1024, which is 16 * 64.
            const FT_Matrix scale { FT_Fixed(65536.0 * pixels * 64 / face->units_per_EM), 0, 0,
                FT_Fixed(65536.0 * pixels * 64 / face->units_per_EM) };
            FT_Outline_Transform(&g.ftOutline, &scale);
            FT_BBox pixelsBox;
            FT_Outline_Get_CBox(&g.ftOutline, &pixelsBox);
            // Rounds down to a whole pixel, negatives included: -10 becomes -64. Shifting by whole
            // pixels keeps the outline's position within the pixel grid.
            const FT_Pos left = pixelsBox.xMin & ~63;
            const FT_Pos bottom = pixelsBox.yMin & ~63;
            FT_Outline_Translate(&g.ftOutline, -left, -bottom);
            // Rounds up so a partly covered last column fits: with left -64 and xMax 600, (664 +
            // 63) / 64 gives 11.
            g.ftBitmap.width = unsigned((pixelsBox.xMax - left + 63) / 64);
            g.ftBitmap.rows = unsigned((pixelsBox.yMax - bottom + 63) / 64);
            g.ftBitmap.pitch = int(g.ftBitmap.width);
            g.ftBitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            g.ftBitmap.num_grays = 256;
            // The extra byte keeps the vector from being empty when the box has no area.
            g.ftPixels.assign(size_t(g.ftBitmap.width) * g.ftBitmap.rows + 1, 0);
            g.ftBitmap.buffer = g.ftPixels.data();
            // Moving hands over the vector's storage, so ftBitmap.buffer stays valid, also when
            // glyphs grows.
            glyphs.push_back(std::move(g));
        }
    }
    ~Workload()
    {
        for (Glyph& g : glyphs) {
            VHgc::systemFree(g.outline);
            CoverageBitmap::release(g.bitmap);
            // Needs the library still alive, so the outlines go before the face and the library.
            FT_Outline_Done(library, &g.ftOutline);
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    // Walks back to the latest move and returns a line to its point; for move, line, line, start
    // drops from 3 to 1 and segment 0 is used. The list must not be empty.
    static ShapeSegment closing(const std::vector<ShapeSegment>& segments)
    {
        size_t start = segments.size();
        while (start > 0 && segments[start - 1].type != ShapeSegment::kMove)
            --start;
        const ShapeSegment& move = segments[start > 0 ? start - 1 : 0];
        return { ShapeSegment::kLine, move.x, move.y, 0, 0 };
    }
};

void BM_GlyphCoverage(benchmark::State& state)
{
    // Static, because the benchmark library may call this function several times while settling on
    // an iteration count.
    static Workload workload;
    auto ours = [&] {
        for (Glyph& g : workload.glyphs)
            renderGlyphCoverage(g.outline, g.transform, g.bitmap);
        benchmark::ClobberMemory();
    };
    // Fills the bitmaps before they are hashed.
    ours();
    uint32_t hash = 0;
    // Multiplying by 31 makes the hash depend on glyph order as well as on pixels.
    for (const Glyph& g : workload.glyphs)
        hash = hash * 31u + vhbench::outputHash(g.bitmap->pixels, size_t(g.bitmap->width) * g.bitmap->height);
    vhbench::recordOutputHash(state, hash);
    auto freetype = [&] {
        for (Glyph& g : workload.glyphs) {
            // Rendering adds spans to the bitmap without clearing it, so each round must start
            // from zeroed pixels.
            std::memset(g.ftPixels.data(), 0, g.ftPixels.size());
            FT_Outline_Get_Bitmap(workload.library, &g.ftOutline, &g.ftBitmap);
        }
        benchmark::ClobberMemory();
    };
    vhbench::compareWithPeer(state, int64_t(workload.glyphs.size()), ours, freetype);
}
BENCHMARK(BM_GlyphCoverage)->Name("BM_GlyphCoverage/DejaVuSans16to64")->Unit(benchmark::kMillisecond);

} // namespace
