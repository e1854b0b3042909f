// platform/linux/HostViewClient.h
//
// HostViewClient: the Linux host's side of a view. Its window and screen
// stand in for the device's (design: the host layer answers what the
// device would): the client rectangle is the window's, the fit rectangle
// the screen's. It makes software display contexts whose frames go to the
// headless presenter (always: the screenshots) and to the window's when
// there is one; no GPU context exists yet, so GPU requests are refused and
// the view falls back to software.
#pragma once

#include "platform/linux/HeadlessPresenter.h"
#include "player/input/ViewClient.h"

class WindowPresenter;

class HostViewClient final : public ViewClient, private SoftwareDisplayContext::Presenter {
public:
    // A window of width x height on a screen of the same size.
    HostViewClient(int32_t width, int32_t height, WindowPresenter* window);

    DisplayContext* createDisplayContext(View& view, bool useGPU, int32_t modeIndex, const int32_t size[2],
        const int32_t pixelSize[2]) override;
    bool canDraw() override { return m_visible; }
    // A hidden or minimised window shows nothing: the player skips it.
    void setVisible(bool visible) { m_visible = visible; }

    HeadlessPresenter& headless() { return m_headless; }

private:
    void present(PixelSurface& surface, const std::vector<SurfaceRect>& rects) override;

    HeadlessPresenter m_headless;
    WindowPresenter* m_window;
    bool m_visible = true;
};
