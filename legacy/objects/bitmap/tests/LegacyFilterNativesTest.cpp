// legacy/objects/bitmap/tests/LegacyFilterNativesTest.cpp: the legacy
// filter classes through the dispatcher table: their conversions and
// limits, the array fields, the kind checks and clones.
#include "legacy/objects/bitmap/tests/LegacyBitmapFixture.h"

#include "render/bitmap/filters/BitmapFilter.h"
#include "render/bitmap/filters/DisplacementMap.h"

#include <cmath>

namespace legacybitmaptest {
namespace {

// Drives each legacy filter class through its numbered methods and reads the value back, through
// the matching getter or straight from the native filter record. In the property calls here a
// setter has an even id and its getter is the odd id just below it. The records hold narrower or
// fixed-point fields, so the values read back show the rounding and limits applied on the way in.
// Checks within a test share filter objects and build on values set earlier, so their order
// matters.
class LegacyFilterNativesTest : public LegacyBitmapFixture {
protected:
    ScriptAtom get(uint32_t classNumber, LegacyScriptObject* filter, uint64_t id)
    {
        return method(classNumber, id, object(filter));
    }
    void set(uint32_t classNumber, LegacyScriptObject* filter, uint64_t id, ScriptAtom value)
    {
        method(classNumber, id, object(filter), { value });
    }
};

TEST_F(LegacyFilterNativesTest, OneColourFiltersConvertAndClampTheirFields)
{
    LegacyScriptObject* shadow = construct(kNativeClassDropShadowFilter, {});
    // The kind number tells the filter classes apart; this file also expects 29 for a blur, 30 for
    // a glow, and 32 and 33 for the two gradient filters.
    ASSERT_EQ(shadow->kind(), 28);
    // The stored default of 0.785398163 radians.
    EXPECT_EQ(numberOf(get(kNativeClassDropShadowFilter, shadow, 3)), 44.99999997722789);

    struct Case {
        const char* what;
        uint64_t setter;
        double given;
        double readBack;
    };
    // Alpha truncates: 0.5 * 255 = 127.5 is stored as 127. Angles keep their sign and lose whole
    // turns, so 405 reads 45 and -90 stays. The distance is not limited.
    const Case cases[] = {
        { "strength above the range", 20, 1000, 255 },
        { "strength below it", 20, -1, 0 },
        { "angle past a turn", 4, 405, 45 },
        { "a negative angle", 4, -90, -90 },
        { "alpha a half", 8, 0.5, 127 / 255.0 },
        { "quality", 10, 20, 15 },
        { "blur", 16, 300, 255 },
        { "a distance as given", 2, -7.25, -7.25 },
    };
    for (const Case& c : cases) {
        set(kNativeClassDropShadowFilter, shadow, c.setter, number(c.given));
        // The tolerance absorbs rounding in conversions, such as that of an angle to radians and
        // back.
        EXPECT_NEAR(numberOf(get(kNativeClassDropShadowFilter, shadow, c.setter - 1)), c.readBack, 1e-9)
            << c.what;
    }
    // Points into the filter itself, so the setters called below show through it at once.
    auto* record = static_cast<SDropShadowFilter*>(legacyFilterRecord(object(shadow)));
    set(kNativeClassDropShadowFilter, shadow, 20, number(1000));
    // Strength has eight fraction bits: 1000 is limited to 255, and 255 * 256 = 65280.
    EXPECT_EQ(record->strength, 65280);
    set(kNativeClassDropShadowFilter, shadow, 8, number(0.5));
    EXPECT_EQ(record->color >> 24, 127u);
    // The colour keeps its alpha.
    set(kNativeClassDropShadowFilter, shadow, 6, number(0x1345678));
    // Bits above the 24 colour bits are dropped: 0x1345678 becomes 0x345678.
    EXPECT_EQ(numberOf(get(kNativeClassDropShadowFilter, shadow, 5)), 0x345678);
    // The top byte 0x7F is the alpha of 127 set just before, untouched by the colour setter.
    EXPECT_EQ(record->color, 0x7F345678u);
    // hideObject is the record's show flag, inverted.
    set(kNativeClassDropShadowFilter, shadow, 22, ScriptAtom::boolean(true));
    EXPECT_EQ(record->showObject, 0);
    EXPECT_EQ(get(kNativeClassDropShadowFilter, shadow, 21).word, kAtomTrue);
    // A glow's getter on a shadow, and a setter with no argument, do nothing.
    EXPECT_TRUE(get(kNativeClassGlowFilter, shadow, 1).isUndefined());
    method(kNativeClassDropShadowFilter, 16, object(shadow));
    // 255 is what the blur row of the table left behind, so the setter without an argument changed
    // nothing.
    EXPECT_EQ(numberOf(get(kNativeClassDropShadowFilter, shadow, 15)), 255);

    LegacyScriptObject* bevel = construct(kNativeClassBevelFilter, {});
    EXPECT_EQ(textOf(get(kNativeClassBevelFilter, bevel, 23)), "inner");
    for (auto [given, readBack] : { std::pair { "outer", "outer" }, { "full", "full" },
             { "sideways", "full" }, { "inner", "inner" } }) {
        set(kNativeClassBevelFilter, bevel, 24, text(given));
        // All rows use the same bevel, so each starts from the type that the row before it left.
        EXPECT_EQ(textOf(get(kNativeClassBevelFilter, bevel, 23)), readBack) << given;
    }

    // Constructor arguments take the setters' conversions.
    LegacyScriptObject* blur = construct(kNativeClassBlurFilter, { number(300), number(2), number(20) });
    // The same limits as in the setters: 300 becomes 255 and a quality of 20 becomes 15, while 2
    // passes through.
    EXPECT_EQ(numberOf(get(kNativeClassBlurFilter, blur, 1)), 255);
    EXPECT_EQ(numberOf(get(kNativeClassBlurFilter, blur, 3)), 2);
    EXPECT_EQ(numberOf(get(kNativeClassBlurFilter, blur, 5)), 15);
    // An object already bound, or a call without the constructor flag,
    // is not constructed again.
    call(kNativeClassGlowFilter, 0, {}, object(blur), true);
    // Still a blur: the glow constructor did not rebind it, even with the constructor flag set.
    EXPECT_EQ(blur->kind(), 29);
    LegacyScriptObject* plain = newObject();
    call(kNativeClassBlurFilter, 0, {}, object(plain), false);
    EXPECT_EQ(plain->kind(), 0);
}

// Covers the rules for array lengths, which differ from field to field: a short array may be
// padded, or may cut the other arrays down.
TEST_F(LegacyFilterNativesTest, GradientAndMatrixFiltersKeepTheirArrays)
{
    LegacyScriptObject* glow = construct(kNativeClassGradientFilters, {});
    ASSERT_EQ(glow->kind(), 32);
    set(kNativeClassGradientFilters, glow, 6, array({ 0xFF0000, 0x00FF00 }));
    set(kNativeClassGradientFilters, glow, 8, array({ 0.5 }));
    // The colours were set first and fix two entries; the missing second alpha reads 1. Alpha
    // rounds here, 127.5 to 128, unlike the drop shadow's, which truncates.
    EXPECT_EQ(numbersOf(get(kNativeClassGradientFilters, glow, 7)), (std::vector<double> { 128 / 255.0, 1 }));
    EXPECT_EQ(
        numbersOf(get(kNativeClassGradientFilters, glow, 5)), (std::vector<double> { 0xFF0000, 0x00FF00 }));
    // Ratios shorter than the colours shrink the entries.
    set(kNativeClassGradientFilters, glow, 6, array({ 1, 2, 3 }));
    set(kNativeClassGradientFilters, glow, 10, array({ 0, 300 }));
    EXPECT_EQ(numbersOf(get(kNativeClassGradientFilters, glow, 9)), (std::vector<double> { 0, 255 }));
    // Three colours were set, but the two ratios cut the count that all the arrays share.
    EXPECT_EQ(numbersOf(get(kNativeClassGradientFilters, glow, 5)).size(), 2u);
    set(kNativeClassGradientFilters, glow, 6, array(std::vector<double>(17, 5)));
    // Sixteen entries are the limit; the seventeenth is dropped.
    EXPECT_EQ(numbersOf(get(kNativeClassGradientFilters, glow, 5)).size(), 16u);
    // Method 1000 makes the bevel kind; a non-array leaves the entries.
    LegacyScriptObject* bevel = construct(kNativeClassGradientFilters,
        { number(4), number(45), array({ 0xFF, 0xFF00 }), array({ 1, 1 }), array({ 0, 255 }) }, 1000);
    ASSERT_EQ(bevel->kind(), 33);
    set(kNativeClassGradientFilters, bevel, 6, number(7));
    // The number 7 is no array, so the colours given to the constructor remain.
    EXPECT_EQ(numbersOf(get(kNativeClassGradientFilters, bevel, 5)), (std::vector<double> { 0xFF, 0xFF00 }));

    // A 3 x 3 kernel given four elements stores nine, the rest 0.
    LegacyScriptObject* convolution
        = construct(kNativeClassConvolutionFilter, { number(3), number(3), array({ 1, 2, 3, 4 }) });
    EXPECT_EQ(numbersOf(get(kNativeClassConvolutionFilter, convolution, 5)),
        (std::vector<double> { 1, 2, 3, 4, 0, 0, 0, 0, 0 }));
    // No divisor was passed, so it is derived from the kernel: 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(numberOf(get(kNativeClassConvolutionFilter, convolution, 7)), 10) << "the divisor is the sum";
    set(kNativeClassConvolutionFilter, convolution, 2, number(20));
    EXPECT_EQ(numberOf(get(kNativeClassConvolutionFilter, convolution, 1)), 15);
    set(kNativeClassConvolutionFilter, convolution, 6, array({ 9 }));
    // The width was limited to 15 just above and the height is still 3, so one given element is
    // padded to 15 * 3 = 45.
    EXPECT_EQ(numbersOf(get(kNativeClassConvolutionFilter, convolution, 5)).size(), 45u);
    // No arguments keep divisor 1.
    EXPECT_EQ(
        numberOf(get(kNativeClassConvolutionFilter, construct(kNativeClassConvolutionFilter, {}), 7)), 1);

    LegacyScriptObject* matrix = construct(kNativeClassColorMatrixFilter, {});
    // Four rows of five, each with a last column for the offset, so the ones stand at indexes 0,
    // 6, 12 and 18.
    const std::vector<double> identity { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0 };
    EXPECT_EQ(numbersOf(get(kNativeClassColorMatrixFilter, matrix, 1)), identity);
    set(kNativeClassColorMatrixFilter, matrix, 2, array({ 0.5 }));
    EXPECT_EQ(numbersOf(get(kNativeClassColorMatrixFilter, matrix, 1))[0], 0.5);
    // Index 6 was 1 in the identity. A short array replaces the whole matrix instead of merging
    // into it.
    EXPECT_EQ(numbersOf(get(kNativeClassColorMatrixFilter, matrix, 1))[6], 0) << "missing elements read 0";

    LegacyScriptObject* displacement = construct(kNativeClassDisplacementMapFilter, {});
    set(kNativeClassDisplacementMapFilter, displacement, 14, text("CLAMP"));
    // Mode names compare exactly: the upper-case form is not taken as "clamp", and the mode reads
    // "wrap".
    EXPECT_EQ(textOf(get(kNativeClassDisplacementMapFilter, displacement, 13)), "wrap");
    set(kNativeClassDisplacementMapFilter, displacement, 14, text("color"));
    EXPECT_EQ(textOf(get(kNativeClassDisplacementMapFilter, displacement, 13)), "color");
    set(kNativeClassDisplacementMapFilter, displacement, 10, number(100000));
    // The scale is limited to 65535 rather than wrapped.
    EXPECT_EQ(numberOf(get(kNativeClassDisplacementMapFilter, displacement, 9)), 65535);
    set(kNativeClassDisplacementMapFilter, displacement, 4, number(3));
    auto* record = static_cast<SDisplacementMapFilter*>(legacyFilterRecord(object(displacement)));
    EXPECT_EQ(record->mapPointX, 0) << "no point reads (0, 0)";
}

// A displacement map refers to a bitmap that belongs to another object, whereas a clone gets a
// filter record of its own.
TEST_F(LegacyFilterNativesTest, MapBitmapsAndClonesShareWhatTheyShould)
{
    LegacyScriptObject* map = bitmapData(4, 4, true, 0xFF808080);
    ASSERT_TRUE(map);
    // The constructor's map is found through the registered reader.
    LegacyScriptObject* displacement
        = construct(kNativeClassDisplacementMapFilter, { object(map), point(1, 2), number(1), number(2) });
    // The map is checked through the record because its script getter answers undefined here, as
    // the check below shows.
    auto* record = static_cast<SDisplacementMapFilter*>(legacyFilterRecord(object(displacement)));
    ASSERT_TRUE(record->mapBitmap);
    EXPECT_EQ(record->mapBitmap->width(), 4);
    EXPECT_EQ(record->mapPointY, 2);
    // A plain object is no map: the old one stays.
    set(kNativeClassDisplacementMapFilter, displacement, 2, object(newObject()));
    // Same width as before: the rejected object neither replaced nor cleared the map.
    EXPECT_EQ(record->mapBitmap->width(), 4);
    // Without the BitmapData class the map reads back undefined.
    EXPECT_TRUE(get(kNativeClassDisplacementMapFilter, displacement, 1).isUndefined());

    LegacyScriptObject* glow = construct(kNativeClassGlowFilter, { number(0x123456) });
    LegacyScriptObject* prototype = newObject();
    // Gives the glow a prototype that can be recognised, so the clone can be shown to share it.
    glow->setProto(object(prototype), 0);
    const ScriptAtom copy = method(kNativeClassFilterClone, 1, object(glow));
    ASSERT_TRUE(copy.isObject());
    EXPECT_EQ(copy.objectValue()->kind(), 30);
    EXPECT_EQ(copy.objectValue()->prototype(), prototype);
    EXPECT_EQ(numberOf(get(kNativeClassGlowFilter, copy.objectValue(), 1)), 0x123456);
    // Separate records, so changing a field of one filter leaves the other alone.
    EXPECT_NE(legacyFilterRecord(copy), legacyFilterRecord(object(glow)));
    // Only method 1 of a filter clones.
    EXPECT_TRUE(method(kNativeClassFilterClone, 1, object(newObject())).isUndefined());
    EXPECT_TRUE(method(kNativeClassFilterClone, 0, object(glow)).isUndefined());
}

} // namespace
} // namespace legacybitmaptest
