// player/input/ViewClient.h
//
// ViewClient: the platform side of a view, which the host shell implements.
// This is its headless form: a window of fixed size, never full screen
// unless told, whose fit rectangle (the area a full-screen stage must fit)
// is fixed when it is made. Rectangles are in device pixels, right and
// bottom edges excluded, in SRECT's field order.
#pragma once

#include "player/display/DisplayGeometry.h"

class ViewClient {
public:
    // A client of a window of width x height pixels whose fit rectangle is
    // the whole window.
    ViewClient(int32_t width, int32_t height);
    ViewClient(const SRECT& clientRect, const SRECT& fitRect);
    virtual ~ViewClient() = default;

    virtual bool isFullScreen() const { return m_fullScreen; }
    virtual void setFullScreen(bool on) { m_fullScreen = on; }
    virtual SRECT getFitRect() const { return m_fitRect; }
    virtual SRECT getClientRect() const { return m_clientRect; }

private:
    SRECT m_clientRect;
    SRECT m_fitRect;
    bool m_fullScreen = false;
};
