// player/core/net/CorePlayerURLLoading.cpp: URL resolution, the decision
// on one request (drop, refuse, navigate or load) and the loads into
// levels and clips.
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/UrlResolution.h"
#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/ConvertToUtf8.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/base/TRandomFast.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/PlayerPreloads.h"
#include "player/core/net/URLDecoding.h"
#include "player/core/net/URLRequest.h"
#include "player/core/net/UrlClassification.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/TelemetrySpan.h"
#include "tools/debug/PlayerDebugger.h"

#include <cstring>
#include <utility>

namespace {

// The length comes from strlen, so the ending NUL is not counted: loadIntoTarget still loads a URL
// of 4094 bytes and returns null for one of 4095. Window navigations and loadMovie do not pass
// through that test.
constexpr size_t kMaxLoadURLBytes = 4094;
// The player's own product token; it names no other software.
constexpr const char* kUserAgent = "KorvathZarn/32.0 (iOS; U; en)";
// A value of SecurityContext::sandboxType(). The Sandbox enum in CorePlayerURLQueue.cpp holds the
// same number, so the two must change together.
constexpr int32_t kLocalWithFile = 1;

// A header block every line of which is "name: value" with a token name.
bool headersPass(const char* headers)
{
    // No header block at all passes, and so does an empty one, for which the loop never runs.
    if (!headers)
        return true;
    const char* line = headers;
    while (*line) {
        const char* end = line + std::strcspn(line, "\r\n");
        // The search stops at the end of this line, so a line without a colon fails even when the
        // next line has one. A colon in first place means an empty name and fails too.
        const char* colon = static_cast<const char*>(std::memchr(line, ':', size_t(end - line)));
        if (!colon || colon == line)
            return false;
        // "X-Part: 1" passes, while "X Part: 1" fails at the space. Bytes from 0x80 up fail
        // whether char is signed (they are negative, so below ' ') or unsigned (they are above
        // 0x7F).
        for (const char* p = line; p < colon; ++p)
            if (*p <= ' ' || *p >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", *p))
                return false;
        line = end;
        // Skips the whole run of CR and LF, so CRLF, a lone LF and blank lines all separate
        // headers alike. A blank line does not end the check.
        while (*line == '\r' || *line == '\n')
            ++line;
    }
    return true;
}

TRandomFast& noiseGenerator(CTGlobals* globals)
{
    // Stands in when the player has no globals. It is shared by the whole process, so each draw
    // moves the sequence on for everyone who uses it.
    static TRandomFast processGenerator {};
    return globals ? globals->random() : processGenerator;
}

} // namespace

// Where a load goes: a level, a clip path or an object; None is a window.
struct CorePlayer::TargetValue {
    // The kind decides which of the fields below counts: level with Level, path with Path, object
    // with Object. Code that changes the kind must fill in the matching field, as loadIntoTarget
    // does when a path turns out to be a level.
    URLStream::TargetKind kind = URLStream::TargetKind::None;
    int32_t level = -1;
    std::string path;
    LegacyScriptObject* object = nullptr;
};

void CorePlayer::setRootURL(const char* url)
{
    m_rootURL->set(url);
}

void CorePlayer::noteRootMovieVersion(int version)
{
    // The URL is converted only when the version crosses the line between 5 and 6: going from 5 to
    // 7 converts to UTF-8, going from 7 to 9 changes nothing. m_rootURLConverted allows one
    // conversion per root URL, and loadMovie clears it. If the conversion yields nothing, the flag
    // stays false and a later crossing tries again.
    const int previous = m_rootMovieVersion;
    m_rootMovieVersion = version;
    if (m_rootURLConverted || !m_rootURL->isValid() || (previous >= 6) == (version >= 6))
        return;
    // The URL's parts in the text a movie of this version reads: UTF-8
    // from version 6 on, the platform's code page before.
    UrlResolution parts(m_rootURL->text().c_str(), nullptr, false);
    if (version >= 6)
        parts.convertToUtf8(true);
    else
        parts.convertToPlatformEncoding(true);
    if (!parts.converted())
        return;
    m_rootURL->set(parts.text().c_str());
    m_rootURLConverted = true;
}

void CorePlayer::setBaseURLOverride(const char* text)
{
    // The flag keeps a null text (no override) apart from an empty one (an override that is set),
    // which the string alone could not do.
    m_hasBaseURLOverride = text != nullptr;
    m_baseURLOverride = text ? text : "";
}

bool CorePlayer::resolvesAgainstRootMovie()
{
    // A missing descriptor, root element or option answers false, and the text must be exactly
    // "true", in lower case.
    const CTAppDescriptor* descriptor = applicationDescriptor();
    const CTAppDescriptor::Element* root = descriptor ? descriptor->root() : nullptr;
    const CTAppDescriptor::Element* option = root ? root->child("resolveURLAgainstRootQMV") : nullptr;
    return option && option->text == "true";
}

UrlResolution CorePlayer::resolveURLForContext(const char* url, SecurityContext* context)
{
    // The base is picked in order: the context's own URL, then the override, then the root movie's
    // URL. The descriptor's option skips the first choice, and an override of "." falls through to
    // the root URL. The result may be invalid, so callers test isValid() before they use its text.
    UrlResolution base;
    if (context && *context->getUrl() && !resolvesAgainstRootMovie())
        base.set(context->getUrl());
    else if (m_hasBaseURLOverride && m_baseURLOverride != ".")
        base.set(m_baseURLOverride.c_str());
    else
        base = *m_rootURL;
    UrlResolution resolved;
    // The application runtime resolves first (its own schemes); the
    // player's rules otherwise.
    if (m_vmBinding && url && base.isValid() && m_vmBinding->resolveUrl(url, base.text().c_str(), resolved))
        return resolved;
    resolved.resolve(url, base);
    return resolved;
}

UrlResolution CorePlayer::resolveURLWithBase(const char* url, SecurityContext* context)
{
    // Without an override the URL is parsed with no base at all, so a relative URL is not joined
    // to the movie's address here.
    if (m_hasBaseURLOverride)
        return resolveURLForContext(url, context);
    return UrlResolution(url);
}

void CorePlayer::clearLoadTarget(LegacyScriptObject* clip)
{
    // Null means no node is left to empty, and the method ends without touching the display.
    SObject* node = nodeUnlessLevelUnloads(clip);
    if (!node)
        return;
    // Takes the first child anew on every pass, because removing a child changes the list. The
    // loop relies on removeChild really unlinking the child; otherwise it would never end.
    while (SObject* child = node->firstChild())
        node->removeChild(child);
    node->invalidate();
}

// Returns a stream only for loads into a level, clip or object. A window navigation returns null
// even when it went ahead, so null does not mean failure. The request stays the caller's, but a
// navigation rewrites its URL, headers and target in place.
URLStream* CorePlayer::processURLRequest(URLRequest* request, int32_t flags, bool streamFlag)
{
    SecurityContext* context = request->securityContext();
    const char* url = request->url();
    if (!context || !url)
        return nullptr;
    if (globals() && globals()->config().isLocalFileReadDisabledFor(context)
        && resolveURLForContext(url, context).schemeKind() == UrlResolution::kFile)
        return nullptr;
    if (isPrintCommand(url))
        return nullptr;
    TargetValue target;
    const char* targetText = request->target() ? request->target() : "";
    // An object wins over any target text. Then "_level3" gives level 3. Other text is a clip path
    // only with kStringTarget; without that flag the kind stays None and the text is a window's
    // name.
    if (LegacyScriptObject* object = request->targetObject()) {
        target.kind = URLStream::TargetKind::Object;
        target.object = object;
    } else if (const int32_t level = parseLevelName(targetText, false); level >= 0) {
        // Strict: a clip path below a level ("_level0.menu", "_level3x")
        // names that clip, not the whole level.
        target.kind = URLStream::TargetKind::Level;
        target.level = level;
    } else if (flags & URLRequest::kStringTarget) {
        target.kind = URLStream::TargetKind::Path;
        target.path = targetText;
    }
    // Host commands never travel as URLs (script's reach the host from
    // the request queue).
    if (VexaString::matchPrefixAfterSpace(url, "VSCommand:"))
        return nullptr;
    // A copy waits in the queue: the request itself stays its caller's,
    // who deletes it.
    if (defersRequestsWhileDebugging() && m_debugger->isSessionActive()) {
        // The copy must be made before the listener is cleared below, or it would wait in the
        // queue without one.
        queueURLRequest(request->copy());
        // The waiting copy carries the listener on.
        request->loadListener = nullptr;
        return nullptr;
    }
    const bool isWindow = target.kind == URLStream::TargetKind::None;
    // A check context, when the request has one, answers in place of the request's own context.
    // The refusal is traced and the caller sees only null; startRequestLoad then tells the
    // listener.
    if (isScriptURL(url) && !canScriptHost(request->checkContext() ? request->checkContext() : context, 0)) {
        traceSecurity(2);
        traceSecurity(6, scriptAccessModeName(), url);
        return nullptr;
    }
    if (isWindow && isWindowTarget(targetText) && !canScriptHost(context, 1)) {
        traceSecurity(2);
        traceSecurity(53, targetText, scriptAccessModeName(), url);
        return nullptr;
    }
    std::string windowName = targetText;
    // A window named by content in the local-with-file sandbox gets a generated name, so the host
    // never sees the name the movie chose. Special window targets and "_blank" keep their meaning
    // and are passed on unchanged.
    if (!windowName.empty() && !(flags & URLRequest::kLoadIntoTarget) && isWindow
        && context->sandboxType() == kLocalWithFile && !isWindowTarget(targetText)
        && !VexaString::stringsEqualNoCase(targetText, "_blank"))
        windowName = windowNameForTarget(targetText);
    std::string urlText = url;
    // Local files take no query or fragment; a URL without either keeps its
    // whole text.
    if (context->sandboxType() == kLocalWithFile) {
        // npos is the largest size_t, so min picks the earlier mark and stays npos only when both
        // are missing. "a.html#x?y" is cut at 6 and leaves "a.html".
        const size_t cut = std::min(urlText.find('?'), urlText.find('#'));
        if (cut != std::string::npos)
            urlText.erase(cut);
    }
    // Whatever has a target other than a window, or is flagged as a load, leaves here. The rest of
    // the method deals with window navigation alone.
    if ((flags & URLRequest::kLoadIntoTarget) || !isWindow)
        return loadIntoTarget(request, target, flags, streamFlag);

    const UrlResolution resolved = resolveURLWithBase(urlText.c_str(), context);
    const bool user = request->userInitiated || m_userEvent;
    if (!isNavigationAllowed(urlText.c_str(), context, user)) {
        traceSecurityMessage(urlText.c_str(), context->getUrl(), 0);
        return nullptr;
    }
    if (!resolved.isValid() || resolved.text().empty())
        return nullptr;
    if (m_networkingMode != 0 && !context->isTrusted()) {
        traceSecurityMessage(url, context->getUrl(), 0);
        return nullptr;
    }
    request->setUrl(resolved.text().c_str());
    // One malformed line drops the whole header block, but the navigation still goes ahead without
    // it.
    if (!headersPass(request->headers()))
        request->setHeaders(nullptr);
    if (windowName != targetText)
        request->setTarget(windowName.c_str());
    navigateWindow(request);
    return nullptr;
}

URLStream* CorePlayer::loadIntoTarget(
    URLRequest* request, const TargetValue& requested, int32_t flags, bool streamFlag)
{
    // Works on a copy because a path that names a level's root is turned into a level target
    // below.
    TargetValue target = requested;
    const char* url = request->url();
    // Level 0 is not replaced while the embedding calls into the host.
    if (uint32_t(flags) <= 0x40 && target.kind == URLStream::TargetKind::Level && target.level == 0
        && m_hostCall)
        return nullptr;
    if (std::strlen(url) > kMaxLoadURLBytes)
        return nullptr;
    if (target.kind == URLStream::TargetKind::Path) {
        LegacyScriptObject* clip = findTarget(nullptr, target.path.c_str(), request->securityContext());
        if (!clip) {
            // The listener is taken off the request before it is told. startRequestLoad does the
            // same exchange afterwards, finds null and so does not tell it a second time.
            if (LoadListener* listener = std::exchange(request->loadListener, nullptr))
                listener->loadNotStarted();
            return nullptr;
        }
        // Loading variables keeps the clip's contents. Any other load empties the clip before the
        // stream is opened, so it stays empty even if the load then fails.
        if (!(flags & URLRequest::kVariables)) {
            // A level's root unloads its level; the load then goes into the
            // level, since the path names nothing any more.
            ScriptThread* thread = clip->getScriptThread();
            if (thread && thread->rootObject() && isLevelRoot(thread->rootObject())) {
                target.kind = URLStream::TargetKind::Level;
                // The number must be read before clearLoadTarget runs, since that call unloads the
                // level the thread belongs to.
                target.level = thread->movie()->levelNumber();
                target.path.clear();
            }
            clearLoadTarget(clip);
        }
        // From version 6 on, an empty URL asks for no more than the clearing, which is done by
        // now. With kVariables nothing was cleared and the request simply ends.
        if (rootMovieVersion() >= 6 && !*url) {
            if (LoadListener* listener = std::exchange(request->loadListener, nullptr))
                listener->loadNotStarted();
            return nullptr;
        }
    }
    // For a level an empty URL means unload, whatever the version. A path that was turned into a
    // level above also ends up here before version 6.
    if (!(flags & URLRequest::kVariables) && !*url && target.kind == URLStream::TargetKind::Level) {
        unloadLevel(target.level);
        if (LoadListener* listener = std::exchange(request->loadListener, nullptr))
            listener->loadNotStarted();
        return nullptr;
    }
    const UrlResolution resolved = resolveURLForContext(url, request->securityContext());
    return openLoadStream(
        request, resolved.isValid() ? resolved.text() : std::string(url), target, flags, streamFlag);
}

URLStream* CorePlayer::openLoadStream(
    URLRequest* request, const std::string& url, const TargetValue& target, int32_t flags, bool streamFlag)
{
    VHgc::TelemetryTextSpan span(telemetryOf(this), ".network.loadfile", url.c_str());
    SecurityContext* context = request->securityContext();
    if (context && globals() && globals()->config().isLocalFileReadDisabledFor(context)
        && resolveURLForContext(url.c_str(), context).schemeKind() == UrlResolution::kFile)
        return nullptr;
    // Emptying the clip may have changed what the path names, so it is looked up again. The stream
    // keeps the path's text, not the clip that was found.
    if (target.kind == URLStream::TargetKind::Path && !findTarget(nullptr, target.path.c_str(), context))
        return nullptr;
    auto stream = std::make_unique<URLStream>();
    stream->url = url;
    // Copied by length, so the data may hold NUL bytes.
    if (request->data())
        stream->data.assign(request->data(), request->dataLength());
    stream->headers = request->headers() ? request->headers() : "";
    stream->method = request->method;
    stream->flags = uint32_t(flags);
    if (flags & URLRequest::kProgressiveVideo)
        stream->requestKind = URLStream::kProgressiveVideo;
    // A context without a version above 0, or no context as in loadMovie, falls back to the
    // player's current version.
    stream->version = context && context->qmvVersion() > 0 ? context->qmvVersion() : currentQMVVersion();
    stream->streamFlag = streamFlag;
    stream->userAgent = kUserAgent;
    stream->targetKind = target.kind;
    stream->targetLevel = target.level;
    stream->targetPath = target.path;
    stream->setTargetObject(m_gc, target.object);
    stream->loadListener = request->loadListener;
    // Only a listener owned by its load gets this callback. The listener arrives as void* and is
    // cast straight back, so the pointer passed in must be a LoadListener's.
    if (request->loadListener && request->loadListener->ownedByLoad())
        stream->releaseLoadListener
            = [](void* listener) { static_cast<LoadListener*>(listener)->loadEnded(); };
    stream->originMovie = request->originMovie();
    stream->loadId = request->soundLoadId;
    return openURLStream(std::move(stream));
}

URLStream* CorePlayer::openURLStream(std::unique_ptr<URLStream> stream)
{
    // A stream that does not open is destroyed on return. One that opens belongs to m_urlStreams,
    // and the raw pointer handed out is good only until dispatchURLStreams or other code erases it
    // there.
    if (!stream || !stream->open())
        return nullptr;
    m_urlStreams.push_back(std::move(stream));
    return m_urlStreams.back().get();
}

int32_t CorePlayer::loadIntoNewLevel(const char* url, ScriptThread* originMovie, SecurityContext* context)
{
    const int32_t level = m_newLevelCounter;
    // The addition is done unsigned because signed overflow is undefined: after 2147483647 the
    // counter goes on at -2147483648. The number is used up, and returned, even when the load does
    // not start.
    m_newLevelCounter = int32_t(uint32_t(m_newLevelCounter) + 1);
    URLRequest request(this);
    request.setUrl(url);
    request.setTarget(("_level" + std::to_string(level)).c_str());
    request.setSecurityContext(context);
    request.setOriginMovie(originMovie);
    processURLRequest(&request, URLRequest::kImport, false);
    return level;
}

std::string CorePlayer::windowNameForTarget(const char* target)
{
    const char* text = target ? target : "";
    // The same target, ignoring case, gets the same generated name again, so repeated navigations
    // reach one window.
    for (const auto& entry : m_windowNames)
        if (VexaString::stringsEqualNoCase(entry.first.c_str(), text))
            return entry.second;
    // 31 bits: the highest byte is below 0x80.
    const uint32_t noise = uint32_t(nextNoiseRandom(noiseGenerator(m_globals)));
    VexaString name("_vexa");
    // The lowest byte goes first: noise 0x12345678 appends 78, 56, 34 and 12.
    for (int i = 0; i < 4; ++i)
        name.appendHexByte(uint8_t(noise >> (8 * i)));
    m_windowNames.insert(m_windowNames.begin(), { text, name.c_str() });
    return name.c_str();
}

URLStream* CorePlayer::loadMovie(const char* url, bool urlIsUTF8)
{
    std::string text = url ? url : "";
    // Content from version 6 on reads its URLs as UTF-8.
    if (!text.empty() && !urlIsUTF8 && currentQMVVersion() >= 6) {
        // The converted buffer is the caller's and is released with systemFree once copied. A null
        // result leaves the text as it came.
        if (char* converted = convertToUtf8(text.c_str(), kTextSystemCodePage, false)) {
            text = converted;
            VHgc::systemFree(converted);
        }
    }
    setRootURL(text.c_str());
    // Lets noteRootMovieVersion convert the new URL once its movie's version is known.
    m_rootURLConverted = false;
    // A new root movie starts without the last one's stage size.
    m_stageSizeOverride = SRECT();
    if (!m_closing && !m_abort)
        View::resize(*mainDisplayList(), View::kScheduleRedraw);
    m_preloads->preloadMovies();
    // This request has no security context and goes straight to openLoadStream, so neither the
    // checks of processURLRequest nor the level 0 test of loadIntoTarget apply to it.
    URLRequest request(this);
    request.setUrl(text.c_str());
    TargetValue target;
    target.kind = URLStream::TargetKind::Level;
    target.level = 0;
    return openLoadStream(&request, m_rootURL->isValid() ? m_rootURL->text() : text, target, 0, true);
}

ScriptPlayer* CorePlayer::findLevelByURL(const char* url, SecurityContext* context)
{
    if (!url)
        return nullptr;
    const UrlResolution resolved = resolveURLForContext(url, context);
    if (!resolved.isValid() || resolved.text().empty())
        return nullptr;
    // Walks the levels from the root movie up and returns the first match. The whole resolved text
    // is compared, ignoring case, so a different query makes a different URL.
    for (ScriptPlayer* movie = m_rootMovie.get(); movie; movie = movie->nextLevel())
        if (VexaString::stringsEqualNoCase(movie->url().c_str(), resolved.text().c_str()))
            return movie;
    return nullptr;
}

void CorePlayer::navigateToURL(
    const char* url, const char* target, const char* data, int32_t method, const char* headers)
{
    URLRequest request(this);
    request.setUrl(url);
    request.setTarget(target);
    request.setData(data);
    request.method = method;
    request.setHeaders(headers);
    // The request carries the player's own context and goes directly to navigateWindow, past the
    // sandbox tests of processURLRequest. It lives on the stack, so nothing may keep a pointer to
    // it after the call.
    request.setSecurityContext(privilegedContext());
    navigateWindow(&request);
}

SecurityContext* CorePlayer::privilegedContext()
{
    // Its own domain record: nothing else is in the player's domain.
    static const char kPlayerDomain = 0;
    // Made on first use and then shared. The version it was created with stays, even if the
    // current version changes later. Only the address of kPlayerDomain serves as the domain's key.
    if (!m_privilegedContext) {
        m_privilegedContext = SecurityContext::create(m_gc, &kPlayerDomain, currentQMVVersion());
        // 5 is the value that CorePlayerURLQueue.cpp calls kApplication.
        m_privilegedContext->setSandboxType(5);
        m_privilegedContext->setTrusted(true);
    }
    return m_privilegedContext;
}
