// player/display/tests/StaticTextMovie.h: the static texts of the tests'
// writer movies: a font of three square glyphs (A, B, C) and the text
// records that set them.
#pragma once

#include "tools/movie/MediaTags.h"

#include <optional>
#include <vector>

namespace statictextmovie {

inline constexpr uint16_t kFontId = 1;

inline qmvwriter::Glyph glyph(uint32_t code)
{
    qmvwriter::Glyph g;
    g.code = code;
    g.advance = 16000;
    g.bounds = { 0, 16000, -16000, 0 };
    auto start = qmvwriter::ShapeRecord::moveTo(0, 0);
    start.fill1 = 1;
    g.outline = { start, qmvwriter::ShapeRecord::lineBy(16000, 0), qmvwriter::ShapeRecord::lineBy(0, -16000),
        qmvwriter::ShapeRecord::lineBy(-16000, 0), qmvwriter::ShapeRecord::lineBy(0, 16000) };
    return g;
}

inline void defineFont(qmvwriter::TagStream& tags)
{
    qmvwriter::FontDefinition font;
    font.id = kFontId;
    font.name = "Blocks";
    font.glyphs = { glyph('A'), glyph('B'), glyph('C') };
    font.ascent = 16000;
    font.descent = 4000;
    qmvwriter::appendDefineFont3(tags, font);
}

inline qmvwriter::TextRun run(
    std::vector<uint32_t> glyphs, std::optional<int32_t> y = {}, bool withFont = false)
{
    qmvwriter::TextRun r;
    if (withFont) {
        r.fontId = kFontId;
        r.height = 400;
        r.color = qmvwriter::Rgba { 0, 0, 0, 255 };
        r.x = 0;
    }
    r.y = y;
    for (uint32_t index : glyphs)
        r.glyphs.push_back({ index, 300 });
    return r;
}

// "ABCAB" on one line (two records at one y), then "CA" lower down.
inline qmvwriter::TextDefinition twoLines(uint16_t id)
{
    qmvwriter::TextDefinition text;
    text.id = id;
    text.bounds = { 0, 2000, 0, 2000 };
    text.runs = { run({ 0, 1, 2 }, 400, true), run({ 0, 1 }, 400), run({ 2, 0 }, 1000) };
    return text;
}

// The two-line text as character 2 and "CA" as character 3 (one record).
inline void defineTwoTexts(qmvwriter::TagStream& tags)
{
    defineFont(tags);
    qmvwriter::appendDefineText(tags, twoLines(2));
    qmvwriter::TextDefinition second;
    second.id = 3;
    second.runs = { run({ 2, 0 }, 400, true) };
    qmvwriter::appendDefineText(tags, second);
}

} // namespace statictextmovie
