// runtime/gc/tests/EnterFrameTest.cpp: entry frames, the out-of-memory abort
// and the other fatal paths.
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/tests/DeathTestSupport.h"
#include "runtime/gc/tests/HeapFixture.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace VHgc {
namespace {

// Stands in for a held lock or guard: records its unwind in a shared log.
class LoggingUnwind : public AbortUnwindObject {
public:
    // The log is held by reference and must outlive the object. Objects sharing one log spell out
    // the order of their unwinding in it.
    LoggingUnwind(std::string& log, char name, bool removeSelf)
        : m_log(log)
        , m_name(name)
        , m_removeSelf(removeSelf)
    {
    }
    void unwind() override
    {
        // The name is logged before the object may unlink itself. Unlinking here changes the
        // frame's list while the frame is walking it, which the walk has to survive.
        m_log += m_name;
        if (m_removeSelf)
            frame()->removeAbortUnwindObject(this);
    }

private:
    std::string& m_log;
    char m_name;
    bool m_removeSelf;
};

class EnterFrameTest : public HeapFixture {
protected:
    // The low limit lets exhaustHeap hit it soon. With exitStatus 0 the abort unwinds to the outer
    // entry frame; another value ends the process with that status.
    GCHeap* makeLimitedHeap(uint32_t exitStatus = 0)
    {
        GCHeapSettings settings = defaultSettings();
        settings.hardLimit = 1000;
        settings.oomExitStatus = exitStatus;
        return makeHeap(settings);
    }
};

// Without kCanFail a failed request aborts instead of giving null, so the loop is left only by the
// abort. The blocks are not kept or freed here.
[[noreturn]] void exhaustHeap(GCHeap* heap)
{
    for (;;)
        heap->allocBlocks(100, GCHeap::kExpand);
}

TEST_F(EnterFrameTest, NestedFrameIsInertAndListsLinkOnce)
{
    GCHeap* h = makeHeap();
    EnterFrame outer;
    EXPECT_TRUE(outer.isActive());
    EXPECT_EQ(EnterFrame::current(), &outer);
    EXPECT_EQ(h->entryCount(), 1u);
    {
        // A second frame on the same thread does not count as another entry: the count stays 1 and
        // current() stays the outer frame, during its life and after it.
        EnterFrame nested;
        EXPECT_FALSE(nested.isActive());
        EXPECT_EQ(nested.previous(), &outer);
        EXPECT_EQ(h->entryCount(), 1u);
        EXPECT_EQ(EnterFrame::current(), &outer);
    }
    EXPECT_EQ(EnterFrame::current(), &outer);

    std::string log;
    LoggingUnwind a(log, 'a', false);
    outer.addAbortUnwindObject(&a);
    // Adding the same object again, or null, must leave the list as it was; the single 'a' in the
    // log below proves it.
    outer.addAbortUnwindObject(&a);
    outer.addAbortUnwindObject(nullptr);
    EXPECT_EQ(a.frame(), &outer);
    EnterFrame other; // inert: a is not linked to it
    // Removal through a frame that the object is not linked to must not unlink it from its real
    // one.
    other.removeAbortUnwindObject(&a);
    EXPECT_EQ(a.frame(), &outer);
    outer.unwindAbortObjects();
    EXPECT_EQ(log, "a") << "linked once, unwound once";
    // Unwinding also clears the object's link to its frame.
    EXPECT_EQ(a.frame(), nullptr);
}

TEST_F(EnterFrameTest, AbortUnwindsAndReturnsToTheOuterFrame)
{
    GCHeap* h = makeLimitedHeap();
    RecordingListener listener;
    h->addOOMListener(&listener);
    // With no client, leaving the last frame would destroy the aborted heap, and the checks after
    // the block would use a dead pointer.
    h->addClient(); // keep the heap after the abort, to look at it
    std::string log;
    bool completed = true;
    bool afterAbortReached = false;
    testing::internal::CaptureStdout();
    {
        EnterFrame frame;
        completed = frame.run([&] {
            LoggingUnwind first(log, '1', false);
            // Placed in the middle, so that '1' goes missing from the log if the walk loses its
            // place once this object has unlinked itself.
            LoggingUnwind removesItself(log, '2', true);
            LoggingUnwind last(log, '3', false);
            frame.addAbortUnwindObject(&first);
            frame.addAbortUnwindObject(&removesItself);
            frame.addAbortUnwindObject(&last);
            // The nested frame is inert, so its run does not catch the abort. Control goes
            // straight to the outer run, which returns false, and the assignment after the nested
            // run is skipped.
            EnterFrame nested;
            nested.run([&] { exhaustHeap(h); });
            afterAbortReached = true;
        });
        // Checked inside the block, while the frame is still held: the status has changed already,
        // but listeners hear of it only when the frame is left.
        EXPECT_EQ(h->status(), MemoryStatus::Abort);
        EXPECT_TRUE(std::find(listener.changes.begin(), listener.changes.end(), std::make_pair(3, 3))
            == listener.changes.end())
            << "nobody is told while the frame is still held";
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(afterAbortReached) << "the nested frame let the abort pass";
    EXPECT_NE(out.find("error: out of memory\n"), std::string::npos);
    EXPECT_EQ(log, "321") << "newest first, none skipped after one that unlinked itself";
    EXPECT_EQ(std::count(listener.changes.begin(), listener.changes.end(), std::make_pair(3, 3)), 1);

    // Outside threads are refused now; a thread inside an entry is not.
    EXPECT_TRUE(GCHeap::isEntryRefused());
    {
        // Entering a frame lifts the refusal for this thread, and leaving it must not tell the
        // listeners a second time.
        EnterFrame again;
        EXPECT_FALSE(GCHeap::isEntryRefused());
    }
    EXPECT_EQ(std::count(listener.changes.begin(), listener.changes.end(), std::make_pair(3, 3)), 1)
        << "told once";
    EXPECT_EQ(GCHeap::instance(), h) << "a client still holds it";
    // The listener is a local and the heap is still alive here, so it is unlinked before it goes
    // out of scope.
    h->removeOOMListener(&listener);
}

TEST_F(EnterFrameTest, LastFrameLeftDestroysAnAbortedHeapWithoutClients)
{
    GCHeap* h = makeLimitedHeap();
    RecordingListener listener;
    h->addOOMListener(&listener);

    // A second thread is inside an entry while this one aborts.
    std::atomic<int> stage { 0 };
    // Starts true, so only the thread's own answer can make the check pass. The plain bool is
    // written before stage becomes 3 and read after 3 is seen, so the atomic stage orders the two
    // accesses.
    bool refusedInside = true;
    // Stages: 1 the thread is inside its frame, 2 this thread asks, 3 the answer is written, 4 the
    // thread may leave.
    std::thread inside([&] {
        EnterFrame frame;
        stage = 1;
        while (stage.load() != 2) { }
        refusedInside = GCHeap::isEntryRefused();
        stage = 3;
        while (stage.load() != 4) { }
    });
    while (stage.load() != 1) { }
    testing::internal::CaptureStdout();
    {
        // Two threads are inside at this point. Leaving this frame tells the listeners, but the
        // other thread's entry keeps the heap alive.
        EnterFrame frame;
        EXPECT_FALSE(frame.run([&] { exhaustHeap(h); }));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(GCHeap::instance(), h) << "the other thread still holds it";
    EXPECT_EQ(std::count(listener.changes.begin(), listener.changes.end(), std::make_pair(3, 3)), 1)
        << "told when the first frame was left";
    EXPECT_TRUE(GCHeap::isEntryRefused()) << "this thread has no frame now";
    stage = 2;
    while (stage.load() != 3) { }
    EXPECT_FALSE(refusedInside);
    // Lets the other thread leave the last frame. From here on h may dangle and is not used again,
    // and the listener is not removed because its heap is gone.
    stage = 4;
    inside.join();
    EXPECT_EQ(GCHeap::instance(), nullptr) << "the last frame left destroyed it";
    EXPECT_EQ(std::count(listener.changes.begin(), listener.changes.end(), std::make_pair(3, 3)), 1);
}

TEST_F(EnterFrameTest, AbortReleasesTheHeapLockOnlyForItsHolder)
{
    GCHeap* h = makeLimitedHeap();
    // The abort starts inside allocBlocks with the heap lock held by this
    // thread; it must come back free.
    EnterFrame frame;
    testing::internal::CaptureStdout();
    // The frame stays open to the end of the test, so the aborted heap is still there for the
    // calls that try its lock.
    EXPECT_FALSE(frame.run([&] { exhaustHeap(h); }));
    testing::internal::GetCapturedStdout();
    // The lock is free again: a heap call from this thread does not hang.
    void* run = h->allocBlocks(1, GCHeap::kCanFail);
    h->freeBlocks(run);
}

TEST_F(EnterFrameTest, ExitStatusEndsTheProcess)
{
    GCHeap* h = makeLimitedHeap(128);
    useThreadsafeDeathTests();
    // In the threadsafe style the child runs this test again from its start, so it builds its own
    // limited heap first. ExitedWithCode asks for a normal exit with 128; death by a signal would
    // not match.
    EXPECT_EXIT(
        {
            logToStandardError();
            EnterFrame frame;
            frame.run([&] { exhaustHeap(h); });
        },
        testing::ExitedWithCode(128), "error: out of memory");
}

TEST_F(EnterFrameTest, TooLargeAndInconsistentHeapAreFatal)
{
    useThreadsafeDeathTests();
    // The heap is made before the death statements because FixedMalloc works on top of it.
    makeHeap();
    // Asks for 4294963200 bytes, one more than 0xFFFFFFFF - 4096.
    EXPECT_DEATH(
        {
            logToStandardError();
            FixedMalloc::instance()->alloc(size_t(0xFFFFFFFFull - 4096) + 1);
        },
        "Implementation limit exceeded: attempting to allocate too-large object");
    // 2^33 x 2^33 is 2^66, which wraps to 0 in a 64-bit size_t. The overflow itself has to be
    // caught, since the wrapped product would look like a tiny request.
    EXPECT_DEATH(
        {
            logToStandardError();
            fixedMallocCalloc(size_t(1) << 33, size_t(1) << 33);
        },
        "Implementation limit exceeded: attempting to allocate too-large object");
    // The caller's text must follow the fixed prefix in the message.
    EXPECT_DEATH(
        {
            logToStandardError();
            abortInconsistentHeap("Failed to abort");
        },
        "Inconsistent heap state: Failed to abort");
}

} // namespace
} // namespace VHgc
