// bench/bridge/BridgeFlushBench.cpp
//
// A game-like save of about 15 KB (a record of numbers, texts and lists of
// small arrays, as the game's slot holds them) flushed through the script
// SharedObject: the flush goes to the legacy shared-object entry through
// the object's peer (code 2), which builds the file image and writes it.
// "Changed" alters one member each round, so every flush writes the file
// (a temporary file synced and renamed: the disk dominates); "Unchanged"
// builds and compares the image only, the bridge's and the encoder's own
// cost. Beside it, the same graph copied into legacy values and back
// (the deep copies a peer's calls make).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/player/BenchPlayer.h"
#include "gen/platform/PlatformBlock.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace {

using namespace tvmplus;

std::string scratchFolder()
{
    char pattern[] = "/tmp/vh-bench-bridge-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

struct SaveBench {
    SaveBench()
        : bench(true)
        , root(scratchFolder())
        , held(bench.gc.get())
        , heldRoot(bench.gc.get(), &held, sizeof held)
    {
        CTFileManager::setHostRoot(root.c_str());
        PlayerToplevel* t = bench.toplevel();
        bench.kept.context->setUrl("app:/game.qmv");
        bench.kept.context->setSandboxType(5);
        code = std::make_unique<CodeContextFrameGuard>(bench.core.get(), t->codeContext());
        auto* type = static_cast<SharedObjectClass*>(t->platformClass(platformlib::classes::SharedObject));
        TvmCore* core = bench.core.get();
        slot = type->getLocal(core->internStringLatin1("s1"), core->internStringLatin1("/"), false);
        held.add(slot->toAtom());
        data = slot->data();
        fill(t);
    }
    ~SaveBench()
    {
        code.reset();
        CTFileManager::setHostRoot(nullptr);
        std::filesystem::remove_all(root);
    }
    void set(ScriptObject* object, const std::string& name, Atom value)
    {
        bench.toplevel()->setPublicProperty(object->toAtom(),
            bench.core->internStringUTF8(reinterpret_cast<const uint8_t*>(name.data()), int32_t(name.size())),
            value);
    }
    // About 15 KB once written: scalars, a name, and lists of small arrays.
    void fill(PlayerToplevel* t)
    {
        TvmCore* core = bench.core.get();
        for (int i = 0; i < 60; ++i)
            set(data, "stat" + std::to_string(i), core->doubleToAtom(1000.5 * i));
        set(data, "myName", core->newStringLatin1("Ada")->toAtom());
        for (int list = 0; list < 8; ++list) {
            ArrayObject* items
                = static_cast<ArrayObject*>(ObjectCreators::current()->newArray(t, nullptr, 0));
            for (int i = 0; i < 80; ++i) {
                ArrayObject* item
                    = static_cast<ArrayObject*>(ObjectCreators::current()->newArray(t, nullptr, 0));
                const std::string name = "item" + std::to_string(list * 80 + i);
                item->push(core->newStringLatin1Len(name.data(), int32_t(name.size()))->toAtom());
                item->push(intToAtom(i));
                item->push(core->doubleToAtom(0.25 * i));
                items->push(item->toAtom());
            }
            set(data, "list" + std::to_string(list), items->toAtom());
        }
    }

    vhbench::BenchPlayer bench;
    std::string root;
    AtomList held;
    VHgc::GCRoot heldRoot;
    std::unique_ptr<CodeContextFrameGuard> code;
    SharedObjectObject* slot = nullptr;
    ScriptObject* data = nullptr;
};

void BM_BridgeFlush_Changed(benchmark::State& state)
{
    SaveBench save;
    int32_t counter = 0;
    for (auto _ : state) {
        save.set(save.data, "stat0", intToAtom(++counter));
        benchmark::DoNotOptimize(save.slot->flush(0));
    }
    state.counters["bytes"] = double(save.slot->getSize());
}

void BM_BridgeFlush_Unchanged(benchmark::State& state)
{
    SaveBench save;
    save.slot->flush(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(save.slot->flush(0));
    state.counters["bytes"] = double(save.slot->getSize());
}

void BM_DeepCopyBothWays(benchmark::State& state)
{
    SaveBench save;
    PlayerToplevel* t = save.bench.toplevel();
    for (auto _ : state) {
        ConversionVisitedTable visited;
        const ScriptAtom legacy = convertTvmAtomToScriptAtom(t, save.data->toAtom(), &visited);
        benchmark::DoNotOptimize(convertValueWithVisitedSet(t, legacy));
    }
}

BENCHMARK(BM_BridgeFlush_Changed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeFlush_Unchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepCopyBothWays)->Unit(benchmark::kMicrosecond);

} // namespace
