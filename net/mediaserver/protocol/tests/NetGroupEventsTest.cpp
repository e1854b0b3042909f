// net/mediaserver/protocol/tests/NetGroupEventsTest.cpp: a session's
// groups get their queued events in order on the main thread, only while
// they are still the session's, and tick after the events; a closing
// session lets go of them. The statuses the connection raises about its
// streams wait in the same queue.
#include "net/mediaserver/protocol/MediaMessageQueue.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetGroupHooks.h"
#include "net/mediaserver/protocol/NetStreamHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

uint32_t zeroClock(void*)
{
    return 0;
}

struct Group : NetGroupHooks {
    Group(const char* groupName, std::vector<std::string>* events)
        : name(groupName)
        , log(events)
    {
    }
    void deliverGroupEvent(const NetEventRecord& record) override
    {
        log->push_back(
            name + " " + record.code + " " + std::string(record.bytes.begin(), record.bytes.end()));
        if (onEvent)
            onEvent();
    }
    void networkTick() override { log->push_back(name + " tick"); }
    void sessionClosing() override { log->push_back(name + " closing"); }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> onEvent;
};

std::unique_ptr<NetEventRecord> event(Group* group, int kind, const char* code, const char* bytes = "")
{
    auto record = std::make_unique<NetEventRecord>();
    record->kind = kind;
    record->group = group;
    record->code = code;
    record->bytes.assign(bytes, bytes + std::strlen(bytes));
    return record;
}

TEST(NetGroupEvents, GroupsGetTheirEventsOnlyWhileTheyAreTheSessions)
{
    std::vector<std::string> log;
    Group a("a", &log);
    Group b("b", &log);
    Group stranger("c", &log);
    NetConnection session(zeroClock, nullptr);
    session.addGroup(&a);
    session.addGroup(&b);
    session.addGroup(&a);
    session.eventQueue().push(event(&a, NetEventRecord::kGroupConnect, "NetGroup.Connect.Success"));
    session.eventQueue().push(event(&b, 4, "NetGroup.Posting.Notify", "lost"));
    session.eventQueue().push(event(&stranger, 4, "NetGroup.Posting.Notify", "never"));
    session.eventQueue().push(event(&a, 4, "NetGroup.Posting.Notify", "hi"));
    // A group that leaves takes its queued events with it.
    session.removeGroup(&b);
    session.deliverQueuedEvents();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "a NetGroup.Connect.Success ", "a NetGroup.Posting.Notify hi", "a tick" }));

    // A handler that removes its group stops the rest of its events and its
    // tick, even those already taken from the queue.
    log.clear();
    session.addGroup(&b);
    a.onEvent = [&] { session.removeGroup(&a); };
    session.eventQueue().push(event(&a, 9, "NetGroup.Neighbor.Connect"));
    session.eventQueue().push(event(&a, 9, "NetGroup.Neighbor.Connect"));
    session.eventQueue().push(event(&b, 8, "NetGroup.LocalCoverage.Notify"));
    session.deliverQueuedEvents();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "a NetGroup.Neighbor.Connect ", "b NetGroup.LocalCoverage.Notify ", "b tick" }));

    log.clear();
    session.eventQueue().push(event(&b, 4, "NetGroup.Posting.Notify", "late"));
    session.close();
    EXPECT_EQ(log, (std::vector<std::string> { "b closing" }));
    EXPECT_FALSE(session.hasGroup(&b));
    session.deliverQueuedEvents();
    EXPECT_EQ(log.size(), 1u);
}

// A stream of the session that only has a queue; what the connection
// raises about it is logged by the session below.
class QuietStream final : public NetStreamHooks {
public:
    explicit QuietStream(NetConnection& session)
        : m_queue(&session, this)
    {
    }
    uint32_t streamId() const override { return 1; }
    MediaMessageQueue* mainQueue() override { return &m_queue; }

private:
    MediaMessageQueue m_queue;
};

class LoggingSession final : public NetConnection {
public:
    explicit LoggingSession(std::vector<std::string>* events)
        : NetConnection(zeroClock, nullptr)
        , log(events)
    {
    }
    bool raiseStreamStatus(const char* code, const char* level, NetStreamHooks* stream) override
    {
        log->push_back(std::string(code) + " " + level + (stream == named ? " named" : " other"));
        return true;
    }
    std::vector<std::string>* log;
    NetStreamHooks* named = nullptr;
};

// A stream status the connection raises is queued: nothing runs where it
// is asked for, the pump raises it in order, and a stream that left the
// session first takes its statuses with it.
TEST(NetGroupEvents, StreamStatusesOfTheConnectionWaitForThePumpAndGoWithTheirStream)
{
    std::vector<std::string> log;
    LoggingSession session(&log);
    QuietStream kept(session);
    QuietStream gone(session);
    QuietStream stranger(session);
    session.named = &kept;
    session.addStream(&kept);
    session.addStream(&gone);
    session.queueStreamStatus("NetStream.Connect.Success", "status", &kept);
    session.queueStreamStatus("NetStream.Connect.Success", "status", &gone);
    session.queueStreamStatus("NetStream.Connect.Failed", "error", &stranger);
    session.queueStreamStatus("NetStream.Connect.Failed", "error", &kept);
    EXPECT_TRUE(log.empty());
    session.removeStream(&gone);
    session.deliverQueuedEvents();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "NetStream.Connect.Success status named", "NetStream.Connect.Failed error named" }));
    log.clear();
    session.deliverQueuedEvents();
    EXPECT_TRUE(log.empty());
    session.removeStream(&kept);
}

} // namespace
