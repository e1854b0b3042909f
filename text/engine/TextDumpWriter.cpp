// text/engine/TextDumpWriter.cpp
#include "text/engine/TextDumpWriter.h"

#include "text/engine/BlockParagraph.h"
#include "text/fonts/LineOutput.h"

#include <cinttypes>
#include <cstdio>

using namespace fontengine;

namespace {

// Builds an indented XML text of a line by replaying its recorded stream twice: once for glyphs,
// graphics and embedded runs, once for clusters alone, so the two kinds land in separate sections.
// Static callbacks recover the writer from the visitor and forward to its members, which append
// elements at the current depth to one growing string. Glyph, graphic and run positions are first
// turned into the current frame. An embedded run replaces that frame between its start and end
// calls, so the two must come in pairs.
std::string flag(bool value)
{
    return value ? "y" : "n";
}

std::string attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "='" + value + "'";
}

// The engine's visitor, handing each call to the writer.
struct DumpVisitor {
    LineVisitor base; // first: the engine hands it back
    TextDumpWriter* writer;

    // The cast relies on base sitting at offset zero; with a member ahead of it, writer would be
    // read from the wrong address.
    static TextDumpWriter* of(LineVisitor* v) { return reinterpret_cast<DumpVisitor*>(v)->writer; }
    static void glyph(LineVisitor* v, void* font, uint32_t glyphIndex, int32_t fontSize,
        const void* clientData, int32_t x, int32_t y, uint32_t rotation)
    {
        of(v)->glyph(font, glyphIndex, fontSize, paragraphColorOf(clientData), x, y, int32_t(rotation));
    }
    static void graphic(
        LineVisitor* v, uint32_t, const void* clientData, int32_t x, int32_t y, uint32_t rotation)
    {
        of(v)->graphic(paragraphElementOf(clientData), x, y, int32_t(rotation));
    }
    static int64_t runBegin(
        LineVisitor* v, int64_t, int32_t x, int32_t y, uint32_t rotation, int32_t ascent, int32_t descent)
    {
        of(v)->runStart(x, y, int32_t(rotation), ascent, descent);
        return 0;
    }
    static void runEnd(LineVisitor* v, int64_t) { of(v)->runEnd(); }
    static void cluster(LineVisitor* v, int32_t xLeft, int32_t xCenter, int32_t xRight, int32_t, int32_t,
        int32_t wordLeft, int32_t wordRight, int32_t)
    {
        of(v)->cluster(xLeft, xCenter, xRight, wordLeft != 0, wordRight != 0);
    }
};

} // namespace

std::string TextDumpWriter::fixed(int32_t value)
{
    // Widening before the negation matters for INT32_MIN, whose magnitude 2147483648 does not fit
    // in 32 bits.
    const uint64_t magnitude = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    // 1/2048 is 0.00048828125 exactly: eleven digits hold every fraction.
    const uint64_t fraction = (magnitude % 2048) * 48828125u;
    // The sign is printed apart because the whole part may be 0: -1 gives "-0.00048828125". 3072
    // gives 1 and 1024 * 48828125 = 50000000000, so "1.50000000000". The zero padding to eleven
    // digits keeps small fractions in place.
    char text[48];
    std::snprintf(
        text, sizeof text, "%s%" PRIu64 ".%011" PRIu64, value < 0 ? "-" : "", magnitude / 2048, fraction);
    return text;
}

std::string TextDumpWriter::rotationDegrees(int32_t code)
{
    // The mask also wraps sums of two codes and negative ones: 5 becomes 1, which is 270 degrees,
    // and -1 becomes 3, which is 90. Code 0 is singled out so that it prints 0 and not 360.
    const int32_t c = code & 3;
    return std::to_string(c == 0 ? 0 : 360 - 90 * c);
}

std::string TextDumpWriter::color(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "#%08X", value);
    return text;
}

void TextDumpWriter::element(const std::string& text)
{
    // A negative depth, which indent() can produce, counts as none; converted to size_t it would
    // ask for an enormous run of spaces.
    m_out.append(size_t(m_depth > 0 ? m_depth : 0) * 2, ' ');
    m_out += text;
}

TextDumpWriter::Point TextDumpWriter::turned(int32_t x, int32_t y) const
{
    // The turn is done in 64 bits so that negating INT32_MIN or adding the origin cannot overflow;
    // the result is then saturated. With code 1 and origin (100, 50), the point (10, 3) turns to
    // (-3, 10) and lands at (97, 60).
    int64_t tx = x;
    int64_t ty = y;
    switch (m_rotation & 3) {
    case 1:
        tx = -int64_t(y);
        ty = x;
        break;
    case 2:
        tx = -int64_t(x);
        ty = -int64_t(y);
        break;
    case 3:
        tx = y;
        ty = -int64_t(x);
        break;
    default:
        break;
    }
    auto clamp = [](int64_t v) { return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); };
    return { clamp(tx + m_originX), clamp(ty + m_originY) };
}

void TextDumpWriter::setFrame(int32_t rotation)
{
    m_rotation = rotation & 3;
    m_originX = m_originY = 0;
    // With the run depth at zero, the next run counts as outermost and saves this frame.
    m_runDepth = 0;
}

void TextDumpWriter::writeLine(const LineStream* line, int32_t ascent, int32_t descent, int32_t rotation)
{
    setFrame(rotation);
    element("<line" + attribute("ascent", fixed(ascent)) + attribute("descent", fixed(descent))
        + attribute("rotation", rotationDegrees(rotation)) + ">\n");
    // The depth is not reset, so the line nests under whatever indentation the caller has set.
    // Each increment in this method has its matching decrement, which leaves the depth as it was
    // found.
    ++m_depth;
    element("<elements>\n");
    ++m_depth;
    // The visitor's slots are filled by position, so their order must match the engine's
    // structure. The cluster slot is last and stays null in this pass.
    DumpVisitor items { { DumpVisitor::glyph, DumpVisitor::graphic, DumpVisitor::runBegin,
                            DumpVisitor::runEnd, nullptr, nullptr },
        this };
    if (line)
        replayLine(line, &items.base);
    --m_depth;
    element("</elements>\n");
    element("<clusters>\n");
    ++m_depth;
    DumpVisitor clusters { { nullptr, nullptr, nullptr, nullptr, nullptr, DumpVisitor::cluster }, this };
    if (line)
        replayLine(line, &clusters.base);
    --m_depth;
    element("</clusters>\n");
    --m_depth;
    element("</line>\n");
}

void TextDumpWriter::glyph(
    void* font, uint32_t glyphIndex, int32_t size, uint32_t runColor, int32_t x, int32_t y, int32_t rotation)
{
    const FontAttributes f = m_callbacks.describeFont ? m_callbacks.describeFont(font) : FontAttributes {};
    const Point p = turned(x, y);
    // The y is negated after the turn, not before, because the turn mixes both axes. The written
    // rotation adds the frame's code to the glyph's own.
    element("<glyph" + attribute("isEmbedded", flag(f.embedded)) + attribute("fontName", f.name)
        + attribute("isBold", flag(f.bold)) + attribute("isItalic", flag(f.italic))
        + attribute("gid", std::to_string(glyphIndex)) + attribute("pointSize", fixed(size))
        + attribute("x", fixed(p.x)) + attribute("y", fixed(-p.y))
        + attribute("rotation", rotationDegrees(m_rotation + rotation)) + attribute("color", color(runColor))
        + "/>\n");
}

void TextDumpWriter::graphic(const void* element, int32_t x, int32_t y, int32_t rotation)
{
    const int32_t child = element && m_callbacks.graphicChild ? m_callbacks.graphicChild(element) : -1;
    const Point p = turned(x, y);
    // The parameter hides the method of the same name, hence the explicit this.
    this->element("<graphic" + attribute("child", std::to_string(child)) + attribute("x", fixed(p.x))
        + attribute("y", fixed(-p.y)) + attribute("rotation", rotationDegrees(m_rotation + rotation))
        + "/>\n");
}

void TextDumpWriter::runStart(int32_t x, int32_t y, int32_t rotation, int32_t ascent, int32_t descent)
{
    // The run's position belongs to the frame around it, so it is turned before that frame is
    // replaced. In a line with code 1, a run at (10, 0) with code 3 starts at (0, 10) with
    // combined code 0; a glyph at (5, 0) inside it then lands at (5, 10).
    const Point p = turned(x, y);
    const int32_t combined = (m_rotation + rotation) & 3;
    element("<embeddedRun" + attribute("x", fixed(p.x)) + attribute("y", fixed(-p.y)) + ">\n");
    ++m_depth;
    // One saved frame: a run inside a run keeps the frame around it.
    if (m_runDepth++ == 0) {
        m_savedOriginX = m_originX;
        m_savedOriginY = m_originY;
        m_savedRotation = m_rotation;
        m_originX = p.x;
        m_originY = p.y;
        m_rotation = combined;
    }
    // The descent is negated here, while writeLine writes it as given. INT32_MIN has no positive
    // counterpart in 32 bits and becomes INT32_MAX.
    element("<line" + attribute("ascent", fixed(ascent))
        + attribute("descent", fixed(descent == INT32_MIN ? INT32_MAX : -descent))
        + attribute("rotation", rotationDegrees(combined)) + ">\n");
    ++m_depth;
    element("<elements>\n");
    ++m_depth;
}

void TextDumpWriter::runEnd()
{
    --m_depth;
    element("</elements>\n");
    --m_depth;
    element("</line>\n");
    // Only the end of the outermost run restores the saved frame; an end without a start leaves
    // the frame alone.
    if (m_runDepth > 0 && --m_runDepth == 0) {
        m_originX = m_savedOriginX;
        m_originY = m_savedOriginY;
        m_rotation = m_savedRotation;
    }
    --m_depth;
    element("</embeddedRun>\n");
}

// Every cluster edge of the engine's lines takes the caret.
void TextDumpWriter::cluster(int32_t xLeft, int32_t xCenter, int32_t xRight, bool wordLeft, bool wordRight)
{
    // Cluster edges are written as they arrive, without the turn and origin applied to glyphs.
    element("<cluster" + attribute("xLeft", fixed(xLeft)) + attribute("xCenter", fixed(xCenter))
        + attribute("xRight", fixed(xRight)) + attribute("cursorOnLeft", "y")
        + attribute("cursorOnRight", "y") + attribute("wordBoundaryOnLeft", flag(wordLeft))
        + attribute("wordBoundaryOnRight", flag(wordRight)) + "/>\n");
}
