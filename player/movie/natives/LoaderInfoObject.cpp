// player/movie/natives/LoaderInfoObject.cpp
#include "player/movie/natives/LoaderInfoObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/MovieHandle.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/SObject.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/domains/ApplicationDomainObject.h"
#include "player/movie/natives/LoaderObject.h"
#include "player/movie/natives/LoadingErrorIds.h"
#include "player/movie/natives/MovieLoaderInfo.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "tools/debug/PlayerDebugger.h"

#include <cstring>
#include <string>

namespace tvmplus {

using namespace loadingerrors;

namespace {

constexpr uint32_t kSecurityErrorClass = builtinlib::classes::SecurityError;
constexpr uint32_t kArgumentErrorClass = builtinlib::classes::ArgumentError;
constexpr int32_t kLocalTrustedSandbox = 3;
// The access verdict that lets one context reach another.
constexpr int32_t kAllowed = 1;
// Callers from this version on may read loader and content before init.
constexpr int kEarlyReadVersion = 10;

// Asks the core for the code running at this moment, so the same LoaderInfo can answer two callers
// differently. Null when no code is running.
SecurityContext* callerContext(TvmCore* core)
{
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

// Answers 0 without a caller, which puts such a call below every version threshold: getLoader then
// insists on readiness, and _getArgs answers the movie's own parameters.
int callerVersion(TvmCore* core)
{
    SecurityContext* caller = callerContext(core);
    return caller ? caller->qmvVersion() : 0;
}

// The direction matters: this asks whether from may reach to, not the reverse. A missing context
// on either side counts as a refusal.
int32_t verdict(const SecurityContext* from, const SecurityContext* to)
{
    return from && to && from->canAccess(to) ? kAllowed : 0;
}

// The context belongs to code of the current script generation, or was
// made for a URL before any movie used it.
bool runsCurrentCode(const SecurityContext* context)
{
    // The context is dereferenced here, so callers rule out null first.
    return context->runsTX3() || context->isProvisional();
}

// The scheme, "://", host and "/" of url; "" without a host.
std::string originOf(const char* url)
{
    UrlResolution parsed(url);
    if (!parsed.isValid() || parsed.host().empty())
        return std::string();
    return parsed.scheme() + "://" + parsed.host() + "/";
}

// Undefined is let through along with null; numbers, strings and booleans are not.
bool isObjectOrNull(Atom value)
{
    return atomIsObject(value) || value == kNullObjectAtom || value == kUndefinedAtom;
}

} // namespace

LoaderInfoObject::LoaderInfoObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
}

// These three fields are counted references and have to give their counts back. The other object
// pointers are merely traced by the collector and need no release.
LoaderInfoObject::~LoaderInfoObject()
{
    releaseAtomOfDying(this, &m_parentBridge.value);
    releaseAtomOfDying(this, &m_childBridge.value);
    releaseFieldOfDying(this, &m_uncaughtErrorEvents);
}

LoaderInfoObject* LoaderInfoObject::create(Toplevel* toplevel)
{
    auto* type = platformlib::LoaderInfo_class<LoaderInfoClass>(toplevel);
    Atom receiver = kUndefinedAtom;
    // The instance creator is handed over directly, so this path does not go through construction
    // by script.
    const Atom made
        = type->constructNative(ClassClosure::createNativeInstance<LoaderInfoObject>, 0, &receiver);
    auto* info = static_cast<LoaderInfoObject*>(atomPointer<ScriptObject>(made));
    auto* player = static_cast<PlayerToplevel*>(toplevel);
    Atom argv[1] = { kUndefinedAtom };
    auto* shared = static_cast<EventDispatcherObject*>(
        atomPointer<ScriptObject>(player->platformClass(kEventDispatcherClass)->construct(0, argv)));
    // Making the dispatcher allocates after info already exists, so the pointer is stored through
    // the write barrier to keep the collector informed of it.
    info->gc()->writeBarrier(info, &info->m_sharedEvents, shared);
    return info;
}

// A new collected pointer field has to be added here as well, or its object could be reclaimed
// while this one still points to it. m_movie is absent because it is a handle owned through
// unique_ptr.
bool LoaderInfoObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_loader);
    gc->traceObjectPointer(m_content);
    gc->traceObjectPointer(m_domain);
    gc->traceObjectPointer(m_movieParameters);
    gc->traceObjectPointer(m_contentType);
    gc->traceObjectPointer(m_sharedEvents);
    gc->traceObjectPointer(m_uncaughtErrorEvents);
    gc->traceObjectPointer(m_contextParameters);
    gc->traceAtom(m_parentBridge.value);
    gc->traceObjectPointer(m_parentBridge.setter);
    gc->traceAtom(m_childBridge.value);
    gc->traceObjectPointer(m_childBridge.setter);
    gc->traceObjectPointer(m_bytes);
    return false;
}

PlayerToplevel* LoaderInfoObject::ownToplevel() const
{
    return static_cast<PlayerToplevel*>(toplevel());
}

// --- Attaching and resetting --------------------------------------------------------

void LoaderInfoObject::attach(ScriptPlayer* movie, ContainerObject* loader, DisplayObjectObject* content,
    ApplicationDomainObject* domain, bool ready)
{
    // With ready false, m_ready and the header facts of earlier content stay as they are; reset()
    // is what clears those.
    m_movie = movie ? std::make_unique<MovieHandle>(movie) : nullptr;
    VHgc::GC* gc = this->gc();
    gc->writeBarrier(this, &m_loader, loader);
    gc->writeBarrier(this, &m_content, content);
    gc->writeBarrier(this, &m_domain, domain);
    // The field is counted, so it is cleared with storeCountedField rather than with the plain
    // write barrier used for its neighbours.
    storeCountedField(gc, this, &m_uncaughtErrorEvents, static_cast<EventDispatcherObject*>(nullptr));
    clearBridge(m_parentBridge);
    clearBridge(m_childBridge);
    gc->writeBarrier(this, &m_bytes, static_cast<ByteArrayObject*>(nullptr));
    // Filling comes last because it finds the movie and the Loader through the fields stored
    // above. Unlike setReady, this path dispatches no "init".
    if (ready) {
        m_ready = true;
        fill();
    }
}

void LoaderInfoObject::setApplicationDomain(ApplicationDomainObject* domain)
{
    gc()->writeBarrier(this, &m_domain, domain);
}

// m_loader is kept too, so the loading side is still the Loader's context while the description is
// empty. The child bridge keeps its setter, which has no effect: readBridge looks at the value
// first and answers null.
void LoaderInfoObject::reset()
{
    VHgc::GC* gc = this->gc();
    m_width = m_height = 0;
    m_qmvVersion = m_scriptVersion = 0;
    gc->writeBarrier(this, &m_movieParameters, static_cast<ScriptObject*>(nullptr));
    m_frameRate = 0;
    m_ready = m_isMovie = false;
    gc->writeBarrier(this, &m_contentType, static_cast<String*>(nullptr));
    gc->writeBarrier(this, &m_domain, static_cast<ApplicationDomainObject*>(nullptr));
    m_movie.reset();
    gc->writeBarrier(this, &m_content, static_cast<DisplayObjectObject*>(nullptr));
    gc->writeBarrier(this, &m_contextParameters, static_cast<ScriptObject*>(nullptr));
    // The child bridge's value goes; the parent bridge is the loading
    // side's and outlives the content.
    TvmCore::atomWriteBarrier(gc, this, &m_childBridge.value, kNullObjectAtom);
    // The next getBytes makes a new array, so one that script still holds from the former content
    // is not overwritten.
    gc->writeBarrier(this, &m_bytes, static_cast<ByteArrayObject*>(nullptr));
}

void LoaderInfoObject::setReady()
{
    // Set even without a movie: requireReady then passes, although nothing was filled and no
    // "init" is sent.
    m_ready = true;
    if (!m_movie)
        return;
    // Filled before the event goes out, so that an "init" listener can already read the size,
    // versions and parameters.
    fill();
    dispatchEventOfType(core()->internStringLatin1("init"), false, false);
}

void LoaderInfoObject::dispatchProgress()
{
    dispatchProgressEvent(
        core()->internStringLatin1("progress"), false, false, getBytesLoaded(), getBytesTotal());
}

void LoaderInfoObject::dispatchIOError(int32_t error)
{
    // m_loader is typed as a plain container and may be null; in either case a failed cast leaves
    // the event without a URL.
    auto* loader = dynamic_cast<LoaderObject*>(m_loader);
    dispatchIOErrorEvent(
        core()->internStringLatin1("ioError"), false, false, error, loader ? loader->url() : nullptr);
}

void LoaderInfoObject::setContextParameters(ScriptObject* parameters)
{
    gc()->writeBarrier(this, &m_contextParameters, parameters);
}

// Forgetting the Loader as well changes the security answers: loadingSide and contentSide take
// their branch for a LoaderInfo without a Loader from then on.
void LoaderInfoObject::dropMovie()
{
    m_movie.reset();
    gc()->writeBarrier(this, &m_loader, static_cast<ContainerObject*>(nullptr));
}

// Not a pure read: finding the movie destroyed drops both the handle and m_loader. Code that needs
// m_loader after this call has to read the field again.
ScriptPlayer* LoaderInfoObject::contentMovie()
{
    if (m_movie) {
        if (ScriptPlayer* movie = m_movie->get())
            return movie;
        // Gone: the Loader's content, if any, stands for it from now on.
        dropMovie();
        // This call still answers null. The next one finds no handle and goes through m_content
        // instead.
        return nullptr;
    }
    // Each link may be missing: no content, content without a node, or a node without a thread.
    // All of them end in null.
    SObject* node = m_content ? m_content->node() : nullptr;
    ScriptThread* thread = node ? node->thread() : nullptr;
    return thread ? thread->movie() : nullptr;
}

namespace {

// The content type of each image kind; other kinds leave it as it is.
struct ImageKindType {
    int32_t kind;
    const char* type;
};
constexpr ImageKindType kImageKindTypes[] = {
    { 2, "image/jpeg" },
    { 16, "image/png" },
    { 32, "image/gif" },
    { 64, "image/jpegxr" },
    { 256, "image/ktf" },
};

} // namespace

// Shared by attach and setReady. Without a movie it leaves every field as it was.
void LoaderInfoObject::fill()
{
    ScriptPlayer* movie = contentMovie();
    if (!movie)
        return;
    if (movie->contentKind() != ScriptPlayer::kKindMovie) {
        fillImage(movie->contentKind());
        return;
    }
    gc()->writeBarrier(this, &m_contentType, core()->internStringLatin1(ScriptPlayer::kMovieContentType));
    m_isMovie = true;
    // The movie's own version wins when it is not 0; otherwise getQMVVersion supplies it.
    m_qmvVersion = movie->version() ? movie->version() : movie->getQMVVersion();
    m_scriptVersion = (movie->fileAttributes() & ScriptPlayer::kAttributeTX3) ? 3 : 2;
    // Whole pixels of the frame's far corner; the near corner is not
    // subtracted.
    const SRECT& frame = movie->frameRect();
    // The division by 20 drops the fraction before the conversion to double: an xmax of 11010
    // gives 550, not 550.5. With an xmin of 2000 and an xmax of 11000 the width is likewise 550,
    // not 450.
    m_width = double(frame.xmax / 20);
    m_height = double(frame.ymax / 20);
    m_frameRate = movie->frameRate();
    // The movie's parameters as they stand when the information is filled
    // (its header has been processed by then).
    ScriptObject* parameters = ObjectCreators::current()->newObject(toplevel());
    for (const auto& [name, value] : movie->parameters()) {
        // Names are interned because they serve as property keys; values are stored as ordinary
        // strings.
        String* key
            = core()->internStringUTF8(reinterpret_cast<const uint8_t*>(name.data()), int32_t(name.size()));
        String* text
            = core()->newStringUTF8(reinterpret_cast<const uint8_t*>(value.data()), int32_t(value.size()));
        parameters->setAtomProperty(key->toAtom(), text->toAtom());
    }
    // Stored once complete, replacing the object of an earlier fill instead of adding to it.
    gc()->writeBarrier(this, &m_movieParameters, parameters);
}

void LoaderInfoObject::fillImage(int32_t kind)
{
    // Images are described by their Loader's content.
    auto* loader = dynamic_cast<LoaderObject*>(m_loader);
    // Without a LoaderObject there is nothing to measure, so size, type and content all stay
    // unchanged.
    if (!loader)
        return;
    const ImageKindType* known = nullptr;
    for (const ImageKindType& entry : kImageKindTypes)
        if (entry.kind == kind)
            known = &entry;
    // Taken over even when null. The size is updated only when there is content to measure.
    DisplayObjectObject* content = loader->getContent();
    gc()->writeBarrier(this, &m_content, content);
    if (content) {
        m_width = content->getWidth();
        m_height = content->getHeight();
    }
    // A kind missing from the table still gets its content and size from above, but m_contentType
    // and m_isMovie keep their values.
    if (!known)
        return;
    gc()->writeBarrier(this, &m_contentType, core()->internStringLatin1(known->type));
    m_isMovie = false;
}

// --- The two sides and the checks ---------------------------------------------------

SecurityContext* LoaderInfoObject::loadingSide()
{
    if (m_loader)
        return m_loader->securityContext();
    // Under the debugger the player's own preload movies (load flag bit 3)
    // see the content movie's context on both sides.
    ScriptPlayer* content = contentMovie();
    if (content && callerIsDebuggedPreloadMovie())
        return content->securityContext();
    // Null when no code is running, so users of either side have to allow for a missing context.
    return callerContext(core());
}

bool LoaderInfoObject::callerIsDebuggedPreloadMovie()
{
    auto* vm = static_cast<PlayerTvmCore*>(core());
    CorePlayer* player = vm->player();
    auto* code = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
    // All three are needed: a player, an active debugger session and running code. Outside a
    // session the load flag is never looked at.
    if (!player || !player->debugger().isSessionActive() || !code)
        return false;
    // The calling movie is found through the toplevel of the running code, not through this
    // LoaderInfo.
    ScriptPlayer* caller = vm->movieOf(static_cast<PlayerToplevel*>(code->toplevel()));
    return caller && (caller->loadFlags() & ScriptPlayer::kLoadPreloadMovie);
}

// Without a Loader this is loadingSide's answer, so both sides are one context and comparisons
// between them succeed whenever it exists.
SecurityContext* LoaderInfoObject::contentSide()
{
    if (!m_loader)
        return loadingSide();
    // The movie's context comes before that of m_content; setChildSandboxBridge relies on this
    // order when it tries m_content separately.
    if (ScriptPlayer* movie = contentMovie())
        return movie->securityContext();
    return m_content ? m_content->securityContext() : nullptr;
}

// The error is raised in this object's own toplevel, not in the caller's.
void LoaderInfoObject::requireReady()
{
    if (!m_ready)
        ownToplevel()->raiseBuiltinError(kClassError, kNotSufficientlyLoaded);
}

void LoaderInfoObject::requireMovie()
{
    // Readiness is tested first because m_isMovie is also false after a reset; the other way
    // round, content still loading would be reported as not being a movie.
    requireReady();
    if (!m_isMovie)
        ownToplevel()->raiseBuiltinError(kClassError, kNotAMovie);
}

// Both contexts are dereferenced for the error message, so callers rule out null beforehand. A
// caller that is itself the side passes without asking canAccess.
void LoaderInfoObject::requireReach(SecurityContext* side, const char* api)
{
    SecurityContext* caller = callerContext(core());
    if (caller != side && verdict(caller, side) != kAllowed)
        ownToplevel()->throwSandboxViolation(2, api, caller->getUrl(), side->getUrl());
}

// --- Natives ------------------------------------------------------------------------

String* LoaderInfoObject::getLoaderURL()
{
    SecurityContext* side = loadingSide();
    return side ? core()->newStringUTF8OrEmpty(side->getUrl()) : nullptr;
}

String* LoaderInfoObject::getUrl()
{
    SecurityContext* side = contentSide();
    if (!side)
        return nullptr;
    // A caller that may not know the final address gets the origin alone: scheme and host without
    // the path, or an empty string when the URL has no host.
    if (!getIsURLInaccessible())
        return core()->newStringUTF8OrEmpty(side->getUrl());
    return core()->newStringUTF8OrEmpty(originOf(side->getUrl()).c_str());
}

bool LoaderInfoObject::getIsURLInaccessible()
{
    ScriptPlayer* movie = contentMovie();
    SecurityContext* loading = loadingSide();
    SecurityContext* content = contentSide();
    // With the movie or either side missing the answer is true, so getUrl falls back to the origin
    // for content that has no movie.
    if (!movie || !loading || !content)
        return true;
    // Where content asked for is known to the asker; where a redirect took
    // it is told only to callers that may reach the content.
    SecurityContext* caller = callerContext(core());
    // True takes all three conditions together. Without a redirect even a caller that cannot reach
    // the content is given the full URL.
    return caller != content && verdict(caller, content) != kAllowed && movie->redirected();
}

uint32_t LoaderInfoObject::getBytesLoaded()
{
    ScriptPlayer* movie = contentMovie();
    return movie ? uint32_t(movie->bytesReceived()) : 0;
}

uint32_t LoaderInfoObject::getBytesTotal()
{
    ScriptPlayer* movie = contentMovie();
    // A total that is not positive is reported as 0; a total of -1 would otherwise turn into
    // 4294967295.
    return movie && movie->bytesTotal() > 0 ? uint32_t(movie->bytesTotal()) : 0;
}

ApplicationDomainObject* LoaderInfoObject::getApplicationDomain()
{
    if (!m_domain)
        return nullptr;
    SecurityContext* caller = callerContext(core());
    SecurityContext* owner = m_domain->securityContext();
    // A domain without an owner is open to everyone. With an owner, a missing caller is refused,
    // which is why the message below allows for a null caller and uses an empty URL.
    if (owner && (!caller || !caller->canAccess(owner))) {
        TvmCore* c = core();
        ownToplevel()->raiseBuiltinError(kSecurityErrorClass, kDomainNotAccessible,
            c->newStringUTF8OrEmpty(caller ? caller->getUrl() : ""),
            c->newStringUTF8OrEmpty(owner->getUrl()));
    }
    return m_domain;
}

uint32_t LoaderInfoObject::getQmvVersion()
{
    requireMovie();
    return uint32_t(m_qmvVersion);
}

uint32_t LoaderInfoObject::getTessicVersion()
{
    requireMovie();
    return uint32_t(m_scriptVersion);
}

double LoaderInfoObject::getFrameRate()
{
    requireMovie();
    return m_frameRate;
}

int32_t LoaderInfoObject::getWidth()
{
    // Asks for readiness but not for a movie, since images have a size too. The cast drops any
    // fraction: 100.9 becomes 100.
    requireReady();
    return int32_t(m_width);
}

int32_t LoaderInfoObject::getHeight()
{
    requireReady();
    return int32_t(m_height);
}

bool LoaderInfoObject::getSameDomain()
{
    requireReady();
    SecurityContext* loading = loadingSide();
    SecurityContext* content = contentSide();
    // Compares the domain records at index 0 rather than the contexts, so two different contexts
    // can count as the same domain.
    return loading && content && loading->getDomainRecord(0) == content->getDomainRecord(0);
}

bool LoaderInfoObject::getParentAllowsChild()
{
    requireReady();
    SecurityContext* loading = loadingSide();
    SecurityContext* content = contentSide();
    // The question is whether the content may reach the loading side. getChildAllowsParent asks
    // the opposite direction, and both also require current code on the content side.
    if (!loading || !content || !content->canAccess(loading))
        return false;
    return runsCurrentCode(content);
}

bool LoaderInfoObject::getChildAllowsParent()
{
    requireReady();
    SecurityContext* loading = loadingSide();
    SecurityContext* content = contentSide();
    if (!loading || !content)
        return false;
    // Equal contexts pass without canAccess being asked; getParentAllowsChild has no such
    // shortcut.
    return (loading == content || verdict(loading, content) == kAllowed) && runsCurrentCode(content);
}

ContainerObject* LoaderInfoObject::getLoader()
{
    // Callers of version 10 and above may read before the content is ready; a version 9 caller
    // gets the error. Code without a context counts as version 0 and gets it too.
    if (callerVersion(core()) < kEarlyReadVersion)
        requireReady();
    SecurityContext* caller = callerContext(core());
    SecurityContext* loading = loadingSide();
    // Answers null before requireReach, which needs both contexts to exist.
    if (!caller || !loading)
        return nullptr;
    requireReach(loading, "LoaderInfo.loader");
    return m_loader;
}

DisplayObjectObject* LoaderInfoObject::getContent()
{
    if (callerVersion(core()) < kEarlyReadVersion)
        requireReady();
    SecurityContext* caller = callerContext(core());
    SecurityContext* content = contentSide();
    if (!caller || !content)
        return nullptr;
    requireReach(content, "LoaderInfo.content");
    // Content handed over by attach or by an image fill comes first. Otherwise the script object
    // of the movie's root stands for it, or null while there is no root.
    if (m_content)
        return m_content;
    ScriptPlayer* movie = contentMovie();
    SObject* root = movie ? movie->rootObject() : nullptr;
    return root ? DisplayObjectObject::of(root->scriptObject()) : nullptr;
}

ByteArrayObject* LoaderInfoObject::getBytes()
{
    // Readiness is not required, so the bytes received so far can be read while the load is still
    // running.
    ScriptPlayer* movie = contentMovie();
    if (!movie)
        return nullptr;
    // Content whose site did not grant its bytes to the loading side.
    if (auto* loader = dynamic_cast<LoaderObject*>(m_loader);
        loader && loader->policyVerdict() != kVerdictAllowed) {
        // A refusal is reported as an event and a null result, not as an exception.
        dispatchSecurityErrorEvent(kBytesNotAccessible, getLoaderURL(), getUrl(), core()->emptyString());
        return nullptr;
    }
    // The array is made on first use and kept, so repeated reads answer the same object.
    if (!m_bytes) {
        Atom argv[1] = { kUndefinedAtom };
        auto* made = atomPointer<ByteArrayObject>(
            ownToplevel()->builtinClass(builtinlib::classes::ByteArray)->construct(0, argv));
        gc()->writeBarrier(this, &m_bytes, made);
    }
    const uint8_t* data = movie->receivedData();
    const uint32_t length = data ? uint32_t(movie->loadedLength()) : 0;
    // The copy is made only when the lengths differ. If 100 bytes were copied and 250 have arrived
    // since, all 250 are copied again; at an equal length the array is returned as it stands,
    // including changes made by script.
    if (m_bytes->getLength() != length) {
        m_bytes->setLength(length);
        // A length of 0 may come with null data, which must not be handed to memcpy.
        if (length)
            std::memcpy(m_bytes->store().getBuffer(), data, length);
    }
    return m_bytes;
}

namespace {
// One maker serves every LoaderInfo. Until it is registered, contexts other than the setter read
// null from a bridge.
LoaderInfoObject::BridgeProxyMaker g_bridgeProxyMaker = nullptr;
} // namespace

void LoaderInfoObject::setBridgeProxyMaker(BridgeProxyMaker maker)
{
    g_bridgeProxyMaker = maker;
}

Atom LoaderInfoObject::readBridge(const Bridge& bridge)
{
    // Tested first because the value is turned into an object pointer below.
    if (bridge.value == kNullObjectAtom)
        return kNullObjectAtom;
    CodeContext* running = core()->currentCodeContext();
    SecurityContext* caller = callerContext(core());
    // The object itself goes to the context that set it, and also to a read made while no code is
    // running. Contexts are compared by identity, so a different context gets the proxy even if it
    // could access the setter.
    if (!running || caller == bridge.setter)
        return bridge.value;
    // Another sandbox never holds the published object itself: it reads
    // through a proxy of its own toplevel.
    Toplevel* reader = running->toplevel();
    if (!g_bridgeProxyMaker || !reader)
        return kNullObjectAtom;
    return g_bridgeProxyMaker(reader, atomPointer<ScriptObject>(bridge.value));
}

void LoaderInfoObject::writeBridge(Bridge& bridge, Atom value, bool allowed, const char* property)
{
    SecurityContext* caller = callerContext(core());
    TvmCore* c = core();
    // Permission comes before the value: a caller that may not write gets the SecurityError even
    // when the value would be refused as well.
    if (!allowed)
        ownToplevel()->raiseBuiltinError(kSecurityErrorClass, kCannotSetProperty,
            c->newStringUTF8OrEmpty(caller ? caller->getUrl() : ""), c->newStringLatin1(property));
    if (!isObjectOrNull(value))
        ownToplevel()->raiseBuiltinError(kArgumentErrorClass, kInvalidParameter);
    // Undefined is stored as null, so a single comparison in readBridge covers both.
    const Atom stored = atomIsObject(value) ? value : kNullObjectAtom;
    TvmCore::atomWriteBarrier(gc(), this, &bridge.value, stored);
    // Value and setter have to change together: with a stale setter, readBridge would hand the
    // object to the previous writer and a proxy to the new one.
    gc()->writeBarrier(this, &bridge.setter, caller);
}

void LoaderInfoObject::clearBridge(Bridge& bridge)
{
    TvmCore::atomWriteBarrier(gc(), this, &bridge.value, kNullObjectAtom);
    gc()->writeBarrier(this, &bridge.setter, static_cast<SecurityContext*>(nullptr));
}

Atom LoaderInfoObject::getParentSandboxBridge()
{
    return readBridge(m_parentBridge);
}

void LoaderInfoObject::setParentSandboxBridge(Atom bridge)
{
    SecurityContext* caller = callerContext(core());
    // Without a Loader there is no loading side to stand for, so every write is refused. Otherwise
    // the caller must be able to access the Loader's context.
    const bool allowed = m_loader && caller && caller->canAccess(m_loader->securityContext());
    writeBridge(m_parentBridge, bridge, allowed, "parentSandboxBridge");
}

Atom LoaderInfoObject::getChildSandboxBridge()
{
    return readBridge(m_childBridge);
}

void LoaderInfoObject::setChildSandboxBridge(Atom bridge)
{
    SecurityContext* caller = callerContext(core());
    SecurityContext* content = contentSide();
    bool allowed = caller && content && caller->canAccess(content);
    // Second chance: contentSide prefers the movie's context, so a caller it refuses may still be
    // allowed through the context of m_content itself.
    if (!allowed && caller && m_content && m_content->securityContext())
        allowed = caller->canAccess(m_content->securityContext());
    writeBridge(m_childBridge, bridge, allowed, "childSandboxBridge");
}

Atom LoaderInfoObject::_getArgs()
{
    // Here version 10 is excluded: the context's parameters go to callers of version 11 and above,
    // others get the movie's. The stored object is answered as it is, and
    // LoaderInfo_get_parameters makes the copy for script.
    if (m_contextParameters && callerVersion(core()) > kEarlyReadVersion)
        return m_contextParameters->toAtom();
    return m_movieParameters ? m_movieParameters->toAtom() : kUndefinedAtom;
}

void LoaderInfoObject::_setUncaughtErrorEvents(EventDispatcherObject* events)
{
    // Counted: the object lives as long as its LoaderInfo, whether or not
    // script keeps it, so its listeners are not reaped with it.
    storeCountedField(gc(), this, &m_uncaughtErrorEvents, events);
}

LoaderInfoObject* LoaderInfoClass::getLoaderInfoByDefinition(Atom object)
{
    auto* player = static_cast<PlayerTvmCore*>(core())->player();
    // Comes before the argument and caller checks, so without a debugger session even an invalid
    // argument gets null and no error.
    if (!player || !player->debugger().isSessionActive())
        return nullptr;
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    if (!atomIsObject(object))
        toplevel->raiseBuiltinError(
            kArgumentErrorClass, kInvalidArgumentValue, core()->newStringLatin1("object"));
    SecurityContext* caller = callerContext(core());
    if (!caller || caller->sandboxType() != kLocalTrustedSandbox)
        toplevel->raiseBuiltinError(kSecurityErrorClass, kDomainNotAccessible,
            core()->newStringUTF8OrEmpty(caller ? caller->getUrl() : ""), core()->emptyString());
    // The movie whose block made the object's class: its Loader's
    // contentLoaderInfo, else the LoaderInfo its root's objects answer.
    const Traits* traits = atomPointer<ScriptObject>(object)->traits();
    auto* vm = static_cast<PlayerTvmCore*>(core());
    ScriptPlayer* movie = traits ? vm->definingMovie(traits->pool()) : nullptr;
    // Null when no movie is found for the class of the object, for instance because it has no
    // traits.
    if (!movie)
        return nullptr;
    if (LoaderObject* loader = LoaderObject::loaderOf(movie))
        return loader->getContentLoaderInfo();
    // A movie without a Loader needs a root object before its LoaderInfo can be looked up; until
    // then the answer is null.
    return movie->rootObject() ? loaderInfoOfMovie(vm, movie) : nullptr;
}

} // namespace tvmplus
