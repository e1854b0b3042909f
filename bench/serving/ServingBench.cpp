// bench/serving/ServingBench.cpp: the serving scene's lobby picture in the
// game's movie, played through the host as the main program plays it: the
// lobby clip dressed with the player's choices, out of focus through its
// 5 x 5 blur, drawn into 694 x 321 once a day. Beside it, cairo fills the
// same stand-in rectangles (the wall and floor parts, the trim) at the
// picture's scale into a surface of that size and pixman blurs it with a
// 5 x 5 box convolution. "ratio" is our time / theirs; "budgetShare" is our
// picture's part of the 100 ms a day's set-up may spend on it.
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using namespace tvmplus;
using ServeClock = std::chrono::steady_clock;

class ServingGame : public bench::GameMovieSession {
public:
    static ServingGame& get()
    {
        static ServingGame game;
        if (!game.ready())
            std::abort();
        return game;
    }
};

// The serving scene as far as its picture needs it: the day's module and
// its picture's width (the scene's own set-up makes the chef and the scene
// clip, which the picture does not use).
Atom servingScene(Toplevel* t, Atom module)
{
    auto* cls = static_cast<ClassClosure*>(
        game::objectOf(game::definition(t, "verodIred.screens.GiveOrderScreen")));
    const Atom scene = cls->createInstanceProc()(cls)->toAtom();
    game::set(t, scene, "gameObj", module);
    game::set(t, scene, "largestBitmapWidth", game::number(t, 1040));
    return scene;
}

// The peer: the lobby's parts as rectangles at 0.8 x (2/3), then a 5 x 5
// box blur of the whole picture.
double timeLobbyPeer(int width, int height, int64_t rounds)
{
    const double scale = 0.8 * 0.66666666667;
    std::vector<pixman_fixed_t> kernel(2 + 25, pixman_double_to_fixed(1.0 / 25));
    kernel[0] = pixman_int_to_fixed(5);
    kernel[1] = pixman_int_to_fixed(5);
    const auto start = ServeClock::now();
    for (int64_t r = 0; r < rounds; ++r) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_translate(cr, -33, 9);
        cairo_scale(cr, scale, scale);
        const struct {
            double x, y, w, h, r, g, b;
        } parts[] = { { 0, 0, 520, 200, 0.9, 0.85, 0.8 }, { 520, 0, 520, 200, 0.9, 0.85, 0.8 },
            { 0, 200, 520, 320, 0.6, 0.5, 0.4 }, { 520, 200, 520, 320, 0.6, 0.5, 0.4 },
            { 0, 196, 1040, 8, 0.3, 0.2, 0.1 } };
        for (const auto& p : parts) {
            cairo_rectangle(cr, p.x, p.y, p.w, p.h);
            cairo_set_source_rgb(cr, p.r, p.g, p.b);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
            reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
            cairo_image_surface_get_stride(surface));
        pixman_image_t* blurred = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, nullptr, 0);
        pixman_image_set_filter(source, PIXMAN_FILTER_CONVOLUTION, kernel.data(), int(kernel.size()));
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, blurred, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::DoNotOptimize(pixman_image_get_data(blurred));
        pixman_image_unref(blurred);
        pixman_image_unref(source);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return std::chrono::duration<double>(ServeClock::now() - start).count();
}

void BM_LobbyPicture(benchmark::State& state)
{
    ServingGame& session = ServingGame::get();
    session.run([&](Toplevel* t) {
        const Atom scene = servingScene(t, session.module(t));
        int width = 0, height = 0;
        int64_t rounds = 0;
        const auto start = ServeClock::now();
        for (auto _ : state) {
            const Atom pixels = game::get(t, game::call(t, scene, "createLobbyBackdropBitmap"), "bitmapData");
            width = t->core()->atomToInt32(game::get(t, pixels, "width"));
            height = t->core()->atomToInt32(game::get(t, pixels, "height"));
            game::call(t, pixels, "dispose");
            ++rounds;
        }
        const double ours = std::chrono::duration<double>(ServeClock::now() - start).count();
        const double theirs = timeLobbyPeer(width, height, rounds);
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        state.counters["budgetShare"] = rounds ? ours / double(rounds) / 0.1 : 0;
        state.counters["pixels"] = double(width) * height;
    });
}
BENCHMARK(BM_LobbyPicture)->Unit(benchmark::kMillisecond);

} // namespace
