// player/core/vm/PlayerTvmCoreApplication.cpp: what the application runtime
// hands the core at launch (the application and publisher ids, the
// NativeApplication object, the application plain object) and the count of
// uncaught-error listeners; the runtime services the core forwards to and
// the player operations System calls.
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RuntimeServices.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/MethodFrame.h"

#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"

#include <cstdio>
#include <cstdlib>

namespace tvmplus {

namespace {

constexpr int32_t kClipboardClass = 10;
constexpr int32_t kNativeApplicationClass = 443;

// Replaces a counted reference the core holds outside any collected field.
template <class T> void replaceCounted(T*& held, T* value)
{
    retainCounted(value);
    releaseCounted(held);
    held = value;
}

} // namespace

void PlayerTvmCore::setApplicationId(String* id)
{
    replaceCounted(m_applicationId, id);
}

void PlayerTvmCore::setPublisherId(String* id)
{
    replaceCounted(m_publisherId, id);
}

void PlayerTvmCore::setApplicationObjects(
    PlayerToplevel* toplevel, String* runtimeVersion, int32_t patchLevel, bool keepRunning)
{
    CodeContextFrameGuard frame(this, toplevel->codeContext());
    Atom argv[1] = { kUndefinedAtom };
    auto* application
        = atomPointer<ScriptObject>(toplevel->platformClass(kNativeApplicationClass)->construct(0, argv));
    // The object's native half lives above the binding: its public fields
    // are set by name.
    const struct {
        const char* name;
        Atom value;
    } fields[] = { { "runtimeVersion", runtimeVersion ? runtimeVersion->toAtom() : kNullStringAtom },
        { "runtimePatchLevel", intToAtom(patchLevel) }, // a patch level is never negative
        { "keepRunningAfterVerifyError", booleanToAtom(keepRunning) } };
    for (const auto& field : fields)
        toplevel->setPublicProperty(application->toAtom(), internStringLatin1(field.name), field.value);
    replaceCounted(m_applicationObject, application);
}

ClassClosure* PlayerTvmCore::finishApplicationSetup(PlayerToplevel* toplevel, CodeContext* context)
{
    CodeContextFrameGuard frame(this, context);
    Atom argv[1] = { kUndefinedAtom };
    auto* plain = atomPointer<ScriptObject>(toplevel->builtinClass(0)->construct(0, argv));
    replaceCounted(m_applicationPlainObject, plain);
    return toplevel->platformClass(kClipboardClass);
}

void PlayerTvmCore::releaseApplicationObjects()
{
    for (ScriptObject** held : { &m_applicationObject, &m_applicationPlainObject }) {
        releaseCounted(*held);
        *held = nullptr;
    }
    for (String** held : { &m_applicationId, &m_publisherId }) {
        releaseCounted(*held);
        *held = nullptr;
    }
}

// --- The runtime's services and the player -------------------------------------

namespace {

constexpr int32_t kSecurityDomainClass = 69;

} // namespace

void PlayerTvmCore::enforceRequestPolicy(Atom request)
{
    CodeContext* context = currentCodeContext();
    auto* caller = context ? static_cast<PlayerToplevel*>(context->toplevel()) : nullptr;
    if (!m_runtimeServices || !caller)
        return;
    if (ScriptObject* error
        = m_runtimeServices->checkRequest(request, caller->platformClass(kSecurityDomainClass)))
        throwAtom(error->toAtom());
}

bool PlayerTvmCore::mapUrl(const char* url, VexaString& out)
{
    String* path = m_runtimeServices && url ? m_runtimeServices->mapUrl(newStringUTF8OrEmpty(url)) : nullptr;
    if (!path)
        return false;
    out.setChars(StringUtf8Copy(path).c_str(), -1);
    return true;
}

bool PlayerTvmCore::resolveUrl(const char* url, const char* base, UrlResolution& out)
{
    if (!m_runtimeServices || !url || !base)
        return false;
    String* resolved = m_runtimeServices->resolveUrl(newStringUTF8OrEmpty(url), newStringUTF8OrEmpty(base));
    if (!resolved)
        return false;
    out.set(StringUtf8Copy(resolved).c_str());
    return true;
}

void PlayerTvmCore::pausePlayer()
{
    m_player->pause();
}

void PlayerTvmCore::resumePlayer()
{
    m_player->resume();
}

void PlayerTvmCore::exitProcess(int32_t status)
{
    std::fflush(nullptr);
    std::_Exit(int(status));
}

} // namespace tvmplus
