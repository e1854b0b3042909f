// net/mediaserver/p2p/NetGroupCalls.h
//
// The texts a NetGroup's methods take and answer, and the message id of a
// posting. The dispatcher of the legacy NetGroup and the tests share them,
// so a mode or result text is spelt in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The id of a posted message: the SHA-256 of its serialised bytes as 64
// lower-case hex digits. A receiver computes the same id from the bytes it
// got, so both ends name one message alike.
std::string netGroupMessageId(const uint8_t* bytes, size_t length);

// "nextIncreasing" 0, "nextDecreasing" 1, "allNeighbors" 2; any other text
// (a case variant included) or null is -1, which sends nothing.
int32_t netGroupSendMode(const char* text);

// The library's answer to a routed or neighbour send: 0 and 1 "sent", -1
// "no route", anything else "error".
const char* netGroupSendResult(int32_t answer);

// "exact" false, "nearest" true; other texts leave the mode as it is
// (false returned, mode untouched).
bool netGroupReceiveMode(const char* text, bool* nearest);
const char* netGroupReceiveModeText(bool nearest);

// "lowestFirst" 0, "rarestFirst" 2; other texts (prefixes included) -1.
int32_t netGroupReplicationStrategy(const char* text);
const char* netGroupReplicationStrategyText(int32_t strategy);

// Whether a specifier text names a group ("G:" in either case of the
// letter); anything else fails its join at once.
bool netGroupIsGroupSpecifier(const char* text);
