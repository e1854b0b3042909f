// runtime/vm/core/tests/ListTestSupport.h: a heap and a list cookie per
// test, a way to corrupt a list's length, and a runner for the too-large
// abort.
#pragma once

#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/tests/HeapFixture.h"
#include "runtime/vm/core/ListImpl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tvmplus {

// A cookie page of known bytes: any list cookie but 0 shows a list that
// forgot to XOR.
inline bool fillCookiesWithPattern(void* buffer, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(0xA5 ^ (i * 37));
    return true;
}

class ListFixture : public VHgc::HeapFixture {
protected:
    void SetUp() override
    {
        makeHeap();
        initRandomCookiesFrom(fillCookiesWithPattern);
        ASSERT_NE(listCookie(), 0u);
    }
};

// Overwrites the length held in the list object, as a stray store would,
// leaving the storage's guarded copy alone. Header is the kind's header
// record, the list object's only member.
template <class Header, class List> void corruptListLength(List& list, uint32_t length)
{
    std::memcpy(reinterpret_cast<char*>(&list) + offsetof(Header, length), &length, sizeof length);
}

// Runs body inside an entry frame, on a fresh heap that replaces the
// current one, and answers whether it ended in the too-large abort. The
// aborted heap goes away with the frame.
template <class Body> bool endsInTooLargeAbort(Body&& body)
{
    VHgc::GCHeap::destroy();
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
    testing::internal::CaptureStdout();
    bool completed;
    {
        VHgc::EnterFrame frame;
        completed = frame.run(body);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    VHgc::GCHeap::destroy();
    return !completed
        && out.find("Implementation limit exceeded: attempting to allocate too-large object")
        != std::string::npos;
}

} // namespace tvmplus
