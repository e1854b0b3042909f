// runtime/workers/player/WorkerPlayerRun.cpp
#include "runtime/workers/player/WorkerPlayerRun.h"

#include <memory>

#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityContextTable.h"
#include "net/access/security/SecurityPolicies.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/player/MessageChannelObject.h"
#include "runtime/workers/player/PlayerTransferItems.h"
#include "runtime/workers/player/WorkerObject.h"

namespace tvmplus {

namespace {

// What a worker's NativeApplication says of the runtime.
constexpr const char* kWorkerRuntimeVersion = "32.0.0.89";
constexpr int32_t kWorkerPatchLevel = 89;

bool stillToRun(Aggregate* aggregate, PlayerWorkerIsolate* isolate)
{
    return aggregate->isolateState(isolate) <= WorkerIsolate::kRunning;
}

// Runs one phase as a platform call into the player; a script error that
// escapes it ends the isolate in 9.
template <class Work> void runPhase(CorePlayer* player, PlayerWorkerIsolate* isolate, Work&& work)
{
    enterPlayer(player, [&] {
        try {
            work();
        } catch (const ScriptException&) {
            isolate->aggregate()->stateTransition(isolate, WorkerIsolate::kException);
        }
    });
}

void setUpSecurity(PlayerWorkerIsolate* isolate, CorePlayer* player)
{
    ScriptPlayer* root = player->rootMovie();
    const std::vector<uint8_t>& movie = isolate->bytecode();
    // The version byte of the movie's header, when it has one.
    if (movie.size() > 3)
        player->setRootMovieVersion(movie[3]);
    // The worker's context comes from its player's table by its content
    // URL, and runs in the sandbox it inherits (never above its creator's).
    const int32_t kind = workerSandboxKind(isolate->inheritedSandbox(), isolate->requestedSandbox());
    const int version = isolate->movieVersion();
    SecurityContextTable& table = player->securityTable();
    const UrlResolution url(isolate->contentUrl().c_str());
    SecurityContext* context
        = url.isValid() ? table.getContextForMovie(url, version, true, 1, root) : nullptr;
    if (context && kind >= 0 && kind <= 5 && context->sandboxType() != kind)
        context->setRecords(table.getDomainRecord(url, uint32_t(kind), true, root),
            version < 7 ? table.getDomainRecord(url, uint32_t(kind), false, root) : nullptr);
    if (!context) {
        // A worker of bytes without a URL of its own.
        context = SecurityContext::create(player->gc(), isolate, version);
        setSandboxWithPolicy(context, kind);
        context->setUrl(isolate->contentUrl().c_str());
    }
    root->setURL(isolate->contentUrl());
    // Its bytes are what the creating script handed over, whatever the URL
    // it inherits: never read as the application's own file.
    root->setMadeFromBytes(true);
    root->setSecurityContext(context);
    isolate->setSecurityContext(context);
}

void streamMovie(PlayerWorkerIsolate* isolate, CorePlayer* player)
{
    ScriptPlayer* root = player->rootMovie();
    const std::vector<uint8_t>& movie = isolate->bytecode();
    root->streamReceived(movie.data(), int32_t(movie.size()), false);
    root->streamSecurityReady();
    root->streamComplete(true, isolate->movieVersion());
}

// The worker's application objects, as the runtime hands them to a
// player at launch: its NativeApplication (the keep-running flag off) and
// the application id "[Worker]".
void setUpApplication(PlayerTvmCore* core, PlayerToplevel* toplevel)
{
    core->setApplicationObjects(
        toplevel, core->newStringLatin1(kWorkerRuntimeVersion), kWorkerPatchLevel, false);
    core->setApplicationId(core->newStringLatin1("[Worker]"));
    core->finishApplicationSetup(toplevel, toplevel->codeContext());
}

// Each turn is a tick of the player, as the host's frame timer gives the
// main player: posted messages, the network, timers and a frame when one
// is due. The loop turns four times a second, as the device's worker run
// loop does, and at once when a message is posted for the worker.
void runLoop(PlayerWorkerIsolate* isolate, CorePlayer* player)
{
    WorkerRunLoop& loop = isolate->runLoop();
    loop.setTarget([player] { player->doPlay(true); });
    if (!loop.run())
        isolate->aggregate()->stateTransition(isolate, WorkerIsolate::kException);
}

void tearDown(PlayerWorkerIsolate* isolate, CorePlayer* player, std::unique_ptr<VHgc::GC>& gc)
{
    Aggregate* aggregate = isolate->aggregate();
    isolate->markPlayerGone();
    isolate->closeEndpoint();
    isolate->setSecurityContext(nullptr);
    aggregate->detachVM(isolate);
    isolate->setWorkerPlayer(nullptr);
    // The player's binding owns the core: both go with the player.
    enterPlayer(nullptr, [&] {
        VHgc::GCEnterScope enter(gc.get());
        delete player;
    });
    {
        VHgc::EnterFrame frame;
        gc.reset();
    }
}

} // namespace

int32_t workerSandboxKind(int32_t inherited, int32_t requested)
{
    return requested < inherited ? requested : inherited;
}

namespace {

// A notification another thread posted, on the player's own thread:
// dropped once the player is closing or aborting, or when no script object
// stands for the key in that toplevel any more.
void deliverWorkerNotice(
    CorePlayer* player, PlayerWorkerIsolate::Notice notice, const void* key, const void* where)
{
    if (player->isClosing() || player->abortFlag())
        return;
    auto* toplevel = static_cast<Toplevel*>(const_cast<void*>(where));
    ScriptObject* object = toplevel->findSharedByteArray(key);
    if (!object)
        return;
    CorePlayer::VMBinding* binding = player->vmBinding();
    auto work = [&] {
        switch (notice) {
        case PlayerWorkerIsolate::Notice::WorkerState:
            if (auto* worker = dynamic_cast<WorkerObject*>(object))
                worker->dispatchWorkerState();
            break;
        case PlayerWorkerIsolate::Notice::ChannelState:
            if (auto* channel = dynamic_cast<MessageChannelObject*>(object))
                channel->dispatchState();
            break;
        case PlayerWorkerIsolate::Notice::ChannelMessage:
            if (auto* channel = dynamic_cast<MessageChannelObject*>(object))
                channel->deliverMessage();
            break;
        }
    };
    if (binding)
        binding->runReportingErrors(work, true);
}

} // namespace

void installWorkerPlayer()
{
    PlayerWorkerIsolate::setNoticeDelivery(&deliverWorkerNotice);
    PlayerWorkerIsolate::setWorkerBody(&runWorkerPlayer);
    PlayerWorkerIsolate::setPlayerItemMaker(&makePlayerTransferItem);
}

void runWorkerPlayer(PlayerWorkerIsolate* isolate)
{
    Aggregate* aggregate = isolate->aggregate();
    CorePlayer* creator = isolate->creatingPlayer();
    CTGlobals* globals = creator ? creator->globals() : nullptr;
    std::unique_ptr<VHgc::GC> gc = globals ? globals->makeCollector() : nullptr;
    CorePlayer* player = gc ? createPlayer(globals, gc.get(), nullptr) : nullptr;
    if (!player) {
        // Ending the isolate here keeps the aggregate's shutdown from
        // waiting for it for ever.
        aggregate->stateTransition(isolate, WorkerIsolate::kException);
        aggregate->isolateFinished(isolate);
        if (gc) {
            VHgc::EnterFrame frame;
            gc.reset();
        }
        return;
    }
    player->setPrimordialPlayer(creator->primordialPlayer());

    // The worker's own answers to the installed application's questions,
    // kept until its player and binding are gone.
    std::unique_ptr<RuntimeServices> services;
    runPhase(player, isolate, [&] {
        if (PlayerWorkerIsolate::PlayerPreparation prepare = PlayerWorkerIsolate::playerPreparation())
            prepare(player);
        PlayerTvmCore* core = PlayerTvmCore::create(player, isolate->vmFlag(), nullptr, aggregate);
        PlayerWorkerIsolate::attachScriptSupport(core);
        services = isolate->makeServices(core);
        core->setRuntimeServices(services.get());
        aggregate->attachVM(core, isolate);
        isolate->setWorkerPlayer(player);
        setUpSecurity(isolate, player);
        PlayerToplevel* toplevel = core->getToplevel(player->rootMovie());
        setUpApplication(core, toplevel);
        isolate->finishApplicationSetup(toplevel);
    });
    if (stillToRun(aggregate, isolate))
        runPhase(player, isolate, [&] {
            isolate->openEndpoint(player);
            streamMovie(isolate, player);
        });
    if (stillToRun(aggregate, isolate) && !player->abortFlag() && player->rootMovie()->status() == 0)
        runPhase(player, isolate, [&] { runLoop(isolate, player); });

    tearDown(isolate, player, gc);
    services.reset();
    aggregate->isolateFinished(isolate);
}

} // namespace tvmplus
