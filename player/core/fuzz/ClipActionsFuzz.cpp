// player/core/fuzz/ClipActionsFuzz.cpp: a placement's clip-action data,
// added to a clip's list, queued for an event and scanned for its load and
// unload records. The first byte picks the version (bit 7: 8, else 5), the
// event's bit number (bits 0-4) and whether it goes on the late queue
// (bit 5); the second is the pressed key; the rest is the data, read where
// it lies, as a movie's buffer is.
#include "legacy/objects/ActionList.h"
#include "legacy/objects/ClipEventList.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Host {
    Host()
    {
        VHgc::GCHeapSettings settings;
        settings.hardLimit = ~size_t(0);
        settings.softLimit = 0;
        VHgc::GCHeap::create(settings);
        VHgc::EnterFrame frame;
        gc = new VHgc::GC(VHgc::GCHeap::instance());
        VHgc::GCEnterScope enter(gc);
        player = new CorePlayer(gc);
        clip = std::make_unique<ScriptThread>(player);
    }
    VHgc::GC* gc = nullptr;
    CorePlayer* player = nullptr;
    std::unique_ptr<ScriptThread> clip;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size < 2 || size > (1u << 20))
        return 0;
    const uint8_t control = data[0];
    const int32_t key = data[1];
    // Exactly the bytes of the input: a read past them is a fault.
    std::vector<uint8_t> bytes(data + 2, data + size);
    CorePlayer* player = host.player;

    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    player->setAbortFlag(false);
    ClipEventList list;
    const int32_t version = control & 0x80 ? 8 : 5;
    list.addClipActions(bytes.data(), int32_t(bytes.size()), version, 0, player);
    list.addClipActions(bytes.data(), int32_t(bytes.size()), version, 1000, player);
    const uint32_t event = 1u << (control & 0x1F);
    list.queueEventActions(player, host.clip.get(), event, key, (control & 0x20) != 0, nullptr);
    list.queueEventActions(player, host.clip.get(), ClipEventList::kKeyPressEvent, key, false, nullptr);
    list.isLoadOrUnloadAction(player, bytes.data() + bytes.size() / 2, -1);
    list.allEventFlags();
    // The queued entries point into the input: they go with it.
    player->clearActionLists();
    player->setAbortFlag(false);
    return 0;
}
