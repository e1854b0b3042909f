// net/mediaserver/local/LocalConnectionManager.cpp
#include "net/mediaserver/local/LocalConnectionManager.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/WeakObjectHandle.h"
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/ZeroCountTable.h"

#include <cstring>

namespace {

// Runs one player's traffic over the shared block, keeping its own listener records beside the
// names entered in the table. Each pump drops listeners whose objects are gone, purges a stale
// message, copies out a message meant for one of its listeners, delivers it, and then tries to
// write the oldest queued send. The lock covers the work on the block but is released before a
// delivery or a status report is made. Records hold weak handles, so an object can vanish while
// its record remains, and dropDeadListeners brings the records and the table back into step.
bool equalNoCase(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        x = x >= 'A' && x <= 'Z' ? char(x - 'A' + 'a') : x;
        y = y >= 'A' && y <= 'Z' ? char(y - 'A' + 'a') : y;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

LegacyScriptObject* LocalConnectionListener::object() const
{
    return m_handle ? m_handle->weakObject() : nullptr;
}

// Read from the object at each call, so it is null once that object has been collected.
SecurityContext* LocalConnectionListener::securityContext() const
{
    LegacyScriptObject* listening = object();
    return listening ? listening->getSecurityContextPtr() : nullptr;
}

LegacyScriptObject* LocalConnectionSend::sender() const
{
    return m_sender ? m_sender->weakObject() : nullptr;
}

LocalConnectionManager::LocalConnectionManager(CorePlayer* player)
    : VHgc::GCRoot(player->gc(), this, 0, kExactlyTraced)
    , m_player(player)
{
}

LocalConnectionManager::~LocalConnectionManager()
{
    // The subclass ran removeAll while its lock worked; what is left goes
    // without touching the block.
    m_listeners.clear();
    m_sends.clear();
}

// Everything is reported in the one pass for cursor 0. Tracing a handle keeps the handle itself
// usable, not the object it refers to weakly; a send's context is held directly and must be traced
// here to survive until the send is written.
bool LocalConnectionManager::gcTrace(VHgc::GC* gc, size_t cursor)
{
    if (cursor != 0)
        return false;
    for (const auto& listener : m_listeners)
        gc->traceObjectPointer(listener->handle());
    for (const auto& send : m_sends) {
        gc->traceObjectPointer(send->senderHandle());
        gc->traceObjectPointer(send->context());
    }
    return false;
}

void LocalConnectionManager::pump()
{
    // A player with no listeners and no sends never touches the lock or the block.
    if (!hasWork())
        return;
    std::unique_ptr<uint8_t[]> taken;
    int32_t takenLength = 0;
    LocalConnectionListener* receiver = nullptr;
    {
        LocalConnectionLock hold(*this);
        if (!hold.held())
            return;
        // Dead listeners go first so that none can be chosen as receiver, and the purge comes
        // before the read so that an expired message is not delivered.
        dropDeadListeners();
        purgeStaleMessage();
        char target[1024];
        const uint8_t* data;
        int32_t length;
        if (readMessageTarget(target, sizeof target) && peekMessage(data, length)) {
            for (const auto& listener : m_listeners)
                if (equalNoCase(listener->name(), target)) {
                    receiver = listener.get();
                    break;
                }
            if (receiver) {
                // The message is copied and the slot freed under the same hold. Delivery then
                // works on the private copy, and other players can use the slot meanwhile. A
                // message for a name not found here is left for its own player.
                taken = std::make_unique<uint8_t[]>(size_t(length));
                std::memcpy(taken.get(), data, size_t(length));
                takenLength = length;
                clearMessage();
            }
        }
    }
    LocalAccessReport report;
    if (receiver)
        receiver->deliver(taken.get(), takenLength, report);
    // The delivery ran script, which may have closed listeners (receiver
    // among them): nothing of it is read past here.
    sendNext();
    // The report is a local filled during delivery, so it can be used even if the receiver no
    // longer exists.
    if (report.filled)
        m_player->securityTable().offerLocalAccessPrompt(report.localPath.c_str(), report.remoteText.c_str(),
            report.localSide == 1, report.localVersion, report.remoteVersion);
}

// Handles at most one send per call, always the front one, so sends go out in the order they were
// queued.
void LocalConnectionManager::sendNext()
{
    if (m_sends.empty())
        return;
    int32_t result;
    {
        LocalConnectionLock hold(*this);
        if (!hold.held())
            return;
        LocalConnectionSend& send = *m_sends.front();
        SecurityContext* context = send.context();
        // Without a context the version counts as 0, which is below 9, so writeMessage skips its
        // layout comparison.
        const int32_t senderVersion = context ? context->qmvVersion() : 0;
        const int32_t sandboxType = context ? context->sandboxType() : 0;
        result = writeMessage(send.data(), send.length(), senderVersion, send.layoutVersion(), sandboxType);
    }
    // The send stays at the front and is tried again on the next pump.
    if (result == kBusy)
        return;
    // The record leaves the queue before its status is reported, so whatever reportStatus does to
    // the queue cannot destroy the record in use.
    std::unique_ptr<LocalConnectionSend> done = std::move(m_sends.front());
    m_sends.pop_front();
    done->reportStatus(result == kWritten);
}

// No check is made here; a message that is empty or too long is refused by writeMessage and
// reported as failed when its turn comes.
void LocalConnectionManager::queueSend(std::unique_ptr<LocalConnectionSend> send)
{
    m_sends.push_back(std::move(send));
}

// The qualified call reaches the block's own addListener, which enters the name in the table,
// rather than this class's overload that takes a record.
bool LocalConnectionManager::tryAdd(const LocalConnectionListener& listener)
{
    return LocalConnectionBlock::addListener(
        listener.name().c_str(), listener.sandboxType(), listener.version());
}

bool LocalConnectionManager::addListener(std::unique_ptr<LocalConnectionListener> listener)
{
    // The block's names are entered with no current security context, so
    // that the collections a full table runs answer to nobody's.
    NullSecurityContextScope scope(m_player);
    LegacyScriptObject* object = listener->object();
    for (const auto& known : m_listeners)
        if (known->object() == object)
            return false;
    // Held across all the attempts, so no other player can take an entry freed by a collection
    // before the next try.
    LocalConnectionLock hold(*this);
    // Without a block nobody can send to the name: the connect still
    // succeeds, as the device's would.
    if (!hold.held())
        return true;
    bool added = tryAdd(*listener);
    // The cheaper reap is tried before the full collection. If an abandoned object still owns
    // "chat", a new connect to "chat" fails at first, then succeeds once that object is gone and
    // dropDeadListeners has removed its entry.
    if (!added) {
        // Names of objects that are gone free their entries once the
        // collector has let those objects go and a pump dropped them.
        m_player->gc()->zeroCountTable().reap(true);
        dropDeadListeners();
        added = tryAdd(*listener);
    }
    if (!added) {
        m_player->gc()->collect();
        dropDeadListeners();
        added = tryAdd(*listener);
    }
    if (!added)
        return false;
    // The record is kept only after its name is in the table. The front position makes the newest
    // listener the first that pump compares.
    m_listeners.push_front(std::move(listener));
    return true;
}

bool LocalConnectionManager::removeListenerOf(LegacyScriptObject* object)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if ((*it)->object() != object)
            continue;
        // Taken out of the list before the erase, because its name and sandbox type are still
        // needed for the table. The result is false if the table had no such entry, though the
        // record is gone either way.
        std::unique_ptr<LocalConnectionListener> record = std::move(*it);
        m_listeners.erase(it);
        return removeListener(record->name().c_str(), record->sandboxType());
    }
    return false;
}

// Both callers, pump and addListener, already hold the lock, so the hold inside each
// removeListener merely nests.
void LocalConnectionManager::dropDeadListeners()
{
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if ((*it)->object()) {
            ++it;
            continue;
        }
        removeListener((*it)->name().c_str(), (*it)->sandboxType());
        it = m_listeners.erase(it);
    }
}

// One hold spans all the removals, so other players see the names disappear together. Pending
// sends are discarded without a status report.
void LocalConnectionManager::removeAll()
{
    LocalConnectionLock hold(*this);
    for (const auto& listener : m_listeners)
        removeListener(listener->name().c_str(), listener->sandboxType());
    m_listeners.clear();
    m_sends.clear();
}
