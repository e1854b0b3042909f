// Gradient ramps: the pixels they are built of, what makes two records
// share a ramp, the probing and the chained cache, and the lazy fill of
// the ramp texture on first bind.
#include "render/gpu/renderer/GPUGradientRamp.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/GPUFillStyles.h"

#include <array>
#include <set>

namespace rendertest {
namespace {

using Pixel = std::array<int, 4>;

// Stops are written here as (ratio, colour) pairs, while setStops takes two parallel arrays with
// the colours first. The fill is local, and the record is returned by value.
GradientRecord recordOf(std::initializer_list<std::pair<uint8_t, uint32_t>> stops, int type = 0)
{
    std::vector<uint8_t> ratios;
    std::vector<uint32_t> colours;
    for (auto [ratio, colour] : stops) {
        ratios.push_back(ratio);
        colours.push_back(colour);
    }
    GPUGradientFill fill(type);
    fill.setStops(uint32_t(ratios.size()), colours.data(), ratios.data());
    return GradientRecord::of(fill);
}

// A null transform means none. The result is 256 pixels of four channels in the order red, green,
// blue, alpha, which the expected values below follow.
std::array<Pixel, 256> build(const GradientRecord& record, const ColorTransform* transform = nullptr)
{
    uint8_t bytes[256 * 4];
    buildGradientRamp(record, transform, bytes);
    std::array<Pixel, 256> out;
    for (int i = 0; i < 256; ++i)
        out[size_t(i)] = { bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3] };
    return out;
}

TEST(GradientRampBuildTest, BlackToWhitePremultipliesWithAShift)
{
    const auto ramp = build(recordOf({ { 0, 0xFF000000 }, { 255, 0xFFFFFFFF } }));
    EXPECT_EQ(ramp[0], (Pixel { 0, 0, 0, 255 }));
    EXPECT_EQ(ramp[1], (Pixel { 0, 0, 0, 255 })) << "channel 1 before premultiplying: 1 x 255 >> 8 = 0";
    // Channel 128 before premultiplying: 128 x 255 >> 8 = 127.
    EXPECT_EQ(ramp[128], (Pixel { 127, 127, 127, 255 }));
    // The shift divides by 256 and not 255, so full white loses one step: 255 x 255 >> 8 = 254.
    // Alpha itself is not multiplied and stays 255.
    EXPECT_EQ(ramp[255], (Pixel { 254, 254, 254, 255 }));
}

TEST(GradientRampBuildTest, SegmentsAdvanceOneStopPerPixel)
{
    // Colours are 0xAARRGGBB, so kA is blue and kB red; at full alpha each comes out as 254 after
    // the shift.
    constexpr uint32_t kA = 0xFF0000FF;
    constexpr uint32_t kB = 0xFFFF0000;
    // Ratio 100 then 50: the second segment is empty, so A runs to 101.
    const auto backwards = build(recordOf({ { 100, kA }, { 50, kB } }));
    for (int i = 0; i <= 101; ++i)
        ASSERT_EQ(backwards[size_t(i)], (Pixel { 0, 0, 254, 255 })) << i;
    for (int i = 102; i < 256; ++i)
        ASSERT_EQ(backwards[size_t(i)], (Pixel { 254, 0, 0, 255 })) << i;

    // A single stop is constant; an alpha-0 stop is (0, 0, 0, 0) there.
    const auto single = build(recordOf({ { 128, 0xFF336699 } }));
    // Only constancy is checked, against the first pixel, so the stop's position at 128 must make
    // no difference on either side of it.
    for (const Pixel& p : single)
        ASSERT_EQ(p, single[0]);
    // The first stop has colour bits but alpha 0, and premultiplying takes them all to 0. Pixels
    // after it gain alpha on the way to the second stop, so only pixel 0 is checked.
    const auto clear = build(recordOf({ { 0, 0x00FF8040 }, { 255, 0xFFFFFFFF } }));
    EXPECT_EQ(clear[0], (Pixel { 0, 0, 0, 0 }));
}

TEST(GradientRampBuildTest, ColourTransformAndLinearLightApplyToTheStops)
{
    // Alpha becomes 255 x 128 >> 8 = 127, and red 0 + 255 = 255. The transform acts on the stops
    // before premultiplying, or red could not end up scaled by the new alpha.
    ColorTransform half;
    half.alphaMultiplier = 128;
    half.redOffset = 255;
    // Needed after the fields are set: a transform whose flags are 0 is treated as no transform.
    half.updateFlags();
    const auto ramp = build(recordOf({ { 0, 0xFF000000 }, { 255, 0xFF000000 } }), &half);
    // Equal stops: no interpolation; red 255 at alpha 127: 255 x 127 >> 8 = 126.
    EXPECT_EQ(ramp[77], (Pixel { 126, 0, 0, 127 }));

    GradientRecord linear = recordOf({ { 0, 0xFF000000 }, { 255, 0xFFFFFFFF } });
    // Set on the record itself. Half-way in linear light is about 188 in sRGB and 187 after
    // premultiplying, against 127 for the same pixel of the plain ramp; the bound of 180 leaves
    // room for rounding.
    linear.interpolation = 1;
    const auto light = build(linear);
    // Mid-way in linear light is brighter than mid-way in sRGB.
    EXPECT_GT(light[128][0], 180);
    EXPECT_EQ(light[255], (Pixel { 254, 254, 254, 255 }));
}

class GPUGradientRampCacheTest : public RendererFixture { };

TEST_F(GPUGradientRampCacheTest, TheDriversVendorProbesAndAFakedOneChains)
{
    EXPECT_EQ(renderer->getGPUVendorClass(), 1) << "the system's driver";
    struct Case {
        const char* vendor;
        int32_t vendorClass;
    };
    // A name that is not recognised and a null name both fall into class 1, the class the system's
    // driver has too.
    const Case cases[] = { { "Qualcomm", 3 }, { "NVIDIA Corporation", 2 }, { "ARM", 5 },
        { "Imagination Technologies", 4 }, { "Mesa", 1 }, { nullptr, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(RendererDeviceCaps::vendorClassOf(c.vendor), c.vendorClass)
            << (c.vendor ? c.vendor : "none");
}

TEST_F(GPUGradientRampCacheTest, FillsDifferingInSpreadShareOneRamp)
{
    // Kept because the loop overwrites the class in the shared context.
    const int32_t driverClass = context.caps.vendorClass;
    for (const char* vendor : { "", "Qualcomm" }) {
        context.caps.vendorClass = *vendor ? RendererDeviceCaps::vendorClassOf(vendor) : driverClass;
        const int32_t vendorClass = context.caps.vendorClass;
        // The renderer is made again after the class changes, so each pass starts with a new cache
        // of the kind that class uses.
        remake();
        const uint32_t colours[] = { 0xFF000000, 0xFFFF0000 };
        const uint8_t ratios[] = { 0, 255 };
        GPUGradientFill pad(GPUGradientFill::kLinear);
        pad.setStops(2, colours, ratios);
        GPUGradientFill reflect(GPUGradientFill::kLinear);
        reflect.setStops(2, colours, ratios);
        reflect.setSpread(GPUGradientFill::kReflect);
        // Type, colours and ratios match; spread and focal ratio differ, and neither may take part
        // in the comparison of ramps.
        reflect.setFocalRatio(0.5f);
        GPUGradientRamp* a = renderer->gradientRamp(GradientRecord::of(pad), nullptr);
        GPUGradientRamp* b = renderer->gradientRamp(GradientRecord::of(reflect), nullptr);
        EXPECT_EQ(a, b) << "vendor class " << vendorClass;
        // A colour transform (with flags) makes another ramp; flags 0 is none.
        ColorTransform t;
        t.redMultiplier = 0;
        t.updateFlags();
        EXPECT_NE(renderer->gradientRamp(GradientRecord::of(pad), &t), a);
        ColorTransform neutral;
        EXPECT_EQ(renderer->gradientRamp(GradientRecord::of(pad), &neutral), a);
        // Different ratios: a ramp of its own in the same bucket.
        const uint8_t other[] = { 0, 100 };
        GPUGradientFill moved(GPUGradientFill::kLinear);
        moved.setStops(2, colours, other);
        GPUGradientRamp* c = renderer->gradientRamp(GradientRecord::of(moved), nullptr);
        EXPECT_NE(c, a);
        // The same home bucket despite different ratios, so the bucket alone cannot tell these two
        // apart; the comparison of the records has to.
        EXPECT_EQ(c->home(), a->home());
        EXPECT_EQ(renderer->rampBucket(c->home()), c) << "the newest sits at the home bucket";
        // Class 3 links ramps of one bucket through next. The other classes keep one ramp per
        // bucket and move the older one along.
        if (vendorClass == 3) {
            EXPECT_EQ(c->next, a) << "chained: pushed at the head";
        } else {
            // The modulo wraps the step from bucket 511 to bucket 0.
            EXPECT_EQ(renderer->rampBucket((c->home() + 1) % 512), a) << "probing: the older moved on";
            // Found again, a moves back home.
            EXPECT_EQ(renderer->gradientRamp(GradientRecord::of(pad), nullptr), a);
            EXPECT_EQ(renderer->rampBucket(a->home()), a);
        }
    }
}

TEST_F(GPUGradientRampCacheTest, ProbingNeverHoldsMoreThan512Ramps)
{
    std::set<GPUGradientRamp*> seen;
    for (uint32_t i = 0; i < 1200; ++i) {
        // The unsigned product wraps at 32 bits, and the shift leaves 24 bits of colour under a
        // full alpha: i = 1 gives 0xFF9E3779. This spreads the colours, and so the buckets they
        // ask for.
        const uint32_t colours[] = { 0xFF000000 | (i * 2654435761u >> 8) };
        const uint8_t ratios[] = { 0 };
        GPUGradientFill fill(GPUGradientFill::kRadial);
        fill.setStops(1, colours, ratios);
        GPUGradientRamp* ramp = renderer->gradientRamp(GradientRecord::of(fill), nullptr);
        // With 1200 requests for 512 buckets, ramps have to be given up or reused; whichever
        // happens, the one returned must match the request.
        ASSERT_TRUE(ramp->equals(GradientRecord::of(fill), nullptr));
        seen.insert(ramp);
    }
    EXPECT_LE(seen.size(), 512u);
    int32_t filled = 0;
    for (int32_t b = 0; b < GPURenderer2D::kRampBuckets; ++b)
        filled += renderer->rampBucket(b) != nullptr;
    // Comparing both counts shows more than the limit: no ramp that was handed out has dropped out
    // of the table, and none takes up two buckets.
    EXPECT_EQ(size_t(filled), seen.size()) << "every ramp sits in its own bucket";
}

TEST_F(GPUGradientRampCacheTest, TheTextureIsFilledOnFirstBindAndNotAgain)
{
    GPUGradientRamp* ramp
        = renderer->gradientRamp(recordOf({ { 0, 0xFF000000 }, { 255, 0xFFFFFFFF } }), nullptr);
    EXPECT_EQ(ramp->texture(), nullptr) << "built lazily";
    GLCallLog log;
    ASSERT_TRUE(ramp->bindTexture(*renderer, 0, 0, 0));
    EXPECT_TRUE(renderer->isTextureRegistered(ramp));
    ASSERT_NE(ramp->texture(), nullptr);
    EXPECT_EQ(ramp->texture()->getWidth(), 256);
    EXPECT_EQ(ramp->texture()->currentFilter(), GLenum(GL_LINEAR)) << "filter 0 binds smooth";
    // Both upload calls are summed, so the check does not depend on which of them carries the
    // pixels.
    const int32_t uploads = log.count(GLCall::glTexImage2D) + log.count(GLCall::glTexSubImage2D);
    EXPECT_EQ(uploads, 2) << "the level, then its pixels";
    EXPECT_FALSE(ramp->isDirty());
    log.clear();
    ASSERT_TRUE(ramp->bindTexture(*renderer, 0, 0, 0));
    // The second bind finds the ramp no longer dirty and costs a single glBindTexture.
    EXPECT_EQ(log.count(GLCall::glTexImage2D) + log.count(GLCall::glTexSubImage2D), 0);
    EXPECT_EQ(log.count(GLCall::glBindTexture), 1);
    // Released with the renderer's resources: the ramps go, their names too.
    log.clear();
    renderer->releaseAllResources();
    // One ramp was bound, so one texture name is deleted. The buckets are empty afterwards, and
    // the ramp pointer from above must not be used any more.
    EXPECT_EQ(log.count(GLCall::glDeleteTextures), 1);
    for (int32_t b = 0; b < GPURenderer2D::kRampBuckets; ++b)
        ASSERT_EQ(renderer->rampBucket(b), nullptr);
}

} // namespace
} // namespace rendertest
