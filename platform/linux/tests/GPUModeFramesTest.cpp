// A movie of shapes, a stroke, a gradient, a morph at ratio 0.5, a clip
// layer and a sprite drawn into through the drawing API and masked by a
// shape, played by the
// host session twice: in software and in GPU mode (render-engine code 3)
// on the system's GL driver. The GPU frame comes from the renderer through
// the GPU display context, and agrees with the software frame within 2
// per channel away from outlines. A second run draws the square through a
// colour-matrix filter and the lens in blend mode multiply, both through
// the renderer's layers.
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "player/display/BlendMode.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/input/View.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/software/filters/FilterList.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/Pixel.h"
#include "render/software/surfaces/DisplayContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int32_t kShapesMovieWidth = 220;
constexpr int32_t kShapesMovieHeight = 120;

SObject* firstSprite(SObject* node)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->characterType() == CharacterDefinition::kSprite)
            return child;
        if (SObject* found = firstSprite(child))
            return found;
    }
    return nullptr;
}

SObject* atDepth(SObject* parent, int32_t depth)
{
    for (SObject* child = parent->firstChild(); child; child = child->nextSibling())
        if (child->depth == depth)
            return child;
    return nullptr;
}

// A filled outline of lines and a curve with a thin dark stroke.
void drawInto(SObject* sprite)
{
    VectorDrawing* drawing = sprite->ensureVectorDrawing();
    drawing->lineStyle(sprite, 2, 0x101010, false, 0, 3, 100);
    drawing->beginFill(sprite, 0xC03070, false, 100);
    drawing->moveTo(sprite, 0, 0);
    drawing->lineTo(sprite, 800, 200);
    drawing->curveTo(sprite, 1000, 800, 600, 1200);
    drawing->lineTo(sprite, 0, 1000);
    drawing->lineTo(sprite, 0, 0);
    drawing->endFill(sprite);
}

// The square drawn through a colour matrix that exchanges red and blue,
// the gradient lens (opaque) in blend mode multiply.
void filterAndBlend(CorePlayer* player)
{
    SObject* top = player->mainDisplayList()->top();
    SObject* square = top ? firstSprite(top) : nullptr;
    square = square ? atDepth(square->parent(), 1) : nullptr;
    SObject* lens = square ? atDepth(square->parent(), 2) : nullptr;
    ASSERT_NE(square, nullptr);
    ASSERT_NE(lens, nullptr);
    auto* matrix = new SColorMatrixFilter();
    const float swap[20] = { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 };
    std::copy(swap, swap + 20, matrix->matrix);
    matrix->prepareColorMatrix();
    RenderTarget* own = square->ensureOwnTarget(player);
    own->filters = new FilterList();
    own->filters->append(matrix);
    own->requestedReasons |= RenderTarget::kHasFilters;
    own->stateFlags |= RenderTarget::kTargetChanged;
    square->invalidate(SObject::kContentChanged);
    if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed(); cached && cached->filtersChanged)
        cached->filtersChanged(square, player);
    lens->setBlendMode(kBlendMultiply);
    lens->invalidate(SObject::kContentChanged);
}

struct Frame {
    std::vector<uint32_t> pixels;
    int32_t contextKind = -1;
    int32_t rasterScale = 0;
};

Frame play(bool gpu, int32_t quality, bool filtered = false)
{
    Frame frame;
    CTAppDescriptor descriptor;
    if (gpu) {
        descriptor.makeRoot("application").add("initialWindow").add("renderMode", "gpu");
        CTAppDescriptor::setActive(&descriptor);
    }
    HostSession session;
    const bool opened = session.open(VH_GPU_SHAPES_MOVIE, nullptr);
    CTAppDescriptor::setActive(nullptr);
    EXPECT_TRUE(opened) << session.error();
    if (!opened)
        return frame;
    // The quality sets the raster scale the tree's matrices carry.
    session.player()->setQuality(quality);
    View::resize(*session.player()->mainDisplayList(), View::kScheduleRedraw);
    session.runFrame();
    SObject* sprite = firstSprite(session.player()->mainDisplayList()->top());
    EXPECT_NE(sprite, nullptr);
    if (sprite) {
        drawInto(sprite);
        SObject* mask = atDepth(sprite->parent(), 8);
        EXPECT_NE(mask, nullptr);
        if (mask) {
            EXPECT_EQ(sprite->setMask(mask), 1);
        }
    }
    if (filtered)
        filterAndBlend(session.player());
    session.runFrame();
    if (DisplayContext* context = session.view().displayContext())
        frame.contextKind = DisplayContextEntry::get()->getContextKind(context);
    frame.pixels = session.layer().presentedImage();
    frame.rasterScale = DisplayList::getRasterScale(session.player()->mainDisplayList(), nullptr);
    return frame;
}

int32_t channelDistance(uint32_t a, uint32_t b)
{
    int32_t most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)));
    return most;
}

// A pixel within one pixel of an outline in image: its neighbourhood is
// not of one colour. Sampling rules differ at outlines (the software raster
// without anti-aliasing samples pixel centres, the GPU covers what its
// triangles touch), so an outline in either frame counts.
bool nearOutline(const std::vector<uint32_t>& image, int32_t x, int32_t y)
{
    const uint32_t centre = image[size_t(y) * kShapesMovieWidth + size_t(x)];
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= kShapesMovieWidth || ny >= kShapesMovieHeight)
                continue;
            if (channelDistance(image[size_t(ny) * kShapesMovieWidth + size_t(nx)], centre) > 2)
                return true;
        }
    return false;
}

// Pixels that differ by more than 2 away from outlines in either frame.
int32_t unlikePixels(const Frame& gpu, const Frame& software)
{
    int32_t unlike = 0;
    for (int32_t y = 0; y < kShapesMovieHeight; ++y)
        for (int32_t x = 0; x < kShapesMovieWidth; ++x) {
            const size_t at = size_t(y) * kShapesMovieWidth + size_t(x);
            if (channelDistance(gpu.pixels[at], software.pixels[at]) > 2
                && !nearOutline(software.pixels, x, y) && !nearOutline(gpu.pixels, x, y)) {
                if (unlike < 8)
                    ADD_FAILURE() << "unlike at " << x << "," << y << ": " << std::hex << gpu.pixels[at]
                                  << " against " << software.pixels[at];
                ++unlike;
            }
        }
    return unlike;
}

struct Probe {
    const char* name;
    int32_t x, y;
    uint32_t rgb;
};

// What each piece shows inside it, in both frames.
void expectColours(const Frame& gpu, const Frame& software, std::initializer_list<Probe> probes)
{
    for (const Probe& c : probes) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(channelDistance(software.pixels[size_t(c.y) * kShapesMovieWidth + size_t(c.x)], c.rgb), 2);
        EXPECT_LE(channelDistance(gpu.pixels[size_t(c.y) * kShapesMovieWidth + size_t(c.x)], c.rgb), 2);
    }
}

void expectAgreement(int32_t quality)
{
    const Frame software = play(false, quality);
    const Frame gpu = play(true, quality);
    EXPECT_EQ(gpu.rasterScale, software.rasterScale);
    EXPECT_EQ(software.contextKind, int32_t(DisplayContext::kSoftware));
    EXPECT_EQ(gpu.contextKind, int32_t(DisplayContext::kGPU));
    ASSERT_EQ(software.pixels.size(), size_t(kShapesMovieWidth * kShapesMovieHeight));
    ASSERT_EQ(gpu.pixels.size(), software.pixels.size());

    expectColours(gpu, software,
        {
            { "the square's fill", 30, 30, 0x2080F0 },
            { "the square's mitred outline", 10, 10, 0x203040 },
            { "the morph halfway from red to blue", 37, 92, 0x800080 },
            { "the clipped rectangle inside the clip", 120, 100, 0x20A050 },
            { "the clipped rectangle outside the clip", 88, 85, 0xF0E8D8 },
            { "the drawing's fill inside its mask", 185, 50, 0xC03070 },
            { "the drawing's fill outside its mask", 170, 30, 0xF0E8D8 },
            { "the background", 200, 110, 0xF0E8D8 },
        });
    EXPECT_EQ(unlikePixels(gpu, software), 0);
}

TEST(GPUModeFramesTest, AGPUModeFrameAgreesWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    for (int32_t quality : { int32_t(CorePlayer::kQualityLow), int32_t(CorePlayer::kQualityMedium),
             int32_t(CorePlayer::kQualityHigh) }) {
        SCOPED_TRACE(quality);
        expectAgreement(quality);
    }
}

TEST(GPUModeFramesTest, AFilteredNodeAndAMultipliedNodeAgreeWithTheSoftwareFrame)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const Frame software = play(false, CorePlayer::kQualityHigh, true);
    const Frame gpu = play(true, CorePlayer::kQualityHigh, true);
    ASSERT_EQ(software.pixels.size(), size_t(kShapesMovieWidth * kShapesMovieHeight));
    ASSERT_EQ(gpu.pixels.size(), software.pixels.size());
    expectColours(gpu, software,
        {
            { "the square's fill, red and blue exchanged", 30, 30, 0xF08020 },
            { "the square's outline, red and blue exchanged", 10, 10, 0x403020 },
        });
    // The software walk has no blend layers yet: the lens is held to the
    // software multiply of its plain colour over the background.
    const Frame plain = play(false, CorePlayer::kQualityHigh);
    for (const auto& [x, y] : { std::pair { 110, 40 }, std::pair { 90, 20 }, std::pair { 130, 45 } }) {
        const size_t at = size_t(y) * kShapesMovieWidth + size_t(x);
        const uint32_t multiplied = packPixel(
            blendPixel(unpackPixel(plain.pixels[at]), unpackPixel(0xFFF0E8D8), kBlendMultiply, nullptr));
        EXPECT_LE(channelDistance(gpu.pixels[at], multiplied), 2)
            << x << "," << y << ": " << std::hex << gpu.pixels[at] << " against " << multiplied;
    }
    EXPECT_EQ(unlikePixels(gpu, software), 0);
}

} // namespace
