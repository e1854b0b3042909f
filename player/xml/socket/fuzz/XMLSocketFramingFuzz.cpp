// player/xml/socket/fuzz/XMLSocketFramingFuzz.cpp
//
// libFuzzer target of the legacy XML socket's framing. The first byte picks
// the content version (bit 0: 5, else 10) and the useCodePage setting (bit
// 1); the second gives the count n (up to 15) of the block lengths that
// follow it, one byte each (0 reads as 1); the rest is what the peer sends.
// The bytes go once as one block and once cut into blocks of those lengths
// in turn; both must hand "onData" the same messages, one per zero byte.
//
// Any difference, a crash, a sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target XMLSocketFramingFuzz.
// Seeds: player/xml/socket/fuzz/XMLSocketFraming/seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/xml/socket/LegacyXMLSocket.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/exec/fuzz/FuzzHost.h"

namespace {

std::vector<std::string>* g_messages = nullptr;

void record(LegacyNativeCall& call)
{
    char* text = call.player->valueToString16(call.arguments[0])->toUtf8();
    g_messages->push_back(text ? text : "");
    std::free(text);
}

// A player on a collector of its own, made once.
struct Host {
    Host()
    {
        tvmplus::fuzz::createFuzzHeap();
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        enter = std::make_unique<VHgc::GCEnterScope>(gc.get());
        player = std::make_unique<CorePlayer>(gc.get());
        // One object for every input, its "onData" recording: held by a
        // root for the collector's marking and by counted references for
        // its reaps, as a clip holds its object.
        root = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.object = player->newLegacyObject(0);
        kept.function = player->newLegacyObject(0);
        kept.object->incrementRef();
        kept.function->incrementRef();
        kept.function->setNativeFunction(&record);
        kept.object->setMember(player->internString("onData"), ScriptAtom::object(kept.function), 0);
    }

    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<VHgc::GCEnterScope> enter;
    std::unique_ptr<CorePlayer> player;
    struct Kept {
        LegacyScriptObject* object = nullptr;
        LegacyScriptObject* function = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> root;
};

// The messages "onData" receives for bytes sent in blocks of the given
// lengths (in turn; none: one block).
std::vector<std::string> framed(CorePlayer* player, LegacyScriptObject* object, const uint8_t* bytes,
    size_t size, const std::vector<size_t>& lengths)
{
    std::vector<std::string> messages;
    g_messages = &messages;
    LegacyXMLSocket socket(player, object, 1, nullptr, 0);
    size_t at = 0;
    for (size_t i = 0; at < size; ++i) {
        const size_t count = lengths.empty() ? size : std::min(lengths[i % lengths.size()], size - at);
        socket.queueReceived(bytes + at, count);
        at += count;
        if (i % 2)
            socket.poll();
    }
    socket.poll();
    g_messages = nullptr;
    return messages;
}

Host* g_host = nullptr;

} // namespace

// The host is made before the first input, so that what it keeps for the
// whole run is not taken for memory an input leaked.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Host made;
    g_host = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host& host = *g_host;
    CorePlayer* player = host.player.get();
    if (size < 2)
        return 0;
    player->setRootMovieVersion(data[0] & 1 ? 5 : 10);
    player->setUseCodePage(data[0] & 2);
    const size_t n = std::min<size_t>(data[1] & 15, size - 2);
    std::vector<size_t> lengths;
    for (size_t i = 0; i < n; ++i)
        lengths.push_back(std::max<size_t>(data[2 + i], 1));
    const uint8_t* bytes = data + 2 + n;
    const size_t length = size - 2 - n;
    const std::vector<std::string> whole = framed(player, host.kept.object, bytes, length, {});
    const size_t zeros = size_t(std::count(bytes, bytes + length, uint8_t(0)));
    if (whole.size() != zeros || framed(player, host.kept.object, bytes, length, lengths) != whole)
        __builtin_trap();
    return 0;
}
