// runtime/vm/exec/tests/AllocationFaultLoadTest.cpp: loading a small block
// on a fresh core, with each allocation in turn failing.
#include "runtime/gc/tests/AllocationFaultRuns.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/tests/LoadingFixture.h"

namespace tvmplus::loading_test {
namespace {

// Installs the hooks for one run and uninstalls them however it ends.
struct InstalledHooks {
    InstalledHooks(ObjectCreators* creators, ExecutionManager* manager)
    {
        ObjectCreators::install(creators);
        ExecutionManager::install(manager);
    }
    ~InstalledHooks()
    {
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }
};

// The builtin pool, a toplevel, and a block of three scripts loaded into
// its domain: every run ends in the out-of-memory abort or a script error,
// or completes, with nothing left behind.
TEST(AllocationFaultLoadTest, LoadingASmallBlockEndsWellAtEveryAllocation)
{
    static CompiledBlockDescriptor* library = testDescriptor("loading_library", 0xA0);
    static CompiledBlockDescriptor* three = testDescriptor("loading_three_scripts", 0xC0);
    const uint64_t count = VHgc::expectEveryAllocationFaultEndsWell([] {
        Events events;
        RecordingClassSource source(events);
        LoadingManager manager(events);
        RecordingFactory factory;
        auto gc = CollectorForTests::makeGC();
        FixtureCreators creators(gc.get());
        InstalledHooks hooks(&creators, &manager);
        auto core = std::make_unique<LoadingCore>(gc.get(), &source);
        try {
            core->initBuiltinPool(0, BuiltinLibrary { library, nullptr, nullptr, nullptr });
            Toplevel* toplevel = core->initToplevel(factory);
            BlockBindings bindings(three);
            core->handleActionBlock(
                three->block, size_t(three->blockLength), toplevel, factory.domainEnv, &bindings, nullptr, 0);
        } catch (const ScriptException&) {
        }
    });
    EXPECT_GT(count, 20u);
}

} // namespace
} // namespace tvmplus::loading_test
