// net/mediaserver/local/fuzz/BlockFuzz.cpp
//
// libFuzzer target of the shared block as another process may leave it:
// the input is mapped as the block (cut or padded with zeros to its size),
// and two managers meet over it, one listening under "_fuzz" and
// "localhost:other", the other sending to both; both pump, the clock moving
// past the message time-out on the way. A damaged table or slot is an
// answer ("error", nothing delivered); a crash, a sanitizer report or a
// hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target BlockFuzz.
// Seeds: net/mediaserver/local/fuzz/Block/seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/mediaserver/local/tests/LocalConnectionHarness.h"
#include "net/mediaserver/local/tests/MemoryBlockManager.h"
#include "player/core/PlayerNetworkServices.h"

namespace {

localtest::SharedMemoryBlock* g_block = nullptr;

std::unique_ptr<LocalConnectionManager> makeManager(CorePlayer* player, bool)
{
    return std::make_unique<localtest::MemoryBlockManager>(player, g_block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    localconnection::setManagerFactory(&makeManager);
    localtest::SharedMemoryBlock block;
    std::fill(block.bytes.begin(), block.bytes.end(), 0);
    std::memcpy(block.bytes.data(), data, std::min(size, block.bytes.size()));
    g_block = &block;
    localtest::Harness h;
    // The global manager listens and the per-user one sends: two managers
    // over the one block, as two players' would be.
    LegacyScriptObject* listener = h.newConnection("http://www.example.com/a.qmv", 0, 10,
        { "onStatus", "allowDomain", "allowInsecureDomain", "onCall" });
    LegacyScriptObject* second = h.newConnection("file:///tmp/b.qmv", 1, 10, { "onCall" });
    LegacyScriptObject* sender = h.newConnection("http://www.example.com/c.qmv", 0, 10);
    h.call(sender, localconnection::kMethodSetIsPerUser, { ScriptAtom::boolean(true) });
    h.call(listener, localconnection::kMethodConnect, { h.text("_fuzz") });
    h.call(second, localconnection::kMethodConnect, { h.text("other") });
    for (const char* target : { "_fuzz", "localhost:other" })
        h.call(sender, localconnection::kMethodSend,
            { h.text(target), h.text("onCall"), h.number(1), h.text("x") });
    for (int round = 0; round < 6; ++round) {
        block.now += round == 3 ? 400 : 1;
        h.pump();
    }
    h.call(listener, localconnection::kMethodClose, {});
    // The managers go before the block they point at.
    h.player()->networkServices().localConnections().reset();
    g_block = nullptr;
    return 0;
}
