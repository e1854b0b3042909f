// player/sharedobjects/Zmf0Writer.h
//
// Zmf0Writer: object encoding 0 of legacy values, in both directions. Made
// with a player alone it writes into a BigEndianWriter of its own; made
// over bytes it reads them. Markers are in Zmf0Marker.h; members are a u16
// name and a value, closed by the end mark 00 00 09.
//
// Writing. Numbers 0, booleans 1, null 5, undefined and clip references 6,
// strings 2 (12 from 65,536 UTF-8 bytes). Objects met before: 7 and their
// index. Arrays: 10 with the strict-array flag when every visible member
// name is made of digits (a missing index is written as 6, unless more than
// zmf0::kMaxStrictArrayGaps are missing), else 8 with the "length" and the
// members. Plain
// objects: 16 with the alias when their "constructor" (or
// "__constructor__") is a function the player's class registry knows under
// its registered name, else 3. Members are the visible, non-function,
// non-clip members of the object and its prototype chain, each name once
// (compared by the movie's case rule). The representative of a newer-VM
// value goes to writeBridgedValue; other native objects are 13.
//
// Reading builds plain objects, arrays and typed objects (a registered
// class sets "constructor" and the prototype, and runs on the complete
// object), and enters each in the table before its members, so a member may
// refer to the object that holds it. Dates and XML documents are made by
// the legacy global "Date" and "XML" constructors when they exist.
//
// What the format cannot carry is refused, never wrapped: a member name or
// alias of 65,536 bytes or more, or a 65,537th object, sets the buffer's
// error flag and stops the value (the call answers false). Failure is the
// flag throughout, as in BigEndianWriter: a read past the end, a marker the
// reader cannot parse past (17 without an encoding-3 reader, above 17), or
// nesting deeper than the native stack budget stops every loop; the values
// read so far stay.
#pragma once

#include <cstdint>
#include <vector>

#include "legacy/objects/ScriptAtom.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/Zmf0Marker.h"
#include "player/sharedobjects/Zmf0ObjectTable.h"

class CorePlayer;
struct LegacyMemberRecord;
class LegacyScriptObject;
class StringRep16;

namespace tvmplus {

class Zmf0Writer {
public:
    using enum zmf0::Marker;
    // Native stack a value may use below the call that started it.
    static constexpr uintptr_t kStackBudget = 512 * 1024;

    // Writing form.
    Zmf0Writer(CorePlayer* player, bool strictArrays);
    // Reading form over borrowed bytes.
    Zmf0Writer(const uint8_t* bytes, int32_t length, CorePlayer* player, bool strictArrays);
    virtual ~Zmf0Writer();
    Zmf0Writer(const Zmf0Writer&) = delete;
    Zmf0Writer& operator=(const Zmf0Writer&) = delete;

    BigEndianWriter& buffer() { return m_buffer; }
    bool isWriting() const { return m_buffer.owns(); }
    CorePlayer* player() const { return m_player; }
    bool strictArrays() const { return m_strictArrays; }
    const Zmf0ObjectTable& objects() const { return m_objects; }

    // One value without a name; reset empties the object table afterwards.
    // False once the buffer's flag is set.
    bool writeValue(ScriptAtom value, bool reset);
    bool readValue(ScriptAtom& out, bool reset);
    // A name and a value, in the form's direction.
    bool serializeNamedValue(ScriptAtom& name, ScriptAtom& value, bool reset);
    // The core of both directions: the name first when named, then the
    // value; answers the marker written or read.
    uint8_t serializeValue(ScriptAtom& name, ScriptAtom& value, bool named);
    void resetReferences();

    // The body of a legacy shared object's file: the u32 data version, then
    // each member of data as a named value and a flag byte (0). Data is entry
    // 0 of the object table. Hidden members are written only when they hold
    // undefined; functions and clips never. True when a member was written.
    bool writeSharedObjectBody(LegacyScriptObject* data, uint32_t dataVersion);
    // Reads such a body up to end into data's members; dataVersion receives
    // the u32. False when the bytes ran short.
    bool readSharedObjectBody(LegacyScriptObject* data, int64_t end, uint32_t& dataVersion);
    // The change events of a remote shared object's data; none here.
    virtual bool writeSharedObjectChanges(LegacyScriptObject* /*data*/) { return false; }

protected:
    // The value of a newer-VM representative (kind 39). This form knows no
    // newer values: marker 6, so the stream stays whole.
    virtual void writeBridgedValue(LegacyScriptObject* object);
    // Marker 17: one encoding-3 value. This form cannot parse it: the
    // stream is given up (the flag is set).
    virtual void readSwitchedValue(ScriptAtom& out);
    // Marker 16 after the marker: the alias, the members and the class's
    // constructor run.
    virtual void readTypedObject(ScriptAtom& out);
    // Marker 15 after the marker: the document's text, made a document by
    // the legacy global "XML" constructor (entered in the table); the value
    // stays as it was without that class.
    virtual void readXMLDocument(ScriptAtom& out);

    // Write parts for subclasses: a u16 name, a value with its marker.
    bool writeName(ScriptAtom name);
    void writeAny(ScriptAtom value);
    // Reads members into object until the end mark (or a read error).
    void readMembers(LegacyScriptObject* object);
    // Enters a new object in the table (reading).
    void enterObject(LegacyScriptObject* object);
    // False, with the flag set, when the value nests past the stack budget.
    bool enterLevel();

    // Marks the native stack where a top-level call began; the levels of
    // its value measure their depth from there.
    class Level {
    public:
        explicit Level(Zmf0Writer& writer)
            : m_writer(writer)
            , m_outermost(writer.m_stackStart == 0)
        {
            if (m_outermost)
                writer.m_stackStart = uintptr_t(__builtin_frame_address(0));
        }
        ~Level()
        {
            if (m_outermost)
                m_writer.m_stackStart = 0;
        }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Zmf0Writer& m_writer;
        bool m_outermost;
    };

private:
    void writeText(ScriptAtom text);
    void writeObject(LegacyScriptObject* object);
    void writeArray(LegacyScriptObject* array);
    // Whether array goes in the strict form; if so byIndex holds its
    // elements by index (null for a hole).
    bool isStrict(LegacyScriptObject* array, uint32_t length, std::vector<LegacyMemberRecord*>& byIndex);
    void writeMembers(LegacyScriptObject* object);
    void writeEnd();
    // The registered class function that makes object a typed object, or
    // null.
    LegacyScriptObject* typedClass(LegacyScriptObject* object);
    bool skipsMember(ScriptAtom value);
    ScriptAtom readText(int32_t form);
    ScriptAtom readName();
    uint8_t readAny(ScriptAtom& value);
    LegacyScriptObject* newPlainObject();

    CorePlayer* m_player;
    BigEndianWriter m_buffer;
    Zmf0ObjectTable m_objects;
    bool m_strictArrays;
    uintptr_t m_stackStart = 0;
};

} // namespace tvmplus
