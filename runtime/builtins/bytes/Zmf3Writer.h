// runtime/builtins/bytes/Zmf3Writer.h
//
// Zmf3Writer: writes script values in object encoding 3 to a target
// DataOutput. A stream is a sequence of values, each a marker byte and its
// payload, with no header; repeated strings, shared objects (cycles too)
// and repeated classes are written once and then referred to by index.
//
// The writer is itself a DataOutput (its write forwards to the target), so
// an IExternalizable object's writeExternal writes into the same stream
// through the ObjectOutput handed to it. Its own byte order starts big
// endian and its encoding 3, whatever the target's settings are.
//
// Tables (one writer, one top-level value in the stream operations):
//  - strings: every non-empty string written, by interned text;
//  - objects: every object of a reference kind, by identity, entered
//    before its contents so that cycles become references (held alive
//    by the table, outside the collected heap);
//  - classes: one description per instance Traits, in order of first
//    writing.
// A writer lives on the native stack (or inside a scanned object): its
// tables are reached through its own fields.
//
// Invariant: every recursion of writeAtom passes TvmCore::stackCheck, so a
// deep graph raises StackOverflowError instead of overflowing.
#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "runtime/builtins/bytes/DataOutput.h"
#include "runtime/builtins/bytes/ObjectIndexTable.h"
#include "runtime/builtins/bytes/ObjectStreamHandles.h"
#include "runtime/vm/core/AtomList.h"

namespace tvmplus {

class ArrayObject;
class BaseVectorObject;
class ByteArrayObject;
class DictionaryObject;
class HeapHashtable;
class ScriptObject;
class Traits;

class Zmf3Writer : public DataOutput, public DynamicPropertySink {
public:
    enum Marker : uint8_t {
        kUndefined = 0,
        kNull = 1,
        kFalse = 2,
        kTrue = 3,
        kInteger = 4,
        kDouble = 5,
        kString = 6,
        kXMLDocument = 7,
        kDate = 8,
        kArray = 9,
        kObject = 10,
        kXML = 11,
        kByteArray = 12,
        kIntVector = 13,
        kUIntVector = 14,
        kDoubleVector = 15,
        kObjectVector = 16,
        kDictionary = 17,
    };
    static constexpr uint32_t kMaxU29 = 0x1FFFFFFF;
    static constexpr int64_t kMinInteger = -0x10000000;
    static constexpr int64_t kMaxInteger = 0x0FFFFFFF;

    Zmf3Writer(Toplevel* toplevel, DataOutput& target);
    virtual ~Zmf3Writer();
    Zmf3Writer(const Zmf3Writer&) = delete;
    Zmf3Writer& operator=(const Zmf3Writer&) = delete;

    Toplevel* toplevel() const override { return m_toplevel; }
    void write(const void* src, uint32_t count) override { m_target.write(src, count); }

    // One value with its marker.
    void writeAtom(Atom value);
    // RangeError 2006 above 0x1FFFFFFF.
    void writeU29(uint32_t value);
    // A string body (no marker); "" is always the inline byte 01.
    void writeString(String* text);
    // TypeError 2007 naming name when it is null; else its string body and
    // the value.
    void writeDynamicProperty(String* name, Atom value) override;
    // Asked first for every value: true when it wrote the value itself.
    virtual bool writeExtension(Atom value);

    // Marker 10 and the object (reference, class description, members);
    // for extension hooks that write an object in the plain form.
    void writeObject(ScriptObject* object);
    // A reference, or the text inline (length and UTF-8), for XML and XML
    // documents (the marker is the caller's).
    void writeXMLText(ScriptObject* object, String* text);

private:
    struct ClassEntry {
        uint32_t firstName; // index in m_classNames
        uint32_t nameCount;
        bool dynamic;
        bool externalizable;
    };

    // What an object is written as. It depends only on the object's native
    // class, so it is found by casts once per native class and kept.
    enum class Form : uint8_t {
        kFunction,
        kXML,
        kDate,
        kArray,
        kByteArray,
        kDictionary,
        kIntVector,
        kUIntVector,
        kDoubleVector,
        kObjectVector,
        kPlain,
    };
    struct KnownForm {
        const std::type_info* type = nullptr;
        Form form = Form::kPlain;
    };
    Form formOf(ScriptObject* object);
    static Form formByCasts(ScriptObject* object);

    void writeValueObject(ScriptObject* object, Form form);
    void writeDate(ScriptObject* date, double time);
    // Marker 9 and the array.
    void writeArray(ArrayObject* array);
    void writeByteArray(ByteArrayObject* bytes);
    void writeDictionary(DictionaryObject* dictionary);
    void writeVector(BaseVectorObject* vector, Form form);
    // A numeric vector's length elements, each a Word in the stream's byte
    // order, taken as they are stored.
    template <class Word, class Vector> void writeElements(Vector* vector, uint32_t length);
    void writeDynamicMembers(ScriptObject* object);
    void callDynamicPropertyWriter(ScriptObject* object, ScriptObject* writer);
    void callWriteExternal(ScriptObject* object);
    // The index of object in the table (writes its reference and answers
    // true), or enters it and answers false.
    bool writeReferenceOrAdd(ScriptObject* object);
    // The marker, then as writeReferenceOrAdd, but when the object is new
    // nothing is written yet: the caller writes the marker with what
    // follows it (one claim of the store instead of two).
    bool writeMarkerAndReference(uint8_t marker, ScriptObject* object);
    // The marker and the U29 (value << shift) | low as one value; past the
    // U29 range the marker alone, then RangeError 2006.
    void writeMarkerAndU29(uint8_t marker, uint64_t value, uint32_t shift, uint32_t low);
    // Marker 10 and the description's reference, or the marker and the
    // whole description.
    const ClassEntry& classEntryFor(ScriptObject* object);
    ClassEntry describeClass(Traits* traits, String*& alias);
    bool isFunction(Atom value);
    void writeStringBytes(String* text);
    // writeStringBytes of a string the string table holds.
    void writeTableStringBytes(String* text);
    // The bytes of a value that goes out in one piece, marker included:
    // undefined, a boolean, null, a number, "" or an interned string the
    // table holds. 0 for any other value (nothing is entered or raised).
    static constexpr uint32_t kMaxSimpleValue = 9;
    uint32_t encodeSimpleValue(Atom value, uint8_t* out);
    // Marker 5 and the 8-byte double.
    uint32_t encodeDouble(uint8_t* out, double value);
    // A dynamic member: the name's body and the value. A name already
    // written and a value encodeSimpleValue takes go out as one value,
    // unless an extension (noExtension false) may write the value itself.
    void writeMember(String* name, Atom value, bool noExtension);
    // The index an interned string was entered at, when it was: the recent
    // entry inline, the table behind it.
    bool findString(String* interned, uint32_t& index)
    {
        const RecentString& recent = m_recentStrings[recentSlot(interned)];
        if (recent.string == interned) [[likely]] {
            index = recent.index;
            return true;
        }
        return findStringInTable(interned, index);
    }
    bool findStringInTable(String* interned, uint32_t& index);

    // The strings last found in or entered into m_strings, by address:
    // most strings of a graph are its few member names written again and
    // again. An entry stays true for the writer's life, because m_strings
    // holds its string (no other string can take the address) and an
    // index never changes.
    struct RecentString {
        const String* string = nullptr;
        uint32_t index = 0;
    };
    static constexpr size_t kRecentStrings = 64;
    static size_t recentSlot(const String* interned)
    {
        return (reinterpret_cast<uintptr_t>(interned) >> 4) % kRecentStrings;
    }

    Toplevel* m_toplevel;
    DataOutput& m_target;
    HeapHashtable* m_strings;
    ObjectIndexTable m_objects;
    HeapHashtable* m_classIndexes; // weak Traits key -> index in m_classes
    std::vector<ClassEntry> m_classes;
    AtomList m_classNames; // every description's sealed member names, in order
    RecentString m_recentStrings[kRecentStrings];
    KnownForm m_knownForms[8];
    uint32_t m_nextKnownForm = 0;
};

} // namespace tvmplus
