// platform/ios/app/CTDefaultImageViewController.h
//
// CTDefaultImageViewController shows the launch picture while the runtime
// starts. It follows the device's orientation once: the first usable report
// (1 to 4; not unknown, face up or face down) turns the status bar, shows
// the picture for that orientation, becomes the launch orientation and ends
// the listening. The window shell may take the picture over
// (detachImageView); otherwise it goes when the stage has loaded.
#pragma once

#include "platform/ios/app/CTLaunchImage.h"

#include <cstdint>
#include <optional>

// What the controller tells the application.
class LaunchOrientationSink {
public:
    virtual ~LaunchOrientationSink() = default;
    virtual void setStatusBarOrientation(int32_t orientation) = 0;
    virtual void storeLaunchOrientation(int32_t orientation) = 0;
};

class CTDefaultImageViewController {
public:
    CTDefaultImageViewController(CTLaunchImage& selection, LaunchOrientationSink& application);

    // The picture of the launch, and the launch orientation the descriptor
    // gives (3 wanting landscape, else 1) when it has one; then listening.
    void loadView(bool hasDefaultOrientation, bool wantsLandscape);
    void deviceDidRotate(int32_t orientation);

    // The picture shown; none once detached or the stage has loaded.
    const std::optional<LaunchImage>& defaultImageView() const { return m_image; }
    // Hands the picture over to the caller; none when there is none.
    std::optional<LaunchImage> detachImageView();
    void stageLoaded();
    bool hasLaunchCompleted() const { return m_hasLaunchCompleted; }
    bool listeningForRotation() const { return m_listening; }

private:
    CTLaunchImage& m_selection;
    LaunchOrientationSink& m_application;
    // The picture's view is held (it may show no picture).
    bool m_hasView = false;
    std::optional<LaunchImage> m_image;
    bool m_hasLaunchCompleted = false;
    bool m_listening = false;
};
