// player/core/vm/PlayerWorkerIsolate.cpp
#include "player/core/vm/PlayerWorkerIsolate.h"

#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/NetworkASync.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/SafepointAware.h"
#include "runtime/workers/WaitMonitor.h"

namespace tvmplus {

namespace {

// Connects an isolate to the thread that owns its player, and holds the process-wide hooks through
// which other subsystems supply the worker's behaviour. Each hook is an atomic function pointer,
// stored with release and loaded with acquire, and a null hook selects a fallback. Notices travel
// from post or stateChanged to postLocked, which queues a NoticeMessage addressed by endpoint id;
// its deliver passes them to the installed delivery hook. The event lock guards the endpoint
// fields and the listener table, so opening, closing, posting and stopping exclude one another.
std::atomic<PlayerWorkerIsolate::WorkerBody> g_workerBody { nullptr };
std::atomic<PlayerWorkerIsolate::PlayerPreparation> g_playerPreparation { nullptr };
std::atomic<PlayerWorkerIsolate::ServicesMaker> g_servicesMaker { nullptr };
std::atomic<PlayerWorkerIsolate::ScriptSupport> g_scriptSupport { nullptr };
std::atomic<PlayerWorkerIsolate::ApplicationSetup> g_applicationSetup { nullptr };
std::atomic<PlayerWorkerIsolate::PlayerItemMaker> g_playerItemMaker { nullptr };
std::atomic<PlayerWorkerIsolate::NoticeDelivery> g_noticeDelivery { nullptr };

// The endpoint of one player's notifications in the async manager.
class WorkerEndpoint final : public ASyncObject {
public:
    // Active from construction, so it can take messages once the manager has it; requestStop
    // switches it off again.
    explicit WorkerEndpoint(CorePlayer* player)
        : ASyncObject(player)
        , m_player(player)
    {
        setActive(true);
    }
    CorePlayer* player() const { return m_player; }

private:
    CorePlayer* m_player;
};

class NoticeMessage final : public NetworkASync {
public:
    // Carries the endpoint's id, not its address. Key and toplevel are plain pointers that this
    // message does not keep alive.
    NoticeMessage(uint32_t target, PlayerWorkerIsolate::Notice notice, const void* key, const void* toplevel)
        : NetworkASync(target)
        , m_notice(notice)
        , m_key(key)
        , m_toplevel(toplevel)
    {
    }
    void deliver(ASyncObject* target) override
    {
        // The cast relies on the target id having come from m_asyncId, which only ever names a
        // WorkerEndpoint. Without a delivery hook the notice is dropped.
        if (PlayerWorkerIsolate::NoticeDelivery delivery = g_noticeDelivery.load(std::memory_order_acquire))
            delivery(static_cast<WorkerEndpoint*>(target)->player(), m_notice, m_key, m_toplevel);
    }

private:
    PlayerWorkerIsolate::Notice m_notice;
    const void* m_key;
    const void* m_toplevel;
};

} // namespace

void PlayerWorkerIsolate::setWorkerBody(WorkerBody body)
{
    g_workerBody.store(body, std::memory_order_release);
}

PlayerWorkerIsolate::WorkerBody PlayerWorkerIsolate::workerBody()
{
    return g_workerBody.load(std::memory_order_acquire);
}

void PlayerWorkerIsolate::setPlayerPreparation(PlayerPreparation preparation)
{
    g_playerPreparation.store(preparation, std::memory_order_release);
}

PlayerWorkerIsolate::PlayerPreparation PlayerWorkerIsolate::playerPreparation()
{
    return g_playerPreparation.load(std::memory_order_acquire);
}

void PlayerWorkerIsolate::setScriptSupport(ScriptSupport support)
{
    g_scriptSupport.store(support, std::memory_order_release);
}

void PlayerWorkerIsolate::attachScriptSupport(PlayerTvmCore* workerCore)
{
    // The hook is loaded once into a local, so the pointer tested is the one called even if
    // another thread replaces it in between.
    if (const ScriptSupport support = g_scriptSupport.load(std::memory_order_acquire); support && workerCore)
        support(workerCore);
}

void PlayerWorkerIsolate::setServicesMaker(ServicesMaker maker)
{
    g_servicesMaker.store(maker, std::memory_order_release);
}

std::unique_ptr<RuntimeServices> PlayerWorkerIsolate::makeServices(PlayerTvmCore* workerCore) const
{
    const ServicesMaker maker = g_servicesMaker.load(std::memory_order_acquire);
    // Null when either the maker or the core is missing, so the caller has to accept a binding
    // without services.
    return maker && workerCore ? maker(workerCore, *this) : nullptr;
}

void PlayerWorkerIsolate::setApplicationSetup(ApplicationSetup setup)
{
    g_applicationSetup.store(setup, std::memory_order_release);
}

void PlayerWorkerIsolate::finishApplicationSetup(Toplevel* toplevel) const
{
    if (const ApplicationSetup setup = g_applicationSetup.load(std::memory_order_acquire); setup && toplevel)
        setup(toplevel, *this);
}

void PlayerWorkerIsolate::recordApplicationDirectory(
    PlayerTvmCore* primordialCore, std::string directory, bool trustsApplicationDomain)
{
    Aggregate* aggregate = primordialCore ? primordialCore->aggregate() : nullptr;
    if (!aggregate)
        return;
    // The counted reference keeps the primordial isolate alive during the call. The cast below
    // depends on the aggregate having been made with a PlayerWorkerIsolate as its primordial one.
    const FixedHeapRef<WorkerIsolate> primordial = aggregate->lookupIsolate(aggregate->primordialId());
    if (primordial)
        static_cast<PlayerWorkerIsolate*>(primordial.get())
            ->recordApplicationDirectory(std::move(directory), trustsApplicationDomain);
}

void PlayerWorkerIsolate::recordApplicationDirectory(std::string directory, bool trustsApplicationDomain)
{
    m_applicationDirectory = std::move(directory);
    m_trustsApplicationDomain = trustsApplicationDomain;
}

PlayerWorkerIsolate::PlayerWorkerIsolate(int32_t id, int32_t parentId, Aggregate* aggregate)
    : WorkerIsolate(id, parentId, aggregate)
{
    // Recursive because stateChanged holds this isolate's lock while taking each listener's: an
    // isolate registered as its own listener locks the same mutex twice.
    initRecursiveMutex(&m_eventLock);
}

PlayerWorkerIsolate::~PlayerWorkerIsolate()
{
    // Must come before the mutex is destroyed, since closing takes the lock. It does nothing if
    // the endpoint was closed earlier.
    closeEndpoint();
    m_stateListeners.clear();
    pthread_mutex_destroy(&m_eventLock);
}

void PlayerWorkerIsolate::setNoticeDelivery(NoticeDelivery delivery)
{
    g_noticeDelivery.store(delivery, std::memory_order_release);
}

void PlayerWorkerIsolate::openEndpoint(CorePlayer* player)
{
    // Without a player, its globals or an async manager no endpoint is made: the id stays -1 and
    // posts are dropped.
    ASyncManager* manager = player && player->globals() ? player->globals()->asyncManager() : nullptr;
    if (!manager)
        return;
    SafepointAwareLocker hold(&m_eventLock);
    auto* endpoint = new WorkerEndpoint(player);
    manager->add(endpoint);
    m_asyncManager = manager;
    m_endpointPlayer = player;
    // Stored last, so a thread that reads a valid id through asyncId without the lock also sees
    // the endpoint already added to the manager.
    m_asyncId.store(int32_t(endpoint->id()), std::memory_order_release);
}

void PlayerWorkerIsolate::closeEndpoint()
{
    SafepointAwareLocker hold(&m_eventLock);
    // Exchanging in -1 makes closing repeatable: a second call reads -1 and returns before
    // touching the manager.
    const int32_t id = m_asyncId.exchange(-1, std::memory_order_acq_rel);
    if (id < 0 || !m_asyncManager)
        return;
    // Looked up by id because the isolate keeps no pointer to the endpoint; it is removed from the
    // manager before it is deleted.
    if (ASyncObject* endpoint = m_asyncManager->findById(uint32_t(id))) {
        m_asyncManager->remove(endpoint);
        delete endpoint;
    }
    m_endpointPlayer = nullptr;
}

// Runs on the receiving isolate, whose lock the caller holds: post passes its own isolate,
// stateChanged each listener. The wake therefore reaches the receiver's run loop.
void PlayerWorkerIsolate::postLocked(Notice notice, const void* key, const void* toplevel)
{
    const int32_t id = m_asyncId.load(std::memory_order_acquire);
    if (id < 0 || !m_endpointPlayer)
        return;
    m_endpointPlayer->postNetworkMessage(new NoticeMessage(uint32_t(id), notice, key, toplevel));
    // A worker's player waits in its run loop: the message is its turn.
    m_runLoop.wake();
}

void PlayerWorkerIsolate::post(Notice notice, const void* key, const void* toplevel)
{
    // An ending worker hears nothing more.
    if (interrupted() || isGone())
        return;
    // Taken after the cheap checks above; postLocked tests the endpoint again under the lock, as
    // it may have closed meanwhile.
    SafepointAwareLocker hold(&m_eventLock);
    postLocked(notice, key, toplevel);
}

void PlayerWorkerIsolate::postChannelState(const void* channel, const void* toplevel)
{
    post(Notice::ChannelState, channel, toplevel);
}

void PlayerWorkerIsolate::postChannelMessage(const void* channel, const void* toplevel)
{
    post(Notice::ChannelMessage, channel, toplevel);
}

void PlayerWorkerIsolate::registerStateListener(PlayerWorkerIsolate* listener, const void* toplevel)
{
    SafepointAwareLocker hold(&m_eventLock);
    // Registering the same listener again replaces its toplevel instead of adding an entry. The
    // stored reference keeps the listener alive until it unregisters or a final state is reached.
    m_stateListeners[listener] = { FixedHeapRef<WorkerIsolate>(listener), toplevel };
}

void PlayerWorkerIsolate::unregisterStateListener(PlayerWorkerIsolate* listener)
{
    // Declared before the locker so that it is destroyed after it: if this was the listener's last
    // reference, its destructor runs once the lock is released.
    FixedHeapRef<WorkerIsolate> gone;
    SafepointAwareLocker hold(&m_eventLock);
    auto found = m_stateListeners.find(listener);
    if (found == m_stateListeners.end())
        return;
    gone = std::move(found->second.first);
    m_stateListeners.erase(found);
}

void PlayerWorkerIsolate::stateChanged(int32_t newState)
{
    // Three states end the isolate. Running is announced but leaves the table in place; any other
    // state returns without locking.
    const bool final = newState == kTerminated || newState == kFailed || newState == kException;
    if (newState != kRunning && !final)
        return;
    // Outlives the locker below, so the listeners' references are dropped outside the lock.
    std::unordered_map<PlayerWorkerIsolate*, std::pair<FixedHeapRef<WorkerIsolate>, const void*>> ended;
    SafepointAwareLocker hold(&m_eventLock);
    // A failed isolate sends no notice, yet its listener table is still emptied below. With
    // kTerminated, two listeners get one WorkerState notice each and then the table is cleared.
    if (newState != kFailed) {
        for (auto& [listener, entry] : m_stateListeners) {
            // postLocked reads the listener's endpoint, which the listener's own lock guards. Its
            // interrupted and isGone checks are not consulted here, only whether its endpoint is
            // open.
            SafepointAwareLocker theirs(&listener->m_eventLock);
            listener->postLocked(Notice::WorkerState, this, entry.second);
        }
    }
    // Nothing follows a final state: the listeners' references go, so that
    // two isolates listening to each other do not keep each other.
    if (final)
        ended.swap(m_stateListeners);
}

void PlayerWorkerIsolate::setPlayerItemMaker(PlayerItemMaker maker)
{
    g_playerItemMaker.store(maker, std::memory_order_release);
}

std::unique_ptr<TransferItem> PlayerWorkerIsolate::makeChannelItem(Toplevel* toplevel, Atom value)
{
    std::unique_ptr<TransferItem> item;
    // Only a true answer uses the item; after false, whatever the maker left in it is discarded
    // and the base class decides.
    if (PlayerItemMaker maker = g_playerItemMaker.load(std::memory_order_acquire);
        maker && maker(toplevel, value, item))
        return item;
    return WorkerIsolate::makeChannelItem(toplevel, value);
}

void PlayerWorkerIsolate::takeCreator(PlayerTvmCore* creatingCore, PlayerWorkerIsolate* parent)
{
    CorePlayer* player = creatingCore ? creatingCore->player() : nullptr;
    m_creatingPlayer = player;
    m_vmFlag = creatingCore && creatingCore->debuggerFlag();
    // No parent means the primordial isolate: its player already runs, so it can receive notices
    // at once, and nothing is inherited. A worker gets neither a player nor an endpoint here.
    if (!parent) {
        setWorkerPlayer(player);
        openEndpoint(player);
        return;
    }
    if (player) {
        m_movieVersion = player->currentQMVVersion();
        if (ScriptPlayer* root = player->rootMovie())
            m_contentUrl = root->url();
    }
    // A parent without a context leaves the field at its initial kApplicationSandbox.
    if (SecurityContext* context = parent->securityContext())
        m_inheritedSandbox = context->sandboxType();
    recordApplicationDirectory(parent->applicationDirectory(), parent->trustsApplicationDomain());
}

void PlayerWorkerIsolate::doRun()
{
    // With a body installed, this method does not report the end itself; without one it tells the
    // aggregate at once, so the isolate does not linger as running.
    if (WorkerBody body = g_workerBody.load(std::memory_order_acquire)) {
        body(this);
        return;
    }
    aggregate()->isolateFinished(this);
}

bool PlayerWorkerIsolate::isGone()
{
    // Also true before a worker's player is set, so notices posted that early are dropped.
    return !workerPlayer() || m_playerGone.load(std::memory_order_acquire);
}

void PlayerWorkerIsolate::requestStop()
{
    // Done before the lock and the early return, so the loop is stopped even when no endpoint is
    // open.
    m_runLoop.stop();
    // The player's thread closes the endpoint under this lock before it
    // lets the player go: while the endpoint is open the player lives.
    SafepointAwareLocker hold(&m_eventLock);
    CorePlayer* player = m_endpointPlayer;
    if (!player || m_playerGone.load(std::memory_order_acquire))
        return;
    // Closing: what is posted from now on is not kept for a player that ends.
    const int32_t id = m_asyncId.load(std::memory_order_acquire);
    // The endpoint is only deactivated, not removed: closeEndpoint still finds it by id and
    // deletes it.
    if (ASyncObject* endpoint = id >= 0 && m_asyncManager ? m_asyncManager->findById(uint32_t(id)) : nullptr)
        endpoint->setActive(false);
    // A worker held at a debugger's halt resumes its script timeout, so
    // that its termination is raised at the next interrupt check.
    if (player->debuggerHalted())
        player->setDebuggerHalted(false);
}

} // namespace tvmplus
