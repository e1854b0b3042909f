// net/access/tests/URLStreamQueueTest.cpp: completed streams handed their
// values in order, finished objects reaped first, quiet draining.
#include "net/access/URLStreamQueue.h"
#include "net/access/ASyncManager.h"
#include "net/access/ASyncObject.h"
#include "net/access/URLStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The network object of one load; deleted by the manager once finished.
class LoadObject : public ASyncObject {
public:
    LoadObject(const void* owner, std::vector<std::string>* log, const char* url, int32_t value)
        : ASyncObject(owner)
        , m_value(value)
    {
        stream.url = url;
        stream.completion = [log](URLStream& done, int32_t status) {
            log->push_back(done.url + " " + std::to_string(status));
        };
    }
    URLStream* completedStream(int32_t* completion) override
    {
        *completion = m_value;
        return &stream;
    }
    URLStream stream;

private:
    int32_t m_value;
};

TEST(URLStreamQueue, HandsCompletionsInOrderAfterReapingFinishedObjects)
{
    ASyncManager manager;
    const int player = 0;
    const int otherPlayer = 0;
    std::vector<std::string> log;
    auto* first = new LoadObject(&player, &log, "a", 200);
    auto* finished = new LoadObject(&player, &log, "b", 200);
    auto* second = new LoadObject(&player, &log, "c", 404);
    auto* elsewhere = new LoadObject(&otherPlayer, &log, "d", 200);
    for (ASyncObject* object : { static_cast<ASyncObject*>(first), static_cast<ASyncObject*>(finished),
             static_cast<ASyncObject*>(second), static_cast<ASyncObject*>(elsewhere) })
        manager.add(object);
    finished->setFinished(true);
    elsewhere->setFinished(true);
    URLStreamQueue queue;
    EXPECT_EQ(queue.dispatch(&manager, &player, false), 0) << "an empty queue reaps nothing";
    EXPECT_TRUE(manager.isRegistered(finished->id()));

    const uint32_t finishedId = finished->id();
    for (ASyncObject* object : { static_cast<ASyncObject*>(second), static_cast<ASyncObject*>(finished),
             static_cast<ASyncObject*>(first) })
        queue.push(object->id());
    queue.push(9999); // an object that is gone
    EXPECT_EQ(queue.dispatch(&manager, &player, false), 2);
    EXPECT_EQ(log, (std::vector<std::string> { "c 404", "a 200" }));
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(manager.isRegistered(finishedId));
    EXPECT_TRUE(manager.isRegistered(elsewhere->id())) << "another player's objects stay";

    // A quiet pass only empties the queue; a stream completes once.
    auto* third = new LoadObject(&player, &log, "e", 200);
    manager.add(third);
    queue.push(third->id());
    EXPECT_EQ(queue.dispatch(&manager, &player, true), 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(third->stream.completed());
    first->stream.complete(7);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(queue.dispatch(nullptr, &player, false), 0);

    for (ASyncObject* object : { static_cast<ASyncObject*>(first), static_cast<ASyncObject*>(second),
             static_cast<ASyncObject*>(third), static_cast<ASyncObject*>(elsewhere) }) {
        manager.remove(object);
        delete object;
    }
}

} // namespace

namespace {

// A stream whose start is recorded and may end another waiting stream.
class StartingStream final : public URLStream {
public:
    StartingStream(std::vector<std::string>* log, const char* name)
        : m_log(log)
    {
        url = name;
    }
    bool start() override
    {
        m_log->push_back(url);
        if (onStart)
            onStart();
        return true;
    }
    std::function<void()> onStart;

private:
    std::vector<std::string>* m_log;
};

} // namespace

TEST(URLStreamQueue, StartsWaitingStreamsOnceInOrderAndSkipsCancelledOnes)
{
    std::vector<std::string> log;
    URLStreamQueue queue;
    StartingStream a(&log, "a"), b(&log, "b"), c(&log, "c"), late(&log, "late");
    queue.queueStart(&a);
    queue.queueStart(&b);
    queue.queueStart(&a); // queued once
    queue.queueStart(&c);
    // a's start ends c before its turn and queues a stream for the next pass.
    a.onStart = [&] {
        queue.cancelStart(&c);
        queue.queueStart(&late);
    };
    EXPECT_EQ(queue.startQueued(false), 2);
    EXPECT_EQ(log, (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(queue.isQueuedToStart(&late));
    // A quiet pass empties the list without starting anything.
    EXPECT_EQ(queue.startQueued(true), 0);
    EXPECT_FALSE(queue.isQueuedToStart(&late));
    EXPECT_EQ(log.size(), 2u);
}
