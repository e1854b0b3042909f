// platform/ios/app/CTStandaloneViewController.h
//
// CTStandaloneViewController: the root view controller. It holds the
// interface's orientation state that the stage's views read (the
// orientation chain), shows the stage once the stage view reports that it
// loaded (one run-loop turn later, applying the orientation asked for
// before), and decides the turns: which orientations the interface allows
// by its aspect ratio and auto-orientation, whether a device turn is
// followed (content of API 23 or less may prevent it from its
// "orientationChanging" event; later content hears that event and turns
// regardless), and the turns script asks for. Views take their new
// geometry at once: every turn ends in the step that starts it, with the
// stage laid out again and its "orientationChange" event.
//
// Its view, the standalone view, is made by the shell and handed to it
// (the view cache); the layout goes through it.
//
// Orientations are the interface's indices (1 portrait, 2 upside down, 3
// landscape right, 4 landscape left); masks have bit 1 << orientation.
#pragma once

#include "platform/ios/app/CTViewRotationContext.h"
#include "platform/ios/player/CTOrientationChain.h"

#include <cstdint>
#include <functional>
#include <optional>

class CTStageViewController;
class CTStandaloneView;

class CTStandaloneViewController final : public CTOrientationChain {
public:
    // What the controller does to the stage and the key window: content's
    // orientation events (changing answers whether it was prevented) and
    // the window's bounds turned for an orientation.
    struct Host {
        std::function<bool(const char* before, const char* after)> orientationChanging;
        std::function<void(const char* before, const char* after)> orientationChange;
        std::function<void(int64_t orientation)> turnWindow;
        // The stage is shown (the delegate ends its launch picture).
        std::function<void()> stageShown;
        // Full screen was entered or left: the stage is laid out again
        // and content hears of it.
        std::function<void(bool fullScreen)> fullScreenChanged;
    };
    void setHost(Host host) { m_host = std::move(host); }
    // The player's API version and whether the device is a tablet.
    void setApiLevel(int32_t level) { m_apiLevel = level; }
    void setPad(bool pad) { m_pad = pad; }
    bool isPad() const { return m_pad; }
    void setHasDefaultOrientation(bool value) { m_hasDefaultOrientation = value; }

    // --- The orientation chain ---------------------------------------------------
    int64_t orientation() const override { return m_orientation; }
    int64_t pendingOrientation() const override { return m_pendingOrientation; }
    // The programmatic turn; before the stage shows (or during a turn) it
    // only records the pending orientation.
    void setOrientation(int64_t orientation) override;
    bool autoOrients() const override { return m_autoOrients; }
    void setAutoOrients(bool value) override { m_autoOrients = value; }
    int32_t aspectRatio() const override { return m_aspectRatio; }
    void setAspectRatio(int32_t aspectRatio) override { m_aspectRatio = aspectRatio; }
    int64_t deviceOrientation() const override { return s_deviceOrientation; }
    // The device's last reported orientation, process-wide as the device is
    // (1 portrait, 2 upside down, 3 landscape left, 4 landscape right, 0 or
    // any other value: unknown, face up or down).
    static int64_t currentDeviceOrientation() { return s_deviceOrientation; }
    bool isReorienting() const { return m_reorienting; }

    // --- Full screen -------------------------------------------------------------
    // The device's status bar hidden, process-wide as the device's is.
    bool isFullScreen() const override { return s_statusBarHidden; }
    // Hides or shows the status bar and tells the host; asked during a
    // turn, the change is made when the turn ends.
    void setFullScreen(bool value) override;
    // The status bar alone, without telling anyone.
    static void hideStatusBar(bool hidden) { s_statusBarHidden = hidden; }
    // The screen edges whose system gestures wait for a second swipe:
    // all four (15) in full screen, none otherwise.
    uint32_t preferredScreenEdgesDeferringSystemGestures() const { return isFullScreen() ? 15 : 0; }

    // --- The stage's load ----------------------------------------------------------
    // The stage view loaded: the stage shows on the next turn.
    void stageLoaded();
    bool isStageLoaded() const { return m_stageLoaded; }
    bool isStageLoadCodeReady() const { return m_stageLoadCodeReady; }

    // --- Rotation --------------------------------------------------------------------
    uint32_t supportedInterfaceOrientations() const;
    bool shouldAutorotate() const { return m_stageLoaded ? m_autoOrients : true; }
    bool shouldAutorotateAsPerAspectRatio(int64_t orientation) const;
    bool shouldAutorotateToInterfaceOrientation(int64_t orientation);
    // The device turned to orientation: the interface follows when it may.
    // True when it turned.
    bool deviceDidRotate(int64_t orientation);
    // The last turn content asked for (setOrientation), as it was animated;
    // none before the first.
    const std::optional<CTViewRotationContext>& rotationContext() const { return m_context; }
    // How long the system turns the status bar a quarter, in seconds.
    static constexpr double kStatusBarTurnSeconds = 0.4;
    // The orientations the application's window allows: the declared
    // aspect ratio ("landscape", "portrait" or other), widened by the status
    // bar's orientation and by the controller's aspect ratio (none: no
    // controller).
    static uint32_t windowOrientations(const char* declaredAspectRatio, int64_t statusBarOrientation,
        const CTStandaloneViewController* controller);

    // The view, kept; not owned. Null until the shell hands it over.
    void setView(CTStandaloneView* view) { m_viewCache = view; }
    CTStandaloneView* view() const { return m_viewCache; }
    // The stage view's controller, which scrolls the stage above the
    // soft keyboard; null without the view.
    CTStageViewController* stageViewController() const;

private:
    void unhideView();
    void didReorientFromOrientation(int64_t from);
    void turnTo(int64_t orientation);

    Host m_host;
    CTStandaloneView* m_viewCache = nullptr;
    // The launch ends in portrait.
    int64_t m_orientation = 1;
    int64_t m_pendingOrientation = 0;
    bool m_autoOrients = false;
    int32_t m_aspectRatio = 3;
    bool m_reorienting = false;
    bool m_fullScreenChangePending = false;
    // The status bar is hidden while a turn content asked for animates,
    // and shown again when it ends.
    bool m_willHideStatusBar = false;
    std::optional<CTViewRotationContext> m_context;
    bool m_stageLoaded = false;
    bool m_stageLoadCodeReady = false;
    int32_t m_apiLevel = 76;
    bool m_pad = false;
    bool m_hasDefaultOrientation = false;
    // The device's own orientation, process-wide as the device is.
    static inline int64_t s_deviceOrientation = 0;
    static inline bool s_statusBarHidden = false;
};
