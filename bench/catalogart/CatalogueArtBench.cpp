// bench/catalogart/CatalogueArtBench.cpp: the catalogue's generated art in the
// game's movie, played through the host as the main program plays it, each
// beside cairo filling the same stand-in paths (the art's rectangles) into
// bitmaps of the same sizes; "ratio" is our time / cairo's.
//
//   BM_FurniThumbBitmap: generateFurniThumbBitmap of a lobby piece, fitted
//     into 54 x 54 as the lobby scroller asks (a new clip, a bitmap, a draw).
//   BM_PlaceableBitmaps: a day's drop bitmaps drawn at PLACEABLE_UPSCALE:
//     the vectors emptied (the previous day's bitmaps disposed) and eight
//     symbols added, as setupPlaceableBitmaps draws each unlocked drop.
//   BM_ClothingThumbBitmap: a shirt's thumbnail bitmap of the shop rows (the
//     dress form and the shirt's layers, tinted, into 90 x 90 at upscale
//     1.6); the peer fills the same rectangles into a 90 x 90 ARGB surface
//     and runs a multiply-and-offset pass over its pixels, as a tint does.
//   BM_EditorRowThumbnails: an editor row's 16 thumbnails (56 x 56), which
//     must stay within one 33 ms frame ("frameShare" is the part of it used);
//     /decoded draws the captions' glyphs with the glyph edge cache off, as
//     every glyph was drawn before it, /kept with it on.
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/app/ProgramBlocks.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/DisplayList.h"
#include "player/display/GlyphEdgeCache.h"
#include "player/display/SObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using namespace tvmplus;
using ArtClock = std::chrono::steady_clock;

// Stand-ins for the day's drops: lobby pieces of several sizes (the drop
// symbols are the stations' art).
const char* const kArtPieces[]
    = { "furni_holi_table_small", "furni_holi_table_medium", "furni_holi_table_large", "poster_window",
          "poster_window2", "poster_window3", "poster_window4", "furni_holi_powder" };

class ArtGame : public bench::GameMovieSession {
public:
    static ArtGame& get()
    {
        static ArtGame game;
        if (!game.ready())
            std::abort();
        return game;
    }

    template <class Work> void inGame(Work work)
    {
        run([&](Toplevel* t) { work(t, module(t, "gameData")); });
    }
};

double artNumber(Toplevel* t, Atom object, const char* name)
{
    return t->core()->atomToNumber(game::get(t, object, name));
}

// The peer: a rectangle path filled and outlined into a new surface of the
// size our bitmap has, at the same scale.
struct ArtPeerPicture {
    int width, height;
    double rectWidth, rectHeight, scale;
};

void paintArtCairo(const ArtPeerPicture& p)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, p.scale, p.scale);
    cairo_rectangle(cr, 0, 0, p.rectWidth, p.rectHeight);
    cairo_set_source_rgb(cr, 0.8, 0.7, 0.6);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.25, 0.12, 0.06);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

double timeArtPeer(const std::vector<ArtPeerPicture>& pictures, int64_t rounds)
{
    const auto start = ArtClock::now();
    for (int64_t r = 0; r < rounds; ++r)
        for (const ArtPeerPicture& p : pictures)
            paintArtCairo(p);
    return std::chrono::duration<double>(ArtClock::now() - start).count();
}

// Times making a thumbnail's bitmap (and letting its pixels go) each round;
// the rounds and our seconds, for the peer to repeat as often.
template <class Make>
std::pair<int64_t, double> timeThumbnails(benchmark::State& state, Toplevel* t, Make make)
{
    int64_t rounds = 0;
    const auto start = ArtClock::now();
    for (auto _ : state) {
        game::call(t, game::get(t, make(), "bitmapData"), "dispose");
        ++rounds;
    }
    return { rounds, std::chrono::duration<double>(ArtClock::now() - start).count() };
}

void BM_FurniThumbBitmap(benchmark::State& state)
{
    ArtGame::get().inGame([&](Toplevel* t, Atom gameData) {
        const auto make = [&] {
            return game::call(t, gameData, "generateFurniThumbBitmap",
                { game::textAtom(t, kArtPieces[1]), game::number(t, 32), game::number(t, 32),
                    game::number(t, 54), game::number(t, 54) });
        };
        const Atom sample = make();
        const Atom bitmap = game::get(t, sample, "bitmapData");
        const double u = artNumber(t, game::get(t, gameData, "gameObj"), "upscaleAmount");
        const Atom symbol = game::construct(t, kArtPieces[1]);
        const double fit = std::min(54 / artNumber(t, symbol, "width"), 54 / artNumber(t, symbol, "height"));
        const std::vector<ArtPeerPicture> peer { { int(artNumber(t, bitmap, "width")),
            int(artNumber(t, bitmap, "height")), artNumber(t, symbol, "width"),
            artNumber(t, symbol, "height"), u * std::min(1.0, fit) } };
        const auto [rounds, ours] = timeThumbnails(state, t, make);
        const double theirs = timeArtPeer(peer, rounds);
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    });
}
BENCHMARK(BM_FurniThumbBitmap)->Unit(benchmark::kMicrosecond);

void BM_PlaceableBitmaps(benchmark::State& state)
{
    ArtGame::get().inGame([&](Toplevel* t, Atom gameData) {
        const double s = artNumber(t, game::definition(t, "verodIred.data.GameData"), "PLACEABLE_UPSCALE");
        std::vector<ArtPeerPicture> peer;
        for (const char* piece : kArtPieces) {
            const Atom symbol = game::construct(t, piece);
            const double w = artNumber(t, symbol, "width"), h = artNumber(t, symbol, "height");
            peer.push_back({ int(std::ceil(w * s)), int(std::ceil(h * s)), w, h, s });
        }
        const auto day = [&] {
            // The previous day's bitmaps go first, as a rebuild disposes them.
            const Atom old = game::get(t, gameData, "placeableBitmaps");
            if (!atomIsNullOrUndefined(old))
                for (uint32_t i = 0, n = uint32_t(artNumber(t, old, "length")); i < n; ++i)
                    game::call(t, game::get(t, old, std::to_string(i)), "dispose");
            for (const char* field :
                { "placeableBitmaps", "placeableBitmapNames", "placeableBitmapX", "placeableBitmapY" })
                game::set(t, gameData, field, kNullAtom);
            for (const char* piece : kArtPieces)
                game::call(t, gameData, "setupPlaceableBitmaps", { game::textAtom(t, piece) });
        };
        int64_t rounds = 0;
        const auto start = ArtClock::now();
        for (auto _ : state) {
            day();
            ++rounds;
        }
        const double ours = std::chrono::duration<double>(ArtClock::now() - start).count();
        const double theirs = timeArtPeer(peer, rounds);
        state.SetItemsProcessed(rounds * int64_t(std::size(kArtPieces)));
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    });
}
BENCHMARK(BM_PlaceableBitmaps)->Unit(benchmark::kMicrosecond);

// The peer's thumbnail: the form's and the garment's rectangles filled, then
// every pixel's channels multiplied and offset.
double timeThumbPeer(const std::vector<ArtPeerPicture>& rects, int64_t rounds)
{
    const auto start = ArtClock::now();
    for (int64_t r = 0; r < rounds; ++r) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 90, 90);
        cairo_t* cr = cairo_create(surface);
        for (const ArtPeerPicture& p : rects) {
            cairo_rectangle(
                cr, p.width * p.scale, p.height * p.scale, p.rectWidth * p.scale, p.rectHeight * p.scale);
            cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        uint8_t* pixels = cairo_image_surface_get_data(surface);
        for (int i = 0, n = cairo_image_surface_get_stride(surface) * 90; i < n; ++i)
            pixels[i] = uint8_t(std::min(255.0, pixels[i] * 0.7 + 70));
        cairo_surface_mark_dirty(surface);
        benchmark::DoNotOptimize(pixels);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return std::chrono::duration<double>(ArtClock::now() - start).count();
}

void BM_ClothingThumbBitmap(benchmark::State& state)
{
    ArtGame::get().inGame([&](Toplevel* t, Atom gameData) {
        const Atom clothing = game::get(t, game::get(t, gameData, "gameObj"), "clothingData");
        const auto make = [&] {
            return game::call(t, clothing, "generateClothingThumbBitmap",
                { game::textAtom(t, "tint_tshirt_solid:R"), game::textAtom(t, "male"), game::number(t, 40),
                    game::number(t, 40), game::number(t, 56), game::number(t, 56) });
        };
        // The torso form's body, neck and four limbs, the shirt's body and two arms.
        std::vector<ArtPeerPicture> rects;
        for (int i = 0; i < 9; ++i)
            rects.push_back({ 10 + 5 * i, 10 + 3 * i, 20, 20, 1.6 });
        const auto [rounds, ours] = timeThumbnails(state, t, make);
        const double theirs = timeThumbPeer(rects, rounds);
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    });
}
BENCHMARK(BM_ClothingThumbBitmap)->Unit(benchmark::kMicrosecond);

void BM_EditorRowThumbnails(benchmark::State& state, bool keptGlyphs)
{
    setGlyphEdgeCacheEnabled(keptGlyphs);
    ArtGame::get().inGame([&](Toplevel* t, Atom gameData) {
        const Atom clothing = game::get(t, game::get(t, gameData, "gameObj"), "clothingData");
        const Atom tags = game::call(t, clothing, "getAvailableClothingTags",
            { game::textAtom(t, "shirt"), game::textAtom(t, "male"), kFalseAtom, kTrueAtom });
        // A row shows 16 thumbnails; a list with fewer items is shown again.
        const uint32_t available = uint32_t(artNumber(t, tags, "length"));
        const uint32_t count = available > 0 ? 16 : 0;
        int64_t rounds = 0;
        const auto start = ArtClock::now();
        for (auto _ : state) {
            for (uint32_t i = 0; i < count; ++i)
                game::call(t,
                    game::get(t,
                        game::call(t, clothing, "generateClothingThumbBitmap",
                            { game::get(t, tags, std::to_string(i % available)), game::textAtom(t, "male"),
                                game::number(t, 30), game::number(t, 30), game::number(t, 56),
                                game::number(t, 56) }),
                        "bitmapData"),
                    "dispose");
            ++rounds;
        }
        const double row
            = std::chrono::duration<double>(ArtClock::now() - start).count() / std::max<int64_t>(1, rounds);
        state.counters["thumbnails"] = count;
        state.counters["frameShare"] = row / (1.0 / 30);
    });
    setGlyphEdgeCacheEnabled(true);
}
BENCHMARK_CAPTURE(BM_EditorRowThumbnails, decoded, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditorRowThumbnails, kept, true)->Unit(benchmark::kMillisecond);

} // namespace
