// runtime/workers/player/MessageChannelObject.h
//
// MessageChannelObject: an instance of vexa.system.MessageChannel, one end
// of a channel in one worker. It holds the shared ChannelState and knows
// whether its own worker sends or receives on it. Its death (the script
// object was collected) closes the channel for both ends.
#pragma once

#include "gen/platform/MessageChannel.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/player/ChannelListener.h"
#include "runtime/workers/player/ChannelState.h"

namespace tvmplus {

class MessageChannelObject final : public EventDispatcherObject, private ChannelListener {
public:
    MessageChannelObject(VTable* vtable, ScriptObject* delegate);
    ~MessageChannelObject() override;

    // Makes this object its VM's end of channel: a sender or a receiver
    // when the VM's isolate is the channel's, and then the one object that
    // stands for the channel in this toplevel.
    void bind(ChannelState* channel);
    ChannelState* channel() const { return m_channel.get(); }
    bool isSender() const { return m_isSender; }
    bool isReceiver() const { return m_isReceiver; }

    // --- Natives --------------------------------------------------------------
    void send(Atom arg, int32_t queueLimit);
    Atom receive(bool blockUntilReceived);
    bool getMessageAvailable();
    void close();
    String* getState();

private:
    // IOError 3738, unless the calling worker is ending.
    void checkClosed();
    void stateChanged(int32_t state) override;
    void messageArrived() override;

    FixedHeapRef<ChannelState> m_channel;
    bool m_isSender = false;
    bool m_isReceiver = false;
};

} // namespace tvmplus
