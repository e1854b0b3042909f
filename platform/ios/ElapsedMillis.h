// platform/ios/ElapsedMillis.h
//
// The runtime's elapsed-time clock: milliseconds since the runtime started
// (its first reading), from the monotonic clock, kept below 2^31. The
// clock of the script getTimer and of the platform player.
#pragma once

#include <cstdint>

int32_t getElapsedMillis();
