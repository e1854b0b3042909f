// player/input/ViewClient.cpp
#include "player/input/ViewClient.h"

namespace {

SRECT windowOf(int32_t width, int32_t height)
{
    // Horizontal edges come before vertical ones: 640 by 480 gives { 0, 640, 0, 480 }.
    return SRECT { 0, width, 0, height };
}

} // namespace

ViewClient::ViewClient()
    : ViewClient(0, 0)
{
}

// The two rectangles start equal but are separate copies, so a later setClientRect leaves the fit
// rectangle unchanged.
ViewClient::ViewClient(int32_t width, int32_t height)
    : ViewClient(windowOf(width, height), windowOf(width, height))
{
}

ViewClient::ViewClient(const SRECT& clientRect, const SRECT& fitRect)
    : m_clientRect(clientRect)
    , m_fitRect(fitRect)
{
}

DisplayContext* ViewClient::createDisplayContext(View&, bool, int32_t, const int32_t[2], const int32_t[2])
{
    return nullptr;
}

// Fails whatever the size or format, so callers must handle null.
PixelSurface* ViewClient::createPixelSurface(int32_t, int32_t, int32_t, uint32_t)
{
    return nullptr;
}
