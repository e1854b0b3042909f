// platform/ios/services/PlatformScreenRecord.h
//
// PlatformScreenRecord: one screen as the device's screen helpers describe
// it to the application's screen API, in pixels with a bottom-left origin.
// Made on the system heap and owned by the caller, who frees it with
// releasePlatformScreenRecord.
#pragma once

#include <cstdint>

namespace tvmplus {

struct PlatformScreenRecord {
    struct Box {
        int32_t xmin = 0;
        int32_t xmax = 0;
        int32_t ymin = 0;
        int32_t ymax = 0;
    };
    Box bounds;
    // The usable part of the screen.
    Box visibleBounds;
    // Bits per pixel; the device's helpers always pass 32.
    int32_t colorDepth = 0;
};

// Allocates through systemAlloc, which asks the heap to free memory and
// retries rather than answer null: the out-of-memory abort it may raise
// passes to the caller.
PlatformScreenRecord* makePlatformScreenRecord(const PlatformScreenRecord::Box& bounds,
    const PlatformScreenRecord::Box& visibleBounds, int32_t colorDepth);
void releasePlatformScreenRecord(PlatformScreenRecord* record);

} // namespace tvmplus
