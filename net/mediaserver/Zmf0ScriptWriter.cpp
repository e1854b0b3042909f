// net/mediaserver/Zmf0ScriptWriter.cpp
#include "net/mediaserver/Zmf0ScriptWriter.h"

#include <cmath>

#include "gen/builtin/BuiltinBlock.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/bytes/ObjectEncodingClass.h"
#include "runtime/builtins/bytes/SerialisedMembers.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Zmf0ScriptWriter::Zmf0ScriptWriter(Toplevel* toplevel, BigEndianWriter& out, bool strictArrays)
    : m_toplevel(toplevel)
    , m_out(out)
    , m_strictArrays(strictArrays)
    , m_objects(HeapHashtable::create(toplevel->core()->gc(), 2))
    , m_names(toplevel->core()->gc(), 16)
{
}

bool Zmf0ScriptWriter::isFunction(Atom value) const
{
    return atomIsObject(value) && dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(value));
}

void Zmf0ScriptWriter::writeName(String* name)
{
    StringUtf8Copy utf8(name);
    if (uint32_t(utf8.length()) > kMaxShort)
        m_toplevel->throwRangeError(2006);
    m_out.writeString(std::string_view(utf8.c_str(), size_t(utf8.length())), BigEndianWriter::kShortString);
}

void Zmf0ScriptWriter::writeText(String* text)
{
    StringUtf8Copy utf8(text);
    const std::string_view bytes(utf8.c_str(), size_t(utf8.length()));
    if (bytes.size() <= kMaxShort) {
        m_out.writeU8(kString);
        m_out.writeString(bytes, BigEndianWriter::kShortString);
    } else {
        m_out.writeU8(kLongString);
        m_out.writeString(bytes, BigEndianWriter::kLongString);
    }
}

void Zmf0ScriptWriter::writeDynamicProperty(String* name, Atom value)
{
    if (!name)
        m_toplevel->throwNullParameterError("name");
    writeName(name);
    writeValue(value);
}

void Zmf0ScriptWriter::writeValue(Atom value)
{
    m_toplevel->core()->stackCheck(nullptr);
    switch (atomKind(value)) {
    case kSpecialKind:
        m_out.writeU8(kUndefined);
        return;
    case kBooleanKind:
        m_out.writeU8(kBoolean);
        m_out.writeU8(atomBooleanValue(value) ? 1 : 0);
        return;
    case kIntegerKind:
        m_out.writeU8(kNumber);
        m_out.writeDouble(double(atomIntValue(value)));
        return;
    case kNumberKind:
        m_out.writeU8(kNumber);
        m_out.writeDouble(atomDoubleValue(value));
        return;
    default:
        break;
    }
    if (atomIsNull(value)) {
        m_out.writeU8(kNull);
        return;
    }
    if (atomIsString(value)) {
        writeText(atomPointer<String>(value));
        return;
    }
    if (!atomIsObject(value)) {
        m_out.writeU8(kUnsupported);
        return;
    }
    if (isFunction(value)) {
        m_out.writeU8(kUndefined);
        return;
    }
    auto* object = atomPointer<ScriptObject>(value);
    const ZmfPlayerClass playerClass = zmfPlayerClassOf(m_toplevel, object);
    if (playerClass == ZmfPlayerClass::kMovieClip) {
        m_out.writeU8(kUndefined);
        return;
    }
    writeObjectValue(object, playerClass);
}

void Zmf0ScriptWriter::writeObjectValue(ScriptObject* object, ZmfPlayerClass playerClass)
{
    const Atom known = m_objects->get(object->toAtom());
    if (atomIsInt(known)) {
        m_out.writeU8(kReference);
        m_out.writeU16(uint32_t(atomIntValue(known)));
        return;
    }
    // The next index must fit the reference's u16.
    if (m_objectCount > kMaxShort)
        m_toplevel->throwRangeError(2006);
    m_objects->add(object->toAtom(), intToAtom(int32_t(m_objectCount++)), m_toplevel);

    if (playerClass == ZmfPlayerClass::kXMLDocument) {
        StringUtf8Copy utf8(zmfPlayerHooks()->xmlDocumentText(m_toplevel, object));
        m_out.writeU8(kXMLDocument);
        m_out.writeString(
            std::string_view(utf8.c_str(), size_t(utf8.length())), BigEndianWriter::kLongString);
        return;
    }
    if (auto* date = dynamic_cast<DateObject*>(object)) {
        m_out.writeU8(kDate);
        m_out.writeDouble(date->time());
        // UTC minus local time at that date, in minutes (NaN, for an
        // invalid date, converts to 0).
        const double offset = date->getTimezoneOffset();
        m_out.writeU16(uint32_t(TvmCore::doubleToInt32(offset)) & 0xFFFF);
        return;
    }
    if (auto* array = dynamic_cast<ArrayObject*>(object)) {
        writeArray(array);
        return;
    }
    const Traits* traits = object->traits();
    const Traits* objectTraits = m_toplevel->builtinClass(builtinlib::classes::Object)->instanceTraits();
    String* alias = traits == objectTraits ? nullptr : m_toplevel->getAliasByTraits(traits);
    if (alias && alias->length() != 0) {
        StringUtf8Copy utf8(alias);
        if (uint32_t(utf8.length()) > kMaxShort)
            m_toplevel->throwRangeError(2006);
        m_out.writeU8(kTypedObject);
        m_out.writeString(
            std::string_view(utf8.c_str(), size_t(utf8.length())), BigEndianWriter::kShortString);
    } else {
        m_out.writeU8(kObject);
    }
    writeMembers(object, true);
}

bool Zmf0ScriptWriter::isStrict(ArrayObject* array, uint32_t length)
{
    TvmCore* core = m_toplevel->core();
    uint32_t names = 0;
    for (int32_t i = array->nextNameIndex(0); i > 0; i = array->nextNameIndex(i)) {
        ++names;
        const Atom name = array->nextName(i);
        if (atomIsInt(name) || isFunction(array->nextValue(i)))
            continue;
        String* text = core->atomToString(name);
        for (int32_t k = 0; k < text->length(); ++k) {
            const uint32_t c = text->charCodeAt(k);
            if (c < '0' || c > '9')
                return false;
        }
    }
    // Holes are written as undefined, up to a bound (zmf0::kMaxStrictArrayGaps).
    return names >= length || uint64_t(length) - names <= zmf0::kMaxStrictArrayGaps;
}

void Zmf0ScriptWriter::writeArray(ArrayObject* array)
{
    const uint32_t length = array->getLengthProperty();
    if (m_strictArrays && isStrict(array, length)) {
        m_out.writeU8(kStrictArray);
        m_out.writeU32(length);
        for (uint32_t i = 0; i < length; ++i)
            writeValue(array->getUintProperty(i));
        return;
    }
    m_out.writeU8(kEcmaArray);
    m_out.writeU32(length);
    writeMembers(array, false);
}

void Zmf0ScriptWriter::writeMembers(ScriptObject* object, bool declared)
{
    Traits* traits = object->mutableTraits();
    if (declared) {
        const uint32_t first = m_names.length();
        appendSerialisedMembers(m_toplevel, traits, m_names);
        const uint32_t end = m_names.length();
        for (uint32_t k = first; k < end; ++k) {
            String* name = atomPointer<String>(m_names.get(k));
            writeName(name);
            writeValue(m_toplevel->getPublicProperty(object->toAtom(), name));
        }
        m_names.setLength(first);
    }
    if (traits->hashTableOffset() != 0)
        writeDynamicMembers(object);
    m_out.writeU16(0);
    m_out.writeU8(kObjectEnd);
}

void Zmf0ScriptWriter::writeDynamicMembers(ScriptObject* object)
{
    TvmCore* core = m_toplevel->core();
    ObjectEncodingClass* encoding = ObjectEncodingClass::of(m_toplevel);
    if (ScriptObject* writer = encoding ? encoding->getDynamicPropertyWriter() : nullptr) {
        const Atom method = m_toplevel->getPublicProperty(
            writer->toAtom(), core->internStringLatin1("writeDynamicProperties"));
        if (!isFunction(method))
            return;
        DynamicPropertyOutputObject* output = newDynamicPropertyOutput(m_toplevel);
        HandleBinding<DynamicPropertyOutputObject, DynamicPropertySink> binding(output, this);
        Atom argv[3] = { writer->toAtom(), object->toAtom(), output->toAtom() };
        atomPointer<ScriptObject>(method)->call(2, argv);
        return;
    }
    for (int32_t i = object->nextNameIndex(0); i > 0; i = object->nextNameIndex(i)) {
        const Atom value = object->nextValue(i);
        if (isFunction(value))
            continue;
        writeName(core->atomToString(object->nextName(i)));
        writeValue(value);
    }
}

} // namespace tvmplus
