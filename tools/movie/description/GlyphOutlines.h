// tools/movie/description/GlyphOutlines.h
//
// Glyph outlines for DefineFont3, read with FreeType from a font file that
// Debian ships (fonts-dejavu-core). Points are taken unscaled and unhinted
// and mapped onto the 20480-unit em with integer arithmetic, so the same
// font file always gives the same records.
#pragma once

#include "tools/movie/Tags.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qmvwriter {

// Where fonts-dejavu-core installs its faces.
inline constexpr const char* kFontDirectory = "/usr/share/fonts/truetype/dejavu";

// Fills the glyphs (for the given codes, ascending), ascent, descent and
// leading of the definition. Throws std::runtime_error when the file cannot
// be read, a code has no glyph (unless blankMissing: such a glyph is an
// empty square em, for characters of scripts no installed face has), or an
// outline has cubic segments.
void outlineGlyphs(const std::filesystem::path& fontFile, const std::vector<uint32_t>& codes,
    FontDefinition& font, bool blankMissing = false);

} // namespace qmvwriter
