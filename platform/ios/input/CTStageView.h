// platform/ios/input/CTStageView.h
//
// CTStageView: the view the stage shows in. Its display timer drives the
// player's drawing: a display link, run at every screen refresh of the
// main run loop, while the application is active, or a repeating timer of
// 1/60 s, slowed to 0.25 s while it is inactive; each tick runs the
// attached player's frame entry (nothing before a player is attached). Its
// layer is sized to the movie's content size and centred in the view's
// bounds, and scaled to fill them when the view scales its content.
//
// Before the host has laid it out (an empty frame) its bounds are the
// movie's stage size as soon as the movie's header tells it, so that the
// first frame's script reads the size it will have.
#pragma once

#include "platform/ios/MainRunLoop.h"
#include "platform/ios/PlatformView.h"
#include "player/display/DisplayGeometry.h"

#include <functional>

class CTPlayer;

class CTStageView final : public PlatformView {
public:
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Rect&) const = default;
    };
    // The layer: its bounds (the content size), its position in the view
    // and the scale of its transform.
    struct Layer {
        Rect bounds;
        double positionX = 0;
        double positionY = 0;
        double scaleX = 1;
        double scaleY = 1;
    };
    using SizeSource = std::function<void(double& width, double& height)>;

    // The display timer starts, active.
    CTStageView();
    explicit CTStageView(Rect frame);
    ~CTStageView() override;
    CTStageView(const CTStageView&) = delete;
    CTStageView& operator=(const CTStageView&) = delete;

    Bounds bounds() const override;
    bool isFullScreen() const override { return m_fullScreen; }
    void setFullScreen(bool on) { m_fullScreen = on; }
    void didLoad() override;
    // The root view controller hears the stage's load through this.
    void setLoadListener(std::function<void()> listener) { m_loadListener = std::move(listener); }
    int loads() const { return m_loads; }
    void setHeaderSizeSource(SizeSource source) { m_headerSize = std::move(source); }

    void setPlayer(CTPlayer* player) { m_player = player; }
    CTPlayer* player() const { return m_player; }

    // --- Display timer ---------------------------------------------------------
    // inactive 0: a display link; otherwise the slow timer. Nothing while
    // one runs.
    void startAnimation(int inactive);
    void stopAnimation();
    void restartAnimation(int inactive);
    bool hasDisplayLink() const { return m_displayLink != 0; }
    // The fallback timer's interval in milliseconds; 0 without one.
    double animationTimerInterval() const { return m_animationTimer ? m_animationTimerInterval : 0; }
    void displayTimerDraw();

    // --- Layout ----------------------------------------------------------------
    void setFrame(const Rect& frame);
    const Rect& frame() const { return m_frame; }
    void setContentSize(double width, double height);
    bool autoScalesContent() const { return m_autoScalesContent; }
    void setAutoScalesContent(bool on) { m_autoScalesContent = on; }
    const Layer& layer() const { return m_layer; }
    // The root view's frame in full screen: the source rectangle's aspect
    // fitted into the key window (window width x height, r its bounds as
    // this view's transform turns them); landscapeBelow8: an older system
    // in a landscape status-bar orientation, whose axes are swapped.
    static Rect fullScreenFrame(
        const Rect& r, double windowWidth, double windowHeight, const SRECT& source, bool landscapeBelow8);

private:
    void sizeLayerToFit();

    Rect m_frame;
    Layer m_layer;
    double m_contentWidth = 0;
    double m_contentHeight = 0;
    bool m_autoScalesContent = false;
    bool m_fullScreen = true;
    CTPlayer* m_player = nullptr;
    MainRunLoop::TimerId m_displayLink = 0;
    MainRunLoop::TimerId m_animationTimer = 0;
    double m_animationTimerInterval = 0;
    std::function<void()> m_loadListener;
    SizeSource m_headerSize;
    int m_loads = 0;
};
