// bench/scriptcalls/ScriptCallsBench.cpp: the game's bodies reading and writing
// members by name (game::get, game::set) in the game's movie, as a frame's
// code does: the same few literal names over and over.
//
//   BM_ScriptCallNames/literal: eight named fields of a script Object, each
//     set and read back, per iteration (16 accesses).
//   BM_ScriptCallNames/buffer: the same through one std::string the caller
//     refills with each name, the text's address the same for all of them.
#include "bench/GameMovieSession.h"
#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tvmplus;

constexpr const char* kNames[]
    = { "x", "y", "alpha", "visible", "currentLabel", "customerId", "thumbBMP", "sortOrder" };

void BM_ScriptCallNames(benchmark::State& state, bool buffered)
{
    auto& session = bench::GameMovieSession::shared<bench::GameMovieSession>();
    session.run([&](Toplevel* t) {
        const Atom holder = game::construct(t, "Object");
        const Atom value = game::number(t, 1.5);
        std::string buffer;
        buffer.reserve(32);
        double sum = 0;
        for (auto _ : state) {
            for (const char* name : kNames) {
                if (buffered) {
                    buffer.assign(name);
                    game::set(t, holder, buffer, value);
                    sum += t->core()->atomToNumber(game::get(t, holder, buffer));
                } else {
                    game::set(t, holder, name, value);
                    sum += t->core()->atomToNumber(game::get(t, holder, name));
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK_CAPTURE(BM_ScriptCallNames, literal, false)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ScriptCallNames, buffer, true)->Unit(benchmark::kNanosecond);

} // namespace
