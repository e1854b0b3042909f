// player/core/legacy/StringRep16.h
//
// StringRep16: the immutable UTF-16 text of the older script generation and
// of the player's legacy objects, allocated on the player's collector with
// its units right after the object (a terminating 0 unit included).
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

class CorePlayer;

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

    const char16_t* getChars() const { return reinterpret_cast<const char16_t*>(this + 1); }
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
    char* toMultiByte() const;
    // The unit at index as a number: NaN below 0; at or past the end 0 for a
    // code-page string, NaN otherwise.
    double charCodeAtIndex(int32_t index) const;
    bool equalsUnits(const char16_t* units, int32_t count) const;
    // Whether the text equals the ASCII text.
    bool equalsAscii(const char* text) const;
    bool startsWithAscii(const char* prefix) const;

private:
    friend class CorePlayer;
    StringRep16(int32_t length, bool codePage)
        : m_length(length)
        , m_codePage(codePage)
    {
    }
    char16_t* units() { return reinterpret_cast<char16_t*>(this + 1); }

    StringRep16* m_lowerForm = nullptr;
    int32_t m_length;
    int32_t m_index = 0;
    bool m_codePage;
    bool m_interned = false;
    bool m_hasIndex = false;
};
