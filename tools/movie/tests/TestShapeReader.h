// tools/movie/tests/TestShapeReader.h
//
// The tests' reader of style arrays and shape records, in the order the
// player's shape parser reads them; records come back as short texts so
// that a failure shows the whole record.
#pragma once

#include "tools/movie/tests/TestBitReader.h"

#include "tools/movie/Shapes.h"

#include <string>
#include <vector>

namespace qmvwriter::testing {

// Decodes style arrays and shape records through a TestBitReader owned by the caller, so the
// caller's cursor moves along and the reader must outlive this struct. The form decides how
// colours and line styles are laid out and has to be set before reading. Calling shape returns the
// style sets and appends one text per record to seen, which is not cleared between calls.
struct ShapeReader {
    TestBitReader& r;
    ShapeForm form {};
    std::vector<std::string> seen {};

    Rgba color(bool rgba)
    {
        // Braced initialisers run left to right, so the bytes are taken in red, green, blue order.
        // Without an alpha byte the colour counts as opaque.
        Rgba c { uint8_t(r.u8()), uint8_t(r.u8()), uint8_t(r.u8()), 255 };
        if (rgba)
            c.a = uint8_t(r.u8());
        return c;
    }
    size_t count()
    {
        const uint32_t n = r.u8();
        // 0xFF is an escape to a 16-bit count, so a count of exactly 255 also needs the long form.
        return n == 0xFF ? r.u16() : n;
    }
    FillStyle fill()
    {
        FillStyle f {};
        const uint32_t type = r.u8();
        if (type & 0x10) {
            f.kind = type == 0x10 ? FillKind::Linear : type == 0x12 ? FillKind::Radial : FillKind::Focal;
            f.matrix = r.matrix();
            // One byte packs two bits of spread, two of interpolation and four of stop count: 0x52
            // gives spread 1, interpolation 1 and 2 stops.
            const uint32_t g = r.u8();
            f.spread = uint8_t(g >> 6);
            f.interpolation = uint8_t(g >> 4 & 3);
            for (uint32_t i = 0; i < (g & 15); ++i) {
                const auto ratio = uint8_t(r.u8());
                f.stops.push_back(GradientStop { ratio, color(form.rgba) });
            }
            // The focal point follows the stops and is present for type 0x13 alone.
            if (type == 0x13)
                f.focalPoint = r.s16();
        } else if (type & 0x40) {
            f.kind = FillKind::Bitmap;
            f.clipped = type & 1;
            // Bit 1 switches smoothing off, hence the negation: 0x41 is clipped and smoothed, 0x43
            // clipped and not smoothed.
            f.smoothed = !(type & 2);
            f.bitmapId = uint16_t(r.u16());
            f.matrix = r.matrix();
        } else {
            // Whatever has neither the gradient nor the bitmap bit must be a solid fill. The check
            // is not fatal, so reading goes on as if it were one.
            EXPECT_EQ(type, 0u);
            f.color = color(form.rgba);
        }
        return f;
    }
    LineStyle line()
    {
        LineStyle l {};
        l.width = r.u16();
        if (!form.lineStyle2) {
            l.color = color(form.rgba);
            return l;
        }
        // With lineStyle2 the flags decide what follows: a miter limit for miter joins only, then
        // either a whole fill style or a colour. That colour carries alpha whatever form.rgba
        // says.
        const uint32_t flags = r.u16();
        l.startCap = CapStyle(flags >> 6 & 3);
        l.join = JoinStyle(flags >> 4 & 3);
        l.noHorizontalScale = flags & 4;
        l.noVerticalScale = flags & 2;
        l.pixelHinting = flags & 1;
        l.noClose = flags & 0x400;
        l.endCap = CapStyle(flags >> 8 & 3);
        if (l.join == JoinStyle::Miter)
            l.miterLimit = r.u16();
        if (flags & 8)
            l.fill = fill();
        else
            l.color = color(true);
        return l;
    }
    StyleArrays styles()
    {
        StyleArrays s {};
        for (size_t i = count(); i > 0; --i)
            s.fills.push_back(fill());
        for (size_t i = count(); i > 0; --i)
            s.lines.push_back(line());
        return s;
    }
    // Returns the style sets met, the shape's own first when withStyles.
    std::vector<StyleArrays> shape(bool withStyles)
    {
        std::vector<StyleArrays> sets {};
        if (withStyles)
            sets.push_back(styles());
        // Widths of the fill and line indices in later style records; they hold until a record
        // brings new styles.
        uint32_t fillBits = r.bits(4), lineBits = r.bits(4);
        for (;;) {
            if (r.bits(1)) {
                const bool straight = r.bits(1);
                // The width is stored less two, so edges use 2 to 17 bits. It ends each edge's
                // text after the slash, letting a test check the chosen width as well as the
                // values.
                const uint32_t n = r.bits(4) + 2;
                if (!straight) {
                    const int32_t cx = r.sbits(n), cy = r.sbits(n), ax = r.sbits(n), ay = r.sbits(n);
                    seen.push_back("curve " + std::to_string(cx) + " " + std::to_string(cy) + " "
                        + std::to_string(ax) + " " + std::to_string(ay) + " /" + std::to_string(n));
                } else if (r.bits(1)) {
                    const int32_t dx = r.sbits(n), dy = r.sbits(n);
                    seen.push_back(
                        "line " + std::to_string(dx) + " " + std::to_string(dy) + " /" + std::to_string(n));
                } else if (r.bits(1)) {
                    seen.push_back("vertical " + std::to_string(r.sbits(n)) + " /" + std::to_string(n));
                } else {
                    seen.push_back("horizontal " + std::to_string(r.sbits(n)) + " /" + std::to_string(n));
                }
                continue;
            }
            const uint32_t flags = r.bits(5);
            // No flags set marks the end record. Exhausted data also reads as zero bits, so the
            // loop ends here after the failure is recorded.
            if (flags == 0) {
                seen.push_back("end");
                r.align();
                return sets;
            }
            std::string s = "style";
            if (flags & 1) {
                const uint32_t n = r.bits(5);
                const int32_t x = r.sbits(n);
                s += " move " + std::to_string(x) + "," + std::to_string(r.sbits(n)) + " /"
                    + std::to_string(n);
            }
            // The indices are read before any new styles in the same record, so they still use the
            // old widths.
            if (flags & 2)
                s += " fill0=" + std::to_string(r.bits(fillBits));
            if (flags & 4)
                s += " fill1=" + std::to_string(r.bits(fillBits));
            if (flags & 8)
                s += " line=" + std::to_string(r.bits(lineBits));
            if (flags & 16) {
                // Style arrays start on a byte boundary; the two new widths follow them directly.
                r.align();
                sets.push_back(styles());
                fillBits = r.bits(4);
                lineBits = r.bits(4);
                s += " new";
            }
            // Shows the widths in force after the record, so a record with new styles shows the
            // new ones, as in "style fill1=1 new bits 2,1".
            s += " bits " + std::to_string(fillBits) + "," + std::to_string(lineBits);
            seen.push_back(s);
        }
    }
};

} // namespace qmvwriter::testing
