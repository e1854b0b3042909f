// legacy/objects/bitmap/tests/LegacyDrawingNativesTest.cpp: the legacy
// movie-clip drawing natives through the dispatcher table, read back from
// the commands of the clip node's drawing.
#include "legacy/objects/bitmap/tests/LegacyBitmapFixture.h"

#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

#include <cmath>
#include <memory>

namespace legacybitmaptest {
namespace {

// Calls the drawing natives on a clip reference and inspects the command each call appends to the
// clip node's VectorDrawing. The fixture ties a sprite node to a thread and makes the reference
// from that thread, which is how a native reaches the node. Tests read command fields by byte
// offset, so they depend on the command layout as well as on the conversions. Some results depend
// on the root movie's version, which a test sets before it draws.
enum : uint64_t {
    kBeginFill = 1,
    kBeginGradientFill = 2,
    kMoveTo = 3,
    kLineStyle = 6,
    kBeginBitmapFill = 11,
    kGetScale9Grid = 12,
};

class LegacyDrawingNativesTest : public LegacyBitmapFixture {
protected:
    // Node and thread have to point at each other before the clip reference is made from the
    // thread.
    LegacyDrawingNativesTest()
    {
        m_character.kind = CharacterDefinition::kSprite;
        m_node = SObject::create(core()->gc(), &m_character);
        keep(m_node);
        m_thread = std::make_unique<ScriptThread>(player());
        m_thread->setRootObject(m_node);
        m_node->setThread(m_thread.get());
        m_clip.makeClipReference(player(), m_thread.get());
    }
    // The base fixture keeps the node, which therefore outlasts m_thread; clearing the link first
    // leaves it no pointer to a destroyed thread.
    ~LegacyDrawingNativesTest() override { m_node->setThread(nullptr); }

    void setVersion(int version) { player()->setRootMovieVersion(version); }
    void draw(uint64_t id, std::vector<ScriptAtom> arguments = {})
    {
        // Drops the native's result; the tests look at the commands instead.
        method(kNativeClassDrawing, id, m_clip, std::move(arguments));
    }
    // The drawing's last command, which must be of kind.
    DrawingCommand last(uint8_t kind)
    {
        VectorDrawing* drawing = m_node->vectorDrawing();
        EXPECT_TRUE(drawing && drawing->commandCount() > 0);
        const std::vector<DrawingCommand> commands = drawing->commands();
        EXPECT_EQ(commands.back().kind(), kind);
        return commands.back();
    }
    // A node that has not been drawn on may have no VectorDrawing yet, which counts as 0 commands.
    uint32_t count() { return m_node->vectorDrawing() ? m_node->vectorDrawing()->commandCount() : 0; }
    ScriptAtom undefined() { return ScriptAtom::undefined(); }

    SObject* m_node = nullptr;
    ScriptAtom m_clip;

private:
    CharacterDefinition m_character;
    std::unique_ptr<ScriptThread> m_thread;
};

TEST_F(LegacyDrawingNativesTest, SegmentsFillsAndLineStylesTakeLegacyArguments)
{
    // The caps, joint and scale arguments of kLineStyle below take effect from version 8 on.
    setVersion(8);
    // Pixels become twips truncated and saturated; NaN is 0.
    for (auto [pixels, twips] : { std::pair { 1.55, 31 }, { NAN, 0 }, { 1e12, 2147483647 } }) {
        // At 20 twips a pixel, 1.55 becomes 31, and 1e12 would be 2 * 10^13, so it stops at the
        // largest 32-bit integer.
        draw(kMoveTo, { number(pixels), number(0) });
        EXPECT_EQ(last(kDrawMove).i32(4), twips) << pixels;
    }

    draw(kBeginFill, { undefined(), number(50) });
    DrawingCommand fill = last(kDrawSolidFill);
    // An undefined colour still adds a command, with this byte set and the alpha recorded.
    EXPECT_EQ(fill.byte(4), 1) << "no fill";
    // Alpha is stored as the percentage times 255: 50 gives 12750, and 100 gives 25500, which
    // still fits in 16 bits.
    EXPECT_EQ(fill.u16(6), uint16_t(50 * 255));
    draw(kBeginFill, { number(0xFF0000) });
    EXPECT_EQ(last(kDrawSolidFill).u32(8), 0xFF0000u);

    // With no arguments at all the command carries defaults: 20 twips wide, colour 0, alpha 100
    // percent.
    draw(kLineStyle);
    DrawingCommand none = last(kDrawLineStyle);
    EXPECT_EQ(none.byte(2), 1) << "no line";
    EXPECT_EQ(none.u16(8), 20) << "one pixel";
    EXPECT_EQ(none.u32(12), 0u);
    EXPECT_EQ(none.u16(10), uint16_t(100 * 255));
    // Joint names compare exactly; "miter" alone limits at 3.0.
    draw(kLineStyle,
        { number(2), number(0xFF), number(100), ScriptAtom::boolean(true), text("none"), text("square"),
            text("MITER") });
    DrawingCommand capitals = last(kDrawLineStyle);
    // The 0x20 bit that the lower-case "miter" sets below is absent here, so "MITER" was not taken
    // as that joint.
    EXPECT_EQ(capitals.u16(6), 0x1 | 0x6 | 0x280);
    draw(kLineStyle,
        { number(2), number(0xFF), number(100), ScriptAtom::boolean(false), text("normal"), text("round"),
            text("miter") });
    EXPECT_EQ(last(kDrawLineStyle).u16(6), 0x20);
    // The limit has eight fraction bits: 3.0 * 256 = 768.
    EXPECT_EQ(last(kDrawLineStyle).u16(4), 768);
    // Before version 8 the extra arguments are ignored.
    setVersion(7);
    draw(kLineStyle,
        { number(2), number(0xFF), number(100), ScriptAtom::boolean(true), text("none"), text("square"),
            text("miter") });
    // Like the first call, these arguments ask for hinting, no scaling and square caps, yet no
    // flag is set.
    EXPECT_EQ(last(kDrawLineStyle).u16(6), 0);
}

TEST_F(LegacyDrawingNativesTest, GradientsCountTheirEntriesAndReadTheirMatrices)
{
    auto box = [&](double x, double y, double w, double h, double r) {
        LegacyScriptObject* m = members({ { "x", x }, { "y", y }, { "w", w }, { "h", h }, { "r", r } });
        // Added separately because members takes numbers only.
        m->setMemberByName("matrixType", text("box"), 0);
        return object(m);
    };
    // Looks at the newest command on each call, so it must be used right after the draw it is
    // meant for.
    auto ramp = [&]() { return last(kDrawGradientFill).pointer<GradientRamp>(16); };

    // Version 7 keeps eight of nine entries.
    setVersion(7);
    // Parentheses matter: this is nine elements of value 10, where braces would give two elements.
    const std::vector<double> nine(9, 10);
    draw(
        kBeginGradientFill, { text("linear"), array(nine), array(nine), array(nine), box(0, 0, 100, 50, 0) });
    EXPECT_EQ(ramp()->count, 8);
    // Colours and alphas of different lengths draw nothing.
    const uint32_t before = count();
    draw(kBeginGradientFill,
        { text("linear"), array({ 1, 2, 3 }), array({ 100, 100 }), array({ 0, 1, 2 }), box(0, 0, 1, 1, 0) });
    EXPECT_EQ(count(), before);

    // The box: scales w x 20 / 32768 and h x 20 / 32768, centred.
    setVersion(8);
    draw(kBeginGradientFill,
        { text("linear"), array({ 0xFF0000, 0xFF }), array({ 100, 100 }), array({ 0, 255 }),
            box(0, 0, 100, 50, 0) });
    // A width of 100 gives 2000 / 32768, about 0.061, and a height of 50 gives 1000 / 32768, about
    // 0.031. The tolerance leaves room for a fixed-point matrix. The translation is half the box
    // in twips, 1000 and 500.
    const MATRIX* m = last(kDrawGradientFill).pointer<MATRIX>(8);
    EXPECT_NEAR(m->getA(), 2000.0 / 32768, 1e-4);
    EXPECT_NEAR(m->getD(), 1000.0 / 32768, 1e-4);
    EXPECT_EQ(m->tx, 1000);
    EXPECT_EQ(m->ty, 500);

    // A radial focal ratio beyond 1 is limited to 255, its 9-bit form kept.
    for (auto [focal, bits] : { std::pair { 2.0, 255u }, { -2.0, 0x101u } }) {
        draw(kBeginGradientFill,
            { text("radial"), array({ 0xFF0000, 0xFF }), array({ 100, 100 }), array({ 0, 255 }),
                box(0, 0, 10, 10, 0), text("pad"), text("rgb"), number(focal) });
        // Only the low nine bits hold the ratio, as two's complement: 2.0 is cut to 255, or 0x0FF,
        // and -2.0 to -255, which is 512 - 255 = 257, or 0x101.
        EXPECT_EQ(last(kDrawGradientFill).u32(24) & 0x1FF, bits) << focal;
    }
}

TEST_F(LegacyDrawingNativesTest, ABitmapFillWithoutAMatrixIsOnePixelPerPixel)
{
    LegacyScriptObject* bitmap = bitmapData(4, 4, false, 0xFF00FF00);
    draw(kBeginBitmapFill, { object(bitmap) });
    DrawingCommand fill = last(kDrawBitmapFill);
    // The matrix maps bitmap pixels to twips, so a scale of 20 shows each at the size of one
    // pixel.
    EXPECT_EQ(fill.pointer<MATRIX>(8)->getA(), 20);
    EXPECT_EQ(fill.pointer<MATRIX>(8)->getD(), 20);
    // The command refers to the bitmap's own core, not to a copy of its pixels.
    EXPECT_EQ(fill.pointer<BitmapReference>(16)->core, coreOf(bitmap));
    // No bitmap, no command.
    const uint32_t before = count();
    draw(kBeginBitmapFill, { object(newObject()) });
    EXPECT_EQ(count(), before);
    // A clip without a grid reads none.
    EXPECT_TRUE(method(kNativeClassDrawing, kGetScale9Grid, m_clip).isUndefined());
}

} // namespace
} // namespace legacybitmaptest
