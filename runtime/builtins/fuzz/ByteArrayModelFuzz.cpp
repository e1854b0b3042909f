// runtime/builtins/fuzz/ByteArrayModelFuzz.cpp
//
// libFuzzer target that runs ByteArray operations on one byte array and on
// a model (a vector of bytes, a position and a byte order), and compares
// content and position after every step. The input is a list of
// operations, each an opcode byte and its argument bytes: writes and reads
// of every type in both byte orders, UTF texts, bytes to and from a second
// array, index access, position and length changes, clear, compression
// with each algorithm (round trips, and uncompressing whatever the content
// is), and writeObject/readObject round trips of built values under
// encoding 3 (deep equality, shared references kept) and encoding 0 (which
// the VM alone refuses with ArgumentError 1508, leaving the array as it
// was).
//
// A length that grows, and a write past the end, show zeros (never bytes an
// earlier length held). Errors are answers the model predicts: EOFError
// 2030 for short reads, RangeError 2006, IOError 2058 for data that does not
// uncompress, MemoryError 1000 for an LZMA header whose high length half is
// set; each leaves content and position as they were.
//
// Fuzz build (scripts/fuzz.sh): target ByteArrayModelFuzz.
// Seeds: runtime/builtins/fuzz/ByteArrayModel/seeds.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/builtins/fuzz/ModelFuzzSupport.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace {

using namespace tvmplus;

// 131,072 bytes, inclusive. roomFor, indexAccess and setLength turn a step down before it would
// pass this size, while content that uncompressing or writeObject has already made longer is
// cleared on both sides afterwards.
constexpr uint32_t kMaxLength = 1u << 17;
// LZMA headers declaring more are not uncompressed (the fuzzer's memory).
constexpr uint32_t kMaxDeclaredLzmaSize = 16u << 20;

// Never returns, so code after a failed comparison may rely on the compared condition having held.
// a and b are two numbers for the message, usually the actual and the expected one.
[[noreturn]] void fault(const char* what, long a = 0, long b = 0)
{
    model_fuzz::fault("ByteArrayModelFuzz", what, a, b);
}

using Input = model_fuzz::FuzzInput;

// The predicted state of m_array. A fresh one stands for a new ByteArray: empty, at position 0,
// big-endian. position may lie past bytes.size(), so subtracting it from the size needs a test
// first. little affects later writes and reads and never reorders bytes already stored.
struct Model {
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
    bool little = false;
};

// UTF-8 texts built from a few code points: ASCII, NUL, Latin-1, BMP and a
// supplementary one (a surrogate pair in the string).
std::string textFrom(Input& in)
{
    // Piece 4 stands for the NUL character.
    static const char* const kPieces[]
        = { "a", "Z", "0", " ", "", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF" };
    // The last piece is a byte order mark. Whether it opens a text or stands inside one matters to
    // readText, whose model drops it only at the start.
    std::string text;
    // At most 11 pieces, the longest of four bytes, so a text has at most 44 bytes.
    const uint32_t n = in.byte() % 12;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t p = in.byte() % std::size(kPieces);
        // Appending a C string stops at its terminator, so += could never add a NUL character; it
        // has to be pushed by itself.
        if (p == 4)
            text.push_back('\0');
        else
            text += kPieces[p];
    }
    return text;
}

// Holds the array under test and its model side by side. An operation draws its arguments from
// m_in, acts on m_array, gives m_model the result it predicts, and check() then compares the two.
// What cannot be predicted byte for byte (compressed data, uncompressed data, a serialized value)
// is copied from the array into the model, after whatever can be tested about it. m_otherBytes is
// the same kind of model for m_other, holding content only.
class Run {
public:
    Run(library_host::LibraryHost& host, Input& in)
        : m_core(host.core())
        , m_toplevel(host.toplevel())
        , m_in(in)
    {
        m_array = newByteArray();
        m_other = newByteArray();
        m_keep = arrayClassOf(m_toplevel)->newArray(0);
    }

    void step()
    {
        // Operations catch the errors they predict with their own attempt, so an error that gets
        // as far as this one was foreseen by no model and is a fault whatever its id.
        if (const int32_t id = attempt([&] { operation(); }))
            fault("an unexpected error", id);
        // Drops the references to this step's objects, so they do not pile up over a long input.
        m_keep->setLength(0);
    }

private:
    ByteArrayObject* newByteArray()
    {
        Atom none[1] = { kNullObjectAtom };
        return static_cast<ByteArrayObject*>(
            atomPointer<ScriptObject>(builtinlib::ByteArray_new(m_toplevel, 0, none)));
    }

    // Gives the id of the error that work raised, or 0 when it raised none; hence expectError(id,
    // 0, ...) means success. If the call inside work raises, the assignment around it does not
    // happen and the caller's variable keeps its initial value.
    template <class Work> int32_t attempt(Work&& work) { return model_fuzz::errorIdOf(m_core, work); }

    // A copy, so it stays valid when later operations change or reallocate the array's buffer. An
    // empty array gives an empty vector without using the buffer pointer.
    static std::vector<uint8_t> contents(ByteArrayObject* ba)
    {
        const uint8_t* bytes = ba->store().readableBuffer();
        const uint32_t n = ba->getLength();
        return n ? std::vector<uint8_t>(bytes, bytes + n) : std::vector<uint8_t>();
    }
    // Whether ba holds exactly expected. Compared in place with memcmp (no
    // copy, and no byte loop under the fuzzer's comparison tracing): the
    // arrays grow to 128 KiB and are checked after every step.
    static bool holds(ByteArrayObject* ba, const std::vector<uint8_t>& expected)
    {
        const uint32_t n = ba->getLength();
        // The size test comes first so that memcmp never runs past the shorter side, and length 0
        // skips it because an empty vector's data() may be null.
        return n == expected.size()
            && (n == 0 || std::memcmp(ba->store().readableBuffer(), expected.data(), n) == 0);
    }
    // Compares from the cheapest to the dearest: position, length, content, second array,
    // bytesAvailable. Lengths must be known to be equal before the content is searched for a
    // difference.
    void check(const char* what)
    {
        if (m_array->getPosition() != m_model.position)
            fault(what, m_array->getPosition(), m_model.position);
        if (m_array->getLength() != m_model.bytes.size())
            fault(what, m_array->getLength(), long(m_model.bytes.size()));
        if (!holds(m_array, m_model.bytes)) {
            const uint8_t* actual = m_array->store().readableBuffer();
            size_t i = 0;
            // Needs no bound: the lengths are equal and holds() said no, so some byte differs and
            // the loop stops there. The fault then names that index and the array's byte.
            while (actual[i] == m_model.bytes[i])
                ++i;
            fault(what, long(i), actual[i]);
        }
        if (!holds(m_other, m_otherBytes))
            fault("the second array", long(m_other->getLength()), long(m_otherBytes.size()));
        // Position 12 in 10 bytes must give 0; the plain unsigned subtraction would wrap to
        // 4294967294.
        const uint32_t available
            = m_model.position < m_model.bytes.size() ? uint32_t(m_model.bytes.size()) - m_model.position : 0;
        if (m_array->getBytesAvailable() != available)
            fault("bytesAvailable", m_array->getBytesAvailable(), available);
    }
    // An operation that raised id must have been expected to, and must
    // have left the array as it was.
    void expectError(int32_t id, int32_t expected, const char* what)
    {
        if (id != expected)
            fault(what, id, expected);
    }

    // --- The model's writes and reads ----------------------------------------------

    void modelWrite(const void* src, size_t count)
    {
        // Overwrites in place, lengthens the model when the write ends past it, and leaves the
        // position after the last byte written. The sum is taken in size_t so that it cannot wrap
        // at 32 bits.
        const size_t end = size_t(m_model.position) + count;
        // The gap below a position past the end fills with zeros: two bytes, position 5 and a
        // one-byte write give length 6 with bytes 2 to 4 zero. The test uses end and not count, so
        // even a write of no bytes lengthens the model up to such a position.
        if (end > m_model.bytes.size())
            m_model.bytes.resize(end, 0);
        if (count)
            std::memcpy(m_model.bytes.data() + m_model.position, src, count);
        m_model.position = uint32_t(end);
    }
    // Splits the value by shifts, so the result does not depend on the byte order of the machine
    // running the fuzzer. For the 16-bit value 0x1234, big-endian takes shift 8 first and stores
    // 12 34; little-endian takes shift 0 first and stores 34 12.
    template <class T> void modelWriteFixed(T value)
    {
        uint8_t b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) {
            const size_t shift = 8 * (m_model.little ? i : sizeof(T) - 1 - i);
            b[i] = uint8_t(uint64_t(value) >> shift);
        }
        modelWrite(b, sizeof b);
    }
    uint32_t available() const
    {
        return m_model.position < m_model.bytes.size() ? uint32_t(m_model.bytes.size() - m_model.position)
                                                       : 0;
    }
    // All or nothing: with fewer than sizeof(T) bytes left it returns false and touches neither
    // value nor position, which is what a read that raised EOFError must look like. Otherwise it
    // undoes modelWriteFixed, so 01 02 gives 258 in big-endian and 513 in little-endian. T is
    // unsigned here; callers cast to the signed type.
    template <class T> bool modelReadFixed(T& value)
    {
        if (available() < sizeof(T))
            return false;
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            const size_t shift = 8 * (m_model.little ? i : sizeof(T) - 1 - i);
            v |= uint64_t(m_model.bytes[m_model.position + i]) << shift;
        }
        value = T(v);
        m_model.position += uint32_t(sizeof(T));
        return true;
    }
    // Ask before touching the array: a step that is turned down has to leave both sides alone. The
    // 64-bit sum cannot wrap, and an end of exactly kMaxLength is allowed.
    bool roomFor(uint64_t count) const { return uint64_t(m_model.position) + count <= kMaxLength; }

    // --- Operations ---------------------------------------------------------------

    void writeFixed();
    void readFixed();
    void writeText();
    void readText();
    void bytesBetween();
    void indexAccess();
    void setPosition();
    void setLength();
    void setEndian();
    void clear();
    void compressRoundTrip();
    void uncompressContent();
    void objectRoundTrip();
    void readObjectHere();
    void operation();

    // --- Values for the object round trips --------------------------------------------

    Atom makeValue(uint32_t depth, std::vector<Atom>& made);
    bool same(Atom written, Atom read, std::map<Atom, Atom>& pairs, uint32_t depth);

    TvmCore* m_core;
    Toplevel* m_toplevel;
    Input& m_in;
    ByteArrayObject* m_array;
    ByteArrayObject* m_other;
    // Objects the operations make, reachable while a step runs (the Run
    // lives on the native stack, which the collector scans).
    ArrayObject* m_keep;
    Model m_model;
    // Expected content of m_other, which readBytes alone changes.
    std::vector<uint8_t> m_otherBytes;
};

void Run::writeFixed()
{
    const uint8_t kind = m_in.byte() % 7;
    // Indexed by kind, so its order must follow the cases of the switch below.
    static const uint8_t kSizes[] = { 1, 1, 2, 4, 4, 4, 8 };
    if (!roomFor(kSizes[kind]))
        return;
    switch (kind) {
    case 0: {
        const bool v = m_in.byte() & 1;
        m_array->writeBoolean(v);
        modelWriteFixed<uint8_t>(v ? 1 : 0);
        break;
    }
    case 1: {
        // Takes a full 32-bit argument on purpose: writeByte keeps only the low 8 bits, so 0x1FF
        // must store FF. writeShort is tested the same way with 16.
        const int32_t v = int32_t(m_in.u32());
        m_array->writeByte(v);
        modelWriteFixed<uint8_t>(uint8_t(v));
        break;
    }
    case 2: {
        const int32_t v = int32_t(m_in.u32());
        m_array->writeShort(v);
        modelWriteFixed<uint16_t>(uint16_t(v));
        break;
    }
    case 3: {
        const int32_t v = int32_t(m_in.u32());
        m_array->writeInt(v);
        modelWriteFixed<uint32_t>(uint32_t(v));
        break;
    }
    case 4: {
        const uint32_t v = m_in.u32();
        m_array->writeUnsignedInt(v);
        modelWriteFixed<uint32_t>(v);
        break;
    }
    case 5: {
        // A float's bits widened, as a script Number holds it. Widening
        // quiets a signalling NaN, so the float written back has the quiet
        // bit set; the model says so itself, since compilers fold the
        // narrowing of a widened float to the float it came from.
        const uint32_t bits = m_in.u32();
        const double v = std::bit_cast<float>(bits);
        m_array->writeFloat(v);
        // A NaN has all exponent bits set and a fraction that is not zero, which keeps infinity
        // (0x7F800000) out. The signalling 0x7F800001 is expected back as 0x7FC00001.
        const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
        modelWriteFixed<uint32_t>(nan ? bits | 0x00400000u : bits);
        break;
    }
    default: {
        // No width changes on this path, so the model expects all 64 bits as they were, NaNs
        // included.
        const uint64_t bits = m_in.u64();
        m_array->writeDouble(std::bit_cast<double>(bits));
        modelWriteFixed<uint64_t>(bits);
        break;
    }
    }
}

// Reads from the array first and from the model second, with the same kind numbers in both
// switches. One double can carry every result exactly, since 32-bit integers and floats widen
// without loss.
void Run::readFixed()
{
    const uint8_t kind = m_in.byte() % 9;
    double got = 0;
    double expected = 0;
    bool fits = true;
    const int32_t id = attempt([&] {
        switch (kind) {
        case 0:
            got = m_array->readBoolean();
            break;
        case 1:
            got = m_array->readByte();
            break;
        case 2:
            got = m_array->readUnsignedByte();
            break;
        case 3:
            got = m_array->readShort();
            break;
        case 4:
            got = m_array->readUnsignedShort();
            break;
        case 5:
            got = m_array->readInt();
            break;
        case 6:
            got = m_array->readUnsignedInt();
            break;
        case 7:
            got = m_array->readFloat();
            break;
        default:
            got = m_array->readDouble();
            break;
        }
    });
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    switch (kind) {
    case 0:
        fits = modelReadFixed(u8);
        expected = u8 != 0;
        break;
    case 1:
        fits = modelReadFixed(u8);
        // The sign comes from this cast: byte FF is -1 for readByte and 255 for readUnsignedByte
        // in the next case. The 16-bit and 32-bit pairs work alike.
        expected = int8_t(u8);
        break;
    case 2:
        fits = modelReadFixed(u8);
        expected = u8;
        break;
    case 3:
        fits = modelReadFixed(u16);
        expected = int16_t(u16);
        break;
    case 4:
        fits = modelReadFixed(u16);
        expected = u16;
        break;
    case 5:
        fits = modelReadFixed(u32);
        expected = int32_t(u32);
        break;
    case 6:
        fits = modelReadFixed(u32);
        expected = u32;
        break;
    case 7:
        fits = modelReadFixed(u32);
        expected = std::bit_cast<float>(u32);
        break;
    default:
        fits = modelReadFixed(u64);
        expected = std::bit_cast<double>(u64);
        break;
    }
    // The model's position has not moved here, so the check after the operation also proves that
    // the failed read left the array's position in place.
    if (!fits) {
        expectError(id, 2030, "a short read");
        return;
    }
    expectError(id, 0, "a read");
    // Two NaNs count as equal whatever their payload bits. Everything else is compared by bits and
    // not with ==, which would let 0 pass for -0.
    const bool bothNaN = std::isnan(got) && std::isnan(expected);
    if (!bothNaN && std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(expected))
        fault("a read's value", kind);
}

void Run::writeText()
{
    const uint8_t form = m_in.byte();
    std::string text = textFrom(m_in);
    // The 65,535-byte limit of writeUTF, from both sides, in one write of
    // eight: each long text costs more than a whole input's other steps.
    // Being ASCII, it is made without the UTF-8 decoder's per-byte scans,
    // which the fuzzer's comparison tracing makes a seventh of the run.
    const bool longText = (form & 0xE0) == 0xE0;
    if (longText)
        text.assign(65534 + form % 4, 'x');
    // The two extra bytes are writeUTF's length prefix; they are counted for writeUTFBytes too,
    // which only makes the bound slightly stricter.
    if (!roomFor(text.size() + 2))
        return;
    String* s = longText
        ? m_core->newStringLatin1Len(text.data(), int32_t(text.size()))
        : m_core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    if (form & 1) {
        m_array->writeUTFBytes(s);
        modelWrite(text.data(), text.size());
        return;
    }
    const int32_t id = attempt([&] { m_array->writeUTF(s); });
    if (text.size() > 65535) {
        // Nothing is written to the model, so the following check fails if writeUTF put down its
        // prefix or part of the text before raising.
        expectError(id, 2006, "writeUTF of a long text");
        return;
    }
    expectError(id, 0, "writeUTF");
    // The prefix counts UTF-8 bytes, not characters, and follows the current byte order: five
    // bytes of text give 00 05 in big-endian and 05 00 in little-endian.
    modelWriteFixed<uint16_t>(uint16_t(text.size()));
    modelWrite(text.data(), text.size());
}

void Run::readText()
{
    const uint8_t form = m_in.byte();
    // Reading the length prefix moves the model's position by two. When the text itself then turns
    // out short, this copy takes the move back, since a failed readUTF must not consume its
    // prefix.
    const Model before = m_model;
    uint32_t n = 0;
    bool withLength = form & 1;
    if (withLength) {
        uint16_t declared;
        if (!modelReadFixed(declared)) {
            expectError(attempt([&] { m_array->readUTF(); }), 2030, "readUTF without a length");
            return;
        }
        n = declared;
    } else {
        // Reaches up to two bytes more than are available, so short reads occur as well as reads
        // ending exactly at the end. The + 3 also keeps the divisor from being zero.
        n = m_in.byte() % (available() + 3);
    }
    String* got = nullptr;
    // The array's own position still stands before the prefix at this point; only the model has
    // read it.
    const int32_t id = attempt([&] { got = withLength ? m_array->readUTF() : m_array->readUTFBytes(n); });
    if (available() < n) {
        m_model = before;
        expectError(id, 2030, "a short text read");
        return;
    }
    expectError(id, 0, "a text read");
    if (n == 0) {
        if (!got || !got->isEmpty())
            fault("a text read of no bytes");
        return;
    }
    const uint8_t* at = m_model.bytes.data() + m_model.position;
    // All n bytes are consumed, even those that do not show in the text because of a byte order
    // mark or a NUL. For EF BB BF 41 00 42 with n = 6 the text is "A", yet the position moves by
    // 6.
    m_model.position += n;
    uint32_t skip = 0;
    if (n >= 3 && at[0] == 0xEF && at[1] == 0xBB && at[2] == 0xBF)
        skip = 3;
    // The text ends at the first NUL after the mark, or at n if there is none.
    uint32_t end = skip;
    while (end < n && at[end] != 0)
        ++end;
    String* expected = m_core->newStringUTF8(at + skip, int32_t(end - skip), true);
    if (expected && (!got || !got->equals(expected)))
        fault("a text read's text", n);
}

void Run::bytesBetween()
{
    // In both directions a count of 0 means all the rest: of the source from offset for
    // writeBytes, of the array from its position for readBytes.
    const uint8_t form = m_in.byte();
    const uint32_t offset = m_in.byte() % 24;
    const uint32_t count = m_in.byte() % 24;
    if (form & 1) {
        // writeBytes(other, offset, count)
        const uint32_t sourceLength = uint32_t(m_otherBytes.size());
        // Wraps when offset is past the source's end (3 - 5 gives 4294967294), but that value is
        // never used: the count == 0 test below returns before n is looked at.
        uint32_t n = count == 0 ? sourceLength - offset : count;
        const int32_t id = attempt([&] { m_array->writeBytes(m_other, offset, count); });
        // Clamped so that sourceLength - from cannot wrap. With 10 source bytes, offset 8 and
        // count 5 ask for 5 of 2 and must fail; offset 12 becomes 10, and any count is then too
        // many.
        const uint32_t from = std::min(offset, sourceLength);
        if (count == 0 && offset > sourceLength) {
            expectError(id, 2006, "writeBytes past the source's end");
            return;
        }
        if (n > sourceLength - from) {
            expectError(id, 2006, "writeBytes of too many bytes");
            return;
        }
        expectError(id, 0, "writeBytes");
        // The test is needed because modelWrite lengthens the model up to a position past the end
        // even for no bytes, and writeBytes of nothing is expected to change nothing.
        if (n != 0)
            modelWrite(m_otherBytes.data() + from, n);
        return;
    }
    // readBytes(other, offset, count)
    const uint32_t n = count == 0 ? available() : count;
    const int32_t id = attempt([&] { m_array->readBytes(m_other, offset, count); });
    if (available() < n) {
        expectError(id, 2030, "readBytes past the end");
        return;
    }
    expectError(id, 0, "readBytes");
    // Only grows: bytes of the second array behind offset + n stay. It grows for n = 0 as well, so
    // three bytes read into at offset 10 become ten, the new ones zero.
    if (offset + n >= m_otherBytes.size())
        m_otherBytes.resize(offset + n, 0);
    if (n)
        std::memcpy(m_otherBytes.data() + offset, m_model.bytes.data() + m_model.position, n);
    m_model.position += n;
}

void Run::indexAccess()
{
    const uint8_t form = m_in.byte();
    // Aims within 24 bytes on either side of the length, where reads and writes change behaviour.
    // In a short array the sum may wrap below zero (5 + 0 - 24); the huge index then fails the
    // limit test and the step does nothing.
    const uint32_t index = uint32_t(m_model.bytes.size()) + (m_in.byte() % 48) - 24;
    if (index >= kMaxLength)
        return;
    if (form & 1) {
        const Atom got = m_array->getUintProperty(index);
        if (index >= m_model.bytes.size()) {
            if (got != kUndefinedAtom)
                fault("a byte read past the length");
        } else if (got != intToAtom(m_model.bytes[index])) {
            fault("a byte read", index);
        }
        return;
    }
    const int32_t value = int32_t(m_in.u32());
    // The shift leaves a signed value of 29 bits, still far wider than a byte, so the store must
    // cut it to its low 8 bits as the model does.
    m_array->setUintProperty(index, intToAtom(value >> 3));
    // A new length, longer or not, takes a position past it back to it.
    if (index >= m_model.bytes.size()) {
        m_model.bytes.resize(index + 1, 0);
        m_model.position = std::min(m_model.position, index + 1);
    }
    m_model.bytes[index] = uint8_t(value >> 3);
}

void Run::setPosition()
{
    const uint8_t b = m_in.byte();
    // With the high bit set the position lands 0 to 63 bytes past the end, which is legal and sets
    // up the zero-filled gaps that later writes must produce. Otherwise it lies within the
    // content, the end included; the + 1 keeps the divisor from being zero.
    const uint32_t position
        = b & 0x80 ? uint32_t(m_model.bytes.size()) + (b & 0x3F) : b % (m_model.bytes.size() + 1);
    m_array->setPosition(position);
    m_model.position = position;
}

void Run::setLength()
{
    const uint8_t b = m_in.byte();
    // With the high bit set the length grows by 0 to 63 bytes, or, when 0x40 is set too, by 64
    // times the low seven bits: 0xC1 adds 65 * 64 = 4160. Without it the length shrinks or stays.
    const uint32_t length = b & 0x80 ? uint32_t(m_model.bytes.size()) + (b & 0x7F) * (b & 0x40 ? 64 : 1)
                                     : b % (m_model.bytes.size() + 1);
    if (length > kMaxLength)
        return;
    m_array->setLength(length);
    m_model.bytes.resize(length, 0);
    // Cutting the array pulls back a position that would lie past the new end; growing it leaves
    // the position alone.
    if (m_model.position > length)
        m_model.position = length;
}

void Run::setEndian()
{
    const bool little = m_in.byte() & 1;
    m_array->setEndian(m_core->internStringLatin1(little ? "littleEndian" : "bigEndian"));
    m_model.little = little;
}

// Resets content and position but not the byte order, so a later write or read shows a difference
// if the array's order did not survive. Other operations also call this to bring both sides back
// to empty when the content has become too long.
void Run::clear()
{
    m_array->clear();
    m_model.bytes.clear();
    m_model.position = 0;
}

namespace {

// Picked by form % 3. The place of "lzma" matters: uncompressContent recognises it by index 2.
const char* const kAlgorithms[] = { "zlib", "deflate", "lzma" };

} // namespace

void Run::compressRoundTrip()
{
    const uint8_t form = m_in.byte();
    const char* algorithm = kAlgorithms[form % 3];
    String* name = m_core->internStringLatin1(algorithm);
    const std::vector<uint8_t> original = m_model.bytes;
    m_array->_compress(name);
    if (original.empty()) {
        // Compressing an empty array must change neither content nor position, so the model is
        // left as it was.
        check("compressing nothing");
        return;
    }
    if (m_array->getPosition() != m_array->getLength())
        fault("position after compress");
    // The compressed bytes are not predicted. They are taken as they come, and the proof is that
    // uncompressing them gives the original back.
    m_model.bytes = contents(m_array);
    m_model.position = m_array->getPosition();
    if (form & 0x80)
        return; // left compressed for the next operations
    m_array->_uncompress(name);
    // Expects the whole original at position 0, wherever the position was before compressing. An
    // error from _uncompress is not caught here, so step() reports it.
    m_model.bytes = original;
    m_model.position = 0;
}

void Run::uncompressContent()
{
    const uint8_t form = m_in.byte();
    const char* algorithm = kAlgorithms[form % 3];
    const std::vector<uint8_t>& bytes = m_model.bytes;
    bool lzmaHighHalf = false;
    // An LZMA header has 13 bytes: five of properties, then the uncompressed size as 64 bits in
    // little-endian, of which declared is the low half. 00 00 00 01 there is 16,777,216, exactly
    // the limit and still tried; anything larger is skipped unless the high half is set, which
    // must fail by itself.
    if (form % 3 == 2 && bytes.size() >= 13) {
        const uint32_t declared = uint32_t(bytes[5]) | uint32_t(bytes[6]) << 8 | uint32_t(bytes[7]) << 16
            | uint32_t(bytes[8]) << 24;
        lzmaHighHalf = bytes[9] | bytes[10] | bytes[11] | bytes[12];
        if (!lzmaHighHalf && declared > kMaxDeclaredLzmaSize)
            return;
    }
    const int32_t id = attempt([&] { m_array->_uncompress(m_core->internStringLatin1(algorithm)); });
    // Too little data is no error: the call must return normally and change nothing, which the
    // check after the operation confirms against the untouched model.
    if (bytes.empty() || (form % 3 == 2 && bytes.size() < 13)) {
        expectError(id, 0, "uncompressing too little");
        return;
    }
    if (lzmaHighHalf) {
        expectError(id, 1000, "an LZMA length of 2^32 or more");
        return;
    }
    // Content that happens to be valid may uncompress, so both outcomes are accepted, but the only
    // error allowed is 2058.
    if (id != 0) {
        expectError(id, 2058, "uncompressing bad data");
        return;
    }
    if (m_array->getPosition() != 0)
        fault("position after uncompress");
    m_model.bytes = contents(m_array);
    m_model.position = 0;
    if (m_model.bytes.size() > kMaxLength) {
        clear();
    }
}

// --- Object round trips ----------------------------------------------------------------

Atom Run::makeValue(uint32_t depth, std::vector<Atom>& made)
{
    const uint8_t kind = m_in.byte() % (depth < 3 ? 11 : 7);
    switch (kind) {
    case 0:
        return kUndefinedAtom;
    case 1:
        return kNullObjectAtom;
    case 2:
        return m_in.byte() & 1 ? kTrueAtom : kFalseAtom;
    case 3:
        // Shifting by 0 to 31 spreads the integers over all magnitudes instead of mostly huge
        // ones. The language evaluates the left side of a shift first, so the four value bytes
        // always come before the shift byte.
        return m_core->intToAtom(int32_t(m_in.u32()) >> (m_in.byte() % 32));
    case 4:
        return m_core->doubleToAtom(std::bit_cast<double>(m_in.u64()));
    case 5:
    case 6: {
        const std::string text = textFrom(m_in);
        return m_core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()))
            ->toAtom();
    }
    case 7: {
        // A value made earlier, again: the reader must give the same
        // object (or an equal value) in both places.
        if (made.empty())
            return kNullObjectAtom;
        return made[m_in.byte() % made.size()];
    }
    case 8: {
        ArrayObject* a = arrayClassOf(m_toplevel)->newArray(0);
        // Entered before its elements are made, so a descendant may pick this very array and close
        // a cycle. m_keep refers to it as well, because the storage of made is on the heap and not
        // on the scanned stack.
        made.push_back(a->toAtom());
        m_keep->push(a->toAtom());
        const uint32_t n = m_in.byte() % 5;
        for (uint32_t i = 0; i < n; ++i)
            a->push(makeValue(depth + 1, made));
        if (m_in.byte() & 1)
            a->setAtomProperty(m_core->internStringLatin1("k")->toAtom(), makeValue(depth + 1, made));
        return a->toAtom();
    }
    case 9: {
        ScriptObject* o = m_toplevel->builtinClass(builtinlib::classes::Object)->newPlainInstance();
        made.push_back(o->toAtom());
        m_keep->push(o->toAtom());
        static const char* const kNames[] = { "a", "b", "c", "length", "0" };
        const uint32_t n = m_in.byte() % 4;
        for (uint32_t i = 0; i < n; ++i) {
            // A name may be drawn twice, in which case the later value replaces the earlier one.
            // "length" and "0" are there because they mean something special on an array but not
            // on a plain object.
            const char* key = kNames[m_in.byte() % std::size(kNames)];
            o->setAtomProperty(m_core->internStringLatin1(key)->toAtom(), makeValue(depth + 1, made));
        }
        return o->toAtom();
    }
    default: {
        ByteArrayObject* b = newByteArray();
        made.push_back(b->toAtom());
        m_keep->push(b->toAtom());
        const uint32_t n = m_in.byte() % 6;
        for (uint32_t i = 0; i < n; ++i)
            b->writeByte(m_in.byte());
        return b->toAtom();
    }
    }
}

// Deep comparison of a written value with the one read back. pairs maps each written object to its
// read counterpart over the whole walk, so shared references and cycles must have the same shape
// on both sides, not just equal contents.
bool Run::same(Atom written, Atom read, std::map<Atom, Atom>& pairs, uint32_t depth)
{
    if (depth > 16)
        return true;
    // Compared as numbers and not as atoms, so an integer may come back as a double of the same
    // value. NaN matches NaN, and the sign test tells 0 from -0.
    if (atomIsNumber(written)) {
        if (!atomIsNumber(read))
            return false;
        const double x = m_core->atomToNumber(written);
        const double y = m_core->atomToNumber(read);
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return x == y && std::signbit(x) == std::signbit(y);
    }
    if (atomIsString(written))
        return atomIsString(read) && String::fromAtom(written)->equals(String::fromAtom(read));
    if (!atomIsObject(written) || atomIsNull(written))
        return written == read;
    // What was not an object (undefined, null, true, false) had to match atom for atom above, so
    // undefined read back as null fails.
    if (!atomIsObject(read) || atomIsNull(read))
        return false;
    // One read object for each written one, both ways.
    if (auto found = pairs.find(written); found != pairs.end())
        return found->second == read;
    // The lookup above catches one written object read as two; this search catches two written
    // objects read as one.
    for (const auto& [w, r] : pairs) {
        if (r == read)
            return false;
    }
    // Recorded before going into the contents. An object that contains itself then ends at the
    // lookup instead of recursing.
    pairs[written] = read;
    ScriptObject* w = atomPointer<ScriptObject>(written);
    ScriptObject* r = atomPointer<ScriptObject>(read);
    // Also what makes the static_cast below valid: with equal traits, r is a ByteArrayObject when
    // w is one.
    if (w->traits() != r->traits())
        return false;
    if (auto* wb = dynamic_cast<ByteArrayObject*>(w))
        return contents(wb) == contents(static_cast<ByteArrayObject*>(r));
    if (ArrayObject* wa = w->asArray()) {
        ArrayObject* ra = r->asArray();
        if (wa->getLength() != ra->getLength())
            return false;
        for (uint32_t i = 0; i < wa->getLength(); ++i) {
            if (!same(wa->getUintProperty(i), ra->getUintProperty(i), pairs, depth + 1))
                return false;
        }
    }
    // Named dynamic properties, both ways (indexes of arrays compared above).
    uint32_t namesWritten = 0;
    // nextNameIndex starts from 0 and gives 0 when no name is left.
    for (int32_t i = w->nextNameIndex(0); i > 0; i = w->nextNameIndex(i)) {
        const Atom key = w->nextName(i);
        if (w->asArray() && atomIsInt(key))
            continue;
        ++namesWritten;
        if (!r->hasAtomProperty(key))
            return false;
        if (!same(w->getAtomProperty(key), r->getAtomProperty(key), pairs, depth + 1))
            return false;
    }
    uint32_t namesRead = 0;
    for (int32_t i = r->nextNameIndex(0); i > 0; i = r->nextNameIndex(i)) {
        if (!(r->asArray() && atomIsInt(r->nextName(i))))
            ++namesRead;
    }
    // Every written name was found in r, so an equal count leaves no room for a name that only the
    // read object has.
    return namesRead == namesWritten;
}

void Run::objectRoundTrip()
{
    const uint8_t form = m_in.byte();
    const uint32_t encoding = form & 1 ? 0 : 3;
    std::vector<Atom> made;
    const Atom value = makeValue(0, made);
    // makeValue keeps only containers; this also keeps a string or number at the top level
    // reachable while it is written and read.
    m_keep->push(value);
    m_array->setObjectEncoding(encoding);
    const uint32_t start = m_model.position;
    const int32_t id = attempt([&] { m_array->writeObject(value); });
    if (encoding == 0) {
        expectError(id, 1508, "writeObject under encoding 0");
        // Checked at once, before readObject runs, so that a change made by the refused write is
        // not blamed on the read.
        check("writeObject under encoding 0");
        expectError(attempt([&] { m_array->readObject(); }), 1508, "readObject under encoding 0");
        return;
    }
    expectError(id, 0, "writeObject");
    // The bytes before the value and after its end are as they were.
    const std::vector<uint8_t> after = contents(m_array);
    const uint32_t end = m_array->getPosition();
    // Must precede the loops: the first two index after up to start, which is valid only once
    // start <= end <= after.size() is known.
    if (end < start || after.size() < end)
        fault("writeObject's end", end, start);
    for (uint32_t i = 0; i < start && i < m_model.bytes.size(); ++i) {
        if (after[i] != m_model.bytes[i])
            fault("writeObject changed bytes before the position", i);
    }
    for (size_t i = m_model.bytes.size(); i < start; ++i) {
        if (after[i] != 0)
            fault("writeObject past the end left no zeros", long(i));
    }
    for (uint32_t i = end; i < m_model.bytes.size(); ++i) {
        if (after[i] != m_model.bytes[i])
            fault("writeObject changed bytes after the value", i);
    }
    // A value written inside the content overwrites it without cutting the tail. With length 10,
    // position 4 and a value ending at 7, bytes 0 to 3 and 7 to 9 must be unchanged and the length
    // still 10.
    if (after.size() != std::max<size_t>(end, m_model.bytes.size()))
        fault("writeObject's length", long(after.size()), end);
    m_model.bytes = after;
    m_model.position = end;
    if (m_model.bytes.size() > kMaxLength) {
        clear();
        return;
    }
    // Goes back to read what was just written. The model's position stays at end, where reading
    // must finish as well.
    m_array->setPosition(start);
    Atom back = kUndefinedAtom;
    expectError(attempt([&] { back = m_array->readObject(); }), 0, "readObject of a written value");
    m_keep->push(back);
    if (m_array->getPosition() != end)
        fault("readObject's end", m_array->getPosition(), end);
    std::map<Atom, Atom> pairs;
    if (!same(value, back, pairs, 0))
        fault("readObject gave another value");
}

void Run::readObjectHere()
{
    // Whatever the bytes at the position are: a value or an error, the
    // content unchanged; the position stays within the length.
    const std::vector<uint8_t> before = m_model.bytes;
    // An earlier objectRoundTrip may have left the array at encoding 0, under which readObject
    // only raises 1508.
    m_array->setObjectEncoding(3);
    Atom back = kUndefinedAtom;
    const int32_t id = attempt([&] { back = m_array->readObject(); });
    m_keep->push(back);
    if (contents(m_array) != before)
        fault("readObject changed the content");
    // Applies to successful reads only: they may not move backwards or end past the content. After
    // an error the position is taken over as it is, without a test.
    if (id == 0 && (m_array->getPosition() < m_model.position || m_array->getPosition() > before.size()))
        fault("readObject's position", m_array->getPosition(), m_model.position);
    m_model.position = m_array->getPosition();
}

void Run::operation()
{
    const uint8_t op = m_in.byte() % 14;
    // Printed before the operation runs, so the last line of a trace names the operation that
    // failed and the state it started from.
    if (std::getenv("DIFFFUZZ_TRACE"))
        std::fprintf(stderr, "op %u at %u of %zu\n", op, m_model.position, m_model.bytes.size());
    switch (op) {
    case 0:
        writeFixed();
        break;
    case 1:
        readFixed();
        break;
    case 2:
        writeText();
        break;
    case 3:
        readText();
        break;
    case 4:
        bytesBetween();
        break;
    case 5:
        indexAccess();
        break;
    case 6:
        setPosition();
        break;
    case 7:
        setLength();
        break;
    case 8:
        setEndian();
        break;
    case 9:
        clear();
        break;
    case 10:
        compressRoundTrip();
        break;
    case 11:
        uncompressContent();
        break;
    case 12:
        objectRoundTrip();
        break;
    default:
        readObjectHere();
        break;
    }
    // Reached by every operation that returns normally, including those that skipped their work,
    // for which it shows that nothing changed.
    check("after an operation");
}

} // namespace

// libFuzzer calls this again and again in one process, so what an input changes belongs in Run.
// The static data in this target are constant tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return model_fuzz::runSteps<Run, Input>(data, size);
}
