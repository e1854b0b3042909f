// player/display/StagePlatformServices.h
//
// StagePlatformServices: what a Stage asks of the platform that shows its
// window: the display state and full-screen requests, the orientation
// operations, the render mode and whether a native window exists. One
// object per Stage, made by the factory the platform registers at
// start-up; a Stage made while none is registered has none, and its
// platform members answer as a window that is never full screen and never
// rotates.
//
// Display states: 0 normal, 1 full screen, 2 full screen and interactive.
#pragma once

#include <cstdint>
#include <memory>

class DisplayList;

namespace tvmplus {

class StagePlatformServices {
public:
    virtual ~StagePlatformServices() = default;

    virtual int32_t displayState() const = 0;
    // 0 when the view entered or left full screen as asked; else the id of
    // the error that refuses it (2151 while a settings dialog is shown,
    // 2152 when full screen is not allowed).
    virtual int32_t setDisplayState(int32_t state) = 0;
    // The stage's window is missing or closed: every change of the display
    // state is refused (3200) before its name is looked at.
    virtual bool windowClosed() const { return false; }
    // The view renders through the GPU (render mode 2).
    virtual bool wmodeGPU() const = 0;
    virtual bool hasNativeWindow() const = 0;

    // Orientation texts are the stage orientation names ("default",
    // "rotatedLeft", ...); aspect ratios "portrait", "landscape", "any".
    virtual const char* orientation() const = 0;
    virtual const char* deviceOrientation() const = 0;
    virtual void setOrientation(const char* orientation) = 0;
    virtual void setAspectRatio(const char* aspectRatio) = 0;
    virtual bool autoOrients() const = 0;
    virtual void setAutoOrients(bool value) = 0;
    virtual bool supportsOrientationChange() const = 0;
    // The orientations content may ask for, ended by a null entry; null when
    // the window has no orientations to offer (Stage answers null too).
    virtual const char* const* supportedOrientations() const { return nullptr; }
};

using StagePlatformServicesFactory = std::unique_ptr<StagePlatformServices> (*)(DisplayList* list);

// Any thread, before the first Stage is made; the last registration wins
// and null withdraws it.
void registerStagePlatformServices(StagePlatformServicesFactory factory);
StagePlatformServicesFactory registeredStagePlatformServices();

} // namespace tvmplus
