// runtime/vm/core/LookupEpoch.cpp
#include "runtime/vm/core/LookupEpoch.h"

namespace tvmplus::lookup_epoch {

// Epoch 0 is never current: a zero-filled cache entry is stale.
std::atomic<uint64_t> gCurrent { 1 };
std::atomic<uint64_t> gReaps { 0 };

} // namespace tvmplus::lookup_epoch
