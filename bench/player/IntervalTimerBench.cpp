// bench/player/IntervalTimerBench.cpp: 1,000 timers serviced per frame by
// the player's IntervalMgr (each due once a frame: a per-frame pass that
// reschedules and fires every one) beside 1,000 libuv timers expiring in
// one loop iteration and started again. Callbacks only count.
#include <uv.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchSmoke.h"
#include "bench/player/BenchPlayer.h"
#include "player/core/IntervalMgr.h"
#include "player/core/IntervalTimer.h"

namespace {

long timerCount()
{
    return vhbench::smokeOr(1000, 10);
}

class CountingTimer final : public IntervalTimer {
public:
    CountingTimer(CorePlayer* player, long* fired)
        : IntervalTimer(true, player, nullptr, nullptr, 10)
        , m_fired(fired)
    {
    }
    void fire() override { ++*m_fired; }

private:
    long* m_fired;
};

void BM_IntervalMgr_FramePass(benchmark::State& state)
{
    vhbench::BenchPlayer bench(false);
    CorePlayer* player = bench.player.get();
    player->setTimersOn60HzGrid(false);
    IntervalMgr& timers = *player->intervals();
    long fired = 0;
    for (long i = 0; i < timerCount(); ++i) {
        int32_t id = 0;
        timers.addTimer(new CountingTimer(player, &fired), id);
    }
    for (auto _ : state) {
        bench.player->now += 10;
        timers.serviceTimers();
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(int64_t(state.iterations()) * timerCount());
}
BENCHMARK(BM_IntervalMgr_FramePass);

void BM_Libuv_TimerPass(benchmark::State& state)
{
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::vector<uv_timer_t> handles(static_cast<size_t>(timerCount()));
    long fired = 0;
    for (uv_timer_t& handle : handles) {
        uv_timer_init(&loop, &handle);
        handle.data = &fired;
    }
    const auto onTimer = [](uv_timer_t* handle) { ++*static_cast<long*>(handle->data); };
    for (auto _ : state) {
        // Every timer due now, as the player's are each frame; uv_run fires
        // them all, and each is started again for the next pass.
        for (uv_timer_t& handle : handles)
            uv_timer_start(&handle, onTimer, 0, 0);
        uv_run(&loop, UV_RUN_NOWAIT);
    }
    for (uv_timer_t& handle : handles)
        uv_close(reinterpret_cast<uv_handle_t*>(&handle), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(int64_t(state.iterations()) * timerCount());
}
BENCHMARK(BM_Libuv_TimerPass);

} // namespace
