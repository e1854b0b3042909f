// runtime/workers/player/MessageChannelObject.cpp
#include "runtime/workers/player/MessageChannelObject.h"

#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/workers/WorkerIsolate.h"
#include "runtime/workers/player/WorkerErrorIds.h"

namespace tvmplus {

using namespace workererrors;

MessageChannelObject::MessageChannelObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

MessageChannelObject::~MessageChannelObject()
{
    if (ChannelState* channel = m_channel.get()) {
        // The listener goes first, so that close() cannot call back into an object being
        // destroyed. Removal takes the channel lock, under which notifications run, so none is
        // still inside this object when it returns. An object that was never bound has no channel
        // to close.
        channel->removeListener(this);
        channel->close();
    }
}

void MessageChannelObject::bind(ChannelState* channel)
{
    m_channel = FixedHeapRef<ChannelState>(channel);
    WorkerIsolate* own = WorkerIsolate::of(core());
    const int32_t id = own ? own->id() : 0;
    // Both flags can be true when a worker opens a channel to itself, and both are false in a
    // worker that merely holds the object.
    m_isSender = id == channel->senderId();
    m_isReceiver = id == channel->receiverId();
    if (own && (m_isSender || m_isReceiver))
        toplevel()->registerSharedByteArray(channel, this);
    m_owner = static_cast<PlayerWorkerIsolate*>(own);
    if (auto* vm = dynamic_cast<PlayerTvmCore*>(core())) {
        m_vmAlive = vm->livenessToken();
        // A default weak_ptr already counts as expired, so this flag tells a core without a token
        // from a VM that is being destroyed.
        m_hasVmToken = true;
    }
    channel->addListener(this);
    // Values queued before this object was bound count as undelivered, so the first message
    // listener hears of them too.
    m_pendingMessages = int32_t(channel->queueLength());
}

// This may return without raising anything, so callers must be able to carry on after it.
void MessageChannelObject::checkClosed()
{
    // A worker that is ending gets no error: its termination is raised at
    // its VM's next interrupt check instead.
    if (m_hasVmToken && m_vmAlive.expired())
        return;
    // A VM without an isolate and the primordial worker get the error whatever their state;
    // another worker gets it only while isGone() is false.
    WorkerIsolate* own = WorkerIsolate::of(core());
    if (!own || own->isPrimordial() || !own->isGone())
        toplevel()->throwIOError(kChannelClosed);
}

void MessageChannelObject::send(Atom arg, int32_t queueLimit)
{
    if (!m_isSender)
        toplevel()->throwArgumentError(kNotASender);
    // A closed channel takes nothing, also when its error is not raised.
    if (m_channel->state() != ChannelState::kOpen) {
        checkClosed();
        return;
    }
    VHgc::TelemetrySpan span(core()->gc()->telemetry(), ".player.message.send");
    WorkerIsolate* own = WorkerIsolate::of(core());
    Toplevel* caller = toplevel();
    // The item is made on this thread under the channel lock, after any wait for room. A value
    // changed by then is sent as it is at that moment. The captured references stay valid because
    // send calls the maker before it returns.
    const bool sent = m_channel->send(
        own,
        [&]() -> std::unique_ptr<TransferItem> {
            // The isolate's virtual method comes first, so a subclass can choose how values are
            // packed; a VM without an isolate uses the plain maker.
            if (own)
                return own->makeChannelItem(caller, arg);
            const TransferItemMaker maker = transferItemMaker();
            return maker ? maker(caller, arg) : nullptr;
        },
        queueLimit);
    // False alone is no error: the wait may have been interrupted with the channel still open.
    // With a limit of 0 it can also come after the value was queued.
    if (!sent && m_channel->state() != ChannelState::kOpen)
        checkClosed();
}

Atom MessageChannelObject::receive(bool blockUntilReceived)
{
    if (!m_isReceiver)
        toplevel()->throwArgumentError(kNotAReceiver);
    // A closing channel passes, since it still has values to hand out.
    if (m_channel->state() == ChannelState::kClosed)
        checkClosed();
    VHgc::TelemetrySpan span(core()->gc()->telemetry(), ".player.message.receive");
    Toplevel* caller = toplevel();
    // Stays undefined when nothing is taken, so a caller cannot tell that from a message that is
    // itself undefined.
    Atom value = kUndefinedAtom;
    const bool took = m_channel->receive(
        WorkerIsolate::of(core()), blockUntilReceived, [&](std::unique_ptr<TransferItem> item) {
            value = item ? item->createOnReceiver(caller) : kUndefinedAtom;
        });
    // Only a blocking call reports a channel that closed during its wait; a non-blocking one that
    // finds nothing returns undefined quietly.
    if (!took && blockUntilReceived && m_channel->state() == ChannelState::kClosed)
        checkClosed();
    return value;
}

bool MessageChannelObject::getMessageAvailable()
{
    return m_channel && m_channel->messageAvailable();
}

void MessageChannelObject::close()
{
    if (m_channel)
        m_channel->close();
}

String* MessageChannelObject::getState()
{
    // The names are indexed by the state values 0, 1 and 2. An unbound object uses -1 and so
    // returns null.
    static const char* const kNames[] = { "open", "closing", "closed" };
    const int32_t state = m_channel ? m_channel->state() : -1;
    if (state < 0 || state > 2)
        return nullptr;
    return core()->internStringLatin1(kNames[state]);
}

void MessageChannelObject::addEventListener(
    String* type, FunctionObject* listener, bool useCapture, int32_t priority, bool useWeakReference)
{
    // The listener is registered before the pending messages are dispatched below, so it receives
    // those events itself.
    EventDispatcherObject::addEventListener(type, listener, useCapture, priority, useWeakReference);
    if (!type || !listener)
        return;
    const std::string name = textOf(type);
    // Stored with release because stateChanged reads the flag on whichever thread changes the
    // channel.
    if (name == "channelState")
        m_hasStateListener.store(true, std::memory_order_release);
    if (name != "channelMessage")
        return;
    m_hasMessageListener = true;
    // What arrived while nobody listened: one event per message.
    for (; m_pendingMessages > 0; --m_pendingMessages)
        dispatchEventOfType(type, false, false);
}

void MessageChannelObject::removeEventListener(String* type, FunctionObject* listener, bool useCapture)
{
    EventDispatcherObject::removeEventListener(type, listener, false);
    if (!type || !listener)
        return;
    // Whatever other listeners of the type remain, as the channel did.
    const std::string name = textOf(type);
    if (name == "channelState")
        m_hasStateListener.store(false, std::memory_order_release);
    if (name == "channelMessage")
        m_hasMessageListener = false;
}

void MessageChannelObject::dispatchState()
{
    // The state is read now, not when the notification was posted. If a channel goes from open
    // through closing to closed before the first notification runs, that one dispatches for closed
    // and the second finds no difference. An unbound object compares the last state with itself
    // and sends nothing.
    const int32_t state = m_channel ? m_channel->state() : m_lastDispatchedState;
    if (state == m_lastDispatchedState)
        return;
    // Recorded before the dispatch, so a listener that leads back here does not get the same state
    // twice.
    m_lastDispatchedState = state;
    dispatchEventOfType(core()->internStringLatin1("channelState"), false, false);
}

void MessageChannelObject::deliverMessage()
{
    // With no listener, three arrivals leave the count at 3, and addEventListener later dispatches
    // three events.
    if (!m_hasMessageListener) {
        ++m_pendingMessages;
        return;
    }
    m_pendingMessages = 0;
    dispatchEventOfType(core()->internStringLatin1("channelMessage"), false, false);
}

// Both run under the channel lock on the thread that changed it: they only
// post to the owner's thread.
void MessageChannelObject::stateChanged(int32_t)
{
    // Without a state listener nothing is posted, and the change is not kept for a later one.
    if (m_owner && m_hasStateListener.load(std::memory_order_acquire))
        m_owner->postChannelState(m_channel.get(), toplevel());
}

void MessageChannelObject::messageArrived()
{
    // Posted even when nobody listens, because deliverMessage has to count the arrival.
    // m_hasMessageListener is no atomic and is left to the owning thread, so it is not tested
    // here.
    if (m_owner)
        m_owner->postChannelMessage(m_channel.get(), toplevel());
}

} // namespace tvmplus
