// runtime/workers/player/ChannelState.h
//
// ChannelState: the shared half of a message channel, one per channel,
// counted by every script object bound to it (one per worker at most) and
// by every transfer item that carries it. Values go one way, from the
// sender's isolate to the receiver's, as transfer items.
//
// States: 0 open, 1 closing (closed while values remain), 2 closed. close()
// leaves 0; taking the last value in 1 gives 2; nothing reopens a channel.
//
// Invariants:
//  1. The channel lock (the monitor's mutex) guards state, queue and
//     listeners; send and receive hold it from entering their wait to
//     leaving it, including while a value is converted.
//  2. Every send, receive and close wakes every waiter once (all kinds of
//     waiter share the one condition, so each re-tests its own).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/workers/AtomicRefCounted.h"
#include "runtime/workers/InterruptibleMonitor.h"
#include "runtime/workers/TransferItem.h"
#include "runtime/workers/player/ChannelItemQueue.h"

namespace tvmplus {

class ChannelListener;
class InterruptibleWait;
class WorkerIsolate;

class ChannelState : public AtomicRefCounted {
public:
    enum : int32_t { kOpen = 0, kClosing = 1, kClosed = 2 };

    // Makes the value to queue, under the channel lock, once there is room;
    // may throw (nothing is queued then).
    using ItemMaker = std::function<std::unique_ptr<TransferItem>()>;
    // Takes a dequeued value (null for undefined), under the channel lock;
    // may throw (the value is lost then).
    using ItemTaker = std::function<void(std::unique_ptr<TransferItem>)>;

    ChannelState(int32_t senderId, int32_t receiverId);

    int32_t senderId() const { return m_senderId; }
    int32_t receiverId() const { return m_receiverId; }
    int32_t state();
    bool messageAvailable();
    uint32_t queueLength();

    // caller is the calling VM's isolate (null for a VM without one: its
    // waits cannot be interrupted). queueLimit 1 or more first waits while
    // queueLimit or more values wait; 0 waits after queueing until the
    // queue is empty. False when nothing was sent (interrupted, or the
    // channel left state 0), or when the wait for an empty queue did not
    // end with the channel open and the caller uninterrupted.
    bool send(WorkerIsolate* caller, const ItemMaker& make, int32_t queueLimit);
    // False when no value was taken: none waited (without block), or the
    // one wait of a blocking receive ended without one (interrupted,
    // closed, or woken for nothing).
    bool receive(WorkerIsolate* caller, bool block, const ItemTaker& take);
    void close();

    void addListener(ChannelListener* listener);
    void removeListener(ChannelListener* listener);

private:
    ~ChannelState() override = default;

    // Waits while more than limit values are queued and the channel is
    // open; false when the wait was interrupted.
    bool waitForRoom(InterruptibleWait& wait, uint32_t limit);
    // Listeners hear from the last added to the first.
    void tellStateChanged();
    void tellMessageArrived();

    const int32_t m_senderId;
    const int32_t m_receiverId;
    InterruptibleMonitor m_monitor;
    int32_t m_state = kOpen;
    ChannelItemQueue m_queue;
    // Removed listeners leave holes, closed by the next addition.
    std::vector<ChannelListener*> m_listeners;
    bool m_listenersHaveHoles = false;
};

} // namespace tvmplus
