// text/classic/base/HostCodePage.cpp
#include "text/classic/base/HostCodePage.h"

#include <atomic>

namespace {

// A single process-wide page number feeds the queries that take no page argument, so a new value
// counts from their next call. Relaxed order keeps each access whole but orders no other memory.
std::atomic<int> s_hostCodePage { 0 };

} // namespace

int hostCodePage()
{
    return s_hostCodePage.load(std::memory_order_relaxed);
}

void setHostCodePage(int codePage)
{
    s_hostCodePage.store(codePage, std::memory_order_relaxed);
}

bool isDoubleByteCodePage(int codePage)
{
    return codePage == 1 || codePage == 2 || codePage == 3 || codePage == 25;
}

bool isLeadByteForCodePage(uint8_t byte, int codePage)
{
    switch (codePage) {
    case 1:
        // Bytes 0xA0 to 0xDF stand alone on this page: 0xB1 is a whole character here, yet leads a
        // pair on page 2.
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 2:
        return byte >= 0xA1 && byte <= 0xF9;
    case 3:
    case 25:
        return byte >= 0xA1 && byte <= 0xFE;
    default:
        return false;
    }
}

bool isDoubleByteCodePage()
{
    return isDoubleByteCodePage(hostCodePage());
}

bool isDoubleByteLeadByte(uint8_t byte)
{
    // Read once, so both tests judge the same page even if another thread sets it in between.
    const int codePage = hostCodePage();
    return isDoubleByteCodePage(codePage) && isLeadByteForCodePage(byte, codePage);
}
