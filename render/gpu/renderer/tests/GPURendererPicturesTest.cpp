// Pictures: rectangles filled on the system's driver (an offscreen
// framebuffer) beside the software rasteriser's fills of the same
// colours, gradients and bitmaps, within 2 per channel.
#include "player/display/SObject.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/renderer/PixelRowConverter.h"
#include "render/gpu/renderer/tests/RendererTestSupport.h"
#include "render/gpu/shapes/GPUFillStyles.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/tests/RasterScene.h"

#include <GLES2/gl2ext.h>

#include <cmath>
#include <random>

namespace rendertest {
namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

// The target the tests read back, the size of the pictures.
class FramebufferTarget : public PixelTarget {
public:
    FramebufferTarget()
        : PixelTarget(kWidth, kHeight)
    {
    }
};

// The worst channel difference, skipping pixels the caller excludes.
int worstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
    const std::function<bool(int32_t, int32_t)>& compared, std::string* where)
{
    int worst = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            if (!compared(x, y))
                continue;
            const size_t i = size_t(y) * kWidth + x;
            for (int s = 0; s < 32; s += 8) {
                const int d = std::abs(int((a[i] >> s) & 0xff) - int((b[i] >> s) & 0xff));
                if (d > worst) {
                    worst = d;
                    std::ostringstream text;
                    text << "(" << x << ", " << y << ") gpu " << std::hex << a[i] << " software " << b[i];
                    *where = text.str();
                }
            }
        }
    return worst;
}

bool everywhere(int32_t, int32_t)
{
    return true;
}

class GPURendererPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.driverPresent) << "no headless GL ES 2 context on this host";
        initRasterTables();
        target = std::make_unique<FramebufferTarget>();
        ASSERT_TRUE(target->complete);
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ASSERT_TRUE(renderer->initialize());
    }
    void TearDown() override
    {
        for (auto& t : textures)
            t->releaseTexture(*renderer, false);
        textures.clear();
        renderer.reset();
        target.reset();
        EAGLContext::setCurrentContext(nullptr);
    }
    // The fill over the whole target, cleared to transparent first.
    std::vector<uint32_t> draw(GPUFillStyle& fill, int32_t blendMode = kBlendNormal)
    {
        const SRECT all { 0, kWidth, 0, kHeight };
        EXPECT_TRUE(renderer->beginFrame(nullptr, &all, 1, 0x00000000));
        TransformState state;
        EXPECT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &fill, nullptr, blendMode, nullptr));
        renderer->fillRect(0, 0, kWidth, kHeight);
        renderer->endFrame(nullptr);
        return target->pixels();
    }
    GPUTexture* texture(int32_t width, int32_t height, int32_t format, const void* pixels, uint32_t rowBytes,
        const uint32_t* palette = nullptr, uint32_t paletteCount = 0)
    {
        textures.emplace_back(renderer->createTexture(this));
        GPUTexture* t = textures.back().get();
        EXPECT_TRUE(t->allocate(*renderer, width, height, format));
        EXPECT_TRUE(
            t->upload(*renderer, 0, 0, width, height, pixels, rowBytes, format, palette, paletteCount));
        return t;
    }

    TestDisplayContext context;
    std::unique_ptr<FramebufferTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
    std::vector<std::unique_ptr<GPUTexture>> textures;
};

// The software fill painted over a canvas the target's size.
std::vector<uint32_t> paintSoftware(RColor& fill)
{
    rastertest::Canvas canvas(kWidth, kHeight, 1);
    std::vector<uint32_t> out = rastertest::paintFill(canvas, fill);
    fill.freeCache();
    return out;
}

TEST_F(GPURendererPicturesTest, SolidRectangles)
{
    for (uint32_t colour : { 0xFF2080F0u, 0x80FF8000u, 0x40102030u }) {
        GPUSolidFill fill;
        fill.setColour(colour);
        const std::vector<uint32_t> gpu = draw(fill);
        RColor soft;
        soft.setSolid(nullptr, (colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff, colour >> 24);
        const std::vector<uint32_t> software = paintSoftware(soft);
        std::string where;
        EXPECT_LE(worstDifference(gpu, software, everywhere, &where), 2)
            << std::hex << colour << " " << where;
    }
}

TEST_F(GPURendererPicturesTest, GradientRectangles)
{
    // Colour slopes of under one level a ratio: the ramp texels sit half a
    // ratio from the software ramp's entries.
    const uint32_t colours[] = { 0xFF804020, 0xFF40A060, 0xFF2060A0 };
    const uint8_t ratios[] = { 0, 128, 255 };
    GradientRampKey key;
    for (int i = 0; i < 3; ++i) {
        key.ratios[i] = ratios[i];
        key.colours[i] = colours[i];
    }
    key.count = 3;
    // Centred on (cx, cy) with a radius of r pixels.
    const double cx = 44, cy = 30, r = 26;
    struct Kind {
        const char* name;
        int type;
        float focal;
    };
    const Kind kinds[] = { { "linear", 0, 0 }, { "radial", 1, 0 }, { "focal", 2, 0.375f } };
    struct Spread {
        int gpu;
        uint8_t software; // 0 pad, 1 reflect, 2 repeat
    };
    const Spread spreads[]
        = { { GPUGradientFill::kPad, 0 }, { GPUGradientFill::kReflect, 1 }, { GPUGradientFill::kRepeat, 2 } };
    for (const Kind& kind : kinds) {
        for (const Spread& spread : spreads) {
            SCOPED_TRACE(testing::Message() << kind.name << " spread " << spread.gpu);
            GPUGradientFill fill(kind.type);
            fill.setStops(3, colours, ratios);
            fill.setSpread(spread.gpu);
            fill.setFocalRatio(kind.focal);
            // The square's 16384 units over r pixels.
            const auto scale = int32_t(std::lround(r / 16384.0 * 65536.0));
            fill.setGradientMatrix(StyleMatrix { scale, 0, 0, scale, int32_t(cx), int32_t(cy) });
            const std::vector<uint32_t> gpu = draw(fill);

            RColor soft;
            soft.setGradient(nullptr, kind.type == 0, uint8_t(spread.software << 2),
                int32_t(std::lround(kind.focal * 256)) & 0x1FF, MATRIX::identity(), key);
            const double k = 16384.0 * 256.0 / r;
            GradientSampling& m = soft.gradientData()->sampling;
            m.a = m.d = int32_t(k * 256.0);
            m.tx = int32_t(k * (0.5 - cx));
            m.ty = int32_t(k * (0.5 - cy));
            const std::vector<uint32_t> software = paintSoftware(soft);

            // A repeat jumps from the last colour to the first: pixels next
            // to the seam may fall on either side.
            auto awayFromSeams = [&](int32_t x, int32_t y) {
                if (spread.software != 2)
                    return true;
                double px = (x + 0.5 - cx) / r, py = (y + 0.5 - cy) / r;
                double t;
                if (kind.type == 0) {
                    t = (px + 1) / 2;
                } else {
                    const double f = kind.type == 2 ? kind.focal : 0.0;
                    const double X = px - f, G = 1 / (1 - f * f), fxg = f * X * G;
                    t = fxg + std::sqrt((py * py + X * X) * G + fxg * fxg);
                }
                const double fraction = t - std::floor(t);
                return fraction > 1.0 / 32 && fraction < 31.0 / 32;
            };
            std::string where;
            EXPECT_LE(worstDifference(gpu, software, awayFromSeams, &where), 2) << where;
        }
    }
}

// An opaque bitmap of colour ramps whose channels change by at most
// `step` from one texel to the next.
std::vector<uint32_t> rampImage(int32_t w, int32_t h, int32_t step)
{
    std::vector<uint32_t> words;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            words.push_back(0xFF000000u | uint32_t(std::min(255, x * step)) << 16
                | uint32_t(std::min(255, 255 - y * step)) << 8 | uint32_t(std::min(255, (x + y) * step / 2)));
    return words;
}

// A core of 32-bit premultiplied words for the software fill.
struct WordCore {
    WordCore(const std::vector<uint32_t>& words, int32_t w, int32_t h)
    {
        EXPECT_TRUE(core.setup(SBitmapCore::kFormat32, w, h));
        core.setTransparent(true);
        core.lockBits(true);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(
                core.getPixelBuffer() + size_t(y) * core.rowBytes(), &words[size_t(y) * w], size_t(w) * 4);
        core.unlockBits();
    }
    SBitmapCore core;
};

MATRIX scaleMatrix(double s)
{
    MATRIX m;
    m.a = m.d = int32_t(std::lround(s * 65536));
    return m;
}

TEST_F(GPURendererPicturesTest, BitmapRectanglesRepeatClampSmoothedProjective)
{
    // 24 x 16 texels drawn 4 times larger with clamp (covering 96 x 64) and
    // 2 times larger with repeat (tiling twice).
    constexpr int32_t w = 24, h = 16;
    // Steps of 2: the two bilinear samplers take their taps half a texel
    // apart (texel centres against texel corners), within a level here.
    const std::vector<uint32_t> words = rampImage(w, h, 2);
    GPUTexture* t = texture(w, h, kFormatBGRA, words.data(), w * 4);
    WordCore soft(words, w, h);
    struct Case {
        const char* name;
        float scale;
        int repeat;
        bool smooth;
        bool projective;
    };
    const Case cases[] = {
        { "clamp", 4, 0, false, false },
        { "repeat", 2, 1, false, false },
        { "smoothed", 4, 0, true, false },
        { "projective", 4, 0, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GPUBitmapFill fill;
        fill.setTextureSource(t);
        fill.setRepeat(c.repeat);
        fill.setSmoothing(c.smooth);
        fill.setMatrix(c.scale, 0, 0, c.scale, 0, 0);
        if (c.projective) {
            // Object position to (u, v, 1): the shader divides by z.
            const float m4[16]
                = { 1 / (c.scale * w), 0, 0, 0, 0, 1 / (c.scale * h), 0, 0, 0, 0, 1, 0, 0, 0, 1, 1 };
            fill.setMatrix(m4);
            fill.setCachedMatrix(m4);
        }
        const std::vector<uint32_t> gpu = draw(fill);
        RColor reference;
        reference.setBitmap(nullptr, &soft.core, scaleMatrix(1 / c.scale), c.repeat ? 0 : 1, c.smooth);
        const std::vector<uint32_t> software = paintSoftware(reference);
        // Bilinear filters differ at the clamped rim; compare inside it.
        auto inside = [&](int32_t x, int32_t y) {
            return !c.smooth || (x >= 4 && y >= 4 && x < kWidth - 4 && y < kHeight - 4);
        };
        std::string where;
        EXPECT_LE(worstDifference(gpu, software, inside, &where), 2) << where;
    }
}

TEST_F(GPURendererPicturesTest, TexturesOfEveryFormatShowTheirPixels)
{
    // The same opaque picture in every pixel format, drawn 4 times larger:
    // each must show what its format holds (read back through its
    // converter), as the software fill shows that picture.
    constexpr int32_t w = 24, h = 16;
    std::mt19937 random(7);
    std::vector<uint32_t> palette(256);
    for (uint32_t& p : palette)
        p = 0xFF000000u | (random() & 0xFFFFFF);
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    std::vector<uint32_t> source = rampImage(w, h, 10);
    for (size_t i = 0; i < source.size(); ++i) {
        rgba[i * 4] = uint8_t(source[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(source[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(source[i]);
        rgba[i * 4 + 3] = 255;
    }
    for (int32_t format = 0; format < kTextureFormatCount; ++format) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        const uint32_t bits = baseTextureFormats()[size_t(format)].bitsPerPixel;
        const uint32_t rowBytes = (bits * w + 7) / 8;
        std::vector<uint8_t> bytes(size_t(rowBytes) * h);
        if (format <= kFormatPalette8) {
            for (uint8_t& b : bytes)
                b = uint8_t(random());
        } else {
            auto writer = makePixelRowConverter(format, bytes.data(), rowBytes, w, h);
            for (int32_t y = 0; y < h; ++y)
                writer->writeRow(0, uint32_t(y), &rgba[size_t(y) * w * 4], w);
        }
        // What the format holds, as premultiplied words.
        auto reader = makePixelRowConverter(format, bytes.data(), rowBytes, w, h, palette.data(), 256);
        std::vector<uint32_t> held;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t p[4];
                reader->readRow(uint32_t(x), uint32_t(y), p, 1);
                // An alpha texture holds coverage only: its texels read (0, 0, 0, a).
                if (format == kFormatAlpha8)
                    held.push_back(uint32_t(p[3]) << 24);
                else
                    held.push_back(uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        GPUTexture* t = texture(w, h, format, bytes.data(), rowBytes, palette.data(), 256);
        GPUBitmapFill fill;
        fill.setTextureSource(t);
        fill.setRepeat(0);
        fill.setMatrix(4, 0, 0, 4, 0, 0);
        // The 8-bit alpha format is translucent.
        fill.setTransparent(format == kFormatAlpha8);
        const std::vector<uint32_t> gpu = draw(fill);
        WordCore soft(held, w, h);
        RColor reference;
        reference.setBitmap(nullptr, &soft.core, scaleMatrix(0.25), 1, false);
        const std::vector<uint32_t> software = paintSoftware(reference);
        std::string where;
        EXPECT_LE(worstDifference(gpu, software, everywhere, &where), 2) << where;
    }
}

// A 16-bit channel value whose software expansion (kExpand5, its own
// table) and GL's expansion of a 5-bit channel are within 2 of each other:
// 0 and 20 to 31 but 28. The two expansions part by up to 8 elsewhere.
uint32_t channel5(std::mt19937& random)
{
    static constexpr uint8_t kClose[] = { 0, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31 };
    return kClose[random() % std::size(kClose)];
}

// A core of each stored format (palettes of 2, 4, 16 and 256 entries, the
// 16-bit and the premultiplied 32-bit words), sampled through the core's
// own texture, agrees with the software fill of the same core. The
// software fill samples palettes of 8 bits only: the smaller ones are
// compared with their pixels looked up in the palette.
TEST_F(GPURendererPicturesTest, BitmapCoresOfEveryFormatFillAsTheSoftwareFillDoes)
{
    constexpr int32_t w = 24, h = 16;
    std::mt19937 random(11);
    for (uint32_t format = SBitmapCore::kFormat1; format <= SBitmapCore::kFormat32; ++format) {
        SCOPED_TRACE(testing::Message() << "core format " << format);
        std::vector<uint32_t> palette(257);
        const uint32_t entries = format <= SBitmapCore::kFormat8 ? 1u << (1u << format) : 0;
        palette[0] = entries;
        for (uint32_t i = 1; i <= entries; ++i)
            palette[i] = 0xFF000000u | (random() & 0xFFFFFF);
        SBitmapCore core;
        ASSERT_TRUE(core.setup(format, w, h, entries ? palette.data() : nullptr));
        core.setTransparent(format == SBitmapCore::kFormat32);
        core.lockBits(true);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = core.getPixelBuffer() + size_t(y) * core.rowBytes();
            if (format == SBitmapCore::kFormat32) {
                for (int32_t x = 0; x < w; ++x) {
                    // Premultiplied: no channel above alpha.
                    const uint32_t a = 64 + random() % 192;
                    const uint32_t word = a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8
                        | (random() % (a + 1));
                    std::memcpy(row + x * 4, &word, 4);
                }
            } else if (format == SBitmapCore::kFormat16) {
                for (int32_t x = 0; x < w; ++x) {
                    const auto word
                        = uint16_t(channel5(random) << 10 | channel5(random) << 5 | channel5(random));
                    std::memcpy(row + x * 2, &word, 2);
                }
            } else {
                for (uint64_t i = 0; i < rowBytesFor(format, w); ++i)
                    row[i] = uint8_t(random());
            }
        }
        core.unlockBits();

        GPUBitmapFill fill;
        fill.setBitmapCore(&core);
        fill.setRepeat(0);
        fill.setMatrix(4, 0, 0, 4, 0, 0);
        fill.setTransparent(core.isTransparent());
        const std::vector<uint32_t> gpu = draw(fill);
        std::vector<uint32_t> looked;
        if (format < SBitmapCore::kFormat8) {
            const uint32_t bits = 1u << format;
            core.lockBits(false);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t byte = core.getPixelBuffer()[size_t(y) * core.rowBytes() + x * bits / 8];
                    const uint32_t shift = 8 - bits - (x * bits) % 8;
                    looked.push_back(palette[1 + ((byte >> shift) & ((1u << bits) - 1))]);
                }
            core.unlockBits();
        }
        std::unique_ptr<WordCore> lookedCore;
        if (!looked.empty())
            lookedCore = std::make_unique<WordCore>(looked, w, h);
        RColor reference;
        reference.setBitmap(nullptr, lookedCore ? &lookedCore->core : &core, scaleMatrix(0.25), 1, false);
        const std::vector<uint32_t> software = paintSoftware(reference);
        std::string where;
        EXPECT_LE(worstDifference(gpu, software, everywhere, &where), 2) << where;
        core.releaseAllTextures();
    }
}

TEST_F(GPURendererPicturesTest, ABitmapDrawnAtAQuarterOfItsSizeSamplesAHalfLevel)
{
    // Black and white pixels in turn: every half level is grey (the mean
    // of a 2 x 2 block), the full size only black or white.
    constexpr int32_t side = 64;
    SBitmapCore core;
    ASSERT_TRUE(core.setup(SBitmapCore::kFormat32, side, side));
    core.lockBits(true);
    for (int32_t y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(core.getPixelBuffer() + size_t(y) * core.rowBytes());
        for (int32_t x = 0; x < side; ++x)
            row[x] = (x + y) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    core.unlockBits();
    GPUBitmapFill fill;
    fill.setBitmapCore(&core);
    fill.setRepeat(0);
    fill.setMatrix(0.25f, 0, 0, 0.25f, 0, 0);
    const std::vector<uint32_t> gpu = draw(fill);
    EXPECT_FALSE(core.hasTexture());
    ASSERT_NE(core.halfLevel(), nullptr);
    int worst = 0;
    for (uint32_t pixel : gpu)
        for (int s = 0; s < 24; s += 8)
            worst = std::max(worst, std::abs(int((pixel >> s) & 0xff) - 0x7F));
    EXPECT_LE(worst, 2);
    core.releaseAllTextures();
}

// Masks: each fill over the whole target under two nested rectangle
// masks, or under a rectangle mask turned by 45 degrees, beside the
// software fill shown only inside the same region.
TEST_F(GPURendererPicturesTest, RectanglesUnderNestedAndRotatedMasks)
{
    constexpr uint32_t kBackdrop = 0xFF000000u;
    const SRECT all { 0, kWidth, 0, kHeight };
    const SRECT outer { 10, 70, 8, 56 };
    const SRECT inner { 30, 90, 0, 40 };
    // A 40 x 40 square about the target's centre, turned by 45 degrees:
    // a diamond of half-diagonal 20 * sqrt(2).
    const double half = 20 * std::sqrt(2.0);
    MATRIX turn;
    turn.a = turn.d = turn.b = int32_t(std::lround(std::sqrt(0.5) * MATRIX::kOne));
    turn.c = -turn.b;
    turn.tx = kWidth / 2;
    turn.ty = kHeight / 2;

    auto maskRect = [&](const SRECT& r) {
        GPUSolidFill solid;
        solid.setColour(0xFFFFFFFFu);
        TransformState state;
        ASSERT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &solid, nullptr, kBlendNormal, nullptr));
        renderer->fillRect(float(r.xmin), float(r.ymin), float(r.xmax), float(r.ymax));
    };
    auto drawMasked = [&](GPUFillStyle& fill, bool rotated) {
        EXPECT_TRUE(renderer->beginFrame(nullptr, &all, 1, kBackdrop));
        if (rotated) {
            renderer->pushRectMask(SRECT { -20, 20, -20, 20 }, &turn);
        } else {
            renderer->beginMask(all);
            maskRect(outer);
            renderer->endMaskContent();
            renderer->beginMask(all);
            maskRect(inner);
            renderer->endMaskContent();
        }
        TransformState state;
        EXPECT_TRUE(renderer->setupFill(state, nullptr, nullptr, 0, &fill, nullptr, kBlendNormal, nullptr));
        renderer->fillRect(0, 0, kWidth, kHeight);
        renderer->popMask();
        if (!rotated)
            renderer->popMask();
        EXPECT_EQ(renderer->getMaskDepth(), 0);
        renderer->endFrame(nullptr);
        return target->pixels();
    };
    // Where the masks let the fill through; pixels within 1.5 of the
    // diamond's slanted edges may fall either way.
    auto inRect = [](const SRECT& r, int32_t x, int32_t y) {
        return x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax;
    };
    auto diamond = [&](int32_t x, int32_t y) {
        return std::abs(x + 0.5 - kWidth / 2) + std::abs(y + 0.5 - kHeight / 2);
    };

    // The three fills, each with its software twin.
    GPUSolidFill solid;
    solid.setColour(0xFF2080F0u);
    RColor softSolid;
    softSolid.setSolid(nullptr, 0x20, 0x80, 0xF0, 0xFF);

    const uint32_t colours[] = { 0xFF804020, 0xFF40A060, 0xFF2060A0 };
    const uint8_t ratios[] = { 0, 128, 255 };
    GPUGradientFill gradient(0);
    gradient.setStops(3, colours, ratios);
    gradient.setSpread(GPUGradientFill::kPad);
    const double cx = 44, cy = 30, r = 26;
    const auto scale = int32_t(std::lround(r / 16384.0 * 65536.0));
    gradient.setGradientMatrix(StyleMatrix { scale, 0, 0, scale, int32_t(cx), int32_t(cy) });
    GradientRampKey key;
    for (int i = 0; i < 3; ++i) {
        key.ratios[i] = ratios[i];
        key.colours[i] = colours[i];
    }
    key.count = 3;
    RColor softGradient;
    softGradient.setGradient(nullptr, true, 0, 0, MATRIX::identity(), key);
    const double k = 16384.0 * 256.0 / r;
    GradientSampling& m = softGradient.gradientData()->sampling;
    m.a = m.d = int32_t(k * 256.0);
    m.tx = int32_t(k * (0.5 - cx));
    m.ty = int32_t(k * (0.5 - cy));

    constexpr int32_t w = 24, h = 16;
    const std::vector<uint32_t> words = rampImage(w, h, 2);
    GPUTexture* t = texture(w, h, kFormatBGRA, words.data(), w * 4);
    GPUBitmapFill bitmap;
    bitmap.setTextureSource(t);
    bitmap.setRepeat(0);
    bitmap.setMatrix(4, 0, 0, 4, 0, 0);
    WordCore core(words, w, h);
    RColor softBitmap;
    softBitmap.setBitmap(nullptr, &core.core, scaleMatrix(0.25), 1, false);

    struct Case {
        const char* name;
        GPUFillStyle* fill;
        RColor* software;
    };
    for (const Case& c : { Case { "solid", &solid, &softSolid },
             Case { "gradient", &gradient, &softGradient }, Case { "bitmap", &bitmap, &softBitmap } }) {
        const std::vector<uint32_t> software = paintSoftware(*c.software);
        for (bool rotated : { false, true }) {
            SCOPED_TRACE(testing::Message() << c.name << (rotated ? " rotated" : " nested"));
            const std::vector<uint32_t> gpu = drawMasked(*c.fill, rotated);
            std::vector<uint32_t> expected(gpu.size());
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    const bool shown
                        = rotated ? diamond(x, y) < half : inRect(outer, x, y) && inRect(inner, x, y);
                    expected[size_t(y) * kWidth + x] = shown ? software[size_t(y) * kWidth + x] : kBackdrop;
                }
            auto awayFromSlants
                = [&](int32_t x, int32_t y) { return !rotated || std::abs(diamond(x, y) - half) > 1.5; };
            std::string where;
            EXPECT_LE(worstDifference(gpu, expected, awayFromSlants, &where), 2) << where;
            // The masks hide something and show something.
            EXPECT_EQ(gpu[0], kBackdrop);
            EXPECT_NE(gpu[size_t(kHeight / 2) * kWidth + kWidth / 2 + 2], kBackdrop);
        }
    }
}

} // namespace
} // namespace rendertest
