// runtime/vm/core/BuiltinLibrary.cpp
#include "runtime/vm/core/BuiltinLibrary.h"

#include <atomic>

namespace tvmplus {

namespace {
std::atomic<const BuiltinLibrary*> gRegistered { nullptr };
} // namespace

void registerBuiltinLibrary(const BuiltinLibrary* library)
{
    // Release ordering pairs with the acquire load in registeredBuiltinLibrary, so a thread that
    // sees the pointer also sees the record's fields.
    gRegistered.store(library, std::memory_order_release);
}

const BuiltinLibrary* registeredBuiltinLibrary()
{
    return gRegistered.load(std::memory_order_acquire);
}

} // namespace tvmplus
