// runtime/vm/core/String.h
//
// String: the VM's immutable text. Every string atom points at one, every
// name in a constant pool is one, and the runtime hands text over as String
// pointers.
//
// Storage. Characters are 8-bit units (Latin-1) or 16-bit UTF-16 units,
// chosen when the string is made: 8-bit whenever the text allows. Three
// kinds:
//   dynamic    owns a collected, pointer-free character buffer; may have
//              spare room after its characters
//   static     characters in memory it does not own that outlives it
//              (pool bytecode, literal text, a caller's buffer), or in its
//              own allocation right after the object (a short text made in
//              one allocation: createCompactLatin1)
//   dependent  characters inside its master's characters: substrings and
//              in-place appends share the master's buffer
//
// Flags word:
//   bit 0      width: 0 = 8-bit, 1 = 16-bit
//   bits 1-2   kind: 0 dynamic, 1 static, 2 dependent
//   bit 3      seven-bit: every unit is below 0x80 (8-bit only; clear means
//              not established)
//   bit 4      interned (owned by the intern table)
//   bit 5      not an integer atom      bit 7  integer-atom value cached
//   bit 6      not an array index       bit 8  array-index value cached
//   bits 9-31  spare capacity: free units after this string's characters in
//              its buffer (dynamic only)
//
// Invariants:
//  1. The characters are at m_buffer (dynamic, static) or at the master's
//     characters + m_buffer bytes (dependent). Every reader goes through
//     chars(); there is no other indirection.
//  2. A master is never dependent: cutting a dependent string rebases the
//     cut onto its master, and a dependent string has its master's width.
//  3. No operation changes the characters, length or width of an existing
//     string. In-place appends write only beyond the end of every string
//     that can see the buffer (see concatChars).
//  4. Length, and the byte size of every buffer, stay below 2^31.
//  5. A dependent string never caches a successful parse: its second word
//     is its master.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/TextView.h"

namespace tvmplus {

class TvmCore;

class String : public CountedObject {
public:
    enum Width : int32_t {
        kWidthAuto = -1, // choose the narrowest width the text allows
        kWidth8 = 0,
        kWidth16 = 1,
    };

    enum Flag : uint32_t {
        kWideFlag = 1u << 0,
        kKindMask = 3u << 1,
        kDynamicKind = 0u << 1,
        kStaticKind = 1u << 1,
        kDependentKind = 2u << 1,
        kSevenBitFlag = 1u << 3,
        kInternedFlag = 1u << 4,
        kNotIntAtomFlag = 1u << 5,
        kNotArrayIndexFlag = 1u << 6,
        kIntAtomCachedFlag = 1u << 7,
        kArrayIndexCachedFlag = 1u << 8,
    };
    static constexpr uint32_t kSpareShift = 9;
    static constexpr uint32_t kMaxSpare = 0xFFFFFFFFu >> kSpareShift;
    static constexpr int32_t kMaxLength = INT32_MAX;
    // Spare room given to a string that concatenation has to copy.
    static constexpr int32_t kMaxAppendExtra = 0x3FFFFF;
    // The collector flags of String objects and of their buffers.
    static constexpr uint32_t kObjectFlags = kCountedObjectFlags;

    // --- Creation ---------------------------------------------------------

    // A dynamic string with room for length + extra units; `text` (width
    // units) is copied in when given. sevenBit is honoured for width 0 only.
    static String* createDynamic(
        VHgc::GC* gc, const void* text, int32_t length, int32_t width, bool sevenBit, int32_t extra = 0);
    // From 8-bit text (length < 0: NUL-terminated). Width 1 widens each byte;
    // otherwise the string is 8-bit, static over the text when isStatic.
    static String* createLatin1(TvmCore* core, const char* text, int32_t length = -1,
        int32_t width = kWidthAuto, bool isStatic = false);
    // A short 8-bit text (seven-bit when sevenBit: every unit below 0x80)
    // copied into the string's own allocation, so that making it takes one
    // allocation; texts over kMaxCompactLength units become dynamic.
    static constexpr int32_t kMaxCompactLength = 64;
    static String* createCompactLatin1(TvmCore* core, const char* text, int32_t length, bool sevenBit);
    // A new string of length units (length > 0) of width whose units the
    // caller writes at unitsToFill() before anything else allocates (a
    // builder that has measured its text): 8-bit ones of up to
    // kMaxCompactLength units in one allocation, as createCompactLatin1
    // makes them, the rest dynamic. Never a canonical string: one-unit
    // texts below 0x80 are the caller's to hand out. sevenBit is honoured
    // for width 0 only.
    static String* createUnitsToFill(TvmCore* core, int32_t length, int32_t width, bool sevenBit);
    // The characters of a string createUnitsToFill has just made.
    void* unitsToFill() const { return reinterpret_cast<void*>(m_buffer); }
    // The units [start, start + length) of source as a dependent string on
    // the source's master (on source itself when it is no dependent),
    // seven-bit when source is. The caller has checked the bounds (length
    // of at least 1, and less than the source's) and hands out the
    // canonical one-unit strings itself; substring's checks and choices are
    // skipped, its result is the same.
    static String* cutOf(String* source, int32_t start, int32_t length)
    {
        String* owner = source;
        if (source->isDependent()) {
            owner = source->master();
            start += int32_t(source->m_buffer >> source->width());
        }
        return makeDependent(owner, start, length, source->isSevenBit());
    }
    // From UTF-16 units (length < 0: zero-terminated). Null when width 0 is
    // required but a unit needs 16 bits, or when strict refuses a high
    // surrogate without its low half.
    static String* createUTF16(TvmCore* core, const char16_t* units, int32_t length = -1,
        int32_t width = kWidthAuto, bool isStatic = false, bool strict = false);
    // From UTF-8 bytes (length < 0: NUL-terminated). Null when width 0 is
    // required but a character needs 16 bits, or when strict refuses the text.
    static String* createUTF8(TvmCore* core, const uint8_t* bytes, int32_t length = -1,
        int32_t width = kWidthAuto, bool isStatic = false, bool strict = false);
    // The same text as a new string of another core.
    String* copyToCore(TvmCore* core) const;

    // --- Access -----------------------------------------------------------

    int32_t length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    bool isWide() const { return (m_flags & kWideFlag) != 0; }
    int32_t width() const { return int32_t(m_flags & kWideFlag); }
    uint32_t kind() const { return m_flags & kKindMask; }
    bool isDynamic() const { return kind() == kDynamicKind; }
    bool isStatic() const { return kind() == kStaticKind; }
    bool isDependent() const { return kind() == kDependentKind; }
    bool isSevenBit() const { return (m_flags & kSevenBitFlag) != 0; }
    bool isInterned() const { return (m_flags & kInternedFlag) != 0; }
    void setInterned() { m_flags |= kInternedFlag; }
    // Only for 8-bit strings found to hold no unit from 0x80.
    void setSevenBit() { m_flags |= kSevenBitFlag; }
    uint32_t flags() const { return m_flags; }
    int32_t spareCapacity() const { return int32_t(m_flags >> kSpareShift); }
    // The master of a dependent string, else null.
    String* master() const { return isDependent() ? reinterpret_cast<String*>(m_second) : nullptr; }

    // Address of the first character (invariant 1).
    const void* chars() const
    {
        if (isDependent()) [[unlikely]]
            return static_cast<const uint8_t*>(master()->chars()) + m_buffer;
        return reinterpret_cast<const void*>(m_buffer);
    }
    TextView view() const { return { chars(), m_length, isWide() }; }
    // The caller guarantees 0 <= index < length.
    uint32_t charCodeAt(int32_t index) const { return view().at(index); }

    Atom toAtom() const { return pointerToAtom(this, kStringKind); }
    static String* fromAtom(Atom a) { return atomPointer<String>(a); }

    // --- Comparison -------------------------------------------------------

    bool equals(const String* other) const
    {
        return other == this || (other->m_length == m_length && textEquals(view(), other->view()));
    }
    static bool equalsNullable(const String* a, const String* b)
    {
        if (!a || !b)
            return a == b;
        return a->equals(b);
    }
    bool equalsLatin1(const char* text, int32_t length = -1) const;
    bool equalsUTF16(const char16_t* units, int32_t count) const;
    int32_t compareRegion(const String* other, int32_t start = 0, int32_t limit = 0) const;
    bool matchesLatin1(const char* text, int32_t n, int32_t position) const;
    bool matchesLatin1IgnoreCase(const char* text, int32_t n, int32_t position) const;

    int32_t hashCode() const { return textHash(view()); }
    static int32_t hashLatin1(const char* text, int32_t length);
    static int32_t hashUTF16(const char16_t* units, int32_t count) { return hashUnits(units, count); }
    static int32_t hashUint(uint32_t value) { return hashUintDigits(value); }

    int32_t indexOf(const String* needle, int32_t start = 0) const;
    int32_t lastIndexOf(const String* needle, int32_t start = INT32_MAX) const;
    // Chosen over the natives' Number forms below for integer positions.
    int32_t indexOf(String* needle, int32_t start = 0) const
    {
        return indexOf(static_cast<const String*>(needle), start);
    }
    int32_t lastIndexOf(String* needle, int32_t start = INT32_MAX) const
    {
        return lastIndexOf(static_cast<const String*>(needle), start);
    }
    int32_t indexOfLatin1(const char* text, int32_t n, int32_t start, int32_t end) const;
    int32_t indexOfCharCode(uint32_t code, int32_t start, int32_t end) const;

    // Canonical array index (0 to 4294967294): true and the value. Caches
    // the answer in the flags (only failures on dependent strings).
    bool toArrayIndex(uint32_t& out);
    // The integer atom of a canonical integer below 2^28, else 0. Cached.
    Atom toIntAtom();
    bool isWhitespace() const { return textIsWhitespace(view()); }
    // The Number value of the text (the script's text-to-number conversion).
    double toNumber() const;

    // --- Derivation -------------------------------------------------------

    String* substring(int32_t start, int32_t end);
    String* substr(int32_t start, int32_t count);
    String* slice(int32_t start, int32_t end);
    // Appends count units of `width` from right's characters when right is
    // given, else from chars. Writes in place when no other string can see
    // the room after left's end; otherwise copies with room to grow.
    static String* concatChars(
        String* left, const String* right, const void* chars, int32_t count, int32_t width);
    static String* concatStrings(String* left, String* right);
    static String* appendString(String* left, const String* right);
    String* toUpperCase() { return changeCase(true); }
    String* toLowerCase() { return changeCase(false); }

    // --- The String class's instance natives (StringNatives.cpp) ------------
    // Script positions: the int forms take them as given, the Number forms
    // convert NaN to 0 and truncate first. Null needles find nothing.

    int32_t getLength() const { return m_length; }
    int32_t _indexOf(String* s, int32_t i) const { return indexOf(s, i); }
    int32_t indexOf(String* s, double i) const;
    int32_t _lastIndexOf(String* s, int32_t i) const { return lastIndexOf(s, i); }
    int32_t lastIndexOf(String* s, double i) const;
    String* charAt(double i);
    double charCodeAt(double i) const;
    int32_t localeCompare(Atom other);
    String* _slice(int32_t start, int32_t end) { return slice(start, end); }
    String* slice(double start, double end);
    String* _substring(int32_t start, int32_t end);
    String* substring(double start, double end);
    String* _substr(int32_t start, int32_t length);
    String* substr(double start, double length);

    // --- Storage management -----------------------------------------------

    // Copies the characters into a new owned buffer (static or dependent to
    // dynamic); length, width and the other flags stay.
    void makeDynamic();
    // Dependent strings, and static ones whose characters lie in
    // [start, start + length), become dynamic: the memory is about to go.
    void makeIndependentIfIn(const void* start, size_t length);
    // A dependent string much shorter than its master becomes dynamic, so
    // that keeping it does not keep the master.
    void detachIfSmall();

    size_t memorySize() const;
    ~String() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    TvmCore* core() const;

private:
    String(const void* buffer, int32_t length, uint32_t flags);
    // A dependent string at offsetBytes into master's characters; master
    // is retained once.
    String(String* master, uintptr_t offsetBytes, int32_t length, uint32_t flags);
    // A dependent string on master. sevenBit must hold for the new string's
    // own units: the master's bit says nothing about units past its end.
    static String* makeDependent(String* master, int32_t startUnits, int32_t length, bool sevenBit);
    // The core's empty string, or its one-character string for a unit below
    // 0x80, when the result of a creation is one of those; else null.
    static String* canonicalFor(TvmCore* core, int32_t length, uint32_t firstUnit);
    String* changeCase(bool upper);
    void setSpare(int64_t spare);
    bool parseIndex(uint32_t maximum, uint32_t& value) const;
    void storeBuffer(const void* buffer);
    // Whether the characters lie in this string's own allocation.
    bool hasCompactText() const { return isStatic() && m_buffer == reinterpret_cast<uintptr_t>(this + 1); }

    // Address (dynamic, static) or byte offset into the master's characters
    // (dependent).
    uintptr_t m_buffer = 0;
    // Dependent: the master (a counted reference). Otherwise the cached
    // parse result when bit 7 or 8 is set, else 0.
    uintptr_t m_second = 0;
    int32_t m_length = 0;
    uint32_t m_flags = 0;
};

} // namespace tvmplus
