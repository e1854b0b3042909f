// runtime/vm/core/HardeningCookies.h
//
// Process-wide random cookies that guarded lengths and buffer pointers are
// XORed with, so that memory corruption which overwrites a guarded value is
// noticed instead of trusted. They are read from the system's random source
// once, at process start, before any VM exists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvmplus {

inline constexpr size_t kRandomCookiePageSize = 4096;

// Fills the cookie page from the system's random source. Stops the process
// at once when the source delivers fewer bytes: cookies that an attacker can
// predict would protect nothing.
void initRandomCookies();

// The same from a given source; the test hook for the above.
using RandomBytesReader = bool (*)(void* buffer, size_t length);
void initRandomCookiesFrom(RandomBytesReader reader);

// The 4096 random bytes.
const uint8_t* randomCookiePage();
// The cookie of the guarded list lengths: the page's first 32-bit word.
uint32_t listLengthCookie();
// The same word, read inline by the lists on every access; written once,
// at process start.
extern uint32_t g_listLengthCookie;
// The cookie of other hardened buffers: the page's second 64-bit word.
// The cookie of byte-store buffer references, read inline on every
// access to a store's bytes; written once, at process start.
extern uint64_t g_bufferCookie;
inline uint64_t bufferCookie()
{
    return g_bufferCookie;
}

// The one stop for a guarded value found corrupted (a byte store's fields,
// the domain-memory range): the process ends at once, reporting nothing and
// unwinding nothing, so no read or write through a forged value happens.
[[noreturn, gnu::noinline]] void crashOnCorruptBuffer();

} // namespace tvmplus
