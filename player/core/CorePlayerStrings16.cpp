// player/core/CorePlayerStrings16.cpp: legacy values as 16-bit strings.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// At most 15 significant digits; fixed form for decimal exponents -5 to 14,
// exponent form ("1e+21", "1.5e-7") beyond.
std::string numberText(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0)
        return "0";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", d);
    std::string text(buffer);
    const size_t e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            digits += text[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = d < 0 ? "-" : "";
    if (exponent >= -5 && exponent <= 14) {
        if (exponent < 0) {
            out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
        } else {
            const size_t whole = size_t(exponent) + 1;
            if (digits.size() <= whole)
                out += digits + std::string(whole - digits.size(), '0');
            else
                out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    out += exponent > 0 ? "e+" : "e";
    out += std::to_string(exponent);
    return out;
}

} // namespace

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
    case kAtomTypeNumber:
        text = numberText(value.numberValue());
        break;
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
