// player/sharedobjects/natives/fuzz/SharedObjectMessageFuzz.cpp
//
// libFuzzer target of the reader of shared-object messages: bit 0 of the
// first byte picks the message type (16, the encoding-3 form with its 0
// byte, or 19), and the rest arrives from the server on the connection of
// a synchronised remote object, whose events change its data and send
// sync events. Script errors are answers; a crash, a sanitizer report or a
// hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target SharedObjectMessageFuzz.
// Seeds: player/sharedobjects/natives/fuzz/SharedObjectMessage/seeds.
#include <cstddef>
#include <cstdint>

#include "player/platformlib/PlatformLibraries.h"
#include "player/sharedobjects/natives/fuzz/SaveFuzzHost.h"

using namespace tvmplus;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    savefuzz::host(installPlatformLibraries);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0x10000)
        return 0;
    savefuzz::Host& host = savefuzz::host(installPlatformLibraries);
    const int32_t type
        = (data[0] & 1) ? SharedObjectMessage::kZmf0MessageType : SharedObjectMessage::kZmf3MessageType;
    ExceptionFrame frame;
    frame.beginTry(host.core.get(), ExceptionFrame::kInternalCatch);
    try {
        host.connection->deliver(type, data + 1, size - 1);
        // What the events left is sent back as changes.
        host.kept.room->record()->sendChanges(true);
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    return 0;
}
