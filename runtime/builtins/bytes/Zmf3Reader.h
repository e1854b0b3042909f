// runtime/builtins/bytes/Zmf3Reader.h
//
// Zmf3Reader: reads script values in object encoding 3 (Zmf3Writer.h)
// from a source DataInput, rebuilding the writer's three tables in the
// writer's order: strings, objects (entered before their contents, so
// references to an object still being read work) and class descriptions.
// Classes come back through the toplevel's alias registry; an unknown
// alias gives a plain Object that carries the sealed members as dynamic
// ones. A member the object refuses (a class that lost it, a type
// mismatch, a throwing setter) is reported on the VM console and skipped.
//
// Like the writer it is a DataInput over its source, big endian and
// encoding 3 whatever the source's settings, so readExternal reads the
// same stream through ObjectInput. It lives on the native stack.
//
// Bad input is an error, never a crash or a hang:
//  - a count or length is refused with EOFError 2030 before anything is
//    sized from it when the bytes it needs (one per value at least) are not
//    left in the source;
//  - a reference outside its table is RangeError 2006;
//  - every readAtom passes TvmCore::stackCheck (StackOverflowError 1023).
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/builtins/bytes/RootedAtomTable.h"
#include "runtime/builtins/bytes/Zmf3Writer.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

class ArrayClass;
class AtomHashtable;
class ClassClosure;
class Namespace;
class ScriptObject;
class Traits;

class Zmf3Reader : public DataInput {
public:
    Zmf3Reader(Toplevel* toplevel, DataInput& source);
    virtual ~Zmf3Reader();
    Zmf3Reader(const Zmf3Reader&) = delete;
    Zmf3Reader& operator=(const Zmf3Reader&) = delete;

    Toplevel* toplevel() const override { return m_toplevel; }
    uint32_t available() final
    {
        if (ByteArray* store = directSource()) [[likely]]
            return store->bytesAvailable();
        return m_source.available();
    }
    void read(void* dst, uint32_t count) final { m_source.read(dst, count); }

    // One value: its marker, then its payload. Inline: read in place by a
    // reader without an extension hook, the common values are taken whole
    // from one look at the store (the scalars of scalarInPlace; or a marker
    // and a one-byte U29 heading a short string, an array or an object), and
    // the scalars cost no call. Anything else, or too few bytes left, goes
    // by readAtomSlow's steps, which consume what a cut value has before its
    // error.
    [[gnu::always_inline]] Atom readAtom()
    {
        m_core->stackCheck(nullptr);
        ByteArray* store = directSource();
        if (store && m_extension == Extension::None) [[likely]] {
            const ByteArray::Readable bytes = store->readableAtPosition();
            const uint32_t position = store->getPosition();
            Atom value;
            if (const uint32_t used = scalarInPlace(bytes.at, bytes.left, value)) [[likely]] {
                store->setPosition(position + used);
                return value;
            }
            if (bytes.left >= 2 && !(bytes.at[1] & 0x80)) {
                const uint32_t u = bytes.at[1];
                switch (bytes.at[0]) {
                case Zmf3Writer::kString:
                    store->setPosition(position + 2);
                    return readStringFrom(u)->toAtom();
                case Zmf3Writer::kArray:
                    store->setPosition(position + 2);
                    return readArrayFrom(u);
                case Zmf3Writer::kObject:
                    store->setPosition(position + 2);
                    return readTypedObjectFrom(u);
                default:
                    break;
                }
            }
        }
        return readAtomSlow();
    }
    [[gnu::always_inline]] uint32_t readU29()
    {
        // Most values fit one byte: read in place without a call.
        if (ByteArray* store = directSource()) [[likely]] {
            const ByteArray::Readable bytes = store->readableAtPosition();
            if (bytes.left != 0) [[likely]] {
                const uint32_t b = bytes.at[0];
                if (!(b & 0x80)) {
                    store->setPosition(store->getPosition() + 1);
                    return b;
                }
            }
        }
        return readLongU29();
    }
    // A string body: a table reference, "" (not entered), or new text.
    String* readString();
    // n bytes of UTF-8 text, entered in no table.
    String* readUTF8(uint32_t n);
    // A string body read as a member name: the interned string of its text.
    // The table keeps the interned string in place of the text, so a name
    // met again is not interned again. Inline for a reference to a name
    // already interned, nearly every name after an object's first.
    [[gnu::always_inline]] String* readName()
    {
        const uint32_t u = readU29();
        if (!(u & 1)) [[likely]] {
            if ((u >> 1) < m_strings.length()) [[likely]] {
                auto* known = atomPointer<String>(m_strings.get(u >> 1));
                if (known->isInterned()) [[likely]]
                    return known;
            }
        }
        return readNameSlow(u);
    }
    // RangeError 2006 unless the index is below the table's length.
    String* stringAt(uint32_t index);
    Atom objectAt(uint32_t index);
    // Appends a value to the object table (for extension hooks).
    void addObject(Atom object) { m_objects.add(object); }
    // Assigns through the public namespace; a refused assignment goes to
    // the console as the error's text and a line feed, and reading goes on.
    void setMember(ScriptObject* object, String* name, Atom value);
    // Stores the members read so far of every plain Object still being read
    // (their pairs wait to be stored in one step at the object's end): done
    // before anything outside the reader may see such an object.
    void storePendingMembers();
    // Asked first for every marker: true when it produced the value.
    virtual bool readExtension(uint8_t marker, Atom& value);
    // EOFError 2030 unless count * bytesEach bytes are left.
    void requireBytes(uint64_t count, uint32_t bytesEach);

private:
    struct ClassRecord {
        uint32_t first; // in m_classData: class, then the member names
        uint32_t nameCount;
        bool dynamic;
        bool externalizable;
        // The class at m_classData[first], which holds it.
        ClassClosure* cls = nullptr;
        // Dynamic members the last object of this description had: the hint
        // for the next one's table, as the stream gives no count for them.
        uint32_t dynamicHint = 0;
    };

    // The binding of name (in the public namespace ns) on traits, as
    // Toplevel::getBinding answers it; a class's bindings never change once
    // it is built. The public namespace is part of the key: a readExternal
    // running at another API version reads through this reader too.
    Binding publicBinding(const Traits* traits, const Namespace* ns, const Multiname& name);

    // A plain Object being read, whose members wait as pairs in m_pending
    // from `first` on. Its table lies inside it, so stays put.
    struct PendingObject {
        AtomHashtable* table;
        uint32_t first;
    };
    class PendingScope;
    // Stores m_pending's pairs from first to end into table (add of each, in
    // order); a refused store goes to the console as setMember's do.
    void storePairs(AtomHashtable* table, uint32_t first, uint32_t end);

    // The value whose marker is at[0] (left bytes readable there) when it is
    // a scalar whole in those bytes: a constant, an integer of a one-byte
    // U29, a reference to a string read before, a double. Answers the bytes
    // it takes, 0 (value untouched, nothing to consume) for anything else,
    // which the steps read. The caller has made the value's stack check and
    // knows the reader asks no extension hook.
    [[gnu::always_inline]] uint32_t scalarInPlace(const uint8_t* at, uint32_t left, Atom& value)
    {
        if (left < 2) [[unlikely]]
            return 0;
        const uint32_t u = at[1];
        switch (at[0]) {
        case Zmf3Writer::kUndefined:
            value = kUndefinedAtom;
            return 1;
        case Zmf3Writer::kNull:
            value = kNullObjectAtom;
            return 1;
        case Zmf3Writer::kFalse:
            value = kFalseAtom;
            return 1;
        case Zmf3Writer::kTrue:
            value = kTrueAtom;
            return 1;
        case Zmf3Writer::kInteger:
            if (u & 0x80)
                return 0;
            // The low 29 bits, sign-extended from bit 28.
            value = intToAtom(int32_t(u << 3) >> 3);
            return 2;
        case Zmf3Writer::kString:
            // A reference (bit 0 clear) to an entry of the table.
            if ((u & 0x81) || (u >> 1) >= m_strings.length())
                return 0;
            value = m_strings.get(u >> 1);
            return 2;
        case Zmf3Writer::kDouble:
            if (left < 9)
                return 0;
            value = m_core->doubleToAtom(
                std::bit_cast<double>(byteorder::load<uint64_t>(at + 1, isLittleEndian())));
            return 9;
        default:
            return 0;
        }
    }
    // A dynamic member's name and, when scalarInPlace takes it, its value,
    // from one look at the store, for a reader without an extension hook: the
    // name must be a reference to an interned name, or "" (the section's
    // end: answers the empty string). Null when the name is another kind
    // (nothing consumed: readName reads it); valueTaken tells whether the
    // value was read too (else readAtom reads it next).
    [[gnu::always_inline]] String* memberInPlace(Atom& value, bool& valueTaken)
    {
        ByteArray* store = directSource();
        if (!store || m_extension != Extension::None) [[unlikely]]
            return nullptr;
        const ByteArray::Readable bytes = store->readableAtPosition();
        if (bytes.left == 0) [[unlikely]]
            return nullptr;
        const uint32_t position = store->getPosition();
        const uint32_t u = bytes.at[0];
        if (u == 1) {
            store->setPosition(position + 1);
            valueTaken = false;
            return m_core->emptyString();
        }
        if ((u & 0x81) || (u >> 1) >= m_strings.length()) [[unlikely]]
            return nullptr;
        auto* name = atomPointer<String>(m_strings.get(u >> 1));
        if (!name->isInterned()) [[unlikely]]
            return nullptr;
        m_core->stackCheck(nullptr);
        const uint32_t used = scalarInPlace(bytes.at + 1, bytes.left - 1, value);
        valueTaken = used != 0;
        store->setPosition(position + 1 + used);
        return name;
    }
    // A dynamic member's name as readName reads it, and its value when
    // memberInPlace took it with the name.
    [[gnu::always_inline]] String* readMemberName(Atom& value, bool& valueTaken)
    {
        if (String* name = memberInPlace(value, valueTaken)) [[likely]]
            return name;
        valueTaken = false;
        return readName();
    }
    // readU29 past its one-byte form, or over another stream.
    uint32_t readLongU29();
    // Whether readExtension may produce values: never for a reader of this
    // class itself, which then reads without asking it. Told apart by the
    // dynamic type at the first value (a constructor cannot), so every
    // subclass is asked for every marker.
    bool asksExtension();
    // readAtom step by step, after its stack check: the marker, the
    // extension hook when asksExtension, the payload.
    Atom readAtomSlow();
    // The readers of a string body, an array and an object whose first U29
    // (u) is read already.
    String* readStringFrom(uint32_t u);
    Atom readArrayFrom(uint32_t u);
    Atom readTypedObjectFrom(uint32_t u);
    // readName past a reference to an interned name: u is the body's U29.
    String* readNameSlow(uint32_t u);
    // The builtin classes every array and plain object of a stream is made
    // from or compared with, looked up at their first use.
    ArrayClass* arrayClass();
    ClassClosure* objectClass();
    Atom readXML();
    Atom readDate();
    Atom readArray();
    Atom readTypedObject();
    Atom readByteArray();
    Atom readVector(uint8_t marker);
    // n elements of a numeric vector holding n, each a Word in the
    // reader's byte order, stored as the element type without boxing.
    template <class Word, class Vector> void readElements(Vector* vector, uint32_t n);
    Atom readDictionary();
    // The table of a plain Object (exactly Object, its table embedded),
    // made now and sized for members when it has none; or null: for any
    // other object members take the general store.
    AtomHashtable* plainObjectTable(ScriptObject* object, uint32_t members);
    const ClassRecord& readClassInfo(bool externalizable, bool dynamic, uint32_t count);
    void callReadExternal(ScriptObject* object);
    // The reference's object when the U29 is one (bit 0 clear); else the
    // inline length or count in `inlineValue`.
    bool readReference(Atom& object, uint32_t& inlineValue);

    Toplevel* m_toplevel;
    TvmCore* m_core;
    DataInput& m_source;
    // Where a plain Object keeps its table (0: it keeps none inline).
    uint32_t m_objectTableOffset;
    ArrayClass* m_arrayClass = nullptr;
    ClassClosure* m_objectClass = nullptr;
    enum class Extension : uint8_t { Unknown, None, Asked };
    Extension m_extension = Extension::Unknown;
    RootedAtomTable m_strings;
    RootedAtomTable m_objects;
    RootedAtomTable m_classData;
    std::vector<ClassRecord> m_classes;
    // Member pairs (key, value) of the plain Objects being read, innermost
    // last; the table roots the values until they are stored.
    RootedAtomTable m_pending;
    std::vector<PendingObject> m_pendingObjects;
    // Bindings looked up lately, by traits, name and namespace: the objects
    // of a stream mostly repeat a few classes and names. The root keeps each
    // traits, name and namespace alive, so no address can be taken by
    // another while its entry stands.
    struct BindingEntry {
        const Traits* traits;
        const String* name;
        const Namespace* ns;
        Binding binding;
    };
    static constexpr unsigned kRecentBindingsBits = 6;
    static constexpr size_t kRecentBindings = size_t(1) << kRecentBindingsBits;
    BindingEntry m_recentBindings[kRecentBindings] = {};
    VHgc::GCStackMemoryRoot m_recentBindingsRoot;
};

} // namespace tvmplus
