// player/sharedobjects/natives/fuzz/SaveFuzzHost.h
//
// The fuzz targets' player: a core running an "app:/" movie under a host
// root of its own, with one open local slot and one remote object
// connected (and synchronised) over a connection that sends nowhere.
// Made once per process.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "net/mediaserver/NetConnectionRecord.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "player/sharedobjects/SharedObjectMessage.h"
#include "player/sharedobjects/natives/BoundSharedObject.h"
#include "player/sharedobjects/natives/SharedObjectClass.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/ExecutionManager.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::savefuzz {

constexpr int32_t kSharedObjectClass = 547;

// The host root of the run's files, set before the player is made.
struct FuzzFileRoot {
    FuzzFileRoot()
    {
        char pattern[] = "/tmp/vh-save-fuzz-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            CTFileManager::setHostRoot(made);
    }
};

// installLibraries: the program's library installer (the platform
// library's, which links above this folder).
struct Host : FuzzFileRoot, tvmplus::fuzz::PlayerFuzzCore {
    explicit Host(void (*installLibraries)())
        : PlayerFuzzCore(installLibraries)
    {
        root = std::make_unique<VHgc::GCRoot>(gc.get(), &kept, sizeof kept);
        kept.context = SecurityContext::create(gc.get(), this, 10);
        kept.context->setUrl("app:/fuzz.qmv");
        kept.context->setSandboxType(5);
        kept.toplevel = core->newToplevel(kept.context, 100);
        core->setStackLimitFromThread();
        code = std::make_unique<CodeContextFrameGuard>(core.get(), kept.toplevel->codeContext());
        auto* type = static_cast<SharedObjectClass*>(kept.toplevel->platformClass(kSharedObjectClass));
        kept.slot = type->getLocal(core->internStringLatin1("s1"), core->internStringLatin1("/"), false);
        kept.room = type->getRemote(
            core->internStringLatin1("room"), core->internStringLatin1("rtmp://h/app"), kFalseAtom, false);
        // Counted: a reap frees what no field or stack refers to.
        retainCounted(kept.slot);
        retainCounted(kept.room);
        connection = std::make_unique<NetConnectionRecord>(
            sharedObjectListOf(player.get()), "rtmp://h/app", 3, [](int32_t, const uint8_t*, size_t) {});
        kept.room->record()->connect(*connection, std::string());
        BigEndianWriter welcome;
        SharedObjectMessage::writeHeader(
            welcome, SharedObjectMessage::kZmf3MessageType, SharedObjectMessage::Header { "room", 0, 0, 0 });
        SharedObjectMessage::endEvent(
            welcome, SharedObjectMessage::beginEvent(welcome, SharedObjectMessage::kUseSuccess));
        connection->deliver(SharedObjectMessage::kZmf3MessageType, welcome.data(), size_t(welcome.size()));
        legacy = openLegacy();
    }

    // The record of a legacy peer named "l1" at "/", or null.
    SharedObject* openLegacy()
    {
        SecurityContextScope scope(player.get(), kept.context);
        LegacyScriptObject* global = player->getGlobalObject(true);
        if (!global)
            return nullptr;
        LegacyScriptObject* peer = player->newLegacyObject(0);
        global->setMemberByName("fuzzPeer", ScriptAtom::object(peer), 0);
        ScriptAtom arguments[3]
            = { ScriptAtom::object(peer), player->internString("l1"), player->internString("/") };
        LegacyNativeCall call;
        call.player = player.get();
        call.methodId = 204;
        call.argumentCount = 3;
        call.arguments = arguments;
        sharedObjectNative(call);
        return static_cast<SharedObject*>(peer->nativeData());
    }

    struct Kept {
        SecurityContext* context = nullptr;
        PlayerToplevel* toplevel = nullptr;
        SharedObjectObject* slot = nullptr;
        SharedObjectObject* room = nullptr;
    } kept;
    std::unique_ptr<VHgc::GCRoot> root;
    std::unique_ptr<CodeContextFrameGuard> code;
    std::unique_ptr<NetConnectionRecord> connection;
    SharedObject* legacy = nullptr;
};

// The one host, made on first use (the targets make it before the first
// input, so that what it keeps is not taken for memory an input leaked).
inline Host& host(void (*installLibraries)())
{
    static Host made(installLibraries);
    return made;
}

} // namespace tvmplus::savefuzz
