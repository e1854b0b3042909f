// runtime/builtins/sharedobjects/natives/fuzz/SolReadFuzz.cpp
//
// libFuzzer target of the reader of shared-object files: the input is
// checked as a file, its trailer looked up, and its body loaded into the
// data of a game slot, as getLocal loads a slot file; the data read is
// then written again as a file image (size). Script errors are answers
// (a member that cannot be read ends the load); a crash, a sanitizer
// report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target SolReadFuzz.
// Seeds: runtime/builtins/sharedobjects/natives/fuzz/SolRead/seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "net/access/SecurityContext.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/sharedobjects/SharedObjectFile.h"
#include "runtime/builtins/sharedobjects/natives/BoundSharedObject.h"
#include "runtime/builtins/sharedobjects/natives/SharedObjectClass.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/fuzz/FuzzHost.h"

namespace {

using namespace tvmplus;

constexpr int32_t kSharedObjectClass = 547;

// A player's core running an "app:/" movie, with one open slot, made once.
struct Host {
    Host()
    {
        char pattern[] = "/tmp/vh-sol-fuzz-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            CTFileManager::setHostRoot(made);
        tvmplus::fuzz::createFuzzHeap();
        frame = std::make_unique<VHgc::EnterFrame>();
        VHgc::GCInitialSettings settings;
        settings.mode = VHgc::GCMode::NonIncremental;
        gc = std::make_unique<VHgc::GC>(VHgc::GCHeap::instance(), settings);
        player = std::make_unique<CorePlayer>(gc.get());
        installPlatformLibraries();
        ExecutionManager::install(nullptr);
        core = std::make_unique<PlayerTvmCore>(player.get(), true);
        root = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.context = SecurityContext::create(gc.get(), this, 10);
        kept.context->setUrl("app:/fuzz.qmv");
        kept.context->setSandboxType(5);
        kept.toplevel = core->newToplevel(kept.context, 100);
        core->setStackLimitFromThread();
        code = std::make_unique<CodeContextFrameGuard>(core.get(), kept.toplevel->codeContext());
        auto* type = static_cast<SharedObjectClass*>(kept.toplevel->platformClass(kSharedObjectClass));
        kept.slot = type->getLocal(core->internStringLatin1("s1"), core->internStringLatin1("/"), false);
    }

    std::unique_ptr<VHgc::EnterFrame> frame;
    std::unique_ptr<VHgc::GC> gc;
    std::unique_ptr<CorePlayer> player;
    std::unique_ptr<PlayerTvmCore> core;
    struct Kept {
        SecurityContext* context = nullptr;
        PlayerToplevel* toplevel = nullptr;
        SharedObjectObject* slot = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> root;
    std::unique_ptr<CodeContextFrameGuard> code;
};

Host* g_host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Host made;
    g_host = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    Host& host = *g_host;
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
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
    return 0;
}
