// media/video/gl/GLSurfaceDescription.h
//
// GLSurfaceDescription: what the device's owner says of the surface it
// draws to. The device only stores and compares it; the meaning of the
// handles, option bytes and format values is the owner's.
#pragma once

#include <cstdint>

struct GLSurfaceDescription {
    uint64_t firstHandle = 0;
    uint64_t secondHandle = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool optionA = false;
    bool optionB = false;
    int32_t formats[4] = {};
    bool optionC = false;
    // Set: the description counts as changed even when it is equal.
    bool force = false;
    bool multisampleRequest = false;
    bool optionE = false;
    // Coverage sampling asked for the main target.
    bool mainCoverageRequest = false;

    bool operator==(const GLSurfaceDescription&) const = default;
};
