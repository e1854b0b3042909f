// net/p2p/base/P2PProcessorCrypto.cpp
#include "net/p2p/base/P2PProcessorCrypto.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace p2p {

namespace {

// Reads the processor's feature bits once, on first need, and combines the kept result with this
// flag at each query, so the flag can be switched at any time.
bool g_allowed = true;

#if defined(__x86_64__)
// The feature bits themselves: not every compiler's builtin knows the SHA
// extensions by name.
struct Features {
    bool aes = false;
    bool sha = false;

    Features()
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // If the leaf is not supported, both features stay false.
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return;
        const bool ssse3 = c & (1u << 9);
        const bool sse41 = c & (1u << 19);
        aes = ssse3 && (c & (1u << 25));
        // This call overwrites the registers of leaf 1, so the SSSE3 and SSE4.1 bits must be taken
        // out before it.
        if (__get_cpuid_count(7, 0, &a, &b, &c, &d))
            sha = ssse3 && sse41 && (b & (1u << 29));
    }
};

const Features& features()
{
    static const Features found;
    return found;
}
#endif

} // namespace

bool p2pProcessorHasAes()
{
#if defined(__x86_64__)
    return g_allowed && features().aes;
#else
    return false;
#endif
}

bool p2pProcessorHasSha()
{
#if defined(__x86_64__)
    return g_allowed && features().sha;
#else
    return false;
#endif
}

void p2pAllowProcessorCrypto(bool allowed)
{
    g_allowed = allowed;
}

} // namespace p2p
