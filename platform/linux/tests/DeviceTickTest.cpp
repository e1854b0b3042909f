// The session's frames as the device makes them: each comes from the timer
// glue's tick, which the display timer runs while the movie plays, on the
// device the shell stands in for; each equals the same frame repainted
// whole, and the stage view hears its content loaded once.
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/core/PixelSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> pixelsOf(PixelSurface& surface)
{
    std::vector<uint8_t> out;
    if (!surface.lock(nullptr))
        return out;
    const size_t row = size_t(surface.width()) * 4;
    for (int32_t y = 0; y < surface.height(); ++y) {
        const uint8_t* at = surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes();
        out.insert(out.end(), at, at + row);
    }
    surface.unlock();
    return out;
}

TEST(DeviceTickTest, FramesComeFromTheDisplayTimersTickAndEqualAWholeRepaint)
{
    const DeviceDescription saved = PlatformCapabilities::device();
    DeviceDescription phone = saved;
    phone.model = "iPhone10,3";
    phone.windowWidth = 375;
    phone.windowHeight = 667;
    phone.systemVersion = "12.0";
    PlatformCapabilities::setDevice(phone);
    {
        HostSession session;
        ASSERT_TRUE(session.open(VH_TWO_FRAMES_MOVIE, nullptr)) << session.error();
        CTPlayer* player = session.player();
        for (int frame = 1; frame <= 4; ++frame) {
            SCOPED_TRACE(frame);
            session.runFrame();
            ASSERT_TRUE(player->isPlaying());
            PixelSurface* surface = session.surface();
            ASSERT_NE(surface, nullptr);
            const std::vector<uint8_t> shown = pixelsOf(*surface);
            DisplayList* list = player->mainDisplayList();
            list->invalidateAll();
            list->render();
            EXPECT_TRUE(pixelsOf(*surface) == shown) << "the frame differs from a whole repaint";
        }
        // The first tick shows the frame the movie reached as it loaded.
        EXPECT_EQ(player->frameCount(), 3);
        EXPECT_EQ(session.stageView()->loads(), 1);
    }
    PlatformCapabilities::setDevice(saved);
}

} // namespace
