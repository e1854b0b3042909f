// player/core/vm/SystemClass.cpp
#include "player/core/vm/SystemClass.h"

#include "gen/platform/IME.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/PlatformClipboard.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/os/OSMemory.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tvmplus {

namespace {

constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kExitOnlyStandalone = 2018;
constexpr int32_t kNeedsUserInteraction = 2176;
constexpr double kDefaultImminence = 0.75;
// This value and the next are compared with SecurityContext::sandboxType(), so they must keep the
// numbering it uses.
constexpr int32_t kLocalTrusted = 3;
constexpr int32_t kApplication = 5;

// May answer null; each native below tests the result before it uses the player.
CorePlayer* playerOf(SystemClass* system)
{
    return PlayerTvmCore::of(system->core())->player();
}

// The security context of the calling code, null outside the player's code.
SecurityContext* callerContext(SystemClass* system)
{
    auto* context = static_cast<PlayerCodeContext*>(system->core()->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

double heapBlockBytes(size_t blocks)
{
    // Both factors become double before the multiplication, so a large block count can't overflow
    // size_t.
    return double(blocks) * double(VHgc::kBlockSize);
}

} // namespace

IMEObject* SystemClass::getIme()
{
    CorePlayer* player = playerOf(this);
    if (!player || player->primordialPlayer() != player)
        return nullptr;
    platformlib::SystemClassSlotsAccess<> statics(this);
    if (!statics.ime_()) {
        auto* type = platformlib::IME_class<IMEClass>(toplevel());
        Atom receiver = kUndefinedAtom;
        // The argument count is 0, but a receiver slot is still passed, filled with undefined. The
        // atom that comes back is turned into the object pointer and kept in the class's slot,
        // where the next call finds it.
        const Atom made = type->constructNative(ClassClosure::createNativeInstance<IMEObject>, 0, &receiver);
        statics.setIme_(static_cast<IMEObject*>(atomPointer<ScriptObject>(made)));
    }
    return statics.ime_();
}

void SystemClass::setClipboard(String* text)
{
    CorePlayer* player = playerOf(this);
    if (!player || player->primordialPlayer() != player)
        return;
    // Script can see this order: in a worker even a null text returns quietly, and in the root
    // player a null text raises its error before the caller's privilege is looked at.
    static_cast<PlayerToplevel*>(toplevel())->checkNull(text, "text");
    // The caller's own context decides: another context that happens to be
    // the player's current one grants nothing to this code.
    if (!player->isPrivilegedContext(callerContext(this)))
        toplevel()->raiseBuiltinError(kClassIllegalOperationError, kNeedsUserInteraction);
    PlatformClipboard::setText(StringUtf8Copy(text).c_str());
}

bool SystemClass::getUseCodePage()
{
    CorePlayer* player = playerOf(this);
    return player && player->useCodePage();
}

void SystemClass::setUseCodePage(bool value)
{
    if (CorePlayer* player = playerOf(this))
        player->setUseCodePage(value);
}

void SystemClass::exit(uint32_t code)
{
    // A worker's player ends its own isolate first.
    if (CorePlayer* player = playerOf(this); player && player->primordialPlayer() != player)
        player->requestExit();
    // Only the variable's presence counts, not its value: VEXA_ENABLE_EXIT=0 lets the process end
    // too.
    if (!std::getenv("VEXA_ENABLE_EXIT"))
        toplevel()->raiseBuiltinError(kSecurityErrorClass, kExitOnlyStandalone);
    // The unsigned script value becomes a signed one: 4294967295 turns into -1.
    PlayerTvmCore::exitProcess(int32_t(code));
}

String* SystemClass::getVmVersion()
{
    return core()->newStringLatin1("2.1 sec cyclone");
}

void SystemClass::pause()
{
    if (playerOf(this))
        PlayerTvmCore::of(core())->pausePlayer();
}

void SystemClass::resume()
{
    if (playerOf(this))
        PlayerTvmCore::of(core())->resumePlayer();
}

void SystemClass::requestCollection()
{
    SecurityContext* caller = callerContext(this);
    const bool trustedCaller
        = caller && (caller->sandboxType() == kApplication || caller->sandboxType() == kLocalTrusted);
    // A player on the core is enough; the caller's sandbox type decides only when there is none.
    if (playerOf(this) || trustedCaller)
        core()->gc()->policy().setFullCollectionRequest(true);
}

void SystemClass::pauseForGCIfCollectionImminent(double imminence)
{
    // Only NaN is replaced here; negative, large and infinite values go on to the collector as
    // they are.
    core()->gc()->collectIfImminent(std::isnan(imminence) ? kDefaultImminence : imminence);
}

void SystemClass::disposeXML(XMLObject* node)
{
    if (node)
        node->dispose();
}

double SystemClass::getTotalMemoryNumber()
{
    return heapBlockBytes(core()->gc()->heap()->allocatedBlocks());
}

double SystemClass::getFreeMemory()
{
    return heapBlockBytes(core()->gc()->heap()->freeBlockCount());
}

double SystemClass::getPrivateMemory()
{
    // This counts memory pages and not heap blocks, so the factor is the page size and
    // heapBlockBytes doesn't apply.
    return double(VHgc::privateResidentPages()) * double(VHgc::pageSize());
}

double SystemClass::getProcessCPUUsage()
{
    // Only content served from the runtime maker's own domain learns it:
    // the process's CPU seconds per processor.
    CorePlayer* player = playerOf(this);
    // Other content gets 0 and no error, so script can't tell a refusal from a real zero.
    if (!player || !player->isRootURLOnVendorDomain())
        return 0;
    // clock() adds up CPU time over the whole run, so the figure is no percentage: 12 seconds used
    // with 6 processors give 2.
    return double(std::clock()) / CLOCKS_PER_SEC / double(processorCount());
}

} // namespace tvmplus
