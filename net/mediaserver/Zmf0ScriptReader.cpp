// net/mediaserver/Zmf0ScriptReader.cpp
#include "net/mediaserver/Zmf0ScriptReader.h"

#include <cmath>
#include <string>

#include "gen/builtin/BuiltinBlock.h"
#include "net/mediaserver/BigEndianInput.h"
#include "net/mediaserver/PlayerZmf3Codec.h"
#include "net/mediaserver/Zmf0ScriptWriter.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Zmf0ScriptReader::Zmf0ScriptReader(Toplevel* toplevel, BigEndianWriter& in, int32_t contentVersion)
    : m_toplevel(toplevel)
    , m_in(in)
    , m_contentVersion(contentVersion)
    , m_objects(toplevel->core()->gc(), 16)
{
}

String* Zmf0ScriptReader::stringOfBytes(const std::string& bytes)
{
    if (bytes.empty())
        return m_toplevel->core()->emptyString();
    return m_toplevel->core()->newStringUTF8(
        reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

String* Zmf0ScriptReader::readName()
{
    return m_toplevel->core()->internString(stringOfBytes(m_in.readString(BigEndianWriter::kShortString)));
}

void Zmf0ScriptReader::readMembers(ScriptObject* object)
{
    while (!m_in.error()) {
        String* name = readName();
        uint8_t marker;
        const Atom value = readValue(marker);
        if (marker == Zmf0ScriptWriter::kObjectEnd || m_in.error())
            return;
        m_toplevel->setPublicProperty(object->toAtom(), name, value);
    }
}

Atom Zmf0ScriptReader::readValue(uint8_t& marker)
{
    TvmCore* core = m_toplevel->core();
    core->stackCheck(nullptr);
    marker = uint8_t(m_in.readU8());
    if (m_in.error())
        return kUndefinedAtom;
    switch (marker) {
    case Zmf0ScriptWriter::kNumber:
        return core->doubleToAtom(m_in.readDouble());
    case Zmf0ScriptWriter::kBoolean:
        return booleanToAtom(m_in.readU8() != 0);
    case Zmf0ScriptWriter::kString:
    case Zmf0ScriptWriter::kMovieClip:
        return stringOfBytes(m_in.readString(BigEndianWriter::kShortString))->toAtom();
    case Zmf0ScriptWriter::kLongString:
        return stringOfBytes(m_in.readString(BigEndianWriter::kLongString))->toAtom();
    case Zmf0ScriptWriter::kNull:
        return kNullObjectAtom;
    case Zmf0ScriptWriter::kReference: {
        const uint32_t index = m_in.readU16();
        return !m_in.error() && index < m_objects.length() ? m_objects.get(index) : kUndefinedAtom;
    }
    case Zmf0ScriptWriter::kObject:
    case Zmf0ScriptWriter::kEcmaArray:
    case Zmf0ScriptWriter::kTypedObject: {
        Atom made;
        uint32_t length = 0;
        if (marker == Zmf0ScriptWriter::kEcmaArray) {
            // The members set the length too; the one read here keeps the
            // holes after the last member.
            length = m_in.readU32();
            made = static_cast<ArrayClass*>(m_toplevel->builtinClass(builtinlib::classes::Array))
                       ->newArray()
                       ->toAtom();
        } else {
            ClassClosure* cls = m_toplevel->builtinClass(builtinlib::classes::Object);
            if (marker == Zmf0ScriptWriter::kTypedObject)
                cls = m_toplevel->getClassByAliasOrObject(readName());
            Atom argv[1] = { kNullObjectAtom };
            made = cls->construct(0, argv);
        }
        m_objects.add(made);
        readMembers(atomPointer<ScriptObject>(made));
        if (marker == Zmf0ScriptWriter::kEcmaArray && !m_in.error()) {
            auto* array = atomPointer<ArrayObject>(made);
            if (array->getLengthProperty() < length)
                array->setLengthProperty(length);
        }
        return made;
    }
    case Zmf0ScriptWriter::kStrictArray: {
        const uint32_t count = m_in.readU32();
        auto* arrays = static_cast<ArrayClass*>(m_toplevel->builtinClass(builtinlib::classes::Array));
        ArrayObject* array = arrays->newArray();
        m_objects.add(array->toAtom());
        // Each element takes one byte at least: a count beyond the bytes
        // left is corrupt, and sizes nothing.
        if (m_in.error() || count > m_in.remaining()) {
            m_in.setError();
            return array->toAtom();
        }
        for (uint32_t i = 0; i < count && !m_in.error(); ++i)
            array->setUintProperty(i, readValue());
        array->setLengthProperty(count);
        return array->toAtom();
    }
    case Zmf0ScriptWriter::kDate: {
        double t = m_in.readDouble();
        m_in.readU16(); // the writer's time zone: not needed
        if (std::isnan(t) || std::isinf(t) || std::fabs(t) > 8.64e15)
            t = NAN;
        else
            t = std::trunc(t) + 0.0;
        auto* dates = static_cast<DateClass*>(m_toplevel->builtinClass(builtinlib::classes::Date));
        const Atom date = dates->newDate(t)->toAtom();
        m_objects.add(date);
        return date;
    }
    case Zmf0ScriptWriter::kXMLDocument: {
        String* text = stringOfBytes(m_in.readString(BigEndianWriter::kLongString));
        const ZmfPlayerHooks* hooks = zmfPlayerHooks();
        const Atom document
            = hooks && !m_in.error() ? hooks->newXMLDocument(m_toplevel, text) : kUndefinedAtom;
        // Entered whatever came of it: the writer counted it.
        m_objects.add(document);
        return document;
    }
    case Zmf0ScriptWriter::kSwitchToZmf3: {
        // One encoding-3 value, read from this reader's position on.
        BigEndianInput input(m_toplevel, m_in);
        PlayerZmf3Reader reader(m_toplevel, input, m_contentVersion);
        return reader.readAtom();
    }
    default:
        return kUndefinedAtom;
    }
}

} // namespace tvmplus
