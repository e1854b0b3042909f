// platform/ios/app/CTStageViewController.h
//
// CTStageViewController: the controller of the stage view, whose one piece
// of behaviour is scrolling. When a native text field over the stage (an
// edited field's or a StageText's) would be hidden by the soft keyboard,
// the whole stage view moves up so that the field's rectangle shows inside
// the visible part: centred there, never below its unscrolled place and
// never further than the view's height less the visible height; a field
// already inside needs no move, and the stage goes back. While the stage
// web view has scrolled the stage itself no request does anything.
//
// The move is the view's transform, a vertical translation in points
// (negative: up), animated to; animations end at once here, so a request
// made while one runs only changes where the next one goes, and the last
// request wins.
#pragma once

#include "platform/ios/input/CTStageView.h"

#include <cstdint>
#include <memory>

class CTStageViewController {
public:
    using Rect = CTStageView::Rect;

    // The stage view, made as the view loads with the frame given (the key
    // window's bounds), its display timer running; nothing is scrolled or
    // moving then. A second load keeps the view.
    void loadView(const Rect& frame);
    CTStageView* view() const { return m_view.get(); }

    // The stage view's bounds height, in points.
    void setViewHeight(double height) { m_viewHeight = height; }
    double viewHeight() const { return m_viewHeight; }

    // field and visible: rectangles in the stage view's coordinates.
    void scrollRectIntoView(const Rect& field, const Rect& visible);
    // How far the stage moves up for field to show inside visible.
    static double shiftFor(const Rect& field, const Rect& visible, double viewHeight);

    // The view's vertical translation (and the stage video view's, which
    // moves with it).
    double translationY() const { return m_translationY; }
    double pendingTranslationY() const { return m_pendingTranslationY; }
    bool isTextFieldTransforming() const { return m_transforming; }
    // Animations started so far.
    int32_t animations() const { return m_animations; }

    bool stageWebViewScrolled() const { return m_stageWebViewScrolled; }
    void setStageWebViewScrolled(bool value) { m_stageWebViewScrolled = value; }

private:
    void animateTo(double translationY);

    std::unique_ptr<CTStageView> m_view;
    void animationDidStop();

    double m_viewHeight = 0;
    double m_translationY = 0;
    double m_pendingTranslationY = 0;
    bool m_transforming = false;
    bool m_stageWebViewScrolled = false;
    int32_t m_animations = 0;
};
