// platform/ios/CharacterSets.h
//
// The host's table of character sets by name (the names script code gives
// readMultiByte and writeMultiByte) and the conversions of its single-byte
// and 16-bit sets between bytes and UTF-16. Names compare without regard
// to ASCII case. Id 0 is UTF-8, which an unknown name also gives, since
// UTF-8 is this host's own text encoding; its conversions are the VM's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum CharacterSet : int {
    kCharSetUtf8 = 0,
    kCharSetUtf16BigEndian = 1,
    kCharSetUtf16LittleEndian = 2,
    kCharSetCodePage1252 = 3,
    kCharSetMacRoman = 4,
    kCharSetLatin1 = 7,
};

// The id of a name; 0 for null or an unknown name.
int characterSetOfName(const char* name);
bool isUtf16CharacterSet(int id);

// The units of length bytes of a set other than UTF-8, up to the first
// zero byte (zero unit for the 16-bit sets; an odd last byte is dropped).
// out holds at least length units; answers the number written.
int32_t decodeCharacterSet(int id, const uint8_t* bytes, uint32_t length, char16_t* out);
// Appends the bytes of count units in a set other than UTF-8: 16-bit sets
// unit by unit in their byte order, single-byte sets with '?' for what they
// cannot show.
void encodeCharacterSet(int id, const char16_t* units, int32_t count, std::string& out);

// CharsetTable: character-set names (in lower case) to Windows code pages,
// the names script code and HTTP headers give for text of a code page.
// Built once by the player's process globals; lookups ignore ASCII case.
class CharsetTable {
public:
    CharsetTable();
    // -1 for null or an unknown name.
    int codePageForName(const char* name) const;
    // One of the code page's names; null when it has none.
    const char* nameForCodePage(int codePage) const;

private:
    struct Names;
    std::shared_ptr<const Names> m_names;
};
