// bench/text/QueuedGlyphsBench.cpp
//
// A frame of 1,000 cached glyphs with advanced anti-aliasing beside cairo
// showing the same glyphs through a FreeType face.
//   BM_QueuedGlyphs/ours: per frame a fresh glyph render node, the 1,000
//     glyphs of a 40 x 25 page of DejaVu Sans at 16 pixels queued on it
//     (settings, snapping, outline-cache hit, placement), each given its
//     bitmap from the bitmap cache, and the bitmaps blended in black over
//     a white 640 x 400 ARGB frame.
//   BM_QueuedGlyphs/cairo: cairo_show_glyphs of the same glyph indices at
//     the same positions and size onto a white 640 x 400 image surface.
// Items are glyphs; "ratio" is our time / cairo's. The first frame of each
// side (outlines, bitmaps, cairo's glyph cache) runs before timing.
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/SSaffronRenderer.h"
#include "text/classic/Saffron.h"

namespace queuedglyphs {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int kColumns = 40;
constexpr int kPixels = 16;

std::vector<uint8_t> readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Page {
    struct Placed {
        uint16_t glyph;
        int32_t x, y; // twips, baseline
    };
    std::vector<Placed> glyphs;
};

struct Workload {
    std::vector<uint8_t> fontFile = readFile(kFont);
    GlyphFont font;
    ScriptPlayer movie { nullptr };
    Saffron saffron;
    MATRIX pixels {};
    std::unique_ptr<SSaffronRenderer> renderer;
    std::vector<uint32_t> frame = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    Page page;

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::vector<cairo_glyph_t> cairoGlyphs;

    Workload()
    {
        if (fontFile.empty() || FT_Init_FreeType(&library) || FT_New_Face(library, kFont, 0, &face)) {
            std::fprintf(stderr, "bench_text: cannot open %s\n", kFont);
            std::exit(1);
        }
        font.kind = GlyphFont::kKind91;
        font.data = fontFile.data();
        font.length = int64_t(fontFile.size());
        movie.setVersion(10);
        pixels.toFloat();
        pixels.setA(0.05);
        pixels.setD(0.05);
        renderer = std::make_unique<SSaffronRenderer>(&saffron, nullptr, nullptr, pixels);
        renderer->nodeInfo().contentMovie = &movie;
        renderer->nodeInfo().contentVersion = 10;
        renderer->setup(&saffron, nullptr, nullptr, pixels);

        // A page of text: each line of 40 glyphs at 16 pixels' advance
        // fractions (FreeType's unhinted advances).
        const char* text = "The quick brown fox jumps over the lazy dog. 0123456789 ";
        const long count = vhbench::smokeOr(1000, 40);
        FT_Set_Pixel_Sizes(face, 0, kPixels);
        double x = 4;
        int line = 0;
        for (long i = 0; i < count; ++i) {
            if (i % kColumns == 0) {
                x = 4;
                ++line;
            }
            const char c = text[i % std::strlen(text)];
            const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
            const double y = line * 16.0;
            page.glyphs.push_back({ uint16_t(index), int32_t(x * 20), int32_t(y * 20) });
            cairoGlyphs.push_back({ index, x, y });
            FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING);
            x += double(face->glyph->linearHoriAdvance) / 65536.0;
        }
        cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cr = cairo_create(surface);
        cairo_set_font_face(cr, cairoFace);
        cairo_set_font_size(cr, kPixels);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
    ~Workload()
    {
        renderer.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    // Coverage over white in black: what the raster's glyph fill does.
    void blend(const GlyphDrawItem& item)
    {
        const CoverageBitmap* b = item.bitmap;
        for (int row = 0; row < b->height; ++row) {
            // Rows run from the lowest y upwards; the frame's from the top.
            const int y = item.bitmapBottom - 1 - row;
            if (y < 0 || y >= kHeight)
                continue;
            const uint8_t* coverage = b->pixels + size_t(row) * b->width;
            uint32_t* out = frame.data() + size_t(y) * kWidth;
            for (int i = 0; i < b->width; ++i) {
                const int x = item.left + i;
                if (x < 0 || x >= kWidth || !coverage[i])
                    continue;
                const uint32_t keep = 255u - coverage[i];
                const uint32_t p = out[x];
                const uint32_t rb = ((p & 0xFF00FFu) * keep >> 8) & 0xFF00FFu;
                const uint32_t g = ((p & 0xFF00u) * keep >> 8) & 0xFF00u;
                out[x] = 0xFF000000u | rb | g;
            }
        }
    }

    void ours()
    {
        std::fill(frame.begin(), frame.end(), 0xFFFFFFFFu);
        GlyphRenderNode* node = renderer->beginNode(false, false);
        node->player = nullptr;
        for (const Page::Placed& g : page.glyphs)
            renderer->addGlyph(&font, g.glyph, 0xFF000000, kPixels * 20, SPOINT { g.x, g.y });
        for (GlyphDrawItem& item : node->items) {
            Saffron::addQueuedGlyphBitmap(&saffron, node, &item);
            if (item.bitmap)
                blend(item);
        }
        benchmark::DoNotOptimize(frame.data());
    }

    void cairo()
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_glyphs(cr, cairoGlyphs.data(), int(cairoGlyphs.size()));
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
};

void BM_QueuedGlyphs(benchmark::State& state)
{
    static Workload workload;
    workload.ours();
    workload.cairo();
    vhbench::compareWithPeer(
        state, int64_t(workload.page.glyphs.size()), [&] { workload.ours(); }, [&] { workload.cairo(); });
}
BENCHMARK(BM_QueuedGlyphs)->Name("BM_QueuedGlyphs/DejaVuSans16")->Unit(benchmark::kMillisecond);

} // namespace queuedglyphs
