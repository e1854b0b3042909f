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
//
// It receives the fingers (CTStageViewTouches.cpp): every touch is a touch
// record for the player's touch entry, the earliest finger of a view that
// had none is also the mouse, and the tracked fingers feed the gestures it
// recognises itself (zoom, rotate and pan of two fingers, the one-finger
// swipe and the two-finger tap) for the player's gesture entry. Points of
// the view are the window's points; the player's are pixels of the stage
// view's content.
#pragma once

#include "platform/ios/TouchGestures.h"
#include "platform/ios/input/CTTouchInfo.h"
#include "platform/ios/input/UITouch.h"

#include "platform/ios/MainRunLoop.h"
#include "platform/ios/PlatformView.h"
#include "player/display/DisplayGeometry.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CTPlayer;
struct GestureEventData;
struct TouchEventData;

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
    // The layer is sized again for the frame, then the load is announced.
    void didLoad() override;
    // The root view controller hears the stage's load through this.
    void setLoadListener(std::function<void()> listener) { m_loadListener = std::move(listener); }
    int loads() const { return m_loads; }
    void setHeaderSizeSource(SizeSource source) { m_headerSize = std::move(source); }

    // The player the window shell attaches; the view never makes one of its
    // own (the application runtime owns the one player).
    void setPlayer(CTPlayer* player) { m_player = player; }
    CTPlayer* player() const { return m_player; }
    // The attached player's core pauses (or resumes) with its log line;
    // nothing without a player.
    void pause();
    void resume();
    // The interface orientation the view was last told.
    void updateOrientation(int32_t orientation) { m_currentOrientation = orientation; }
    int32_t currentOrientation() const { return m_currentOrientation; }
    bool canBecomeFirstResponder() const { return true; }
    // The text-field editor is about to edit over the view: nothing to do.
    void willBeginEditing() { }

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
    void setContentSize(double width, double height) override;
    double contentWidth() const { return m_contentWidth; }
    double contentHeight() const { return m_contentHeight; }
    bool autoScalesContent() const { return m_autoScalesContent; }
    void setAutoScalesContent(bool on) { m_autoScalesContent = on; }
    const Layer& layer() const { return m_layer; }
    // The root view's frame in full screen: the source rectangle's aspect
    // fitted into the key window (window width x height, r its bounds as
    // this view's transform turns them); landscapeBelow8: an older system
    // in a landscape status-bar orientation, whose axes are swapped.
    static Rect fullScreenFrame(
        const Rect& r, double windowWidth, double windowHeight, const SRECT& source, bool landscapeBelow8);

    // --- Full screen ----------------------------------------------------------------
    // The root view this view fills (the root view controller's view): full
    // screen places it in the key window, and it lays the player out again.
    class RootView {
    public:
        virtual ~RootView() = default;
        // The key window's bounds, in the units the views are laid out in.
        virtual Rect keyWindowBounds() const = 0;
        virtual void setFrame(const Rect& frame) = 0;
        virtual void updateLayout(bool stageLoading) = 0;
    };
    void setRootView(RootView* root) { m_rootView = root; }
    RootView* rootView() const { return m_rootView; }
    // The frame the root view takes: the key window's bounds through this
    // view's transform; in full screen (as the player's view client tells
    // it: the root view controller's, through the responder chain, when
    // there is one) with the player's source rectangle,
    // that rectangle's aspect fitted into them (fullScreenFrame). The
    // player then draws the source rectangle at its own size and the root
    // view scales it up to fill the frame. Empty without a root view.
    Rect fullScreenRect() const;
    // The root view takes that frame and lays the player out again at once.
    void updateFullScreenRect();

    // --- Touches (CTStageViewTouches.cpp) -----------------------------------------
    // The hit test of the web views over the stage: told of every touch
    // that begins (its point in the window), it answers whether a web view
    // takes it, which then never reaches the player. The web view's layer
    // registers it at start-up; none: every touch is the stage's.
    using WebViewHitTest = bool (*)(double x, double y);
    static void setWebViewHitTest(WebViewHitTest test);
    // Where the view's input goes: the attached player's entries unless
    // set (null restores them).
    class InputEntries {
    public:
        virtual ~InputEntries() = default;
        // kind 0 down, 1 up, 2 move.
        virtual void mouse(int32_t kind, double x, double y) = 0;
        virtual void touch(const TouchEventData& record) = 0;
        virtual void gesture(GestureEventData& record) = 0;
        virtual void doubleClick(double x, double y) = 0;
        // Milliseconds of the player's clock, the time of a touch record.
        virtual uint64_t timestampMillis() = 0;
    };
    void setInputEntries(InputEntries* entries) { m_entries = entries; }
    // Whether the mouse finger may hover instead of pressing, and its hover.
    class HoverDelegate {
    public:
        virtual ~HoverDelegate() = default;
        virtual bool touchMayHover(const UITouch& touch) = 0;
        virtual void touchDidHover(const UITouch& touch) = 0;
    };
    void setDelegate(HoverDelegate* delegate) { m_delegate = delegate; }

    void touchesBegan(const UIEvent& event);
    void touchesMoved(const UIEvent& event);
    void touchesEnded(const UIEvent& event);
    // A cancel is an end.
    void touchesCancelled(const UIEvent& event) { touchesEnded(event); }

    // The transform that moves the view in its window (the controller
    // scrolls it for a text field).
    void setTransform(const CGAffineTransform& transform) { m_transform = transform; }
    const CGAffineTransform& transform() const { return m_transform; }

    // The player's point of a view point: times the screen's scale, the
    // full-screen correction, over the scale factor.
    CGPoint scaledPoint(CGPoint viewPoint) const;
    CGPoint moviePointForTouch(const UITouch& touch) const;
    // (bounds width / content width, bounds height / content height).
    CGPoint scaleFactor() const;
    // The full-screen correction of a pixel point: unchanged unless the
    // player shows a full-screen source rectangle (twips) in this view.
    CGPoint convertPointToPlayerPoint(CGPoint pixels) const;
    // The correction itself: the point divided by the smaller factor that
    // fits the source's pixels into a window of width x height pixels
    // (axes swapped in a landscape orientation), and rounded.
    static CGPoint fitToFullScreen(
        CGPoint pixels, double windowWidth, double windowHeight, bool landscape, const SRECT& source);

    const CTTouchInfo* infoForTouch(const UITouch* touch) const;
    size_t trackedTouchCount() const { return m_touchInfo.size(); }
    int64_t activeTouchCount() const { return m_activeTouchCount; }
    int64_t touchesEndedRecursionDepth() const { return m_touchesEndedRecursionDepth; }
    // The two-finger tap's and the swipe's chances, and the window of the
    // tap (tests).
    bool couldBeTwoFingerTapBegin() const { return m_couldBeTwoFingerTapBegin; }
    bool couldBeTwoFingerTapEnd() const { return m_couldBeTwoFingerTapEnd; }
    bool couldBeSwipe() const { return m_couldBeSwipe; }
    int32_t currentTransformGesture() const { return m_currentTransformGesture; }
    const GestureState& gestureState() const { return m_gestureState; }

private:
    void sizeLayerToFit();

    // The touch road.
    InputEntries& entries();
    void insidePlayer(const std::function<void()>& body);
    void beginTouches(const UIEvent& event);
    void moveTouches(const UIEvent& event);
    void endTouches(const UIEvent& event);
    void endInfoForTouch(UITouch* touch);
    void mouseDown(const UITouch& touch);
    void mouseMove(const UITouch& touch);
    void mouseUp(const UITouch& touch);
    void doubleClick(const UITouch& touch);
    void mouseEntry(int32_t kind, const UITouch& touch);
    void sendTouch(CTTouchInfo& info);
    CTTouchInfo* findInfo(const UITouch* touch);
    void hoverTimerDidFire();

    // Gestures (CTStageViewGestures.cpp).
    void scheduleTwoFingerTimer();
    void dropTwoFingerTimer();
    void twoFingerTouchTimerDidFire();
    void updateMultiTouchTransformGesture();
    void endMultiTouchTransformGesture();
    void checkForSwipeGesture(const UITouch& touch);
    void reportTwoFingerTap();
    // A gesture's point: whole view points through scaledPoint, truncated.
    void placeGesture(GestureEventData& record, CGPoint viewPoint) const;
    void reportGesture(GestureEventData& record);

    Rect m_frame;
    Layer m_layer;
    double m_contentWidth = 0;
    double m_contentHeight = 0;
    bool m_autoScalesContent = false;
    bool m_fullScreen = true;
    CTPlayer* m_player = nullptr;
    RootView* m_rootView = nullptr;
    MainRunLoop::TimerId m_displayLink = 0;
    MainRunLoop::TimerId m_animationTimer = 0;
    double m_animationTimerInterval = 0;
    int32_t m_currentOrientation = 0;
    std::function<void()> m_loadListener;
    SizeSource m_headerSize;
    int m_loads = 0;

    // Held as its interface: the class is known only where the touches are.
    class PlayerEntries;
    std::unique_ptr<InputEntries> m_playerEntries;
    InputEntries* m_entries = nullptr;
    HoverDelegate* m_delegate = nullptr;
    CGAffineTransform m_transform;
    // The fingers tracked, in the order they began; the mouse finger.
    std::vector<std::unique_ptr<CTTouchInfo>> m_touchInfo;
    CTTouchInfo* m_mouseTouchInfo = nullptr;
    MainRunLoop::TimerId m_hoverTimer = 0;
    MainRunLoop::TimerId m_twoFingerTouchTimer = 0;
    // Guards the count, the resets of the tracked fingers and every end.
    std::recursive_mutex m_touchesSyncLock;
    int64_t m_activeTouchCount = 0;
    int64_t m_touchesEndedRecursionDepth = -1;
    bool m_didRecurseTouchesEnded = false;
    int32_t m_currentTransformGesture = 0;
    bool m_couldBeTwoFingerTapBegin = false;
    bool m_couldBeTwoFingerTapEnd = false;
    bool m_couldBeSwipe = false;
    CGPoint m_twoFingerTap;
    GestureState m_gestureState;
};
