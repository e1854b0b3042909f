// media/sound/natives/fuzz/Mp3BytesFuzz.cpp
//
// libFuzzer target of MP3 bytes given to a Sound: any input is loaded with
// loadCompressedDataFromByteArray (its ID3 version 2 tag skipped, its first
// frame header found), then its id3 tags, length and first 4,096 frames
// through extract are read.
//
// Answers: an empty input is refused with ArgumentError 2084; anything
// else loads. Any other error, a crash, a sanitizer report or a hang is a
// fault.
//
// Fuzz build (scripts/fuzz.sh): target Mp3BytesFuzz.
// Seeds: media/sound/natives/fuzz/Mp3Bytes/seeds.
#include <cstddef>
#include <cstdint>

#include "gen/builtin/ByteArray.h"
#include "gen/platform/PlatformBlock.h"
#include "media/sound/natives/SoundObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace {

using namespace tvmplus;

constexpr int32_t kOperationFailed = 2084;

struct Host : tvmplus::fuzz::PlayerFuzzToplevel {
    Host()
        : PlayerFuzzToplevel(installPlatformLibraries)
    {
    }
};

Host* g_host = nullptr;

ByteArrayObject* newBytes(PlayerToplevel* toplevel)
{
    Atom noArgs[1] = { kNullObjectAtom };
    return atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, noArgs));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Host made;
    g_host = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host& host = *g_host;
    PlayerToplevel* toplevel = host.kept.toplevel;
    TvmCore* core = host.core.get();
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        ByteArrayObject* bytes = newBytes(toplevel);
        for (size_t i = 0; i < size; ++i)
            bytes->writeByte(data[i]);
        bytes->setPosition(0);
        ClassClosure* type = toplevel->platformClass(platformlib::classes::Sound);
        Atom argv[1] = { type->toAtom() };
        auto* sound = atomPointer<SoundObject>(type->construct(0, argv));
        ExceptionFrame loading;
        loading.beginTry(core, ExceptionFrame::kInternalCatch);
        try {
            sound->loadCompressedDataFromByteArray(bytes, uint32_t(size));
            loading.endTry();
        } catch (const ScriptException& e) {
            loading.beginCatch();
            if (size != 0 || tvmplus::fuzz::thrownErrorId(e) != kOperationFailed)
                __builtin_trap();
        }
        sound->getId3();
        sound->getLength();
        ByteArrayObject* target = newBytes(toplevel);
        sound->extract(target, 4096, 0);
        sound->extract(target, 1024, -1);
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
        __builtin_trap();
    }
    host.gc->collect(false, true);
    return 0;
}
