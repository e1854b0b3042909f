// net/mediaserver/Zmf0ScriptReader.h
//
// Zmf0ScriptReader: script values in object encoding 0 (Zmf0ScriptWriter.h)
// from a BigEndianWriter in its reading form. Objects, arrays, typed
// objects (through the alias registry; an unknown alias gives an Object)
// and dates are entered in the object table as they are made, before their
// members, so references to an object still being read work. An XML
// document (marker 15) is made by the player's document class from its text
// (ZmfPlayerHooks.h); without the player it reads as undefined, entered in
// the table all the same so that later references keep their indexes.
//
// Truncated or corrupt input never reads outside the bytes: the buffer's
// error flag ends every loop, a strict array's count is checked against
// the bytes left (one per element at least) before the array is sized, and
// every readValue passes TvmCore::stackCheck (StackOverflowError 1023).
// Marker 4 (a movie clip's name) reads as its text, and marker 17 as the
// one encoding-3 value that follows it (PlayerZmf3Reader, for content of
// contentVersion), so the values after either read in step. Markers this
// reader does not make values for (6, 13 and unknown ones) give undefined;
// a reference outside the table gives undefined. An ECMA array keeps the
// length it was written with, holes after its last member included.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/vm/core/AtomList.h"

namespace tvmplus {

class BigEndianWriter;
class ScriptObject;
class String;
class Toplevel;

class Zmf0ScriptReader {
public:
    // contentVersion steers an encoding-3 value after marker 17; by
    // default every kind of encoding-3 value is known.
    Zmf0ScriptReader(Toplevel* toplevel, BigEndianWriter& in, int32_t contentVersion = INT32_MAX);
    virtual ~Zmf0ScriptReader() = default;
    Zmf0ScriptReader(const Zmf0ScriptReader&) = delete;
    Zmf0ScriptReader& operator=(const Zmf0ScriptReader&) = delete;

    // A member name: u16 length and UTF-8 bytes.
    String* readName();
    // One value; marker receives its marker, so that a caller reading
    // members stops at 9.
    Atom readValue(uint8_t& marker);
    Atom readValue()
    {
        uint8_t marker;
        return readValue(marker);
    }

private:
    String* stringOfBytes(const std::string& bytes);
    void readMembers(ScriptObject* object);

    Toplevel* m_toplevel;
    BigEndianWriter& m_in;
    int32_t m_contentVersion;
    AtomList m_objects;
};

} // namespace tvmplus
