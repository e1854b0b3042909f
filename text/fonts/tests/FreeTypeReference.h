// text/fonts/tests/FreeTypeReference.h
//
// FreeType over a font's bytes, the reference the scaler tests compare
// with (never linked into the engine).
#pragma once

#include "text/fonts/tests/FontTestSupport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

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

} // namespace fontengine::test
