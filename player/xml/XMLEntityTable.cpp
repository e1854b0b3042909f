// player/xml/XMLEntityTable.cpp
#include "player/xml/XMLEntityTable.h"

#include "player/core/base/VexaString.h"

#include <cstring>

const XMLEntityTable& XMLEntityTable::player()
{
    static const XMLEntityTable table("&amp\0\"quot\0'apos\0<lt\0>gt\0\xA0nbsp\0");
    return table;
}

int XMLEntityTable::valueOf(const char* name, size_t length) const
{
    for (const char* entry = m_entries; *entry;) {
        const char* entryName = entry + 1;
        const size_t entryLength = std::strlen(entryName);
        if (entryLength == length && VexaString::compareNoCaseN(entryName, name, uint32_t(length)) == 0)
            return static_cast<unsigned char>(*entry);
        entry = entryName + entryLength + 1;
    }
    return -1;
}
