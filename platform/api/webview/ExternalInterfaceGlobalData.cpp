// platform/api/webview/ExternalInterfaceGlobalData.cpp
#include "platform/api/webview/ExternalInterfaceGlobalData.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "platform/api/webview/PageSupportScript.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/TimingJitterCalls.h"

#include <algorithm>

namespace tvmplus {

namespace {

// Keeps the functions a player's script has registered for the host page and carries script's own
// requests out to that page. A registration enters the live list through addCallback, is looked up
// by name, and turns a request text into an answer text through its invoke, whichever script
// generation it belongs to. In the other direction, evaluate and callOut put the caller through
// ScriptAccessPolicy before the player's platform operation is reached, and the support script
// travels by way of evaluate. Both callback lists belong to the bridge, so erasing an entry
// destroys the callback and ends its rooting.
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kCallerMayNotBeScripted = 2060;
constexpr int32_t kCallbackNotReplaced = 2059;
// The newest content's switch: its code drops its null-callback
// registrations and every replaced one when a thread of it goes.
constexpr uint32_t kCompatCallbackCleanup = uint32_t(1) << 21;

const char* urlOf(SecurityContext* context)
{
    return context ? context->getUrl() : "<unknown>";
}

} // namespace

// The root covers exactly the bytes of m_refs, so a collected pointer a callback must keep alive
// belongs in that struct; m_player and m_name lie outside it.
ExternalInterfaceCallback::ExternalInterfaceCallback(
    CorePlayer* player, std::string name, SecurityContext* context, void* target)
    : VHgc::GCRoot(player->gc(), &m_refs, sizeof m_refs)
    , m_player(player)
    , m_name(std::move(name))
    , m_refs { context, target }
{
}

ScriptCallback::ScriptCallback(CorePlayer* player, std::string name, SecurityContext* context,
    FunctionObject* closure, bool hasNullCallback)
    : ExternalInterfaceCallback(player, std::move(name), context, closure)
    , m_hasNullCallback(hasNullCallback)
{
}

// The request becomes a VM string and the closure's result becomes UTF-8 text again. A string that
// could not be made and a null result both come back as no answer, which differs from an empty
// text.
std::optional<std::string> ScriptCallback::invoke(const std::string& request, ArrayObject* arguments)
{
    auto* closure = static_cast<FunctionObject*>(target());
    TvmCore* core = closure->core();
    String* text
        = core->newStringUTF8(reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size()));
    if (!text)
        return std::nullopt;
    VHgc::TelemetrySpan span(core->gc()->telemetry(), ".tx.externalinterfacecallback");
    // Slot 0 is the receiver, here null, and the count of 2 passed below leaves it out: the
    // closure gets the request and then the arguments array or null.
    Atom argv[3] = { kNullObjectAtom, text->toAtom(), arguments ? arguments->toAtom() : kNullObjectAtom };
    const Atom result = callWithTimingJitter(closure, 2, argv);
    if (atomIsNull(result))
        return std::nullopt;
    return std::string(StringUtf8Copy(core->atomToString(result)).c_str());
}

LegacyCallback::LegacyCallback(CorePlayer* player, std::string name, SecurityContext* context,
    LegacyScriptObject* handler, ScriptThread* thread)
    : ExternalInterfaceCallback(player, std::move(name), context, handler)
    , m_thread(thread)
{
    // Counted as well as rooted: the zero-count reaper does not scan roots.
    handler->incrementRef();
}

// Gives back the count taken in the constructor; target() still works here because the base part
// is destroyed after this body.
LegacyCallback::~LegacyCallback()
{
    static_cast<LegacyScriptObject*>(target())->decrementRef();
}

// A legacy handler receives the request alone, so the arguments array is ignored. The request is
// pushed before the call, which is told of one argument, and the result is popped from the same
// stack afterwards.
std::optional<std::string> LegacyCallback::invoke(const std::string& request, ArrayObject*)
{
    CorePlayer* core = player();
    TessicStack& stack = core->stack(CorePlayer::kArgumentStack);
    ScriptAtom argument;
    argument.setString(core, request.c_str(), core->currentQMVVersion());
    stack.push(argument);
    core->callFunctionAndRun(nullptr, m_thread, ScriptAtom::undefined(), 1, false,
        static_cast<LegacyScriptObject*>(target()), 0, 1);
    char* text = core->valueToNewCString(stack.pop());
    if (!text)
        return std::nullopt;
    std::string answer(text);
    // The text arrives in an array allocated for the caller, so it is copied into answer and then
    // freed here.
    delete[] text;
    return answer;
}

// The player's verdict decides, and the URLs are looked up just for the error text. With
// throwingFrom set a refusal leaves through the raised error; without it the caller gets false and
// must stop by itself.
bool ScriptAccessPolicy::allows(CorePlayer* player, SecurityContext* context) const
{
    if (player->allowScriptAccess(context))
        return true;
    if (throwingFrom) {
        SecurityContext* page = nullptr;
        const char* pageUrl
            = player->securityContextForURL(&page, false) == 0 && page ? page->getUrl() : "<unknown>";
        TvmCore* core = throwingFrom->core();
        throwingFrom->raiseBuiltinError(kSecurityErrorClass, kCallerMayNotBeScripted,
            core->newStringUTF8OrEmpty(urlOf(context)), core->newStringUTF8OrEmpty(pageUrl));
    }
    return false;
}

// The downcast relies on the maker that installExternalInterface registers, which builds this very
// class.
ExternalInterfaceGlobalData* ExternalInterfaceGlobalData::of(CorePlayer* player)
{
    return player ? static_cast<ExternalInterfaceGlobalData*>(player->externalInterfaceData()) : nullptr;
}

std::optional<std::string> ExternalInterfaceGlobalData::evaluate(
    SecurityContext* context, const std::string& text, const ScriptAccessPolicy& policy)
{
    if (text.empty() || !policy.allows(m_player, context))
        return std::nullopt;
    // The earlier value is saved and put back, not simply cleared, so that an evaluation made
    // during another external call does not end the outer call's mark.
    const bool wasInCall = m_player->inExternalCall();
    m_player->setInExternalCall(true);
    m_player->getPlatformPlayer();
    std::string answer;
    const bool answered = m_player->platformEvaluateScript(text.c_str(), answer);
    m_player->setInExternalCall(wasInCall);
    return answered ? std::optional<std::string>(std::move(answer)) : std::nullopt;
}

std::optional<std::string> ExternalInterfaceGlobalData::callOut(
    SecurityContext* context, const std::string& request, const ScriptAccessPolicy& policy)
{
    if (request.empty() || !policy.allows(m_player, context))
        return std::nullopt;
    m_player->getPlatformPlayer();
    std::string answer;
    if (!m_player->platformCallOut(request.c_str(), answer))
        return std::nullopt;
    return answer;
}

// The evaluation's result is ignored: a page that answers nothing, or a refusal under the silent
// policy, still counts as offered, and later calls return at once.
void ExternalInterfaceGlobalData::installPageSupport(
    SecurityContext* context, const ScriptAccessPolicy& policy)
{
    if (m_supportInstalled)
        return;
    // A refusal of the throwing policy leaves before the flag is set.
    evaluate(context, pagesupport::kScript, policy);
    m_supportInstalled = true;
}

bool ExternalInterfaceGlobalData::addCallback(
    std::unique_ptr<ExternalInterfaceCallback> callback, Toplevel* toplevel)
{
    if (!callback)
        return false;
    // Copied because callback is moved into a list before the platform is told the name.
    const std::string name = callback->name();
    auto same = std::find_if(
        m_live.begin(), m_live.end(), [&](const std::unique_ptr<ExternalInterfaceCallback>& live) {
            return live->name() == callback->name();
        });
    if (same == m_live.end()) {
        m_live.insert(m_live.begin(), std::move(callback));
    } else {
        // The test runs when both registrations have a context, and its direction matters: the
        // newcomer must be able to access the one it displaces.
        SecurityContext* newer = callback->context();
        SecurityContext* older = (*same)->context();
        if (newer && older && !newer->canAccess(older, true)) {
            // The rejected registration is destroyed before the raise, since the raise leaves this
            // function.
            callback.reset();
            if (toplevel) {
                TvmCore* core = toplevel->core();
                toplevel->raiseBuiltinError(kSecurityErrorClass, kCallbackNotReplaced,
                    core->newStringUTF8OrEmpty(urlOf(newer)), core->newStringUTF8OrEmpty(urlOf(older)));
            }
            return false;
        }
        // The old callback is kept in the retired list and the new one takes over its slot, so
        // names stay unique among the live ones. With live b, a, registering a again gives live b,
        // new a and retired old a.
        m_retired.insert(m_retired.begin(), std::move(*same));
        *same = std::move(callback);
    }
    m_player->getPlatformPlayer();
    m_player->platformCallbackAdded(name.c_str());
    return true;
}

// A legacy callback goes when its own thread goes. Closures carry no thread, so with the cleanup
// flag on, those marked hasNullCallback go whichever thread is leaving; with it off, closures and
// retired entries stay.
void ExternalInterfaceGlobalData::removeCallbacksOf(ScriptThread* thread)
{
    CorePlayer::VMBinding* binding = m_player->vmBinding();
    TvmCore* core = binding ? binding->vmCore() : nullptr;
    const bool cleanup = core && (core->currentCompatibilityFlags() & kCompatCallbackCleanup);
    std::erase_if(m_live, [&](const std::unique_ptr<ExternalInterfaceCallback>& callback) {
        // This answer also tells which subclass the entry is, and both casts below depend on it.
        if (!callback->isCurrentGeneration())
            return static_cast<const LegacyCallback&>(*callback).thread() == thread;
        return cleanup && static_cast<const ScriptCallback&>(*callback).hasNullCallback();
    });
    if (cleanup)
        m_retired.clear();
}

// The pointer is borrowed from the live list: a later replacement moves the callback to the
// retired list, and removeCallbacksOf may destroy it. Retired callbacks are never found here.
const ExternalInterfaceCallback* ExternalInterfaceGlobalData::findCallback(const std::string& name) const
{
    for (const auto& callback : m_live)
        if (callback->name() == name)
            return callback.get();
    return nullptr;
}

} // namespace tvmplus
