// legacy/objects/bitmap/tests/LegacyBitmapDataTest.cpp: the legacy
// BitmapData class through the dispatcher table: construction, pixels, the
// argument limits and the integer results of its failures.
#include "legacy/objects/bitmap/tests/LegacyBitmapFixture.h"

#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

#include "gen/platform/BlurFilter.h"
#include "render/bitmap/filters/natives/BitmapFilterObject.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace legacybitmaptest {
namespace {

// Exercises the legacy bitmap natives by method id and checks each outcome in one of two ways: the
// returned atom for what a script would see, or the BitmapDataCore for the pixels held. Calls go
// through the fixture's bitmapMethod, except for loading an exported bitmap, which fills a call
// record by hand because it needs a calling clip. Several tests start from a pattern bitmap whose
// pixels all differ, so a pixel that is moved or changed shows up in a comparison.
enum : uint64_t {
    kGetPixel = 1,
    kSetPixel = 2,
    kFillRect = 3,
    kCopyPixels = 4,
    kApplyFilter = 5,
    kThreshold = 7,
    kDraw = 8,
    kGetPixel32 = 10,
    kSetPixel32 = 11,
    kPerlinNoise = 14,
    kColorTransform = 15,
    kHitTest = 16,
    kPaletteMap = 17,
    kMerge = 18,
    kNoise = 19,
    kCopyChannel = 20,
    kClone = 21,
    kDispose = 22,
    kGenerateFilterRect = 23,
    kCompare = 24,
    kWidth = 100,
    kTransparent = 106,
};

// Adds a pixel dump for comparing whole bitmaps, the pattern bitmap, and the global class behind
// the BitmapData objects that a native returns by itself.
class LegacyBitmapDataTest : public LegacyBitmapFixture {
protected:
    // The stored words, row by row.
    std::vector<uint32_t> pixels(LegacyScriptObject* b)
    {
        BitmapDataCore* core = coreOf(b);
        std::vector<uint32_t> out;
        // Row-major order, so entry y * width + x is pixel (x, y). The size is not part of the
        // result: two vectors compare meaningfully only for bitmaps of equal width.
        for (int32_t y = 0; y < core->getHeight(); ++y)
            for (int32_t x = 0; x < core->getWidth(); ++x)
                out.push_back(*core->pixelAt(x, y));
        return out;
    }
    // A bitmap of distinct opaque pixels.
    LegacyScriptObject* numbered(int32_t w, int32_t h)
    {
        // Starts transparent, so a pixel that the loop failed to set would stay 0 and stand out
        // from the opaque ones.
        LegacyScriptObject* b = bitmapData(w, h, true, 0);
        // The products bind first, then the shift, then the ors: y * 40 lands from the green byte
        // up and x * 30 in the low byte. Pixel (2, 1) is 0x2800 | 0x3C, giving 0xFF00283C, which
        // travels as the signed number -16766916. Blue holds x * 30 up to x = 8; from y = 7 on,
        // 280 carries into red, and the pixels still differ.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                bitmapMethod(b, kSetPixel32,
                    { number(x), number(y), number(double(int32_t(0xFF000000u | y * 40 << 8 | x * 30))) });
        return b;
    }
    // Builds the path vexa.display.BitmapData on the global object, with a prototype on the class.
    // It must run before a call that is expected to return a new BitmapData, such as kCompare on
    // differing bitmaps.
    void defineBitmapDataClass()
    {
        LegacyScriptObject* global = player()->getGlobalObject(true);
        LegacyScriptObject* vexa = newObject();
        LegacyScriptObject* display = newObject();
        m_class = newObject();
        m_class->setMemberByName("prototype", object(newObject()), 0);
        global->setMemberByName("vexa", object(vexa), 0);
        vexa->setMemberByName("display", object(display), 0);
        display->setMemberByName("BitmapData", object(m_class), 0);
    }
    // Null until defineBitmapDataClass runs. The fixture's held slot keeps the object alive, not
    // this pointer.
    LegacyScriptObject* m_class = nullptr;
};

TEST_F(LegacyBitmapDataTest, ConstructionAndSinglePixels)
{
    // construct returns null when the native leaves something other than an object as the this
    // value, which is how a refused construction is seen here.
    EXPECT_FALSE(construct(kNativeClassBitmapData, { number(4) })) << "one argument";
    EXPECT_FALSE(construct(kNativeClassBitmapData, { number(0), number(4) })) << "a size the core refuses";
    // 100000 x 100000 is 10^10 pixels, more than a 32-bit count can hold.
    EXPECT_FALSE(construct(kNativeClassBitmapData, { number(100000), number(100000) }));

    LegacyScriptObject* red = bitmapData(3, 2, false, 0xFFFF0000);
    ASSERT_TRUE(red);
    EXPECT_EQ(red->kind(), kKindBitmapData);
    // kGetPixel drops the alpha: the fill 0xFFFF0000 reads as 0xFF0000. kGetPixel32 keeps it.
    EXPECT_EQ(numberOf(bitmapMethod(red, kGetPixel, { number(1), number(1) })), 0xFF0000);
    // Compares the atom's word, so a numeric 0 in place of the boolean false would fail.
    EXPECT_EQ(bitmapMethod(red, kTransparent).word, kAtomFalse);
    EXPECT_EQ(numberOf(bitmapMethod(red, kWidth)), 3);
    // A fill without alpha is opaque on an opaque bitmap.
    LegacyScriptObject* opaque = bitmapData(2, 2, false, 0xFF000000);
    EXPECT_EQ(numberOf(bitmapMethod(opaque, kFillRect, { rect(0, 0, 2, 2), number(0x00FF0000) })), 0);
    // With alpha in the top byte the word is negative as a signed integer: 0xFFFF0000 is -65536.
    EXPECT_EQ(
        numberOf(bitmapMethod(opaque, kGetPixel32, { number(1), number(0) })), double(int32_t(0xFFFF0000)));

    // Half-transparent white reads back as a negative word.
    LegacyScriptObject* glass = bitmapData(2, 2, true, 0x80FFFFFF);
    // 0x80FFFFFF as a signed 32-bit integer is -2130706433.
    const double word = numberOf(bitmapMethod(glass, kGetPixel32, { number(0), number(0) }));
    EXPECT_LT(word, 0);
    // The cast goes through int32_t first, because converting a negative double straight to an
    // unsigned type is undefined.
    EXPECT_EQ(uint32_t(int32_t(word)) >> 24, 0x80u);
    bitmapMethod(glass, kSetPixel, { number(1), number(1), number(0x0000FF) });
    EXPECT_EQ(numberOf(bitmapMethod(glass, kGetPixel, { number(1), number(1) })), 0x0000FF);

    // A clone has its own pixels; a disposed bitmap answers -1.
    const ScriptAtom copy = bitmapMethod(red, kClone);
    ASSERT_TRUE(copy.isObject());
    EXPECT_EQ(pixels(copy.objectValue()), pixels(red));
    EXPECT_NE(coreOf(copy.objectValue()), coreOf(red));
    // Even a successful kDispose answers -1, so its result does not tell success from failure.
    EXPECT_EQ(numberOf(bitmapMethod(red, kDispose)), -1);
    EXPECT_EQ(numberOf(bitmapMethod(red, kWidth)), -1);
    EXPECT_EQ(numberOf(bitmapMethod(copy.objectValue(), kWidth)), 3);
}

// Shows a limit by equivalence: the same call with the value out of range and with the value at
// the limit must leave identical pixels.
TEST_F(LegacyBitmapDataTest, ArgumentsAreLimitedAsOlderContentExpects)
{
    LegacyScriptObject* source = numbered(6, 5);
    // An unknown threshold operation is "<".
    auto thresholdWith = [&](const char* operation) {
        // A fresh target for each call, so that neither the count nor the pixels depend on the
        // operation tried before.
        LegacyScriptObject* b = bitmapData(6, 5, true, 0);
        // The arguments after the operation are the threshold, the replacement colour, the mask
        // and the copy-source flag. The mask of all ones compares whole words.
        const double count = numberOf(bitmapMethod(b, kThreshold,
            { object(source), rect(0, 0, 6, 5), point(0, 0), text(operation),
                number(double(int32_t(0xFF0050A0))), number(double(int32_t(0xFF00FF00))),
                number(double(int32_t(0xFFFFFFFF))), ScriptAtom::boolean(true) }));
        return std::pair { count, pixels(b) };
    };
    EXPECT_EQ(thresholdWith("=<"), thresholdWith("<"));
    // The threshold 0xFF0050A0 splits the 30 source pixels unevenly. Rows 0 and 1 lie below it,
    // and so does row 2, whose green is also 0x50 but whose blue reaches only 150 against 160.
    // That is 18 below and 12 above, so the two counts must differ.
    EXPECT_NE(thresholdWith("<").first, thresholdWith(">").first);

    // Limits: 40 octaves are 30, a multiplier of 300 is 256, a high below
    // the low is the low.
    struct Case {
        const char* what;
        uint64_t id;
        // The numeric arguments of the two runs, which should have the same effect: given goes out
        // of range, limited is what it should be reduced to.
        std::vector<double> given, limited;
        bool fromSource;
    };
    const std::vector<Case> cases {
        { "octaves", kPerlinNoise, { 8, 8, 40, 7, 0, 1 }, { 8, 8, 30, 7, 0, 1 }, false },
        { "merge", kMerge, { 300, 300, 300, 300 }, { 256, 256, 256, 256 }, true },
        { "noise", kNoise, { 9, 200, 100 }, { 9, 200, 200 }, false },
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> results[2];
        for (int k = 0; k < 2; ++k) {
            // Both runs start from the same pattern, and the generators get the same seed (7 and 9
            // in the table), so only the limited argument could make the results differ.
            LegacyScriptObject* b = numbered(6, 5);
            std::vector<ScriptAtom> arguments;
            // kMerge takes a source bitmap, a rectangle and a point before its four multipliers;
            // the other two methods take the numbers alone.
            if (c.fromSource)
                arguments = { object(numbered(6, 5)), rect(1, 1, 3, 3), point(0, 0) };
            for (double v : k == 0 ? c.given : c.limited)
                arguments.push_back(number(v));
            bitmapMethod(b, c.id, arguments);
            results[k] = pixels(b);
        }
        EXPECT_EQ(results[0], results[1]) << c.what;
    }
    // No octaves still generates.
    EXPECT_EQ(numberOf(bitmapMethod(numbered(2, 2), kPerlinNoise,
                  { number(4), number(4), number(0), number(1), ScriptAtom::boolean(false),
                      ScriptAtom::boolean(false) })),
        0);
}

// Checks the result code of each call. A code has meaning only within its method: -3 is another
// width for kCompare but a disposed source for kCopyPixels.
TEST_F(LegacyBitmapDataTest, FailuresAreIntegerResults)
{
    // Needed by the difference check at the end, where the native itself creates a BitmapData.
    defineBitmapDataClass();
    LegacyScriptObject* b = numbered(4, 4);
    LegacyScriptObject* disposed = bitmapData(4, 4);
    bitmapMethod(disposed, kDispose);
    LegacyScriptObject* blur = construct(kNativeClassBlurFilter, {});
    // An object of the wrong kind, not undefined, so the natives have to look at what the object
    // is.
    const ScriptAtom none = object(newObject());
    struct Case {
        const char* what;
        uint64_t id;
        std::vector<ScriptAtom> arguments;
        double result;
    };
    // Every rect, point, array and bitmap built here occupies one of the fixture's 64 held slots;
    // with the objects above, 35 are in use once the table is complete. In the far blur row the
    // plain 4-pixel result would end at 2147483644, which still fits; the blur's spread carries it
    // past 2147483647.
    const std::vector<Case> cases {
        { "compare with itself", kCompare, { object(b) }, 0 },
        { "compare, another width", kCompare, { object(bitmapData(5, 4)) }, -3 },
        { "compare, another height", kCompare, { object(bitmapData(4, 5)) }, -4 },
        { "compare with no bitmap", kCompare, { none }, -2 },
        { "copy from no bitmap", kCopyPixels, { none, rect(0, 0, 1, 1), point(0, 0) }, -2 },
        { "copy from a disposed one", kCopyPixels, { object(disposed), rect(0, 0, 1, 1), point(0, 0) }, -3 },
        { "copy of no rectangle", kCopyPixels, { object(b), none, point(0, 0) }, -4 },
        { "copy", kCopyPixels, { object(b), rect(0, 0, 2, 2), point(1, 1) }, 0 },
        { "a filter that is none", kApplyFilter, { object(b), rect(0, 0, 4, 4), point(0, 0), none }, -5 },
        { "a blur", kApplyFilter, { object(b), rect(0, 0, 4, 4), point(0, 0), object(blur) }, 0 },
        { "a blur whose output leaves 32 bits", kApplyFilter,
            { object(b), rect(0, 0, 4, 4), point(2147483640, 0), object(blur) }, -6 },
        { "a filter rectangle of no filter", kGenerateFilterRect, { rect(0, 0, 4, 4), none }, -2 },
        { "draw of nothing", kDraw, { none }, -2 },
        { "draw of a disposed bitmap", kDraw, { object(disposed) }, -3 },
        { "draw with no matrix", kDraw, { object(b), none }, -4 },
        { "colour transform of no rectangle", kColorTransform, { none, none }, -2 },
        { "colour transform of none", kColorTransform, { rect(0, 0, 1, 1), none }, -3 },
        { "hit test of no point", kHitTest, { none, number(0), point(0, 0) }, -2 },
        { "hit test of nothing", kHitTest, { point(0, 0), number(0), number(3) }, -3 },
        { "hit test, a second bitmap without its point", kHitTest,
            { point(0, 0), number(0), object(b), none }, -4 },
        { "palette map", kPaletteMap, { object(b), rect(0, 0, 4, 4), point(0, 0), array({ 1, 2 }) }, -1 },
        { "merge", kMerge, { object(b), rect(0, 0, 4, 4), point(0, 0), number(1), number(1), number(1) },
            -1 },
        { "copy channel", kCopyChannel, { object(b), rect(0, 0, 4, 4), point(0, 0), number(1), number(4) },
            -1 },
    };
    // All rows run on the same b, and the copy and blur rows change its pixels, so later rows may
    // rely on its size but not on its contents. The last three rows expect -1 on a live receiver
    // with a proper source, rectangle and point, so there -1 does not point to a disposed bitmap.
    for (const Case& c : cases)
        EXPECT_EQ(numberOf(bitmapMethod(b, c.id, c.arguments)), c.result) << c.what;
    EXPECT_EQ(numberOf(bitmapMethod(disposed, kWidth)), -1) << "a disposed receiver";

    // A difference is a new BitmapData of the class.
    LegacyScriptObject* other = numbered(4, 4);
    // One cleared pixel is enough for kCompare to return an object in place of 0. The sizes must
    // stay equal, or the answer would be -3 or -4.
    bitmapMethod(other, kSetPixel32, { number(0), number(0), number(0) });
    const ScriptAtom difference = bitmapMethod(b, kCompare, { object(other) });
    ASSERT_TRUE(difference.isObject());
    EXPECT_EQ(difference.objectValue()->kind(), kKindBitmapData);
    EXPECT_EQ(numberOf(bitmapMethod(difference.objectValue(), kWidth)), 4);
    // The bitmap sits at (0, 0), so the point (1, 1) tests its pixel (1, 1). Success is the
    // boolean atom, while the failures in the table are numbers.
    EXPECT_EQ(bitmapMethod(b, kHitTest, { point(0, 0), number(0), point(1, 1) }).word, kAtomTrue);
}

// Covers the matrix and the colour transform in separate draws, each onto a transparent target
// where an untouched pixel reads 0.
TEST_F(LegacyBitmapDataTest, DrawPlacesABitmapUnderItsMatrixAndColourTransform)
{
    LegacyScriptObject* source = numbered(4, 4);
    LegacyScriptObject* target = bitmapData(8, 8, true, 0);
    LegacyScriptObject* matrix
        = members({ { "a", 1 }, { "b", 0 }, { "c", 0 }, { "d", 1 }, { "tx", 3 }, { "ty", 2 } });
    ASSERT_EQ(numberOf(bitmapMethod(target, kDraw, { object(source), object(matrix) })), 0);
    // With tx 3 and ty 2, source pixel (x, y) lands on (x + 3, y + 2): the corners (0, 0) and (3,
    // 3) go to (3, 2) and (6, 5), and (2, 2) lies just left of the drawn area.
    EXPECT_EQ(coreOf(target)->getPixel32(3, 2), coreOf(source)->getPixel32(0, 0));
    EXPECT_EQ(coreOf(target)->getPixel32(6, 5), coreOf(source)->getPixel32(3, 3));
    EXPECT_EQ(coreOf(target)->getPixel32(2, 2), 0u);
    // A legacy ColorTransform with the colours' multipliers 0 and a blue
    // offset draws blue.
    LegacyScriptObject* blue = newObject();
    // The order is four multipliers (red, green, blue, alpha), then four offsets. Alpha keeps its
    // multiplier of 1, so opaque pixels stay opaque.
    call(kNativeClassColorTransform, 0,
        { number(0), number(0), number(0), number(1), number(0), number(0), number(255), number(0) },
        object(blue), true);
    LegacyScriptObject* tinted = bitmapData(4, 4, true, 0);
    ASSERT_EQ(
        numberOf(bitmapMethod(tinted, kDraw,
            { object(source),
                object(members({ { "a", 1 }, { "b", 0 }, { "c", 0 }, { "d", 1 }, { "tx", 0 }, { "ty", 0 } })),
                object(blue) })),
        0);
    // Source pixel (1, 1) is 0xFF00281E: red and green become 0, blue is 0 * 30 + 255 = 255, and
    // alpha stays 255.
    EXPECT_EQ(coreOf(tinted)->getPixel32(1, 1), 0xFF0000FFu);
}

TEST_F(LegacyBitmapDataTest, LoadBitmapShowsAnExportedBitmapOfTheCallersMovie)
{
    // A library bitmap exported as "swatch": a core of its own here.
    CharacterDefinition swatch;
    swatch.kind = CharacterDefinition::kBitmap;
    auto* pixels = new BitmapDataCore(player(), 3, 2, false, 0xFF00FF00, false);
    // The deleter gives up the core's use through removeUser instead of deleting it, and casts
    // back because the character holds it as the base type.
    swatch.bitmapCore = std::shared_ptr<SBitmapCore>(
        pixels, [](SBitmapCore* core) { static_cast<BitmapDataCore*>(core)->removeUser(nullptr); });
    ScriptPlayer* movie = player()->rootMovie();
    movie->exportCharacter("swatch", &swatch);
    LegacyScriptObject* classObject = newObject();
    LegacyScriptObject* prototype = newObject();
    // The loaded object takes its prototype from the class object passed as this, which the check
    // on prototype() below relies on.
    classObject->setMemberByName("prototype", object(prototype), 0);
    auto load = [&](const char* name, ScriptThread* clip) {
        // The fixture's call leaves clip unset, and the clip is what leads the native to the movie
        // whose exports it searches.
        LegacyNativeCall record;
        ScriptAtom arguments[] = { text(name) };
        record.player = player();
        record.clip = clip;
        record.argumentCount = 1;
        record.arguments = arguments;
        record.methodId = 40;
        record.thisValue = object(classObject);
        bitmapDataNative(record);
        return record.result;
    };
    const ScriptAtom loaded = load("swatch", movie);
    ASSERT_TRUE(loaded.isObject());
    // The native's result is not in a held slot yet; the counted reference keeps it alive through
    // the calls below.
    keepLegacy(loaded.objectValue());
    EXPECT_EQ(loaded.objectValue()->prototype(), prototype);
    EXPECT_EQ(numberOf(bitmapMethod(loaded.objectValue(), kWidth)), 3);
    EXPECT_EQ(numberOf(bitmapMethod(loaded.objectValue(), kGetPixel, { number(2), number(1) })), 0x00FF00);
    EXPECT_TRUE(load("missing", movie).isUndefined());
    EXPECT_TRUE(load("swatch", nullptr).isUndefined()) << "no calling clip";
    // Withdraws the export before swatch, a local variable, goes out of scope; the movie was given
    // its address.
    movie->exportCharacter("swatch", nullptr);
}

// Uses the newer implementation as the reference, so no expected pixel values are written down
// here.
TEST_F(LegacyBitmapDataTest, AFilterAppliedMatchesTheNewerClasssWork)
{
    LegacyScriptObject* source = numbered(8, 8);
    LegacyScriptObject* blur = construct(kNativeClassBlurFilter, { number(3), number(3), number(2) });
    // The 8 x 8 source placed at (2, 2) leaves a margin of 2 on each side for the blur to spread
    // into.
    LegacyScriptObject* b = bitmapData(12, 12, true, 0);
    ASSERT_EQ(numberOf(bitmapMethod(
                  b, kApplyFilter, { object(source), rect(0, 0, 8, 8), point(2, 2), object(blur) })),
        0);
    // The same filter through the newer BitmapData and BlurFilter.
    using namespace tvmplus;
    // Filled pixel by pixel from the legacy source, so both filters start from the same image.
    BitmapDataObject* newerSource = bitmap(8, 8, true, 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            newerSource->setPixel32(x, y, coreOf(source)->getPixel32(x, y));
    BitmapDataObject* newer = bitmap(12, 12, true, 0);
    auto* newerBlur = static_cast<BitmapFilterObject*>(make(platformlib::classes::BlurFilter,
        { core()->doubleToAtom(3), core()->doubleToAtom(3), intToAtom(2) }));
    // rect and point are qualified because the legacy fixture's functions of the same names hide
    // these and return script atoms.
    newer->applyFilter(
        newerSource, BitmapDataFixture::rect(0, 0, 8, 8), BitmapDataFixture::point(2, 2), newerBlur);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(*coreOf(b)->pixelAt(x, y), stored(newer, x, y)) << x << ", " << y;
    // (1, 1) lies outside the square that starts at (2, 2), so a plain copy would leave it 0. This
    // rules out that both sides match merely because neither blurred.
    EXPECT_NE(*coreOf(b)->pixelAt(1, 1), 0u) << "the blur spreads past the point";
}

} // namespace
} // namespace legacybitmaptest
