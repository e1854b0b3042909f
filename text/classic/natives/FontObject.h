// text/classic/natives/FontObject.h
//
// FontObject and FontClass: the native halves of vexa.text.Font, one font
// available to the movie: an embedded font definition of a loaded movie, a
// font class script registered, or a font installed on the device.
//
// Invariants:
//  1. An instance of a font class fills its fields from the definition
//     bound to its class the first time one is read while still null.
//  2. fullName ("name style") is the key of the toplevel's registration
//     tables; an enumerated embedded font carries its movie's table key.
#pragma once

#include "gen/platform/Font.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <string>
#include <vector>

struct CharacterDefinition;

namespace tvmplus {

class ArrayObject;
class String;

class FontObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~FontObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives --------------------------------------------------------------
    String* getFontName();
    String* getFontStyle();
    String* getFontType();
    // TypeError 2007 naming "string" for null; true for the empty text of
    // a font with a code table.
    bool hasGlyphs(String* text);

    // Fills the fields from a font definition (nothing for null).
    void fillFrom(const CharacterDefinition* definition);
    // A device font: its family name, style "regular", type "device".
    void setDevice(String* familyName);
    String* fullName() const { return m_fullName; }
    void setFullName(String* name);
    bool isCompactOutline() const;

private:
    // The definition bound to this object's class, or null.
    CharacterDefinition* boundDefinition();
    // Fills from the bound definition while the field read is null.
    String* filled(String* const* field);

    String* m_fullName = nullptr; // counted
    String* m_fontName = nullptr; // counted
    String* m_fontType = nullptr; // counted
    String* m_fontStyle = nullptr; // counted
};

class FontClass final : public ClassClosure {
public:
    using InstanceType = FontObject;
    explicit FontClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives --------------------------------------------------------------
    // The calling movie's embedded fonts (those with a name), then the
    // registered ones, then with the flag the device's families; sorted by
    // fontName ignoring case.
    ArrayObject* enumerateFonts(bool enumerateDeviceFonts);
    // TypeError 2007 naming "font" for null, ArgumentError 1508 naming
    // "font" for a class without a font definition.
    void registerFont(ClassClosure* font);

    // The device's families enumerateFonts lists: the platform's
    // device-font layer registers its list (null: the installed families).
    using DeviceFamilyLister = std::vector<std::string> (*)();
    static void setDeviceFamilyLister(DeviceFamilyLister lister);
    static std::vector<std::string> deviceFontFamilies();
};

} // namespace tvmplus
