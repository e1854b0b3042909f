// platform/ios/CharacterSets.cpp
#include "platform/ios/CharacterSets.h"

#include "platform/ios/CodePage1252Table.h"
#include "platform/ios/MacRomanTable.h"

#include <unordered_map>

namespace {

struct NamedSet {
    const char* name;
    int id;
};

// Searched from the top by characterSetOfName. Several names may share an id; "unicode" and
// "utf-16" without a byte order both mean little-endian.
constexpr NamedSet kNames[] = {
    { "utf-8", kCharSetUtf8 },
    { "utf8", kCharSetUtf8 },
    { "unicode", kCharSetUtf16LittleEndian },
    { "utf-16", kCharSetUtf16LittleEndian },
    { "utf-16le", kCharSetUtf16LittleEndian },
    { "unicodefffe", kCharSetUtf16BigEndian },
    { "utf-16be", kCharSetUtf16BigEndian },
    { "windows-1252", kCharSetCodePage1252 },
    { "cp1252", kCharSetCodePage1252 },
    { "macintosh", kCharSetMacRoman },
    { "x-mac-roman", kCharSetMacRoman },
    { "iso-8859-1", kCharSetLatin1 },
    { "latin1", kCharSetLatin1 },
};

bool equalsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // The loop stops where the shorter text ends, so this holds only when both have ended: "utf"
    // does not match "utf8".
    return *a == *b;
}

// Bytes below 0x80 are ASCII in each of these sets. Above that, Latin-1 maps a byte to the unit of
// the same value, Mac Roman looks up all 128 bytes, and code page 1252 needs its table only for
// 0x80 to 0x9F, being equal to Latin-1 from 0xA0 on.
char16_t byteToUnit(int id, uint8_t byte)
{
    if (byte < 0x80 || id == kCharSetLatin1)
        return byte;
    if (id == kCharSetMacRoman)
        return kMacRomanUpperHalf[byte - 0x80];
    return byte < 0xA0 ? kCodePage1252Controls[byte - 0x80] : char16_t(byte);
}

// The byte of a unit in a single-byte set; '?' when it has none.
char unitToByte(int id, char16_t unit)
{
    if (unit < 0x80)
        return char(unit);
    if (id == kCharSetLatin1)
        return unit < 0x100 ? char(unit) : '?';
    // The part of code page 1252 that equals Latin-1 is settled here, since its table covers only
    // the 32 bytes below 0xA0.
    if (id == kCharSetCodePage1252 && unit >= 0xA0 && unit < 0x100)
        return char(unit);
    const char16_t* table = id == kCharSetMacRoman ? kMacRomanUpperHalf : kCodePage1252Controls;
    // Must match the length of the table chosen above. A match at index 5 gives the byte 0x85.
    const int size = id == kCharSetMacRoman ? 128 : 32;
    for (int i = 0; i < size; ++i)
        if (table[i] == unit)
            return char(0x80 + i);
    return '?';
}

} // namespace

// A null or unknown name falls back to UTF-8, so a caller cannot tell it from a real match;
// CharsetTable reports -1 instead.
int characterSetOfName(const char* name)
{
    if (!name)
        return kCharSetUtf8;
    for (const NamedSet& entry : kNames)
        if (equalsIgnoringAsciiCase(name, entry.name))
            return entry.id;
    return kCharSetUtf8;
}

bool isUtf16CharacterSet(int id)
{
    return id == kCharSetUtf16BigEndian || id == kCharSetUtf16LittleEndian;
}

// Writes to out without checking its size and adds no terminator. The caller provides room for
// length units, or for length / 2 with UTF-16, and uses the returned count. Decoding ends early at
// the first zero unit or byte.
int32_t decodeCharacterSet(int id, const uint8_t* bytes, uint32_t length, char16_t* out)
{
    int32_t count = 0;
    if (isUtf16CharacterSet(id)) {
        const bool big = id == kCharSetUtf16BigEndian;
        // Written as i + 1 < length because length - 1 would wrap around for an unsigned 0. An odd
        // last byte is ignored: 5 bytes give 2 units.
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            // The bytes 0x41 0x00 give 0x0041 in little-endian order and 0x4100 in big-endian
            // order. The id alone decides; a byte order mark is passed on as an ordinary unit.
            const char16_t unit
                = big ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]);
            if (unit == 0)
                break;
            out[count++] = unit;
        }
        return count;
    }
    for (uint32_t i = 0; i < length && bytes[i]; ++i)
        out[count++] = byteToUnit(id, bytes[i]);
    return count;
}

// Appends to out without clearing it. The count alone ends the loop, so zero units are written
// too, whereas decoding stops at them. In a single-byte set each unit gives one byte, so a
// surrogate pair becomes two '?'.
void encodeCharacterSet(int id, const char16_t* units, int32_t count, std::string& out)
{
    if (isUtf16CharacterSet(id)) {
        const bool big = id == kCharSetUtf16BigEndian;
        for (int32_t i = 0; i < count; ++i) {
            const char high = char(units[i] >> 8);
            const char low = char(units[i] & 0xFF);
            out.push_back(big ? high : low);
            out.push_back(big ? low : high);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        out.push_back(unitToByte(id, units[i]));
}

namespace {

struct CodePageNames {
    int codePage;
    const char* names; // separated by blanks
};

constexpr CodePageNames kCodePageNames[] = {
#include "platform/ios/CharsetNames.inc"
};

std::string lowerCase(const char* text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

} // namespace

// The two directions of one list: each name to its code page, and each code page to the name
// listed first for it.
struct CharsetTable::Names {
    std::unordered_map<std::string, int> codePages;
    std::unordered_map<int, std::string> firstNames;
};

CharsetTable::CharsetTable()
{
    // The table never changes, so every CharsetTable shares one.
    static const std::shared_ptr<const Names> shared = [] {
        auto names = std::make_shared<Names>();
        for (const CodePageNames& entry : kCodePageNames) {
            std::string list = entry.names;
            for (size_t start = 0; start < list.size();) {
                size_t end = list.find(' ', start);
                if (end == std::string::npos)
                    end = list.size();
                const std::string name = list.substr(start, end - start);
                names->codePages[name] = entry.codePage;
                // emplace keeps an existing entry, so the first name of a code page stays, while
                // the assignment above lets a later listing of the same name win.
                names->firstNames.emplace(entry.codePage, name);
                start = end + 1;
            }
        }
        return std::shared_ptr<const Names>(names);
    }();
    m_names = shared;
}

int CharsetTable::codePageForName(const char* name) const
{
    if (!name)
        return -1;
    // Only the name asked for is put in lower case; the keys are stored as listed, so a listed
    // name has to be in lower case to be found.
    const auto found = m_names->codePages.find(lowerCase(name));
    return found == m_names->codePages.end() ? -1 : found->second;
}

// The text belongs to the shared table and not to this object, so the pointer outlives the
// CharsetTable it came from. Null means that the code page has no name.
const char* CharsetTable::nameForCodePage(int codePage) const
{
    const auto found = m_names->firstNames.find(codePage);
    return found == m_names->firstNames.end() ? nullptr : found->second.c_str();
}
