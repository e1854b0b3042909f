// text/engine/TextDumpWriter.h
//
// TextDumpWriter: the XML text that describes a laid-out line for
// diagnostics, written while the font engine replays the line: every
// glyph with its font, size, position, rotation and colour, every inline
// graphic, every embedded run (a nested line inside the line) and every
// cluster with its caret and word-boundary flags.
//
// Positions are turned into the line's frame (its rotation and origin),
// y is written downwards, and lengths in 1/2048 pixel are written with
// exactly eleven fraction digits (each unit is 0.00048828125). Nothing is
// escaped: the text is for reading, not for parsing.
//
// Invariants:
//  1. Embedded runs do not nest: one saved frame is all the writer keeps
//     (a deeper run is written in the frame of the one around it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace fontengine {
struct LineStream;
}

class TextDumpWriter {
public:
    struct FontAttributes {
        bool embedded = true;
        std::string name;
        bool bold = false;
        bool italic = false;
    };
    // What the writer asks of its caller: a glyph's font described, and
    // where an inline graphic's element hangs among the line's children
    // (-1 for nowhere).
    struct Callbacks {
        std::function<FontAttributes(void* font)> describeFont;
        std::function<int32_t(const void* element)> graphicChild;
    };

    explicit TextDumpWriter(Callbacks callbacks)
        : m_callbacks(std::move(callbacks))
    {
    }

    // The line element of a recorded line: ascent and descent (a positive
    // distance) in 1/2048 pixel, the line's rotation code.
    void writeLine(const fontengine::LineStream* line, int32_t ascent, int32_t descent, int32_t rotation);
    // The frame of a top-level line: its rotation code, the origin at 0.
    void setFrame(int32_t rotation);
    // An element line at the current depth.
    void element(const std::string& text);
    void indent(int32_t levels) { m_depth += levels; }
    const std::string& text() const { return m_out; }

    // The value forms.
    static std::string fixed(int32_t value);
    static std::string rotationDegrees(int32_t code);
    static std::string color(uint32_t value);

    // The callbacks of the walk, in the engine's order.
    void glyph(void* font, uint32_t glyphIndex, int32_t size, uint32_t color, int32_t x, int32_t y,
        int32_t rotation);
    void graphic(const void* element, int32_t x, int32_t y, int32_t rotation);
    void runStart(int32_t x, int32_t y, int32_t rotation, int32_t ascent, int32_t descent);
    void runEnd();
    void cluster(int32_t xLeft, int32_t xCenter, int32_t xRight, bool wordLeft, bool wordRight);

private:
    struct Point {
        int32_t x;
        int32_t y;
    };
    Point turned(int32_t x, int32_t y) const;

    Callbacks m_callbacks;
    std::string m_out;
    int32_t m_depth = 0;
    int32_t m_rotation = 0;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    int32_t m_savedOriginX = 0;
    int32_t m_savedOriginY = 0;
    int32_t m_savedRotation = 0;
    int32_t m_runDepth = 0;
};
