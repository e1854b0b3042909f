// text/fonts/tests/FreeTypeReference.h
//
// FreeType over a font's bytes, the reference the scaler tests compare
// with (never linked into the engine).
#pragma once

#include "text/fonts/tests/FontTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace fontengine::test {

struct Reference {
    Bytes bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Reference(const Bytes& data)
        : bytes(data)
    {
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face);
    }
    ~Reference()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
};

// A contour's points in 26.6.
using Contour = std::vector<std::pair<int64_t, int64_t>>;

// Both outlines have the same contours of the same points within 1/64
// pixel.
inline void expectSameContours(const std::vector<Contour>& ours, const std::vector<Contour>& theirs)
{
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t c = 0; c < ours.size(); ++c) {
        ASSERT_EQ(ours[c].size(), theirs[c].size()) << "contour " << c;
        for (size_t i = 0; i < ours[c].size(); ++i) {
            ASSERT_LE(std::abs(ours[c][i].first - theirs[c][i].first), 1)
                << "contour " << c << " point " << i;
            ASSERT_LE(std::abs(ours[c][i].second - theirs[c][i].second), 1)
                << "contour " << c << " point " << i;
        }
    }
}

} // namespace fontengine::test
