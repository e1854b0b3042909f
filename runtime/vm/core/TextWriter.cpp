// runtime/vm/core/TextWriter.cpp
#include "runtime/vm/core/TextWriter.h"

#include <cstring>

#include "runtime/vm/core/MathUtils.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NumberFormat.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/Utf8Codec.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

void TextOutputStream::writeCString(const char* text)
{
    write(text, std::strlen(text));
}

// --- Bytes and characters ------------------------------------------------------

TextWriter& TextWriter::writeCString(const char* text)
{
    // Goes to the stream's own writeCString rather than through writeBytes, so a stream that
    // overrides it gets the text without a strlen here.
    if (m_stream)
        m_stream->writeCString(text);
    return *this;
}

TextWriter& TextWriter::writeBytes(const char* bytes, size_t length)
{
    // A length of 0 never reaches the stream, so callers can pass an empty run without testing for
    // it.
    if (m_stream && length)
        m_stream->write(bytes, length);
    return *this;
}

TextWriter& TextWriter::writeChar(char c)
{
    if (c)
        writeBytes(&c, 1);
    return *this;
}

TextWriter& TextWriter::writeCodePoint(uint32_t codePoint)
{
    // Unlike writeChar, this writes code point 0 as a real zero byte.
    if (codePoint < 0x80) {
        const char c = char(codePoint);
        return writeBytes(&c, 1);
    }
    uint8_t bytes[6];
    const int32_t n = encodeUtf8CodePoint(codePoint, bytes);
    return writeBytes(reinterpret_cast<const char*>(bytes), size_t(n));
}

namespace {

// Encodes units one code point each into a small buffer and writes it out
// whenever it fills: one stream call per chunk instead of per character.
template <typename Unit> void writeUnits(TextWriter& writer, const Unit* units, size_t count)
{
    constexpr size_t kChunkBytes = 256;
    // The buffer is flushed as soon as it holds 256 bytes, so each unit starts with at most 255
    // used. The 6 spare bytes take the sequence that crosses the chunk size, and a sequence is
    // never split between two stream calls.
    uint8_t out[kChunkBytes + 6];
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = units[i];
        if (unit < 0x80)
            out[used++] = uint8_t(unit);
        else
            used += size_t(encodeUtf8CodePoint(unit, out + used));
        if (used >= kChunkBytes) {
            writer.writeBytes(reinterpret_cast<const char*>(out), used);
            used = 0;
        }
    }
    // Writes the last partial chunk; when nothing is left, writeBytes drops the empty write.
    writer.writeBytes(reinterpret_cast<const char*>(out), used);
}

} // namespace

TextWriter& TextWriter::writeUtf16(const char16_t* units, size_t count)
{
    writeUnits(*this, units, count);
    return *this;
}

// --- Numbers -------------------------------------------------------------------

TextWriter& TextWriter::writeInt64(int64_t value)
{
    char buffer[24];
    // length goes in as the buffer's capacity and is read back as the number of digits. The text
    // is taken from the returned pointer, not from the start of buffer. The longest value,
    // -9223372036854775808, needs 20 characters.
    int32_t length = sizeof buffer;
    const char* digits = math::integerToDigits(value, buffer, length, 10, false);
    return writeBytes(digits, size_t(length));
}

TextWriter& TextWriter::writeUint64(uint64_t value)
{
    char buffer[24];
    int32_t length = sizeof buffer;
    // The cast keeps all 64 bits, so 2^64 - 1 is passed as -1. The true in place of writeInt64's
    // false is what separates the two calls.
    const char* digits = math::integerToDigits(int64_t(value), buffer, length, 10, true);
    return writeBytes(digits, size_t(length));
}

TextWriter& TextWriter::writeHexAddress(uint64_t value)
{
    char buffer[20];
    int32_t length = sizeof buffer;
    const char* digits = math::integerToDigits(int64_t(value), buffer, length, 16, true);
    return writeBytes(digits, size_t(length));
}

TextWriter& TextWriter::writeHexFixed(uint64_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[16];
    // Fills from the right, taking the low four bits each time, so leading zeros come out by
    // themselves and higher bits are dropped: 0x1AB with 2 digits gives "AB". digits must not
    // exceed the 16 bytes of text.
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    return writeBytes(text, size_t(digits));
}

TextWriter& TextWriter::writeDouble(double value)
{
    NumberText text;
    const uint32_t compatibility = m_core ? m_core->currentCompatibilityFlags() : ~uint32_t(0);
    numberToText(DTOSTR_NORMAL, 15, value, compatibility, text);
    // The number's characters begin at text.start, not necessarily at the front of the array.
    return writeBytes(text.chars + text.start, size_t(text.length));
}

// --- VM values -----------------------------------------------------------------

TextWriter& TextWriter::writeString(const String* s)
{
    if (!s)
        return writeCString("(null)");
    const TextView text = s->view();
    if (text.wide) {
        writeUnits(*this, text.wideUnits(), size_t(text.length));
    } else if (s->isSevenBit()) {
        // Seven-bit text is already its own UTF-8, so it goes out in one write without encoding.
        writeBytes(reinterpret_cast<const char*>(text.narrowUnits()), size_t(text.length));
    } else {
        // Units from 0x80 up need two bytes in UTF-8: 0xE9 becomes C3 A9.
        writeUnits(*this, text.narrowUnits(), size_t(text.length));
    }
    return *this;
}

TextWriter& TextWriter::writeAtom(Atom atom)
{
    // Tested before the switch because null is not a kind of its own there: kNullKind below writes
    // nothing.
    if (atomIsNull(atom))
        return writeCString("null");
    switch (atomKind(atom)) {
    case kObjectKind:
        return writeObject(atomPointer<ScriptObject>(atom));
    case kStringKind:
        // The string's own quotes are not escaped, so this form is for reading, not for parsing
        // back.
        return writeChar('"').writeString(String::fromAtom(atom)).writeChar('"');
    case kNamespaceKind:
        return writeNamespace(atomPointer<Namespace>(atom));
    case kSpecialKind:
        return writeCString("undefined");
    case kBooleanKind:
        return writeCString(atomBooleanValue(atom) ? "true" : "false");
    case kIntegerKind:
        return writeInt64(atomIntValue(atom));
    case kNumberKind:
        return writeDouble(atomDoubleValue(atom));
    case kNullKind:
        break; // a kind-0 word other than 0 is no value: nothing is written
    }
    return *this;
}

TextWriter& TextWriter::writeObject(const ScriptObject* object)
{
    if (!object)
        return writeCString("null");
    object->writeDebugName(*this);
    return *this;
}

TextWriter& TextWriter::writeNamespace(const Namespace* ns)
{
    if (!ns)
        return writeCString("null");
    // A namespace whose URI is null prints as "(null)" through writeString, while a missing
    // namespace prints as "null".
    return writeString(ns->uri());
}

TextWriter& TextWriter::writeTraits(const Traits* traits)
{
    if (!traits)
        return writeCString("*");
    traits->printName(*this);
    return *this;
}

TextWriter& TextWriter::writeMethodInfo(const MethodInfo* method)
{
    if (!method)
        return writeCString("null");
    if (String* name = method->getMethodName())
        return writeString(name).writeCString("()");
    return writeCString("?()");
}

TextWriter& TextWriter::formatMessage(
    const char* messageTemplate, const String* arg1, const String* arg2, const String* arg3)
{
    const String* const args[3] = { arg1, arg2, arg3 };
    const char* run = messageTemplate;
    const char* p = messageTemplate;
    // run marks the start of literal text not yet written, and p scans ahead. For "a%1b" with arg1
    // "X", the writes are "a", "X" and, after the loop, "b".
    for (; *p; ++p) {
        if (*p != '%')
            continue;
        writeBytes(run, size_t(p - run));
        // Reading p[1] stays within the text, since *p is "%" and the terminator is at the latest
        // the next character.
        const char next = p[1];
        if (!next) { // a "%" that ends the text is dropped
            // Moves both pointers to the terminator, so the write after the loop has length 0.
            run = ++p;
            break;
        }
        // The range test guards the index into args: "%4" and "%%" fail it and write nothing, as
        // does a null argument.
        if (next >= '1' && next <= '3' && args[next - '1'])
            writeString(args[next - '1']);
        ++p; // the character after "%" is consumed in every case
        run = p + 1;
    }
    return writeBytes(run, size_t(p - run));
}

} // namespace tvmplus
