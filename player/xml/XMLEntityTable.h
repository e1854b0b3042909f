// player/xml/XMLEntityTable.h
//
// The named references the 8-bit tokenizer replaces: a byte sequence of
// entries, each one value byte followed by the entity's NUL-terminated name;
// a zero byte where an entry would start ends the table. The player keeps
// one for its lifetime (player()) and hands it to every getNext.
#pragma once

#include <cstddef>

class XMLEntityTable {
public:
    explicit constexpr XMLEntityTable(const char* entries)
        : m_entries(entries)
    {
    }

    // amp, quot, apos, lt, gt and nbsp (the byte 0xA0), in that order.
    static const XMLEntityTable& player();

    // The value byte of the first entry whose name equals the length bytes
    // at name without regard to ASCII case; -1 when there is none.
    int valueOf(const char* name, size_t length) const;

    const char* entries() const { return m_entries; }

private:
    const char* m_entries;
};
