// player/core/legacy/CorePlayerConversions.cpp: conversions of legacy values
// to primitives, objects, numbers, strings and name values, and the legacy
// equality test.
//
// Objects convert through their own "valueOf" and "toString"; wrapping a
// primitive calls the global "Number", "String" or "Boolean" constructor.
// Refused strict coercions print a notice and go on with 0, an empty text
// or null; nothing here throws.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/TraceOutput.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kMaxCachedInteger = 999999;

const char kObjectToNumberNotice[]
    = "Parameters of type Object are no longer coerced into the required primitive type - number.\n";
const char kObjectToString16Notice[]
    = "Parameters of type Object are no longer coerced into the required primitive type - string.\n";
const char kObjectToStringNotice[]
    = "Parameters of type Object are no longer coerced into the required type - String.\n";
const char kPrimitiveToObjectNotice[]
    = "Parameters of primitive types are no longer coerced into the required type - Object.\n";

bool isWrapperOf(ScriptAtom value, uint8_t kind)
{
    return value.typeCode() == kAtomTypeObject && value.objectValue()->kind() == kind;
}

bool isPrimitiveForObject(uint32_t type)
{
    return type == kAtomTypeInteger || type == kAtomTypeNumber || type == kAtomTypeString
        || type == kAtomTypeName || type == kAtomTypeBoolean;
}

struct CText {
    char* text;
    ~CText() { VHgc::systemFree(text); }
    const char* get() const { return text ? text : ""; }
};

} // namespace

// --- Calling an object's own conversions --------------------------------------------------

ScriptAtom CorePlayer::inheritedMember(LegacyScriptObject* object, ScriptAtom name)
{
    int steps = 0;
    for (LegacyScriptObject* each = object; each; each = each->getProtoObject()) {
        if (LegacyMemberRecord* record = each->findMember(name))
            return record->value;
        if (++steps > LegacyScriptObject::kMaxPrototypeDepth)
            break;
    }
    return ScriptAtom::undefined();
}

bool CorePlayer::callMethodOfObject(LegacyScriptObject* object, const char* name, ScriptAtom* result)
{
    *result = ScriptAtom::undefined();
    const ScriptAtom function = inheritedMember(object, internString(name));
    if (function.typeCode() != kAtomTypeObject)
        return false;
    TessicStack& stack = *m_stacks[kArgumentStack];
    const uint32_t depth = stack.depth();
    if (callFunction(object, nullptr, function.objectValue(), 0, false))
        doActions(0);
    if (stack.depth() > depth)
        *result = stack.pop();
    return true;
}

bool CorePlayer::toPrimitive(ScriptAtom value, ScriptAtom* out, int hint)
{
    value = value.resolved();
    if (value.typeCode() != kAtomTypeObject) {
        *out = value;
        return true;
    }
    LegacyScriptObject* object = value.objectValue();
    if (hint == kHintDefault)
        hint = object->kind() == kKindDate ? kHintString : kHintNumber;
    callMethodOfObject(object, hint == kHintString ? "toString" : "valueOf", out);
    return out->typeCode() != kAtomTypeObject;
}

bool CorePlayer::toObject(ScriptAtom value, ScriptAtom* out)
{
    value = value.resolved();
    const uint32_t type = value.typeCode();
    if (type == kAtomTypeObject || type == kAtomTypeClip) {
        *out = value;
        return true;
    }
    *out = type == kAtomTypeNull ? ScriptAtom::null() : ScriptAtom::undefined();
    if (!isPrimitiveForObject(type))
        return false;
    const char* constructorName = type == kAtomTypeBoolean   ? "Boolean"
        : (type == kAtomTypeString || type == kAtomTypeName) ? "String"
                                                             : "Number";
    LegacyScriptObject* global = getGlobalObject(true);
    LegacyMemberRecord* record = global ? global->findMemberByName(constructorName) : nullptr;
    if (!record || record->value.typeCode() != kAtomTypeObject)
        return false;
    LegacyScriptObject* constructor = record->value.objectValue();
    TessicStack& stack = *m_stacks[kArgumentStack];
    const uint32_t depth = stack.depth();
    stack.push(value);
    if (callFunction(nullptr, nullptr, constructor, 1, true))
        doActions(0);
    const ScriptAtom made = stack.depth() > depth ? stack.pop() : ScriptAtom::undefined();
    if (made.typeCode() != kAtomTypeObject)
        return false;
    if (type == kAtomTypeName)
        made.objectValue()->setPrimitiveValue(value);
    *out = made;
    return true;
}

bool CorePlayer::toObjectAtom(ScriptAtom value, ScriptAtom* out)
{
    if (value.typeCode() == kAtomTypeObject) {
        *out = value.resolved();
        return true;
    }
    return toObject(value, out);
}

// --- Numbers --------------------------------------------------------------------------------

double CorePlayer::convertToNumber(ScriptAtom value, bool defaultUndefined)
{
    value = value.resolved();
    double start = kNaN;
    if (m_currentContextRecord && (m_currentContextRecord->flags & ActionContext::kOldZeroRule)
        && !defaultUndefined)
        start = 0;
    switch (value.typeCode()) {
    case kAtomTypeInteger:
    case kAtomTypeNumber:
        return value.numberValue();
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        return defaultUndefined || isCaseSensitive() ? start : 0.0;
    case kAtomTypeBoolean:
        return value.word == kAtomTrue ? 1.0 : 0.0;
    case kAtomTypeString:
    case kAtomTypeName:
        return textValueToNumber(value, start);
    case kAtomTypeObject: {
        ScriptAtom primitive;
        if (toPrimitive(value, &primitive, kHintNumber))
            return convertToNumber(primitive, defaultUndefined);
        return start;
    }
    default:
        return start;
    }
}

double CorePlayer::textValueToNumber(ScriptAtom value, double start)
{
    const CText text { valueToNewCString(value) };
    const bool strict = start != 0;
    double number = start;
    if (currentQMVVersion() < 6) {
        if (!textToNumber(text.get(), &number, strict))
            number = start;
        return number;
    }
    // The hexadecimal test looks past white space and a sign, which then
    // apply to the digits: ' 0x10' is 16, '-0x10' is -16.
    bool negative = false;
    const char* body = parseSign(skipSpaces(text.get()), &negative);
    int32_t parsed;
    if (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        if (!parseIntegerRadix(body + 2, &parsed, 16, true))
            return kNaN;
        return negative ? -double(parsed) : double(parsed);
    }
    // '0' followed only by octal digits reads in radix 8 ('017' is 15;
    // '019' is decimal).
    if (body[0] == '0' && body[1] && std::strspn(body + 1, "01234567") == std::strlen(body + 1))
        return parseIntegerRadix(text.get(), &parsed, 8, true) ? double(parsed) : kNaN;
    if (!textToNumber(text.get(), &number, strict))
        number = start;
    return number;
}

double CorePlayer::valueToNumber(ScriptAtom value, bool flag)
{
    const uint32_t type = value.typeCode();
    if (type == kAtomTypeInteger || type == kAtomTypeNumber)
        return value.numberValue();
    return convertToNumber(value, flag);
}

double CorePlayer::toNumberStrict(ScriptAtom value)
{
    value = value.resolved();
    if (value.typeCode() == kAtomTypeObject) {
        if (isWrapperOf(value, kKindNumber))
            return valueToNumber(value.objectValue()->primitiveValue(), false);
        traceNotice(kObjectToNumberNotice);
        return 0;
    }
    return valueToNumber(value, false);
}

bool CorePlayer::valueToBoolean(ScriptAtom value)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeBoolean:
        return value.word == kAtomTrue;
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        return false;
    case kAtomTypeClip:
    case kAtomTypeObject:
        return true;
    case kAtomTypeString:
    case kAtomTypeName:
        if (currentQMVVersion() >= 7)
            return value.word >= 8 && value.stringValue()->length() > 0;
        [[fallthrough]];
    case kAtomTypeInteger:
    case kAtomTypeNumber: {
        const double d = valueToNumber(value, false);
        return d != 0 && !std::isnan(d);
    }
    default:
        return false;
    }
}

// --- Texts ----------------------------------------------------------------------------------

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
        if (oldestRules())
            return VexaString::duplicateCString(value.word == kAtomTrue ? "1" : "0");
        return VexaString::duplicateCString(value.word == kAtomTrue ? "true" : "false");
    case kAtomTypeClip: {
        VexaString path;
        if (LegacyScriptObject* object = value.handleValue()->getObject(false))
            buildTargetPath(path, object, '.', 0);
        return VexaString::duplicateCString(path.c_str() ? path.c_str() : "");
    }
    case kAtomTypeString:
    case kAtomTypeName: {
        if (value.word < 8)
            return VexaString::duplicateCString("");
        // The string's own form: code-page bytes or UTF-8.
        char* bytes = value.stringValue()->toMultiByte();
        char* copy = VexaString::duplicateCString(bytes ? bytes : "");
        std::free(bytes);
        return copy;
    }
    case kAtomTypeObject: {
        LegacyScriptObject* object = value.objectValue();
        if (object->kind() == kKindString && object->primitiveValue().isText())
            return valueToNewCString(object->primitiveValue());
        ScriptAtom text;
        callMethodOfObject(object, "toString", &text);
        if (text.isText())
            return valueToNewCString(text);
        return VexaString::duplicateCString(object->isFunction() ? "[type Function]" : "[type Object]");
    }
    default:
        return VexaString::duplicateCString("");
    }
}

char* CorePlayer::valueToStringStrict(ScriptAtom value)
{
    if (value.typeCode() == kAtomTypeObject && !isWrapperOf(value.resolved(), kKindString)) {
        traceNotice(kObjectToStringNotice);
        return VexaString::duplicateCString("");
    }
    return valueToNewCString(value);
}

void CorePlayer::valueToVexaString(ScriptAtom value, VexaString& out)
{
    const CText text { valueToNewCString(value) };
    out.append(text.get());
}

StringRep16* CorePlayer::valueToString16(ScriptAtom value)
{
    value = value.resolved();
    const int version = currentQMVVersion();
    StringRep16* found = nullptr;
    switch (value.typeCode()) {
    case kAtomTypeString:
    case kAtomTypeName:
        found = value.word >= 8 ? value.stringValue() : m_emptyString;
        break;
    case kAtomTypeInteger:
        if (value.intValue() >= 0 && size_t(value.intValue()) < m_intStrings.size()
            && m_intStrings[size_t(value.intValue())].word >= 8)
            found = m_intStrings[size_t(value.intValue())].stringValue();
        break;
    case kAtomTypeObject:
        if (value.objectValue()->kind() == kKindString && value.objectValue()->primitiveValue().isText())
            found = value.objectValue()->primitiveValue().stringValue();
        break;
    default:
        break;
    }
    // A string of the other form (code page up to version 5) is re-formed.
    if (found) {
        if (found->length() == 0 || found->isCodePage() == (version <= 5))
            return found;
        return StringRep16::fromUtf16N(this, found->getChars(), found->length(), version);
    }
    const CText text { valueToNewCString(value) };
    return StringRep16::fromCString(this, text.get(), version);
}

StringRep16* CorePlayer::valueToString16Strict(ScriptAtom value)
{
    if (value.typeCode() == kAtomTypeObject && !isWrapperOf(value.resolved(), kKindString)) {
        traceNotice(kObjectToString16Notice);
        return m_emptyString;
    }
    return valueToString16(value);
}

// --- Name values ----------------------------------------------------------------------------

ScriptAtom CorePlayer::intToStringAtom(int32_t n)
{
    if (n < 0)
        return internString(std::to_string(n).c_str());
    const size_t size = m_intStrings.size();
    if (size_t(n) >= size) {
        const size_t grown = size * 5 / 4;
        if (n > kMaxCachedInteger || size_t(n) >= grown)
            return internString(std::to_string(n).c_str());
        m_intStrings.resize(grown, ScriptAtom::undefined());
        m_intStringsRoot->setMemory(m_intStrings.data(), m_intStrings.size() * sizeof(ScriptAtom));
    }
    ScriptAtom& cached = m_intStrings[size_t(n)];
    if (cached.word < 8)
        cached = internString(std::to_string(n).c_str());
    return cached;
}

ScriptAtom CorePlayer::indexName(int32_t index)
{
    return intToStringAtom(index);
}

ScriptAtom CorePlayer::doubleToStringAtom(double x)
{
    char16_t units[kNumberText16Units];
    numberToText16(units, x);
    int32_t count = 0;
    while (units[count])
        ++count;
    return internString16(units, count);
}

ScriptAtom CorePlayer::valueToStringAtom(ScriptAtom value)
{
    return stringAtomOf(value, false);
}

ScriptAtom CorePlayer::valueToStringAtomStrict(ScriptAtom value)
{
    return stringAtomOf(value, true);
}

ScriptAtom CorePlayer::stringAtomOf(ScriptAtom value, bool strict)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeInteger:
        return intToStringAtom(value.intValue());
    case kAtomTypeNumber:
        return doubleToStringAtom(value.numberValue());
    case kAtomTypeUndefined:
        return isCaseSensitive() ? internString("undefined") : emptyName();
    case kAtomTypeName:
        return value;
    case kAtomTypeString:
        return value.word >= 8 ? internStringRep(value.stringValue()) : emptyName();
    case kAtomTypeNull:
        return internString("null");
    case kAtomTypeBoolean:
        return internString(value.word == kAtomTrue ? "true" : "false");
    default: {
        const CText text { strict ? valueToStringStrict(value) : valueToNewCString(value) };
        return internStringForVersion(text.get(), currentQMVVersion());
    }
    }
}

ScriptAtom CorePlayer::toStringAtom(ScriptAtom value)
{
    if (value.isText())
        return value.resolved();
    return valueToStringAtom(value);
}

// --- Objects --------------------------------------------------------------------------------

LegacyScriptObject* CorePlayer::toLegacyObject(ScriptAtom value)
{
    value = value.resolved();
    if (value.typeCode() == kAtomTypeObject)
        return value.objectValue();
    if (value.typeCode() == kAtomTypeClip)
        return value.handleValue()->getObject(false);
    ScriptAtom wrapped;
    if (!toObject(value, &wrapped))
        return nullptr;
    return wrapped.typeCode() == kAtomTypeObject ? wrapped.objectValue() : nullptr;
}

LegacyScriptObject* CorePlayer::valueToObjectStrict(ScriptAtom value)
{
    if (isPrimitiveForObject(value.typeCode())) {
        traceNotice(kPrimitiveToObjectNotice);
        return nullptr;
    }
    return toLegacyObject(value);
}

void CorePlayer::toLegacyObjectInPlace(ScriptAtom& value)
{
    const uint32_t type = value.typeCode();
    if (type == kAtomTypeObject || type == kAtomTypeUndefined || type == kAtomTypeNull)
        return;
    LegacyScriptObject* object = toLegacyObject(value);
    value = object ? ScriptAtom::object(object) : ScriptAtom::null();
}

void CorePlayer::levelReference(ScriptThread* movie, ScriptAtom& value)
{
    value = value.resolved();
    const uint32_t type = value.typeCode();
    if (type == kAtomTypeClip)
        return;
    VexaString name;
    if (type == kAtomTypeInteger || type == kAtomTypeNumber) {
        name.append("_level");
        name.appendInteger(valueToInteger(value), 10);
    } else if (value.isText()) {
        valueToVexaString(value, name);
    } else {
        value = ScriptAtom::null();
        return;
    }
    LegacyScriptObject* found = findAccessibleTarget(movie, name.c_str() ? name.c_str() : "", false);
    if (found && found->getScriptThread())
        value.makeClipReference(this, found->getScriptThread());
    else
        value = ScriptAtom::null();
}

// --- Equality -------------------------------------------------------------------------------

bool CorePlayer::sameKindClass(ScriptAtom a, ScriptAtom b)
{
    const uint32_t ta = a.typeCode();
    const uint32_t tb = b.typeCode();
    if (ta == tb)
        return true;
    const bool textA = ta == kAtomTypeString || ta == kAtomTypeName;
    const bool textB = tb == kAtomTypeString || tb == kAtomTypeName;
    return (textA && textB) || (ta <= kAtomTypeNumber && tb <= kAtomTypeNumber);
}

bool CorePlayer::legacyEquals(ScriptAtom a, ScriptAtom b)
{
    // Each round either decides or replaces a boolean or an object by a
    // primitive, so a few rounds always suffice.
    for (int round = 0; round < 8; ++round) {
        a = a.resolved();
        b = b.resolved();
        if (a.word == b.word)
            return true;
        const uint32_t ta = a.typeCode();
        const uint32_t tb = b.typeCode();
        if (sameKindClass(a, b)) {
            switch (ta) {
            case kAtomTypeInteger:
            case kAtomTypeNumber:
                return a.numberValue() == b.numberValue();
            case kAtomTypeUndefined:
            case kAtomTypeNull:
                return true;
            case kAtomTypeClip:
                return sameClip(a, b);
            case kAtomTypeString:
            case kAtomTypeName: {
                const StringRep16* sa = a.word >= 8 ? a.stringValue() : m_emptyString;
                const StringRep16* sb = b.word >= 8 ? b.stringValue() : m_emptyString;
                return StringRep16::compare(sa, sb) == 0;
            }
            case kAtomTypeObject:
                return a.objectValue() == b.objectValue();
            case kAtomTypeBoolean:
                return a.word == b.word;
            default:
                return false;
            }
        }
        const bool nullishA = ta == kAtomTypeUndefined || ta == kAtomTypeNull;
        const bool nullishB = tb == kAtomTypeUndefined || tb == kAtomTypeNull;
        if (nullishA && nullishB)
            return true;
        const bool textA = ta == kAtomTypeString || ta == kAtomTypeName;
        const bool textB = tb == kAtomTypeString || tb == kAtomTypeName;
        if ((ta <= kAtomTypeNumber && textB) || (textA && tb <= kAtomTypeNumber))
            return valueToNumber(a, false) == valueToNumber(b, false);
        if (ta == kAtomTypeBoolean || tb == kAtomTypeBoolean) {
            if (ta == kAtomTypeBoolean)
                a = ScriptAtom::integer(a.word == kAtomTrue ? 1 : 0);
            if (tb == kAtomTypeBoolean)
                b = ScriptAtom::integer(b.word == kAtomTrue ? 1 : 0);
            continue;
        }
        if (ta != kAtomTypeObject && tb != kAtomTypeObject)
            return false;
        ScriptAtom pa;
        ScriptAtom pb;
        if (!toPrimitive(a, &pa, kHintNumber) || !toPrimitive(b, &pb, kHintNumber))
            return false;
        a = pa;
        b = pb;
    }
    return false;
}

bool CorePlayer::sameClip(ScriptAtom a, ScriptAtom b)
{
    LegacyScriptObject* oa = a.handleValue()->getObject(true);
    LegacyScriptObject* ob = b.handleValue()->getObject(true);
    if (oa && oa == ob)
        return true;
    VexaString pa;
    VexaString pb;
    const bool hasA = oa && buildTargetPath(pa, oa, '.', 0);
    const bool hasB = ob && buildTargetPath(pb, ob, '.', 0);
    return hasA && hasB && std::strcmp(pa.c_str(), pb.c_str()) == 0;
}

// --- Kept strings and notices ---------------------------------------------------------------

const char* CorePlayer::keepString(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    auto copy = std::make_unique<char[]>(length + 1);
    if (length)
        std::memcpy(copy.get(), text, length);
    copy[length] = 0;
    m_keptStrings.push_back(std::move(copy));
    return m_keptStrings.back().get();
}

void CorePlayer::traceNotice(const char* text)
{
    if (m_globals)
        traceOutput(*m_globals, m_currentContext, "%s", text);
}
