// player/core/net/RemotingReply.h
//
// RemotingReplyReceiver: where the reply of a media-server call over HTTP
// goes. The call's request targets a legacy loader object (kind
// kKindRemotingLoader) whose native data is the receiver, a batch of the
// media-server client, which lies above the player; the player's stream
// hooks hand the reply's bytes and its end to it.
#pragma once

#include <cstddef>
#include <cstdint>

class LegacyScriptObject;

inline constexpr uint8_t kKindRemotingLoader = 47;

class RemotingReplyReceiver {
public:
    virtual ~RemotingReplyReceiver() = default;
    virtual void appendReply(const uint8_t* bytes, size_t length) = 0;
    virtual void finishReply() = 0;
    // The connection object that hears of a failed call.
    virtual LegacyScriptObject* connection() const = 0;
    // The sandbox refused the call's request from requesterUrl to url: no
    // reply will come, and the connection hears why.
    virtual void callRefused(const char* url, const char* requesterUrl) = 0;
};

// The receiver a loader object carries; null for any other object.
RemotingReplyReceiver* remotingReceiverOf(const LegacyScriptObject* loader);
