// render/bitmap/codecs/tests/CodecTestPlayer.h: a player for the decoders'
// size rule and movie version, on a collector of its own.
#pragma once

#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "runtime/gc/GC.h"

#include <memory>

// Builds a heap, a collector on it and a player on that, and takes them down in the opposite
// order, because each one uses the one before it. Creating and deleting the player both happen
// inside enterPlayer with the collector entered.
class CodecTestPlayer {
public:
    CodecTestPlayer()
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        m_heap = VHgc::GCHeap::create(settings);
        m_heap->addClient();
        VHgc::GCInitialSettings gcSettings;
        gcSettings.mode = VHgc::GCMode::NonIncremental;
        m_gc = std::make_unique<VHgc::GC>(m_heap, gcSettings);
        enterPlayer(nullptr, [&] {
            VHgc::GCEnterScope enter(m_gc.get());
            m_player = new CorePlayer(m_gc.get());
        });
    }
    ~CodecTestPlayer()
    {
        enterPlayer(nullptr, [&] {
            VHgc::GCEnterScope enter(m_gc.get());
            delete m_player;
        });
        {
            // The collector is destroyed in a frame of its own, after the player's scope has
            // closed and before the heap goes.
            VHgc::EnterFrame frame;
            m_gc.reset();
        }
        m_heap->removeClient();
        VHgc::GCHeap::destroy();
    }
    CorePlayer* player(int version)
    {
        // There is one player, so a new version also applies to pointers returned earlier.
        m_player->setRootMovieVersion(version);
        return m_player;
    }

private:
    VHgc::GCHeap* m_heap = nullptr;
    std::unique_ptr<VHgc::GC> m_gc;
    CorePlayer* m_player = nullptr;
};
