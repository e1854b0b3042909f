// runtime/workers/player/MessageChannelObject.h
//
// MessageChannelObject: an instance of vexa.system.MessageChannel, one end
// of a channel in one worker. It holds the shared ChannelState and knows
// whether its own worker sends or receives on it. Its death (the script
// object was collected) closes the channel for both ends.
#pragma once

#include <atomic>
#include <memory>

#include "gen/platform/MessageChannel.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/player/ChannelListener.h"
#include "runtime/workers/player/ChannelState.h"

namespace tvmplus {

class PlayerWorkerIsolate;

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
    void addEventListener(
        String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference);
    void removeEventListener(String* type, FunctionObject* listener, bool useCapture);

    // --- On the owning thread, from the notifications its isolate posted -----
    // "channelState" when the state differs from the one last dispatched.
    void dispatchState();
    // "channelMessage" to a listener, or one more arrival counted for the
    // first listener to come.
    void deliverMessage();

private:
    // IOError 3738, unless the calling worker is ending or the owning VM is
    // being destroyed.
    void checkClosed();
    void stateChanged(int32_t state) override;
    void messageArrived() override;

    FixedHeapRef<ChannelState> m_channel;
    // The isolate whose thread owns this object; notifications go there.
    PlayerWorkerIsolate* m_owner = nullptr;
    bool m_isSender = false;
    bool m_isReceiver = false;
    // Read by the threads that change the channel.
    std::atomic<bool> m_hasStateListener { false };
    int32_t m_lastDispatchedState = ChannelState::kOpen;
    bool m_hasMessageListener = false;
    int32_t m_pendingMessages = 0;
    // The owning VM's liveness token, when its core has one: once the VM is
    // being destroyed, a closed channel is no error worth raising.
    std::weak_ptr<const void> m_vmAlive;
    bool m_hasVmToken = false;
};

} // namespace tvmplus
