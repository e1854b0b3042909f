// platform/ios/player/HeadlessDisplay.h
//
// HeadlessDisplay: the view client of a headless window. It shows nothing
// and makes no display context; the pixel surfaces its player draws
// bitmaps into are plain memory, except under the GL render modes ("gpu",
// "direct"), whose players make their surfaces on the GL device and get
// none here.
#pragma once

#include <memory>

#include "platform/ios/player/HeadlessWindow.h"
#include "player/input/ViewClient.h"

class HeadlessDisplay final : public ViewClient {
public:
    static constexpr int32_t kMaximumClip = 0x7FFFFFF;

    explicit HeadlessDisplay(std::unique_ptr<HeadlessWindow> window);

    HeadlessWindow& window() { return *m_window; }
    // The clip of a display without a screen: every edge at kMaximumClip.
    static SRECT getMaximumClip();
    PixelSurface* createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags) override;

private:
    std::unique_ptr<HeadlessWindow> m_window;
};
