// A session on the demo movie: the view gets a software context of the
// stage's size, the first frame shows the movie's frame 0 and is
// presented whole, and a window resize gives a new surface painted whole.
#include "platform/linux/HostSession.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/PngWriter.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"

#include "platform/ios/player/CTPlayer.h"

#include <gtest/gtest.h>

namespace {

uint32_t pixelAt(PixelSurface& surface, int32_t x, int32_t y)
{
    EXPECT_TRUE(surface.lock(nullptr));
    const uint32_t value
        = reinterpret_cast<const uint32_t*>(surface.getPixels() + ptrdiff_t(y) * surface.getRowBytes())[x];
    surface.unlock();
    return value;
}

TEST(HostSessionTest, TheDemoMoviesFramesArePaintedAndPresented)
{
    HostSession session;
    ASSERT_TRUE(session.open(VH_DEMO_MOVIE, nullptr)) << session.error();
    EXPECT_EQ(session.stageWidth(), 320);
    EXPECT_EQ(session.stageHeight(), 240);
    session.runFrame();
    PixelSurface* surface = session.surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width(), 320);
    HeadlessPresenter& headless = session.client().headless();
    EXPECT_EQ(headless.presents(), 1);
    ASSERT_EQ(headless.lastRects().size(), 1u);
    EXPECT_EQ(headless.lastRects()[0].xmax, 320) << "the first frame is shown whole";
    EXPECT_EQ(headless.surface(), surface);

    // Frame 0 as the movie has it: its background, the cone and the scoop
    // above it (lifted by two pixels a frame from then on).
    EXPECT_EQ(pixelAt(*surface, 0, 0) & 0xFFFFFFu, 0xF6D8E3u);
    EXPECT_EQ(pixelAt(*surface, 160, 150) & 0xFFFFFFu, 0xD9A05Bu);
    EXPECT_EQ(pixelAt(*surface, 160, 86) & 0xFFFFFFu, 0xF2779Au);
    EXPECT_EQ(pixelAt(*surface, 160, 84) & 0xFFFFFFu, 0xF6D8E3u);
    session.runFrame();
    EXPECT_EQ(pixelAt(*surface, 160, 84) & 0xFFFFFFu, 0xF2779Au) << "the scoop rose";

    session.resizeWindow(400, 300);
    session.runFrame();
    surface = session.surface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width(), 400);
    EXPECT_EQ(surface->height(), 300);
    EXPECT_EQ(pixelAt(*surface, 399, 299) & 0xFFFFFFu, 0xF6D8E3u) << "repainted whole";
    EXPECT_EQ(pixelAt(*surface, 200, 180) & 0xFFFFFFu, 0xD9A05Bu) << "the unscaled stage centred";
}

TEST(HostSessionTest, AMissingOrBrokenMovieIsRefusedWithOneLine)
{
    for (const char* path : { "/nonexistent/movie.qmv", "/etc/hostname", "/tmp" }) {
        SCOPED_TRACE(path);
        HostSession session;
        EXPECT_FALSE(session.open(path, nullptr));
        EXPECT_FALSE(session.error().empty());
        EXPECT_EQ(session.error().find('\n'), std::string::npos);
    }
}

} // namespace
