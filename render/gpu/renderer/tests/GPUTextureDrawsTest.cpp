// Drawing into renderer textures through texture targets on the system's
// driver: a filled rectangle and a copied texture land on the rows and
// columns they name, a texture holding red and blue swapped takes its
// colour swapped, a lowered size limit scales the rectangle, and the
// target cycles through the pool of texture targets.
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <memory>
#include <vector>

namespace rendertest {
namespace {

// R, G, B, A bytes of one pixel.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

class GPUTextureDrawsTest : public RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
    }
    void TearDown() override
    {
        for (auto& texture : textures)
            texture->releaseTexture(*renderer, false);
        textures.clear();
        RendererFixture::TearDown();
    }
    // A texture of the format filled with one pixel's bytes.
    GPUTexture* texture(int32_t width, int32_t height, int32_t format, Rgba fill)
    {
        textures.emplace_back(renderer->createTexture(this));
        GPUTexture* t = textures.back().get();
        EXPECT_TRUE(t->allocate(*renderer, width, height, format));
        std::vector<Rgba> pixels(size_t(width) * size_t(height), fill);
        EXPECT_TRUE(t->upload(*renderer, 0, 0, width, height, pixels.data(), uint32_t(width * 4), format));
        return t;
    }
    // The allocated level's bytes, first row first.
    std::vector<Rgba> read(GPUTexture* t)
    {
        GLuint framebuffer = 0;
        gl().glGenFramebuffers(1, &framebuffer);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->getName(), 0);
        std::vector<Rgba> out(size_t(t->allocatedWidth()) * size_t(t->allocatedHeight()));
        gl().glReadPixels(
            0, 0, t->allocatedWidth(), t->allocatedHeight(), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl().glDeleteFramebuffers(1, &framebuffer);
        return out;
    }
    std::vector<std::unique_ptr<GPUTexture>> textures;
};

constexpr Rgba kGrey { 0x40, 0x40, 0x40, 0xFF };

TEST_F(GPUTextureDrawsTest, AFilledRectangleLandsOnTheRowsItNames)
{
    struct Case {
        const char* name;
        int32_t limit, width, height, format;
        SRECT rect;
        uint32_t colour;
        // The allocated pixels the fill covers, and what they hold.
        SRECT covered;
        Rgba expected;
    };
    const Case cases[] = {
        { "rgba", 0, 8, 8, kFormatRGBA, { 2, 6, 1, 3 }, 0xFF102030, { 2, 6, 1, 3 },
            { 0x10, 0x20, 0x30, 0xFF } },
        // Blue, green, red, alpha bytes in a texture that cannot say so:
        // the colour goes in swapped, so the bytes read B, G, R, A.
        { "swapped", 0, 8, 8, kFormatBGRA, { 0, 8, 5, 8 }, 0x80102030, { 0, 8, 5, 8 },
            { 0x30, 0x20, 0x10, 0x80 } },
        // A texture allocated at half its width takes the rectangle halved.
        { "lowered", 2048, 4096, 4, kFormatRGBA, { 100, 150, 1, 4 }, 0xFFFFFFFF, { 50, 75, 1, 4 },
            { 0xFF, 0xFF, 0xFF, 0xFF } },
    };
    for (const Case& c : cases) {
        context.caps.textureSizeLimit = c.limit;
        remake();
        GPUTexture* t = texture(c.width, c.height, c.format, kGrey);
        ASSERT_TRUE(t->fillRect(*renderer, c.rect, c.colour)) << c.name;
        const std::vector<Rgba> got = read(t);
        const int32_t w = t->allocatedWidth();
        for (int32_t y = 0; y < t->allocatedHeight(); ++y)
            for (int32_t x = 0; x < w; ++x) {
                const bool in
                    = x >= c.covered.xmin && x < c.covered.xmax && y >= c.covered.ymin && y < c.covered.ymax;
                const Rgba p = got[size_t(y) * size_t(w) + size_t(x)];
                EXPECT_TRUE(p == (in ? c.expected : kGrey))
                    << c.name << " at " << x << ", " << y << ": " << int(p.r) << " " << int(p.g) << " "
                    << int(p.b) << " " << int(p.a);
            }
        // The target went back to the pool of texture targets; no layer
        // target was made.
        EXPECT_EQ(renderer->targetPool(OffscreenTarget::kTextureTarget).size(), 1u) << c.name;
        EXPECT_TRUE(renderer->targetPool(OffscreenTarget::kLayerTarget).empty()) << c.name;
        textures.back()->releaseTexture(*renderer, false);
        textures.pop_back();
    }
}

TEST_F(GPUTextureDrawsTest, ACopiedTextureKeepsItsRowsUpright)
{
    // Four source rows of four colours.
    textures.emplace_back(renderer->createTexture(this));
    GPUTexture* source = textures.back().get();
    ASSERT_TRUE(source->allocate(*renderer, 4, 4, kFormatRGBA));
    const Rgba rows[4]
        = { { 0xFF, 0, 0, 0xFF }, { 0, 0xFF, 0, 0xFF }, { 0, 0, 0xFF, 0xFF }, { 0xFF, 0xFF, 0, 0xFF } };
    std::vector<Rgba> pixels;
    for (const Rgba& row : rows)
        pixels.insert(pixels.end(), 4, row);
    ASSERT_TRUE(source->upload(*renderer, 0, 0, 4, 4, pixels.data(), 16, kFormatRGBA));
    GPUTexture* destination = texture(8, 8, kFormatRGBA, kGrey);
    // Source rows 1 and 2 onto destination rows 5 and 6, columns 2 to 5.
    ASSERT_TRUE(destination->copyFrom(*renderer, source, { 0, 4, 1, 3 }, { 2, 6, 5, 7 }, kBlendNormal));
    const std::vector<Rgba> got = read(destination);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 6 && y >= 5 && y < 7;
            const Rgba expected = in ? rows[y - 4] : kGrey;
            const Rgba p = got[size_t(y) * 8 + size_t(x)];
            EXPECT_TRUE(p == expected) << x << ", " << y << ": " << int(p.r) << " " << int(p.g) << " "
                                       << int(p.b) << " " << int(p.a);
        }
    // A second draw reuses the pooled target.
    const int32_t made = context.offscreenMade;
    ASSERT_TRUE(destination->fillRect(*renderer, { 0, 1, 0, 1 }, 0xFF000000));
    EXPECT_EQ(context.offscreenMade, made);
}

TEST_F(GPUTextureDrawsTest, WithoutStorageOrABindableTargetNothingIsDrawn)
{
    textures.emplace_back(renderer->createTexture(this));
    GPUTexture* empty = textures.back().get();
    EXPECT_FALSE(empty->fillRect(*renderer, { 0, 1, 0, 1 }, 0xFFFFFFFF));
    EXPECT_FALSE(empty->copyFrom(*renderer, empty, { 0, 1, 0, 1 }, { 0, 1, 0, 1 }, kBlendNormal));
    EXPECT_EQ(context.offscreenMade, 0);

    GPUTexture* t = texture(4, 4, kFormatRGBA, kGrey);
    EXPECT_FALSE(t->copyFrom(*renderer, nullptr, { 0, 1, 0, 1 }, { 0, 1, 0, 1 }, kBlendNormal));
    // Read and drawn at once is undefined in GL: refused.
    EXPECT_FALSE(t->copyFrom(*renderer, t, { 0, 1, 0, 1 }, { 2, 3, 2, 3 }, kBlendNormal));
    EXPECT_EQ(context.offscreenMade, 0);
    auto* broken = new TestOffscreenTarget();
    broken->kind = OffscreenTarget::kTextureTarget;
    broken->bindFails = true;
    renderer->returnTarget(broken);
    EXPECT_FALSE(t->fillRect(*renderer, { 0, 4, 0, 4 }, 0xFFFFFFFF));
    EXPECT_EQ(renderer->currentTarget(), nullptr);
    ASSERT_EQ(renderer->targetPool(OffscreenTarget::kTextureTarget).size(), 1u);
    EXPECT_EQ(renderer->targetPool(OffscreenTarget::kTextureTarget)[0], broken);
    EXPECT_TRUE(read(t)[0] == kGrey);
}

} // namespace
} // namespace rendertest
