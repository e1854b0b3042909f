// text/classic/natives/LegacyTextRenderer.h
//
// LegacyTextRenderer: the older script generation's TextRenderer natives
// (native rows 2150 and 2151, one dispatcher): the movie-wide anti-alias
// override, the renderer's level, the fixed "crt" display mode and the
// per-font tables of distance-field cutoffs, as the newer generation's
// TextRenderer class sets them.
#pragma once

#include <string>

class LegacyScriptObject;
class ScriptPlayer;
struct LegacyNativeCall;

class LegacyTextRenderer {
public:
    // The natives, by the call's method index.
    static void callNative(LegacyNativeCall& call);
    // Replaces the cutoffs of one font name and style (0 to 3) for dark
    // (0) or light (1) text from a legacy array: elements that are not
    // objects are skipped; each record starts as the default and takes
    // fontSize, insideCutoff and outsideCutoff from the element when they
    // are present and numeric. All text of the movie is drawn again.
    static void setAdvancedAntiAliasingTableLegacy(ScriptPlayer& movie, const std::string& fontName,
        int32_t fontStyle, int32_t colorType, LegacyScriptObject* array);
};

// Registers the dispatcher for its native rows.
void installLegacyTextRenderer();
