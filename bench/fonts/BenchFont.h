// bench/fonts/BenchFont.h
//
// One installed font opened twice, by the font engine (a grey glyph scaler
// with the given flags) and by FreeType, over the same bytes, for the
// benchmarks that run both on every glyph. A font that cannot be opened
// ends the program with a message: every number after it would be void.
#pragma once

#include "bench/BenchSmoke.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

struct BenchFont {
    std::vector<uint8_t> bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    fontengine::FontFileAccessor* file = nullptr;
    fontengine::FontInstance* font = nullptr;
    fontengine::GlyphScaler* scaler = nullptr;
    uint32_t glyphs = 0;

    BenchFont(const char* path, uint32_t scalerFlags)
    {
        using namespace fontengine;
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FontStatus status = 0;
        file = fontFileFromMemory(fontHeapAllocator(), &status, bytes.data(), int64_t(bytes.size()), nullptr);
        font = fontOpenDefault(fontHeapAllocator(), &status, file, 0);
        if (font)
            scaler = glyphScalerCreate(
                fontHeapAllocator(), &status, font, fontHeapAllocator(), RenderGrey, scalerFlags);
        if (FT_Init_FreeType(&library)
            || FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) || !scaler) {
            std::fprintf(stderr, "bench_fonts: cannot open %s\n", path);
            std::exit(1);
        }
        glyphs = uint32_t(face->num_glyphs);
        if (vhbench::benchSmoke())
            glyphs = glyphs < 32 ? glyphs : 32;
    }
    ~BenchFont()
    {
        using namespace fontengine;
        glyphScalerDestroy(scaler);
        fontClose(font);
        fontFileDestroy(file);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    BenchFont(const BenchFont&) = delete;
    BenchFont& operator=(const BenchFont&) = delete;
};
