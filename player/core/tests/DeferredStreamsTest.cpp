// player/core/tests/DeferredStreamsTest.cpp: the player's deferred URL
// streams: kept first in, first out for their owner, a stream that goes
// first leaves the list, and while the player shuts down a stream's
// transport ends at once instead; and a player without connections walks
// no stream.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "net/access/URLStream.h"
#include "player/core/PlayerStreams.h"

#include <memory>

namespace {

class DeferredStreamsTest : public LegacyPlayerFixture { };

struct EndingTransport final : URLStreamTransportHandle {
    explicit EndingTransport(int& ended)
        : m_ended(ended)
    {
    }
    ~EndingTransport() override { ++m_ended; }
    int& m_ended;
};

struct NoStreamExpected final : StreamVisitor {
    bool visitConnection(NetConnection*) override
    {
        ADD_FAILURE() << "no connection to visit";
        return true;
    }
    bool visitStream(NetStreamHooks*) override
    {
        ADD_FAILURE() << "no stream to visit";
        return true;
    }
};

TEST_F(DeferredStreamsTest, KeptInOrderForTheirOwnerUntilThePlayerShutsDown)
{
    int ended = 0;
    URLStream a, b, c;
    for (URLStream* stream : { &a, &b, &c }) {
        stream->transport = std::make_unique<EndingTransport>(ended);
        player()->deferStream(stream);
    }
    player()->deferStream(nullptr);
    EXPECT_EQ(player()->deferredStreamCount(), 3u);
    player()->forgetDeferredStream(&b);
    EXPECT_EQ(player()->takeDeferredStream(), &a);
    EXPECT_EQ(player()->takeDeferredStream(), &c);
    EXPECT_EQ(player()->takeDeferredStream(), nullptr);
    EXPECT_EQ(ended, 0) << "a deferred stream keeps its transport";

    player()->shutDown();
    player()->deferStream(&a);
    EXPECT_EQ(player()->deferredStreamCount(), 0u);
    EXPECT_EQ(a.transport, nullptr);
    EXPECT_EQ(ended, 1);

    NoStreamExpected visitor;
    EXPECT_FALSE(player()->forEachStream(visitor));
}

} // namespace
