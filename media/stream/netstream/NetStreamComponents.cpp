// media/stream/netstream/NetStreamComponents.cpp
#include "media/stream/netstream/NetStreamComponents.h"

#include "media/stream/netstream/NetStream.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex& listLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<NetStream*>& liveStreams()
{
    static std::vector<NetStream*> streams;
    return streams;
}

class Manager final : public CorePlayer::MediaComponentManager {
public:
    explicit Manager(CorePlayer& player)
        : m_player(player)
    {
    }
    // The player goes before its streams, which the collector frees
    // later: what they keep of it goes now.
    ~Manager() override
    {
        std::lock_guard<std::mutex> hold(listLock());
        for (NetStream* stream : liveStreams())
            if (stream->player() == &m_player)
                stream->playerGone();
    }
    bool service(CorePlayer& player) override { return NetStreamComponents::serviceAll(player); }

private:
    CorePlayer& m_player;
};

} // namespace

void NetStreamComponents::add(NetStream* stream)
{
    {
        std::lock_guard<std::mutex> hold(listLock());
        liveStreams().push_back(stream);
    }
    if (CorePlayer* player = stream->player(); player && !player->networkServices().mediaComponents())
        player->networkServices().mediaComponents() = std::make_unique<Manager>(*player);
}

void NetStreamComponents::remove(NetStream* stream)
{
    std::lock_guard<std::mutex> hold(listLock());
    auto& streams = liveStreams();
    streams.erase(std::remove(streams.begin(), streams.end(), stream), streams.end());
}

void NetStreamComponents::settleDecoding(CorePlayer& player, std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // Held throughout: a stream destroyed meanwhile waits for the list
    // rather than leaving it here half gone. The feeder and decoder
    // threads waited for never take it.
    std::lock_guard<std::mutex> hold(listLock());
    for (NetStream* stream : liveStreams())
        if (stream->player() == &player)
            stream->settleDecoding(deadline);
}

void NetStreamComponents::settleIntake(CorePlayer& player, std::chrono::milliseconds budget, int32_t aheadMs)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // Held throughout, as above; the receive threads waited for never
    // take it.
    std::lock_guard<std::mutex> hold(listLock());
    for (NetStream* stream : liveStreams())
        if (stream->player() == &player)
            stream->settleIntake(deadline, aheadMs);
}

bool NetStreamComponents::serviceAll(CorePlayer& player)
{
    std::vector<NetStream*> streams;
    {
        std::lock_guard<std::mutex> hold(listLock());
        for (NetStream* stream : liveStreams())
            if (stream->player() == &player)
                streams.push_back(stream);
    }
    bool shown = false;
    for (NetStream* stream : streams) {
        // An update may run script code that destroys another stream.
        {
            std::lock_guard<std::mutex> hold(listLock());
            const auto& live = liveStreams();
            if (std::find(live.begin(), live.end(), stream) == live.end())
                continue;
        }
        // The file playback's statuses may run script code too.
        if (stream->filePlayback() || stream->appendMode()) {
            stream->tickFilePlayback();
            std::lock_guard<std::mutex> hold(listLock());
            const auto& live = liveStreams();
            if (std::find(live.begin(), live.end(), stream) == live.end())
                continue;
        }
        // A media-server stream's update is its session's media step.
        if (!stream->updatedBySession())
            shown |= stream->update();
    }
    return shown;
}
