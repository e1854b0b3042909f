// platform/linux/HostStageServices.h
//
// HostStageServices: the stage's platform services on the Linux host. The
// host's window stays in its normal state (full screen is refused), has no
// native window object, no GPU render mode, no stage video, Stage3D or
// vsync control, and turns only as the session turns the device (a
// scripted rotation, a window resized across its aspect): the orientation
// is the device's whatever the content asks. Requests are remembered so
// that content reading them back sees what it set.
//
// The host's stage-orientation reader (what the accelerometer corrects
// for) reads the orientation of the stage of a player's main display list,
// found among the living services (main thread only).
#pragma once

#include <memory>
#include <string>

#include "player/display/StagePlatformServices.h"

class HostStageServices final : public tvmplus::StagePlatformServices {
public:
    // list: the display list whose Stage the services serve (null: none).
    explicit HostStageServices(DisplayList* list = nullptr);
    ~HostStageServices() override;
    HostStageServices(const HostStageServices&) = delete;
    HostStageServices& operator=(const HostStageServices&) = delete;

    static std::unique_ptr<tvmplus::StagePlatformServices> create(DisplayList* list);
    // Makes every Stage from now on use the host's services, and the
    // accelerometer read their orientation.
    static void install();
    // The orientation of the oldest living main stage; null while there is
    // none.
    static const char* currentOrientation();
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
    bool supportsOrientationChange() const override { return false; }

    // The last orientation and aspect ratio content asked for ("" none).
    const std::string& requestedOrientation() const { return m_requestedOrientation; }
    const std::string& requestedAspectRatio() const { return m_requestedAspectRatio; }

private:
    DisplayList* m_list;
    std::string m_requestedOrientation;
    std::string m_requestedAspectRatio;
    bool m_autoOrients = false;
};
