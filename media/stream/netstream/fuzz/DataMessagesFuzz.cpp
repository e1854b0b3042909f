// media/stream/netstream/fuzz/DataMessagesFuzz.cpp
//
// libFuzzer target of a playing stream's data and command paths: the input
// is cut into messages (a 2-byte big-endian header, its top two bits the
// type — 18, 15, 20 or 17 — and the rest the length, then that many
// bytes), which reach a legacy stream on a session as the transport hands
// them over and are taken as the session's network tick does, a pass after
// every four; at the end the stream reaches its end (a held end of play
// goes out) and closes. A message that reads as nothing is an answer; a
// crash, a sanitizer report, a hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target DataMessagesFuzz.
// Seeds: media/stream/netstream/fuzz/DataMessages/seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "legacy/objects/LegacyScriptObject.h"
#include "media/stream/netstream/NetStream.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/exec/fuzz/FuzzHost.h"

namespace {

// One heap, collector and player for the whole run.
struct Host {
    Host()
    {
        tvmplus::fuzz::createFuzzHeap();
        VHgc::EnterFrame frame;
        gc = new VHgc::GC(VHgc::GCHeap::instance());
        VHgc::GCEnterScope enter(gc);
        player = new CorePlayer(gc);
        // The connection object, held by the global object the player keeps.
        object = player->newLegacyObject(0);
        object->setKind(kKindNetConnection);
        player->getGlobalObject(true)->setMember(player->internString("nc"), ScriptAtom::object(object), 0);
    }
    VHgc::GC* gc;
    CorePlayer* player;
    LegacyScriptObject* object;
};

constexpr uint8_t kTypes[4] = { 18, 15, 20, 17 };

void run(Host& host, const uint8_t* data, size_t size)
{
    NetConnection session(host.player);
    session.bind(host.object);
    // A legacy stream peer, held by the global object as script code would.
    LegacyScriptObject* peer = host.player->newLegacyObject(0);
    host.player->getGlobalObject(true)->setMember(
        host.player->internString("ns"), ScriptAtom::object(peer), 0);
    auto* stream = new NetStream(host.player, &session, nullptr);
    peer->setNativeData(stream);
    peer->setNativeReleaseFunction(&NetStream::releasePeer);
    peer->setKind(NetStream::kKindStream);
    stream->setLegacyPeer(peer);
    stream->linkIntoConnection();
    stream->setStreamIndex(1);
    stream->setDirection(NetStream::kPlaying);
    stream->setQueueBufferTimes(0, false);
    size_t at = 0;
    int queued = 0;
    while (at + 2 <= size) {
        const uint32_t word = uint32_t(data[at]) << 8 | data[at + 1];
        at += 2;
        const size_t length = std::min<size_t>(word & 0x3FFF, size - at);
        auto* message = new MediaMessageBuffer(uint32_t(length));
        message->setType(kTypes[word >> 14]);
        message->setTimestamp(uint32_t(queued) * 40);
        message->append(data + at, uint32_t(length));
        at += length;
        if (message->type() == 18 || message->type() == 15)
            stream->takeData(message);
        else
            stream->takeIncoming(message, message->mediaClass());
        if (++queued % 4 == 0)
            session.pumpStreamData();
    }
    session.pumpStreamData();
    stream->releaseHeldPlayComplete();
    while (stream->peekQueue(2))
        stream->processDataMessage();
    stream->close(true);
    NetStream::releasePeer(peer, stream);
    host.player->getGlobalObject(true)->setMember(
        host.player->internString("ns"), ScriptAtom::undefined(), 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size > 0x10000)
        return 0;
    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    run(host, data, size);
    // The session's transport was retired as it closed.
    NetConnectionIO::reapRetiredConnections(&host.player->networkServices().retiredMediaConnections(), true);
    // What the values made is collected now, so nothing of this input is
    // left for the leak checker.
    host.gc->collect(false, true);
    return 0;
}
