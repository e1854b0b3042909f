// player/core/vm/PlayerWorkerIsolate.cpp
#include "player/core/vm/PlayerWorkerIsolate.h"

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/workers/Aggregate.h"

namespace tvmplus {

namespace {

std::atomic<PlayerWorkerIsolate::WorkerBody> g_workerBody { nullptr };
std::atomic<PlayerWorkerIsolate::PlayerItemMaker> g_playerItemMaker { nullptr };

} // namespace

void PlayerWorkerIsolate::setWorkerBody(WorkerBody body)
{
    g_workerBody.store(body, std::memory_order_release);
}

void PlayerWorkerIsolate::setPlayerItemMaker(PlayerItemMaker maker)
{
    g_playerItemMaker.store(maker, std::memory_order_release);
}

std::unique_ptr<TransferItem> PlayerWorkerIsolate::makeChannelItem(Toplevel* toplevel, Atom value)
{
    std::unique_ptr<TransferItem> item;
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
    if (!parent) {
        setWorkerPlayer(player);
        return;
    }
    if (player) {
        m_movieVersion = player->currentQMVVersion();
        if (ScriptPlayer* root = player->rootMovie())
            m_contentUrl = root->url();
    }
    if (SecurityContext* context = parent->securityContext())
        m_inheritedSandbox = context->sandboxType();
}

void PlayerWorkerIsolate::doRun()
{
    if (WorkerBody body = g_workerBody.load(std::memory_order_acquire)) {
        body(this);
        return;
    }
    aggregate()->isolateFinished(this);
}

bool PlayerWorkerIsolate::isGone()
{
    return !workerPlayer() || m_playerGone.load(std::memory_order_acquire);
}

void PlayerWorkerIsolate::requestStop()
{
    m_runLoop.stop();
}

} // namespace tvmplus
