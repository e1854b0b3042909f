// bench/workers/ChannelBench.cpp
//
// Values through a message channel's shared state (ChannelState) from one
// worker's thread to another's, beside a std::deque under a glibc
// pthread_mutex and pthread_cond with the same bound on waiting values.
// Three payloads, as the channel's items carry them: an int, a 1 KB byte
// array copied on the way in and out, and a shareable byte array passed as
// a counted reference to one buffer. Read "ratio" (channel time / peer
// time): the price of interruptible waits, listeners and items.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "runtime/workers/Aggregate.h"
#include "runtime/workers/WorkerIsolate.h"
#include "runtime/workers/player/ChannelState.h"

namespace {

using tvmplus::Aggregate;
using tvmplus::ChannelState;
using tvmplus::FixedHeapRef;
using tvmplus::TransferItem;
using tvmplus::WorkerIsolate;

constexpr int32_t kQueueLimit = 64;
constexpr size_t kBytes = 1024;

// Payloads as the channel's items hold them; the receiving side reads one
// byte, as a script would look at what arrived.
struct SharedBuffer {
    std::atomic<int32_t> refs { 1 };
    uint8_t bytes[kBytes] = {};
};

struct Payload {
    enum Kind { Int, Copied, Shared } kind = Int;
    int64_t value = 0;
    std::vector<uint8_t> copy;
    SharedBuffer* shared = nullptr;

    Payload() = default;
    Payload(Payload&& other) noexcept
        : kind(other.kind)
        , value(other.value)
        , copy(std::move(other.copy))
        , shared(std::exchange(other.shared, nullptr))
    {
    }
    ~Payload()
    {
        if (shared && shared->refs.fetch_sub(1) == 1)
            delete shared;
    }
};

SharedBuffer* g_shared = new SharedBuffer;
const std::vector<uint8_t> g_source(kBytes, 7);

Payload makePayload(Payload::Kind kind, int64_t i)
{
    Payload p;
    p.kind = kind;
    p.value = i;
    if (kind == Payload::Copied)
        p.copy = g_source;
    if (kind == Payload::Shared) {
        g_shared->refs.fetch_add(1);
        p.shared = g_shared;
    }
    return p;
}

int64_t consume(Payload& p)
{
    switch (p.kind) {
    case Payload::Int:
        return p.value;
    case Payload::Copied: {
        // The receiver makes its own byte array from the item's copy.
        std::vector<uint8_t> mine(p.copy);
        return mine[size_t(p.value) % kBytes];
    }
    case Payload::Shared:
        return p.shared->bytes[size_t(p.value) % kBytes];
    }
    return 0;
}

class PayloadItem final : public TransferItem {
public:
    explicit PayloadItem(Payload p)
        : payload(std::move(p))
    {
    }
    tvmplus::Atom createOnReceiver(tvmplus::Toplevel*) override { return tvmplus::Atom(0); }
    Payload payload;
};

class BenchIsolate final : public WorkerIsolate {
public:
    using WorkerIsolate::WorkerIsolate;
};

struct Workers {
    Workers()
        : aggregate(new Aggregate([](int32_t id, int32_t parent, Aggregate* group) -> WorkerIsolate* {
            return new BenchIsolate(id, parent, group);
        }))
    {
        primordial = aggregate->newIsolate(nullptr);
        sender = aggregate->newIsolate(primordial.get());
        receiver = aggregate->newIsolate(primordial.get());
    }
    ~Workers()
    {
        for (WorkerIsolate* isolate : { primordial.get(), sender.get(), receiver.get() })
            aggregate->isolateFinished(isolate);
        aggregate->beginShutdown();
        aggregate->waitForIsolatesAndCleanup();
    }
    FixedHeapRef<Aggregate> aggregate;
    FixedHeapRef<WorkerIsolate> primordial, sender, receiver;
};

Workers& workers()
{
    static Workers made;
    return made;
}

// One round: count values from a sending thread to this one.
int64_t channelRound(Payload::Kind kind, int64_t count)
{
    Workers& w = workers();
    FixedHeapRef<ChannelState> channel(new ChannelState(w.sender->id(), w.receiver->id()));
    std::thread sending([&] {
        for (int64_t i = 0; i < count; ++i)
            channel->send(
                w.sender.get(), [&] { return std::make_unique<PayloadItem>(makePayload(kind, i)); },
                kQueueLimit);
    });
    int64_t sum = 0;
    for (int64_t i = 0; i < count; ++i)
        channel->receive(w.receiver.get(), true, [&](std::unique_ptr<TransferItem> item) {
            sum += consume(static_cast<PayloadItem*>(item.get())->payload);
        });
    sending.join();
    return sum;
}

// The same round over a deque under a pthread mutex and condition.
int64_t dequeRound(Payload::Kind kind, int64_t count)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
    std::deque<Payload> queue;
    std::thread sending([&] {
        for (int64_t i = 0; i < count; ++i) {
            Payload p = makePayload(kind, i);
            pthread_mutex_lock(&mutex);
            while (queue.size() >= size_t(kQueueLimit))
                pthread_cond_wait(&condition, &mutex);
            queue.push_back(std::move(p));
            pthread_cond_broadcast(&condition);
            pthread_mutex_unlock(&mutex);
        }
    });
    int64_t sum = 0;
    for (int64_t i = 0; i < count; ++i) {
        pthread_mutex_lock(&mutex);
        while (queue.empty())
            pthread_cond_wait(&condition, &mutex);
        Payload p = std::move(queue.front());
        queue.pop_front();
        pthread_cond_broadcast(&condition);
        pthread_mutex_unlock(&mutex);
        sum += consume(p);
    }
    sending.join();
    pthread_cond_destroy(&condition);
    pthread_mutex_destroy(&mutex);
    return sum;
}

void BM_ChannelSend(benchmark::State& state)
{
    const auto kind = Payload::Kind(state.range(0));
    const int64_t count = vhbench::smokeOr(20000, 200);
    vhbench::compareWithPeer(
        state, count, [&] { benchmark::DoNotOptimize(channelRound(kind, count)); },
        [&] { benchmark::DoNotOptimize(dequeRound(kind, count)); });
}

BENCHMARK(BM_ChannelSend)->ArgName("int")->Arg(Payload::Int)->UseRealTime();
BENCHMARK(BM_ChannelSend)->ArgName("copied1K")->Arg(Payload::Copied)->UseRealTime();
BENCHMARK(BM_ChannelSend)->ArgName("shareable")->Arg(Payload::Shared)->UseRealTime();

} // namespace
