// runtime/vm/core/IsolateRef.h
//
// The worker isolate a core runs, as the core sees it. The worker
// machinery, a layer above the VM, implements it and attaches an isolate to
// each core that runs one; the core holds one counted reference to it from
// then until the core is destroyed.
#pragma once

#include <cstdint>

namespace tvmplus {

class IsolateRef {
public:
    // The isolate's states, 1 to 9 (TvmCore::workerStateName names them).
    static constexpr int32_t kStarting = 3;
    static constexpr int32_t kRunning = 4;

    virtual void retainIsolate() = 0;
    virtual void releaseIsolate() = 0;
    // The isolate's id within its group; never 0.
    virtual int32_t isolateDescriptor() const = 0;
    // The state, read under the group's lock.
    virtual int32_t currentIsolateState() = 0;
    // The first script of the isolate's VM runs: "starting" becomes
    // "running"; any other state stays.
    virtual void enterRunningFromStarting() = 0;
    // Runs run(context) while every other isolate of the group stands at a
    // safe place, then tells the group's running VMs that shared storage
    // changed. What run throws comes out here.
    virtual void runSafepointTask(void (*run)(void*), void* context) = 0;

protected:
    ~IsolateRef() = default;
};

} // namespace tvmplus
