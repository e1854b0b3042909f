// runtime/gc/SystemAlloc.h
//
// The runtime's allocation of its own objects and buffers. A failed
// allocation asks the heap's listeners to free memory and retries exactly
// once; a second failure is an out-of-memory abort.
#pragma once

#include <cstddef>

namespace VHgc {

enum SystemAllocFlags : int { kSystemAllocZero = 1, kSystemAllocCanFail = 2 };

// Null only with kSystemAllocCanFail (at once, without a retry).
void* systemAlloc(size_t size, int flags = 0);
void systemFree(void* address);

void* systemAllocAlias(size_t size, int flags = 0);
void systemFreeAlias2(void* address);

} // namespace VHgc
