// player/sharedobjects/Zmf0Writer.cpp: the writing form and the
// parts both forms share (Zmf0WriterRead.cpp reads).
#include "player/sharedobjects/Zmf0Writer.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "legacy/objects/LegacyDateCalendar.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyXMLDocument.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

namespace tvmplus {

namespace {

// A text copy of the legacy layer's, freed on every way out.
struct Utf8Copy {
    explicit Utf8Copy(ScriptAtom text)
        : bytes(text.copyUTF8Text())
    {
    }
    ~Utf8Copy() { std::free(bytes); }
    Utf8Copy(const Utf8Copy&) = delete;
    Utf8Copy& operator=(const Utf8Copy&) = delete;
    std::string_view view() const { return bytes ? std::string_view(bytes) : std::string_view(); }
    char* bytes;
};

} // namespace

Zmf0Writer::Zmf0Writer(CorePlayer* player, bool strictArrays)
    : m_player(player)
    , m_objects(player->gc())
    , m_strictArrays(strictArrays)
{
}

Zmf0Writer::Zmf0Writer(const uint8_t* bytes, int32_t length, CorePlayer* player, bool strictArrays)
    : m_player(player)
    , m_buffer(bytes, length)
    , m_objects(player->gc())
    , m_strictArrays(strictArrays)
{
}

Zmf0Writer::~Zmf0Writer() = default;

void Zmf0Writer::resetReferences()
{
    m_objects.releaseAll();
}

bool Zmf0Writer::enterLevel()
{
    const auto here = uintptr_t(__builtin_frame_address(0));
    if (m_stackStart && m_stackStart > here && m_stackStart - here > kStackBudget)
        m_buffer.setError();
    return !m_buffer.error();
}

bool Zmf0Writer::writeValue(ScriptAtom value, bool reset)
{
    ScriptAtom name;
    serializeValue(name, value, false);
    if (reset)
        resetReferences();
    return !m_buffer.error();
}

bool Zmf0Writer::serializeNamedValue(ScriptAtom& name, ScriptAtom& value, bool reset)
{
    serializeValue(name, value, true);
    if (reset)
        resetReferences();
    return !m_buffer.error();
}

uint8_t Zmf0Writer::serializeValue(ScriptAtom& name, ScriptAtom& value, bool named)
{
    Level level(*this);
    if (!isWriting()) {
        if (named)
            name = readName();
        return readAny(value);
    }
    if (named && !writeName(name))
        return kUndefined;
    const auto start = m_buffer.size();
    writeAny(value);
    return start < m_buffer.size() ? m_buffer.data()[start] : uint8_t(kUndefined);
}

bool Zmf0Writer::writeName(ScriptAtom name)
{
    Utf8Copy utf8(name);
    if (utf8.view().size() > zmf0::kMaxShort) {
        m_buffer.setError();
        return false;
    }
    return m_buffer.writeString(utf8.view(), BigEndianWriter::kShortString);
}

void Zmf0Writer::writeText(ScriptAtom text)
{
    Utf8Copy utf8(text);
    const bool isShort = utf8.view().size() <= zmf0::kMaxShort;
    m_buffer.writeU8(isShort ? kString : kLongString);
    m_buffer.writeString(utf8.view(), isShort ? BigEndianWriter::kShortString : BigEndianWriter::kLongString);
}

void Zmf0Writer::writeAny(ScriptAtom value)
{
    if (!enterLevel())
        return;
    switch (value.typeCode()) {
    case kAtomTypeInteger:
    case kAtomTypeNumber:
        m_buffer.writeU8(kNumber);
        m_buffer.writeDouble(value.numberValue());
        return;
    case kAtomTypeBoolean:
        m_buffer.writeU8(kBoolean);
        m_buffer.writeU8(value.resolved().word == kAtomTrue ? 1 : 0);
        return;
    case kAtomTypeNull:
        m_buffer.writeU8(kNull);
        return;
    case kAtomTypeUndefined:
    case kAtomTypeClip:
        m_buffer.writeU8(kUndefined);
        return;
    case kAtomTypeString:
    case kAtomTypeName:
        writeText(value);
        return;
    case kAtomTypeObject:
        writeObject(value.objectValue());
        return;
    default:
        m_buffer.writeU8(kUnsupported);
        return;
    }
}

void Zmf0Writer::writeObject(LegacyScriptObject* object)
{
    const int32_t index = m_objects.indexOf(object);
    if (index >= 0) {
        m_buffer.writeU8(kReference);
        m_buffer.writeU16(uint32_t(index));
        return;
    }
    const uint8_t kind = object->kind();
    if (kind == kKindBridged) {
        writeBridgedValue(object);
        return;
    }
    double time = 0;
    if (kind == kKindDate && legacyDateTime(object, time)) {
        // The time value and UTC minus local time at that date, in minutes
        // (NaN, for an invalid date, writes 0).
        m_buffer.writeU8(kDate);
        m_buffer.writeDouble(time);
        const double offset = legacydate::legacyTimezoneOffsetMinutes(time);
        m_buffer.writeU16(uint32_t(std::isnan(offset) ? 0 : int32_t(offset)) & 0xFFFF);
        return;
    }
    if (kind == kKindXML) {
        // The document's markup; the reader builds it anew through the
        // global XML class and enters it in its table too.
        StringRep16* markup = legacyXMLText(object);
        if (!markup || !m_objects.add(object)) {
            m_buffer.setError();
            return;
        }
        Utf8Copy utf8(ScriptAtom::string(markup));
        m_buffer.writeU8(kXMLDocument);
        m_buffer.writeString(utf8.view(), BigEndianWriter::kLongString);
        return;
    }
    const bool plain = kind == kKindPlainObject || kind == kKindSharedObjectData;
    if ((!plain && kind != kKindArray) || object->isFunction() || object->getScriptThread()) {
        m_buffer.writeU8(kUnsupported);
        return;
    }
    // The next index must fit a reference's u16.
    if (!m_objects.add(object)) {
        m_buffer.setError();
        return;
    }
    if (kind == kKindArray) {
        writeArray(object);
        return;
    }
    if (LegacyScriptObject* function = typedClass(object)) {
        const std::string_view alias(function->auxiliary()->registeredName);
        if (alias.size() > zmf0::kMaxShort) {
            m_buffer.setError();
            return;
        }
        m_buffer.writeU8(kTypedObject);
        m_buffer.writeString(alias, BigEndianWriter::kShortString);
    } else {
        m_buffer.writeU8(kObject);
    }
    writeMembers(object);
}

LegacyScriptObject* Zmf0Writer::typedClass(LegacyScriptObject* object)
{
    const CorePlayer::Names& names = m_player->names();
    for (ScriptAtom name : { names.constructor, names.constructorInternal }) {
        LegacyScriptObject* holder = object;
        for (int depth = 0; holder && depth <= LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
            if (LegacyMemberRecord* record = holder->findMember(name)) {
                const ScriptAtom value = record->value.resolved();
                if (!value.isObject() || !value.objectValue()->isFunction())
                    return nullptr;
                LegacyScriptObject* function = value.objectValue();
                const AuxiliaryData* aux = function->auxiliary();
                if (!aux || !aux->registeredName || !m_player->findRegisteredClass(aux->registeredName))
                    return nullptr;
                return function;
            }
            holder = holder->getProtoObject();
        }
    }
    return nullptr;
}

bool Zmf0Writer::skipsMember(ScriptAtom value)
{
    if (value.typeCode() == kAtomTypeClip)
        return true;
    if (!value.isObject())
        return false;
    LegacyScriptObject* object = value.objectValue();
    return object->isFunction() || object->getScriptThread();
}

namespace zmf0writer {

// The array index a member name stands for ("0" or digits without a leading
// zero), or -1.
int64_t indexOfName(const StringRep16* name)
{
    const int32_t length = name->length();
    const char16_t* units = name->getChars();
    if (length == 0 || length > 10 || (length > 1 && units[0] == u'0'))
        return -1;
    int64_t index = 0;
    for (int32_t i = 0; i < length; ++i)
        index = index * 10 + (units[i] - u'0');
    return index;
}

} // namespace zmf0writer

bool Zmf0Writer::isStrict(
    LegacyScriptObject* array, uint32_t length, std::vector<LegacyMemberRecord*>& byIndex)
{
    std::vector<std::pair<uint32_t, LegacyMemberRecord*>> indexed;
    uint32_t elements = 0;
    LegacyScriptObject::Iterator it;
    LegacyScriptObject::beginIteration(it, array, false);
    while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(it)) {
        if (record->getAttributes() & kMemberDontEnum)
            continue;
        const StringRep16* name = record->nameString();
        const char16_t* units = name->getChars();
        for (int32_t i = 0; i < name->length(); ++i)
            if (units[i] < u'0' || units[i] > u'9')
                return false;
        ++elements;
        const int64_t index = zmf0writer::indexOfName(name);
        if (index >= 0 && index < int64_t(length))
            indexed.emplace_back(uint32_t(index), record);
    }
    // Holes are written as undefined, up to a bound (zmf0::kMaxStrictArrayGaps).
    if (elements < length && uint64_t(length) - elements > zmf0::kMaxStrictArrayGaps)
        return false;
    // The elements by index, found once: no name is made for a hole.
    byIndex.assign(length, nullptr);
    for (const auto& [index, record] : indexed)
        byIndex[index] = record;
    return true;
}

void Zmf0Writer::writeArray(LegacyScriptObject* array)
{
    const int32_t length = array->getLength();
    const uint32_t count = length > 0 ? uint32_t(length) : 0;
    std::vector<LegacyMemberRecord*> byIndex;
    if (m_strictArrays && isStrict(array, count, byIndex)) {
        m_buffer.writeU8(kStrictArray);
        m_buffer.writeU32(count);
        for (uint32_t i = 0; i < count && !m_buffer.error(); ++i) {
            LegacyMemberRecord* record = byIndex[i];
            const ScriptAtom value = record ? record->value.resolved() : ScriptAtom::undefined();
            if (!record || skipsMember(value))
                m_buffer.writeU8(kUndefined);
            else
                writeAny(value);
        }
        return;
    }
    m_buffer.writeU8(kEcmaArray);
    m_buffer.writeU32(count);
    writeMembers(array);
}

void Zmf0Writer::writeMembers(LegacyScriptObject* object)
{
    // Names written so far, by the interned name, or by its case-folded twin
    // for content that compares names without case.
    const bool caseSensitive = m_player->isCaseSensitive();
    std::unordered_set<const StringRep16*> written;
    LegacyScriptObject* holder = object;
    for (int depth = 0; holder && depth <= LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        LegacyScriptObject::Iterator it;
        LegacyScriptObject::beginIteration(it, holder, false);
        while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(it)) {
            if (m_buffer.error())
                return;
            const ScriptAtom value = record->value.resolved();
            if ((record->getAttributes() & kMemberDontEnum) || skipsMember(value))
                continue;
            const StringRep16* name = record->nameString();
            const StringRep16* key = !caseSensitive && name->lowerForm() ? name->lowerForm() : name;
            if (!written.insert(key).second)
                continue;
            if (!writeName(record->getName()))
                return;
            writeAny(value);
        }
        holder = holder->getProtoObject();
    }
    writeEnd();
}

void Zmf0Writer::writeEnd()
{
    m_buffer.writeU16(0);
    m_buffer.writeU8(kObjectEnd);
}

void Zmf0Writer::writeBridgedValue(LegacyScriptObject*)
{
    m_buffer.writeU8(kUndefined);
}

bool Zmf0Writer::writeSharedObjectBody(LegacyScriptObject* data, uint32_t dataVersion)
{
    Level level(*this);
    m_buffer.writeU32(dataVersion);
    // A reference with index 0 means the data object itself.
    if (m_objects.indexOf(data) < 0 && !m_objects.add(data)) {
        m_buffer.setError();
        return false;
    }
    bool wrote = false;
    LegacyScriptObject::Iterator it;
    LegacyScriptObject::beginIteration(it, data, false);
    while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(it)) {
        if (m_buffer.error())
            break;
        const ScriptAtom value = record->value.resolved();
        if (skipsMember(value) || ((record->getAttributes() & kMemberDontEnum) && !value.isUndefined()))
            continue;
        if (!writeName(record->getName()))
            break;
        writeAny(value);
        m_buffer.writeU8(0);
        wrote = true;
    }
    return wrote;
}

} // namespace tvmplus
