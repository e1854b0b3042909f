// runtime/workers/ProcessorCount.h
//
// The number of processors the safepoint requester plans its polling for:
// the count of processors this process may run on, taken as 1 below 2.
// Tests put in a count of their own to take the one-processor path.
#pragma once

#include <cstdint>

namespace tvmplus {

int32_t processorCount();
// Answers count from then on; 0 goes back to asking the system.
void setProcessorCountForTesting(int32_t count);

} // namespace tvmplus
