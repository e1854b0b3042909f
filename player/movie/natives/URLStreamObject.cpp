// player/movie/natives/URLStreamObject.cpp: a script URLStream's load, the
// events its stream's reports become, and the readers over its data.
#include "player/movie/natives/URLStreamObject.h"

#include "gen/errors/ErrorIds.h"
#include "gen/platform/EventDispatcher.h"
#include "gen/platform/HTTPStatusEvent.h"
#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestHeader.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/platform/SignedLibraryCache.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/URLRequestFields.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cstdint>

namespace tvmplus {

namespace {

constexpr int32_t kNoStreamOpened = 2029;
constexpr int32_t kStreamError = 2032;
constexpr int32_t kHeadersRefused = 2170;
constexpr int32_t kLoadRefused = 2048;
constexpr int32_t kNoCallerContext = 2000;
constexpr int32_t kAllowed = 1;
// With this compatibility bit, a completion that waits for a held buffer
// keeps the stream's status and URLs, for the events after the release.
constexpr uint32_t kSaveStatusOnHold = 1u << 21;

std::string withoutQuery(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

bool redirectedBetween(const std::string& from, const std::string& to)
{
    return !from.empty() && !to.empty() && withoutQuery(from) != withoutQuery(to);
}

// A signed library already in the player's cache loads from there: the
// stream reads the cached file and keeps the requested URL beside it.
void useCachedLibrary(CorePlayer* player, ScriptURLStream& stream)
{
    SignedLibraryCache* cache = player ? player->signedLibraryCache() : nullptr;
    uint8_t digest[kRequestDigestSize];
    if (!cache || !parseRequestDigest(stream.digest, digest))
        return;
    const UrlResolution resolved(stream.url.c_str());
    char* path = cache->lookup(digest, resolved.host().c_str());
    if (!path)
        return;
    stream.cachedPath = path;
    VHgc::systemFree(path);
    stream.firstUrl = stream.url;
}

} // namespace

URLStreamObject::URLStreamObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    recordCreationStack();
    if (PlayerTvmCore* vm = playerCore())
        m_liveness = vm->livenessToken();
}

URLStreamObject::~URLStreamObject()
{
    if (std::shared_ptr<MovieRequests> record = m_requestRecord.lock())
        record->remove(this);
    if (std::unique_ptr<ScriptURLStream> stream = std::move(m_stream)) {
        stream->unlink();
        ResolvedURLStream::dispose(std::move(stream));
    }
    m_buffer.reset();
    m_liveness.reset();
}

bool URLStreamObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_request);
    // The requesting content's context lives as long as its load.
    if (m_stream)
        gc->traceObjectPointer(m_stream->requesterContext);
    return false;
}

// --- Events -------------------------------------------------------------------------

void URLStreamObject::dispatchOfTypeAsIO(const char* type)
{
    // Profiles attribute what network input raises to "[io]".
    CallStackEntry io(core(), core()->internStringLatin1("[io]"));
    dispatchEventOfType(core()->internStringLatin1(type), false, false);
}

void URLStreamObject::dispatchProgress()
{
    dispatchProgressEvent(core()->internStringLatin1("progress"), false, false, m_bytesLoaded, m_bytesTotal);
}

void URLStreamObject::dispatchHttpStatus()
{
    if (!m_stream && m_savedStatus < 0)
        return;
    const int32_t status = m_stream ? m_stream->request.status : m_savedStatus;
    const std::string requestUrl = m_stream ? m_stream->resolvedUrl : m_savedRequestUrl;
    const std::string responseUrl = m_stream ? m_stream->request.responseUrl : m_savedResponseUrl;
    Toplevel* top = toplevel();
    String* response = core()->newStringUTF8OrEmpty(responseUrl.c_str());
    Atom argv[6] = { kUndefinedAtom, core()->internStringLatin1("httpStatus")->toAtom(), kFalseAtom,
        kFalseAtom, intToAtom(status), redirectedBetween(requestUrl, responseUrl) ? kTrueAtom : kFalseAtom };
    auto* event = atomPointer<EventObject>(platformlib::HTTPStatusEvent_new(top, 5, argv));
    platformlib::HTTPStatusEventSlotsAccess<>(event).setResponseURL(response);
    if (ArrayObject* list = platformlib::HTTPStatusEventSlotsAccess<>(event).responseHeaders())
        appendResponseHeaders(list, m_stream ? m_stream->request.responseHeaderText : m_savedHeaders);
    dispatchEventFunction(event);
}

void URLStreamObject::appendResponseHeaders(ArrayObject* list, const std::string& text)
{
    // "Name: value" lines ended by CR LF; a line without a colon is none.
    ClassClosure* headerClass = platformlib::URLRequestHeader_class(toplevel());
    auto trimmed = [](const std::string& part) {
        const size_t from = part.find_first_not_of(" \t");
        const size_t to = part.find_last_not_of(" \t");
        return from == std::string::npos ? std::string() : part.substr(from, to - from + 1);
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        Atom args[3] = { headerClass->toAtom(),
            core()->newStringUTF8OrEmpty(trimmed(line.substr(0, colon)).c_str())->toAtom(),
            core()->newStringUTF8OrEmpty(trimmed(line.substr(colon + 1)).c_str())->toAtom() };
        list->push(headerClass->construct(2, args));
    }
}

void URLStreamObject::dispatchSecurityError(int32_t id, const std::string& first, const std::string& second)
{
    dispatchSecurityErrorEvent(
        id, core()->newStringUTF8OrEmpty(first.c_str()), core()->newStringUTF8OrEmpty(second.c_str()));
}

// --- The stream's reports -----------------------------------------------------------

void URLStreamObject::onOpen()
{
    if (!coreAlive())
        return;
    dispatchOfTypeAsIO("open");
}

void URLStreamObject::onData(const uint8_t* bytes, int32_t length)
{
    if (length < 1 || !coreAlive() || !m_buffer)
        return;
    if (!m_buffer->append(bytes, uint32_t(length))) {
        dispatchIOErrorEvent(core()->internStringLatin1("ioError"), false, false, kStreamError, nullptr);
        return;
    }
    m_bytesLoaded += uint32_t(length);
    if (m_buffer->held())
        return;
    CallStackEntry io(core(), core()->internStringLatin1("[io]"));
    dispatchProgress();
}

void URLStreamObject::onContentLength(int64_t length)
{
    if (!coreAlive())
        return;
    if (m_buffer)
        m_buffer->setExpectedLength(length);
    // The count is a uint: a longer announcement is capped.
    m_bytesTotal = uint32_t(std::clamp<int64_t>(length, 0, UINT32_MAX));
    if ((!m_buffer || !m_buffer->held()) && m_bytesLoaded != 0)
        dispatchProgress();
}

void URLStreamObject::onComplete()
{
    if (!coreAlive())
        return;
    m_completeReceived = true;
    if (!m_buffer)
        return;
    if (m_buffer->held()) {
        if (m_stream && (core()->currentCompatibilityFlags() & kSaveStatusOnHold)) {
            m_savedStatus = m_stream->request.status;
            m_savedRequestUrl = m_stream->resolvedUrl;
            m_savedResponseUrl = m_stream->request.responseUrl;
            m_savedHeaders = m_stream->request.responseHeaderText;
        }
        return; // releaseHeldData dispatches it
    }
    recordResponseURL();
    CallStackEntry io(core(), core()->internStringLatin1("[io]"));
    dispatchHttpStatus();
    dispatchEventOfType(core()->internStringLatin1("complete"), false, false);
}

void URLStreamObject::onFailed()
{
    if (!coreAlive())
        return;
    CallStackEntry io(core(), core()->internStringLatin1("[io]"));
    String* url = m_stream ? core()->newStringUTF8OrEmpty(m_stream->request.url.c_str()) : nullptr;
    dispatchHttpStatus();
    dispatchIOErrorEvent(core()->internStringLatin1("ioError"), false, false, kStreamError, url);
}

void URLStreamObject::recordResponseURL()
{
    if (!m_request)
        return;
    // A transport that followed no redirect reports no response URL: the
    // load ended where it was sent.
    std::string url = m_stream ? m_stream->request.responseUrl : m_savedResponseUrl;
    if (url.empty())
        url = m_stream ? m_stream->request.url : m_savedRequestUrl;
    ::tvmplus::recordResponseURL(toplevel(), m_request, url);
}

void URLStreamObject::holdData()
{
    if (m_buffer)
        m_buffer->setHeld(true);
}

void URLStreamObject::notifyRedirectStatus(
    int32_t status, bool redirected, const std::string& responseUrl, const std::string& headers)
{
    if (status <= 0)
        return;
    callByDispatchId(toplevel(), this, platformlib::EventDispatcherDispatch::dispatchHttpStatusEvent,
        uintToAtom(uint32_t(status)), redirected ? kTrueAtom : kFalseAtom,
        core()->newStringUTF8OrEmpty(responseUrl.c_str())->toAtom(),
        core()->newStringUTF8OrEmpty(headers.c_str())->toAtom());
}

void URLStreamObject::streamUnlinked(ScriptURLStream* stream)
{
    // The stream unlinked itself (refused headers): it goes once its own
    // call has returned.
    if (m_stream.get() == stream)
        ResolvedURLStream::dispose(std::move(m_stream));
}

void URLStreamObject::securityAnswered(UrlStreamSecurity& check, int32_t verdict)
{
    if (!coreAlive() || !m_stream)
        return;
    if (verdict == kAllowed) {
        if (m_buffer && m_buffer->held())
            releaseHeldData();
        else if (!check.redirectCheck)
            m_stream->send();
        return;
    }
    dispatchHttpStatus();
    dispatchSecurityError(
        check.customHeaders ? kHeadersRefused : kLoadRefused, check.requesterUrl, check.targetUrl());
    detachStream();
}

void URLStreamObject::discardData()
{
    if (m_buffer)
        m_buffer->discard();
}

void URLStreamObject::releaseHeldData()
{
    if (!m_buffer)
        return;
    m_buffer->setHeld(false);
    if (m_buffer->available() > 0) {
        CallStackEntry io(core(), core()->internStringLatin1("[io]"));
        dispatchProgress();
    }
    if (m_completeReceived)
        onComplete();
}

void URLStreamObject::detachStream()
{
    if (std::shared_ptr<MovieRequests> record = std::exchange(m_requestRecord, {}).lock())
        record->remove(this);
    if (std::unique_ptr<ScriptURLStream> stream = std::move(m_stream)) {
        stream->unlink();
        ResolvedURLStream::dispose(std::move(stream));
    }
    m_buffer.reset();
    gc()->writeBarrier(this, &m_request, static_cast<ScriptObject*>(nullptr));
}

// --- Natives ------------------------------------------------------------------------

void URLStreamObject::load(ScriptObject* request)
{
    detachStream();
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    pt->checkNull(request, "request");
    SecurityContext* caller = pt->currentSecurityContext();
    if (!caller)
        pt->throwError(kNoCallerContext);
    std::string url = requestUrlWithQuery(pt, request);
    PlayerTvmCore* vm = playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    if (player) {
        const UrlResolution resolved = player->resolveURLForContext(url.c_str(), caller);
        if (resolved.isValid())
            url = resolved.text();
        const int32_t scheme = player->checkURLScheme(url.c_str(), caller, 1, false);
        if (scheme != kAllowed)
            pt->throwSandboxViolation(scheme, "URLStream.load", caller->getUrl(), url.c_str());
    }
    // A refused header raises here and leaves the object idle.
    std::string headers = requestHeaderText(pt, request);
    m_completeReceived = false;
    m_bytesLoaded = m_bytesTotal = 0;
    m_savedStatus = -1;
    m_savedRequestUrl.clear();
    m_savedResponseUrl.clear();
    auto stream = std::make_unique<ScriptURLStream>(player, this);
    stream->requesterContext = caller;
    stream->ownerContext = getCodeContext();
    stream->url = url;
    stream->data = requestBody(pt, request);
    stream->headers = std::move(headers);
    platformlib::URLRequestSlotsAccess<> slots(request);
    applyRequestOptions(request, *stream);
    if (String* digest = slots.m_digest(); digest && digest->length() > 0) {
        stream->digest = textOf(digest);
        useCachedLibrary(player, *stream);
    }
    stream->request.url = url;
    stream->request.headerText = stream->headers;
    LoginCredentials login = requestLoginCredentials(pt, url);
    stream->request.loginUser = std::move(login.user);
    stream->request.loginPassword = std::move(login.password);
    stream->request.requesterRecord = caller;
    stream->request.requesterIdentityUrl = caller->getUrl();
    stream->request.applicationContent = caller->isApplicationSandbox();
    stream->resolvedUrl = url;
    stream->version = caller->qmvVersion();
    stream->setShuttingDown([player] { return player && player->isShuttingDown(); });
    stream->open();
    m_stream = std::move(stream);
    gc()->writeBarrier(this, &m_request, request);
    m_stream->request.responseStatusListener = willTrigger(core()->internStringLatin1("httpResponseStatus"));
    m_buffer = std::make_unique<URLStreamBuffer>(toplevel());
    m_buffer->setEndian(m_endian);
    m_buffer->setObjectEncoding(m_objectEncoding);
    // The load ends with the movie whose code opened it.
    if (player && caller->movie()) {
        player->movieRequests()->add(caller->movie(), this);
        m_requestRecord = player->movieRequests();
    }
    m_stream->queueForPump();
}

URLStreamBuffer& URLStreamObject::buffer()
{
    if (!m_buffer)
        toplevel()->throwIOError(kNoStreamOpened);
    return *m_buffer;
}

void URLStreamObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    URLStreamBuffer& in = buffer();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bytes, "bytes");
    in.readBytes(bytes->store(), offset, length);
}

bool URLStreamObject::readBoolean()
{
    return buffer().readBoolean();
}

int32_t URLStreamObject::readByte()
{
    return int8_t(buffer().readUnsignedByte());
}

uint32_t URLStreamObject::readUnsignedByte()
{
    return buffer().readUnsignedByte();
}

int32_t URLStreamObject::readShort()
{
    return int16_t(buffer().readUnsignedShort());
}

uint32_t URLStreamObject::readUnsignedShort()
{
    return buffer().readUnsignedShort();
}

int32_t URLStreamObject::readInt()
{
    return int32_t(buffer().readUnsignedInt());
}

uint32_t URLStreamObject::readUnsignedInt()
{
    return buffer().readUnsignedInt();
}

double URLStreamObject::readFloat()
{
    return buffer().readFloat();
}

double URLStreamObject::readDouble()
{
    return buffer().readDouble();
}

String* URLStreamObject::readMultiByte(uint32_t length, String* charSet)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(charSet, "charSet");
    return buffer().readMultiByte(length, charSet);
}

String* URLStreamObject::readUTF()
{
    return buffer().readUTF();
}

String* URLStreamObject::readUTFBytes(uint32_t length)
{
    return buffer().readUTFBytes(length);
}

uint32_t URLStreamObject::getBytesAvailable()
{
    return buffer().available();
}

Atom URLStreamObject::readObject()
{
    URLStreamBuffer& in = buffer();
    struct Depth {
        int32_t& depth;
        explicit Depth(int32_t& d)
            : depth(d)
        {
            ++depth;
        }
        ~Depth() { --depth; }
    } depth(m_objectReadDepth);
    return in.readObject();
}

void URLStreamObject::setObjectEncoding(uint32_t version)
{
    if (version != 0 && version != 3)
        toplevel()->throwArgumentErrorName(errors::kError2008, "objectEncoding");
    m_objectEncoding = version;
    if (m_buffer)
        m_buffer->setObjectEncoding(version);
}

String* URLStreamObject::getEndian()
{
    return core()->internStringLatin1(m_endian == DataIOBase::kLittleEndian ? "littleEndian" : "bigEndian");
}

void URLStreamObject::setEndian(String* type)
{
    if (!type)
        toplevel()->throwNullParameterError("String");
    if (type->equalsLatin1("bigEndian"))
        m_endian = DataIOBase::kBigEndian;
    else if (type->equalsLatin1("littleEndian"))
        m_endian = DataIOBase::kLittleEndian;
    else
        toplevel()->throwArgumentErrorName(errors::kError2008, "type");
    if (m_buffer)
        m_buffer->setEndian(m_endian);
}

void URLStreamObject::close()
{
    buffer();
    if (m_objectReadDepth > 0)
        toplevel()->throwIOError(kNoStreamOpened);
    detachStream();
}

// --- URLLoaderObject ----------------------------------------------------------------

URLLoaderObject::~URLLoaderObject()
{
    releaseAtomOfDying(this, &m_slots.m_data);
    releaseFieldOfDying(this, &m_slots.m_dataFormat);
    releaseFieldOfDying(this, &m_slots.m_stream);
}

bool URLLoaderObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceAtom(m_slots.m_data);
    gc->traceObjectPointer(m_slots.m_dataFormat);
    gc->traceObjectPointer(m_slots.m_stream);
    return false;
}

} // namespace tvmplus
