// runtime/gc/tests/MemoryListenerReportsTest.cpp: FixedMalloc's reports to
// the current collector's memory listener, and the telemetry span of a
// deferred-free sweep.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/MemProtectScope.h"
#include "runtime/gc/MemoryListenerReports.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/gc/tests/GCFixture.h"

namespace VHgc {
namespace {

// Drives FixedMalloc with recorders attached to the current collector and compares what they noted
// with exact expected values. The listener collects address and size pairs, the session collects
// span names, and neither judges anything itself. Both tests enter the collector first, because
// the listener and the telemetry session belong to it. The recorders are locals, so they are
// detached before the test body ends.
class RecordingListener final : public MemoryListener {
public:
    void reportAllocation(const void* item, size_t size) override { allocated.emplace_back(item, size); }
    void reportDeallocation(const void* item, size_t size) override { freed.emplace_back(item, size); }
    void reportObjectType(const void*, uintptr_t) override { }

    std::vector<std::pair<const void*, size_t>> allocated;
    std::vector<std::pair<const void*, size_t>> freed;
};

class RecordingSession final : public TelemetrySession {
public:
    bool isRecording() const override { return true; }
    uint64_t spanStartValue() override { return 0; }
    void emitSpan(const char* name, uint64_t, uint64_t) override { spans.emplace_back(name); }
    std::vector<std::string> spans;
};

class MemoryListenerReportsTest : public GCFixture {
protected:
    void SetUp() override { makeGC(); }
};

TEST_F(MemoryListenerReportsTest, FixedMallocReportsToTheCurrentCollectorsListener)
{
    GCEnterScope scope(gc());
    FixedMalloc* fm = FixedMalloc::instance();
    RecordingListener listener;
    RecordingListener other;
    setMemoryListener(&listener);
    setMemoryListener(&other); // one at a time: the first stays
    EXPECT_EQ(currentMemoryListener(), &listener);

    // The rounded size is expected, not the one asked for: 5000 bytes need two 4096-byte pages,
    // hence 8192.
    const struct {
        size_t asked;
        size_t reported;
    } kRows[] = {
        { 100, 104 }, // the size class
        { 5000, 8192 }, // a large run: its pages
    };
    for (const auto& row : kRows) {
        listener.allocated.clear();
        listener.freed.clear();
        void* item = fm->alloc(row.asked);
        fm->free(item);
        ASSERT_EQ(listener.allocated.size(), 1u) << row.asked;
        EXPECT_EQ(listener.allocated[0], std::make_pair(static_cast<const void*>(item), row.reported));
        ASSERT_EQ(listener.freed.size(), 1u);
        // free() gets no size, so an equal pair shows that the allocator recovered the same
        // rounded size from the address.
        EXPECT_EQ(listener.freed[0], listener.allocated[0]);
    }
    EXPECT_TRUE(other.allocated.empty());

    setMemoryListener(nullptr);
    EXPECT_EQ(currentMemoryListener(), nullptr);
    // The last row left one entry here; without clearing it the check for silence would fail.
    listener.allocated.clear();
    fm->free(fm->alloc(100));
    EXPECT_TRUE(listener.allocated.empty());
}

TEST_F(MemoryListenerReportsTest, ADeferredFreeSweepIsOneTelemetrySpan)
{
    GCEnterScope scope(gc());
    RecordingSession session;
    gc()->setTelemetry(&session);
    FixedMalloc* fm = FixedMalloc::instance();
    {
        MemProtectScope protect;
        std::vector<void*> items;
        for (int i = 0; i < 1025; ++i)
            items.push_back(fm->alloc(32));
        for (void* item : items)
            fm->free(item); // the 1025th free sweeps the first 1024
    }
    // Detached only after the protect scope has closed, so a span emitted while closing it would
    // also land in the list and break the equality. It must still happen before the session, a
    // local, is destroyed.
    gc()->setTelemetry(nullptr);
    EXPECT_EQ(session.spans, std::vector<std::string> { ".memprotect.Sweep" });
}

} // namespace
} // namespace VHgc
