// net/mediaserver/p2p/NetGroupCalls.cpp
#include "net/mediaserver/p2p/NetGroupCalls.h"

#include "net/mediaserver/p2p/BytesToHex.h"
#include "net/p2p/base/P2PSha256.h"

#include <cstring>

// Maps between the texts scripts use and the integers the library uses, and names messages by
// digest. The functions keep no state, so the order of calls does not matter. Text going in is
// matched exactly, with -1 or false for a mismatch, while an unmapped number coming out becomes
// "error".
std::string netGroupMessageId(const uint8_t* bytes, size_t length)
{
    uint8_t digest[p2p::P2PSha256::kDigestBytes] = {};
    p2p::P2PSha256::digest(bytes, uint32_t(length), digest);
    return bytesToHex(digest, sizeof digest);
}

namespace {

// Exact, case-sensitive matches only: a peer that sends "NextIncreasing"
// means something this group does not do, and guessing could flood every
// neighbour.
bool same(const char* text, const char* name)
{
    // The null test comes first because strcmp on a null pointer is undefined; null thus matches
    // no name.
    return text && std::strcmp(text, name) == 0;
}

} // namespace

int32_t netGroupSendMode(const char* text)
{
    if (same(text, "nextIncreasing"))
        return 0;
    if (same(text, "nextDecreasing"))
        return 1;
    if (same(text, "allNeighbors"))
        return 2;
    return -1;
}

const char* netGroupSendResult(int32_t answer)
{
    if (answer == 0 || answer == 1)
        return "sent";
    if (answer == -1)
        return "no route";
    return "error";
}

bool netGroupReceiveMode(const char* text, bool* nearest)
{
    if (same(text, "exact"))
        *nearest = false;
    else if (same(text, "nearest"))
        *nearest = true;
    else
        return false;
    return true;
}

const char* netGroupReceiveModeText(bool nearest)
{
    return nearest ? "nearest" : "exact";
}

int32_t netGroupReplicationStrategy(const char* text)
{
    if (same(text, "lowestFirst"))
        return 0;
    if (same(text, "rarestFirst"))
        return 2;
    return -1;
}

const char* netGroupReplicationStrategyText(int32_t strategy)
{
    if (strategy == 0)
        return "lowestFirst";
    if (strategy == 2)
        return "rarestFirst";
    // Strategy 1 has no text here, so it reads as "error", as does the -1 that stands for no
    // group.
    return "error";
}

bool netGroupIsGroupSpecifier(const char* text)
{
    // The tests run left to right, so an empty text stops at its terminator and text[1] is not
    // read. "G" alone reads the terminator there and fails.
    return text && (text[0] == 'G' || text[0] == 'g') && text[1] == ':';
}
