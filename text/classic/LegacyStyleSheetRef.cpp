// text/classic/LegacyStyleSheetRef.cpp
#include "text/classic/LegacyStyleSheetRef.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"

namespace {

// The object a member of object holds, or null when it holds none.
LegacyScriptObject* objectMember(LegacyScriptObject* object, const char* name)
{
    LegacyMemberRecord* member = object->findMemberByName(name);
    return member && member->value.isObject() ? member->value.objectValue() : nullptr;
}

} // namespace

// Walks sheet, "_styles", then name, and gives null at the first step that isn't an object of the
// expected sort. The result points at data the style object holds, so it is borrowed.
const TextFormatRecord* LegacyStyleSheetRef::findStyle(const char* name)
{
    if (!name || !m_sheet.isObject())
        return nullptr;
    LegacyScriptObject* sheet = m_sheet.objectValue();
    if (!sheet || sheet->kind() != kStyleSheetKind)
        return nullptr;
    LegacyScriptObject* styles = objectMember(sheet, "_styles");
    if (!styles)
        return nullptr;
    LegacyScriptObject* style = objectMember(styles, name);
    // The kind check must come before the cast below, since nativeData() is read as a
    // TextFormatRecord on its word alone.
    if (!style || style->kind() != kTextFormatKind)
        return nullptr;
    return static_cast<const TextFormatRecord*>(style->nativeData());
}
