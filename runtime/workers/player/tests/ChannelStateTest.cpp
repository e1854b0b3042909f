// runtime/workers/player/tests/ChannelStateTest.cpp: a channel's queue,
// its waits for room and for values, closing, listeners, and a receiver
// that is terminated while it waits.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/workers/player/ChannelListener.h"
#include "runtime/workers/player/ChannelState.h"
#include "runtime/workers/tests/WorkerTestSupport.h"

namespace tvmplus::testing {
namespace {

// An item that only carries a number; tests take it back apart.
class NumberItem final : public TransferItem {
public:
    explicit NumberItem(int value)
        : value(value)
    {
    }
    // The result is a dummy: these tests read the number from the item itself.
    Atom createOnReceiver(Toplevel*) override { return Atom(0); }
    int value;
};

// send takes a function that makes the item, not the item, so a test can also pass one that yields
// null or throws.
ChannelState::ItemMaker number(int value)
{
    return [value] { return std::make_unique<NumberItem>(value); };
}

// -1 for an empty slot (undefined).
int valueOf(const std::unique_ptr<TransferItem>& item)
{
    return item ? static_cast<NumberItem*>(item.get())->value : -1;
}

// A channel from isolate id 1 to id 2. No isolates stand behind these ids, and the calls pass a
// null caller unless a test gives one. The default limit of -1 sends without waiting for room.
class Channel {
public:
    Channel()
        : state(new ChannelState(1, 2))
    {
    }
    bool send(int value, int32_t limit = -1) { return state->send(nullptr, number(value), limit); }
    // The value taken, -1 for undefined, -2 when none was taken.
    int receive(bool block = false, WorkerIsolate* caller = nullptr)
    {
        // Stays -2 unless the callback runs, which tells "nothing taken" from an undefined value,
        // -1.
        int got = -2;
        state->receive(caller, block, [&](std::unique_ptr<TransferItem> item) { got = valueOf(item); });
        return got;
    }
    FixedHeapRef<ChannelState> state;
};

TEST(ChannelItemQueue, KeepsArrivalOrderAcrossGrowthAndWrap)
{
    ChannelItemQueue queue;
    std::unique_ptr<TransferItem> item;
    // Move the read index off 0 first, so that growth meets a wrapped ring.
    for (int i = 0; i < 10; ++i)
        queue.enqueue(std::make_unique<NumberItem>(-10));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(queue.dequeue(item));
    // Indexes 0, 7, 14, 21, 28 and 35 put in null items, which must keep their places and be
    // counted like the others.
    for (int i = 0; i < 40; ++i)
        queue.enqueue(i % 7 ? std::make_unique<NumberItem>(i) : nullptr);
    EXPECT_EQ(queue.count(), 40u);
    // Pins the growth rule: another growth step would give another capacity for the same 40
    // values.
    EXPECT_EQ(queue.capacity(), 48u);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(queue.dequeue(item));
        EXPECT_EQ(valueOf(item), i % 7 ? i : -1);
    }
    EXPECT_TRUE(queue.empty());
    // False, and not a null item, is the sign of an empty queue, since null is a valid entry.
    EXPECT_FALSE(queue.dequeue(item));
}

TEST(ChannelState, ReceiveWithoutBlockingOnAnEmptyChannelTakesNothingAtOnce)
{
    Channel channel;
    EXPECT_FALSE(channel.state->messageAvailable());
    EXPECT_EQ(channel.receive(), -2);
    channel.send(7);
    channel.state->send(
        nullptr, [] { return nullptr; }, -1);
    EXPECT_TRUE(channel.state->messageAvailable());
    EXPECT_EQ(channel.receive(), 7);
    EXPECT_EQ(channel.receive(), -1) << "undefined travels as an empty slot";
    channel.state->close();
    EXPECT_FALSE(channel.state->messageAvailable()) << "whatever the state";
}

TEST(ChannelState, AValueTheMakerRefusesIsNotQueued)
{
    Channel channel;
    // The maker throws inside send, and the exception must reach the caller with nothing queued.
    EXPECT_THROW(channel.state->send(
                     nullptr, []() -> std::unique_ptr<TransferItem> { throw std::runtime_error("no"); }, -1),
        std::runtime_error);
    EXPECT_EQ(channel.state->queueLength(), 0u);
    // Were the lock still held, this call would hang rather than return false.
    EXPECT_TRUE(channel.send(1)) << "the lock was given back";
}

TEST(ChannelState, QueueLimitZeroReturnsWhenTheReceiverTookEverything)
{
    Channel channel;
    channel.send(1);
    std::atomic<bool> returned { false };
    std::atomic<bool> result { false };
    std::thread sender([&] {
        result = channel.send(2, 0);
        returned = true;
    });
    // The second value must be queued before the first take, or the check that one value still
    // waits would race with the sender.
    waitUntil([&] { return channel.state->queueLength() == 2; });
    EXPECT_EQ(channel.receive(), 1);
    // Gives a sender that woke too early the time to set returned. With limit 0, one value left of
    // two is still too many.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load()) << "one value still waits";
    EXPECT_EQ(channel.receive(), 2);
    sender.join();
    EXPECT_TRUE(result.load());
}

TEST(ChannelState, QueueLimitThreeBlocksWhileThreeValuesWait)
{
    Channel channel;
    // These sends find 0, 1 and 2 values waiting, all below the limit of 3, so none blocks.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(channel.send(i, 3));
    std::atomic<bool> sent { false };
    std::thread sender([&] {
        channel.send(3, 3);
        sent = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sent.load());
    // The fourth value is not queued while its send waits: a limit of 3 waits for room first,
    // whereas limit 0 queues the value and then waits for the queue to empty.
    EXPECT_EQ(channel.state->queueLength(), 3u);
    EXPECT_EQ(channel.receive(), 0);
    sender.join();
    EXPECT_TRUE(sent.load());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(channel.receive(), i);
}

// Keeps plain fields without a lock, which is enough here because its one test sends, receives and
// closes on a single thread.
class RecordingListener final : public ChannelListener {
public:
    void stateChanged(int32_t state) override { states.push_back(state); }
    void messageArrived() override { ++messages; }
    std::vector<int32_t> states;
    int messages = 0;
};

TEST(ChannelState, ClosingWithQueuedValuesIsClosingUntilTheLastIsTaken)
{
    Channel channel;
    RecordingListener first, second;
    channel.state->addListener(&first);
    channel.state->addListener(&second);
    channel.send(1);
    channel.send(2);
    // Removed after two sends and before the close, so second counts both messages and hears no
    // state.
    channel.state->removeListener(&second);
    channel.state->close();
    EXPECT_EQ(channel.state->state(), ChannelState::kClosing);
    // Two values wait against a limit of 1, yet the send must fail at once; waiting for room would
    // hang this single thread.
    EXPECT_FALSE(channel.send(3, 1)) << "nothing is sent once the channel left state 0";
    EXPECT_EQ(channel.receive(), 1);
    EXPECT_EQ(channel.state->state(), ChannelState::kClosing);
    // A blocking receive returns directly while a value waits, and taking the last one moves the
    // channel from closing to closed.
    EXPECT_EQ(channel.receive(true), 2);
    EXPECT_EQ(channel.state->state(), ChannelState::kClosed);
    // Closing again must report nothing: first still holds one 1 (closing) and one 2 (closed).
    channel.state->close();
    EXPECT_EQ(first.states, (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ(first.messages, 2);
    EXPECT_EQ(second.states, std::vector<int32_t> {});
    EXPECT_EQ(second.messages, 2);
}

TEST(ChannelState, CloseWakesABlockedReceiverWithNothing)
{
    Channel channel;
    // Starts at 0, which receive cannot give here, so the -2 below comes from the call itself.
    std::atomic<int> got { 0 };
    std::thread receiver([&] { got = channel.receive(true); });
    // Lets the receiver block first. Should it be late, it meets a closed, empty channel and gets
    // the same -2.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    channel.state->close();
    receiver.join();
    EXPECT_EQ(got.load(), -2);
    EXPECT_EQ(channel.state->state(), ChannelState::kClosed);
}

TEST(ChannelState, ABlockingReceiveOnAClosedEmptyChannelEndsAtOnce)
{
    Channel channel;
    channel.state->close();
    EXPECT_EQ(channel.receive(true), -2);
    EXPECT_EQ(channel.state->state(), ChannelState::kClosed);
}

TEST(ChannelState, ABlockedReceiverThatIsTerminatedGetsNothingAndEnds)
{
    FixedHeapRef<Aggregate> aggregate = makeAggregate();
    FixedHeapRef<WorkerIsolate> primordial = aggregate->newIsolate(nullptr);
    FixedHeapRef<WorkerIsolate> worker = aggregate->newIsolate(primordial.get());
    Channel channel;
    std::atomic<int> got { 0 };
    std::atomic<bool> blocked { false };
    // Set before the thread is spawned, because the new thread runs it.
    asTest(worker)->work = [&](TestIsolate& self) {
        blocked = true;
        // The isolate is passed as the caller so that the wait can end when that isolate is told
        // to exit.
        got = channel.receive(true, &self);
    };
    ASSERT_TRUE(aggregate->spawnIsolateThread(worker.get()));
    waitUntil([&] { return blocked.load(); });
    // The flag is set just before receive, so this pause gives the worker time to be inside the
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(aggregate->requestIsolateExit(worker->id(), nullptr));
    waitUntil([&] { return aggregate->isolateState(worker.get()) == WorkerIsolate::kTerminated; });
    EXPECT_EQ(got.load(), -2);
    EXPECT_EQ(channel.state->state(), ChannelState::kOpen) << "termination closes no channel";
    // The primordial isolate has no thread here to finish it, so the test does that by hand;
    // otherwise the wait below would not end.
    aggregate->detachVM(primordial.get());
    aggregate->isolateFinished(primordial.get());
    aggregate->beginShutdown();
    aggregate->waitForIsolatesAndCleanup();
}

TEST(ChannelState, ManyValuesCrossBetweenTwoThreadsInOrder)
{
    Channel channel;
    constexpr int kCount = 5000;
    // A limit of 8 against 5000 values makes the sender stop for room whenever it gets eight
    // ahead, so waiting and waking on both sides are exercised along with the order.
    std::thread sender([&] {
        for (int i = 0; i < kCount; ++i)
            channel.send(i, 8);
    });
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(channel.receive(true), i);
    sender.join();
}

} // namespace
} // namespace tvmplus::testing
