// A movie made by the movie tool (movies/two-frames.qmvd) played by the
// host session and saved frame by frame as PNG: its rectangles come out
// exact, its curved gradient shape agrees with cairo filling the same
// path, and its second frame, repainted from the dirty rectangles only,
// equals a full redraw of the same frame bit for bit.
#include "platform/linux/HostSession.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/device/display/GLTextureSurface.h"

#include "platform/ios/player/CTPlayer.h"
#include "player/display/tests/records/CairoReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr int32_t kMovieStageWidth = 200;
constexpr int32_t kMovieStageHeight = 150;
constexpr uint32_t kBackground = 0x336699;
constexpr uint32_t kMovieOrange = 0xFF8800;
constexpr uint32_t kGreen = 0x00AA00;
constexpr uint32_t kPurple = 0x8822CC;
constexpr uint32_t kViolet = 0x2200CC;

// The blob of the movie's shape 3.
const cairoreference::QuadOutline kBlob { 2400, 600,
    { { 3400, 600, 3400, 1600 }, { 3400, 2300, 2400, 2300 }, { 1400, 2300, 1600, 1600 },
        { 1400, 600, 2400, 600 } } };

// The blob and its gradient as cairo draws them over the background.
std::vector<uint32_t> cairoBlob()
{
    cairo_surface_t* image
        = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kMovieStageWidth, kMovieStageHeight);
    cairo_t* cr = cairo_create(image);
    const auto channel = [](uint32_t rgb, int shift) { return double((rgb >> shift) & 0xFF) / 255; };
    cairo_set_source_rgb(cr, channel(kBackground, 16), channel(kBackground, 8), channel(kBackground, 0));
    cairo_paint(cr);
    cairoreference::addOutlinePath(cr, kBlob);
    // The gradient runs across the blob's width, 70 to 170 pixels.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(70, 0, 170, 0);
    cairo_pattern_add_color_stop_rgb(
        gradient, 0, channel(kMovieOrange, 16), channel(kMovieOrange, 8), channel(kMovieOrange, 0));
    cairo_pattern_add_color_stop_rgb(
        gradient, 1, channel(kViolet, 16), channel(kViolet, 8), channel(kViolet, 0));
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    std::vector<uint32_t> out = cairoreference::pixelsOf(image);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return out;
}

class MovieFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = "/tmp/vh-movie-frames-" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir);
        ASSERT_TRUE(m_session.open(VH_TWO_FRAMES_MOVIE, nullptr)) << m_session.error();
        // High quality: 4 x 4 sub-pixels, the anti-aliasing cairo is
        // closest to.
        CTPlayer* player = m_session.player();
        player->setQuality(CorePlayer::kQualityHigh);
        View::resize(*player->mainDisplayList(), View::kScheduleRedraw);
        ASSERT_EQ(m_session.stageWidth(), kMovieStageWidth);
        ASSERT_EQ(m_session.stageHeight(), kMovieStageHeight);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The stage as it is now, saved as PNG and read back.
    PngImage saved(const std::string& name)
    {
        PngImage image;
        PixelSurface* surface = m_session.surface();
        EXPECT_NE(surface, nullptr);
        if (!surface)
            return image;
        const std::string path = m_dir + "/" + name;
        EXPECT_TRUE(writeSurfacePng(*surface, path));
        EXPECT_TRUE(readPng(path, image));
        EXPECT_EQ(image.width, kMovieStageWidth);
        EXPECT_EQ(image.height, kMovieStageHeight);
        return image;
    }

    HostSession m_session;
    std::string m_dir;
};

struct Probe {
    int32_t x, y;
    uint32_t rgb;
};

void expectProbes(const PngImage& image, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        EXPECT_EQ(rgbAt(image, p.x, p.y), p.rgb);
    }
}

TEST_F(MovieFramesTest, RectanglesAreExactAndTheCurvedGradientAgreesWithCairo)
{
    m_session.runFrame();
    const PngImage frame = saved("frame-1.png");
    ASSERT_FALSE(frame.pixels.empty());
    // The corners of each rectangle and the pixels just outside them.
    expectProbes(frame,
        {
            { 10, 10, kMovieOrange },
            { 49, 39, kMovieOrange },
            { 9, 10, kBackground },
            { 50, 39, kBackground },
            { 10, 9, kBackground },
            { 49, 40, kBackground },
            { 175, 20, kGreen },
            { 194, 119, kGreen },
            { 174, 20, kBackground },
            { 195, 119, kBackground },
            { 194, 120, kBackground },
            { 10, 60, kPurple },
            { 29, 79, kPurple },
            { 30, 79, kBackground },
            { 0, 0, kBackground },
            { 199, 149, kBackground },
        });
    // The blob's box and a pixel around it: every channel close to cairo's,
    // on average much closer.
    const std::vector<uint32_t> reference = cairoBlob();
    const cairoreference::ChannelDistance distance = cairoreference::channelDistance(
        1400 / 20 - 1, 3400 / 20 + 1, 600 / 20 - 1, 2300 / 20 + 1,
        [&frame](int32_t x, int32_t y) { return rgbAt(frame, x, y); },
        [&reference](int32_t x, int32_t y) { return reference[size_t(y) * kMovieStageWidth + size_t(x)]; });
    EXPECT_LE(distance.worst, 36);
    EXPECT_LT(distance.mean, 1.0);
}

TEST_F(MovieFramesTest, TheSecondFrameRepaintedFromItsDirtyRectanglesEqualsAFullRedraw)
{
    m_session.runFrame();
    const PngImage first = saved("frame-1.png");
    // Only what the sprite left and reached is painted: a marked pixel in a
    // corner nothing moves over keeps its mark through the frame.
    PixelSurface* surface = m_session.surface();
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->lock(nullptr));
    uint32_t* corner = reinterpret_cast<uint32_t*>(surface->getPixels());
    const uint32_t kept = *corner;
    *corner = 0xFF123456u;
    surface->unlock();
    m_session.runFrame();
    ASSERT_TRUE(surface->lock(nullptr));
    EXPECT_EQ(*corner, 0xFF123456u) << "the corner was repainted";
    *corner = kept;
    surface->unlock();
    const PngImage second = saved("frame-2.png");
    ASSERT_FALSE(second.pixels.empty());
    expectProbes(second,
        { { 15, 65, kBackground }, { 29, 79, kBackground }, { 100, 60, kPurple }, { 119, 79, kPurple },
            { 10, 10, kMovieOrange } });
    EXPECT_NE(second.pixels, first.pixels);

    DisplayList* list = m_session.player()->mainDisplayList();
    list->invalidateAll();
    list->render();
    const PngImage whole = saved("frame-2-whole.png");
    EXPECT_TRUE(whole.pixels == second.pixels) << "the repaint differs from a full redraw";
}

} // namespace

namespace {

// The stage layer's last presented image after each frame, the player in
// the given render mode (its engine's main GL context made before the view
// asks for a display context), with the root surface's flags and, in
// direct mode, the rows uploaded after each frame.
struct Presented {
    std::vector<std::vector<uint32_t>> images;
    std::vector<int64_t> uploadedRows;
    uint32_t rootFlags = 0;
};

Presented presentedFrames(int32_t renderMode, int32_t engine, int32_t frames)
{
    HostSession session;
    Presented out;
    EXPECT_TRUE(session.open(VH_TWO_FRAMES_MOVIE, nullptr)) << session.error();
    CTPlayer* player = session.player();
    player->createMainContext(engine);
    player->setRenderMode(renderMode);
    player->setQuality(CorePlayer::kQualityHigh);
    View::resize(*player->mainDisplayList(), View::kScheduleRedraw);
    for (int32_t i = 0; i < frames; ++i) {
        session.runFrame();
        out.images.push_back(session.layer().presentedImage());
        PixelSurface* root = session.surface();
        out.rootFlags = root ? root->flags() : 0;
        if (auto* back = dynamic_cast<DirectBackBufferSurface*>(root))
            out.uploadedRows.push_back(back->uploadedRows());
    }
    return out;
}

TEST(MovieFramesDirectTest, DirectModeFramesEqualTheSoftwareModesAndUploadOnlyChangedRows)
{
    const Presented software = presentedFrames(CorePlayer::kRenderCpu, 1, 2);
    const Presented direct = presentedFrames(CorePlayer::kRenderDirect, 4, 2);
    // The direct back buffer, not a software fallback.
    EXPECT_EQ(direct.rootFlags, 0x4840u);
    EXPECT_NE(software.rootFlags, direct.rootFlags);
    ASSERT_EQ(direct.images.size(), software.images.size());
    for (size_t i = 0; i < direct.images.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(direct.images[i].size(), size_t(kMovieStageWidth * kMovieStageHeight));
        EXPECT_TRUE(direct.images[i] == software.images[i]) << "frame " << i + 1 << " differs";
    }
    EXPECT_NE(direct.images[0], direct.images[1]);
    // The first frame uploads every row, the second only the rows the
    // moving sprite changed.
    ASSERT_EQ(direct.uploadedRows.size(), 2u);
    EXPECT_EQ(direct.uploadedRows[0], kMovieStageHeight);
    const int64_t second = direct.uploadedRows[1] - direct.uploadedRows[0];
    EXPECT_GT(second, 0);
    EXPECT_LT(second, kMovieStageHeight);
}

} // namespace
