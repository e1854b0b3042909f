// legacy/objects/text/tests/LegacyTextFormatTest.cpp: the legacy
// TextFormat's record through its accessors, the constructor's arguments
// and getTextExtent's measures by version.
#include "legacy/objects/text/tests/LegacyTextFixture.h"

#include <cmath>
#include <string>

namespace legacytexttest::formattest {

namespace {

constexpr uint32_t kFormat = kNativeClassTextFormat;

// Apart from kGetTextExtent, which is a method, these are the odd getter numbers, and write()
// reaches each setter by adding one. The loop over all getters below steps by two for that reason.
enum : uint64_t {
    kFont = 1,
    kSize = 3,
    kBold = 11,
    kAlign = 17,
    kLeftMargin = 19,
    kIndent = 23,
    kTabStops = 29,
    kDisplay = 33,
    kLetterSpacing = 37,
    kGetTextExtent = 43,
};

using LegacyTextFormatTest = LegacyTextFixture;

TEST_F(LegacyTextFormatTest, AFreshFormatReadsNullButDisplayBlock)
{
    for (int version : { 7, 8 }) {
        runAs(version);
        LegacyScriptObject* format = textFormat();
        ASSERT_EQ(format->kind(), 18);
        ASSERT_NE(recordOf(format), nullptr);
        // The list of getters ends at 33 under version 7 and at 37 from version 8.
        const uint64_t last = version >= 8 ? kLetterSpacing : kDisplay;
        for (uint64_t id = 1; id <= last; id += 2) {
            // Null and undefined mean different things here: null is a property that exists but is
            // unset, undefined is a number with no property behind it in the running version.
            const ScriptAtom value = read(kFormat, format, id);
            if (id == kDisplay)
                EXPECT_EQ(text(value), "block");
            else
                EXPECT_EQ(value.typeCode(), kAtomTypeNull) << "getter " << id << " version " << version;
        }
        // Number 39 lies past the list in both versions, while 37 is missing only under 7.
        EXPECT_TRUE(read(kFormat, format, kLetterSpacing + 2).isUndefined()) << "past the list";
        if (version < 8) {
            EXPECT_TRUE(read(kFormat, format, kLetterSpacing).isUndefined()) << "newer names only from 8";
        }
        EXPECT_TRUE(get(format, "getTextExtent").isObject());
    }
}

TEST_F(LegacyTextFormatTest, SettersKeepTheirLimitsByVersion)
{
    runAs(8);
    LegacyScriptObject* format = textFormat();
    // A font name is held to 64 characters, so the last of the 65 is dropped.
    write(kFormat, format, kFont, string(std::string(65, 'a').c_str()));
    EXPECT_EQ(text(read(kFormat, format, kFont)), std::string(64, 'a'));
    write(kFormat, format, kFont, string("Serif<b>"));
    EXPECT_EQ(text(read(kFormat, format, kFont)), "Serif");

    // Left margins below zero become 0 in both versions, but an indent of -5 is raised to 0 only
    // under 7 and kept from 8. A size of 12.7 is cut to 12 under 7 and rounded to 13 from 8.
    const struct {
        int version;
        uint64_t getter;
        double in;
        double out;
    } cases[] = {
        { 7, kLeftMargin, -5, 0 }, { 8, kLeftMargin, -5, 0 }, { 7, kIndent, -5, 0 }, { 8, kIndent, -5, -5 },
        { 7, kSize, 12.7, 12 }, // the integer before 8
        { 8, kSize, 12.7, 13 }, // the nearest from 8
    };
    for (const auto& c : cases) {
        runAs(c.version);
        // A new format for each case, made after the version is chosen, so no value carries over
        // from the case before.
        LegacyScriptObject* each = textFormat();
        write(kFormat, each, c.getter, number(c.in));
        EXPECT_EQ(player()->valueToNumber(read(kFormat, each, c.getter), false), c.out)
            << "getter " << c.getter << " version " << c.version;
    }

    runAs(8);
    write(kFormat, format, kAlign, string("CENTER"));
    EXPECT_EQ(text(read(kFormat, format, kAlign)), "center");
    // An unknown name keeps the old alignment, in contrast to display below, where an unknown text
    // falls back to "block".
    write(kFormat, format, kAlign, string("middle"));
    EXPECT_EQ(text(read(kFormat, format, kAlign)), "center") << "no alignment of that name";
    write(kFormat, format, kAlign, ScriptAtom::null());
    EXPECT_EQ(text(read(kFormat, format, kAlign)), "center") << "null names no alignment";
    // Bold is set first, so the null read afterwards shows that undefined cleared it and not that
    // it was never there.
    write(kFormat, format, kBold, ScriptAtom::boolean(true));
    write(kFormat, format, kBold, ScriptAtom::undefined());
    EXPECT_EQ(read(kFormat, format, kBold).typeCode(), kAtomTypeNull) << "undefined unsets";
    write(kFormat, format, kDisplay, string("inline"));
    EXPECT_EQ(text(read(kFormat, format, kDisplay)), "inline");
    write(kFormat, format, kDisplay, string("INLINE"));
    EXPECT_EQ(text(read(kFormat, format, kDisplay)), "block") << "exact text only";
}

TEST_F(LegacyTextFormatTest, TabStopsTakeAnArrayAndIgnoreAHugeLength)
{
    runAs(8);
    LegacyScriptObject* format = textFormat();
    // The 2 adds no entries of its own: after two pushes the record holds exactly two stops. Stops
    // are rounded under version 8, so 10.6 becomes 11.
    LegacyScriptObject* stops = keep(player()->newArray(2));
    stops->push(number(10.6), 0);
    stops->push(number(40), 0);
    write(kFormat, format, kTabStops, object(stops));
    ASSERT_EQ(recordOf(format)->tabStops, (std::vector<int32_t> { 11, 40 }));

    // A list claiming 2^30 entries changes nothing (and allocates nothing).
    LegacyScriptObject* huge = keep(player()->newArray(0));
    // Only the length member is raised and no elements exist. The setter has to refuse the claimed
    // count before making room for it, and the stops 11 and 40 stay.
    huge->setMemberByName("length", number(double(0x40000000)), 0);
    write(kFormat, format, kTabStops, object(huge));
    EXPECT_EQ(recordOf(format)->tabStops, (std::vector<int32_t> { 11, 40 }));
    write(kFormat, format, kTabStops, number(3));
    EXPECT_EQ(recordOf(format)->tabStops.size(), 2u) << "not an object";
    // An empty list frees the stops and leaves the bit.
    write(kFormat, format, kTabStops, object(keep(player()->newArray(0))));
    EXPECT_TRUE(recordOf(format)->tabStops.empty());
    EXPECT_TRUE(recordOf(format)->has(TextFormatRecord::kTabStops));
}

TEST_F(LegacyTextFormatTest, TheConstructorTakesItsArgumentsInOrder)
{
    runAs(8);
    // In order: font, size, colour, bold, italic, underline, url, target, align, left and right
    // margin, indent, leading, letter spacing and kerning. Null skips a place without shifting
    // those after it.
    LegacyScriptObject* format = textFormat(
        { string("Face"), number(20), number(0xFF0000), ScriptAtom::boolean(true), ScriptAtom::null(),
            ScriptAtom::boolean(false), string("http://x"), string("_blank"), string("Right"), number(4),
            number(5), number(-6), number(7), number(1.5), ScriptAtom::boolean(true) });
    const TextFormatRecord* r = recordOf(format);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->font.c_str(), "Face");
    EXPECT_EQ(r->size, 20);
    EXPECT_EQ(r->color, 0xFF0000);
    EXPECT_TRUE(r->has(TextFormatRecord::kBold) && r->bold);
    EXPECT_FALSE(r->has(TextFormatRecord::kItalic)) << "null leaves it unset";
    // The false passed for underline still sets its bit, whereas the null for italic does not.
    EXPECT_TRUE(r->has(TextFormatRecord::kUnderline));
    EXPECT_STREQ(r->url.c_str(), "http://x");
    EXPECT_STREQ(r->target.c_str(), "_blank");
    // "Right" is matched without regard to case and stored as the number 1.
    EXPECT_EQ(r->align, 1);
    EXPECT_EQ(r->leftMargin, 4);
    EXPECT_EQ(r->rightMargin, 5);
    EXPECT_EQ(r->indent, -6);
    EXPECT_EQ(r->leading, 7);
    EXPECT_EQ(r->letterSpacing, 1.5);
    EXPECT_TRUE(r->kerning);

    // Only an unbound plain object with the construct flag becomes one.
    LegacyScriptObject* plain = newInstance();
    // Without the construct flag the call leaves the object as it was: kind 0 and no record.
    call(kFormat, 0, { string("Face") }, object(plain), false);
    EXPECT_EQ(plain->kind(), 0);
    EXPECT_EQ(plain->nativeData(), nullptr);
    // Constructing again must keep the same record. The pointer r is compared, so a new record
    // with equal contents would fail too.
    call(kFormat, 0, {}, object(format), true);
    EXPECT_EQ(recordOf(format), r) << "a format is not made again";
}

TEST_F(LegacyTextFormatTest, TextExtentIsZeroForNothingAndWholeBeforeVersion8)
{
    // One width for each version in loop order: index 0 is version 7, index 1 is version 8.
    std::vector<double> widths;
    for (uint32_t version : { 7u, 8u }) {
        playFieldMovie(version);
        exportFace();
        // The last check needs "abc" to have a fractional width at this size. A size that gives a
        // whole width would make it fail although the native works.
        LegacyScriptObject* format = textFormat({ string("Face"), number(13) });
        // The clip goes into the call record because measuring uses a temporary field,
        // "tempMetrics", which must be gone from the root again afterwards.
        ScriptThread* clip = movieRoot()->thread();

        // An empty string is measured and gives an object of zeros. A missing or null argument
        // gives undefined instead.
        const ScriptAtom empty = method(kFormat, kGetTextExtent, object(format), { string("") }, clip);
        ASSERT_TRUE(empty.isObject());
        for (const char* measure : { "width", "height", "textFieldWidth", "textFieldHeight" })
            EXPECT_EQ(player()->valueToNumber(get(empty.objectValue(), measure), false), 0) << measure;
        EXPECT_TRUE(method(kFormat, kGetTextExtent, object(format), {}, clip).isUndefined());
        EXPECT_TRUE(
            method(kFormat, kGetTextExtent, object(format), { ScriptAtom::null() }, clip).isUndefined());

        const ScriptAtom extent = method(kFormat, kGetTextExtent, object(format), { string("abc") }, clip);
        ASSERT_TRUE(extent.isObject());
        const double width = player()->valueToNumber(get(extent.objectValue(), "width"), false);
        const double height = player()->valueToNumber(get(extent.objectValue(), "height"), false);
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        // The field's height is the text's plus 4. The empty string is the exception, with a
        // textFieldHeight of 0 and not 4.
        EXPECT_EQ(player()->valueToNumber(get(extent.objectValue(), "textFieldHeight"), false), height + 4);
        if (version == 7) {
            // Version 7 gives whole widths, so cutting off the fraction changes nothing.
            EXPECT_EQ(width, std::trunc(width));
        }
        widths.push_back(width);
        EXPECT_EQ(child("tempMetrics"), nullptr) << "the measuring field is gone";
    }
    EXPECT_NE(widths[1], std::trunc(widths[1])) << "fractions from version 8";
}

} // namespace

} // namespace legacytexttest::formattest
