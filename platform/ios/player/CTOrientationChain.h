// platform/ios/player/CTOrientationChain.h
//
// CTOrientationChain: the orientation and aspect-ratio state the stage's
// views read through their responder chain, which ends at the root view
// controller that holds it. Orientations are the device's indices (1
// portrait, 2 upside down, 3 and 4 the landscapes, 0 unknown); aspect
// ratios 1 portrait, 2 landscape, 3 any.
#pragma once

#include <cstdint>

class CTOrientationChain {
public:
    virtual ~CTOrientationChain() = default;
    virtual int64_t orientation() const = 0;
    virtual int64_t pendingOrientation() const = 0;
    virtual void setOrientation(int64_t orientation) = 0;
    virtual bool autoOrients() const = 0;
    virtual void setAutoOrients(bool value) = 0;
    virtual int32_t aspectRatio() const = 0;
    virtual void setAspectRatio(int32_t aspectRatio) = 0;
    // The device's own orientation, whatever the interface shows.
    virtual int64_t deviceOrientation() const = 0;
    // Full screen is the status bar hidden; the holder of the state
    // decides when a change is made.
    virtual bool isFullScreen() const { return false; }
    virtual void setFullScreen(bool) { }
};
