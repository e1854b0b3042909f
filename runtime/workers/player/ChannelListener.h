// runtime/workers/player/ChannelListener.h
//
// ChannelListener: how a channel tells one bound script object (in
// whichever worker owns it) that its state changed or a message arrived.
// Both run on the thread that changed the channel, under the channel lock:
// they may only post to the owner's thread, never run script.
#pragma once

#include <cstdint>

namespace tvmplus {

class ChannelListener {
public:
    virtual ~ChannelListener() = default;
    virtual void stateChanged(int32_t state) = 0;
    virtual void messageArrived() = 0;
};

} // namespace tvmplus
