// media/stream/netstream/PublishSources.h
//
// What a publishing stream takes its sound and pictures from: a player's
// microphone or camera instance. The capture layer sits above the streams,
// so it registers at start-up how a script value is found to be one of its
// instances; the stream only holds the instance through its subscriber
// interface. An instance that goes away first tells each stream it feeds
// (NetStream::publishSourceGone), so neither side keeps a stale pointer.
#pragma once

#include "legacy/objects/ScriptAtom.h"

class CorePlayer;
class NetStream;

class StreamPublishSource {
public:
    // The stream starts or stops publishing this source (main thread).
    virtual void addSubscriber(NetStream* stream) = 0;
    virtual void removeSubscriber(NetStream* stream) = 0;

protected:
    ~StreamPublishSource() = default;
};

// The instance a legacy value holds (a Microphone or a Camera object of
// this player), or null.
struct PublishSourceFinders {
    StreamPublishSource* (*microphone)(CorePlayer* player, ScriptAtom value) = nullptr;
    StreamPublishSource* (*camera)(CorePlayer* player, ScriptAtom value) = nullptr;
};
void setPublishSourceFinders(const PublishSourceFinders& finders);
PublishSourceFinders publishSourceFinders();
