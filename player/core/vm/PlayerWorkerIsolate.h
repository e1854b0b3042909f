// player/core/vm/PlayerWorkerIsolate.h
//
// PlayerWorkerIsolate: the player's isolate record. The main player's core
// makes its workers' aggregate with one of these as the primordial isolate,
// which runs from the core's construction (state "running") to its
// destruction. A worker's isolate learns, on the thread that creates it,
// what its player inherits from the creating one (takeCreator); on its own
// thread it runs the worker's player through the body the workers' player
// target installs (setWorkerBody). Without a body its work ends at once.
//
// Sandbox kinds are those of SecurityContext::sandboxType: 2 local with
// network access, 5 application.
#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ios/WorkerRunLoop.h"
#include "runtime/workers/WorkerIsolate.h"

class ASyncManager;
class CorePlayer;
class SecurityContext;

namespace tvmplus {

class PlayerTvmCore;
class RuntimeServices;

class PlayerWorkerIsolate final : public WorkerIsolate {
public:
    static constexpr int32_t kApplicationSandbox = 5;
    static constexpr int32_t kLocalWithNetworkSandbox = 2;

    PlayerWorkerIsolate(int32_t id, int32_t parentId, Aggregate* aggregate);

    // --- Notifications to the thread that owns a player --------------------------
    // Other threads post them; the player's message pass delivers them on
    // its own thread, with the toplevel and the key (the isolate or the
    // channel) under which the script object was registered there.
    enum class Notice : int32_t { WorkerState, ChannelState, ChannelMessage };
    using NoticeDelivery = void (*)(CorePlayer* player, Notice notice, const void* key, const void* toplevel);
    static void setNoticeDelivery(NoticeDelivery delivery);

    using WorkerBody = void (*)(PlayerWorkerIsolate* isolate);
    static void setWorkerBody(WorkerBody body);
    static WorkerBody workerBody();
    // The platform's set-up of a worker's player (the window it has in
    // place of a screen), on the worker's thread before the player's
    // binding is made; registered at start-up. Without one the player
    // keeps the view client it was made with.
    using PlayerPreparation = void (*)(CorePlayer* player);
    static void setPlayerPreparation(PlayerPreparation preparation);
    static PlayerPreparation playerPreparation();
    // Makes the items of the player's own kinds (MessageChannel, Worker);
    // false for any other value, which the builtin kinds then carry.
    using PlayerItemMaker = bool (*)(Toplevel* toplevel, Atom value, std::unique_ptr<TransferItem>& item);
    static void setPlayerItemMaker(PlayerItemMaker maker);

    // What serves script in a worker's core as in the main player's (event
    // dispatch to script objects, the input paths, the loaders), attached
    // to the core's binding as it is made; registered at start-up with the
    // main player's binding maker. Without it a worker's display objects
    // hear no broadcast events ("enterFrame").
    using ScriptSupport = void (*)(PlayerTvmCore* workerCore);
    static void setScriptSupport(ScriptSupport support);
    static void attachScriptSupport(PlayerTvmCore* workerCore);

    // A worker's binding answers the installed application's questions
    // through services of its own, which the runtime makes for it (the maker
    // registered at launch); without a maker a worker's binding has none.
    using ServicesMaker
        = std::unique_ptr<RuntimeServices> (*)(PlayerTvmCore* workerCore, const PlayerWorkerIsolate& isolate);
    static void setServicesMaker(ServicesMaker maker);
    std::unique_ptr<RuntimeServices> makeServices(PlayerTvmCore* workerCore) const;
    // The runtime's last step of a worker's application objects (the File
    // of the application's directory for application content), registered
    // at launch with the services maker.
    using ApplicationSetup = void (*)(Toplevel* toplevel, const PlayerWorkerIsolate& isolate);
    static void setApplicationSetup(ApplicationSetup setup);
    void finishApplicationSetup(Toplevel* toplevel) const;
    // What the runtime's services know that later workers' services need:
    // the application's directory and whether the application domain is
    // trusted. The runtime records them in the primordial isolate of its
    // binding's aggregate; each worker copies its parent's as it is made.
    static void recordApplicationDirectory(
        PlayerTvmCore* primordialCore, std::string directory, bool trustsApplicationDomain);
    void recordApplicationDirectory(std::string directory, bool trustsApplicationDomain);
    const std::string& applicationDirectory() const { return m_applicationDirectory; }
    bool trustsApplicationDomain() const { return m_trustsApplicationDomain; }

    // Called right after the isolate was made, on the creating VM's thread:
    // the player to inherit from, its construction flag and movie version,
    // its movie's URL, and the parent's sandbox kind (5 without a parent's
    // context). The primordial isolate's player is the creating one.
    void takeCreator(PlayerTvmCore* creatingCore, PlayerWorkerIsolate* parent);
    CorePlayer* creatingPlayer() const { return m_creatingPlayer; }
    bool vmFlag() const { return m_vmFlag; }
    int32_t movieVersion() const { return m_movieVersion; }
    const std::string& contentUrl() const { return m_contentUrl; }
    int32_t requestedSandbox() const { return m_requestedSandbox; }
    void setRequestedSandbox(int32_t kind) { m_requestedSandbox = kind; }
    int32_t inheritedSandbox() const { return m_inheritedSandbox; }

    // The worker's context while its player runs (kept by the root movie).
    SecurityContext* securityContext() const { return m_securityContext.load(std::memory_order_acquire); }
    void setSecurityContext(SecurityContext* context)
    {
        m_securityContext.store(context, std::memory_order_release);
    }
    // The player that runs this isolate's script, or null.
    CorePlayer* workerPlayer() const { return m_workerPlayer.load(std::memory_order_acquire); }
    void setWorkerPlayer(CorePlayer* player) { m_workerPlayer.store(player, std::memory_order_release); }
    WorkerRunLoop& runLoop() { return m_runLoop; }
    // The worker's player is closing or aborting (set on its own thread
    // before either flag of the player, so other threads may ask).
    void markPlayerGone() { m_playerGone.store(true, std::memory_order_release); }

    // The endpoint of player's messages, until closed (once the player
    // ends). Posts reach the player only while it is open.
    void openEndpoint(CorePlayer* player);
    void closeEndpoint();
    int32_t asyncId() const { return m_asyncId.load(std::memory_order_acquire); }
    // A channel bound in this isolate's VM changed or got a value.
    void postChannelState(const void* channel, const void* toplevel);
    void postChannelMessage(const void* channel, const void* toplevel);
    // listener's VM hears this isolate's states 4, 6 and 9 as "workerState"
    // on its Worker in toplevel; one registration per listening isolate.
    void registerStateListener(PlayerWorkerIsolate* listener, const void* toplevel);
    void unregisterStateListener(PlayerWorkerIsolate* listener);

    void doRun() override;
    void stateChanged(int32_t newState) override;
    std::unique_ptr<TransferItem> makeChannelItem(Toplevel* toplevel, Atom value) override;
    bool isGone() override;
    void requestStop() override;

private:
    ~PlayerWorkerIsolate() override;
    // Under the event lock.
    void postLocked(Notice notice, const void* key, const void* toplevel);
    void post(Notice notice, const void* key, const void* toplevel);

    // Guards the endpoint and the listener table; taken after the
    // aggregate lock, and a listener's after this isolate's.
    pthread_mutex_t m_eventLock;
    ASyncManager* m_asyncManager = nullptr;
    std::atomic<int32_t> m_asyncId { -1 };
    CorePlayer* m_endpointPlayer = nullptr;
    std::unordered_map<PlayerWorkerIsolate*, std::pair<FixedHeapRef<WorkerIsolate>, const void*>>
        m_stateListeners;

    CorePlayer* m_creatingPlayer = nullptr;
    bool m_vmFlag = false;
    int32_t m_movieVersion = 0;
    std::string m_contentUrl;
    std::string m_applicationDirectory;
    bool m_trustsApplicationDomain = false;
    int32_t m_requestedSandbox = 0;
    int32_t m_inheritedSandbox = kApplicationSandbox;
    std::atomic<SecurityContext*> m_securityContext { nullptr };
    std::atomic<CorePlayer*> m_workerPlayer { nullptr };
    std::atomic<bool> m_playerGone { false };
    WorkerRunLoop m_runLoop;
};

} // namespace tvmplus
