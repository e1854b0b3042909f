// runtime/vm/core/HardeningCookies.cpp
#include "runtime/vm/core/HardeningCookies.h"

#include <cstdlib>
#include <cstring>

#include "runtime/gc/platform/PlatformServices.h"

namespace tvmplus {

namespace {

alignas(64) uint8_t g_cookiePage[kRandomCookiePageSize];

} // namespace

uint64_t g_bufferCookie;
uint32_t g_listLengthCookie;

void initRandomCookies()
{
    initRandomCookiesFrom(readRandomBytes);
}

void initRandomCookiesFrom(RandomBytesReader reader)
{
    // Must come before the copies: a failed read ends the process, so no cookie is ever taken from
    // a partly filled page.
    if (!reader(g_cookiePage, sizeof g_cookiePage))
        abort();
    // The list cookie takes bytes 0 to 3 and the buffer cookie bytes 8 to 15, so the two share no
    // random bytes.
    std::memcpy(&g_listLengthCookie, g_cookiePage, sizeof g_listLengthCookie);
    std::memcpy(&g_bufferCookie, g_cookiePage + 8, sizeof g_bufferCookie);
}

const uint8_t* randomCookiePage()
{
    return g_cookiePage;
}
uint32_t listLengthCookie()
{
    return g_listLengthCookie;
}

void crashOnCorruptBuffer()
{
    __builtin_trap();
}

} // namespace tvmplus
