// net/mediaserver/Zmf0ScriptWriter.h
//
// Zmf0ScriptWriter: script values in object encoding 0, appended to a
// BigEndianWriter (the buffer the legacy codec writes the same stream in).
// The markers are the legacy codec's (Zmf0Marker.h).
//
// The player's legacy XML document is written as its text (marker 15) and
// a MovieClip as undefined (ZmfPlayerHooks.h).
//
// The format's u16 fields cannot carry a member name or alias of 65,536
// bytes or more, nor a reference index above 65,535: such a write is
// refused with RangeError 2006 before any byte of it is written, so no
// field wraps into a stream that reads back as something else. Every
// writeValue passes TvmCore::stackCheck (StackOverflowError 1023).
#pragma once

#include <cstdint>

#include "net/mediaserver/ZmfPlayerHooks.h"
#include "player/sharedobjects/Zmf0Marker.h"
#include "runtime/builtins/bytes/ObjectStreamHandles.h"
#include "runtime/vm/core/AtomList.h"

namespace tvmplus {

class ArrayObject;
class BigEndianWriter;
class HeapHashtable;
class ScriptObject;
class Toplevel;

class Zmf0ScriptWriter : public DynamicPropertySink {
public:
    using enum zmf0::Marker;
    static constexpr uint32_t kMaxShort = zmf0::kMaxShort;

    // strictArrays: arrays whose member names are all digits are written
    // as strict arrays (marker 10), each hole as undefined (marker 6),
    // unless the holes are too many (zmf0::kMaxStrictArrayGaps).
    Zmf0ScriptWriter(Toplevel* toplevel, BigEndianWriter& out, bool strictArrays);
    virtual ~Zmf0ScriptWriter() = default;
    Zmf0ScriptWriter(const Zmf0ScriptWriter&) = delete;
    Zmf0ScriptWriter& operator=(const Zmf0ScriptWriter&) = delete;

    // A member name: u16 length and UTF-8 bytes, no marker.
    void writeName(String* name);
    // One value with its marker.
    void writeValue(Atom value);
    void writeDynamicProperty(String* name, Atom value) override;

private:
    void writeObjectValue(ScriptObject* object, ZmfPlayerClass playerClass);
    void writeText(String* text);
    void writeArray(ArrayObject* array);
    bool isStrict(ArrayObject* array, uint32_t length);
    void writeMembers(ScriptObject* object, bool declared);
    void writeDynamicMembers(ScriptObject* object);
    bool isFunction(Atom value) const;

    Toplevel* m_toplevel;
    BigEndianWriter& m_out;
    bool m_strictArrays;
    HeapHashtable* m_objects;
    uint32_t m_objectCount = 0;
    AtomList m_names; // scratch for the declared member names
};

} // namespace tvmplus
