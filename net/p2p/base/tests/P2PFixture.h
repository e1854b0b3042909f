// net/p2p/base/tests/P2PFixture.h: a process heap per test (the library's
// storage comes from the runtime's allocator, which lives in it), and the
// check that a test gave back every byte it took.
#pragma once

#include "net/p2p/base/P2PObject.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/tests/HeapFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace p2p {

struct P2PObjectTestAccess {
    static void setCount(P2PObject& object, int32_t count) { object.m_count = count; }
};

class P2PFixture : public VHgc::HeapFixture {
protected:
    void SetUp() override
    {
        makeHeap();
        m_held = heldBytes();
    }
    void TearDown() override
    {
        EXPECT_EQ(heldBytes(), m_held) << "storage left allocated";
        VHgc::HeapFixture::TearDown();
    }

    static size_t heldBytes()
    {
        size_t asked = 0;
        size_t allocated = 0;
        VHgc::FixedMalloc::instance()->usage(asked, allocated);
        return allocated;
    }

private:
    size_t m_held = 0;
};

// An object that counts its destructions.
class Tracked : public P2PObject {
public:
    explicit Tracked(int& destroyed, int weight = 0)
        : m_destroyed(destroyed)
        , m_weight(weight)
    {
    }
    ~Tracked() override { ++m_destroyed; }
    int weight() const { return m_weight; }

private:
    int& m_destroyed;
    int m_weight;
};

} // namespace p2p
