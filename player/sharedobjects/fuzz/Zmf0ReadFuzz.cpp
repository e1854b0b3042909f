// player/sharedobjects/fuzz/Zmf0ReadFuzz.cpp
//
// libFuzzer target of the legacy encoding-0 reader. The first byte chooses
// the content version (bit 0: 8, else 6), the strict-array flag (bit 1) and
// the form (bit 2: a shared object's body, else one value); the rest is
// read. A value that comes back is written again and that output read once
// more. The player knows one registered class ("P", whose constructor runs
// on typed objects) and a global "Date". Failure is the buffer's flag; a
// crash, a sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target Zmf0ReadFuzz.
// Seeds: player/sharedobjects/fuzz/Zmf0Read/seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/sharedobjects/Zmf0Writer.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCEnterScope.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/vm/exec/fuzz/FuzzHost.h"

namespace {

void doNothing(LegacyNativeCall&)
{
}

class FuzzPlayer : public CorePlayer {
public:
    using CorePlayer::CorePlayer;
    LegacyScriptObject* findRegisteredClass(const char* alias) override
    {
        return std::strcmp(alias, "P") == 0 ? registered : nullptr;
    }
    LegacyScriptObject* registered = nullptr;
};

// One heap, collector and player for the whole run.
struct Host {
    Host()
    {
        tvmplus::fuzz::createFuzzHeap();
        VHgc::EnterFrame frame;
        gc = new VHgc::GC(VHgc::GCHeap::instance());
        VHgc::GCEnterScope enter(gc);
        player = new FuzzPlayer(gc);
        // Held by the global object, which the player keeps.
        LegacyScriptObject* global = player->getGlobalObject(true);
        player->registered = nativeFunction();
        player->registered->setMember(
            player->names().prototype, ScriptAtom::object(player->newLegacyObject(0)), kMemberDontEnum);
        global->setMember(player->internString("P"), ScriptAtom::object(player->registered), 0);
        global->setMember(player->internString("Date"), ScriptAtom::object(nativeFunction()), 0);
    }
    LegacyScriptObject* nativeFunction()
    {
        LegacyScriptObject* function = player->newLegacyObject(0);
        function->setNativeFunction(doNothing);
        return function;
    }
    VHgc::GC* gc;
    FuzzPlayer* player;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Host host;
    if (size == 0 || size > 0x10000)
        return 0;
    VHgc::EnterFrame frame;
    VHgc::GCEnterScope enter(host.gc);
    FuzzPlayer* player = host.player;
    const uint8_t options = data[0];
    player->setRootMovieVersion(options & 1 ? 8 : 6);
    const bool strict = options & 2;
    const uint8_t* bytes = data + 1;
    const auto length = int32_t(size - 1);

    // The name is malloc'd and the host is never destroyed: set for each
    // input only, so the leak checker sees nothing left.
    struct Registration {
        explicit Registration(LegacyScriptObject* function)
            : function(function)
        {
            function->setRegisteredName("P");
        }
        ~Registration() { function->setRegisteredName(nullptr); }
        LegacyScriptObject* function;
    } registration(player->registered);

    tvmplus::Zmf0Writer reader(bytes, length, player, strict);
    ScriptAtom value;
    if (options & 4) {
        LegacyScriptObject* body = player->newLegacyObject(0);
        value = ScriptAtom::object(body);
        uint32_t version = 0;
        reader.readSharedObjectBody(body, length, version);
        tvmplus::Zmf0Writer writer(player, strict);
        writer.writeSharedObjectBody(body, version);
    } else {
        reader.readValue(value, false);
    }
    tvmplus::Zmf0Writer writer(player, strict);
    writer.writeValue(value, true);
    const tvmplus::BigEndianWriter& out = writer.buffer();
    tvmplus::Zmf0Writer again(out.data(), out.size(), player, strict);
    ScriptAtom back;
    again.readValue(back, true);
    return 0;
}
