// bench/customers/GalleryBench.cpp
//
// The customer gallery's pixels in the game's movie, beside cairo and pixman
// making the same draws and copies:
//   BM_PortraitSheet/game: generateCustomerBitmap at upscale 2 (116 heads,
//     each of five parts, drawn into a 94-pixel scratch bitmap and copied
//     into the 1222 x 846 sheet); beside
//   BM_PortraitSheet/cairo: five rectangles a head filled into a 94-pixel
//     scratch surface and painted into a sheet of the same size, and
//   BM_PortraitSheet/pixman: the same scratch composited into the sheet
//     with pixman (the fills with pixman_image_fill_rectangles).
//   BM_PageChange/game: the frame a page change ends: populateCustomerThumbs
//     building the next page of 14 portraits (each cut from the sheet into a
//     93-pixel bitmap), then the host's frame drawn (budget 2 ms); beside
//   BM_PageChange/pixman: 14 cells cut from a sheet into new 93-pixel images;
//   BM_PageChange/cairo: the same cuts, then the grid's area of the 1136 x
//     640 screen repainted as the game's frame does: the screen's background,
//     each thumbnail's colour fill, its portrait drawn at half size and
//     smoothed, its edge, star and sticker marks and its outline (the stand-in
//     art's captions, some 2,000 small glyphs, are left out).
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cstdlib>
#include <vector>

namespace gallerybench {

using namespace tvmplus;

constexpr int kCustomers = 116;
constexpr int kCell = 94;
constexpr int kPerRow = 13;
constexpr int kSheetWidth = kCell * kPerRow;
constexpr int kSheetHeight = kCell * 9;
// A head's five parts, in a 94-pixel cell: head, eyes, mouth, hair, back hair.
constexpr int kParts[5][4]
    = { { 18, 22, 56, 56 }, { 30, 40, 20, 16 }, { 26, 62, 44, 28 }, { 16, 14, 60, 20 }, { 16, 20, 60, 44 } };

class GalleryGame : public bench::GameMovieSession {
public:
    static GalleryGame& get()
    {
        static GalleryGame game;
        if (!game.ready())
            std::abort();
        return game;
    }
    GalleryGame()
    {
        if (ready())
            leaveTitleScreen();
    }
};

Atom num(Toplevel* t, double value)
{
    return game::number(t, value);
}

void BM_PortraitSheetGame(benchmark::State& state)
{
    GalleryGame& g = GalleryGame::get();
    for (auto _ : state) {
        g.run([&](Toplevel* t) {
            const Atom registry = g.module(t, "customerData");
            game::set(t, g.module(t), "upscaleAmount", num(t, 2));
            game::set(t, registry, "thumbBMP", kNullAtom);
            game::call(t, registry, "generateCustomerBitmap");
        });
    }
}
BENCHMARK(BM_PortraitSheetGame)->Name("BM_PortraitSheet/game")->Unit(benchmark::kMillisecond);

void BM_PortraitSheetCairo(benchmark::State& state)
{
    for (auto _ : state) {
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, kSheetHeight);
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell, kCell);
        cairo_t* into = cairo_create(sheet);
        cairo_t* head = cairo_create(scratch);
        for (int c = 0; c < kCustomers; ++c) {
            cairo_set_operator(head, CAIRO_OPERATOR_CLEAR);
            cairo_paint(head);
            cairo_set_operator(head, CAIRO_OPERATOR_OVER);
            for (const auto& part : kParts) {
                cairo_set_source_rgb(head, (c % 7) / 7.0, (c % 5) / 5.0, 0.5);
                cairo_rectangle(head, part[0], part[1], part[2], part[3]);
                cairo_fill(head);
            }
            cairo_surface_flush(scratch);
            cairo_set_source_surface(into, scratch, (c % kPerRow) * kCell, (c / kPerRow) * kCell);
            cairo_paint(into);
        }
        cairo_surface_flush(sheet);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(sheet));
        cairo_destroy(head);
        cairo_destroy(into);
        cairo_surface_destroy(scratch);
        cairo_surface_destroy(sheet);
    }
}
BENCHMARK(BM_PortraitSheetCairo)->Name("BM_PortraitSheet/cairo")->Unit(benchmark::kMillisecond);

void BM_PortraitSheetPixman(benchmark::State& state)
{
    for (auto _ : state) {
        pixman_image_t* sheet
            = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSheetWidth, kSheetHeight, nullptr, 0);
        pixman_image_t* scratch = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCell, kCell, nullptr, 0);
        for (int c = 0; c < kCustomers; ++c) {
            const pixman_color_t clear = { 0, 0, 0, 0 };
            const pixman_rectangle16_t all = { 0, 0, kCell, kCell };
            pixman_image_fill_rectangles(PIXMAN_OP_SRC, scratch, &clear, 1, &all);
            for (const auto& part : kParts) {
                const pixman_color_t colour
                    = { uint16_t((c % 7) * 9000), uint16_t((c % 5) * 13000), 0x8000, 0xFFFF };
                const pixman_rectangle16_t r
                    = { int16_t(part[0]), int16_t(part[1]), uint16_t(part[2]), uint16_t(part[3]) };
                pixman_image_fill_rectangles(PIXMAN_OP_OVER, scratch, &colour, 1, &r);
            }
            pixman_image_composite32(PIXMAN_OP_OVER, scratch, nullptr, sheet, 0, 0, 0, 0,
                (c % kPerRow) * kCell, (c / kPerRow) * kCell, kCell, kCell);
        }
        benchmark::DoNotOptimize(pixman_image_get_data(sheet));
        pixman_image_unref(scratch);
        pixman_image_unref(sheet);
    }
}
BENCHMARK(BM_PortraitSheetPixman)->Name("BM_PortraitSheet/pixman")->Unit(benchmark::kMillisecond);

// The gallery at 568 units wide over 28 met customers, in a holder on the
// stage, its sheet at upscale 2.
Atom openGallery(GalleryGame& g, Toplevel* t)
{
    const Atom user = g.module(t, "userData");
    game::call(
        t, user, "createNewSlot", { num(t, 1), game::textAtom(t, "Bench"), game::textAtom(t, "zorev") });
    std::vector<double> met(117, 0);
    for (int c = 8; c < 8 + 28; ++c)
        met[size_t(c)] = 1;
    for (const char* field : { "customersUnlocked", "customerVisits", "customerFirstVisit" })
        game::set(t, user, field, game::numbers(t, met)->toAtom());
    game::set(t, g.module(t), "OFFSCREEN_LEFT", num(t, -44));
    game::set(t, g.module(t), "OFFSCREEN_RIGHT", num(t, 524));
    game::set(t, g.module(t), "upscaleAmount", num(t, 2));
    game::call(t, g.module(t, "customerData"), "generateCustomerBitmap");
    const Atom holder = game::construct(t, "vexa.display.MovieClip");
    game::call(t, g.module(t), "addChild", { holder });
    const Atom gallery
        = game::construct(t, "verodIred.screens.CustomerScreen", { g.module(t), holder, kNullAtom });
    game::set(t, holder, "gallery", gallery);
    game::call(t, gallery, "addToContainer", { num(t, 0), kTrueAtom });
    return gallery;
}

// The gallery torn down and its holder taken off the stage, as a host
// closes it.
void closeGallery(GalleryGame& g, Toplevel* t, Atom gallery)
{
    const Atom holder = game::get(t, gallery, "container");
    game::call(t, gallery, "destroy");
    game::call(t, g.module(t), "removeChild", { holder });
}

void BM_PageChangeGame(benchmark::State& state)
{
    GalleryGame& g = GalleryGame::get();
    Atom gallery = kNullAtom;
    g.run([&](Toplevel* t) { gallery = openGallery(g, t); });
    double page = 1;
    for (auto _ : state) {
        g.run([&](Toplevel* t) {
            game::call(t, gallery, "populateCustomerThumbs", { num(t, page), num(t, 0) });
        });
        g.runFrame();
        page = 1 - page;
    }
    // The library runs this function several times (to choose the count,
    // then once a repetition): a gallery left open would lie under the next
    // run's, a whole screen more for every row to cross. The game shows one.
    g.run([&](Toplevel* t) { closeGallery(g, t, gallery); });
    g.runFrame();
}
BENCHMARK(BM_PageChangeGame)->Name("BM_PageChange/game")->Unit(benchmark::kMicrosecond);

void BM_PageChangePixman(benchmark::State& state)
{
    pixman_image_t* sheet = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSheetWidth, kSheetHeight, nullptr, 0);
    for (auto _ : state) {
        std::vector<pixman_image_t*> page;
        for (int c = 14; c < 28; ++c) {
            pixman_image_t* cell
                = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCell - 1, kCell - 1, nullptr, 0);
            pixman_image_composite32(PIXMAN_OP_OVER, sheet, nullptr, cell, (c % kPerRow) * kCell,
                (c / kPerRow) * kCell, 0, 0, 0, 0, kCell - 1, kCell - 1);
            page.push_back(cell);
        }
        benchmark::DoNotOptimize(page.data());
        for (pixman_image_t* cell : page)
            pixman_image_unref(cell);
    }
    pixman_image_unref(sheet);
}
BENCHMARK(BM_PageChangePixman)->Name("BM_PageChange/pixman")->Unit(benchmark::kMicrosecond);

// The grid as the bench's gallery shows it on the screen: 7 x 2 thumbnails
// of 47 pixels, 52 apart, from (4, 36).
constexpr int kGridColumns = 7;
constexpr int kThumb = 47;
constexpr int kThumbSpacing = 52;
constexpr int kGridX = 4;
constexpr int kGridY = 36;

void BM_PageChangeCairo(benchmark::State& state)
{
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, kSheetHeight);
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1136, 640);
    for (auto _ : state) {
        std::vector<cairo_surface_t*> page;
        for (int c = 14; c < 28; ++c) {
            cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCell - 1, kCell - 1);
            cairo_t* cut = cairo_create(cell);
            cairo_set_source_surface(cut, sheet, -(c % kPerRow) * kCell, -(c / kPerRow) * kCell);
            cairo_paint(cut);
            cairo_destroy(cut);
            page.push_back(cell);
        }
        cairo_t* cr = cairo_create(screen);
        cairo_rectangle(cr, 0, kGridY - 3, kGridX + kGridColumns * kThumbSpacing, 2 * kThumbSpacing + 3);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1.0, 0.96, 0.92);
        cairo_paint(cr);
        for (size_t s = 0; s < page.size(); ++s) {
            const double x = kGridX + double(s % kGridColumns) * kThumbSpacing;
            const double y = kGridY + double(s / kGridColumns) * kThumbSpacing;
            cairo_set_source_rgb(cr, 0.8, 0.9, (s % 5) / 5.0);
            cairo_rectangle(cr, x, y, kThumb, kThumb);
            cairo_fill(cr);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_scale(cr, 0.5, 0.5);
            cairo_set_source_surface(cr, page[s], 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint(cr);
            cairo_restore(cr);
            const double marks[3][4] = { { 0, 43, 47, 4 }, { 33, 31, 12, 12 }, { 2, 31, 12, 12 } };
            for (const auto& m : marks) {
                cairo_set_source_rgb(cr, 0.3, 0.5, 0.7);
                cairo_rectangle(cr, x + m[0], y + m[1], m[2], m[3]);
                cairo_fill(cr);
            }
            cairo_set_source_rgb(cr, 0.38, 0.25, 0.13);
            cairo_set_line_width(cr, 1);
            cairo_rectangle(cr, x + 0.5, y + 0.5, kThumb - 1, kThumb - 1);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(screen);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(screen));
        for (cairo_surface_t* cell : page)
            cairo_surface_destroy(cell);
    }
    cairo_surface_destroy(screen);
    cairo_surface_destroy(sheet);
}
BENCHMARK(BM_PageChangeCairo)->Name("BM_PageChange/cairo")->Unit(benchmark::kMicrosecond);

} // namespace gallerybench
