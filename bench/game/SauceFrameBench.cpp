// bench/game/SauceFrameBench.cpp: a poured sauce on a three-cookie sundae in
// the game's movie, played through the host as the main program plays it.
// The frame is recorded once: chocolate syrup poured under the spout while
// the plate slides, until some blobs rest on the cookies and others still
// fall; each iteration puts the blobs back as recorded.
//
//   BM_SauceFrameSimulation: that frame's SundaeTopping.screenUpdate (the
//     blobs against the height maps, the line rebuilt and stroked); a frame
//     of the game has 33 ms, and this share is to stay under 2 ms
//     ("underTwoMs" is 1 when the mean is).
//   BM_SauceFrameStrokes: the frame's three strokes (glow, colour, sheen)
//     drawn by the software rasteriser into a bitmap of the baked picture's
//     size, beside cairo stroking the same paths (quadratic segments raised
//     to cubic) at the same widths and scale; "ratio" is our time / cairo's.
#include "bench/BenchSmoke.h"
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tvmplus;
using SauceClock = std::chrono::steady_clock;

double sauceNumber(Toplevel* t, Atom object, const char* name)
{
    return t->core()->atomToNumber(game::get(t, object, name));
}

Atom sauceNum(Toplevel* t, double v)
{
    return game::number(t, v);
}

// An instance whose constructor another folder writes, at its declared
// initial values (the station and the order as their cores leave them).
Atom sauceBare(Toplevel* t, const char* cls)
{
    ScriptObject* object = ClassClosure::fromAtom(game::definition(t, cls))->newPlainInstance();
    const_cast<Traits*>(object->vtable()->traits())->storeSlotInitialValues(object, t);
    return object->toAtom();
}

// One blob as recorded.
struct SauceBlob {
    Atom record;
    double x, y, speed, defaultX;
    Atom done, end, hasFillers;
};

class SauceGame : public bench::GameMovieSession {
public:
    static SauceGame& get()
    {
        static SauceGame game;
        if (!game.ready())
            std::abort();
        return game;
    }

    // Builds the sundae and pours until the recorded frame.
    void record(Toplevel* t)
    {
        if (m_topping)
            return;
        const Atom m = module(t);
        game::set(t, m, "training", kFalseAtom);
        m_screen = sauceBare(t, "verodIred.screens.BuildScreen");
        game::set(t, m_screen, "gameObj", m);
        const Atom stationClip = game::construct(t, "vexa.display.MovieClip");
        game::set(t, m_screen, "clip", stationClip);
        game::set(t, m_screen, "openWhichBin", sauceNum(t, -1));
        game::set(t, m_screen, "orderDragger", game::construct(t, "vexa.display.Sprite"));
        game::set(t, m, "buildScreen", m_screen);
        m_order = sauceBare(t, "verodIred.models.FoodOrder");
        game::set(t, m_order, "gameObj", m);
        const Atom clip = game::construct(t, "vexa.display.MovieClip");
        for (const auto& [name, value] : { std::pair { "x", 121.0 }, std::pair { "y", 202.0 },
                 std::pair { "scaleX", 0.78 }, std::pair { "scaleY", 0.78 } })
            game::set(t, clip, name, sauceNum(t, value));
        game::set(t, m_order, "clip", clip);
        const Atom holder = game::construct(t, "vexa.display.MovieClip");
        game::call(t, clip, "addChild", { holder });
        game::set(t, m_order, "toppingHolder", holder);
        const Atom list = game::newVectorOf(t, "verodIred.models.Cookie");
        for (const double x : { 60.0, 153.0, 246.0 }) {
            const Atom cookie = game::construct(t, "verodIred.models.Cookie",
                { m, game::textAtom(t, "cookie_regular"), game::textAtom(t, "none"), sauceNum(t, 100),
                    sauceNum(t, 1500) });
            const Atom cookieClip = game::construct(t, "vexa.display.MovieClip");
            game::set(t, cookieClip, "x", sauceNum(t, x));
            game::set(t, cookieClip, "y", sauceNum(t, 40));
            game::call(t, holder, "addChild", { cookieClip });
            game::set(t, cookie, "clip", cookieClip);
            game::set(t, cookie, "doughFrame", sauceNum(t, 11));
            game::call(t, list, "push", { cookie });
        }
        game::set(t, m_order, "cookies", list);
        game::set(t, m_order, "scoops", game::newVectorOf(t, "verodIred.models.IceCream"));
        game::set(t, m_screen, "currentOrder", m_order);
        m_topping = game::construct(t, "verodIred.models.SundaeTopping", { m, m_order, holder });
        game::set(t, m_order, "topping", m_topping);
        // Chocolate syrup, as the catalogue's record of it would pour.
        const Atom colours = game::call(t, game::construct(t, "Array"), "concat", { sauceNum(t, 0x603010) });
        const Atom record = game::construct(t, "verodIred.data.ToppingItem",
            { game::textAtom(t, "syrup_chocolate"), game::textAtom(t, "topping_sauce_chunk"), sauceNum(t, 0),
                sauceNum(t, 40), sauceNum(t, 10), sauceNum(t, 7), sauceNum(t, 5), sauceNum(t, 1),
                sauceNum(t, 12), kTrueAtom, colours, sauceNum(t, 0x301008), sauceNum(t, 0), sauceNum(t, 360),
                kFalseAtom, sauceNum(t, 5), sauceNum(t, 5), kTrueAtom, kFalseAtom, kFalseAtom });
        game::set(t, m_topping, "currentTopping", game::textAtom(t, "syrup_chocolate"));
        game::set(t, m_topping, "currentToppingData", record);
        game::set(t, m_screen, "selectedTopping", game::textAtom(t, "syrup_chocolate"));
        game::set(t, m_screen, "toppingCapacity", sauceNum(t, 80));
        game::set(t, m_screen, "toppingRemaining", sauceNum(t, 80));
        game::set(t, m_screen, "isPouring", kTrueAtom);
        // The pour's sound counts as playing: the benchmark times the
        // simulation, not the sound device.
        game::set(t, m_screen, "pouringSound", game::construct(t, "vexa.media.SoundChannel"));
        game::call(t, m_topping, "startPouring");
        // The plate slides under the spout while the sauce pours.
        for (int frame = 0; frame < 60; ++frame) {
            game::set(t, clip, "x", sauceNum(t, 121 + 90 * std::sin(frame / 9.0)));
            game::call(t, m_topping, "screenUpdate");
        }
        game::call(t, m_topping, "stopPouring", { kFalseAtom });
        game::call(t, m_topping, "screenUpdate");
        const Atom coords = game::get(t, m_topping, "coords");
        for (uint32_t i = 0, n = uint32_t(sauceNumber(t, coords, "length")); i < n; ++i) {
            const Atom b = game::get(t, coords, std::to_string(i));
            m_blobs.push_back({ b, sauceNumber(t, b, "x"), sauceNumber(t, b, "y"), sauceNumber(t, b, "speed"),
                sauceNumber(t, b, "defaultX"), game::get(t, b, "done"), game::get(t, b, "end"),
                game::get(t, b, "hasFillers") });
        }
        m_remaining = sauceNumber(t, m_screen, "toppingRemaining");
        // The recorded blobs stay reachable while the list is refilled.
        game::set(t, stationClip, "recordedBlobs", game::call(t, coords, "concat"));
    }

    // The blobs back as recorded, for the frame to run again.
    void restore(Toplevel* t)
    {
        const Atom coords = game::get(t, m_topping, "coords");
        game::set(t, coords, "length", sauceNum(t, 0));
        for (const SauceBlob& b : m_blobs) {
            game::set(t, b.record, "x", sauceNum(t, b.x));
            game::set(t, b.record, "y", sauceNum(t, b.y));
            game::set(t, b.record, "speed", sauceNum(t, b.speed));
            game::set(t, b.record, "defaultX", sauceNum(t, b.defaultX));
            game::set(t, b.record, "done", b.done);
            game::set(t, b.record, "end", b.end);
            game::set(t, b.record, "hasFillers", b.hasFillers);
            game::call(t, coords, "push", { b.record });
        }
        game::set(t, m_screen, "toppingRemaining", sauceNum(t, m_remaining));
        game::set(t, m_screen, "isPouring", kTrueAtom);
    }

    Atom topping() const { return m_topping; }
    size_t blobs() const { return m_blobs.size(); }

private:
    Atom m_screen = kNullAtom;
    Atom m_order = kNullAtom;
    Atom m_topping = 0;
    std::vector<SauceBlob> m_blobs;
    double m_remaining = 0;
};

void BM_SauceFrameSimulation(benchmark::State& state)
{
    SauceGame& game = SauceGame::get();
    game.run([&](Toplevel* t) {
        game.record(t);
        double seconds = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            state.PauseTiming();
            game.restore(t);
            state.ResumeTiming();
            const auto start = SauceClock::now();
            game::call(t, game.topping(), "screenUpdate");
            seconds += std::chrono::duration<double>(SauceClock::now() - start).count();
            ++frames;
        }
        state.counters["blobs"] = double(game.blobs());
        state.counters["underTwoMs"] = frames && seconds / double(frames) < 0.002 ? 1 : 0;
    });
}
BENCHMARK(BM_SauceFrameSimulation)->Unit(benchmark::kMicrosecond);

// A path of the frame as commands and coordinates.
struct SaucePath {
    std::vector<int> commands;
    std::vector<double> coords;
};

SaucePath saucePathOf(Toplevel* t, Atom commands, Atom coords)
{
    SaucePath p;
    for (uint32_t i = 0, n = uint32_t(sauceNumber(t, commands, "length")); i < n; ++i)
        p.commands.push_back(int(t->core()->atomToNumber(game::elementAt(t, commands, i))));
    for (uint32_t i = 0, n = uint32_t(sauceNumber(t, coords, "length")); i < n; ++i)
        p.coords.push_back(t->core()->atomToNumber(game::elementAt(t, coords, i)));
    return p;
}

// The path into cairo: moves, lines, quadratics raised to cubics, cubics.
void sauceToCairo(cairo_t* cr, const SaucePath& p)
{
    size_t k = 0;
    double x = 0, y = 0;
    for (const int command : p.commands) {
        const double* c = p.coords.data() + k;
        switch (command) {
        case 1:
            cairo_move_to(cr, c[0], c[1]);
            x = c[0], y = c[1], k += 2;
            break;
        case 2:
            cairo_line_to(cr, c[0], c[1]);
            x = c[0], y = c[1], k += 2;
            break;
        case 3:
            cairo_curve_to(cr, x + 2.0 / 3 * (c[0] - x), y + 2.0 / 3 * (c[1] - y),
                c[2] + 2.0 / 3 * (c[0] - c[2]), c[3] + 2.0 / 3 * (c[1] - c[3]), c[2], c[3]);
            x = c[2], y = c[3], k += 4;
            break;
        case 6:
            cairo_curve_to(cr, c[0], c[1], c[2], c[3], c[4], c[5]);
            x = c[4], y = c[5], k += 6;
            break;
        default:
            break;
        }
    }
}

void BM_SauceFrameStrokes(benchmark::State& state)
{
    SauceGame& game = SauceGame::get();
    game.run([&](Toplevel* t) {
        game.record(t);
        game.restore(t);
        const Atom topping = game.topping();
        game::call(t, topping, "screenUpdate");
        const SaucePath line
            = saucePathOf(t, game::get(t, topping, "drawCommands"), game::get(t, topping, "drawCoords"));
        const SaucePath sheen
            = saucePathOf(t, game::get(t, topping, "sheenCommands"), game::get(t, topping, "sheenCoords"));
        const double s = sauceNumber(t, topping, "drawScale");
        const Atom baked = game::get(t, topping, "bakedBMP");
        const int width = int(sauceNumber(t, baked, "width"));
        const int height = int(sauceNumber(t, baked, "height"));
        const Atom falling = game::get(t, topping, "fallingBlobs");
        const Atom matrix = game::construct(t, "vexa.geom.Matrix");
        game::call(t, matrix, "scale", { sauceNum(t, s), sauceNum(t, s) });
        const Atom target = game::construct(t, "vexa.display.BitmapData",
            { sauceNum(t, width), sauceNum(t, height), kTrueAtom, sauceNum(t, 0) });
        int64_t rounds = 0;
        const auto start = SauceClock::now();
        for (auto _ : state) {
            game::call(t, target, "draw", { falling, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
            ++rounds;
        }
        const double ours = std::chrono::duration<double>(SauceClock::now() - start).count();
        const auto peerStart = SauceClock::now();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        for (int64_t r = 0; r < rounds; ++r) {
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, s, s);
            const struct {
                const SaucePath* path;
                double width, red;
            } strokes[] = { { &line, 4, 0.19 }, { &line, 2, 0.38 }, { &sheen, 1, 0.8 } };
            for (const auto& each : strokes) {
                sauceToCairo(cr, *each.path);
                cairo_set_line_width(cr, each.width);
                cairo_set_source_rgb(cr, each.red, 0.1, 0.05);
                cairo_stroke(cr);
            }
            cairo_destroy(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
        const double theirs = std::chrono::duration<double>(SauceClock::now() - peerStart).count();
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        state.counters["segments"] = double(line.commands.size());
    });
}
BENCHMARK(BM_SauceFrameStrokes)->Unit(benchmark::kMicrosecond);

} // namespace
