// platform/linux/HostStageView.h: the device view the host's display list
// reports to the player: its bounds are the stage's size, from the movie's
// header as soon as it is read (the first frame's script asks for it) and
// the client's rectangle once the session has sized it (resizes follow).
#pragma once

#include "platform/ios/PlatformView.h"

#include <functional>

class HostStageView final : public PlatformView {
public:
    using SizeSource = std::function<void(double& width, double& height)>;
    explicit HostStageView(SizeSource size)
        : m_size(std::move(size))
    {
    }

    Bounds bounds() const override
    {
        Bounds b;
        m_size(b.width, b.height);
        return b;
    }
    // The device's view fills its screen.
    bool isFullScreen() const override { return true; }
    void didLoad() override { ++m_loads; }
    // How often the player said its content loaded (once, on its first tick).
    int loads() const { return m_loads; }

private:
    SizeSource m_size;
    int m_loads = 0;
};
