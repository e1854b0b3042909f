// text/classic/tests/GlyphTestSupport.h
//
// What the glyph renderer's tests share: fonts written by the movie writer
// (DefineFont2 and DefineFont3 from shape records of our own, DefineFont4
// around a Debian font file) read back into GlyphFont records, a player for
// the abort flag and versions, and outlines built from plain segments.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "player/core/CorePlayer.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/tests/CollectorHost.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/GlyphShape.h"
#include "tools/movie/TagStream.h"
#include "tools/movie/Tags.h"

namespace glyphtest {

using qmvwriter::ShapeRecord;

inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<uint8_t> readFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// The body of the one tag a stream holds (short or long header).
inline std::vector<uint8_t> onlyTagBody(const qmvwriter::TagStream& stream, uint16_t* code)
{
    const std::vector<uint8_t>& b = stream.bytes();
    const uint16_t header = uint16_t(b[0] | b[1] << 8);
    *code = header >> 6;
    size_t start = 2;
    size_t length = header & 0x3F;
    if (length == 0x3F) {
        length = size_t(b[2]) | size_t(b[3]) << 8 | size_t(b[4]) << 16 | size_t(b[5]) << 24;
        start = 6;
    }
    return std::vector<uint8_t>(b.begin() + long(start), b.begin() + long(start + length));
}

// A font tag's body and the GlyphFont over it.
struct WrittenFont {
    std::vector<uint8_t> body;
    GlyphFont font;

    // DefineFont2 (48) or DefineFont3 (75).
    WrittenFont(const qmvwriter::FontDefinition& def, int kind)
    {
        qmvwriter::TagStream stream;
        kind == 48 ? qmvwriter::appendDefineFont2(stream, def) : qmvwriter::appendDefineFont3(stream, def);
        uint16_t code = 0;
        body = onlyTagBody(stream, &code);
        // id, flags, language, name, glyph count, then the tables.
        const size_t nameLength = body[4];
        const size_t tables = 5 + nameLength + 2;
        font.kind = code;
        font.flags = body[2];
        font.glyphCount = uint16_t(body[5 + nameLength] | body[6 + nameLength] << 8);
        font.data = body.data() + tables;
        font.length = int64_t(body.size() - tables);
    }
    // DefineFont4 around a font file.
    explicit WrittenFont(std::vector<uint8_t> fontFile, const char* name = "Face")
    {
        qmvwriter::TagStream stream;
        qmvwriter::appendDefineFont4(
            stream, qmvwriter::FontFileDefinition { .id = 1, .name = name, .fontFile = std::move(fontFile) });
        uint16_t code = 0;
        body = onlyTagBody(stream, &code);
        size_t at = 3;
        while (at < body.size() && body[at])
            ++at;
        font.kind = code;
        font.flags = body[2];
        font.data = body.data() + at + 1;
        font.length = int64_t(body.size() - at - 1);
    }
};

// A glyph from shape records in twips of the em (a move with fill 1 first).
inline qmvwriter::Glyph glyphOf(uint32_t code, std::vector<ShapeRecord> records)
{
    qmvwriter::Glyph g;
    g.code = code;
    g.outline = std::move(records);
    g.advance = 512;
    return g;
}

inline ShapeRecord startAt(int32_t x, int32_t y)
{
    ShapeRecord move = ShapeRecord::moveTo(x, y);
    move.fill1 = 1;
    return move;
}

// A collector and a player, for the abort flag and the running version.
struct PlayerHost {
    VHgc::CollectorHost host;
    std::unique_ptr<CorePlayer> player = std::make_unique<CorePlayer>(host.gc());
    ~PlayerHost() { player.reset(); }
};

// An outline over plain segments in em units, kept in a systemAlloc block.
struct OutlineHolder {
    DistanceOutline* outline = nullptr;
    explicit OutlineHolder(
        std::vector<ShapeSegment> segments, float left, float top, float right, float bottom)
    {
        GlyphShape shape;
        shape.bounds[0] = left;
        shape.bounds[1] = top;
        shape.bounds[2] = right;
        shape.bounds[3] = bottom;
        shape.segments = segments.data();
        shape.segmentCount = int32_t(segments.size());
        outline = DistanceOutline::fromShape(&shape);
    }
    ~OutlineHolder() { VHgc::systemFree(outline); }
    OutlineHolder(const OutlineHolder&) = delete;
    OutlineHolder& operator=(const OutlineHolder&) = delete;
};

inline ShapeSegment moveTo(float x, float y)
{
    return ShapeSegment { ShapeSegment::kMove, x, y, 0, 0 };
}
inline ShapeSegment lineTo(float x, float y)
{
    return ShapeSegment { ShapeSegment::kLine, x, y, 0, 0 };
}
inline ShapeSegment quadTo(float cx, float cy, float x, float y)
{
    return ShapeSegment { ShapeSegment::kQuadratic, x, y, cx, cy };
}

// A closed rectangle (x0, y0)-(x1, y1), clockwise when y grows downwards;
// reversed, the other way round.
inline std::vector<ShapeSegment> rectangle(float x0, float y0, float x1, float y1, bool reversed = false)
{
    if (reversed)
        return { moveTo(x0, y0), lineTo(x0, y1), lineTo(x1, y1), lineTo(x1, y0), lineTo(x0, y0) };
    return { moveTo(x0, y0), lineTo(x1, y0), lineTo(x1, y1), lineTo(x0, y1), lineTo(x0, y0) };
}

} // namespace glyphtest
