// bench/host/TouchBench.cpp: a finger from the host's touch layer to the
// player's touch entry: the layer's event (HostTouches) made into the
// system's touches, the stage view's tracking, the mouse finger and the
// gesture checks, up to the entry that would hand the record to script.
// The entries here only count what reaches them, so what is measured is
// the road before script runs.
//
// "us" is one touch (a down, a move or an up, each its own event);
// "underFiftyUs" is 1 when it stays within 50 microseconds.
#include "bench/BenchSmoke.h"
#include "platform/ios/MainRunLoop.h"
#include "platform/ios/input/CTStageView.h"
#include "platform/linux/HostTouches.h"
#include "player/input/TouchInput.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace touchbench {

class CountingEntries final : public CTStageView::InputEntries {
public:
    void mouse(int32_t, double x, double) override { sum += int64_t(x); }
    void touch(const TouchEventData& record) override { sum += record.stage; }
    void gesture(GestureEventData& record) override { sum += record.phase; }
    void doubleClick(double, double) override { }
    uint64_t timestampMillis() override { return 0; }
    int64_t sum = 0;
};

void BM_HostTouchToTouchEntry(benchmark::State& state)
{
    MainRunLoop::main().reset();
    CountingEntries entries;
    {
        CTStageView view(CTStageView::Rect { 0, 0, 1136, 640 });
        view.setContentSize(1136, 640);
        view.setInputEntries(&entries);
        HostTouches touches;
        touches.setView(&view);
        int64_t count = 0;
        double seconds = 0;
        const long drags = vhbench::smokeOr(1000, 10);
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            for (long i = 0; i < drags; ++i) {
                touches.setTime(double(i) / 60);
                touches.down(1, 100, 100);
                touches.send();
                touches.move(1, 110 + int32_t(i % 7), 104);
                touches.send();
                touches.up(1, 110, 104, 1);
                touches.send();
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            count += drags * 3;
            // The tap's window closes between runs.
            MainRunLoop::main().runTurn(double(count) * 1000);
        }
        benchmark::DoNotOptimize(entries.sum);
        const double us = count ? seconds * 1e6 / double(count) : 0;
        state.counters["us"] = us;
        state.counters["underFiftyUs"] = us <= 50 ? 1 : 0;
        touches.setView(nullptr);
    }
    MainRunLoop::main().reset();
}
BENCHMARK(BM_HostTouchToTouchEntry)->Unit(benchmark::kMicrosecond);

} // namespace touchbench
