// tools/movie/description/GlyphOutlines.cpp
#include "tools/movie/description/GlyphOutlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace qmvwriter {

namespace {

// Turns the characters of a font file into shape records and metrics on the em of kFont3EmUnits.
// outlineGlyphs opens the face, looks up and loads one glyph per code, and lets FreeType break its
// outline into segments. The callbacks moveTo, lineTo, conicTo and cubicTo receive those segments
// and share a Walk, which holds the pen position and the record list being filled. Line metrics of
// the whole face are set last, so a throw part way leaves the definition with only some of its
// glyphs.
struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
// FT_Done_FreeType also destroys the faces of its library, so a face has to be released first.
// outlineGlyphs gets that order by declaring its face pointer after its library pointer.
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Font units to em units, rounded half away from zero.
int32_t toEm(FT_Pos v, int64_t unitsPerEm)
{
    // Integer division truncates toward zero, so negative values are negated, rounded and negated
    // back. With 1000 units per em, -2 scales to -40960, then (40960 + 500) / 1000 = 41 gives -41,
    // where plain division would give -40.
    const int64_t scaled = int64_t(v) * kFont3EmUnits;
    return int32_t(
        scaled >= 0 ? (scaled + unitsPerEm / 2) / unitsPerEm : -((-scaled + unitsPerEm / 2) / unitsPerEm));
}

// FreeType's decomposition callbacks; its points are absolute with y up,
// glyph records are relative with y down. Each point is mapped on its own,
// so rounding never accumulates along a contour.
struct Walk {
    int64_t unitsPerEm;
    std::vector<ShapeRecord>* records;
    // The pen: the last point reached, already mapped to em units with y down. Relative records
    // are differences from it, so a callback that adds a record must also move it.
    int32_t x = 0, y = 0;
    bool first = true;
    bool cubic = false;

    std::pair<int32_t, int32_t> map(const FT_Vector* p) const
    {
        return { toEm(p->x, unitsPerEm), -toEm(p->y, unitsPerEm) };
    }
};

int moveTo(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<Walk*>(user);
    auto [x, y] = walk->map(to);
    ShapeRecord r = ShapeRecord::moveTo(x, y);
    // Only the first move of a glyph sets the fill; moves that open later contours leave that
    // field as the record was made.
    if (walk->first)
        r.fill0 = 1;
    walk->first = false;
    walk->records->push_back(r);
    walk->x = x;
    walk->y = y;
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<Walk*>(user);
    auto [x, y] = walk->map(to);
    walk->records->push_back(ShapeRecord::lineBy(x - walk->x, y - walk->y));
    walk->x = x;
    walk->y = y;
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<Walk*>(user);
    auto [cx, cy] = walk->map(control);
    auto [x, y] = walk->map(to);
    // The control point is relative to the pen, but the end point is relative to the control
    // point. From (0, 0) with control (100, -50) and end (200, 0) the record is (100, -50, 100,
    // 50).
    walk->records->push_back(ShapeRecord::curveBy(cx - walk->x, cy - walk->y, x - cx, y - cy));
    walk->x = x;
    walk->y = y;
    return 0;
}

int cubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user)
{
    static_cast<Walk*>(user)->cubic = true;
    return 1; // stops the walk
}

std::string codeName(uint32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

} // namespace

void outlineGlyphs(const std::filesystem::path& fontFile, const std::vector<uint32_t>& codes,
    FontDefinition& font, bool blankMissing)
{
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary))
        throw std::runtime_error("FreeType could not start");
    // Owned from here on, so the throws below release the library.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), fontFile.c_str(), 0, &rawFace))
        throw std::runtime_error("FreeType could not read the font file " + fontFile.string());
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    if (!FT_IS_SCALABLE(face.get()) || face->units_per_EM == 0)
        throw std::runtime_error("the font file " + fontFile.string() + " has no outlines");
    const int64_t units = face->units_per_EM;

    static const FT_Outline_Funcs kFuncs = { moveTo, lineTo, conicTo, cubicTo, 0, 0 };
    font.glyphs.clear();
    for (uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(face.get(), code);
        if (index == 0 && blankMissing) {
            Glyph blank;
            blank.code = code;
            blank.advance = kFont3EmUnits;
            font.glyphs.push_back(std::move(blank));
            continue;
        }
        if (index == 0)
            throw std::runtime_error("the font has no glyph for " + codeName(code));
        // Without scaling no character size has to be set, and the points and advance stay in font
        // units, which is what toEm expects.
        if (FT_Load_Glyph(face.get(), index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            throw std::runtime_error("FreeType could not load the outline of " + codeName(code));
        Glyph glyph;
        glyph.code = code;
        Walk walk { units, &glyph.outline };
        if (FT_Outline_Decompose(&face->glyph->outline, &kFuncs, &walk) || walk.cubic)
            throw std::runtime_error("the outline of " + codeName(code) + " has cubic segments");
        const FT_Pos advance = face->glyph->metrics.horiAdvance;
        glyph.advance = uint32_t(std::max(0, toEm(advance, units)));
        // A glyph without points, such as a space, keeps its default bounds but still has an
        // advance.
        if (face->glyph->outline.n_points > 0) {
            FT_BBox box;
            FT_Outline_Get_BBox(&face->glyph->outline, &box);
            // Flipping y swaps the vertical ends: the highest point, yMax, becomes the smallest y.
            glyph.bounds = Rect { toEm(box.xMin, units), toEm(box.xMax, units), -toEm(box.yMax, units),
                -toEm(box.yMin, units) };
        }
        font.glyphs.push_back(std::move(glyph));
    }
    font.ascent = uint32_t(std::max(0, toEm(face->ascender, units)));
    font.descent = uint32_t(std::max(0, -toEm(face->descender, units)));
    // What the line height leaves after ascent and descent; the descender is normally negative, so
    // adding it subtracts the depth. With 2048 units per em, 2400 - 1900 - 480 = 20 units, which
    // gives 200.
    font.leading = uint32_t(std::max(0, toEm(face->height - face->ascender + face->descender, units)));
}

} // namespace qmvwriter
