// runtime/gc/MemProtectScope.h
//
// MemProtectScope: opened by every entry into the engine together with its
// EnterFrame. FixedMalloc frees inside it are deferred onto the thread's
// MemProtectFreeList and carried out in stack-checked sweeps; leaving the
// outermost scope carries out every pending free. Scopes nest; only the
// outermost flushes.
//
// MemProtectSuspend takes the thread's list away for its lifetime, so frees
// inside it happen at once.
//
// Both need the process heap; without one they do nothing.
#pragma once

#include <cstdint>

namespace VHgc {

class MemProtectFreeList;

class MemProtectScope {
public:
    // stackBase 0: the thread's own stack base.
    explicit MemProtectScope(uintptr_t stackBase = 0);
    ~MemProtectScope();
    MemProtectScope(const MemProtectScope&) = delete;
    MemProtectScope& operator=(const MemProtectScope&) = delete;
};

class MemProtectSuspend {
public:
    MemProtectSuspend();
    ~MemProtectSuspend();
    MemProtectSuspend(const MemProtectSuspend&) = delete;
    MemProtectSuspend& operator=(const MemProtectSuspend&) = delete;

private:
    MemProtectFreeList* m_saved = nullptr;
};

} // namespace VHgc
