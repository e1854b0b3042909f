// text/engine/tests/TextDumpWriterTest.cpp: the dump text of a line's
// items, written exactly: the fixed values, a device-font glyph, a glyph
// of a turned line, graphics, embedded runs and clusters.
#include "text/engine/TextDumpWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// One unit is 1/2048, which is exactly 0.00048828125, so eleven digits write every value without
// rounding. INT32_MIN is the edge case for the sign: its magnitude, 2147483648, does not fit in
// int32_t.
TEST(TextDumpWriter, FixedValuesHaveElevenExactFractionDigits)
{
    const struct {
        int32_t units;
        const char* text;
    } cases[] = {
        { 0, "0.00000000000" },
        { 1, "0.00048828125" },
        { 3072, "1.50000000000" },
        { -2048, "-1.00000000000" },
        { 2047, "0.99951171875" },
        { INT32_MIN, "-1048576.00000000000" },
        { INT32_MAX, "1048575.99951171875" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextDumpWriter::fixed(c.units), c.text) << c.units;
    // A rotation code counts quarter turns the opposite way from the degrees written: code 1 is
    // 270 and code 3 is 90.
    EXPECT_EQ(TextDumpWriter::rotationDegrees(0), "0");
    EXPECT_EQ(TextDumpWriter::rotationDegrees(1), "270");
    EXPECT_EQ(TextDumpWriter::rotationDegrees(3), "90");
    EXPECT_EQ(TextDumpWriter::color(0xFF000000u), "#FF000000");
    // The digits come out in upper case, with the top byte of the value first.
    EXPECT_EQ(TextDumpWriter::color(0x80aBcDeFu), "#80ABCDEF");
}

TEST(TextDumpWriter, GlyphsAreWrittenInTheLinesFrame)
{
    // Counts the calls of describeFont. Both writers below use the same callbacks, so the count
    // runs on from one to the other.
    int fonts = 0;
    TextDumpWriter::Callbacks callbacks;
    callbacks.describeFont = [&](void*) {
        ++fonts;
        return TextDumpWriter::FontAttributes { false, "Baker's Sans", false, true };
    };
    TextDumpWriter writer(callbacks);
    writer.setFrame(0);
    // The size is in 1/2048 units like the positions, so 12 * 2048 is written as 12.
    writer.glyph(nullptr, 36, 12 * 2048, 0xFF000000u, 0, 0, 0);
    EXPECT_EQ(writer.text(),
        "<glyph isEmbedded='n' fontName='Baker's Sans' isBold='n' isItalic='y' gid='36' "
        "pointSize='12.00000000000' "
        "x='0.00000000000' y='0.00000000000' rotation='0' color='#FF000000'/>\n");

    // (2048, 0) in a "rotate90" line is (0, -2048): y is written downwards.
    TextDumpWriter turned(callbacks);
    turned.setFrame(3);
    // Each level of indentation is two spaces, so 2 puts four in front of the element.
    turned.indent(2);
    // The glyph's own rotation is 0; the 90 degrees in the text come from the frame's code 3.
    turned.glyph(nullptr, 7, 2048, 0x11223344u, 2048, 0, 0);
    EXPECT_EQ(turned.text(),
        "    <glyph isEmbedded='n' fontName='Baker's Sans' isBold='n' isItalic='y' gid='7' "
        "pointSize='1.00000000000' "
        "x='0.00000000000' y='1.00000000000' rotation='90' color='#11223344'/>\n");
    // One glyph in each writer, one description for each glyph.
    EXPECT_EQ(fonts, 2);
}

TEST(TextDumpWriter, GraphicsRunsAndClustersKeepTheirShape)
{
    // Only the address matters: the callback knows the element by it and answers -1 for anything
    // else, null included.
    int element = 0;
    TextDumpWriter::Callbacks callbacks;
    callbacks.graphicChild = [&](const void* e) { return e == &element ? 2 : -1; };
    TextDumpWriter writer(callbacks);
    writer.setFrame(0);
    writer.graphic(&element, 4096, 1024, 1);
    writer.graphic(nullptr, 0, 0, 0);
    // A run at (2048, 0) turned a quarter: its items are written from there.
    writer.runStart(2048, 0, 1, 4096, -1024);
    // The run's code 1 turns (2048, 0) into (0, 2048), and the run's origin (2048, 0) is added:
    // (2048, 2048), written as x 1 and y -1. The glyph frame's code 3 above turns the other way.
    writer.graphic(&element, 2048, 0, 0);
    // Closes the elements, the line and the run, and brings the indentation back, so the cluster
    // that follows starts at the margin again.
    writer.runEnd();
    // The two flags are the word boundaries, left then right. Both cursor attributes are expected
    // as 'y' although no argument sets them.
    writer.cluster(0, 1024, 2048, true, false);
    EXPECT_EQ(writer.text(),
        "<graphic child='2' x='2.00000000000' y='-0.50000000000' rotation='270'/>\n"
        "<graphic child='-1' x='0.00000000000' y='0.00000000000' rotation='0'/>\n"
        "<embeddedRun x='1.00000000000' y='0.00000000000'>\n"
        "  <line ascent='2.00000000000' descent='0.50000000000' rotation='270'>\n"
        "    <elements>\n"
        "      <graphic child='2' x='1.00000000000' y='-1.00000000000' rotation='270'/>\n"
        "    </elements>\n"
        "  </line>\n"
        "</embeddedRun>\n"
        "<cluster xLeft='0.00000000000' xCenter='0.50000000000' xRight='1.00000000000' cursorOnLeft='y' "
        "cursorOnRight='y' wordBoundaryOnLeft='y' wordBoundaryOnRight='n'/>\n");

    TextDumpWriter empty(callbacks);
    // A null line still gets both sections, empty. The descent is passed as a positive value here,
    // while the run above passes -1024 and is written as 0.5.
    empty.writeLine(nullptr, 10 * 2048, 3 * 2048, 0);
    EXPECT_EQ(empty.text(),
        "<line ascent='10.00000000000' descent='3.00000000000' rotation='0'>\n"
        "  <elements>\n"
        "  </elements>\n"
        "  <clusters>\n"
        "  </clusters>\n"
        "</line>\n");
}

} // namespace
