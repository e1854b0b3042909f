// player/platformlib/ScriptSupport.cpp
#include "player/platformlib/ScriptSupport.h"

#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "player/core/vm/PlayerWorkerIsolate.h"
#include "player/events/EventDispatch.h"
#include "player/input/natives/MouseEventDelivery.h"
#include "player/movie/natives/MovieErrorLoaders.h"
#include "player/platformlib/PlatformLibraries.h"

#include <memory>

namespace tvmplus {

namespace {

// What serves script in a core, the main player's or a worker's.
void attachScriptSupport(PlayerTvmCore* core)
{
    auto* binding = static_cast<PlayerVMBinding*>(core->player()->vmBinding());
    // The loaders first: the dispatch that asks them ends before them.
    auto* loaders = binding->attach(std::make_unique<MovieErrorLoaders>(core));
    binding->attach(std::make_unique<EventDispatch>(core))->setLoaders(loaders);
    binding->attach(std::make_unique<MouseEventDelivery>(core));
}

void makeScriptSupport(CorePlayer* player)
{
    // The core content makes on demand carries the debugger, which gives
    // error messages their texts, and joins no other core's isolate group.
    attachScriptSupport(PlayerTvmCore::create(player, true));
}

} // namespace

void installScriptSupport()
{
    installPlatformLibraries();
    CorePlayer::setVMBindingMaker(&makeScriptSupport);
    PlayerWorkerIsolate::setScriptSupport(&attachScriptSupport);
}

} // namespace tvmplus
