// render/bitmap/bitmapdata/tests/ChannelOpsTest.cpp: copyChannel, merge,
// paletteMap, threshold, colorTransform and compare.
#include "render/bitmap/bitmapdata/ChannelOps.h"
#include "render/bitmap/bitmapdata/tests/BitmapDataFixture.h"

#include "runtime/builtins/classes/ArrayObject.h"

#include <gtest/gtest.h>

namespace tvmplus::player_vm_test {
namespace {

class ChannelOpsTest : public BitmapDataFixture {
protected:
    // Builds a 256-entry lookup table for paletteMap from a few index and value pairs. Entries not
    // listed are the integer 0, not undefined.
    ArrayObject* array(std::initializer_list<std::pair<uint32_t, uint32_t>> entries)
    {
        ClassClosure* type = toplevel->getBuiltinClass(builtinlib::classes::Array);
        // Slot 0 of the arguments carries the class itself and is not counted, hence a count of 0
        // for a one-element array.
        Atom argv[1] = { type->toAtom() };
        auto* made = hold(static_cast<ArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv))));
        for (uint32_t i = 0; i < 256; ++i)
            made->setUintProperty(i, intToAtom(0));
        // Values go through uintToAtom because a whole 32-bit word, such as one with its top bit
        // set, need not fit a signed integer atom.
        for (const auto& [index, value] : entries)
            made->setUintProperty(index, core()->uintToAtom(value));
        return made;
    }
    // Varies only the red multiplier and the alpha offset; the other multipliers are 1 and the
    // other offsets 0, so they change nothing.
    ScriptObject* colorTransformObject(double redMultiplier, double alphaOffset)
    {
        ClassClosure* type = platformClass(33);
        Atom argv[9] = { type->toAtom(), core()->doubleToAtom(redMultiplier), core()->doubleToAtom(1),
            core()->doubleToAtom(1), core()->doubleToAtom(1), core()->doubleToAtom(0),
            core()->doubleToAtom(0), core()->doubleToAtom(0), core()->doubleToAtom(alphaOffset) };
        return hold(atomPointer<ScriptObject>(type->construct(8, argv)));
    }
};

TEST_F(ChannelOpsTest, CopyChannel)
{
    // Channels are given as bits: 1 is red, 4 blue and 8 alpha. Copying red 0x40 to blue turns
    // 0xFF123456 into 0xFF123440. A source value of 3 names no single channel and is read as 0,
    // which clears blue, while a destination of 5 writes nothing.
    struct Case {
        bool receiverTransparent;
        uint32_t source, receiver, from, to, expected;
    };
    const Case cases[] = {
        // Into alpha on an opaque receiver: no effect.
        { false, 0xFF400000, 0xFF123456, 1, 8, 0xFF123456 },
        { false, 0xFF400000, 0xFF123456, 1, 4, 0xFF123440 },
        { false, 0xFF400000, 0xFF123456, 3, 4, 0xFF123400 },
        { false, 0xFF400000, 0xFF123456, 1, 5, 0xFF123456 },
        { true, 0xFF800000, 0xFFFFFFFF, 1, 8, 0x80FFFFFF },
    };
    for (const Case& c : cases) {
        // Both bitmaps are made anew for each case, since copyChannel changes the receiver in
        // place.
        BitmapDataObject* source = bitmap(2, 2, false, c.source);
        BitmapDataObject* receiver = bitmap(2, 2, c.receiverTransparent, c.receiver);
        receiver->copyChannel(source, rect(0, 0, 2, 2), point(0, 0), c.from, c.to);
        EXPECT_EQ(receiver->getPixel32(1, 1), c.expected) << std::hex << c.from << " to " << c.to;
    }
}

TEST_F(ChannelOpsTest, MergeBlendsByTheMultipliers)
{
    // Each channel becomes (source x multiplier + receiver x (256 - multiplier)) >> 8. With white
    // over black, 128 gives 128 x 255 = 32640, and 32640 >> 8 is 0x7F; 256 takes the source
    // unchanged.
    struct Case {
        uint32_t multiplier, expected;
    };
    const Case cases[] = {
        { 128, 0xFF7F7F7F },
        { 256, 0xFFFFFFFF },
        { 0, 0xFF000000 },
        // Larger multipliers wrap in 16 bits: (300 x 255 - 44 x 0) mod 65536 >> 8.
        { 300, 0xFF2A2A2A },
    };
    for (const Case& c : cases) {
        BitmapDataObject* source = bitmap(1, 1, false, 0xFFFFFFFF);
        BitmapDataObject* receiver = bitmap(1, 1, false, 0xFF000000);
        receiver->merge(source, rect(0, 0, 1, 1), point(0, 0), c.multiplier, c.multiplier, c.multiplier, 256);
        EXPECT_EQ(receiver->getPixel32(0, 0), c.expected) << c.multiplier;
    }
}

TEST_F(ChannelOpsTest, MergeBlendsAlphaOnATransparentReceiver)
{
    BitmapDataObject* source = bitmap(1, 1, true, 0xFFFFFFFF);
    BitmapDataObject* receiver = bitmap(1, 1, true, 0x00000000);
    receiver->merge(source, rect(0, 0, 1, 1), point(0, 0), 256, 256, 256, 128);
    // Alpha blends like the colours: 255 x 128 >> 8 = 0x7F. Only alpha is compared here, so the
    // test does not depend on how colours round when stored premultiplied.
    EXPECT_EQ(receiver->getPixel32(0, 0) >> 24, 0x7Fu);
}

TEST_F(ChannelOpsTest, PaletteMapEntriesAreWholeWords)
{
    // The source's red byte, 255, picks the entry, and the entry may set bytes other than red:
    // 0x0000FF00 found through the red table comes out as green.
    struct Case {
        uint32_t entry, expected;
    };
    const Case cases[] = {
        { 0x0000FF00, 0xFF00FF00 },
        { 0x00FF00FF, 0xFFFF00FF },
    };
    for (const Case& c : cases) {
        BitmapDataObject* source = bitmap(1, 1, false, 0xFFFF0000);
        BitmapDataObject* receiver = bitmap(1, 1, false, 0xFF000000);
        receiver->paletteMap(
            source, rect(0, 0, 1, 1), point(0, 0), array({ { 255, c.entry } }), nullptr, nullptr, nullptr);
        EXPECT_EQ(receiver->getPixel32(0, 0), c.expected) << std::hex << c.entry;
    }
}

TEST_F(ChannelOpsTest, ThresholdTestsTheStoredWords)
{
    // The mask applies to the pixel and to the value alike, so in the first case both reduce to
    // 0x0000FF00. The count is of pixels that pass, 4 for a whole 2 x 2 bitmap. Pixels that fail
    // keep the receiver's colour, or take the source's when copySource is set.
    struct Case {
        const char* operation;
        bool sourceTransparent;
        uint32_t source, value, mask;
        bool copySource;
        uint32_t count, expected;
    };
    const Case cases[] = {
        { "==", false, 0xFF00FF00, 0xFF00FF00, 0x00FFFFFF, false, 4, 0xFF0000FF },
        { "!=", false, 0xFF00FF00, 0xFF00FF00, 0x00FFFFFF, false, 0, 0xFF123456 },
        { "!=", false, 0xFF00FF00, 0xFF00FF00, 0x00FFFFFF, true, 0, 0xFF00FF00 },
        { "<", false, 0xFF000010, 0x00000020, 0x000000FF, false, 4, 0xFF0000FF },
        { ">=", false, 0xFF000010, 0x00000020, 0x000000FF, false, 0, 0xFF123456 },
        // A transparent source is seen premultiplied: 0x80FF0000 is stored
        // as 0x80800000.
        { "==", true, 0x80FF0000, 0x80800000, 0xFFFFFFFF, false, 4, 0xFF0000FF },
        { "==", true, 0x80FF0000, 0x80FF0000, 0xFFFFFFFF, false, 0, 0xFF123456 },
    };
    for (const Case& c : cases) {
        BitmapDataObject* source = bitmap(2, 2, c.sourceTransparent, c.source);
        BitmapDataObject* receiver = bitmap(2, 2, false, 0xFF123456);
        const uint32_t count = receiver->threshold(source, rect(0, 0, 2, 2), point(0, 0), str(c.operation),
            c.value, 0xFF0000FF, c.mask, c.copySource);
        EXPECT_EQ(count, c.count) << c.operation << " " << std::hex << c.value;
        EXPECT_EQ(receiver->getPixel32(1, 1), c.expected) << c.operation << " " << std::hex << c.value;
    }
}

TEST_F(ChannelOpsTest, ThresholdRefusesUnknownOperations)
{
    BitmapDataObject* b = bitmap(1, 1);
    std::string message;
    // The helper answers the number of the error raised, or 0 when the call returns normally.
    EXPECT_EQ(
        raised([&] { b->threshold(b, rect(0, 0, 1, 1), point(0, 0), str("=<"), 0, 0, 0, false); }, &message),
        2005);
    EXPECT_EQ(message, "Error #2005: Parameter 0 is of the incorrect type. Should be type Operation.");
    // A string made at run time names an operation as well as a literal.
    String* made = core()->newStringLatin1("<=");
    // No masked pixel exceeds 0xFFFFFFFF, so the one pixel passes and is given the colour 0. That
    // only happens if the operation is matched by its characters and not by which string object
    // holds them.
    EXPECT_EQ(raised([&] {
        b->threshold(b, rect(0, 0, 1, 1), point(0, 0), made, 0xFFFFFFFF, 0, 0xFFFFFFFF, false);
    }),
        0);
    EXPECT_EQ(b->getPixel32(0, 0), 0u);
}

TEST_F(ChannelOpsTest, SourceRectanglesAreClippedOnBothSides)
{
    // Source and destination are both 4 x 4. Whatever is cut from one side must be cut from the
    // other: a source starting at -2 loses two columns, so the destination starts at 2 as well.
    // Reversed edges, 4 to 0, are put in order first. The last case would overflow 32 bits if the
    // width were simply added to the position.
    struct Case {
        SRECT sourceRect;
        SPOINT at;
        bool any;
        SRECT source, dest;
    };
    const Case cases[] = {
        { { 0, 4, 0, 4 }, { 2, 2 }, true, { 0, 2, 0, 2 }, { 2, 4, 2, 4 } },
        { { -2, 2, -2, 2 }, { 0, 0 }, true, { 0, 2, 0, 2 }, { 2, 4, 2, 4 } },
        { { 4, 0, 4, 0 }, { 0, 0 }, true, { 0, 4, 0, 4 }, { 0, 4, 0, 4 } },
        { { 0, 4, 0, 4 }, { -3, -3 }, true, { 3, 4, 3, 4 }, { 0, 1, 0, 1 } },
        { { 0, 4, 0, 4 }, { 4, 0 }, false, {}, {} },
        { { 0, 4, 0, 4 }, { 2147483647, 0 }, false, {}, {} },
    };
    for (const Case& c : cases) {
        SRECT source, dest;
        const bool any = clipSourceAndDest(c.sourceRect, c.at, 4, 4, 4, 4, &source, &dest);
        EXPECT_EQ(any, c.any) << c.at.x;
        // The rectangles are compared only when something is left to copy; otherwise just the
        // answer counts.
        if (any && c.any) {
            EXPECT_EQ(source, c.source);
            EXPECT_EQ(dest, c.dest);
        }
    }
}

TEST_F(ChannelOpsTest, ColorTransformChangesTheRectangleOnly)
{
    BitmapDataObject* b = bitmap(2, 1, false, 0xFFFF0000);
    // The rectangle is x, y, width, height and runs past the 2 x 1 bitmap, so only pixel 1 is
    // changed. Its red becomes 255 x 0.5 = 127.5, cut to 0x7F.
    b->colorTransform(rect(1, 0, 5, 5), colorTransformObject(0.5, 0));
    EXPECT_EQ(b->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(1, 0) & 0x00FF0000u, 0x007F0000u);
}

TEST_F(ChannelOpsTest, CompareAnswersSizesAndDifferences)
{
    BitmapDataObject* twoByTwo = bitmap(2, 2, true, 0xFFFFFFFF);
    // Equal bitmaps answer 0, unequal widths -3 and unequal heights -4, as integers and not as a
    // bitmap.
    EXPECT_EQ(twoByTwo->compare(twoByTwo), intToAtom(0));
    EXPECT_EQ(twoByTwo->compare(bitmap(2, 3)), intToAtom(-4));
    EXPECT_EQ(bitmap(3, 2)->compare(twoByTwo), intToAtom(-3));

    BitmapDataObject* a = bitmap(2, 2, true, 0xFFFFFFFF);
    BitmapDataObject* b = bitmap(2, 2, true, 0xFFFFFFFF);
    // This pair differs in alpha alone, so the result is white with the alpha difference: 0x80 -
    // 0x40 = 0x40.
    a->setPixel32(1, 0, 0x80FFFFFF);
    b->setPixel32(1, 0, 0x40FFFFFF);
    // Here the colours differ, so each is subtracted modulo 256 under full alpha: 0x10 - 0x20 =
    // 0xF0, 0x20 - 0x30 = 0xF0 and 0x30 - 0x10 = 0x20.
    a->setPixel32(0, 1, 0xFF102030);
    b->setPixel32(0, 1, 0xFF203010);
    const Atom result = a->compare(b);
    auto* difference = dynamic_cast<BitmapDataObject*>(atomPointer<ScriptObject>(result));
    ASSERT_NE(difference, nullptr);
    hold(difference);
    EXPECT_EQ(difference->getPixel32(1, 0), 0x40FFFFFFu);
    EXPECT_EQ(difference->getPixel32(0, 1), 0xFFF0F020u);
    // Pixels that match come out as 0, fully transparent.
    EXPECT_EQ(difference->getPixel32(0, 0), 0u);
    EXPECT_EQ(difference->getPixel32(1, 1), 0u);
    // The new bitmap must hold the one reference to its core; an extra count would keep the pixels
    // alive after it lets go.
    EXPECT_EQ(difference->bitmapCore()->refCount(), 1);
    // Opaque sides compare with alpha forced.
    EXPECT_EQ(bitmap(1, 1, false, 0x00FF0000)->compare(bitmap(1, 1, true, 0xFFFF0000)), intToAtom(0));
}

} // namespace
} // namespace tvmplus::player_vm_test
