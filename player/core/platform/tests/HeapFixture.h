// player/core/platform/tests/HeapFixture.h: a process heap and a collector
// for tests that make players or enter them; the heap survives an abort
// until the fixture ends.
#pragma once

#include "platform/ios/ProcessorCount.h"
#include "player/core/PlayerEntry.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"

#include <gtest/gtest.h>

#include <memory>

class HeapFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProcessorCountForTesting(1);
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        m_heap = VHgc::GCHeap::create(settings);
        m_heap->addClient();
        VHgc::GCInitialSettings gcSettings;
        gcSettings.mode = VHgc::GCMode::NonIncremental;
        m_gc = std::make_unique<VHgc::GC>(m_heap, gcSettings);
    }
    void TearDown() override
    {
        {
            VHgc::EnterFrame frame;
            m_gc.reset();
        }
        m_heap->removeClient();
        VHgc::GCHeap::destroy();
        setProcessorCountForTesting(0);
    }
    // Deletes a player inside an entry, on its collector.
    void destroyPlayer(CorePlayer* player)
    {
        enterPlayer(nullptr, [&] {
            VHgc::GCEnterScope enter(m_gc.get());
            delete player;
        });
    }

    TemporaryHostRoot root;
    VHgc::GCHeap* m_heap = nullptr;
    std::unique_ptr<VHgc::GC> m_gc;
};
