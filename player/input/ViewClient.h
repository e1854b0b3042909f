// player/input/ViewClient.h
//
// ViewClient: the platform side of a view, which the host shell implements.
// This is its headless form: a window of fixed size (until the host
// reports a new one), never full screen unless told, whose fit rectangle
// (the screen a full-screen stage must fit) is fixed when it is made.
// Rectangles are in device pixels, right and bottom edges excluded, in
// SRECT's field order.
//
// The base makes no display context and no surface: a host's client
// overrides createDisplayContext with the contexts it can show. A view
// without a client of its own has a zero-sized base client, so it never
// makes a context or draws.
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>

class DisplayContext;
class MediaDecoder;
class PixelSurface;
class View;

class ViewClient {
public:
    // A client without a window.
    ViewClient();
    // A client of a window of width x height pixels whose fit rectangle is
    // the whole window.
    ViewClient(int32_t width, int32_t height);
    ViewClient(const SRECT& clientRect, const SRECT& fitRect);
    virtual ~ViewClient() = default;

    virtual bool isFullScreen() const { return m_fullScreen; }
    virtual void setFullScreen(bool on) { m_fullScreen = on; }
    // Full screen in which the keyboard may type (the I-beam shows).
    virtual bool isFullScreenInteractive() const { return isFullScreen() && fullScreenInteractive; }
    bool fullScreenInteractive = false;

    // The pointer: the view tracks a press (capture) until its release; a
    // device without a mouse shows no cursor and captures nothing.
    virtual void captureMouse() { }
    virtual void releaseMouse() { }
    virtual bool showsCursor() const { return false; }
    // The platform's input method (View::commitIMEText): a client that
    // commits a composition itself handles it (imeCommit does the commit);
    // one that accepts a confirming character code takes that code as a
    // key of its own. Otherwise the view inserts the composition text.
    virtual bool imeHandles(uint32_t /*code*/) { return true; }
    virtual bool imeAccepts(uint32_t /*code*/) { return false; }
    virtual bool imeCommit() { return false; }
    // The device's soft keyboard: whether it has one, whether it shows
    // now, taking it away, and raising it for the focused object (true
    // when it shows).
    // The platform's native text input, switched as the focused field's
    // type changes; a client without one reports it on and ignores the
    // switch.
    virtual bool isTextInputEnabled() { return true; }
    virtual void setTextInputEnabled(bool /*on*/) { }
    // The input method's conversion mode and composition; this platform's
    // text input has no input method the player drives, so nothing changes.
    virtual const char* imeConversionMode() { return "ALPHANUMERIC_HALF"; }
    virtual bool setImeConversionMode(const char* /*mode*/) { return false; }
    virtual bool setImeCompositionString(const char* /*text*/) { return false; }
    virtual bool imeDoConversion() { return false; }
    virtual bool softKeyboardAvailable() { return false; }
    virtual bool softKeyboardShown() { return false; }
    virtual void hideSoftKeyboard() { }
    virtual bool showSoftKeyboard() { return false; }

    virtual SRECT getFitRect() const { return m_fitRect; }
    virtual SRECT getClientRect() const { return m_clientRect; }
    // The rectangle a new display surface takes: the client's.
    virtual SRECT getWindowRect() const { return m_clientRect; }
    // The host's window changed size (a resize or a rotation).
    void setClientRect(const SRECT& rect) { m_clientRect = rect; }
    void setFitRect(const SRECT& rect) { m_fitRect = rect; }

    // Whether the window can show a frame now (false while hidden or
    // minimised: the frame driver skips the view).
    virtual bool canDraw() { return true; }
    virtual bool endDraw() { return true; }
    // A client that paints the view on its own.
    virtual bool drawsItself() { return false; }
    virtual void drawItself() { }
    virtual void beginPaint() { }
    // Paints a rectangle of the list without a display context.
    virtual void paintWhole(const SRECT&) { }
    // Asks the platform to redraw a rectangle.
    virtual void invalidateRect(const SRECT&) { }
    // A display context for view: GPU or software, in render mode
    // modeIndex, of size (and pixelSize in full screen); null when this
    // client cannot make one. The view owns the result.
    virtual DisplayContext* createDisplayContext(
        View& view, bool useGPU, int32_t modeIndex, const int32_t size[2], const int32_t pixelSize[2]);
    // A pixel surface when the view has no display context; owned by the
    // caller.
    virtual PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags);
    // A video decoder of codec when no display context gives one; null
    // when the platform has none. Owned by the caller.
    virtual MediaDecoder* createVideoDecoder(int32_t /*codec*/) { return nullptr; }

private:
    SRECT m_clientRect;
    SRECT m_fitRect;
    bool m_fullScreen = false;
};
