// net/mediaserver/transport/fuzz/RemotingReplyFuzz.cpp
//
// libFuzzer target of the HTTP remoting reply: the input is the reply
// packet of a batch whose session is bound to a legacy connection object
// with three pending calls; it arrives in two parts (the first input byte
// says where it is cut) and is processed as the player's URL loading
// hands it over. Statuses are answers; a crash, a sanitizer report, a hang
// or a leak is a fault.
//
// Fuzz build (scripts/fuzz.sh): target RemotingReplyFuzz.
// Seeds: net/mediaserver/transport/fuzz/RemotingReply/seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "legacy/objects/LegacyScriptObject.h"
#include "net/mediaserver/protocol/NetConnection.h"
#include "net/mediaserver/protocol/NetConnectionIO.h"
#include "net/mediaserver/transport/RemotingBatch.h"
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
    for (int i = 0; i < 3; ++i)
        session.addPendingCall(ScriptAtom::object(host.player->newLegacyObject(0)));
    RemotingBatch batch("http://gateway.example/", host.player, &session);
    const size_t cut = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
    const uint8_t* reply = data + (size > 0 ? 1 : 0);
    const size_t length = size > 0 ? size - 1 : 0;
    batch.appendReply(reply, std::min(cut, length));
    batch.appendReply(reply + std::min(cut, length), length - std::min(cut, length));
    batch.finishReply();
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
