// player/core/legacy/CorePlayerValueText.cpp: legacy values as new C texts,
// with the number and integer texts every part of the player prints.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdlib>
#include <string>

// Converts a legacy value to a C text that the caller owns. The value is resolved first, so the
// switch sees the type it finally stands for. Types without a case give an empty text, not null,
// so callers can print the result without a special case for them.
char* CorePlayer::valueToNewCString(ScriptAtom value)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeInteger:
        return integerToNewCString(value.intValue(), 10);
    case kAtomTypeNumber:
        return numberToNewCString(value.numberValue());
    case kAtomTypeUndefined:
        // Empty for movies before version 7.
        return VexaString::duplicateCString(currentQMVVersion() >= 7 ? "undefined" : "");
    case kAtomTypeNull:
        return VexaString::duplicateCString("null");
    case kAtomTypeBoolean:
        return VexaString::duplicateCString(value.word == kAtomTrue ? "true" : "false");
    // A clip prints as its dot-separated target path. The path stays empty when the handle yields
    // no object or the object has no script thread, so such a reference prints as "".
    case kAtomTypeClip: {
        LegacyScriptObject* object = value.handleValue()->getObject(false);
        std::string path;
        if (object && object->getScriptThread())
            path = getTargetPath(object->getScriptThread(), '.');
        return VexaString::duplicateCString(path.c_str());
    }
    case kAtomTypeString:
    case kAtomTypeName: {
        if (value.word < 8)
            return VexaString::duplicateCString("");
        // The string's own form: code-page bytes or UTF-8.
        char* bytes = value.stringValue()->toMultiByte();
        // The copy is made before the temporary bytes are freed, and a null conversion becomes "".
        char* copy = VexaString::duplicateCString(bytes ? bytes : "");
        std::free(bytes);
        return copy;
    }
    case kAtomTypeObject:
        return VexaString::duplicateCString(
            value.objectValue()->isFunction() ? "[type Function]" : "[type Object]");
    default:
        return VexaString::duplicateCString("");
    }
}
