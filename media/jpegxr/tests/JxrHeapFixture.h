// media/jpegxr/tests/JxrHeapFixture.h: a process heap per test, so that
// the codec's allocations come from the allocator as in the player; the
// heap's teardown reports what a test left allocated.
#pragma once

#include "runtime/gc/tests/HeapFixture.h"

class JxrHeapFixture : public VHgc::HeapFixture {
protected:
    void SetUp() override { ASSERT_NE(makeHeap(), nullptr); }
    void TearDown() override { EXPECT_EQ(VHgc::GCHeap::destroy(), 0u) << "bytes left allocated"; }
};
