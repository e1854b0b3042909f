// text/engine/natives/TextEngineNames.h
//
// The strings the text engine's enumerated settings accept and the codes
// they are kept as, one table per setting, each ended by a null name. A
// setter takes a string through PlayerToplevel::enumArgumentValue (null:
// TypeError 2007, another string: ArgumentError 2008, both naming the
// property); a getter gives the name of the stored code back, or null for
// a code no table row has.
#pragma once

#include "player/core/vm/PlayerToplevel.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

// alignmentBaseline takes them all; dominantBaseline all but the last.
inline constexpr EnumNameRow kBaselineNames[]
    = { { "ideographicTop", 0 }, { "ideographicCenter", 1 }, { "ideographicBottom", 2 }, { "roman", 3 },
          { "ascent", 4 }, { "descent", 5 }, { "useDominantBaseline", 6 }, { nullptr, 0 } };
inline constexpr int32_t kUseDominantBaseline = 6;

inline constexpr EnumNameRow kTypographicCaseNames[] = { { "default", 0 }, { "title", 1 }, { "caps", 2 },
    { "smallCaps", 3 }, { "uppercase", 4 }, { "lowercase", 5 }, { "capsAndSmallCaps", 6 }, { nullptr, 0 } };

inline constexpr EnumNameRow kBreakOpportunityNames[]
    = { { "auto", 0 }, { "none", 1 }, { "any", 2 }, { "all", 3 }, { nullptr, 0 } };

inline constexpr EnumNameRow kDigitCaseNames[]
    = { { "default", 0 }, { "lining", 1 }, { "oldStyle", 2 }, { nullptr, 0 } };

inline constexpr EnumNameRow kDigitWidthNames[]
    = { { "default", 0 }, { "proportional", 1 }, { "tabular", 2 }, { nullptr, 0 } };

// Each level adds one bit to the one below.
inline constexpr EnumNameRow kLigatureLevelNames[] = { { "none", 0 }, { "minimum", 1 }, { "common", 3 },
    { "uncommon", 7 }, { "exotic", 15 }, { nullptr, 0 } };

inline constexpr EnumNameRow kKerningNames[] = { { "off", 0 }, { "on", 1 }, { "auto", 2 }, { nullptr, 0 } };

// Rotation codes count quarter turns the other way round: code c turns
// (360 - 90c) mod 360 degrees clockwise. "auto" is a format's alone.
inline constexpr EnumNameRow kTextRotationNames[] = { { "rotate0", 0 }, { "rotate270", 1 },
    { "rotate180", 2 }, { "rotate90", 3 }, { "auto", 4 }, { nullptr, 0 } };
inline constexpr int32_t kAutoRotation = 4;

inline constexpr EnumNameRow kRenderingModeNames[] = { { "cff", 0 }, { "normal", 1 }, { nullptr, 0 } };
inline constexpr EnumNameRow kFontLookupNames[] = { { "embeddedCFF", 1 }, { "device", 0 }, { nullptr, 0 } };
inline constexpr EnumNameRow kFontWeightNames[] = { { "bold", 1 }, { "normal", 0 }, { nullptr, 0 } };
inline constexpr EnumNameRow kFontPostureNames[] = { { "italic", 1 }, { "normal", 0 }, { nullptr, 0 } };
inline constexpr EnumNameRow kCffHintingNames[] = { { "horizontalStem", 1 }, { "none", 0 }, { nullptr, 0 } };

inline constexpr EnumNameRow kTabAlignmentNames[]
    = { { "start", 0 }, { "center", 1 }, { "end", 2 }, { "decimal", 3 }, { nullptr, 0 } };

// A text block's line rotation: the quarter turns of kTextRotationNames
// without "auto".
inline constexpr EnumNameRow kLineRotationNames[]
    = { { "rotate0", 0 }, { "rotate270", 1 }, { "rotate180", 2 }, { "rotate90", 3 }, { nullptr, 0 } };

inline constexpr EnumNameRow kTextLineValidityNames[]
    = { { "valid", 0 }, { "possiblyInvalid", 1 }, { "invalid", 2 }, { "static", 3 }, { nullptr, 0 } };

inline constexpr EnumNameRow kLineCreationResultNames[]
    = { { "success", 0 }, { "emergency", 1 }, { "complete", 2 }, { "insufficientWidth", 3 }, { nullptr, 0 } };

inline constexpr EnumNameRow kLineJustificationNames[] = { { "unjustified", 0 }, { "allButLast", 1 },
    { "allIncludingLast", 2 }, { "allButMandatoryBreak", 3 }, { nullptr, 0 } };

inline constexpr EnumNameRow kJustificationStyleNames[]
    = { { "prioritizeLeastAdjustment", 2 }, { "pushInKinsoku", 0 }, { "pushOutOnly", 1 }, { nullptr, 0 } };

// ArgumentError 2004, the error of every value outside a numeric bound.
inline constexpr int32_t kInvalidParameter = 2004;
// RangeError 2006, an index outside what it indexes.
inline constexpr int32_t kIndexOutOfBounds = 2006;

inline PlayerToplevel* playerToplevelOf(ScriptObject* object)
{
    return static_cast<PlayerToplevel*>(object->toplevel());
}

// The interned name of code in rows, or null when no row has it.
String* enumNameOrNull(ScriptObject* owner, const EnumNameRow* rows, int32_t code);

} // namespace tvmplus
