// bench/shell/TickBench.cpp: the shell's share of a device tick — the
// display timer's entry, the timer glue's tick inside the player entry and
// its hooks — on a playing player with no frame due, so that the frame's
// own work is not counted; beside libuv running one due timer whose
// callback does nothing, a loop's own cost of a timer tick.
#include <uv.h>

#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/CTPlayerTimerGlue.h"
#include "platform/ios/player/CTTestClock.h"
#include "player/core/PlayerEntry.h"
#include "player/core/platform/CTGlobals.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <memory>

namespace {

struct ShellBench {
    ShellBench()
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        heap = VHgc::GCHeap::create(settings);
        heap->addClient();
        VHgc::GCInitialSettings gcSettings;
        gcSettings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(heap, gcSettings);
        // The tick draws nothing: no GL context.
        EAGLContext::setRefusedAPIs(EAGLContext::kRefuseAll);
        globals.prepare();
        CTPlayer::installFactory(globals);
        player = static_cast<CTPlayer*>(createPlayer(&globals, gc.get(), nullptr));
        player->setTestClock(&clock);
        player->rootMovie()->setFrameRate(24);
        player->setMovieReady(true);
        player->startMovieClock();
    }
    ~ShellBench()
    {
        enterPlayer(nullptr, [&] {
            VHgc::GCEnterScope enter(gc.get());
            delete player;
        });
        {
            VHgc::EnterFrame frame;
            gc.reset();
        }
        heap->removeClient();
        VHgc::GCHeap::destroy();
        EAGLContext::setRefusedAPIs(0);
    }

    VHgc::GCHeap* heap = nullptr;
    std::unique_ptr<VHgc::GC> gc;
    CTGlobals globals;
    CTTestClock clock;
    CTPlayer* player = nullptr;
};

void BM_Shell_DisplayLinkTickWithNoFrameDue(benchmark::State& state)
{
    ShellBench bench;
    // The clock stands still after the first frame: every later tick finds
    // nothing due.
    bench.player->doPlayFromDisplayLink();
    for (auto _ : state)
        bench.player->doPlayFromDisplayLink();
    benchmark::DoNotOptimize(bench.player->frameCount());
}
BENCHMARK(BM_Shell_DisplayLinkTickWithNoFrameDue);

void BM_Libuv_DueTimerTick(benchmark::State& state)
{
    uv_loop_t loop;
    uv_loop_init(&loop);
    uv_timer_t timer;
    uv_timer_init(&loop, &timer);
    long fired = 0;
    timer.data = &fired;
    uv_timer_start(
        &timer, [](uv_timer_t* handle) { ++*static_cast<long*>(handle->data); }, 0, 1);
    for (auto _ : state) {
        // Every pass finds the repeating timer due again.
        uv_update_time(&loop);
        uv_run(&loop, UV_RUN_NOWAIT);
    }
    benchmark::DoNotOptimize(fired);
    uv_timer_stop(&timer);
    uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
}
BENCHMARK(BM_Libuv_DueTimerTick);

} // namespace
