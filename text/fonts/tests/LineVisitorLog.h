// text/fonts/tests/LineVisitorLog.h
//
// A LineVisitor that writes every call down as a line of text (client data
// by its bytes, so that a walk and the replay of its recording compare
// equal), and keeps the glyphs and clusters apart for the checks.
#pragma once

#include "text/fonts/LineOutput.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace fontengine::test {

// Records a line walk for later comparison. The static functions of LineVisitorLog fill the
// callback table in base; the walk receives a pointer to that base, and self turns it back into
// the log. The text in calls is meant for comparing whole walks in order, while glyphs and
// clusters keep the numbers that tests check one by one.
struct LoggedGlyph {
    uint32_t glyph;
    int32_t x;
    int32_t y;
};

struct LoggedCluster {
    int32_t left, centre, right;
    int32_t offsetLeft, offsetRight;
    int32_t level;
};

struct LineVisitorLog {
    // This must stay the first member, since self casts a LineVisitor pointer straight to the log.
    // The functions are listed in the order of the table's fields.
    LineVisitor base { glyph, graphic, runBegin, runEnd, marker, cluster };
    std::vector<std::string> calls;
    std::vector<LoggedGlyph> glyphs;
    std::vector<LoggedCluster> clusters;
    int32_t innerMarkers = 0;

    static LineVisitorLog* self(LineVisitor* v) { return reinterpret_cast<LineVisitorLog*>(v); }
    static std::string bytes(const void* data)
    {
        std::ostringstream s;
        const auto* p = static_cast<const uint8_t*>(data);
        // Null data gives an empty string; otherwise 32 bytes are read, so the pointer must have
        // that many behind it. The cast to int prints numbers, where a uint8_t would be streamed
        // as a character.
        for (int i = 0; p && i < 32; ++i)
            s << int(p[i]) << '.';
        return s.str();
    }
    static void glyph(LineVisitor* v, void* font, uint32_t index, int32_t size, const void* data, int32_t x,
        int32_t y, uint32_t rotation)
    {
        std::ostringstream s;
        // The font is logged by address, which is comparable between walks within one process,
        // while client data goes in by content because its address may differ.
        s << "glyph " << font << ' ' << index << ' ' << size << ' ' << bytes(data) << ' ' << x << ' ' << y
          << ' ' << rotation;
        self(v)->calls.push_back(s.str());
        self(v)->glyphs.push_back({ index, x, y });
    }
    static void graphic(
        LineVisitor* v, uint32_t value, const void* data, int32_t x, int32_t y, uint32_t rotation)
    {
        std::ostringstream s;
        s << "graphic " << value << ' ' << bytes(data) << ' ' << x << ' ' << y << ' ' << rotation;
        self(v)->calls.push_back(s.str());
    }
    static int64_t runBegin(LineVisitor* v, int64_t reserved, int32_t x, int32_t y, uint32_t rotation,
        int32_t ascent, int32_t descent)
    {
        std::ostringstream s;
        s << "run " << reserved << ' ' << x << ' ' << y << ' ' << rotation << ' ' << ascent << ' ' << descent;
        self(v)->calls.push_back(s.str());
        // A fixed, nonzero value that is easy to recognise: when the walk hands it back to runEnd,
        // the log reads "end 7".
        return 7;
    }
    static void runEnd(LineVisitor* v, int64_t value)
    {
        self(v)->calls.push_back("end " + std::to_string(value));
    }
    static void marker(LineVisitor* v, int32_t flag)
    {
        self(v)->calls.push_back("marker " + std::to_string(flag));
        // Markers with flag 0 are logged but add nothing here.
        self(v)->innerMarkers += flag;
    }
    static void cluster(LineVisitor* v, int32_t left, int32_t centre, int32_t right, int32_t offsetLeft,
        int32_t offsetRight, int32_t wordLeft, int32_t wordRight, int32_t level)
    {
        std::ostringstream s;
        s << "cluster " << left << ' ' << centre << ' ' << right << ' ' << offsetLeft << ' ' << offsetRight
          << ' ' << wordLeft << ' ' << wordRight << ' ' << level;
        self(v)->calls.push_back(s.str());
        // The word offsets are kept in the text alone, so a check on them has to go through calls.
        self(v)->clusters.push_back({ left, centre, right, offsetLeft, offsetRight, level });
    }
};

} // namespace fontengine::test
