// runtime/vm/core/TextWriter.h
//
// TextWriter: the VM's text output. Every diagnostic, verbose trace, error
// message and debug name is written through one: to the core's console
// stream, or into a StringBuffer from which a String is made (write, then
// newStringUTF8 over the buffer's bytes).
//
// A writer is a small value (on the stack or inside its owner) that points at
// one stream; without a stream every write is dropped. Text goes out as
// UTF-8: 16-bit units are written one code point each, so a surrogate pair
// becomes two three-byte sequences, which the VM's UTF-8 reader turns back
// into the same two units.
//
// Every write returns the writer, so calls chain.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodInfo;
class Namespace;
class ScriptObject;
class String;
class Traits;
class TvmCore;

class TextOutputStream {
public:
    virtual ~TextOutputStream() = default;
    virtual void write(const char* bytes, size_t length) = 0;
    // NUL-terminated text; streams with a cheaper form override it.
    virtual void writeCString(const char* text);
};

class TextWriter {
public:
    TextWriter() = default;
    // core formats doubles (its compatibility bits); without one, doubles are
    // written as content of the newest version reads them.
    explicit TextWriter(TextOutputStream* stream, TvmCore* core = nullptr)
        : m_stream(stream)
        , m_core(core)
    {
    }

    void setStream(TextOutputStream* stream) { m_stream = stream; }
    TextOutputStream* stream() const { return m_stream; }
    void setCore(TvmCore* core) { m_core = core; }

    // --- Bytes and characters ------------------------------------------------

    TextWriter& writeCString(const char* text);
    TextWriter& writeBytes(const char* bytes, size_t length);
    TextWriter& write(const char* text) { return writeCString(text); }
    TextWriter& write(const char* bytes, size_t length) { return writeBytes(bytes, length); }
    // One byte; the byte 0 writes nothing.
    TextWriter& writeChar(char c);
    // Below 0x80 one byte, else the code point's UTF-8 form.
    TextWriter& writeCodePoint(uint32_t codePoint);
    // Each unit as one code point.
    TextWriter& writeUtf16(const char16_t* units, size_t count);

    // --- Numbers -------------------------------------------------------------

    TextWriter& writeInt(int32_t value) { return writeInt64(value); }
    TextWriter& writeUint(uint32_t value) { return writeUint64(value); }
    TextWriter& writeInt64(int64_t value);
    TextWriter& writeUint64(uint64_t value);
    // Lower-case hexadecimal without leading zeros ("ff").
    TextWriter& writeHexAddress(uint64_t value);
    // Exactly 16 upper-case hexadecimal digits.
    TextWriter& writeHex64(uint64_t value) { return writeHexFixed(value, 16); }
    TextWriter& writeHex16(uint16_t value) { return writeHexFixed(value, 4); }
    TextWriter& writeHexByte(uint8_t value) { return writeHexFixed(value, 2); }
    // The low four bits as one upper-case digit.
    TextWriter& writeHexDigit(uint32_t value) { return writeHexFixed(value, 1); }
    // The number's text as ToString gives it.
    TextWriter& writeDouble(double value);

    // --- VM values -----------------------------------------------------------

    // The string's characters; "(null)" for none.
    TextWriter& writeString(const String* s);
    // An atom with its kind shown: strings quoted, null and undefined by
    // name, objects by their debug name.
    TextWriter& writeAtom(Atom atom);
    // "null" for none; else the object's debug name: its class name (none
    // while Traits carry no names: "{}"), "@" and its atom in hexadecimal.
    TextWriter& writeObject(const ScriptObject* object);
    // The namespace's URI; "null" for none.
    TextWriter& writeNamespace(const Namespace* ns);
    // "*" for none; else the Traits' qualified name (Traits::printName:
    // "Traits@" and its address when it has no name).
    TextWriter& writeTraits(const Traits* traits);
    // "null" for none; else the method's name and "()", or "?()" when it has
    // no name.
    TextWriter& writeMethodInfo(const MethodInfo* method);
    // Anything with its own print(TextWriter&); "null" for none.
    template <typename T> TextWriter& writePrintable(const T* printable)
    {
        if (!printable)
            return writeCString("null");
        printable->print(*this);
        return *this;
    }

    // Copies template up to its NUL; "%1" to "%3" become the given strings
    // (nothing for none), "%" and any other character are both dropped, and
    // so is a "%" that ends the text.
    TextWriter& formatMessage(const char* messageTemplate, const String* arg1, const String* arg2 = nullptr,
        const String* arg3 = nullptr);

private:
    TextWriter& writeHexFixed(uint64_t value, int digits);

    TextOutputStream* m_stream = nullptr;
    TvmCore* m_core = nullptr;
};

} // namespace tvmplus
