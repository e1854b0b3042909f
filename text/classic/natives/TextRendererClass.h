// text/classic/natives/TextRendererClass.h
//
// TextRendererClass: the class object of vexa.text.TextRenderer, whose static
// members tune the advanced glyph renderer for the root movie: the movie-wide
// anti-alias override, the renderer's level and per-font tables of
// distance-field cutoffs. The display mode is fixed: every screen of this
// platform is drawn as "crt".
#pragma once

#include "gen/platform/TextRenderer.h"
#include "runtime/builtins/classes/ClassClosure.h"

class ScriptPlayer;

namespace tvmplus {

class ArrayObject;
class String;

class TextRendererClass final : public ClassClosure {
public:
    explicit TextRendererClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives --------------------------------------------------------------
    // "on" (override 1), "default" (999) or "off".
    String* getAntiAliasType();
    // "on" stores 1, "default" 999, any other word 0; null is error 2007.
    void setAntiAliasType(String* value);
    int32_t getMaxLevel();
    void setMaxLevel(int32_t value);
    String* getDisplayMode();
    // Interned and otherwise ignored.
    void setDisplayMode(String* value);
    // Replaces the cutoffs of one font name and style ("bold", "italic",
    // "boldItalic", else regular) for dark or "light" text; every element
    // must be a CSMSettings (else error 2005, nothing changed). All text is
    // drawn again.
    void setAdvancedAntiAliasingTable(
        String* fontName, String* fontStyle, String* colorType, ArrayObject* advancedAntiAliasingTable);

private:
    ScriptPlayer* rootMovie();
};

} // namespace tvmplus
