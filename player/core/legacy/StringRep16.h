// player/core/legacy/StringRep16.h
//
// StringRep16: the immutable UTF-16 text of the older script generation and
// of the player's legacy objects, allocated on the player's collector with
// its units right after the object (a terminating 0 unit included).
//
// Concatenation is constant time: a node keeps its left part and only the
// right part's units (a left-leaning rope). The first read flattens it into
// one buffer from the collector and drops the left link, so later reads are
// direct. The text never changes; only its representation does.
//
// codePage remembers that the text came from a movie below version 6, whose
// strings follow the legacy 8-bit code-page rules.
//
// Interned strings (the player's string table) are names: equal texts are
// one object. Every interned string points at its case-folded twin, the
// interned string of the same text with its letters folded (itself when the
// text is already folded), so name tables hash the twin and serve both case
// sensitivities. An interned decimal integer carries its value, which the
// legacy arrays read as the element index the name stands for.
#pragma once

#include "runtime/gc/GCObject.h"

#include <cstdint>
#include <string_view>

class CorePlayer;

namespace tvmplus {
class String;
}

class StringRep16 : public VHgc::GCObject {
public:
    // A copy of at most max units, stopping at a 0 unit.
    static StringRep16* fromChars(VHgc::GC* gc, const char16_t* units, int32_t max, bool codePage);
    // UTF-8 from version 6 on; below it the legacy double-byte code page of
    // the host. Null or empty gives the player's shared empty string.
    static StringRep16* fromCString(CorePlayer* player, const char* text, int version);
    // Zero-terminated units, or count units.
    static StringRep16* fromUtf16(CorePlayer* player, const char16_t* units, int version);
    static StringRep16* fromUtf16N(CorePlayer* player, const char16_t* units, int32_t count, int version);
    // The UTF-16 form of a script String (never code page); null or empty
    // gives the shared empty string.
    static StringRep16* fromString(CorePlayer* player, const tvmplus::String* string);

    // The whole text, zero-terminated; flattens a concatenation first.
    const char16_t* getChars() const
    {
        if (m_left) [[unlikely]]
            const_cast<StringRep16*>(this)->flatten();
        return m_chars;
    }
    // A concatenation of left and right (either may be empty), in constant
    // time; a length past 32 bits gives an empty node.
    static StringRep16* concat(CorePlayer* player, StringRep16* left, StringRep16* right);
    // handle receives left + other: a new node when both have text, other
    // when only it has, else handle is unchanged.
    static void append(CorePlayer* player, StringRep16*& handle, StringRep16* other);
    void flatten();
    // Whether the string is a concatenation not yet read.
    bool isConcatenation() const { return m_left != nullptr; }
    // 0 when equal, else a signed difference of the first unequal units, or
    // 1 when the texts cannot be compared: the code-page flags differ and
    // either text has a unit of 128 or more.
    static int32_t compare(const StringRep16* a, const StringRep16* b);
    // The same rules against a terminated UTF-16 text whose code-page flag
    // is unitsCodePage: null text gives -1, the string's own buffer 0.
    int32_t compareWithChars(const char16_t* units, bool unitsCodePage) const;
    int32_t length() const { return m_length; }
    bool isCodePage() const { return m_codePage; }
    bool isInterned() const { return m_interned; }
    // The case-folded twin of an interned string; null for other strings.
    StringRep16* lowerForm() const { return m_lowerForm; }
    bool hasIndex() const { return m_hasIndex; }
    int32_t indexValue() const { return m_index; }

    // New zero-terminated 8-bit copies, null for the empty string; release
    // with std::free. toMultiByte keeps code-page texts in their 8-bit form.
    char* toUtf8() const;
    // The UTF-8 form, made on first use and kept with the string.
    std::string_view utf8() const;
    char* toMultiByte() const;
    // The unit at index as a number: NaN below 0; at or past the end 0 for a
    // code-page string, NaN otherwise.
    double charCodeAtIndex(int32_t index) const;
    bool equalsUnits(const char16_t* units, int32_t count) const;
    // Whether the text equals the ASCII text.
    bool equalsAscii(const char* text) const;
    bool startsWithAscii(const char* prefix) const;

    // --- Regions and derived strings (StringRep16Regions.cpp) ---------------------------
    // count units of source from index (both within the source), with its
    // code-page flag.
    static StringRep16* substringOf(const StringRep16* source, int32_t index, int32_t count);
    // [start, end) of handle's string, end -1 or past the length meaning the
    // length; the shared empty string when the range holds nothing.
    static StringRep16* substring(CorePlayer* player, const StringRep16* string, int32_t start, int32_t end);
    // Whether [start, end) (end -1: the length) holds other's text; a range
    // past the text or empty matches only an empty other. Code-page texts
    // compare by the rules of compare.
    static bool regionEquals(const StringRep16* string, int32_t start, int32_t end, const StringRep16* other);
    // The distance from start to the first unit equal to unit, -1 when none;
    // the last unit of the text never counts ('a:' for ':' gives -1).
    static int32_t indexOfCharAfter(const StringRep16* string, char16_t unit, int32_t start);
    // New strings with the same code-page flag: ASCII letters change up to
    // the first unit of 128 or more, every unit from there by the Unicode
    // case mapping.
    StringRep16* toLowerCaseCopy() const;
    StringRep16* toUpperCaseCopy() const;

private:
    friend class CorePlayer;
    StringRep16(int32_t length, bool codePage)
        : m_chars(units())
        , m_length(length)
        , m_codePage(codePage)
    {
    }
    char16_t* units() { return reinterpret_cast<char16_t*>(this + 1); }
    void cacheUtf8();
    // count units, 0 units included, and a terminator.
    static StringRep16* copyUnits(VHgc::GC* gc, const char16_t* units, int32_t count, bool codePage);

    // Collector pointers: the units (this node's own part for a
    // concatenation; the inline units after the object, or a flattened
    // buffer) and the left part.
    const char16_t* m_chars;
    StringRep16* m_left = nullptr;
    StringRep16* m_lowerForm = nullptr;
    int32_t m_length;
    int32_t m_index = 0;
    bool m_codePage;
    bool m_interned = false;
    bool m_hasIndex = false;
    // The UTF-8 form, made by the first toUtf8 (collector memory without
    // pointers, so it goes with the string and needs no destructor).
    char* m_utf8 = nullptr;
    int32_t m_utf8Length = 0;
};
