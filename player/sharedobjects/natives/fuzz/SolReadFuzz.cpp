// player/sharedobjects/natives/fuzz/SolReadFuzz.cpp
//
// libFuzzer target of the reader of shared-object files: the input is
// checked as a file, its trailer looked up, and its body loaded into the
// data of a game slot, as getLocal loads a slot file; the data read is
// then written again as a file image (size). The same body is loaded into
// a legacy record's data too (the data version and encoding-0 members). Script errors are answers
// (a member that cannot be read ends the load); a crash, a sanitizer
// report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target SolReadFuzz.
// Seeds: player/sharedobjects/natives/fuzz/SolRead/seeds.
#include <cstddef>
#include <cstdint>

#include "player/platformlib/PlatformLibraries.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "player/sharedobjects/natives/fuzz/SaveFuzzHost.h"

using namespace tvmplus;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    savefuzz::host(installPlatformLibraries);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    savefuzz::Host& host = savefuzz::host(installPlatformLibraries);
    SharedObjectObject* slot = host.kept.slot;
    BoundSharedObject* record = slot->record();
    SharedObjectFile::trailerPath(data, int64_t(size));
    SharedObjectFile::Header header;
    if (SharedObjectFile::parseHeader(data, int64_t(size), header) != SharedObjectFile::Check::Loadable)
        return 0;
    if (header.bodyStart > header.recordEnd || header.recordEnd > int64_t(size))
        __builtin_trap();
    slot->replaceData();
    BigEndianWriter in(data, int32_t(size));
    in.setPosition(header.bodyStart);
    ExceptionFrame frame;
    frame.beginTry(host.core.get(), ExceptionFrame::kInternalCatch);
    try {
        record->readBody(in, header.recordEnd);
        record->size();
        if (SharedObject* legacy = host.legacy) {
            legacy->resetData();
            BigEndianWriter again(data, int32_t(size));
            again.setPosition(header.bodyStart);
            legacy->readBody(again, header.recordEnd);
            legacy->size();
        }
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    // A date or other object the input made keeps system memory until it is
    // collected, and the collector's heap is nothing the leak checker reads:
    // drop both data and collect now, so that nothing of this input is left.
    slot->replaceData();
    if (SharedObject* legacy = host.legacy)
        legacy->resetData();
    host.gc->collect(false, true);
    return 0;
}
