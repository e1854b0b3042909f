// runtime/vm/core/tests/TvmCoreTest.cpp
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/SafepointParking.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

// Tests the core through the fixture's host core, whose callbacks record what reaches the host in
// `interrupts` and `stackOverflows`. The first tests cover interned strings, attaching to a
// collector, verbose words, cache sizes and version bits. The interrupt tests raise a reason, let
// handleInterrupt take it and check where it ends: at the host, in the interrupt word or in the
// pending slot. SafepointTest adds a record found through a thread-local pointer, so that a second
// thread can play the requester while the test thread parks.
class CapturingStream : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

class TvmCoreTest : public CoreFixture { };

TEST_F(TvmCoreTest, ConstantStringsAreInternedOnceAndHeld)
{
    for (uint32_t i = 0; i < kConstantStringCount; ++i) {
        SCOPED_TRACE(kConstantStringTexts[i]);
        String* s = core()->constant(ConstantString(i));
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->equalsLatin1(kConstantStringTexts[i]));
        // One constant is kept out of the intern table, so interning its text must give a
        // different String object.
        if (ConstantString(i) == kUninternedConstant) {
            EXPECT_FALSE(s->isInterned());
            EXPECT_NE(core()->internStringLatin1(kConstantStringTexts[i]), s);
        } else {
            EXPECT_EQ(core()->internStringLatin1(kConstantStringTexts[i]), s);
        }
    }
    for (uint32_t u = 0; u < 128; ++u) {
        ASSERT_EQ(core()->charString(u)->length(), 1);
        EXPECT_EQ(core()->charString(u)->charCodeAt(0), u);
        EXPECT_TRUE(core()->charString(u)->isInterned());
    }
    // Single characters, booleans and constants share one interned object per text, which is why
    // pointers are compared here and not contents.
    EXPECT_EQ(core()->charString('*'), core()->constant(ConstantString::asterisk));
    EXPECT_EQ(core()->booleanString(true), core()->constant(ConstantString::true_));
    EXPECT_EQ(core()->emptyString(), core()->internStringLatin1(""));
    // Nine is the last valid state index; the next one answers null instead of reading past the
    // names.
    EXPECT_EQ(textOf(core()->workerStateName(9)), "exception");
    EXPECT_EQ(core()->workerStateName(10), nullptr);
    Namespace* ns = core()->publicNamespace();
    EXPECT_EQ(ns->uri(), core()->emptyString());
    EXPECT_EQ(ns->kind(), Namespace::kPublic);
    EXPECT_EQ(ns->apiVersion(), 0);
    EXPECT_EQ(core()->findNamespace(ns->uriWord(), 0), ns);
}

TEST_F(TvmCoreTest, ManyCoresComeAndGo)
{
    for (int series : { 0, 1 }) {
        std::unique_ptr<VHgc::GC> gc = CollectorForTests::makeGC();
        // The host core is deleted by hand inside the round because its collector must still be
        // alive to show, through fromGC, that the core detached itself.
        auto* other = new TestHostCore(gc.get(), series);
        EXPECT_EQ(gc->core(), static_cast<VHgc::GCCore*>(other)) << "attached to its collector";
        EXPECT_EQ(TvmCore::fromGC(gc.get()), other);
        EXPECT_EQ(other->activeSeriesMask(), 1u << series);
        // Each core has its own strings, so comparing interned strings by pointer means something
        // within one core only.
        EXPECT_NE(other->emptyString(), core()->emptyString());
        delete other;
        EXPECT_EQ(TvmCore::fromGC(gc.get()), nullptr);
    }
}

TEST_F(TvmCoreTest, VerboseWords)
{
    const VerboseOptions both = TvmCore::parseVerboseOptions("parse,verify");
    EXPECT_EQ(both.bits, 0x60000000u);
    EXPECT_EQ(both.unrecognised, -1);
    // `unrecognised` is the offset of the last unknown word: "bad," takes four characters, so
    // "worse" starts at 4. A trailing comma leaves an empty word, which counts as unknown at
    // offset 6.
    EXPECT_EQ(TvmCore::parseVerboseOptions("bad,worse").unrecognised, 4);
    EXPECT_EQ(TvmCore::parseVerboseOptions("parse,").unrecognised, 6);
}

TEST_F(TvmCoreTest, SetCacheSizeReportsAndResizes)
{
    CapturingStream console;
    core()->setConsoleStream(&console);
    // The sizes are in the order bindings, metadata, methods, and 0 means no bound.
    core()->setCacheSize({ 0, 7, 3 });
    EXPECT_EQ(console.text, "") << "silent without the traits bit";
    EXPECT_TRUE(core()->bindingsCache().isUnbounded());
    EXPECT_EQ(core()->metadataCache().capacity(), 7u);
    EXPECT_EQ(core()->methodsCache().capacity(), 3u);

    TvmCoreInitialSettings settings;
    settings.verbose = TvmCore::parseVerboseOptions("traits").bits;
    settings.cacheSizes = { 16, 255, 9 };
    // The traits bit and the sizes arrive in the same call, yet the report is printed, so the
    // verbose bits must take effect before the caches are resized.
    core()->applySettings(settings);
    // Sizes print as 16 hex digits, 16 as 10 and 255 as FF. The methods size is applied but not
    // reported.
    EXPECT_EQ(console.text, "setCacheSize: bindings 0000000000000010 metadata 00000000000000FF\n");
    EXPECT_EQ(core()->methodsCache().capacity(), 9u);
    // The stream is a local and the core outlives the test body, so the core must let go of it
    // here.
    core()->setConsoleStream(nullptr);
}

TEST_F(TvmCoreTest, CompatibilityBitsByVersion)
{
    EXPECT_EQ(TvmCore::compatibilityBitsForVersion(1), 0u);
    // Each value in this list contains all bits of the one before: version 5 adds 0x051100 to the
    // 0x00EEDF of version 2, and version 34 has all 22 bits set.
    EXPECT_EQ(TvmCore::compatibilityBitsForVersion(2), 0x00EEDFu);
    EXPECT_EQ(TvmCore::compatibilityBitsForVersion(5), 0x05FFDFu);
    EXPECT_EQ(TvmCore::compatibilityBitsForVersion(34), 0x3FFFFFu);
}

TEST_F(TvmCoreTest, InterruptsWaitWhenNotAllowed)
{
    core()->raiseInterrupt(kScriptTimeout);
    EXPECT_EQ(core()->interruptReason(), kScriptTimeout);
    // With interrupts not allowed, the reason moves from the interrupt word to the pending slot
    // and the host hears nothing.
    core()->handleInterrupt(nullptr, false);
    EXPECT_TRUE(core()->interrupts.empty());
    EXPECT_EQ(core()->pendingInterruptReason(), kScriptTimeout);
    EXPECT_EQ(core()->interruptReason(), kNoInterrupt);

    core()->raiseInterrupt(kWorkerTermination);
    core()->handleInterrupt(nullptr, true);
    // The newer reason replaces the pending timeout: the host is told of the termination alone,
    // and the pending slot is emptied.
    EXPECT_EQ(core()->interrupts, std::vector<int32_t> { kWorkerTermination });
    EXPECT_EQ(core()->pendingInterruptReason(), kNoInterrupt);

    // A safepoint request on a thread without a record goes to the host.
    core()->raiseInterrupt(kSafepointRequest);
    core()->handleInterrupt(nullptr, true);
    EXPECT_EQ(core()->interrupts.back(), kSafepointRequest);
}

TEST_F(TvmCoreTest, StackOverflowServesAPendingInterruptFirst)
{
    core()->handleStackOverflow(nullptr);
    EXPECT_EQ(core()->stackOverflows, 1);
    core()->raiseInterrupt(kScriptTimeout);
    // The overflow handler is also the way in for interrupts, so a raised reason is served and the
    // overflow count stays at 1.
    core()->handleStackOverflow(nullptr);
    EXPECT_EQ(core()->stackOverflows, 1);
    EXPECT_EQ(core()->interrupts, std::vector<int32_t> { kScriptTimeout });

    core()->setStackLimit(UINTPTR_MAX);
    EXPECT_EQ(core()->stackLimit(), UINTPTR_MAX);
    core()->stackCheck(nullptr);
    EXPECT_EQ(core()->stackOverflows, 2) << "every frame lies below that limit";
    core()->raiseInterrupt(kScriptTimeout);
    core()->setStackLimit(0);
    // The requested limit is remembered in minStack, while stackLimit stays at the maximum so that
    // the next stack check still trips and finds the interrupt.
    EXPECT_EQ(core()->minStack(), 0u);
    EXPECT_EQ(core()->stackLimit(), UINTPTR_MAX) << "kept while an interrupt is pending";
    core()->clearInterrupt();
    core()->setStackLimit(0);
    EXPECT_EQ(core()->stackLimit(), 0u);
    core()->stackCheck(nullptr);
    EXPECT_EQ(core()->stackOverflows, 2);
}

// Stand-in for the worker machinery's record and coordinator.
class TestSafepointRecord : public SafepointRecordAccess {
public:
    bool safepointInProgress() override { return requesting.load(); }
    void setStackPosition(void* position) override { stackPosition = position; }
    std::atomic<int32_t>& parkedFlag() override { return parked; }
    void lockCoordinator() override { mutex.lock(); }
    void unlockCoordinator() override { mutex.unlock(); }
    void broadcastCoordinator() override
    {
        // Counted apart from the condition, so a test can tell how often the VM announced itself
        // without having a waiter.
        ++broadcasts;
        condition.notify_all();
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> requesting { false };
    std::atomic<int32_t> parked { 0 };
    std::atomic<int> broadcasts { 0 };
    void* stackPosition = nullptr;
};

// Per thread, so just the thread that built the fixture has a record; the threads that raise
// reasons find null.
thread_local TestSafepointRecord* t_record = nullptr;

class SafepointTest : public CoreFixture {
protected:
    SafepointTest()
    {
        setSafepointRecordLookup([]() -> SafepointRecordAccess* { return t_record; });
        t_record = &record;
    }
    ~SafepointTest() override
    {
        // This body runs before the record and the base fixture are destroyed, so tearing down the
        // core cannot reach a dead record through the lookup.
        t_record = nullptr;
        setSafepointRecordLookup(nullptr);
    }
    TestSafepointRecord record;
};

TEST_F(SafepointTest, TheThreadParksUntilTheSafepointEndsThenTakesThePendingReason)
{
    std::promise<void> raised;
    std::atomic<bool> sawParked { false };
    std::thread requester([&] {
        // The mutex is taken before the request is raised, so the VM thread cannot pass the
        // coordinator's lock until this lambda returns. The VM must set its parked flag before it
        // locks; otherwise the loop below would spin forever with the mutex held.
        std::unique_lock<std::mutex> lock(record.mutex);
        record.requesting = true;
        core()->raiseInterrupt(kSafepointRequest);
        core()->raiseInterrupt(kScriptTimeout); // arrives while the request is served
        raised.set_value();
        // Wait for the VM thread to count as parked; it cannot get further
        // while this thread holds the coordinator's mutex.
        while (record.parked.load() == 0)
            std::this_thread::yield();
        sawParked = true;
        record.requesting = false;
    });
    // Both reasons must be in place before the VM looks. The word still holds the safepoint
    // request, so the timeout has gone to the pending slot.
    raised.get_future().wait();
    EXPECT_EQ(core()->pendingInterruptReason(), kScriptTimeout);
    core()->handleInterrupt(nullptr, true);
    requester.join();

    EXPECT_TRUE(sawParked);
    EXPECT_NE(record.stackPosition, nullptr);
    EXPECT_EQ(record.parked.load(), 0);
    EXPECT_EQ(record.broadcasts.load(), 1);
    // The safepoint request is used up by parking, and the pending timeout is then delivered by
    // the same handleInterrupt call.
    EXPECT_EQ(core()->interrupts, std::vector<int32_t> { kScriptTimeout });
    EXPECT_EQ(core()->interruptReason(), kNoInterrupt);
    EXPECT_EQ(core()->pendingInterruptReason(), kNoInterrupt);
}

// A reason raised on another thread while the VM takes a safepoint request
// reaches the host or stays in the word; it never waits where no one looks.
TEST_F(SafepointTest, AReasonRaisedWhileTheRequestIsTakenIsNeverLost)
{
    // The outcome depends on timing, so many rounds are run, with `go` releasing both threads at
    // about the same moment.
    for (int round = 0; round < 400; ++round) {
        core()->raiseInterrupt(kSafepointRequest);
        std::atomic<bool> go { false };
        std::thread raiser([&] {
            while (!go.load())
                std::this_thread::yield();
            core()->raiseInterrupt(kWorkerTermination);
        });
        go = true;
        core()->handleInterrupt(nullptr, true);
        // Joined before the assertions, because a failed ASSERT returns from the test and
        // destroying a thread that is still joinable ends the process.
        raiser.join();
        const bool taken = !core()->interrupts.empty();
        const bool waiting = core()->interruptReason() == kWorkerTermination;
        // Exactly one may hold: the reason was delivered with the request, or it came later and is
        // still in the word. Neither means it was lost, both that it was doubled.
        ASSERT_NE(taken, waiting) << "round " << round << ", pending " << core()->pendingInterruptReason();
        if (taken) {
            ASSERT_EQ(core()->interrupts, std::vector<int32_t> { kWorkerTermination });
        }
        core()->interrupts.clear();
        core()->clearInterrupt();
    }
}

TEST_F(SafepointTest, NoParkingWithoutASafepointInProgressAndNoPendingReason)
{
    core()->raiseInterrupt(kSafepointRequest);
    core()->handleInterrupt(nullptr, true);
    // The request is consumed without parking and without a host call when no safepoint is in
    // progress.
    EXPECT_EQ(record.broadcasts.load(), 0);
    EXPECT_TRUE(core()->interrupts.empty());

    // The pending reason stays while interrupts are not allowed.
    core()->raiseInterrupt(kSafepointRequest);
    core()->raiseInterrupt(kWorkerTermination);
    core()->handleInterrupt(nullptr, false);
    EXPECT_TRUE(core()->interrupts.empty());
    EXPECT_EQ(core()->pendingInterruptReason(), kWorkerTermination);
}

} // namespace
} // namespace tvmplus
