// legacy/objects/MovieClipLoaderNative.cpp: the MovieClipLoader class (112)
// of older content, the policy resolver (15), and the completions of the
// policy checks that a legacy load waits for. A clip load is a URL request
// of the player's queue aimed at a clip path or a level; its load listener
// ties the request to the loader that made it.
#include "legacy/objects/LegacyClipLoad.h"

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "legacy/objects/WeakObjectHandle.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/LegacyMemberCall.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/PlayerDebugger.h"

#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace legacyclipload {

// Starts, measures and undoes clip loads for script, and finishes requests that had to wait for a
// policy answer. construct marks a plain object with the loader kind, and the other loader methods
// ignore objects without that mark. loadClip and unloadClip turn their target argument into text
// through targetOf and queue a request for it, while progress uses the same text to find the clip.
// A request that must wait is held by its check's completion, which hands it to
// continueLegacyClipLoad, or to policyCheckDone for the requests made by LoadVars.
enum : uint64_t { kConstructor = 0, kLoadClip = 100, kGetProgress = 101, kUnloadClip = 102 };

constexpr uint8_t kKindMovieClipLoader = 22;
constexpr uint32_t kMemberFlags = 3;

// Copies the player's string into a std::string and frees the original at once, so the caller has
// nothing to release. A null string becomes "".
std::string textOf(CorePlayer* player, ScriptAtom value)
{
    char* bytes = player->valueToNewCString(value.resolved());
    std::string text = bytes ? bytes : "";
    VHgc::systemFree(bytes);
    return text;
}

// Such a URL runs script; a loader never requests it.
bool isScriptURL(const std::string& url)
{
    static constexpr char kScheme[] = "asfunction:";
    // Shorter texts cannot hold the 11 characters of the scheme, and the loop below relies on that
    // length when it indexes the URL.
    if (url.size() < sizeof kScheme - 1)
        return false;
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i)
        if (std::tolower(uint8_t(url[i])) != kScheme[i])
            return false;
    return true;
}

std::string levelName(int32_t level)
{
    return "_level" + std::to_string(level);
}

bool namesLevel(CorePlayer* player, const std::string& target)
{
    // parseLevelName16 answers a negative number for text that names no level.
    return player->parseLevelName16(player->internString(target.c_str()), false) >= 0;
}

// Replacing a level is for code that may reach the root movie's content.
bool mayLoadIntoLevels(CorePlayer* player)
{
    SecurityContext* current = player->currentSecurityContext();
    ScriptPlayer* root = player->rootMovie();
    SecurityContext* own = root ? root->securityContext() : nullptr;
    // This refusal comes first, so it applies even when the caller's context is the root movie's
    // own.
    if (current && player->deniesLevelAccess(current))
        return false;
    return !current || !own || current == own || current->accessResult(own) == 1;
}

// The target argument as the loader names it: a clip's slash path, a
// normalised target text, or "_level" n; nullopt for any other kind.
struct Target {
    std::string text;
    // Set only for a numeric argument; clips and text leave it at -1, even when they name a level.
    int32_t level = -1;
    bool isLevel = false;
};

// Only clips, text and numbers are accepted, tested in that order. The isLevel answer matters to
// loadClip, which asks mayLoadIntoLevels before it replaces a level.
std::optional<Target> targetOf(LegacyNativeCall& call, ScriptAtom value)
{
    CorePlayer* player = call.player;
    value = value.resolved();
    Target out;
    if (value.typeCode() == kAtomTypeClip) {
        SObject* node = nativeDisplayNodeOfValue(call, value);
        ScriptThread* clip = node ? node->thread() : nullptr;
        if (!clip)
            return std::nullopt;
        out.text = player->getTargetPath(clip, '/');
        // A level's root has no parent in its path, so its dotted path contains no dot. The slash
        // path "/" is also a level and is renamed to "_level0" below.
        out.isLevel = out.text == "/" || player->getTargetPath(clip, '.').find('.') == std::string::npos;
        if (out.text == "/")
            out.text = "_level0";
        return out;
    }
    if (value.isText()) {
        // The flag goes in set, and normaliseLoadTarget may clear it to report a level. The name
        // itself is tested as well, so either sign is enough.
        uint32_t flags = kLoadTargetNotLevel;
        std::optional<std::string> normal
            = normaliseLoadTarget(player, textOf(player, value), call.clip, flags);
        if (!normal)
            return std::nullopt;
        out.text = *normal;
        out.isLevel = !(flags & kLoadTargetNotLevel) || namesLevel(player, out.text);
        return out;
    }
    if (value.isNumeric()) {
        const double n = player->toNumber(value, false);
        // Fractions are cut toward zero and NaN or infinity means level 0: 3.7 gives level 3 and
        // the text "_level3".
        out.level = std::isfinite(n) ? int32_t(std::trunc(n)) : 0;
        out.text = levelName(out.level);
        out.isLevel = true;
        return out;
    }
    return std::nullopt;
}

// Null for an object that construct has not marked. The caller then returns without setting a
// result, so script sees no answer from the call.
LegacyScriptObject* loaderOf(LegacyNativeCall& call)
{
    LegacyScriptObject* self = call.player->toLegacyObject(call.thisValue.resolved());
    return self && self->kind() == kKindMovieClipLoader ? self : nullptr;
}

void construct(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue.resolved());
    // Only a constructor call on a plain, unbound object may take the kind; an object that already
    // has a native role is left as it is.
    if (!call.constructor || !self || !self->isUnboundPlainObject())
        return;
    self->setKind(kKindMovieClipLoader);
    ScriptObjectHandle* handle = self->getHandle();
    LegacyScriptObject* listeners = player->newArray(1);
    // The loader is the first entry of its own listener list, so handlers defined on the loader
    // itself are among the listeners.
    listeners->push(ScriptAtom::object(self), 0);
    if (handle && handle->getObject(true) == self)
        self->setMemberByName("_listeners", ScriptAtom::object(listeners), kMemberFlags);
    SecurityContext* context = self->getSecurityContextPtr();
    const int version = context ? context->qmvVersion() : player->currentQMVVersion();
    // Content up to version 8 gets no checkPolicyFile member, and loadClip reads a missing member
    // as false.
    if (version > 8)
        self->setMemberByName("checkPolicyFile", ScriptAtom::boolean(false), kMemberFlags);
    player->debugger().reportGetterValues(self);
}

// Returns true once the load is queued or waiting for its check, and false when the arguments, the
// URL or the target are refused. All refusals come before the request and its listener are made,
// so there is nothing to undo.
bool loadClip(LegacyNativeCall& call, LegacyScriptObject* loader)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 2 || !call.arguments[0].resolved().isText())
        return false;
    const std::string url = textOf(player, call.arguments[0]);
    if (isScriptURL(url))
        return false;
    std::optional<Target> target = targetOf(call, call.arguments[1]);
    if (!target || (target->isLevel && !mayLoadIntoLevels(player)))
        return false;
    auto request = std::make_unique<URLRequest>(player);
    request->setUrl(url.c_str());
    request->flags = URLRequest::kStringTarget;
    request->setTarget(target->text.c_str());
    auto* listener = new LegacyClipLoadListener(loader);
    listener->targetPath = target->text;
    // Only a numeric argument records a level: 5 gives 5, while the text "_level5" gives -1
    // although both name the same target.
    listener->level = call.arguments[1].resolved().isNumeric() ? target->level : -1;
    request->loadListener = listener;
    request->setSecurityContext(player->currentSecurityContext());
    LegacyMemberRecord* check = loader->findMemberByName("checkPolicyFile");
    // Without a true checkPolicyFile the load starts at once and no policy is asked for.
    if (!check || !player->valueToBoolean(check->value.resolved())) {
        player->queueURLRequest(request.release());
        return true;
    }
    SecurityContext* context = player->currentSecurityContext();
    auto pending = std::make_unique<UrlStreamSecurity>(context, context ? context->getUrl() : "", url);
    pending->requesterUrl = context ? context->getIdentityUrl() : "";
    // A check that is cancelled unanswered ends the load unstarted.
    std::shared_ptr<URLRequest> held(request.release(), [](URLRequest* waiting) {
        // A listener still set here means that the check was never answered, because
        // continueLegacyClipLoad clears it. The deleter runs when the last copy of the completion
        // goes.
        if (waiting->loadListener)
            waiting->loadListener->loadNotStarted();
        delete waiting;
    });
    pending->setCompletion([player, held](UrlStreamSecurity& done, int32_t verdict) {
        continueLegacyClipLoad(player, *held, done, verdict);
    });
    player->policyFiles().checkRequestPolicy(std::move(pending));
    return true;
}

// The result stays undefined when the argument is no kind of target. A target that resolves to no
// clip gives an object without the two byte counts.
void progress(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 1)
        return;
    ScriptThread* clip = nullptr;
    if (std::optional<Target> target = targetOf(call, call.arguments[0])) {
        LegacyScriptObject* found = player->findTarget(nullptr, target->text.c_str());
        clip = found ? found->getScriptThread() : nullptr;
    } else {
        return;
    }
    LegacyScriptObject* out = player->newLegacyObject(0);
    player->setProtoFromGlobalClassName(out, "Object", false);
    call.result = ScriptAtom::object(out);
    ScriptPlayer* movie = clip ? clip->movie() : nullptr;
    if (!movie)
        return;
    double loaded = 0;
    double total = 0;
    // Only the root clip of a loaded movie has bytes of its own; a clip inside a movie reports 0
    // of 0.
    if (clip == movie) {
        loaded = double(movie->bytesReceived());
        // Until a total is known, the length the movie declares stands in for it.
        total = movie->bytesTotal() > 0 ? double(movie->bytesTotal()) : double(movie->declaredLength());
    }
    out->setNumberByName("bytesLoaded", loaded < 0 ? 0 : loaded);
    out->setNumberByName("bytesTotal", total < 0 ? 0 : total);
}

bool unloadClip(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 1)
        return false;
    std::optional<Target> target = targetOf(call, call.arguments[0]);
    if (!target || target->text.empty())
        return false;
    auto* request = new URLRequest(player);
    // An empty URL aimed at the target is the unload request; it travels through the same queue as
    // loads, without a listener.
    request->setUrl("");
    request->flags = URLRequest::kStringTarget;
    request->setTarget(target->text.c_str());
    request->setSecurityContext(player->currentSecurityContext());
    player->queueURLRequest(request);
    return true;
}

// Keeps the weak handle alive while a policy check waits. The root covers the address of the
// handle field, so the struct must stay where it was built; make_shared builds it in place. handle
// is declared before root, so it is set before the root is made and outlives it.
struct ResolveWait {
    ResolveWait(CorePlayer* player, WeakObjectHandle* weak)
        : handle(weak)
        , root(std::make_unique<VHgc::GCRoot>(player->gc(), &handle, sizeof handle))
    {
    }
    WeakObjectHandle* handle;
    std::unique_ptr<VHgc::GCRoot> root;
};

} // namespace legacyclipload

LegacyClipLoadListener::LegacyClipLoadListener(LegacyScriptObject* loaderObject)
    : loader(loaderObject)
{
    // The listener holds one count on the loader, so the loader outlives a load that script has
    // stopped referring to. The destructor gives this count back.
    if (loader)
        loader->incrementRef();
}

LegacyClipLoadListener::~LegacyClipLoadListener()
{
    if (LegacyScriptObject* held = loader) {
        // The field is cleared before the count is dropped, so code run by the release finds no
        // loader here.
        loader = nullptr;
        held->decrementRef();
    }
}

// Frees the listener, so it must have been made with new and the caller must not use it
// afterwards.
void LegacyClipLoadListener::loadNotStarted()
{
    // Nothing refers to the listener once its load has ended unstarted.
    delete this;
}

void movieClipLoaderNative(LegacyNativeCall& call)
{
    using namespace legacyclipload;
    if (call.methodId == kConstructor) {
        construct(call);
        return;
    }
    LegacyScriptObject* loader = loaderOf(call);
    if (!loader)
        return;
    switch (call.methodId) {
    case kLoadClip:
        call.result.setBoolean(loadClip(call, loader));
        return;
    case kGetProgress:
        progress(call);
        return;
    case kUnloadClip:
        call.result.setBoolean(unloadClip(call));
        return;
    default:
        return;
    }
}

void continueLegacyClipLoad(CorePlayer* player, URLRequest& request, UrlStreamSecurity&, int32_t)
{
    // The policy only decides what script may read of the clip, never
    // whether it loads.
    player->queueURLRequest(request.copy());
    // The queued copy goes on with the listener. If it were left here, the deleter of the held
    // request would destroy it while the load still needs it.
    request.loadListener = nullptr;
}

void policyCheckDone(CorePlayer* player, URLRequest& request, UrlStreamSecurity&, int32_t verdict)
{
    if (verdict == UrlStreamSecurity::kGranted) {
        // The waiting request belongs to the completion and is freed with it, so the queue
        // receives a copy of its own.
        player->queueURLRequest(request.copy());
        return;
    }
    // A refusal reaches the target as onData with undefined, the form of a failed load. A request
    // without a target, such as a plain send, ends silently.
    if (LegacyScriptObject* target = request.targetObject()) {
        const ScriptAtom undefined = ScriptAtom::undefined();
        callLegacyMember(player, target, nullptr, "onData", &undefined, 1);
    }
}

void policyResolverNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.methodId != 0 || call.argumentCount < 1 || !call.arguments[0].resolved().isText())
        return;
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue.resolved());
    SecurityContext* context = self ? self->getSecurityContextPtr() : nullptr;
    // Without a security context there is nobody to ask for, so the call ends and neither handler
    // runs.
    if (!context)
        return;
    const std::string url = legacyclipload::textOf(player, call.arguments[0]);
    auto check = std::make_unique<UrlStreamSecurity>(context, context->getUrl(), url);
    check->requesterUrl = context->getIdentityUrl();
    // The check finds the object again through its weak handle, which a
    // root of its own keeps while the check waits.
    auto wait = std::make_shared<legacyclipload::ResolveWait>(player, self->getWeakHandle());
    check->setCompletion([player, wait, url](UrlStreamSecurity& done, int32_t verdict) {
        reportLegacyResolve(player, wait->handle ? wait->handle->weakObject() : nullptr, url, done, verdict);
    });
    player->policyFiles().checkRequestPolicy(std::move(check));
}

void reportLegacyResolve(CorePlayer* player, LegacyScriptObject* object, const std::string& url,
    UrlStreamSecurity&, int32_t verdict)
{
    // The object may have been collected while the check waited; then there is nobody to tell.
    if (!object)
        return;
    // The answer can arrive while other code's context is current, so the handler is called under
    // the object's own context.
    SecurityContextScope scope(player, object->getSecurityContextPtr());
    ScriptAtom argument = ScriptAtom::undefined();
    argument.setString(player, url.c_str(), player->currentQMVVersion());
    callLegacyMember(player, object, nullptr,
        verdict == UrlStreamSecurity::kGranted ? "onResolveSuccess" : "onResolveFailure", &argument, 1);
}
