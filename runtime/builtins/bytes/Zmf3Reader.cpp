// runtime/builtins/bytes/Zmf3Reader.cpp
#include "runtime/builtins/bytes/Zmf3Reader.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ObjectStreamHandles.h"
#include "runtime/builtins/bytes/Zmf3Writer.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/DictionaryObject.h"
#include "runtime/builtins/classes/ObjectClass.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

Zmf3Reader::Zmf3Reader(Toplevel* toplevel, DataInput& source)
    : m_toplevel(toplevel)
    , m_core(toplevel->core())
    , m_source(source)
    , m_objectTableOffset(ScriptObject::inlineTableOffset(m_core->objectTraits()))
    , m_strings(toplevel->core()->gc(), 64)
    , m_objects(toplevel->core()->gc(), 64)
    , m_classData(toplevel->core()->gc(), 64)
    , m_pending(toplevel->core()->gc(), 64)
    , m_recentBindingsRoot(toplevel->core()->gc(), m_recentBindings, sizeof m_recentBindings)
{
    setDirectSource(source.directSource());
}

Zmf3Reader::~Zmf3Reader() = default;

bool Zmf3Reader::readExtension(uint8_t, Atom&)
{
    return false;
}

ArrayClass* Zmf3Reader::arrayClass()
{
    if (!m_arrayClass) [[unlikely]]
        m_arrayClass = static_cast<ArrayClass*>(m_toplevel->builtinClass(builtinlib::classes::Array));
    return m_arrayClass;
}

ClassClosure* Zmf3Reader::objectClass()
{
    if (!m_objectClass) [[unlikely]]
        m_objectClass = m_toplevel->builtinClass(builtinlib::classes::Object);
    return m_objectClass;
}

void Zmf3Reader::requireBytes(uint64_t count, uint32_t bytesEach)
{
    if (count * bytesEach > available())
        m_toplevel->throwEOFError(errors::kError2030);
}

uint32_t Zmf3Reader::readLongU29()
{
    if (ByteArray* store = directSource()) [[likely]] {
        // In place: up to four bytes, the bounds checked once.
        const ByteArray::Readable bytes = store->readableAtPosition();
        const uint32_t position = store->getPosition();
        const uint8_t* at = bytes.at;
        if (bytes.left >= 4) [[likely]] {
            uint32_t value = 0;
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t b = at[k];
                if (!(b & 0x80)) {
                    store->setPosition(position + k + 1);
                    return (value << 7) | b;
                }
                value = (value << 7) | (b & 0x7F);
            }
            store->setPosition(position + 4);
            return (value << 8) | at[3];
        }
    }
    // Near the end, or another stream: byte by byte, so a cut value
    // consumes what there was before the EOFError.
    uint32_t value = 0;
    for (int k = 0; k < 3; ++k) {
        const uint32_t b = readUnsignedByte();
        if (!(b & 0x80))
            return (value << 7) | b;
        value = (value << 7) | (b & 0x7F);
    }
    // The fourth byte carries 8 bits.
    return (value << 8) | readUnsignedByte();
}

String* Zmf3Reader::stringAt(uint32_t index)
{
    if (index >= m_strings.length())
        m_toplevel->throwRangeError(2006);
    return atomPointer<String>(m_strings.get(index));
}

Atom Zmf3Reader::objectAt(uint32_t index)
{
    if (index >= m_objects.length())
        m_toplevel->throwRangeError(2006);
    // A reference is the only way out for an object still being read: it
    // leaves with the members read so far, as if stored one by one.
    if (!m_pendingObjects.empty()) [[unlikely]]
        storePendingMembers();
    return m_objects.get(index);
}

namespace {

// Bytes below 0x80 only: their UTF-8 and Latin-1 texts are the same.
bool isPlainAscii(const uint8_t* bytes, uint32_t n)
{
    uint8_t any = 0;
    for (uint32_t i = 0; i < n; ++i)
        any |= bytes[i];
    return !(any & 0x80);
}

} // namespace

String* Zmf3Reader::readUTF8(uint32_t n)
{
    if (n == 0)
        return m_core->emptyString();
    requireBytes(n, 1);
    if (directSource()) [[likely]] {
        // Straight from the source's bytes, without a copy: making the
        // string runs no script that could change the store. Short ASCII
        // text, most of a stream's strings, is copied into the string's own
        // allocation, where the general conversion makes two (the string
        // and its character buffer).
        const uint8_t* at = takeInPlace(n);
        if (n <= uint32_t(String::kMaxCompactLength) && isPlainAscii(at, n))
            return String::createCompactLatin1(m_core, reinterpret_cast<const char*>(at), int32_t(n), true);
        return m_core->newStringUTF8(at, int32_t(n));
    }
    std::vector<uint8_t> bytes(n);
    read(bytes.data(), n);
    return m_core->newStringUTF8(bytes.data(), int32_t(n));
}

String* Zmf3Reader::readString()
{
    return readStringFrom(readU29());
}

String* Zmf3Reader::readStringFrom(uint32_t u)
{
    if (!(u & 1))
        return stringAt(u >> 1);
    const uint32_t n = u >> 1;
    if (n == 0)
        return m_core->emptyString();
    String* text = readUTF8(n);
    m_strings.add(text->toAtom());
    return text;
}

String* Zmf3Reader::readNameSlow(uint32_t u)
{
    TvmCore* core = m_core;
    if (!(u & 1)) {
        const uint32_t index = u >> 1;
        String* known = stringAt(index);
        if (known->isInterned()) [[likely]]
            return known;
        String* interned = core->internString(known);
        m_strings.set(index, interned->toAtom());
        return interned;
    }
    const uint32_t n = u >> 1;
    if (n == 0)
        return core->emptyString();
    String* interned = nullptr;
    if (directSource()) [[likely]] {
        // Names are mostly ASCII and mostly interned already (the class's
        // own, or met in an earlier read): such text is looked up straight
        // from the source's bytes, and a string is made only when it is new.
        requireBytes(n, 1);
        const uint8_t* at = takeInPlace(n);
        if (isPlainAscii(at, n)) [[likely]]
            interned = core->internStringLatin1Len(reinterpret_cast<const char*>(at), int32_t(n));
        else
            interned = core->internString(core->newStringUTF8(at, int32_t(n)));
    } else {
        interned = core->internString(readUTF8(n));
    }
    m_strings.add(interned->toAtom());
    return interned;
}

bool Zmf3Reader::readReference(Atom& object, uint32_t& inlineValue)
{
    const uint32_t u = readU29();
    if (!(u & 1)) {
        object = objectAt(u >> 1);
        return true;
    }
    inlineValue = u >> 1;
    return false;
}

Binding Zmf3Reader::publicBinding(const Traits* traits, const Namespace* ns, const Multiname& name)
{
    const uint64_t key
        = uint64_t(reinterpret_cast<uintptr_t>(traits)) * 31 + reinterpret_cast<uintptr_t>(name.name());
    BindingEntry& entry = m_recentBindings[(key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBindingsBits)];
    if (traits && entry.traits == traits && entry.name == name.name() && entry.ns == ns)
        return entry.binding;
    // An ambiguous name throws here, before anything is kept.
    const Binding binding = m_toplevel->getBinding(traits, &name);
    entry = BindingEntry { traits, name.name(), ns, binding };
    return binding;
}

AtomHashtable* Zmf3Reader::plainObjectTable(ScriptObject* object, uint32_t members)
{
    if (!m_objectTableOffset || object->traits() != m_core->objectTraits()) [[unlikely]]
        return nullptr;
    return object->inlineTableAt(m_objectTableOffset, members);
}

void Zmf3Reader::storePairs(AtomHashtable* table, uint32_t first, uint32_t end)
{
    if (first == end)
        return;
    try {
        // Nothing runs meanwhile that could add to m_pending: the pairs stay.
        table->addPairs(m_pending.from(first), (end - first) / 2, m_toplevel);
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        m_core->console().writeString(m_core->atomToString(e.atom())).writeChar('\n');
    }
}

void Zmf3Reader::storePendingMembers()
{
    // The pairs of each object lie between its start and the next inner
    // object's: an object adds none while an inner one is being read.
    const uint32_t first = m_pendingObjects.front().first;
    for (size_t k = 0; k < m_pendingObjects.size(); ++k) {
        const uint32_t end
            = k + 1 < m_pendingObjects.size() ? m_pendingObjects[k + 1].first : m_pending.length();
        storePairs(m_pendingObjects[k].table, m_pendingObjects[k].first, end);
    }
    m_pending.truncate(first);
    for (PendingObject& o : m_pendingObjects)
        o.first = first;
}

// A plain Object's members waiting in m_pending while it is read; stored in
// one step at its end, or when an error cuts it short (it keeps the members
// read before, as stored one by one it would).
class Zmf3Reader::PendingScope {
public:
    PendingScope(Zmf3Reader& reader, AtomHashtable* table)
        : m_reader(reader)
    {
        reader.m_pendingObjects.push_back({ table, reader.m_pending.length() });
    }
    PendingScope(const PendingScope&) = delete;
    PendingScope& operator=(const PendingScope&) = delete;
    void add(Atom key, Atom value)
    {
        m_reader.m_pending.add(key);
        m_reader.m_pending.add(value);
    }
    void finish()
    {
        m_finished = true;
        store();
    }
    ~PendingScope()
    {
        if (m_finished)
            return;
        try {
            store();
        } catch (...) {
            // Already unwinding: the first error is the one reported.
        }
    }

private:
    void store()
    {
        const PendingObject o = m_reader.m_pendingObjects.back();
        m_reader.m_pendingObjects.pop_back();
        const uint32_t end = m_reader.m_pending.length();
        // Dropped once stored, even when the store throws: the root holds
        // the values until the table does.
        struct Drop {
            RootedAtomTable& pending;
            uint32_t first;
            ~Drop() { pending.truncate(first); }
        } drop { m_reader.m_pending, o.first };
        m_reader.storePairs(o.table, o.first, end);
    }

    Zmf3Reader& m_reader;
    bool m_finished = false;
};

void Zmf3Reader::setMember(ScriptObject* object, String* name, Atom value)
{
    try {
        // As setPublicProperty, with the binding looked up once per class
        // and name.
        Namespace* ns = m_toplevel->publicNamespace();
        const Multiname m(ns, m_core->internString(name));
        VTable* vtable = object->vtable();
        const Binding binding = publicBinding(vtable ? vtable->traits() : nullptr, ns, m);
        m_toplevel->setPropertyWithBinding(object->toAtom(), &m, value, vtable, binding);
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        m_core->console().writeString(m_core->atomToString(e.atom())).writeChar('\n');
    }
}

bool Zmf3Reader::asksExtension()
{
    if (m_extension == Extension::Unknown) [[unlikely]]
        m_extension = typeid(*this) == typeid(Zmf3Reader) ? Extension::None : Extension::Asked;
    return m_extension == Extension::Asked;
}

Atom Zmf3Reader::readAtomSlow()
{
    TvmCore* core = m_core;
    const uint8_t marker = uint8_t(readUnsignedByte());
    Atom value;
    if (asksExtension() && readExtension(marker, value))
        return value;
    switch (marker) {
    case Zmf3Writer::kUndefined:
        return kUndefinedAtom;
    case Zmf3Writer::kNull:
        return kNullObjectAtom;
    case Zmf3Writer::kFalse:
        return kFalseAtom;
    case Zmf3Writer::kTrue:
        return kTrueAtom;
    case Zmf3Writer::kInteger:
        // The low 29 bits, sign-extended from bit 28.
        return intToAtom(int32_t(readU29() << 3) >> 3);
    case Zmf3Writer::kDouble:
        return core->doubleToAtom(readDouble());
    case Zmf3Writer::kString:
        return readString()->toAtom();
    case Zmf3Writer::kXMLDocument:
    case Zmf3Writer::kXML:
        return readXML();
    case Zmf3Writer::kDate:
        return readDate();
    case Zmf3Writer::kArray:
        return readArray();
    case Zmf3Writer::kObject:
        return readTypedObject();
    case Zmf3Writer::kByteArray:
        return readByteArray();
    case Zmf3Writer::kIntVector:
    case Zmf3Writer::kUIntVector:
    case Zmf3Writer::kDoubleVector:
    case Zmf3Writer::kObjectVector:
        return readVector(marker);
    case Zmf3Writer::kDictionary:
        return readDictionary();
    case 18:
    case 19:
        m_toplevel->throwArgumentError(2004);
    default:
        m_toplevel->throwRangeError(2006);
    }
}

Atom Zmf3Reader::readXML()
{
    Atom known;
    uint32_t n;
    if (readReference(known, n))
        return known;
    String* text = readUTF8(n);
    Atom argv[2] = { kNullObjectAtom, text->toAtom() };
    const Atom xml = m_toplevel->builtinClass(builtinlib::classes::XML)->construct(1, argv);
    m_objects.add(xml);
    return xml;
}

Atom Zmf3Reader::readDate()
{
    Atom known;
    uint32_t unused;
    if (readReference(known, unused))
        return known;
    double t = readDouble();
    if (std::isnan(t) || std::isinf(t) || std::fabs(t) > 8.64e15)
        t = NAN;
    else
        t = std::trunc(t) + 0.0; // -0 becomes +0
    auto* dates = static_cast<DateClass*>(m_toplevel->builtinClass(builtinlib::classes::Date));
    const Atom date = dates->newDate(t)->toAtom();
    m_objects.add(date);
    return date;
}

Atom Zmf3Reader::readArray()
{
    return readArrayFrom(readU29());
}

Atom Zmf3Reader::readArrayFrom(uint32_t u)
{
    if (!(u & 1))
        return objectAt(u >> 1);
    const uint32_t n = u >> 1;
    requireBytes(n, 1);
    ArrayObject* array = arrayClass()->newArray(n);
    m_objects.add(array->toAtom());
    for (;;) {
        Atom value;
        bool valueTaken;
        String* name = readMemberName(value, valueTaken);
        if (name->length() == 0)
            break;
        setMember(array, name, valueTaken ? value : readAtom());
    }
    // The usual case appends: the dense part is all there is and ends at the
    // length, so the store is an append. (Named members, or code a value's
    // reading ran, may have made it otherwise.) The array is an Array itself,
    // so its length is its own field.
    auto appends = [array](uint32_t i) {
        return array->denseStart() == 0 && array->denseLength() == i && array->ArrayObject::getLength() == i;
    };
    for (uint32_t i = 0; i < n;) {
        ByteArray* store = directSource();
        if (store && m_extension == Extension::None && appends(i)) [[likely]] {
            // A run of scalars from one look at the store, each with its stack
            // check; appending them runs no code that could touch the store or
            // the array.
            const ByteArray::Readable bytes = store->readableAtPosition();
            const uint32_t position = store->getPosition();
            uint32_t used = 0;
            for (; i < n; ++i) {
                m_core->stackCheck(nullptr);
                Atom value;
                const uint32_t took = scalarInPlace(bytes.at + used, bytes.left - used, value);
                if (!took)
                    break;
                used += took;
                // Kept up element by element, so an error leaves the position
                // after the elements read, as the steps would.
                store->setPosition(position + used);
                array->push(value);
            }
            if (i == n)
                break;
        }
        const Atom value = readAtom();
        if (appends(i))
            array->push(value);
        else
            array->setUintProperty(i, value);
        ++i;
    }
    return array->toAtom();
}

Atom Zmf3Reader::readByteArray()
{
    Atom known;
    uint32_t n;
    if (readReference(known, n))
        return known;
    requireBytes(n, 1);
    Atom argv[1] = { kNullObjectAtom };
    const Atom made = m_toplevel->builtinClass(builtinlib::classes::ByteArray)->construct(0, argv);
    m_objects.add(made);
    if (n)
        readBytes(atomPointer<ByteArrayObject>(made)->store(), 0, n);
    return made;
}

Atom Zmf3Reader::readDictionary()
{
    Atom known;
    uint32_t n;
    if (readReference(known, n))
        return known;
    const bool weakKeys = readUnsignedByte() != 0;
    requireBytes(n, 2);
    Atom argv[2] = { kNullObjectAtom, booleanToAtom(weakKeys) };
    const Atom made = m_toplevel->builtinClass(builtinlib::classes::Dictionary)->construct(1, argv);
    m_objects.add(made);
    auto* dictionary = atomPointer<ScriptObject>(made);
    for (uint32_t i = 0; i < n; ++i) {
        Atom key = readAtom();
        if (atomIsString(key))
            key = m_core->internString(atomPointer<String>(key))->toAtom();
        else if (!atomIsObject(key))
            m_toplevel->throwArgumentError(2004);
        dictionary->setAtomProperty(key, readAtom());
    }
    return made;
}

template <class Word, class Vector> void Zmf3Reader::readElements(Vector* vector, uint32_t n)
{
    using Value = typename Vector::Value;
    auto element = [](Word word) {
        if constexpr (sizeof(Value) == 8)
            return std::bit_cast<Value>(word);
        else
            return Value(word);
    };
    if (directSource()) [[likely]] {
        const uint8_t* at = takeInPlace(uint32_t(n * sizeof(Word)));
        const bool little = isLittleEndian();
        for (uint32_t i = 0; i < n; ++i)
            vector->store(i, element(byteorder::load<Word>(at + size_t(i) * sizeof(Word), little)));
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if constexpr (sizeof(Word) == 8)
            vector->store(i, readDouble());
        else
            vector->store(i, element(readUnsignedInt()));
    }
}

Atom Zmf3Reader::readVector(uint8_t marker)
{
    Atom known;
    uint32_t n;
    if (readReference(known, n))
        return known;
    const bool fixed = readUnsignedByte() != 0;
    BaseVectorObject* vector;
    switch (marker) {
    case Zmf3Writer::kIntVector:
    case Zmf3Writer::kUIntVector:
    case Zmf3Writer::kDoubleVector: {
        const uint32_t each = marker == Zmf3Writer::kDoubleVector ? 8 : 4;
        requireBytes(n, each);
        const uint32_t classNumber = marker == Zmf3Writer::kIntVector ? builtinlib::classes::Vector_int
            : marker == Zmf3Writer::kUIntVector                       ? builtinlib::classes::Vector_uint
                                                                      : builtinlib::classes::Vector_double;
        vector
            = static_cast<BaseVectorClass*>(m_toplevel->builtinClass(classNumber))->newVectorObject(n, false);
        m_objects.add(vector->toAtom());
        // Each element straight into the vector's storage, as its own type:
        // a Number element boxed first would be a collector allocation each,
        // dropped at once. The vector holds n elements already, so every
        // store is below its length; storing them runs no code, so the
        // bytes may be read in place (requireBytes saw them all there).
        if (marker == Zmf3Writer::kIntVector)
            readElements<int32_t>(static_cast<IntVectorObject*>(vector), n);
        else if (marker == Zmf3Writer::kUIntVector)
            readElements<uint32_t>(static_cast<UIntVectorObject*>(vector), n);
        else
            readElements<uint64_t>(static_cast<DoubleVectorObject*>(vector), n);
        break;
    }
    default: {
        String* typeName = readName();
        ClassClosure* elementClass = nullptr;
        if (typeName != m_core->internStringLatin1("*"))
            elementClass = m_toplevel->getClassByAliasOrObject(typeName);
        requireBytes(n, 1);
        auto* vectors = static_cast<VectorClass*>(m_toplevel->builtinClass(builtinlib::classes::Vector));
        vector = static_cast<BaseVectorObject*>(vectors->newTypedVector(elementClass, n));
        m_objects.add(vector->toAtom());
        for (uint32_t i = 0; i < n; ++i)
            vector->setUintProperty(i, readAtom());
        break;
    }
    }
    vector->setFixedFlag(fixed);
    return vector->toAtom();
}

const Zmf3Reader::ClassRecord& Zmf3Reader::readClassInfo(bool externalizable, bool dynamic, uint32_t count)
{
    String* alias = readName();
    ClassClosure* cls = m_toplevel->getClassByAliasOrObject(alias);
    if (externalizable) {
        ClassClosure* iface = m_toplevel->builtinClass(builtinlib::classes::IExternalizable);
        if (!iface || !cls->instanceTraits()->isSubtype(iface->instanceTraits()))
            m_toplevel->throwArgumentError(2173, alias);
    }
    requireBytes(count, 1);
    ClassRecord record { m_classData.length(), count, dynamic, externalizable, cls };
    m_classData.add(cls->toAtom());
    for (uint32_t k = 0; k < count; ++k)
        m_classData.add(readName()->toAtom());
    m_classes.push_back(record);
    return m_classes.back();
}

Atom Zmf3Reader::readTypedObject()
{
    return readTypedObjectFrom(readU29());
}

Atom Zmf3Reader::readTypedObjectFrom(uint32_t u)
{
    if (!(u & 1))
        return objectAt(u >> 1);
    uint32_t recordIndex;
    if ((u & 3) == 1) {
        recordIndex = u >> 2;
        if (recordIndex >= m_classes.size())
            m_toplevel->throwRangeError(2006);
    } else {
        readClassInfo((u & 4) != 0, (u & 8) != 0, u >> 4);
        recordIndex = uint32_t(m_classes.size() - 1);
    }
    // The record is copied: readExternal may read more descriptions.
    const ClassRecord record = m_classes[recordIndex];
    ClassClosure* cls = record.cls;
    // The table starts at the size the stream suggests: the names of a plain
    // Object are all dynamic members, and the next dynamic section is taken
    // to be as long as the last one of this description. Every member takes
    // at least a byte, so the hint is capped by the bytes left (a record read
    // once may be referred to when little input remains).
    const bool plain = cls == objectClass();
    const uint64_t hint = uint64_t(plain ? record.nameCount : 0) + record.dynamicHint;
    const auto members = uint32_t(std::min<uint64_t>(hint, available()));
    Atom argv[1] = { kNullObjectAtom };
    // A plain Object (never externalizable) is made with its table sized.
    const Atom made
        = plain ? static_cast<ObjectClass*>(cls)->newObject(members)->toAtom() : cls->construct(0, argv);
    m_objects.add(made);
    auto* object = atomPointer<ScriptObject>(made);
    if (record.externalizable) {
        callReadExternal(object);
        return made;
    }
    AtomHashtable* table = plain ? plainObjectTable(object, members) : nullptr;
    if (!table)
        object->reserveDynamicMembers(members);
    // The description's names first, then the dynamic section's, each
    // followed by its value.
    auto readMembers = [&](auto&& store) {
        for (uint32_t k = 0; k < record.nameCount; ++k) {
            String* name = atomPointer<String>(m_classData.get(record.first + 1 + k));
            store(name, readAtom());
        }
        if (!record.dynamic)
            return;
        uint32_t members = 0;
        for (;; ++members) {
            Atom value;
            bool valueTaken;
            String* name = readMemberName(value, valueTaken);
            if (name->length() == 0)
                break;
            store(name, valueTaken ? value : readAtom());
        }
        m_classes[recordIndex].dynamicHint = members;
    };
    if (table) {
        // A plain Object's members are stored when all are read, in one
        // step that takes each new key into its never-used pair; nothing
        // outside the reader sees the object before (see objectAt).
        PendingScope pending(*this, table);
        readMembers(
            [&](String* name, Atom value) { pending.add(ScriptObject::keyOfInternedString(name), value); });
        pending.finish();
    } else {
        readMembers([&](String* name, Atom value) { setMember(object, name, value); });
    }
    return made;
}

void Zmf3Reader::callReadExternal(ScriptObject* object)
{
    ObjectInputObject* input = newObjectInput(m_toplevel);
    HandleBinding<ObjectInputObject, Zmf3Reader> binding(input, this);
    callPublicMethod(m_toplevel, object, "readExternal", input->toAtom());
}

} // namespace tvmplus
