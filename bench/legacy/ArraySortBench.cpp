// bench/legacy/ArraySortBench.cpp: the legacy Array's sort (the default
// comparison of UTF-16 texts) of 100 and 1000 shuffled strings beside
// GLib's g_ptr_array_sort_with_data ordering the same texts by the same
// comparison.
//
// Each iteration starts from the same shuffled order: the legacy array's
// elements are set back, the peer's pointer array copied back, both outside
// the timing.
#include "bench/BenchSmoke.h"
#include "bench/gc/BenchHeap.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Everything one run of the legacy sort needs. Members are declared in dependency order: the
// collector is built on the heap, and the player on the collector, so heap and frame go last when
// the struct is destroyed.
struct SortBenchWorld {
    vhbench::ScopedBenchHeap heap;
    VHgc::EnterFrame frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<VHgc::GCEnterScope> enter;
    std::unique_ptr<CorePlayer> player;

    SortBenchWorld()
    {
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(heap.heap(), settings);
        enter = std::make_unique<VHgc::GCEnterScope>(gc.get());
        player = std::make_unique<CorePlayer>(gc.get());
    }
    // Torn down in reverse of construction, so the player goes while its collector is still there
    // and entered.
    ~SortBenchWorld()
    {
        player.reset();
        enter.reset();
        gc.reset();
    }
};

// Flavour names with a running number, shuffled the same way every run.
std::vector<std::string> shuffledTexts(int count)
{
    static const char* const kFlavours[] = { "vanilla", "pistachio", "mango", "stracciatella", "lemon" };
    std::vector<std::string> texts;
    // 7919 shares no factor with 100 or 1000, so each number below count appears exactly once and
    // no two texts are equal. With count 100, i = 1 gives "pistachio 19" and i = 2 gives "mango
    // 38". Without ties, the sorted order is unique.
    for (int i = 0; i < count; ++i)
        texts.push_back(std::string(kFlavours[i % 5]) + " " + std::to_string(i * 7919 % count));
    std::mt19937 order(42);
    std::shuffle(texts.begin(), texts.end(), order);
    return texts;
}

void BM_LegacyArraySort(benchmark::State& state)
{
    SortBenchWorld world;
    CorePlayer* player = world.player.get();
    const std::vector<std::string> texts = shuffledTexts(int(state.range(0)));
    std::vector<ScriptAtom> values;
    for (const std::string& text : texts) {
        ScriptAtom value;
        value.setString(player, text.c_str(), 10);
        values.push_back(value);
    }
    LegacyScriptObject* array = player->newArray(uint32_t(values.size()));
    // Held across all iterations; the decrementRef at the end pairs with it.
    array->incrementRef();
    for (ScriptAtom value : values)
        array->push(value, 0);
    for (auto _ : state) {
        state.PauseTiming();
        // The sort works in place, so without this every iteration after the first would be handed
        // sorted input.
        for (size_t i = 0; i < values.size(); ++i)
            array->setElementAt(int32_t(i), values[i]);
        state.ResumeTiming();
        LegacyNativeCall call;
        call.player = player;
        call.thisValue = ScriptAtom::object(array);
        call.methodId = 10;
        arrayNative(call);
        benchmark::DoNotOptimize(call.result);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    array->decrementRef();
}

// GLib passes the addresses of two array slots, not the elements, hence the double indirection.
// Units compare one by one, so "lemon 10" sorts before "lemon 9".
gint compareUnits(gconstpointer a, gconstpointer b, gpointer)
{
    const auto* left = *static_cast<const std::u16string* const*>(a);
    const auto* right = *static_cast<const std::u16string* const*>(b);
    return left->compare(*right);
}

void BM_GLibPointerArraySort(benchmark::State& state)
{
    const std::vector<std::string> texts = shuffledTexts(int(state.range(0)));
    std::vector<std::u16string> units;
    // The texts are plain ASCII, so widening each char gives exactly one UTF-16 unit.
    for (const std::string& text : texts)
        units.emplace_back(text.begin(), text.end());
    GPtrArray* array = g_ptr_array_sized_new(guint(units.size()));
    // The array borrows pointers into units, which must not grow or move from here on.
    for (std::u16string& text : units)
        g_ptr_array_add(array, &text);
    for (auto _ : state) {
        state.PauseTiming();
        // Sorting moves only the pointers; slot i gets the address of text i again.
        for (size_t i = 0; i < units.size(); ++i)
            g_ptr_array_index(array, guint(i)) = &units[i];
        state.ResumeTiming();
        g_ptr_array_sort_with_data(array, compareUnits, nullptr);
        benchmark::DoNotOptimize(array->pdata);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    // TRUE also frees the pointer storage. The strings still belong to units, as the array has no
    // element free function.
    g_ptr_array_free(array, TRUE);
}

BENCHMARK(BM_LegacyArraySort)->Arg(100)->Arg(1000);
BENCHMARK(BM_GLibPointerArraySort)->Arg(100)->Arg(1000);

} // namespace
