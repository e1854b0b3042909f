// runtime/workers/player/PlayerTransferItems.cpp
#include "runtime/workers/player/PlayerTransferItems.h"

#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/workers/player/MessageChannelObject.h"
#include "runtime/workers/player/WorkerObject.h"

namespace tvmplus {

namespace {

// Lets a message channel or a worker cross to another VM. makePlayerTransferItem sorts out the
// value on the sending side and wraps the shared state behind it, not the script object, in an
// item that holds a counted reference. createOnReceiver then works against the receiving toplevel:
// it looks for the object that already stands for that state there and makes and binds a new one
// only when none is found.
class MessageChannelItem final : public TransferItem {
public:
    explicit MessageChannelItem(ChannelState* channel)
        : m_channel(channel)
    {
    }
    Atom createOnReceiver(Toplevel* toplevel) override
    {
        // The state's address is the key, so a channel already known in this VM keeps its identity
        // when it arrives again.
        if (ScriptObject* known = toplevel->findSharedByteArray(m_channel.get()))
            return known->toAtom();
        Atom receiver[1] = { kNullObjectAtom };
        auto* made
            = atomPointer<MessageChannelObject>(platformlib::MessageChannel_new(toplevel, 0, receiver));
        made->bind(m_channel.get());
        return made->toAtom();
    }

private:
    FixedHeapRef<ChannelState> m_channel;
};

class WorkerItem final : public TransferItem {
public:
    explicit WorkerItem(WorkerIsolate* isolate)
        : m_isolate(isolate)
    {
    }
    Atom createOnReceiver(Toplevel* toplevel) override
    {
        return WorkerObject::forIsolate(toplevel, m_isolate.get())->toAtom();
    }

private:
    FixedHeapRef<WorkerIsolate> m_isolate;
};

} // namespace

bool makePlayerTransferItem(Toplevel*, Atom value, std::unique_ptr<TransferItem>& item)
{
    // A false return leaves item as it was, so callers must go by the result and not by the
    // pointer.
    if (!atomIsObject(value) || atomIsNull(value))
        return false;
    ScriptObject* object = atomPointer<ScriptObject>(value);
    if (auto* channel = dynamic_cast<MessageChannelObject*>(object)) {
        // A channel object that was not bound has no state to refer to.
        if (!channel->channel())
            return false;
        item = std::make_unique<MessageChannelItem>(channel->channel());
        return true;
    }
    if (auto* worker = dynamic_cast<WorkerObject*>(object)) {
        // A Worker without an isolate stands for nothing another VM could
        // reach: it crosses as the object format writes it.
        if (!worker->isolate())
            return false;
        item = std::make_unique<WorkerItem>(worker->isolate());
        return true;
    }
    return false;
}

} // namespace tvmplus
