// text/classic/natives/FontObject.h
//
// FontObject and FontClass: the native halves of vexa.text.Font, the class
// of a movie's embedded fonts and of the device's fonts. What a font knows
// (its name, style, type and glyphs) and the device's font list come from
// the device-font services of the text-block engine; until they exist a
// font answers no name, style or type and no glyphs, the list is empty,
// and registering a font class records nothing.
#pragma once

#include "gen/platform/Font.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ArrayObject;
class String;

class FontObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // --- Natives --------------------------------------------------------------
    String* getFontName() { return nullptr; }
    String* getFontStyle() { return nullptr; }
    String* getFontType() { return nullptr; }
    bool hasGlyphs(String*) { return false; }
};

class FontClass final : public ClassClosure {
public:
    using InstanceType = FontObject;
    explicit FontClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives --------------------------------------------------------------
    ArrayObject* enumerateFonts(bool enumerateDeviceFonts);
    // TypeError 2007 naming "font" for null.
    void registerFont(ClassClosure* font);
};

} // namespace tvmplus
