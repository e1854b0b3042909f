// player/core/CorePlayerStrings16.cpp: legacy values as 16-bit strings.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/legacy/StringRep16.h"

#include <cstdlib>
#include <string>

StringRep16* CorePlayer::valueToString16(ScriptAtom value)
{
    value = value.resolved();
    const int version = currentQMVVersion();
    std::string text;
    switch (value.typeCode()) {
    case kAtomTypeString:
    case kAtomTypeName:
        if (value.word < 8)
            return m_emptyString;
        if (value.stringValue()->isCodePage() == (version <= 5))
            return value.stringValue();
        {
            char* bytes = value.stringValue()->toUtf8();
            StringRep16* converted = StringRep16::fromCString(this, bytes, version < 6 ? 6 : version);
            std::free(bytes);
            return converted;
        }
    case kAtomTypeInteger:
        if (value.intValue() >= 0 && size_t(value.intValue()) < m_indexNames.size()
            && m_indexNames[size_t(value.intValue())].word >= 8)
            return m_indexNames[size_t(value.intValue())].stringValue();
        text = std::to_string(value.intValue());
        break;
    case kAtomTypeNumber: {
        char16_t units[kNumberText16Units];
        numberToText16(units, value.numberValue());
        return StringRep16::fromUtf16(this, units, version);
    }
    case kAtomTypeUndefined:
        text = version >= 7 ? "undefined" : "";
        break;
    case kAtomTypeNull:
        text = "null";
        break;
    case kAtomTypeBoolean:
        text = value.word == kAtomTrue ? "true" : "false";
        break;
    case kAtomTypeClip: {
        LegacyScriptObject* object = value.handleValue()->getObject(false);
        if (object && object->getScriptThread())
            text = getTargetPath(object->getScriptThread(), '.');
        break;
    }
    case kAtomTypeObject:
        text = value.objectValue()->isFunction() ? "[type Function]" : "[type Object]";
        break;
    default:
        break;
    }
    return StringRep16::fromCString(this, text.c_str(), version);
}
