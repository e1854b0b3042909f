// bench/player/BenchPlayer.h: a process heap, a collector, a player and,
// on demand, its VM core with a toplevel, for the player's benchmarks.
#pragma once

#include <memory>

#include "bench/BenchClockPlayer.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace vhbench {

// Builds its parts bottom up in the constructor, each on the one before, and releases them in the
// opposite order. With withCore false it stops after the player, so core and roots stay empty and
// toplevel() returns null. The heap is set up and destroyed through static calls, so two of these
// must not be alive at once.
struct BenchPlayer {
    explicit BenchPlayer(bool withCore)
    {
        VHgc::GCHeap::create(VHgc::GCHeapSettings());
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        player = std::make_unique<BenchClockPlayer>(gc.get());
        if (!withCore)
            return;
        tvmplus::installPlatformLibraries();
        tvmplus::ExecutionManager::install(nullptr);
        core = std::make_unique<tvmplus::PlayerTvmCore>(player.get(), false);
        // Registered before kept is filled, so the collector can reach the context and the
        // toplevel as soon as they are stored. It is given the address of kept, which therefore
        // has to stay in place while roots exists.
        roots = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.context = SecurityContext::create(gc.get(), this, 10);
        kept.toplevel = core->newToplevel(kept.context, 100);
    }
    ~BenchPlayer()
    {
        // The members are reset by hand because they would otherwise be destroyed after this body,
        // when GCHeap::destroy() has already run.
        roots.reset();
        core.reset();
        player.reset();
        tvmplus::ObjectCreators::install(nullptr);
        tvmplus::ExecutionManager::install(nullptr);
        gc.reset();
        frame.reset();
        VHgc::GCHeap::destroy();
    }
    tvmplus::PlayerToplevel* toplevel() const { return kept.toplevel; }

    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<BenchClockPlayer> player;
    std::unique_ptr<tvmplus::PlayerTvmCore> core;
    struct Kept {
        SecurityContext* context = nullptr;
        tvmplus::PlayerToplevel* toplevel = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> roots;
};

} // namespace vhbench
