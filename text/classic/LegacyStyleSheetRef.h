// text/classic/LegacyStyleSheetRef.h
//
// LegacyStyleSheetRef: the style sheet of a field whose sheet is an
// older-generation StyleSheet object. Styles are the TextFormat objects
// the sheet keeps in its "_styles" object, looked up by member name with
// the movie's case sensitivity; anything else there is no style.
//
// The sheet object is kept alive by the field's owner (the legacy text
// field object that assigned it); this record only refers to it.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "text/classic/StyleSheetImpl.h"

class LegacyStyleSheetRef : public StyleSheetImpl {
public:
    // The object kinds the lookup accepts.
    static constexpr uint8_t kStyleSheetKind = 23;
    static constexpr uint8_t kTextFormatKind = 18;

    explicit LegacyStyleSheetRef(ScriptAtom sheet)
        : m_sheet(sheet)
    {
    }
    ScriptAtom getObject() const { return m_sheet; }
    const TextFormatRecord* findStyle(const char* name) override;

private:
    ScriptAtom m_sheet;
};
