// runtime/builtins/tests/AllocationFaultBootTest.cpp: booting the builtin
// library on a fresh core, with each allocation in turn failing.
#include "runtime/builtins/tests/LibraryBootFixture.h"
#include "runtime/gc/tests/AllocationFaultRuns.h"

namespace tvmplus::library_boot_test {
namespace {

// Uninstalls what a boot installs, however the run ends.
struct InstalledHooks {
    ~InstalledHooks()
    {
        ObjectCreators::install(nullptr);
        ExecutionManager::install(nullptr);
    }
};

// The whole boot of a host: the builtin pool and a toplevel whose entry
// script creates every builtin class. Each run ends in the out-of-memory
// abort or a script error, or completes, with nothing left behind.
TEST(AllocationFaultBootTest, BootingTheBuiltinLibraryEndsWellAtEveryAllocation)
{
    const uint64_t count = VHgc::expectEveryAllocationFaultEndsWell([] {
        NoCodeContexts factory;
        auto gc = CollectorForTests::makeGC();
        std::unique_ptr<SkippingPolicy> policy;
        InstalledHooks hooks;
        auto core = std::make_unique<LibraryHostCore>(gc.get());
        installBuiltinClasses(core.get());
        ExecutionManager::install(nullptr);
        policy = std::make_unique<SkippingPolicy>(ExecutionManager::current(), UnwrittenInitialisers::Strict);
        ExecutionManager::install(policy.get());
        BuiltinObjectCreators::instance().registerNativeClasses(
            &builtinlib::descriptor, builtinlib::nativeClasses);
        const BuiltinLibrary library { &builtinlib::descriptor, builtinlib::nativeMethods,
            builtinlib::nativeClasses, builtinlib::packageNames };
        try {
            core->initBuiltinPool(0, library);
            core->initToplevel(factory);
        } catch (const ScriptException&) {
        }
    });
    EXPECT_GT(count, 100u);
}

} // namespace
} // namespace tvmplus::library_boot_test
