// runtime/vm/core/tests/GCOnlyFixture.h
//
// A process heap, an entry frame and a collector per test, for VM types
// that need collected memory but no VM core.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"

namespace tvmplus {

class GCOnlyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0); // the environment must not leak in
        settings.softLimit = 0;
        m_heap = VHgc::GCHeap::create(settings);
        ASSERT_NE(m_heap, nullptr);
        m_frame = std::make_unique<VHgc::EnterFrame>();
        m_gc = std::make_unique<VHgc::GC>(m_heap);
    }
    void TearDown() override
    {
        m_gc.reset();
        m_frame.reset();
        VHgc::GCHeap::destroy();
    }

    VHgc::GC* gc() { return m_gc.get(); }

private:
    VHgc::GCHeap* m_heap = nullptr;
    std::unique_ptr<VHgc::EnterFrame> m_frame;
    std::unique_ptr<VHgc::GC> m_gc;
};

} // namespace tvmplus
