// platform/ios/app/CTStandaloneView.h
//
// CTStandaloneView: the root view controller's view. It holds the stage
// view's controller, and so the stage view, which fills it. Its layout
// gives the stage view its size in points and lays the player's view out
// again: drawn at once while the stage view has loaded but is not shown
// yet, on the next display otherwise. Around the stage it shows the
// stage's background colour. The mouse finger never hovers over it.
//
// The shell makes it with the key window's bounds and hands it to the root
// view controller, which keeps it; the shell owns it, and it outlives
// neither the stage view's player nor the controller.
#pragma once

#include "platform/ios/app/CTStageViewController.h"
#include "platform/ios/input/CTStageView.h"

#include <cstdint>
#include <optional>

class CTStandaloneViewController;

class CTStandaloneView final : public CTStageView::HoverDelegate, public CTStageView::RootView {
public:
    using Rect = CTStageView::Rect;
    struct Size {
        double width = 0;
        double height = 0;
    };
    // The grey around the stage until the stage's colour is known.
    static constexpr uint32_t kInitialBackground = 0xFF333333;

    CTStandaloneView(const Rect& frame, CTStandaloneViewController& controller);
    CTStandaloneView(const CTStandaloneView&) = delete;
    CTStandaloneView& operator=(const CTStandaloneView&) = delete;

    CTStandaloneViewController& controller() const { return m_controller; }
    CTStageViewController& stageViewController() { return m_stageViewController; }
    CTStageView& stageView() { return *m_stageViewController.view(); }

    const Rect& frame() const { return m_frame; }
    const Rect& bounds() const { return m_bounds; }
    // The view's place; its bounds take the size, and the stage view fills
    // them. Nothing is laid out until the next layout.
    void setFrame(const Rect& frame) override;
    // New bounds: the stage view fills them and the view is laid out; in
    // full screen with a source rectangle, a pad or a turn places the view
    // for it first (CTStageView::updateFullScreenRect).
    void setBounds(const Rect& bounds);
    // The key window's bounds as the host lays its views out (the host
    // counts device pixels); until told, the application delegate's
    // window's.
    Rect keyWindowBounds() const override;
    void setKeyWindowBounds(const Rect& bounds) { m_keyWindowBounds = bounds; }

    // stageLoading: the stage view has loaded and the stage is not shown
    // yet, so the player's view is drawn at once.
    void updateLayout(bool stageLoading) override;
    // The layout the controller's state asks for; during a turn the whole
    // stage is drawn again.
    void updateLayout();
    void layoutSubviews() { updateLayout(); }
    // A turn's layout: the stage is laid out again and drawn whole.
    void layoutAfterTurn();

    // The colour around the stage (0xAARRGGBB): the main display list's
    // background once the player has one.
    uint32_t backgroundColor() const { return m_backgroundColor; }
    void syncBackgroundColor();
    void willReorient() { syncBackgroundColor(); }
    double contentScaleFactor() const { return m_contentScaleFactor; }
    bool canBecomeFirstResponder() const { return true; }

    // The stage's content size scaled to fit the key window in the process
    // orientation.
    Size bestStageSizeForStageViewFrame() const;
    // The stage view centred across a landscape key window.
    void centerStageView();

    // --- The stage view's delegate ---------------------------------------------------
    bool touchMayHover(const UITouch&) override { return false; }
    void touchDidHover(const UITouch&) override { }

private:
    // The key window's bounds; without the application's delegate,
    // fallback's size.
    static Rect delegateWindowBounds(const Rect& fallback);
    Size keyWindowSize() const;

    CTStandaloneViewController& m_controller;
    CTStageViewController m_stageViewController;
    Rect m_frame;
    Rect m_bounds;
    std::optional<Rect> m_keyWindowBounds;
    uint32_t m_backgroundColor = kInitialBackground;
    double m_contentScaleFactor = 1;
};
