// render/3d/gl/GLContextOwnership.h
//
// GLContextOwnership: who used a Stage3D device's GL context last. The 3D
// context and the device's own work share one GL context; each user takes
// the record's recursive lock for the length of its GL work and writes
// itself into it, so the next user learns whether its cached GL state is
// still what the driver holds.
#pragma once

#include "player/core/base/PlatformCriticalSection.h"

#include <cstdint>

struct GLContextOwnership {
    // Owner kinds.
    static constexpr int32_t kDevice = 4; // registration, present, surface readback
    static constexpr int32_t kDraw = 5;
    static constexpr int32_t kResource = 6; // resource operations and initialisation
    static constexpr int32_t kDestruction = 10;
    static constexpr int32_t kNoOwnership = 21; // uses the context without taking the record
    static constexpr int32_t kAnyExpected = 22; // an expected kind no record matches

    PlatformCriticalSection lock;
    int32_t ownerKind = 0;
    const void* owner = nullptr;
};
