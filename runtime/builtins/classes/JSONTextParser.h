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
// An object is made when its closing brace is read, from the members parsed
// meanwhile, so its table starts at its final size instead of growing from
// the minimum. (Until then its values have no count: a wide object keeps
// that many objects in the zero-count table, pinned at each reap.)
//
// The text is scanned bytewise. An 8-bit source is scanned in place: its
// units are its bytes, and every string segment is cut from it. A 16-bit
// source is converted to UTF-8 once; the parser keeps the difference
// between byte positions and the source's code-unit positions (it changes
// only inside strings, at bytes of 0x80 and above), so a string segment of
// plain ASCII is cut from the source String instead of decoded; a segment
// with other characters is decoded from its bytes, or, where the copy holds
// U+FFFD (its stand-in for an unpaired surrogate), taken from the source's
// units as the positions give them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/gc/GCRoot.h"

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ArrayClass;
class ArrayObject;
class ClassClosure;
class ScriptObject;
class String;
class Toplevel;
class TvmCore;
class VTable;

class JSONTextParser {
public:
    JSONTextParser(Toplevel* toplevel, String* text);
    JSONTextParser(const JSONTextParser&) = delete;
    JSONTextParser& operator=(const JSONTextParser&) = delete;

    // The value of the whole text.
    Atom parse();

private:
    [[noreturn]] void fail();
    // Makes m_utf8 the UTF-8 of a 16-bit source: what the general
    // conversion gives, with runs of ASCII copied a word at a time.
    void copyAsUtf8(String* text);
    // The byte at position, or 0 past the end: no value, separator or
    // closing bracket is a 0 byte, so the end fails wherever one must
    // follow, as a stray NUL does.
    uint8_t byteAt(int32_t position) const { return position < m_length ? m_bytes[position] : 0; }
    // The first position at or after position that is not white space.
    // Inline: a separator mostly stands right after the token before it or
    // after one space, which two byte checks pass without a loop.
    int32_t skipSpace(int32_t position) const
    {
        if (byteAt(position) > ' ')
            return position;
        if (byteAt(position) == ' ' && byteAt(position + 1) > ' ')
            return position + 1;
        return skipSpaceRun(position);
    }
    // skipSpace's loop, for any other run (and the end of the text).
    int32_t skipSpaceRun(int32_t position) const;
    // The first position at or after start where a string's plain bytes
    // end (a quote, a backslash, a control byte, the end, or in a UTF-8 copy
    // a byte of 0x80 and above).
    int32_t plainEnd(int32_t start) const;
    // Each reads the value whose first byte is at m_position (one dispatch
    // on that byte, no token kept between steps) and leaves m_position just
    // past it; the caller skips the white space around it.
    Atom parseValue();
    Atom parseArray();
    Atom parseObject();
    void readLiteral(const char* rest);
    // A string value: the common one (plain bytes up to the closing quote)
    // at once, any other by readEscapedString.
    Atom readString();
    // A member name: the key a store of its text into a plain Object uses
    // (an int atom or an interned String).
    // Inline: a predicted key is a few compares, with no call of its own.
    [[gnu::always_inline]] Atom readKey();
    // readKey's name from start on (after its quote) that is not the one
    // predicted.
    [[gnu::noinline]] Atom readKeyText(int32_t start);
    // The string or key (asKey) whose text starts after the quote at
    // m_position and has an escape before its first byte that is not
    // plain; m_position ends past its closing quote.
    Atom readEscapedString(bool asKey);
    // The same for any text: the one with bytes of 0x80 and above in a
    // UTF-8 copy, gathered in m_units piece by piece.
    Atom readDecodedString(bool asKey);
    // The unit of the escape whose letter is at `at`, `at` moved past it;
    // -1 when the escape is invalid or cut by the end.
    // Inline: both passes over an escaped string and the decoding one
    // call it for every escape.
    [[gnu::always_inline]] int32_t escapeAt(int32_t& at) const;
    // The units of the escaped text [at, close), checked by
    // readEscapedString, written to out.
    template <class Unit> void decodeEscaped(int32_t at, int32_t close, Unit* out) const;
    // The key a store into a plain Object gives name bytes [start, end)
    // (Latin-1 text): an int atom below the int key limit, else the
    // interned string.
    Atom internKey(int32_t start, int32_t end);
    Atom readNumber();
    // The text of bytes [start, end) of the source's units or of the ASCII
    // of its UTF-8 copy, cut from the source (unitDelta at start).
    String* textOf(int32_t start, int32_t end, int32_t unitDelta);
    // The text of bytes [start, end) of a 16-bit source's UTF-8 copy, some
    // of 0x80 and above, which are the source's units [unitStart, unitEnd):
    // what the general conversion gives, but the source's own units where
    // the copy stands in U+FFFD for an unpaired surrogate.
    String* decodedText(int32_t start, int32_t end, int32_t unitStart, int32_t unitEnd);
    // The String of m_units: 16-bit when wide, else 8-bit.
    String* unitsToString(bool wide);
    // The key a store of name into a plain Object uses.
    Atom keyOf(String* name);
    ScriptObject* newObject();
    ArrayObject* newArray();
    // Appends to m_pending, keeping the root over its storage.
    void pushPending(Atom value)
    {
        if (m_pendingSize == m_pending.size()) [[unlikely]]
            growPending();
        m_pending[m_pendingSize++] = value;
    }
    void growPending();

    Toplevel* m_toplevel;
    TvmCore* m_core;
    String* m_source;
    // The source's own units (8-bit), or its UTF-8 copy.
    bool m_sourceIsBytes;
    // Per byte: whether a string's text runs over it (PlainStringBytes).
    const bool* m_plainBytes;
    // A 16-bit source's UTF-8 copy: the parser's own memory, not the
    // collector's, so a parse's largest temporary never counts toward the
    // next collection.
    std::unique_ptr<uint8_t[]> m_utf8;
    const uint8_t* m_bytes = nullptr;
    int32_t m_length = 0;
    int32_t m_position = 0;
    // Bytes of the UTF-8 copy before the position minus the source's code
    // units before it.
    int32_t m_unitDelta = 0;
    // The key and value of every member of every object still open,
    // innermost last; a container takes its own
    // from the end when it closes. Nothing else refers to them until then,
    // so m_pendingRoot, a stack-memory root, covers the whole storage: the
    // marker and the zero-count reaps both see it. Words past the size are
    // stale values, kept alive at most until the parse ends.
    // The storage is all in use as room (its size is its capacity); the
    // values run up to m_pendingSize.
    std::vector<Atom> m_pending;
    size_t m_pendingSize = 0;
    // The units of the string being read, once it has an escape.
    std::vector<char16_t> m_units;
    VHgc::GCStackMemoryRoot m_pendingRoot;
    // Keys interned lately, in sets of two chosen by their first eight
    // bytes and length: most objects of a text repeat a few keys, and a key
    // found here is the interned string of its text, with the key it stores
    // under, without hashing it. The root keeps each alive (and so the one
    // interned string of its text) for the parse.
    static constexpr int32_t kPrefixBytes = 8;
    struct RecentKey {
        String* text;
        Atom key;
        // Where the parser read the text: its bytes stay for the parse.
        const uint8_t* textBytes;
        int32_t textLength; // 0 for no key: a key read here has a byte
        uint64_t textPrefix; // keyPrefix of the text
        // The entry found next after this one last time: objects of a text
        // mostly repeat their keys in one order, so readKey tries it first
        // against the bytes.
        RecentKey* next;
        bool hasText(uint64_t prefix, const uint8_t* bytes, int32_t length) const;
    };
    // The key's first kPrefixBytes bytes (all when fewer, zeros after
    // them), byte i in bits 8i to 8i + 7.
    // Inline: the predicted key's check is one load and compare.
    [[gnu::always_inline]] uint64_t keyPrefix(const uint8_t* bytes, int32_t length) const;
    static constexpr size_t kRecentKeySets = 64;
    static constexpr size_t kRecentKeyWays = 2;
    RecentKey m_recentKeys[kRecentKeySets * kRecentKeyWays] = {};
    VHgc::GCStackMemoryRoot m_recentKeysRoot;
    // The entry of the key found last.
    RecentKey* m_lastKey = nullptr;
    // The classes every container is made of, found on first use.
    ClassClosure* m_objectClass = nullptr;
    VTable* m_objectVTable = nullptr;
    // Where a plain Object keeps its inline table, or 0 when the parse's
    // objects take their members through the general stores.
    uint32_t m_objectTableOffset = 0;
    ArrayClass* m_arrayClass = nullptr;
};

} // namespace tvmplus
