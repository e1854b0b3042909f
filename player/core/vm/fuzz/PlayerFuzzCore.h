// player/core/vm/fuzz/PlayerFuzzCore.h
//
// What every fuzz target that runs the player's script classes stands on:
// the fuzz heap, an entered frame, a non-incremental collector, a player
// with the program's libraries and its script core. The libraries link
// above this folder, so the target hands in its installer. Members go in
// reverse order: the core before the player, the collector last.
#pragma once

#include <memory>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/fuzz/FuzzHost.h"

namespace tvmplus::fuzz {

struct PlayerFuzzCore {
    explicit PlayerFuzzCore(void (*installLibraries)())
    {
        createFuzzHeap();
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        player = std::make_unique<CorePlayer>(gc.get());
        installLibraries();
        ExecutionManager::install(nullptr);
        core = std::make_unique<PlayerTvmCore>(player.get(), true);
    }
    PlayerFuzzCore(const PlayerFuzzCore&) = delete;
    PlayerFuzzCore& operator=(const PlayerFuzzCore&) = delete;

    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<CorePlayer> player;
    std::unique_ptr<PlayerTvmCore> core;
};

// The same with one toplevel of a local security context, rooted for the
// whole run, for targets that construct script objects.
struct PlayerFuzzToplevel : PlayerFuzzCore {
    explicit PlayerFuzzToplevel(void (*installLibraries)())
        : PlayerFuzzCore(installLibraries)
    {
        root = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.context = SecurityContext::create(gc.get(), this, 10);
        kept.toplevel = core->newToplevel(kept.context, 100);
        core->setStackLimitFromThread();
    }

    struct Kept {
        SecurityContext* context = nullptr;
        PlayerToplevel* toplevel = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> root;
};

// The id of the Error a script exception threw; 0 for any other value.
inline int32_t thrownErrorId(const ScriptException& e)
{
    const Atom thrown = e.atom();
    if (!atomIsObject(thrown) || atomIsNull(thrown))
        return 0;
    auto* error = dynamic_cast<ErrorObject*>(atomPointer<ScriptObject>(thrown));
    return error ? error->errorID() : 0;
}

} // namespace tvmplus::fuzz
