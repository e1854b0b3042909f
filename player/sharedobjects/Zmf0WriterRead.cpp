// player/sharedobjects/Zmf0WriterRead.cpp: the reading form of
// Zmf0Writer.
#include <string>

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/sharedobjects/Zmf0Writer.h"

namespace tvmplus {

namespace {

// The stream's texts are UTF-8: the legacy layer's form for version 6 and
// later content.
constexpr int kUtf8Version = 6;

// Constructs the legacy global class className with one argument; null when
// the global object has no such class or the constructor made no object.
LegacyScriptObject* constructGlobal(CorePlayer* player, const char* className, ScriptAtom argument)
{
    LegacyScriptObject* global = player->getGlobalObject(false);
    LegacyMemberRecord* record = global ? global->findMemberByName(className) : nullptr;
    if (!record || !record->value.isObject() || !record->value.objectValue()->isFunction())
        return nullptr;
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    stack.push(argument);
    player->callFunction(nullptr, nullptr, record->value.objectValue(), 1, true);
    const ScriptAtom made = stack.pop();
    return made.isObject() ? made.objectValue() : nullptr;
}

} // namespace

bool Zmf0Writer::readValue(ScriptAtom& out, bool reset)
{
    ScriptAtom name;
    serializeValue(name, out, false);
    if (reset)
        resetReferences();
    return !m_buffer.error();
}

ScriptAtom Zmf0Writer::readName()
{
    const std::string text = m_buffer.readString(BigEndianWriter::kShortString);
    return m_player->internStringForVersion(text.c_str(), kUtf8Version);
}

ScriptAtom Zmf0Writer::readText(int32_t form)
{
    const std::string text = m_buffer.readString(form);
    ScriptAtom value;
    value.setString(m_player, text.c_str(), kUtf8Version);
    return value;
}

LegacyScriptObject* Zmf0Writer::newPlainObject()
{
    LegacyScriptObject* object = m_player->newLegacyObject(0);
    // The class "Object": the prototype of the global "Object" when there
    // is one.
    if (LegacyScriptObject* global = m_player->getGlobalObject(false)) {
        LegacyMemberRecord* record = global->findMemberByName("Object");
        if (record && record->value.isObject()) {
            if (LegacyMemberRecord* prototype
                = record->value.objectValue()->findMember(m_player->names().prototype))
                object->setProto(prototype->value, 0);
        }
    }
    return object;
}

void Zmf0Writer::enterObject(LegacyScriptObject* object)
{
    // Objects past the 65,536th cannot be referred to: they need no entry.
    m_objects.add(object);
}

void Zmf0Writer::readMembers(LegacyScriptObject* object)
{
    while (!m_buffer.error()) {
        const ScriptAtom name = readName();
        ScriptAtom value;
        if (readAny(value) == kObjectEnd || m_buffer.error())
            return;
        object->setMember(name, value, 0);
    }
}

uint8_t Zmf0Writer::readAny(ScriptAtom& value)
{
    if (!enterLevel())
        return kUndefined;
    const auto marker = uint8_t(m_buffer.readU8());
    if (m_buffer.error())
        return marker;
    switch (marker) {
    case kNumber:
        value = m_player->newNumberAtom(m_buffer.readDouble());
        break;
    case kBoolean:
        value = ScriptAtom::boolean(m_buffer.readU8() != 0);
        break;
    case kString:
    case kMovieClip:
        value = readText(BigEndianWriter::kShortString);
        break;
    case kLongString:
        value = readText(BigEndianWriter::kLongString);
        break;
    case kNull:
        value = ScriptAtom::null();
        break;
    case kUndefined:
    case kUnsupported:
        value = ScriptAtom::undefined();
        break;
    case kObjectEnd:
    case kRecordSet:
        break;
    case kReference: {
        // An index beyond the table leaves the value as it was.
        const uint32_t index = m_buffer.readU16();
        if (LegacyScriptObject* object = m_buffer.error() ? nullptr : m_objects.at(index))
            value = ScriptAtom::object(object);
        break;
    }
    case kObject: {
        LegacyScriptObject* object = newPlainObject();
        enterObject(object);
        value = ScriptAtom::object(object);
        readMembers(object);
        break;
    }
    case kTypedObject:
        readTypedObject(value);
        break;
    case kEcmaArray:
    case kStrictArray: {
        const uint32_t length = m_buffer.readU32();
        LegacyScriptObject* array = m_player->newArray(0);
        enterObject(array);
        value = ScriptAtom::object(array);
        if (m_buffer.error())
            break;
        if (marker == kEcmaArray) {
            array->setLength(int32_t(length > 0x7FFFFFFFu ? 0x7FFFFFFFu : length), true);
            readMembers(array);
            break;
        }
        // Each element takes one byte at least: a count beyond the bytes
        // left is corrupt, and sizes nothing.
        if (length > m_buffer.remaining()) {
            m_buffer.setError();
            break;
        }
        array->setLength(int32_t(length), true);
        for (uint32_t i = 0; i < length && !m_buffer.error(); ++i) {
            ScriptAtom element;
            readAny(element);
            array->setMember(m_player->indexName(int32_t(i)), element, 0);
        }
        break;
    }
    case kDate: {
        const ScriptAtom time = m_player->newNumberAtom(m_buffer.readDouble());
        m_buffer.readU16(); // the writer's zone: not needed
        if (LegacyScriptObject* date = m_buffer.error() ? nullptr : constructGlobal(m_player, "Date", time))
            value = ScriptAtom::object(date);
        break;
    }
    case kXMLDocument:
        readXMLDocument(value);
        break;
    case kSwitchToZmf3:
        readSwitchedValue(value);
        break;
    default:
        // Nothing tells how long an unknown body is.
        m_buffer.setError();
        break;
    }
    return marker;
}

void Zmf0Writer::readTypedObject(ScriptAtom& value)
{
    const std::string alias = m_buffer.readString(BigEndianWriter::kShortString);
    LegacyScriptObject* function = alias.empty() ? nullptr : m_player->findRegisteredClass(alias.c_str());
    LegacyScriptObject* object;
    if (function) {
        object = m_player->newLegacyObject(0);
        object->setMember(
            m_player->names().constructor, ScriptAtom::object(function), kMemberDontEnum | kMemberDontDelete);
        if (LegacyMemberRecord* prototype = function->findMember(m_player->names().prototype))
            object->setProto(prototype->value, 0);
    } else {
        object = m_player->currentQMVVersion() >= 8 ? newPlainObject() : m_player->newLegacyObject(0);
    }
    enterObject(object);
    value = ScriptAtom::object(object);
    readMembers(object);
    // The class's constructor runs on the complete object.
    if (function && !m_buffer.error()) {
        TessicStack& stack = m_player->stack(CorePlayer::kArgumentStack);
        const uint32_t depth = stack.depth();
        m_player->callFunction(object, nullptr, function, 0, false);
        if (stack.depth() > depth)
            stack.pop(); // the call's result
    }
}

void Zmf0Writer::readXMLDocument(ScriptAtom& value)
{
    const ScriptAtom text = readText(BigEndianWriter::kLongString);
    if (m_buffer.error())
        return;
    // Entered whatever comes of it, since the writer counted it: without a
    // document, a plain object holds its index so later references stay
    // right, and the value stays undefined.
    LegacyScriptObject* document = constructGlobal(m_player, "XML", text);
    enterObject(document ? document : m_player->newLegacyObject(0));
    if (document)
        value = ScriptAtom::object(document);
}

void Zmf0Writer::readSwitchedValue(ScriptAtom&)
{
    m_buffer.setError();
}

bool Zmf0Writer::readSharedObjectBody(LegacyScriptObject* data, int64_t end, uint32_t& dataVersion)
{
    Level level(*this);
    dataVersion = m_buffer.readU32();
    // A reference with index 0 means the data object itself.
    if (m_objects.indexOf(data) < 0)
        enterObject(data);
    while (!m_buffer.error() && m_buffer.position() < end) {
        const ScriptAtom name = readName();
        ScriptAtom value;
        if (readAny(value) == kObjectEnd || m_buffer.error())
            break;
        data->setMember(name, value, 0);
        m_buffer.readU8(); // the member's flag: 0 for local objects
    }
    return !m_buffer.error();
}

} // namespace tvmplus
