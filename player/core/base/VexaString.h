// player/core/base/VexaString.h
//
// VexaString: the player's growable 8-bit string, for text built, compared
// or scanned outside the script VM (URLs, headers, paths, configuration and
// log text, legacy script text). Text is bytes: nothing here decodes UTF-8,
// and case folding touches ASCII letters only. Memory comes from systemAlloc;
// an impossible size ends in the heap's too-large abort, so no routine here
// reports an allocation failure.
//
// A string is in one of three states:
//  - no buffer: buffer null, length 0 (capacity 0, or the capacity that
//    initWithCapacity(0) recorded);
//  - shared empty: buffer is the process-wide static one-byte empty text,
//    length 0, capacity 1; that byte is never written and never freed;
//  - owned: buffer is a zero-filled block of capacity bytes from systemAlloc,
//    buffer[length] is 0 and length < capacity.
// Every path that frees a buffer first checks that it is owned.
//
// The C-string routines that go with the class are its static members; they
// accept null wherever they take a C string, with the results stated beside
// each. C strings they return are the caller's, freed with VHgc::systemFree.
#pragma once

#include <cstdarg>
#include <cstdint>

class VexaString {
public:
    VexaString() = default;
    explicit VexaString(const char* text);
    VexaString(const VexaString& other);
    ~VexaString();

    VexaString& operator=(const VexaString& other);
    VexaString& operator=(const char* text);

    // Length 0 and the given capacity: 0 leaves no buffer, otherwise a
    // zero-filled block of exactly capacity bytes; negative aborts.
    void initWithCapacity(int32_t capacity);
    // The bytes of text before its first NUL, at most max of them (-1: no
    // limit). No bytes give the shared empty text.
    void setChars(const char* text, int32_t max);
    void assign(const VexaString& other);
    // Frees an owned buffer; no buffer afterwards.
    void clear();

    const char* c_str() const { return m_buffer; }
    int32_t length() const { return m_length; }
    int32_t capacity() const { return m_capacity; }
    bool hasBuffer() const { return m_buffer != nullptr; }
    bool isSharedEmpty() const;

    // --- Appending (each keeps the terminator) ---------------------------------
    void appendChar(int c); // the low 8 bits
    void append(const char* text); // null appends nothing
    void appendN(const char* text, int32_t n); // at most n bytes of text
    // Radix 2..36, lower-case letters; a negative value is signed in radix
    // 10 and read as its unsigned 64-bit pattern in any other radix.
    void appendInteger(int64_t value, int radix);
    // Decimal, preceded by zeros up to width (before a minus sign).
    void appendZeroPadded(int32_t value, int32_t width);
    // The text of numberToNewCString.
    void appendNumber(double value);
    void appendThreeChars(const char* code);
    void appendHexByte(uint8_t byte);
    // Letters and digits as they are, a space as '+' when spaceAsPlus, every
    // other byte as '%' and two upper-case hexadecimal digits. From version 6
    // with convert, UTF-8 text is first converted to the host's code page.
    void appendUrlEscaped(const char* text, int movieVersion, bool spaceAsPlus, bool convert);
    // The player's small format engine: %% %2 %3 %b %c %d %f %p %s %x; any
    // other byte after '%' is dropped with it. No widths, flags or precisions.
    void appendFormat(const char* format, ...);
    void appendFormatList(const char* format, va_list arguments);
    // Clears, then appends.
    void format(const char* format, ...);

    // --- Editing and access ------------------------------------------------------
    void truncate(uint32_t n);
    void toUpperCaseInPlace();
    void toLowerCaseInPlace();
    // Bytes start..end inclusive (end -1: the last byte); no buffer unless
    // 0 <= start <= end < length.
    VexaString substring(int32_t start, int32_t end) const;
    // The byte read as signed; NaN outside the text.
    double charCodeAt(int32_t index) const;

    // --- Comparison ----------------------------------------------------------------
    // A string with no buffer equals only another without one (not the
    // shared empty text).
    bool operator==(const VexaString& other) const;
    bool equals(const char* text) const;
    // The order of the player's sorted maps; no buffer orders as the empty
    // text.
    bool operator<(const VexaString& other) const;

    // --- C-string routines ------------------------------------------------------------
    // Null compares as the empty text.
    static int compareNoCase(const char* a, const char* b);
    static int compareNoCaseN(const char* a, const char* b, uint32_t n);
    static bool stringsEqualNoCase(const char* a, const char* b);
    static bool stringsEqual(const char* a, const char* b, bool caseSensitive);
    // The position just after prefix when subject begins with it; else null.
    static const char* stripPrefix(const char* subject, const char* prefix);
    static const char* stripPrefixNoCase(const char* subject, const char* prefix);
    static const char* matchPrefixAfterSpace(const char* subject, const char* prefix);
    static const char16_t* stripPrefix16(const char16_t* subject, const char* prefix);
    static const char16_t* stripPrefixNoCase16(const char16_t* subject, const char* prefix);
    static const char* skipLeadingSpace(const char* s);
    static const char* skipLeadingSlashes(const char* s); // at most two
    static const char* findChar(const char* s, int c);
    static int32_t indexOfChar(const char* s, int c);
    static const char* findLastChar(const char* s, int c);
    static const char* findSubstring(const char* s, const char* needle);
    static const char* findSubstringNoCase(const char* s, const char* needle);
    // Optional '-', then decimal digits up to the first other byte, wrapping
    // at 32 bits; 0 for null or no digits.
    static int32_t toInteger(const char* s);
    static int32_t toIntegerN(const char* s, uint32_t n);
    static int32_t toInteger16(const char16_t* s);
    static char* duplicateCString(const char* s);
    // A block of n + 1 bytes: the bytes of s before its NUL, at most n, then
    // zeros.
    static char* duplicateCStringN(const char* s, int32_t n);
    static char* concatToNewCString(const char* a, const char* b);
    static char hexDigitUpper(uint32_t v);
    static int hexCharValue(int c);
    static bool isHexDigit(int c);
    // 0 when c1 is not a hexadecimal digit, 1 when c2 is not, 2 with the
    // byte stored at out.
    static int decodeHexPair(int c1, int c2, uint8_t* out);

private:
    void appendSlow(const char* text, int32_t n);
    void growForChar();
    void reallocate(int64_t newCapacity);
    void freeBuffer();

    char* m_buffer = nullptr;
    int32_t m_length = 0;
    int32_t m_capacity = 0;
};

// The host's conversion of UTF-8 text to its 8-bit code page: a new text
// (freed with VHgc::systemFree), or null when there is nothing to convert.
// The host layer registers it at start-up; without one, text is escaped as
// it is.
using ToPlatformEncodingCopy = char* (*)(const char* utf8);
void setToPlatformEncodingCopy(ToPlatformEncodingCopy convert);
char* toPlatformEncodingCopy(const char* utf8);
// The other way: text in the host's 8-bit code page as a new UTF-8 text
// (freed with VHgc::systemFree); null when no host layer registered one.
using FromPlatformEncodingCopy = char* (*)(const char* bytes);
void setFromPlatformEncodingCopy(FromPlatformEncodingCopy convert);
char* fromPlatformEncodingCopy(const char* bytes);
