// bench/shop/ShopBench.cpp: a frame of the shop in the game's movie while
// its furniture row coasts at the fling's cap, as the main program plays it:
// the screen's frame, the row's step, the cell that wraps and draws its
// thumbnail afresh, the details when the middle item changes, and the host's
// render. The budget is 5 ms at the 99th percentile of the 33 ms a frame
// ("p99_ms"; "budgetShare" is p99 / 5 ms).
//
//   BM_ShopCoastingFrame: the frame as above.
//   BM_ShopCoastingUpdate: the screen's frame step alone (row, cells,
//     details), without the host's render: the shop's own share.
//   BM_ShopRowDraw/cairo: the peer: cairo painting the same row (nine
//     framed 80 x 80 cells, one of them with a fresh 74 x 74 picture) into
//     a surface of the stage's size, a frame's drawing of the same content.
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tvmplus;
using Clock = std::chrono::steady_clock;

std::string saveFolder()
{
    return std::filesystem::temp_directory_path().string() + "/vh-bench-shop-" + std::to_string(getpid());
}

class Shop : public bench::GameMovieSession {
    static std::string madeFolder()
    {
        std::filesystem::create_directories(saveFolder());
        return saveFolder();
    }

public:
    static Shop& get()
    {
        static Shop shop;
        if (!shop.ready())
            std::abort();
        return shop;
    }
    Shop()
        : GameMovieSession(madeFolder())
    {
        if (ready())
            leaveTitleScreen();
    }
    // Each run's saves are its own: none is left behind in the temporary folder.
    ~Shop() { std::filesystem::remove_all(saveFolder()); }

    double number(Toplevel* t, Atom object, const char* name)
    {
        return t->core()->atomToNumber(game::get(t, object, name));
    }

    // The row held at the fling's cap (the step's decay brings it back to
    // 50 px), turning near either end. It turns rather than jumping back:
    // the row wraps only cells that left on the side it moves away from,
    // so a jump would leave every cell off the row and time an empty row.
    void holdAtCap(Toplevel* t, Atom shop)
    {
        const Atom row = game::get(t, shop, "scroller");
        const double x = number(t, game::get(t, row, "holder"), "x");
        if (x < number(t, row, "boundsLeft") + 200)
            m_direction = 1;
        else if (x > number(t, row, "boundsRight") - 200)
            m_direction = -1;
        game::set(t, row, "scrollSpeed", game::number(t, m_direction * 50 / 0.95));
    }

private:
    double m_direction = -1;
};

void BM_ShopCoastingFrame(benchmark::State& state)
{
    Shop& s = Shop::get();
    Atom shop = kNullAtom;
    s.run([&](Toplevel* t) {
        const Atom user = s.module(t, "userData");
        game::call(t, user, "createNewSlot",
            { game::number(t, 1), game::textAtom(t, "Bench"), game::textAtom(t, "zorev") });
        game::set(t, user, "totalTips", game::number(t, 123456));
        // Silent: the sounds are not what is timed.
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(s.module(t))))
            .setSoundManager(nullptr);
        game::call(t, s.module(t), "showShopScreen");
        shop = s.module(t, "shopScreen");
        game::call(t, shop, "selectMode", { game::textAtom(t, "furniture") });
    });
    for (int i = 0; i < 12; ++i)
        s.runFrame();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        s.run([&](Toplevel* t) { s.holdAtCap(t, shop); });
        s.runFrame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double p99 = times.empty() ? 0 : times[std::min(times.size() - 1, size_t(times.size() * 0.99))];
    state.counters["p99_ms"] = p99;
    state.counters["budgetShare"] = p99 / 5.0;
    s.run([&](Toplevel* t) { game::call(t, s.module(t), "removeShopScreen"); });
}
BENCHMARK(BM_ShopCoastingFrame)->Unit(benchmark::kMillisecond);

void BM_ShopCoastingUpdate(benchmark::State& state)
{
    Shop& s = Shop::get();
    s.run([&](Toplevel* t) {
        const Atom user = s.module(t, "userData");
        game::call(t, user, "createNewSlot",
            { game::number(t, 1), game::textAtom(t, "Bench"), game::textAtom(t, "zorev") });
        gamelib::GameModuleSlotsAccess<>(static_cast<MovieClipObject*>(game::objectOf(s.module(t))))
            .setSoundManager(nullptr);
        game::call(t, s.module(t), "showShopScreen");
        const Atom shop = s.module(t, "shopScreen");
        game::call(t, shop, "selectMode", { game::textAtom(t, "furniture") });
        for (auto _ : state) {
            s.holdAtCap(t, shop);
            game::call(t, shop, "updateScreen", { kNullAtom });
        }
        game::call(t, s.module(t), "removeShopScreen");
    });
}
BENCHMARK(BM_ShopCoastingUpdate)->Unit(benchmark::kMillisecond);

// The same row's drawing with cairo: nine framed cells, the wrapped one's
// picture made afresh, into a stage-sized surface.
void BM_ShopRowDraw_cairo(benchmark::State& state)
{
    cairo_surface_t* stage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1136, 640);
    cairo_t* cr = cairo_create(stage);
    double offset = 0;
    for (auto _ : state) {
        offset -= 50;
        if (offset < -90)
            offset += 90;
        // The wrapped cell's picture: a fresh 74 x 74 image.
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 148, 148);
        cairo_t* pc = cairo_create(picture);
        cairo_set_source_rgb(pc, 0.78, 0.63, 0.44);
        cairo_rectangle(pc, 10, 40, 128, 68);
        cairo_fill(pc);
        cairo_destroy(pc);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 306, 1136, 160);
        cairo_fill(cr);
        for (int i = 0; i < 9; ++i) {
            const double x = 2 * (offset + i * 90);
            cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
            cairo_rectangle(cr, x, 306, 160, 160);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
            cairo_set_line_width(cr, 2);
            cairo_rectangle(cr, x + 1, 307, 158, 158);
            cairo_stroke(cr);
            cairo_set_source_surface(cr, picture, x + 6, 312);
            cairo_paint(cr);
        }
        cairo_surface_flush(stage);
        cairo_surface_destroy(picture);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(stage));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(stage);
}
BENCHMARK(BM_ShopRowDraw_cairo)->Unit(benchmark::kMillisecond);

} // namespace
