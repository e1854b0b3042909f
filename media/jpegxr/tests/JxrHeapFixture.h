// media/jpegxr/tests/JxrHeapFixture.h: a process heap per test, so that
// the codec's allocations come from the allocator as in the player; the
// heap's teardown reports what a test left allocated.
#pragma once

#include "runtime/gc/GCHeap.h"

#include <gtest/gtest.h>

class JxrHeapFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        ASSERT_NE(VHgc::GCHeap::create(settings), nullptr);
    }
    void TearDown() override { EXPECT_EQ(VHgc::GCHeap::destroy(), 0u) << "bytes left allocated"; }
};
