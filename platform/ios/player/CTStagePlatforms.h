// platform/ios/player/CTStagePlatforms.h
//
// The stage's platform objects (player/display/StagePlatformServices.h) on
// the device. MainStagePlatform serves the stage of a player's main display
// list, the application window's: it turns as the device turns (a scripted
// rotation, a window resized across its aspect), and asks the window's
// controller for nothing else; the screen never goes full screen ("normal"
// always succeeds; either full-screen state is refused with 2152, as a
// device whose settings never forbid it but whose window cannot leave its
// frame). StaticStagePlatform serves any other stage: it has no
// orientation of its own (the default), no native window, and refuses a
// display-state change as an operation on a closed window (3200). Neither
// has a GPU render mode or a native window object of the player's. Requests
// are remembered so that content reading them back sees what it set.
//
// The stage-orientation reader (what the accelerometer corrects for) reads
// the orientation of the stage of a player's main display list, found among
// the living main platforms (main thread only).
#pragma once

#include <memory>
#include <string>

#include "player/display/StagePlatformServices.h"

class MainStagePlatform final : public tvmplus::StagePlatformServices {
public:
    // list: the display list whose Stage it serves (null: none).
    explicit MainStagePlatform(DisplayList* list = nullptr);
    ~MainStagePlatform() override;
    MainStagePlatform(const MainStagePlatform&) = delete;
    MainStagePlatform& operator=(const MainStagePlatform&) = delete;

    // The orientation of the oldest living main stage; null while there is
    // none.
    static const char* currentOrientation();
    // The aspect ratio content asked the same stage for ("landscape",
    // "portrait", "any"); empty when it asked none or there is no stage.
    static std::string currentAspectRatio();
    // The device's orientation ("default" until it turns), process-wide as
    // the device is.
    static void setDeviceOrientation(const char* orientation);

    int32_t displayState() const override { return 0; }
    int32_t setDisplayState(int32_t state) override;
    bool wmodeGPU() const override { return false; }
    bool hasNativeWindow() const override { return false; }
    const char* orientation() const override;
    const char* deviceOrientation() const override { return orientation(); }
    void setOrientation(const char* orientation) override { m_requestedOrientation = orientation; }
    void setAspectRatio(const char* aspectRatio) override { m_requestedAspectRatio = aspectRatio; }
    bool autoOrients() const override { return m_autoOrients; }
    void setAutoOrients(bool value) override { m_autoOrients = value; }
    bool supportsOrientationChange() const override { return true; }
    // The device turns to any of its four: "default", "rotatedLeft",
    // "rotatedRight", "upsideDown".
    const char* const* supportedOrientations() const override;

    // The last orientation and aspect ratio content asked for ("" none).
    const std::string& requestedOrientation() const { return m_requestedOrientation; }
    const std::string& requestedAspectRatio() const { return m_requestedAspectRatio; }

private:
    DisplayList* m_list;
    std::string m_requestedOrientation;
    std::string m_requestedAspectRatio;
    bool m_autoOrients = false;
};

class StaticStagePlatform final : public tvmplus::StagePlatformServices {
public:
    int32_t displayState() const override { return 0; }
    // Its window is never open: 3200 before the state is looked at.
    int32_t setDisplayState(int32_t) override;
    bool windowClosed() const override { return true; }
    bool wmodeGPU() const override { return false; }
    bool hasNativeWindow() const override { return false; }
    const char* orientation() const override { return "default"; }
    const char* deviceOrientation() const override { return "default"; }
    void setOrientation(const char*) override { }
    void setAspectRatio(const char*) override { }
    bool autoOrients() const override { return false; }
    void setAutoOrients(bool) override { }
    bool supportsOrientationChange() const override { return false; }
};

// The platform of list's Stage: the main one for a player's main display
// list, else the static one.
std::unique_ptr<tvmplus::StagePlatformServices> makeStagePlatform(DisplayList* list);
