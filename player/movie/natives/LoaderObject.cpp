// player/movie/natives/LoaderObject.cpp: the Loader's load operations, the
// intake's reports and the content's arrival. Events go to the Loader's
// contentLoaderInfo; errors of the natives are the script errors of the
// player's message table.
#include "player/movie/natives/LoaderObject.h"

#include "net/access/url/FileReferenceManager.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/HTTPStatusEvent.h"
#include "gen/platform/JPEGLoaderContext.h"
#include "gen/platform/TVM1Movie.h"
#include "gen/platform/URLRequest.h"
#include "media/sound/SilentSoundMix.h"
#include "net/access/ASyncManager.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/MultipartBodyCheck.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/vm/MovieHandle.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/core/vm/URLRequestFields.h"
#include "player/display/SObject.h"
#include "player/display/natives/BitmapObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/domains/ApplicationDomainObject.h"
#include "player/movie/domains/SecurityDomainObject.h"
#include "player/movie/natives/LoaderContextChecks.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/LoaderMovieLoading.h"
#include "player/movie/natives/LoaderStream.h"
#include "player/movie/natives/LoadingErrorIds.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tvmplus {

using namespace loadingerrors;

namespace loaderops {

// The ids below go to the raising calls and the error events. Some pairs are told apart by state:
// streamFailed() picks kNeverCompleted or kNotFound, and refuseCodeImport() picks
// kBytesCodeRefused or kCodeImportRefused.
constexpr int32_t kNoStreamOpened = 2029;
constexpr int32_t kDigestUnsupported = 2042;
constexpr int32_t kEmptyBytes = 2100;
constexpr int32_t kNeverCompleted = 2036;
constexpr int32_t kNotFound = 2035;
constexpr int32_t kAttachment = 2190;
constexpr int32_t kMultipleDomains = 3747;
constexpr int32_t kCodeImportRefused = 3226;
constexpr int32_t kBytesCodeRefused = 3015;
constexpr int32_t kLegacyContentMoved = 2180;
constexpr int32_t kParentNotReachable = 2047;
constexpr int32_t kParentThrew = 2195;
constexpr int32_t kSecurityDomainMismatch = 2113;
constexpr int32_t kLocalSecurityDomain = 2142;
constexpr int32_t kNoCallerContext = 2000;
// The id a Loader's content root takes in its movie, and its kind.
constexpr uint16_t kLoadedRootId = uint16_t(-3);
// Callers of this version and above keep a requested content parent.
constexpr int kRequestedParentVersion = 11;
// From this version on movie URLs and bytes must load into the current
// domain.
constexpr int kSingleDomainVersion = 19;
// At or below this API version a refused bytes load of code raises 3015.
constexpr int32_t kOldCodeRefusalApi = 7;
// The answer checkURLScheme() must give for a load to go on, and the verdict that lets a queued
// stream proceed. While a policy check is running m_policyVerdict is 0, which is neither of these
// two.
constexpr int32_t kAccessAllowed = 1;
constexpr int32_t kPolicyRefused = 4;

// The row with the null name ends the table. contentReady() compares m_decodingPolicy with 1, so
// the value of "onLoad" and that test must change together.
const EnumNameRow kDecodingPolicies[] = { { "onDemand", 0 }, { "onLoad", 1 }, { nullptr, 0 } };

// Null when no code context is current, so callers test the result before use. The cast is
// unchecked and relies on the core's contexts being PlayerCodeContext objects.
SecurityContext* callingContext(TvmCore* core)
{
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

// Compares the last four characters without regard to case: "dir/A.QMV" matches, while "a.qmv?x=1"
// does not, since its query comes last.
bool endsWithMovieExtension(const std::string& url)
{
    static constexpr char kExtension[] = ".qmv";
    const size_t n = sizeof kExtension - 1;
    if (url.size() < n)
        return false;
    // The cast to unsigned char keeps tolower() defined for bytes above 127, which a UTF-8 URL may
    // contain.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(url[url.size() - n + i])) != kExtension[i])
            return false;
    return true;
}

bool startsWithMovieSignature(const uint8_t* bytes, uint32_t length)
{
    // The length test must come first, as it guards the four reads after it. The fourth byte may
    // be anything but zero.
    if (length < 4 || bytes[1] != 'M' || bytes[2] != 'Q' || bytes[3] == 0)
        return false;
    return bytes[0] == 'V' || bytes[0] == 'C' || bytes[0] == 'Z';
}

std::string withoutQuery(const std::string& url)
{
    // Without a '?' find() gives npos, and substr() then returns the whole URL.
    return url.substr(0, url.find('?'));
}

std::string utf8Of(String* text)
{
    return text ? textOf(text) : std::string();
}

// Handed to checkRequestedParentValue() as a callback, so that the check can recognise a Loader
// without knowing this class.
bool isLoaderObject(ScriptObject* object)
{
    return dynamic_cast<LoaderObject*>(object) != nullptr;
}

} // namespace loaderops

using namespace loaderops;

LoaderObject::StreamCall::~StreamCall()
{
    // Stream calls can nest, so a retired stream is freed when the outermost one returns. Freeing
    // it sooner could destroy the object whose method is still on the stack.
    if (--m_loader->m_streamCalls == 0)
        m_loader->disposeRetiredStreams();
}

LoaderObject::LoaderObject(VTable* vtable, ScriptObject* delegate)
    : ContainerObject(vtable, delegate)
{
    // The LoaderInfo exists from construction on, which is why info() is dereferenced without a
    // null test throughout. Installing the movie hook again for each Loader just sets the same
    // static object.
    storeCountedField(gc(), this, &m_contentLoaderInfo, LoaderInfoObject::create(toplevel()));
    if (PlayerTvmCore* vm = playerCore())
        installLoaderMovieLoading(vm);
}

LoaderObject::~LoaderObject()
{
    // The record is held weakly and may be gone before this Loader. Leaving it keeps the record
    // from calling closeMovieRequest() on a dead object.
    if (std::shared_ptr<MovieRequests> record = m_requestRecord.lock())
        record->remove(this);
    // Detaching comes before disposal and also ends the stream's handle for a policy check still
    // running, whose completion holds a raw pointer to this Loader.
    if (m_stream)
        m_stream->detach();
    ResolvedURLStream::dispose(std::move(m_stream));
    disposeRetiredStreams();
    cancelDecodeJob();
    // The movie can outlive the Loader. With its hook cleared, loaderOf() finds nothing and later
    // root reports are dropped.
    if (ScriptPlayer* movie = contentMovie())
        movie->setLoader(nullptr);
    // The counted fields: each holds a reference, so that a reap never
    // takes what only this Loader refers to.
    releaseFieldOfDying(this, &m_contentLoaderInfo);
    // A field written with storeCountedField() needs a release here as well as a line in
    // gcTrace(). m_loadingSecurityContext has none because it is stored with a plain write barrier
    // and carries no count.
    releaseFieldOfDying(this, &m_content);
    releaseFieldOfDying(this, &m_uncaughtErrorEvents);
    releaseFieldOfDying(this, &m_requestedParent);
    releaseFieldOfDying(this, &m_securityDomain);
    releaseFieldOfDying(this, &m_applicationDomain);
    releaseFieldOfDying(this, &m_url);
    releaseFieldOfDying(this, &m_slots.m_stream_);
    releaseFieldOfDying(this, &m_slots.m_iED_);
    releaseFieldOfDying(this, &m_slots.m_ba_);
}

bool LoaderObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ContainerObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_content);
    gc->traceObjectPointer(m_uncaughtErrorEvents);
    gc->traceObjectPointer(m_applicationDomain);
    gc->traceObjectPointer(m_securityDomain);
    gc->traceObjectPointer(m_requestedParent);
    // Not a counted field, so this trace is what keeps the context alive on behalf of the Loader.
    gc->traceObjectPointer(m_loadingSecurityContext);
    gc->traceObjectPointer(m_contentLoaderInfo);
    gc->traceObjectPointer(m_url);
    gc->traceObjectPointer(m_slots.m_stream_);
    gc->traceObjectPointer(m_slots.m_iED_);
    gc->traceObjectPointer(m_slots.m_ba_);
    // The requesting content's context lives as long as its load.
    if (m_stream)
        gc->traceObjectPointer(m_stream->requesterContext);
    return false;
}

LoaderObject* LoaderObject::loaderOf(ScriptPlayer* movie)
{
    // Null for a null movie, for a movie without a hook, and for a hook that is not a
    // LoaderObject, so callers need one test for all three.
    return movie ? dynamic_cast<LoaderObject*>(movie->loader()) : nullptr;
}

// Holds movie URLs exactly as scripts passed them. _load() looks a URL up and then appends it, so
// an entry may occur more than once.
std::vector<std::string>& LoaderObject::reloadList()
{
    // One list per VM thread: a worker's player keeps its own, and no two
    // threads share it.
    thread_local std::vector<std::string> list;
    return list;
}

LoaderInfoObject* LoaderObject::info()
{
    return m_contentLoaderInfo;
}

int LoaderObject::callerVersion()
{
    SecurityContext* caller = callingContext(core());
    // Without a calling context the version is 0, which fails each "from this version on" test.
    // The answer depends on who is calling at that moment, so it can differ between the start of a
    // load and the arrival of its content.
    return caller ? caller->qmvVersion() : 0;
}

// --- Events -------------------------------------------------------------------------

void LoaderObject::dispatchOfType(const char* type)
{
    info()->dispatchEventOfType(core()->internStringLatin1(type), false, false);
}

void LoaderObject::dispatchProgress()
{
    // The counts are widened through uint32_t so that one past the signed range is not
    // sign-extended: a stored -2147483648 is reported as 2147483648.
    info()->dispatchProgressEvent(core()->internStringLatin1("progress"), false, false,
        uint64_t(uint32_t(m_bytesLoaded)), uint64_t(uint32_t(m_bytesTotal)));
}

// Works both before and after detachStream(), which copies the status and response URL into the
// Loader's own fields.
void LoaderObject::dispatchHttpStatus()
{
    // The attached stream's status, else the one it left.
    const bool attached = m_stream && m_stream->request.status >= 0;
    const int32_t status = attached ? m_stream->request.status : m_httpStatus;
    // A negative status means that none was received, and no event is sent. _load() sets
    // m_httpStatus to -1 so that the status of an earlier load is not reported for the new one.
    if (status < 0)
        return;
    const std::string request = m_url ? utf8Of(m_url) : std::string();
    std::string response = attached ? m_stream->request.responseUrl : m_responseUrl;
    // When the transport gave no response URL, the load ended at the URL that was sent.
    // detachStream() applies the same rule to the value it saves.
    if (response.empty() && attached)
        response = m_stream->request.url;
    const bool redirected = !response.empty() && withoutQuery(request) != withoutQuery(response);
    Toplevel* top = toplevel();
    // Slot 0 is the receiver, so six atoms are passed with an argument count of five.
    Atom argv[6] = { kUndefinedAtom, core()->internStringLatin1("httpStatus")->toAtom(), kFalseAtom,
        kFalseAtom, intToAtom(status), redirected ? kTrueAtom : kFalseAtom };
    auto* event = atomPointer<EventObject>(platformlib::HTTPStatusEvent_new(top, 5, argv));
    // The constructor arguments do not include the response URL, so it is written into the event's
    // slot before dispatch. Null stands for an unknown one.
    platformlib::HTTPStatusEventSlotsAccess<>(event).setResponseURL(
        response.empty() ? nullptr : core()->newStringUTF8OrEmpty(response.c_str()));
    info()->dispatchEventFunction(event);
}

// --- The intake's reports -----------------------------------------------------------

void LoaderObject::streamOpened()
{
    dispatchOfType("open");
}

void LoaderObject::bytesTotal(int32_t count)
{
    m_bytesTotal = count;
    dispatchProgress();
}

void LoaderObject::progress(int32_t count)
{
    // The sum is made unsigned because signed overflow is undefined in C++. 2147483647 plus 1 is
    // stored as -2147483648, and dispatchProgress() turns it back into 2147483648.
    m_bytesLoaded = int32_t(uint32_t(m_bytesLoaded) + uint32_t(count));
    dispatchProgress();
}

void LoaderObject::attachmentRefused(const std::string& url)
{
    // The flag makes a fail() that follows keep its ioError back, so that the script hears of one
    // refusal once. fail() clears it.
    m_attachmentRefused = true;
    info()->dispatchSecurityErrorEvent(kAttachment, core()->newStringUTF8OrEmpty(url.c_str()));
}

void LoaderObject::loadCompleted()
{
    // A movie the Loader may not import code from ends here.
    if (!m_allowCodeImport && contentMovie() && contentMovie()->contentKind() == ScriptPlayer::kKindMovie) {
        // The test waits for the end of the data, and it leaves images alone: only content of the
        // movie kind counts as code.
        refuseCodeImport();
        return;
    }
    dataComplete();
}

void LoaderObject::loadFailed(int32_t error, const char*)
{
    // The text in the second parameter is not used. The error id alone reaches the event.
    fail(error);
}

SecurityContext* LoaderObject::loaderContext() const
{
    // Null once the stream is detached, so a caller that needs the context must take it while the
    // load is still running.
    return m_stream ? m_stream->requesterContext : nullptr;
}

void LoaderObject::loadClosed()
{
    detachStream();
}

void LoaderObject::streamFailed(bool afterOpen)
{
    // A stream that opened and then broke off gives kNeverCompleted. One that did not open gives
    // kNotFound.
    fail(afterOpen ? kNeverCompleted : kNotFound);
}

void LoaderObject::streamRefused(int32_t error, const std::string& first, const std::string& second)
{
    // Set before the event and left standing by securityRefusal(), so that a later fail() for the
    // same load sends no ioError on top of the security error. fail() or the next _load() clears
    // it.
    m_securityRefusalReported = true;
    securityRefusal(
        error, core()->newStringUTF8OrEmpty(first.c_str()), core()->newStringUTF8OrEmpty(second.c_str()));
}

void LoaderObject::importsRefused(int32_t error, const std::string& importer, const std::string& exporter)
{
    // Only reports: the load state, the stream and the content stay as they are, and the load goes
    // on.
    info()->dispatchSecurityErrorEvent(error, core()->newStringUTF8OrEmpty(importer.c_str()),
        core()->newStringUTF8OrEmpty(exporter.c_str()));
}

void LoaderObject::detachStream()
{
    // The member is emptied before the removal, so a repeated call finds no record. This part runs
    // even when no stream is attached.
    if (std::shared_ptr<MovieRequests> record = std::exchange(m_requestRecord, {}).lock())
        record->remove(this);
    if (!m_stream)
        return;
    LoaderStream* stream = m_stream.get();
    // Status and URL are kept because httpStatus may still be dispatched after the stream has
    // gone. A negative status does not overwrite the one already held.
    if (stream->request.status >= 0)
        m_httpStatus = stream->request.status;
    // A transport that followed no redirect reports no response URL: the
    // load ended where it was sent.
    m_responseUrl = stream->request.responseUrl.empty() ? stream->request.url : stream->request.responseUrl;
    stream->detach();
    // The stream may be the caller: it goes once its call returns.
    m_retiredStreams.push_back(std::move(m_stream));
    // With no stream call on the stack nothing can be standing on the stream, so it is freed now.
    // Otherwise the StreamCall destructor frees it.
    if (m_streamCalls == 0)
        disposeRetiredStreams();
}

void LoaderObject::disposeRetiredStreams()
{
    // The list is swapped into a local one, so that a stream retired during disposal lands in the
    // empty member and cannot upset the loop.
    std::vector<std::unique_ptr<LoaderStream>> retired;
    retired.swap(m_retiredStreams);
    for (std::unique_ptr<LoaderStream>& stream : retired)
        ResolvedURLStream::dispose(std::move(stream));
}

void LoaderObject::joinPendingLoads()
{
    // The flag mirrors membership in the core's list. leavePendingLoads() relies on it to do
    // nothing for a Loader that did not join, which lets the failure and unload paths call it
    // freely.
    m_pendingLoad = true;
    if (PlayerTvmCore* vm = playerCore())
        vm->addPendingLoad(this);
}

void LoaderObject::leavePendingLoads()
{
    if (!m_pendingLoad)
        return;
    m_pendingLoad = false;
    if (PlayerTvmCore* vm = playerCore())
        vm->removePendingLoad(this);
}

// --- Init and complete --------------------------------------------------------------

void LoaderObject::init()
{
    // The image is still being decoded and is not on show yet. imageDecoded() changes the state
    // and calls init() again.
    if (m_loadState == kDecoding)
        return;
    // Attached anew because createContentMovie() attached the movie with null content. From here
    // the LoaderInfo knows the content object too.
    if (ScriptPlayer* movie = contentMovie())
        info()->attach(movie, this, m_content, m_applicationDomain, false);
    info()->setReady();
    // "complete" needs both the end of the data and init, in either order. Data first: kLoading,
    // kDataEnded, and this branch finishes through dataComplete(). Init first: kLoading,
    // kInitialised, and the dataComplete() that comes with the last data finishes.
    if (m_loadState == kDataEnded) {
        m_loadState = kInitialised;
        dataComplete();
    } else if (m_loadState == kLoading)
        m_loadState = kInitialised;
    tellInlineImageField();
    // Ends the membership that dataComplete() began when the data ended before init.
    leavePendingLoads();
}

namespace {
// One hook for all Loaders. It stays null until setInlineImageSized() is called, and no field is
// told until then.
LoaderObject::InlineImageSized s_inlineImageSized = nullptr;
} // namespace

void LoaderObject::setInlineImageSized(InlineImageSized hook)
{
    s_inlineImageSized = hook;
}

void LoaderObject::tellInlineImageField()
{
    SObject* shown = node();
    SObject* parent = shown ? shown->parent() : nullptr;
    // Only a Loader whose node sits directly under an edit-text node has a field to tell. A Loader
    // anywhere else leaves here.
    if (!s_inlineImageSized || !parent || parent->characterType() != CharacterDefinition::kEditText)
        return;
    // The size is the LoaderInfo's, which its own rules may refuse to the
    // field's code: the field then keeps the size it has.
    int32_t width = 0;
    int32_t height = 0;
    if (runCatchingErrors(core(), [&] {
            width = info()->getWidth();
            height = info()->getHeight();
        }))
        s_inlineImageSized(shown, width, height);
}

void LoaderObject::dataComplete()
{
    // The second of the two halves, data and init, has arrived. The state goes idle before any
    // event, so a listener finds the load finished.
    if (m_loadState == kInitialised) {
        m_loadState = kIdle;
        // Sent while the stream is still attached, since its status and response URL are read from
        // there first.
        dispatchHttpStatus();
        detachStream();
        storeCountedField(gc(), this, &m_requestedParent, static_cast<ContainerObject*>(nullptr));
        // Comes after the clean-up, so a load that a listener starts from "complete" does not have
        // its stream or requested parent taken away here.
        dispatchOfType("complete");
        if (PlayerTvmCore* vm = playerCore())
            vm->dispatchAllComplete(info());
        return;
    }
    detachStream();
    // The data ended before init, so the Loader waits in the core's list until init() takes it
    // out. An idle state counts for a bytes load because _loadBytes() does not set kLoading.
    if (m_loadState == kLoading || (m_loadState == kIdle && m_loadingFromBytes))
        joinPendingLoads();
    m_loadState = kDataEnded;
}

void LoaderObject::fail(int32_t error)
{
    m_loadState = kIdle;
    // When a security error has already been sent for this load, the ioError and the httpStatus
    // before it are both left out. The clean-up below runs either way.
    if (!m_securityRefusalReported && !m_attachmentRefused) {
        if (contentMovie())
            info()->attach(contentMovie(), this, nullptr, m_applicationDomain, false);
        dispatchHttpStatus();
        info()->dispatchIOErrorEvent(core()->internStringLatin1("ioError"), false, false, error,
            m_url ? m_url : core()->emptyString());
    }
    // Cleared after the test above, so that the refusal silences this failure and not one of a
    // later load.
    m_securityRefusalReported = m_attachmentRefused = false;
    detachStream();
    // A failed movie must no longer reach the Loader: with the hook cleared, a root made late is
    // neither added nor initialised. The movie itself stays until the next load or unload releases
    // it.
    if (ScriptPlayer* movie = contentMovie())
        movie->setLoader(nullptr);
    storeCountedField(gc(), this, &m_requestedParent, static_cast<ContainerObject*>(nullptr));
    leavePendingLoads();
}

void LoaderObject::securityRefusal(int32_t error, String* first, String* second)
{
    m_loadState = kIdle;
    // Listeners get the status first and then the refusal. The clean-up below matches that of
    // fail().
    dispatchHttpStatus();
    info()->dispatchSecurityErrorEvent(error, first, second);
    detachStream();
    if (ScriptPlayer* movie = contentMovie())
        movie->setLoader(nullptr);
    storeCountedField(gc(), this, &m_requestedParent, static_cast<ContainerObject*>(nullptr));
    leavePendingLoads();
}

void LoaderObject::refuseCodeImport()
{
    // The content movie must exist, which loadCompleted() has tested. Hook and root are cut before
    // any error is raised, so no root of the refused movie can become content.
    ScriptPlayer* movie = contentMovie();
    movie->setLoader(nullptr);
    movie->setRootNode(nullptr);
    // A bytes load finishes inside the script's own call, so the refusal is raised to that caller.
    // A URL load has no caller left on the stack and gets an event through securityRefusal().
    if (m_loadingFromBytes) {
        m_loadState = kIdle;
        detachStream();
        auto* pt = static_cast<PlayerToplevel*>(toplevel());
        // A default API version of 7 raises kBytesCodeRefused and 8 raises kCodeImportRefused.
        // Without a core the newer id is used.
        const bool old = playerCore() && playerCore()->getDefaultApiVersion() <= kOldCodeRefusalApi;
        pt->raiseBuiltinError(
            builtinlib::classes::SecurityError, old ? kBytesCodeRefused : kCodeImportRefused);
    }
    securityRefusal(kCodeImportRefused, nullptr, nullptr);
}

// --- Adding the content -------------------------------------------------------------

void LoaderObject::contentReady(DisplayObjectObject* content)
{
    // A decode still running belongs to earlier content. Its end would otherwise add that content
    // after this one.
    cancelDecodeJob();
    if (m_decodingPolicy == 1) {
        auto* bitmap = dynamic_cast<BitmapObject*>(content);
        SBitmapCore* bits = bitmap ? bitmap->bitmapCore() : nullptr;
        PlayerTvmCore* vm = playerCore();
        // Decoding ahead needs a bitmap with bits and a core. Other content, and a bitmap for
        // which no job starts, is added at once.
        if (bits && vm) {
            ImageDecodeJob::Keep keep { gc(), this, content };
            m_decodeJob = ImageDecodeJob::start(bits, vm->player(), contentMovie(), this, keep);
            if (m_decodeJob) {
                m_loadState = kDecoding;
                // The content is stored early to hold a reference during the decode. getContent()
                // hides it while the state is kDecoding, and init() waits.
                storeCountedField(gc(), this, &m_content, content);
                return;
            }
        }
    }
    addContent(content);
}

void LoaderObject::imageDecoded(ImageDecodeJob*)
{
    m_decodeJob.reset();
    DisplayObjectObject* content = m_content;
    // Cleared before addContent(), whose unloadContent() would otherwise take the new image for
    // old content and dispatch "unload" for it.
    storeCountedField(gc(), this, &m_content, static_cast<DisplayObjectObject*>(nullptr));
    // Decoding held init back, so the state is set to kDataEnded and the init() below goes
    // straight on to "complete".
    m_loadState = kDataEnded;
    if (content)
        addContent(content);
    init();
}

void LoaderObject::addContent(DisplayObjectObject* content)
{
    // The old content goes before the new one is stored, since unloadContent() works on m_content.
    // It does not stop the old content's timelines.
    unloadContent(false, false);
    storeCountedField(gc(), this, &m_content, content);
    // An image's Bitmap leaves its movie's root, where the movie, freed by
    // the next load or unload, no longer finds it to unlink: it names no
    // timeline from now on (a bitmap has none to run).
    ScriptPlayer* movie = contentMovie();
    // The movie's root object keeps its timeline. Only another node that still names this movie is
    // cut loose.
    if (SObject* node = content->node();
        node && movie && node != movie->rootObject() && node->thread() == movie)
        node->setThread(nullptr);
    if (callerVersion() > 10 && m_requestedParent) {
        ContainerObject* parent = m_requestedParent;
        try {
            // The raise is caught by the handler below, so legacy content ends up under the Loader
            // itself and the script gets an asyncError in place of an exception.
            if (platformlib::TVM1Movie_class(toplevel())->isInstance(content->toAtom()))
                static_cast<PlayerToplevel*>(toplevel())->throwArgumentError(kLegacyContentMoved);
            auto* parentCode = static_cast<PlayerCodeContext*>(parent->getCodeContext());
            SecurityContext* own = parentCode ? parentCode->securityContext() : nullptr;
            SecurityContext* contentSide = contentMovie() ? contentMovie()->securityContext() : nullptr;
            // Equal contexts pass without an access check, and two null ones count as equal. If
            // just one is null the parent is refused.
            if (own == contentSide || (own && contentSide && own->canAccess(contentSide))) {
                // The parent's own addChild runs, override and all.
                callByDispatchId(toplevel(), parent, platformlib::DisplayObjectContainerDispatch::addChild,
                    content->toAtom());
            } else {
                // The parent may not be reached, so the content goes under the Loader as it would
                // without a request, and a security error names the two URLs. The qualified call
                // bypasses overrides of addChild.
                ContainerObject::addChild(content);
                info()->dispatchSecurityErrorEvent(kParentNotReachable,
                    core()->internStringLatin1("LoaderContext.requestedContentParent"),
                    core()->newStringUTF8OrEmpty(own ? own->getUrl() : ""),
                    core()->newStringUTF8OrEmpty(contentSide ? contentSide->getUrl() : ""));
            }
        } catch (const ScriptException& e) {
            // Whatever the parent's code threw, the content still gets a place, under the Loader.
            // The thrown value travels on in the event.
            ContainerObject::addChild(content);
            info()->dispatchAsyncErrorEvent(core()->internStringLatin1("asyncError"), false, false,
                kParentThrew, core()->internStringLatin1("addChild"), e.atom());
        }
        return;
    }
    ContainerObject::addChild(content);
}

// --- Unloading ----------------------------------------------------------------------

void LoaderObject::stopSubtree(SObject* node)
{
    // Children are stopped before their parent, so a nested movie is dealt with before the movie
    // around it.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        stopSubtree(child);
    node->freeEdges();
    if (ScriptThread* thread = node->thread()) {
        // The first node of each movie stops that movie's stream sound.
        SObject* parent = node->parent();
        ScriptThread* parentThread = parent ? parent->thread() : nullptr;
        // True for the topmost node of each movie: its parent has no thread or one of another
        // movie. With movie A holding movie B, the work inside runs once at the top of A's nodes
        // and once at the top of B's, not for every clip.
        if (!parentThread || parentThread->movie() != thread->movie()) {
            thread->movie()->stopStreamSound();
            processSoundMix().stopOwnedBy(thread->movie(), thread->movie()->securityContext());
            // Nor does what its code registered with the stage hear on,
            // and its timers end.
            if (CorePlayer* player = thread->movie()->player())
                player->forgetUnloadedContent(thread->movie());
            if (EventDispatcherObject* stage = EventDispatcherObject::of(playerCore()->getStage()))
                stage->removeListenersOfMovie(thread->movie());
        }
        thread->stop();
        thread->stopStreamSound();
    }
}

void LoaderObject::unloadContent(bool stop, bool gc)
{
    // The parameter gc hides the method of the same name, hence this->gc() below. Without content
    // there is nothing to do and no "unload" event.
    DisplayObjectObject* content = m_content;
    if (!content)
        return;
    // Cleared before the event, so a listener that reads the content gets null and an unload
    // called from it returns at once.
    storeCountedField(this->gc(), this, &m_content, static_cast<DisplayObjectObject*>(nullptr));
    dispatchOfType("unload");
    if (stop && content->node())
        stopSubtree(content->node());
    // A stopped movie's sockets close with it (they are tagged with it).
    if (ScriptPlayer* movie = stop ? contentMovie() : nullptr) {
        // The content movie must still exist here, which is why _unload() calls this method before
        // releaseContentMovie().
        if (CorePlayer* player = movie->player(); player && player->networkObjects())
            player->networkObjects()->cancelByOwner(movie, true);
        // Its file references' transfers end with it, without events.
        if (CorePlayer* player = movie->player(); player && player->fileReferenceManagerIfAny())
            player->fileReferenceManagerIfAny()->cancelForMovie(movie);
    }
    // A collection is run only on request and only together with stop. A plain unload leaves the
    // memory to the normal collector.
    if (stop && gc)
        this->gc()->collect();
    // Checked after the event, because the content may have moved. A node under a requested
    // parent, or one that a script put elsewhere, stays where it is.
    SObject* node = content->node();
    if (node && node->parent() == this->node())
        ContainerObject::removeChild(content);
}

void LoaderObject::cancelDecodeJob()
{
    // The job is moved out first, so that the member is already empty while cancel() runs.
    if (auto job = std::move(m_decodeJob))
        job->cancel();
}

void LoaderObject::mapDecodingPolicy(String* policy)
{
    // A null policy leaves the value set by an earlier load in force.
    if (policy)
        m_decodingPolicy = static_cast<PlayerToplevel*>(toplevel())
                               ->enumArgumentValue(kDecodingPolicies, "imageDecodingPolicy", policy);
}

void LoaderObject::releaseContentMovie()
{
    ScriptPlayer* movie = contentMovie();
    // The pointer is fetched before the handle is dropped, as contentMovie() has nothing to return
    // afterwards.
    m_contentMovie.reset();
    if (!movie)
        return;
    movie->setLoader(nullptr);
    // Its fonts are no longer the loading movie's to find.
    if (ScriptPlayer* owner = movie->registeredWith())
        owner->unregisterChildMovie(movie);
    // Its nodes leave the tree now; the player ends the timeline and frees
    // the movie at its next timeline step, so a caller up the stack that
    // stands on it reads no freed memory.
    movie->setRootNode(nullptr);
    // Comes last, when hook, font registration and root are already cut and nothing leads from the
    // movie back to the Loader.
    if (CorePlayer* player = movie->player())
        player->destroyPlacedThread(movie);
}

// Returns false only after an error has been reported. True means that the load can go on, whether
// or not a toplevel was changed.
bool LoaderObject::contentContextSet(SecurityContext* content)
{
    ScriptPlayer* movie = contentMovie();
    PlayerTvmCore* vm = playerCore();
    SecurityContext* own = securityContext();
    // A separate toplevel is needed just for mode 0, a URL load without a security domain, and
    // only when content and Loader have different domain records. Otherwise the movie keeps the
    // toplevel that createContentMovie() gave it.
    if (m_securityMode != 0 || !movie || !vm || !content || !own
        || content->getDomainRecord(0) == own->getDomainRecord(0))
        return true;
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    try {
        // The context's toplevel, the one every movie of that context
        // shares (made now for the first).
        vm->setMovieToplevel(movie, nullptr);
        PlayerToplevel* target = vm->getToplevel(movie);
        PlayerCodeContext* code = target ? target->codeContext() : nullptr;
        // The context has no code environment to load into, so the movie goes back to the Loader's
        // toplevel.
        if (!code) {
            vm->setMovieToplevel(movie, pt);
            return true;
        }
        ApplicationDomainObject* domain = ApplicationDomainObject::wrap(
            pt, code->domainEnv(), target, content, content->getDomainRecord(0));
        // Replaces the domain the script passed: the content runs in its own context's domain, and
        // the Loader and its LoaderInfo must name the same one.
        storeCountedField(gc(), this, &m_applicationDomain, domain);
        info()->setApplicationDomain(domain);
    } catch (const ScriptException& e) {
        // The Loader's toplevel is put back before the report, so the movie is not left with one
        // that was only half set up.
        vm->setMovieToplevel(movie, pt);
        vm->reportUncaughtErrorForMovie(e.exception(), this, pt, movie);
        return false;
    }
    return true;
}

void LoaderObject::createContentMovie(const std::string& url, int32_t loadKind)
{
    // A new load owes no init of the last one.
    leavePendingLoads();
    // The old movie goes before the new one is made: both use m_contentMovie, and the release also
    // ends the font registration.
    releaseContentMovie();
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    auto movie = std::make_unique<ScriptPlayer>(player);
    movie->setURL(url);
    // m_loadingFromBytes must already hold the value for this load. _load() and prepareBytesLoad()
    // both set it before they call here.
    movie->setMadeFromBytes(m_loadingFromBytes);
    movie->setLoader(this);
    m_securityMode = loadKind;
    // Bytes have no origin of their own, so the movie takes the caller's context now. For a URL
    // load no context is set here.
    if (SecurityContext* caller = callingContext(core()); caller && m_loadingFromBytes)
        movie->setSecurityContext(caller);
    // The movie whose code loads registers the child: its font lookup
    // searches the child's fonts after its own.
    if (ScriptPlayer* loading = vm ? vm->movieOf(playerToplevel()) : nullptr)
        loading->registerChildMovie(movie.get());
    if (vm)
        vm->setMovieToplevel(movie.get(), playerToplevel());
    // The loaded-movie root: it joins the Loader's node as the content (or
    // under the content's parent) once its object is made.
    CharacterDefinition* character
        = movie->defineCharacter(kLoadedRootId, CharacterDefinition::kLoadedMovieRoot);
    // Without a character the movie simply has no root yet. The rest of the set-up does not depend
    // on it.
    if (character) {
        SObject* root = SObject::create(gc(), character);
        root->setFlag(SObject::kVisible, true);
        movie->setRootNode(root);
    }
    movie->setDisplayList(displayListOf());
    // Taken before ownership moves to the player, because the unique_ptr is empty afterwards and
    // the LoaderInfo still needs the pointer.
    ScriptPlayer* made = movie.get();
    m_contentMovie = std::make_unique<MovieHandle>(made);
    if (player)
        player->adoptThread(std::move(movie));
    else
        movie.release(); // never without a player: the VM binding always has one
    // Attached with null content: the LoaderInfo can describe the movie while it loads, and init()
    // adds the content.
    info()->attach(made, this, nullptr, m_applicationDomain, false);
}

// --- Natives ------------------------------------------------------------------------

DisplayObjectObject* LoaderObject::getContent()
{
    // During a decode the content is held but not yet added, so the script sees null just as it
    // does before any content arrives.
    if (!m_content || m_loadState == kDecoding)
        return nullptr;
    SecurityContext* caller = callingContext(core());
    SecurityContext* contentSide = contentMovie() ? contentMovie()->securityContext() : nullptr;
    // The check runs on each read, since the caller may differ each time. It applies only when
    // both contexts are known and differ.
    if (caller && contentSide && caller != contentSide && !caller->canAccess(contentSide))
        static_cast<PlayerToplevel*>(toplevel())
            ->throwSandboxViolation(2, "Loader.content", caller->getUrl(), contentSide->getUrl());
    return m_content;
}

LoaderInfoObject* LoaderObject::getContentLoaderInfo()
{
    return m_contentLoaderInfo;
}

void LoaderObject::storeRequestedParent(ContainerObject* parent)
{
    // Writes in either case, so a parent left from an earlier load is dropped. A caller of version
    // 10 stores null, one of version 11 stores the parent.
    storeCountedField(
        gc(), this, &m_requestedParent, callerVersion() >= kRequestedParentVersion ? parent : nullptr);
}

// Raises bad arguments to the caller and reports the rest through events. Up to the parameter
// check a raise leaves the current content in place. From step 4 on it leaves a Loader whose old
// content and stream are already gone.
void LoaderObject::_load(ScriptObject* request, bool checkPolicyFile,
    ApplicationDomainObject* applicationDomain, SecurityDomainObject* securityDomain,
    ContainerObject* requestedContentParent, Atom parameters, double deblockingFilter, bool allowCodeImport,
    String* imageDecodingPolicy)
{
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    // 1. The request.
    pt->checkNull(request, "request");
    platformlib::URLRequestSlotsAccess<> requestSlots(request);
    // Any non-empty digest is refused before something has changed. A null or empty one passes.
    if (String* digest = requestSlots.m_digest(); digest && digest->length() > 0)
        pt->throwIOError(kDigestUnsupported);
    // 2. A pending decode goes; the decoding policy.
    cancelDecodeJob();
    mapDecodingPolicy(imageDecodingPolicy);
    // 3. Parent and parameters.
    const int version = callerVersion();
    checkRequestedParentValue(pt, requestedContentParent, version, isLoaderObject);
    // The parent check comes before the reset, so a bad parent raises with the LoaderInfo
    // untouched. The parameters are checked against the LoaderInfo after it.
    info()->reset();
    checkParametersValue(pt, parameters, version, info());
    // 4. The current content and stream go.
    unloadContent(false, false);
    detachStream();
    // 5. The caller and the URL's scheme.
    SecurityContext* caller = pt->currentSecurityContext();
    if (!caller)
        pt->throwError(kNoCallerContext);
    const std::string url = utf8Of(requestSlots.m_url());
    if (PlayerTvmCore* vm = playerCore(); vm && vm->player()) {
        // Any answer but kAccessAllowed is passed on as the kind of the sandbox violation.
        const int32_t scheme = vm->player()->checkURLScheme(url.c_str(), caller, 1, false);
        if (scheme != kAccessAllowed)
            pt->throwSandboxViolation(scheme, "Loader.load", caller->getUrl(), url.c_str());
    }
    // The header text, checked as every script load's is: a refused header
    // raises here, before the load changes anything more.
    const std::string headerText = requestHeaderText(pt, request);
    // 6. Fresh load flags.
    m_loadingFromBytes = false;
    m_allowCodeImport = true;
    storeCountedField(gc(), this, &m_securityDomain, static_cast<SecurityDomainObject*>(nullptr));
    storeCountedField(gc(), this, &m_applicationDomain, static_cast<ApplicationDomainObject*>(nullptr));
    m_securityRefusalReported = false;
    // 7. The application domain must be the caller's security domain's.
    SecurityContext* owner = applicationDomain ? applicationDomain->securityContext() : nullptr;
    // Without an application domain, or with one that has no context, there is no owner to compare
    // and the load goes on.
    if (owner && owner->getDomainRecord(0) != caller->getDomainRecord(0))
        pt->raiseBuiltinError(builtinlib::classes::SecurityError, kDisallowedDomain);
    // 8. A security domain: remote callers, their own only.
    int32_t loadMode = 2;
    if (securityDomain) {
        if (caller->sandboxType() != 0)
            pt->raiseBuiltinError(builtinlib::classes::SecurityError, kLocalSecurityDomain,
                core()->newStringUTF8OrEmpty(caller->getUrl()), core()->newStringUTF8OrEmpty(url.c_str()));
        if (securityDomain->record() != caller->getDomainRecord(0))
            pt->raiseBuiltinError(builtinlib::classes::SecurityError, kSecurityDomainMismatch);
        storeCountedField(gc(), this, &m_securityDomain, securityDomain);
        // The caller's allowCodeImport counts only together with a security domain. Without one,
        // step 6 has set it to true whatever was passed.
        m_allowCodeImport = allowCodeImport;
        loadMode = 4;
    }
    // 9. Movie URLs: one domain only, and the reload list.
    m_reload = false;
    // A version 19 caller loading "a.qmv" must pass its own current application domain, and a null
    // one is refused too. Version 18, or a URL ending in ".png", skips the test and the reload
    // list.
    if (version >= kSingleDomainVersion && endsWithMovieExtension(url)) {
        const bool current = applicationDomain && applicationDomain->domainEnv() == pt->currentDomainEnv()
            && applicationDomain->domainRecord() == caller->getDomainRecord(0);
        if (!current)
            pt->throwIllegalOperationError(kMultipleDomains);
        std::vector<std::string>& list = reloadList();
        // The search must come before the append. The other way round, the first load of a URL
        // would already count as a reload.
        m_reload = std::find(list.begin(), list.end(), url) != list.end();
        list.push_back(url);
    }
    // 10. The domain; an earlier movie still loading is abandoned.
    storeCountedField(gc(), this, &m_applicationDomain, applicationDomain);
    // 11. The content movie.
    createContentMovie(url, securityDomain ? 1 : 0);
    gc()->writeBarrier(this, &m_loadingSecurityContext, static_cast<SecurityContext*>(nullptr));
    storeRequestedParent(requestedContentParent);
    // No status yet, so dispatchHttpStatus() stays silent until this load's stream has one.
    m_httpStatus = -1;
    // 12. The stream.
    m_stream = std::make_unique<LoaderStream>(contentMovie(), this, caller);
    // The transport reads the URL resolved against the caller's (a name
    // relative to the movie's folder reads the file beside it).
    m_stream->url = url;
    // If the URL cannot be resolved the stream keeps the text as the script gave it.
    if (PlayerTvmCore* vm = playerCore(); vm && vm->player())
        if (const UrlResolution resolved = vm->player()->resolveURLForContext(url.c_str(), caller);
            resolved.isValid())
            m_stream->url = resolved.text();
    m_stream->request.url = m_stream->url;
    m_stream->request.requesterRecord = caller;
    m_stream->request.requesterIdentityUrl = caller->getUrl();
    LoginCredentials login = requestLoginCredentials(pt, url);
    m_stream->request.loginUser = std::move(login.user);
    m_stream->request.loginPassword = std::move(login.password);
    m_stream->headers = headerText;
    m_stream->data = requestBody(pt, request);
    applyRequestOptions(request, *m_stream);
    m_stream->request.headerText = headerText;
    m_stream->customHeaderNames = m_stream->headerNames();
    // A body that is, or may be, a file upload needs the target's leave.
    m_stream->uploadNeedsPermission = checkPostedMultipart(headerText, m_stream->data);
    m_stream->loadMode = loadMode;
    m_stream->version = version;
    // Opening can report a failure straight back to the Loader, which detaches the stream. That is
    // why m_stream is tested again below.
    m_stream->open();
    if (!m_stream)
        pt->throwIOError(kNoStreamOpened);
    // The load ends with the movie whose code started it.
    if (PlayerTvmCore* vm = playerCore(); vm && vm->player() && caller->movie()) {
        // Registered only after the stream opened. detachStream() undoes this through
        // m_requestRecord.
        vm->player()->movieRequests()->add(caller->movie(), this);
        m_requestRecord = vm->player()->movieRequests();
    }
    // 13. Loading.
    m_loadState = kLoading;
    m_bytesLoaded = m_bytesTotal = 0;
    m_deblockingFilter = deblockingFilter;
    // Keeps the script's own text and not the resolved URL. The error events and the request side
    // of the redirect test use it.
    storeCountedField(gc(), this, &m_url, requestSlots.m_url());
    // 14. The policy-file check's verdict comes before the stream is
    // queued for the player's network pump; without the check, the
    // cross-domain permission (no policy file is fetched: allowed).
    LoaderStream* stream = m_stream.get();
    // No verdict is awaited, so the stream can be queued during this call.
    if (!checkPolicyFile) {
        m_policyVerdict = kAccessAllowed;
        stream->queueForPump();
        return;
    }
    // Zero until the check has answered. The stream is not queued before that, so no data is
    // handled without a verdict.
    m_policyVerdict = 0;
    auto check = std::make_unique<UrlStreamSecurity>(caller, url, url);
    check->requesterUrl = caller->getUrl();
    LoaderObject* self = this;
    // The check may answer after the load was closed or the Loader destroyed. The completion
    // captures a raw Loader pointer and may use it only while this handle still leads to a live
    // stream.
    std::weak_ptr<LoaderStream*> handle = stream->handle();
    check->setCompletion([self, handle](UrlStreamSecurity&, int32_t verdict) {
        const std::shared_ptr<LoaderStream*> live = handle.lock();
        if (!live || !*live)
            return;
        // Every verdict other than allowed becomes kPolicyRefused. The stream is queued in both
        // cases, and m_policyVerdict carries the outcome.
        self->m_policyVerdict = verdict == kAccessAllowed ? kAccessAllowed : kPolicyRefused;
        (*live)->queueForPump();
    });
    if (PlayerTvmCore* vm = playerCore(); vm && vm->player())
        vm->player()->policyFiles().checkRequestPolicy(std::move(check));
}

void LoaderObject::prepareBytesLoad(bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
    SecurityDomainObject* securityDomain, double deblockingFilter, bool allowCodeImport)
{
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    SecurityContext* caller = callingContext(core());
    // Checked before a field changes, so a refused argument leaves the load settings and the
    // content movie as they were.
    checkBytesLoadValues(pt, securityDomain, checkPolicyFile, applicationDomain, caller);
    // Must be set before createContentMovie(), which reads it to give the movie the caller's
    // context.
    m_loadingFromBytes = true;
    m_allowCodeImport = allowCodeImport;
    m_deblockingFilter = deblockingFilter;
    storeCountedField(gc(), this, &m_applicationDomain, applicationDomain);
    // Bytes have no URL, so the movie takes the caller's, or an empty one without a caller.
    createContentMovie(caller ? caller->getUrl() : "", 2);
}

// The whole load runs inside this call, so its events reach listeners before it returns, and
// errors such as the code refusal are raised to the caller.
void LoaderObject::_loadBytes(ByteArrayObject* bytes, bool checkPolicyFile,
    ApplicationDomainObject* applicationDomain, SecurityDomainObject* securityDomain,
    ContainerObject* requestedContentParent, Atom parameters, double deblockingFilter, bool allowCodeImport,
    String* imageDecodingPolicy)
{
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    const int version = callerVersion();
    // 1. A fresh LoaderInfo.
    info()->reset();
    checkParametersValue(pt, parameters, version, info());
    m_bytesLoaded = m_bytesTotal = 0;
    // 2. The bytes, busy for the call.
    pt->checkNull(bytes, "bytes");
    // Restores the earlier state, not plain false, on every way out, a raise included. An array
    // already busy in an outer call stays busy when this one ends.
    struct Busy {
        ByteArray& store;
        bool was;
        ~Busy() { store.setNativeBusy(was); }
    } busy { bytes->store(), bytes->store().nativeBusy() };
    bytes->store().setNativeBusy(true);
    cancelDecodeJob();
    mapDecodingPolicy(imageDecodingPolicy);
    // 3. to 5. Unload the old content, refuse empty bytes and check the parent.
    unloadContent(false, false);
    // Comes after the unload, so a call with empty bytes raises but has already removed the old
    // content.
    if (bytes->getLength() == 0)
        pt->throwArgumentError(kEmptyBytes);
    checkRequestedParentValue(pt, requestedContentParent, version, isLoaderObject);
    // 7. A copy of the bytes; movie bytes load into the current domain.
    const uint32_t length = bytes->getLength();
    // The movie is fed from a copy, so changes that scripts make to the array during the load do
    // not reach the parser.
    std::vector<uint8_t> copy(bytes->store().readableBuffer(), bytes->store().readableBuffer() + length);
    // Judged by the leading bytes, as there is no URL to look at. A missing caller context counts
    // as not current and is refused like a foreign domain.
    if (version >= kSingleDomainVersion && startsWithMovieSignature(copy.data(), length)) {
        SecurityContext* caller = callingContext(core());
        const bool current = applicationDomain && applicationDomain->domainEnv() == pt->currentDomainEnv()
            && caller && applicationDomain->domainRecord() == caller->getDomainRecord(0);
        if (!current)
            pt->throwIllegalOperationError(kMultipleDomains);
    }
    // The load's settings and the caller's context.
    prepareBytesLoad(checkPolicyFile, applicationDomain, securityDomain, deblockingFilter, allowCodeImport);
    // No policy check is run for bytes, so the verdict is set outright.
    m_policyVerdict = kAccessAllowed;
    gc()->writeBarrier(this, &m_loadingSecurityContext, callingContext(core()));
    storeRequestedParent(requestedContentParent);
    // 10. The movie takes everything at once.
    ScriptPlayer* movie = contentMovie();
    // Each step can run listeners that unload or start another load. The content movie is compared
    // before each further step, and the feeding stops once it is no longer this one.
    movie->streamBytesTotal(int32_t(length));
    if (contentMovie() == movie)
        movie->streamReceived(copy.data(), int32_t(length), false);
    if (contentMovie() == movie)
        movie->streamSecurityReady();
    if (contentMovie() == movie)
        movie->streamComplete(true, version);
}

// The order matters: stopping the content needs the content movie, so releaseContentMovie() comes
// near the end, after the stream that feeds the movie is detached.
void LoaderObject::_unload(bool stop, bool gc)
{
    info()->reset();
    unloadContent(stop, gc);
    m_loadState = kIdle;
    leavePendingLoads();
    cancelDecodeJob();
    storeCountedField(this->gc(), this, &m_applicationDomain, static_cast<ApplicationDomainObject*>(nullptr));
    detachStream();
    releaseContentMovie();
    m_promiseLoading = false;
}

// Called without a script waiting for an answer, so unlike _close() it raises nothing when no
// stream is open.
void LoaderObject::closeMovieRequest()
{
    cancelDecodeJob();
    detachStream();
    m_promiseLoading = false;
}

void LoaderObject::_close()
{
    cancelDecodeJob();
    // A promise load has no stream. Closing it only clears its flag, after which further chunks
    // are ignored. With neither a stream nor a promise load there is nothing to close, and that
    // raises.
    if (!m_stream) {
        if (m_promiseLoading) {
            m_promiseLoading = false;
            return;
        }
        toplevel()->throwIOError(kNoStreamOpened);
    }
    detachStream();
    m_promiseLoading = false;
}

double LoaderObject::_getJPEGLoaderContextdeblockingfilter(Atom context)
{
    // Callers below version 10, and values that are not objects, get 0, the same answer as a
    // context of another class.
    if (callerVersion() < 10 || !atomIsObject(context))
        return 0;
    try {
        if (!platformlib::JPEGLoaderContext_class(toplevel())->isInstance(context))
            return 0;
        // Reading the property and converting it to a number can both run script code. An
        // exception from either gives 0 and does not stop the load.
        const Atom value
            = toplevel()->getPublicProperty(context, core()->internStringLatin1("deblockingFilter"));
        return core()->atomToNumber(value);
    } catch (const ScriptException&) {
        return 0;
    }
}

void LoaderObject::_setUncaughtErrorEvents(EventDispatcherObject* events)
{
    storeCountedField(gc(), this, &m_uncaughtErrorEvents, events);
}

// --- File promises ------------------------------------------------------------------

void LoaderObject::_loadFilePromiseStart(bool checkPolicyFile, ApplicationDomainObject* applicationDomain,
    SecurityDomainObject* securityDomain, ContainerObject* requestedContentParent, Atom parameters,
    double deblockingFilter, bool allowCodeImport)
{
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    const int version = callerVersion();
    info()->reset();
    checkParametersValue(pt, parameters, version, info());
    m_bytesLoaded = m_bytesTotal = 0;
    unloadContent(false, false);
    checkRequestedParentValue(pt, requestedContentParent, version, isLoaderObject);
    // Cleared first because prepareBytesLoad() can raise. The flag is set again only when the
    // movie is ready for chunks.
    m_promiseLoading = false;
    prepareBytesLoad(checkPolicyFile, applicationDomain, securityDomain, deblockingFilter, allowCodeImport);
    m_promiseLoading = true;
    storeRequestedParent(requestedContentParent);
    // There is no stream to call streamOpened(), so the event is sent from here.
    dispatchOfType("open");
}

void LoaderObject::_promiseLoadProgress(ByteArrayObject* bytes)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bytes, "bytes");
    // A chunk that comes after a close or unload is dropped without an error, and so is an empty
    // one.
    if (!m_promiseLoading || bytes->getLength() == 0 || !contentMovie())
        return;
    gc()->writeBarrier(this, &m_loadingSecurityContext, callingContext(core()));
    const uint32_t length = bytes->getLength();
    // Copied before the array is cleared. The script can then refill the same array with the next
    // chunk.
    std::vector<uint8_t> copy(bytes->store().readableBuffer(), bytes->store().readableBuffer() + length);
    bytes->clear();
    contentMovie()->streamReceived(copy.data(), int32_t(length), false);
}

void LoaderObject::_promiseLoadCompleted()
{
    if (!m_promiseLoading || !contentMovie())
        return;
    ScriptPlayer* movie = contentMovie();
    movie->streamSecurityReady();
    // The final size is known only now. The field is written directly, so no progress event goes
    // out for it.
    m_bytesTotal = m_bytesLoaded;
    // Cleared before the movie completes, so a promise load that a listener starts from there
    // keeps its own flag.
    m_promiseLoading = false;
    movie->streamComplete(true, callerVersion());
}

void LoaderObject::_dispatchIOErrorEvent(int32_t errorID)
{
    // Null is passed in place of a text, as a promise load has no request URL to name.
    info()->dispatchIOErrorEvent(core()->internStringLatin1("ioError"), false, false, errorID, nullptr);
    m_promiseLoading = false;
}

} // namespace tvmplus
