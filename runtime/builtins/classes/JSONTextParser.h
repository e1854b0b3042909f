// runtime/builtins/classes/JSONTextParser.h
//
// JSONTextParser: reads JSON text (the 5th-edition grammar) into script
// values: Strings, number atoms (integral values as int atoms, -0 a double),
// true, false, null, Arrays and plain Objects whose array-index keys are
// stored as indexes and other keys interned. One parser per parse, on the
// stack. Every deviation is SyntaxError 1132 "Invalid JSON parse input.";
// nesting deep enough to exhaust the native stack is the core's stack
// overflow (error 1023), never a crash.
//
// The text is converted to UTF-8 once and scanned bytewise. While no byte
// of 0x80 or above has been seen, byte positions are character positions,
// so string segments are cut from the source String instead of decoded.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/StringCopies.h"

namespace tvmplus {

class ScriptObject;
class String;
class Toplevel;
class TvmCore;

class JSONTextParser {
public:
    JSONTextParser(Toplevel* toplevel, String* text);
    JSONTextParser(const JSONTextParser&) = delete;
    JSONTextParser& operator=(const JSONTextParser&) = delete;

    // The value of the whole text.
    Atom parse();

private:
    // The current token: one character naming it.
    enum Token : char {
        kEnd = 0,
        kString = '"',
        kNumber = '0',
        kNull = 'n',
        kTrue = 't',
        kFalse = 'f',
    };

    [[noreturn]] void fail();
    void nextToken();
    void readLiteral(const char* rest, char token);
    void readString();
    void readNumber();
    // Digits from the position; fails when there is none.
    void readDigits();
    // The text of bytes [start, end) of the UTF-8 copy.
    String* textOf(int32_t start, int32_t end);
    Atom parseValue();
    Atom parseArray();
    Atom parseObject();

    Toplevel* m_toplevel;
    TvmCore* m_core;
    String* m_source;
    StringUtf8Copy m_utf8;
    const uint8_t* m_bytes;
    int32_t m_length;
    int32_t m_position = 0;
    bool m_asciiSoFar = true;
    char m_token = kEnd;
    Atom m_tokenValue = kUndefinedAtom; // the String or number of the token
};

} // namespace tvmplus
