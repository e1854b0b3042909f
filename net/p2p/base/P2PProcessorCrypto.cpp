// net/p2p/base/P2PProcessorCrypto.cpp
#include "net/p2p/base/P2PProcessorCrypto.h"

namespace p2p {

namespace {

bool g_allowed = true;

} // namespace

bool p2pProcessorHasAes()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("aes") && __builtin_cpu_supports("ssse3");
    return g_allowed && has;
#else
    return false;
#endif
}

bool p2pProcessorHasSha()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
    return g_allowed && has;
#else
    return false;
#endif
}

void p2pAllowProcessorCrypto(bool allowed)
{
    g_allowed = allowed;
}

} // namespace p2p
