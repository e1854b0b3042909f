// text/engine/input/StageViewPan.h
//
// The stage view's panning while the soft keyboard is up: the stage
// controller's scrollRectIntoView moves the stage up just far enough that
// a rectangle (an editor's frame) shows inside the visible part of the
// view, and back to its place when both rectangles are the view's bounds.
// The offset is in screen points (negative: the stage moved up). Panning
// is off when the application descriptor's softKeyboardBehavior is
// "none"; the host sets it from the descriptor.
#pragma once

#include "text/engine/input/NativeTextView.h"

#include <functional>

class StageViewPan {
public:
    static StageViewPan& shared();

    bool panningEnabled() const { return m_panning; }
    void setPanningEnabled(bool enabled) { m_panning = enabled; }
    // The view's bounds in points (the screen's size).
    const NativeRect& bounds() const { return m_bounds; }
    void setBounds(const NativeRect& bounds) { m_bounds = bounds; }

    // Device pixels per point.
    double screenScale() const { return m_screenScale; }
    void setScreenScale(double scale) { m_screenScale = scale; }

    void scrollRectIntoView(const NativeRect& rect, const NativeRect& viewRect);
    double offset() const { return m_offset; }
    // The stage view's controller, when the shell has one: it moves the
    // stage, and the offset is where it put it. Null: the rule above.
    using Scroller = std::function<double(const NativeRect& rect, const NativeRect& viewRect)>;
    void setScroller(Scroller scroller) { m_scroller = std::move(scroller); }
    // The stage web view scrolled the stage itself: while it says so, the
    // controller takes no other request. Told to the controller, when the
    // shell has one.
    using WebViewScrolledSink = std::function<void(bool scrolled)>;
    void setWebViewScrolledSink(WebViewScrolledSink sink) { m_webViewScrolled = std::move(sink); }
    void setStageWebViewScrolled(bool scrolled)
    {
        if (m_webViewScrolled)
            m_webViewScrolled(scrolled);
    }

private:
    bool m_panning = true;
    NativeRect m_bounds { 0, 0, 320, 480 };
    double m_offset = 0;
    double m_screenScale = 1;
    Scroller m_scroller;
    WebViewScrolledSink m_webViewScrolled;
};
