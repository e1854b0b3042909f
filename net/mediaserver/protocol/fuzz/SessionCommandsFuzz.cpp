// net/mediaserver/protocol/fuzz/SessionCommandsFuzz.cpp
//
// libFuzzer target of the session's command processing: the input is cut
// into command messages (a 2-byte big-endian length, then that many bytes;
// the top bit of the length makes it the newer form, type 17), which are
// queued on a session bound to a legacy NetConnection object and processed
// as the network tick does, a tick after every four. Replies the session
// posts are dropped. A malformed command is an answer; a crash, a
// sanitizer report, a hang or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target SessionCommandsFuzz.
// Seeds: net/mediaserver/protocol/fuzz/Commands/seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"
#include "net/mediaserver/protocol/MediaMessageQueue.h"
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

void run(Host& host, const uint8_t* data, size_t size)
{
    NetConnection session(host.player);
    session.bind(host.object);
    size_t at = 0;
    int queued = 0;
    while (at + 2 <= size) {
        const uint32_t word = uint32_t(data[at]) << 8 | data[at + 1];
        at += 2;
        const size_t length = std::min<size_t>(word & 0x7FFF, size - at);
        auto* message = new MediaMessageBuffer(uint32_t(length));
        message->setType(word & 0x8000 ? 17 : 20);
        message->append(data + at, uint32_t(length));
        at += length;
        session.queue().appendIncoming(message);
        if (++queued % 4 == 0)
            session.processCommands();
        session.queue().clearOutgoing();
    }
    while (session.queue().incomingCount() > 0) {
        session.processCommands();
        session.queue().clearOutgoing();
    }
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
    // A date or other object the values made keeps system memory until it
    // is collected, and the collector's heap is nothing the leak checker
    // reads: collect now, so that nothing of this input is left.
    host.gc->collect(false, true);
    return 0;
}
