// render/gpu/device/CTPlayerConfiguration.h
//
// CTPlayerConfiguration: the player's start-up questions about rendering
// and sensors, answered from the active application descriptor and the
// device's user defaults. Class methods only: nothing is cached, each
// answer is read when asked.
#pragma once

#include <cstdint>

class CTPlayerConfiguration {
public:
    CTPlayerConfiguration() = delete;

    // The render-engine codes of renderingEngineType.
    enum : int32_t { kEngineSoftware = 1, kEngineGPU = 3, kEngineDirect = 4 };

    // The player's initial display quality.
    static int32_t displayQuality() { return 1; }
    // The software root surface's pixel format (32-bit premultiplied).
    static int32_t pixelFormat() { return 2; }
    // The descriptor's renderMode: "direct" 4, "gpu" 3, anything else
    // (another case, none at all) 1.
    static int32_t renderingEngineType();
    static bool textureUploadTracking();
    // User defaults; a missing key is false.
    static bool isAccelerometerMuted();
    static bool isDeviceRotationMuted();
    static bool isCoreSurfaceEnabled();
};
