// player/core/net/CorePlayerURLQueue.cpp: the player's URL request queue,
// the sandbox's verdict on a URL and the sandbox messages.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/URLStreamQueue.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/net/LegacyMemberCall.h"
#include "player/core/net/MultipartBodyCheck.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/RemotingReply.h"
#include "player/core/net/URLRequest.h"
#include "player/core/net/UrlClassification.h"
#include "player/core/platform/CTGlobals.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tested with >=, so a header block of 8191 bytes is still queued and one of 8192 is refused.
constexpr size_t kMaxHeaderBytes = 8192;
// The flag values that replace a queued load of the same object whatever
// the content's version.
constexpr int32_t kReplacingFlags[] = { 0x800, 0x4000, 0x1000 };
// Flags that make a level or clip load a load of kind 1.
constexpr int32_t kLoadKindBits = 0x7884;

// These numbers must match what SecurityContext::sandboxType() returns. Any value without a case
// of its own, kApplication included, takes the default branch of the switch in checkURLScheme.
enum Sandbox : int32_t { kLocalWithFile = 1, kLocalWithNetwork = 2, kLocalTrusted = 3, kApplication = 5 };

// The value of the first "Content-Type" header line, empty when none.
std::string contentTypeOf(const char* headers)
{
    if (!headers)
        return std::string();
    const char* line = headers;
    while (*line) {
        const char* end = line + std::strcspn(line, "\r\n");
        // The prefix alone is not enough, a colon must follow: "Content-Type : text/plain" counts,
        // "Content-Type-X: a" does not.
        if (const char* after = VexaString::stripPrefixNoCase(line, "Content-Type")) {
            const char* p = VexaString::skipLeadingSpace(after);
            // skipLeadingSpace is not told where the line ends, so p is compared with end each
            // time before it is used. Otherwise an empty value could pick up text from the next
            // line.
            if (p < end && *p == ':') {
                p = VexaString::skipLeadingSpace(p + 1);
                if (p < end)
                    return std::string(p, size_t(end - p));
                return std::string();
            }
        }
        line = end;
        while (*line == '\r' || *line == '\n')
            ++line;
    }
    return std::string();
}

// The queued request at the same place as replacement took over; the
// old one is deleted.
bool replaceQueued(URLRequest*& head, URLRequest*& tail, URLRequest* old, URLRequest* replacement)
{
    // link points at the pointer that leads to old, be it the head or some next field, so
    // replacing the first entry needs no case of its own. False means old was not in the list; the
    // replacement then still belongs to the caller.
    URLRequest** link = &head;
    URLRequest* previous = nullptr;
    while (*link && *link != old) {
        previous = *link;
        link = &(*link)->next;
    }
    if (!*link)
        return false;
    replacement->next = old->next;
    *link = replacement;
    // Without this the tail would point at the deleted request, and the next append would write
    // into freed memory.
    if (tail == old)
        tail = replacement;
    (void)previous;
    // Comes last, because the replacement's next pointer was read from old.
    delete old;
    return true;
}

// Deletes what is left of a detached list when the walk is left early.
struct DetachedRequests {
    URLRequest* rest = nullptr;
    ~DetachedRequests()
    {
        // The pointer moves on before the delete, since next is gone with the request.
        // doURLRequests moves rest past a request before running it, so that one is never freed
        // here as well.
        while (URLRequest* request = rest) {
            rest = request->next;
            delete request;
        }
    }
};

// A file path (up to NUL, '#' or '?') that ends in ".url", ignoring case.
bool endsInShortcut(const std::string& path)
{
    // The query and fragment are cut first: "dir/site.URL?x" is tested as "dir/site.URL" and
    // matches. The size test keeps the subtraction from reaching in front of a text shorter than
    // four characters.
    const std::string cut = path.substr(0, path.find_first_of("#?"));
    return cut.size() >= 4 && VexaString::stringsEqualNoCase(cut.c_str() + cut.size() - 4, ".url");
}

} // namespace

bool CorePlayer::queueURLRequest(URLRequest* request)
{
    // Takes over any request that is not null, in every outcome. On refusal the request is
    // deleted, so the caller must not touch its pointer after the call.
    if (!request)
        return false;
    // Once cleanup has released the queue nothing would ever take it again.
    if (m_cleanedUp || (request->headers() && std::strlen(request->headers()) >= kMaxHeaderBytes)) {
        delete request;
        return false;
    }
    SecurityContext* context = request->securityContext();
    if (context && globals() && globals()->config().isLocalFileReadDisabledFor(context)
        && resolveURLForContext(request->url(), context).schemeKind() == UrlResolution::kFile) {
        delete request;
        return false;
    }
    const int version = currentQMVVersion();
    if (LegacyScriptObject* object = request->targetObject()) {
        // From version 8 on, a new request for an object replaces the one still waiting for it.
        // Before that its flags must equal one of the listed values exactly; 0x800 together with
        // any other bit does not count.
        bool replaces = version >= 8;
        for (int32_t flags : kReplacingFlags)
            replaces = replaces || request->flags == flags;
        if (replaces) {
            // The new request takes the old one's place in the order instead of going to the end.
            // Only the first match is replaced.
            for (URLRequest* queued = m_requestHead; queued; queued = queued->next)
                if (queued->targetObject() == object)
                    return replaceQueued(m_requestHead, m_requestTail, queued, request);
        }
    } else if (const char* target = request->target()) {
        // A named target is replaced only while the name finds nothing. Once the target exists,
        // both requests stay and run in turn. The names are compared exactly, with case.
        if ((version > 8 || request->flags == URLRequest::kStringTarget)
            && !findAccessibleTarget(nullptr, target, false, context)) {
            for (URLRequest* queued = m_requestHead; queued; queued = queued->next)
                if (queued->target() && std::strcmp(queued->target(), target) == 0)
                    return replaceQueued(m_requestHead, m_requestTail, queued, request);
        }
    }
    // The tail's next must be null, or the walk in doURLRequests would run on past the end of the
    // queue.
    request->next = nullptr;
    if (m_requestTail)
        m_requestTail->next = request;
    else
        m_requestHead = request;
    m_requestTail = request;
    return true;
}

void CorePlayer::doURLRequests(bool final)
{
    VHgc::TelemetrySpan span(m_gc->telemetry(), ".network.dourlrequests");
    // On the final call or after an abort, no request is loaded; each one's listener is told and
    // the request is freed.
    const bool release = final || quitIfAborted();
    // Requests queued while this runs wait for the next call.
    DetachedRequests list { m_requestHead };
    // The queue is emptied before the first request runs, because running one can queue others.
    // Those start a fresh list, so a script that keeps asking cannot keep this loop going.
    m_requestHead = m_requestTail = nullptr;
    while (URLRequest* request = list.rest) {
        // Steps on before the request runs, as it may be deleted or handed to a check by the time
        // the call returns.
        list.rest = request->next;
        request->next = nullptr;
        m_currentRequest = request;
        // True means a policy check has taken the request over. It may already be answered and
        // freed, so the pointer must not be used again after this.
        const bool travels = runQueuedRequest(request, release);
        m_currentRequest = nullptr;
        if (!travels)
            delete request;
    }
}

// One request of the queue; true when it travels on in a check.
bool CorePlayer::runQueuedRequest(URLRequest* request, bool release)
{
    // The order matters: release first, then the two prefixes that never become loads, then the
    // target's context, the scheme and content tests, and last the policy check or the load
    // itself. Returning false leaves the request to doURLRequests, which deletes it.
    const char* url = request->url();
    if (release || !url) {
        if (request->loadListener)
            request->loadListener->loadNotStarted();
        return false;
    }
    SecurityContext* context = request->securityContext();
    // Script's host command: its access was checked when it was asked.
    if (request->hostCommand && VexaString::matchPrefixAfterSpace(url, "VSCommand:")) {
        sendHostCommand(url, request->target(), false);
        return false;
    }
    if (const char* call = VexaString::matchPrefixAfterSpace(url, "asfunction:")) {
        // A context that refuses function URLs drops the call silently. Either way the text never
        // reaches the loading code.
        if (!context || !context->refusesFunctionURLs())
            callFunctionURL(request, call);
        return false;
    }

    // The context of the target.
    SecurityContext* targetContext = nullptr;
    bool targetChosen = false;
    if (const char* target = request->target()) {
        // When the request has both a name and an object, the object decides.
        if (LegacyScriptObject* object = request->targetObject()) {
            targetContext = object->getSecurityContextPtr();
        } else if (LegacyScriptObject* clip = findAccessibleTarget(nullptr, target, false, context)) {
            targetContext = clip->getScriptThread() ? clipRootSecurityContext(clip->getScriptThread())
                                                    : clip->getSecurityContextPtr();
        }
        SecurityContext* check = request->checkContext();
        // If the target's context is marked, or its host differs from the check context's, the
        // target does not speak for the request. A request checked for host A and aimed at a clip
        // from host B is judged by A's context, or by the request's own when the URL does not
        // resolve or there is no check context.
        if (targetContext
            && (targetContext->hasCrossCheckMark()
                || (check
                    && xmlSocketPolicyURL(check->getUrl(), true)
                        != xmlSocketPolicyURL(targetContext->getUrl(), true)))) {
            const bool valid = resolveURLForContext(url, context).isValid();
            targetContext = valid && check ? check : context;
        }
        targetChosen = targetContext != nullptr;
    } else {
        LegacyScriptObject* object = request->targetObject();
        if (!object)
            return false;
        targetContext = object->getSecurityContextPtr();
        targetChosen = true;
    }
    const bool variables = request->flags & URLRequest::kVariables;

    const UrlResolution resolved = currentQMVVersion() > 5 && m_hasBaseURLOverride
        ? resolveURLForContext(url, context)
        : UrlResolution(url);
    const bool levelOrClip = request->targetObject() || parseLevelName(request->target(), false) >= 0
        || (request->flags & (URLRequest::kLoadIntoTarget | URLRequest::kStringTarget));
    // The kind steers checkURLScheme: 5 is a window navigation, the only kind that may carry a
    // script URL, while 1 and 2 are loads into a level, clip or object. They differ for local
    // files asked for from the local-with-network sandbox, where 2 passes and 1 is refused.
    const int32_t kind = levelOrClip ? ((request->flags & kLoadKindBits) ? 1 : 2) : 5;
    bool refused
        = checkURLScheme(resolved.isValid() ? resolved.text().c_str() : url, context, kind, false) != 1;
    // Only a request that sends data under a Content-Type header is examined, and a privileged one
    // is exempt. A body that looks like a file upload is refused whatever its URL.
    if (!refused && request->data() && !request->privileged) {
        const std::string contentType = contentTypeOf(request->headers());
        if (!contentType.empty()
            && isUploadLikePost(contentType.c_str(), request->data(), request->dataLength())) {
            traceSecurityMessage(url, context ? context->getUrl() : "", 0);
            refused = true;
        }
    }
    if (refused) {
        refuseRequest(request);
        return false;
    }
    if (variables && targetChosen && targetContext) {
        // Data of another host is read only by its policy file's leave,
        // which may have to be fetched first.
        checkQueuedRequest(request, targetContext, resolved);
        return true;
    }
    // Other loads start at once, within this call; nothing is left waiting, so the caller may
    // delete the request.
    startRequestLoad(request, variables, targetContext ? targetContext : context);
    return false;
}

void CorePlayer::checkQueuedRequest(URLRequest* request, SecurityContext* context, const UrlResolution& url)
{
    // A URL that did not resolve is checked as it was written.
    const std::string target = url.isValid() ? url.text() : std::string(request->url());
    auto check = std::make_unique<UrlStreamSecurity>(context, context->getUrl(), target);
    check->requesterUrl = context->getIdentityUrl();
    // Kept as the request wrote it, next to the resolved target, because onRequestCheckDone
    // reports this form to a remoting receiver.
    check->reportUrl = request->url();
    check->kindFlags = 1;
    // The check owns the request until it is answered; a check that goes
    // unanswered (cancelled, or dropped with the player) frees it unsent.
    std::shared_ptr<URLRequest> held(request);
    check->setCompletion([this, held](UrlStreamSecurity& done, int32_t verdict) {
        onRequestCheckDone(*held, done, verdict == UrlStreamSecurity::kGranted);
    });
    // The completion has to be set before this line, since the check is given away here. The
    // request may be answered and freed inside the call, so nothing may use it afterwards.
    policyFiles().checkRequestPolicy(std::move(check));
}

void CorePlayer::onRequestCheckDone(URLRequest& request, UrlStreamSecurity& check, bool allowed)
{
    // A player that goes answers its waiting checks refused: no script
    // hears of them then, and nothing starts.
    if (isShuttingDown() || isClosing() || m_cleanedUp) {
        if (LoadListener* listener = std::exchange(request.loadListener, nullptr))
            listener->loadNotStarted();
        return;
    }
    // This is the target context that checkQueuedRequest put into the check, not necessarily the
    // request's own.
    SecurityContext* context = check.requester();
    if (allowed) {
        // The scope covers just the start of the load and ends with this block.
        SecurityContextScope scope(this, context);
        startRequestLoad(&request, true, context);
        return;
    }
    traceSecurityMessage(request.url(), context ? context->getUrl() : "", 0);
    LegacyScriptObject* object = request.targetObject();
    // A refused remoting call is answered through its receiver, from version 7 on, and does not go
    // through refuseRequest. The URL is reported as the caller wrote it; the resolved one is used
    // only when that is empty.
    if (object && object->kind() == kKindRemotingLoader) {
        RemotingReplyReceiver* receiver = remotingReceiverOf(object);
        if (receiver && context && context->qmvVersion() >= 7)
            receiver->callRefused(
                check.reportUrl.empty() ? check.targetUrl().c_str() : check.reportUrl.c_str(),
                check.requesterUrl.c_str());
        if (LoadListener* listener = std::exchange(request.loadListener, nullptr))
            listener->loadNotStarted();
        return;
    }
    refuseRequest(&request);
}

void CorePlayer::callFunctionURL(URLRequest* request, const char* text)
{
    std::string name(text);
    std::string argument;
    // Only the first comma splits: "go,1,2" calls go with the single argument "1,2". "go," passes
    // an empty argument, while "go" passes none, which is why hasArgument is kept apart from the
    // text.
    const size_t comma = name.find(',');
    const bool hasArgument = comma != std::string::npos;
    if (hasArgument) {
        argument = name.substr(comma + 1);
        name.erase(comma);
    }
    ScriptThread* clip = request->originClip();
    // The function is looked up on the clip the request came from. Without that clip there is
    // nothing to call.
    LegacyScriptObject* receiver = clip ? clipScriptObject(clip) : nullptr;
    if (!receiver)
        return;
    ScriptAtom value;
    if (hasArgument)
        value = internStringForVersion(argument.c_str(), currentQMVVersion());
    SecurityContext* previous = currentSecurityContext();
    // The call runs in the context of the clip's root, or in the current one if the root has none.
    // The previous context must be put back afterwards, or later script would run with this clip's
    // rights.
    setCurrentSecurityContext(clipRootSecurityContext(clip) ? clipRootSecurityContext(clip) : previous);
    if (request->privileged)
        ++m_hostCallDepth;
    callLegacyMember(this, receiver, clip, name.c_str(), &value, hasArgument ? 1 : 0);
    // Undoes the increment above; the test keeps the depth from dropping below zero.
    if (request->privileged && m_hostCallDepth > 0)
        --m_hostCallDepth;
    setCurrentSecurityContext(previous);
}

void CorePlayer::refuseRequest(URLRequest* request)
{
    LegacyScriptObject* object = request->targetObject();
    // Objects of these two kinds learn of the refusal as a load without data: onData is called
    // with undefined, and no onLoadError follows.
    if (object && (object->kind() == 10 || object->kind() == 25)) {
        const ScriptAtom undefined = ScriptAtom::undefined();
        callLegacyMember(this, object, nullptr, "onData", &undefined, 1);
        return;
    }
    LoadListener* listener = request->loadListener;
    if (!listener)
        return;
    // Script hears of the error before loadNotStarted, as the listener object can be asked for
    // only while the listener is still in place.
    if (LegacyScriptObject* listenerObject = listener->listenerObject()) {
        ScriptAtom arguments[3];
        arguments[0].setString(this, "IllegalRequest", 7);
        arguments[1].setInt(0, this);
        arguments[2] = ScriptAtom::undefined();
        // The third argument is the target itself: the object, else the clip that the name finds,
        // else undefined.
        if (object)
            arguments[2] = ScriptAtom::object(object);
        else if (request->target())
            if (LegacyScriptObject* clip = findTarget(nullptr, request->target(), request->securityContext()))
                arguments[2] = ScriptAtom::object(clip);
        callLegacyMember(this, listenerObject, nullptr, "onLoadError", arguments, 3);
    }
    listener->loadNotStarted();
    // Cleared so that nobody who handles the request later tells the listener again.
    request->loadListener = nullptr;
}

int32_t CorePlayer::checkRequestPolicy(SecurityContext* context, const UrlResolution& url, bool strict)
{
    // Answers only 1 (allowed) or 4 (refused). The first rule that applies decides: the
    // application sandbox, the policy object, the local sandboxes, and last the comparison of
    // hosts.
    const int32_t sandbox = context->sandboxType();
    if (context->isApplicationSandbox())
        return 1;
    if (const SecurityPolicy* policy = context->getPolicyObject()) {
        const int32_t answer = policy->checkUrlRequest(url.text().c_str(), context, this, 1);
        // 0 means the policy has no opinion, and the rules below go on. Any other answer is final,
        // and all but 1 are folded into 4.
        if (answer != 0)
            return answer == 1 ? 1 : 4;
    }
    if (sandbox == kLocalTrusted || sandbox == kLocalWithFile || !url.isValid())
        return 1;
    // Hosts are not compared for this sandbox: a file URL gets 1 and everything else 4.
    if (sandbox == kLocalWithNetwork)
        return url.schemeKind() == UrlResolution::kFile ? 1 : 4;
    const char* source = context->getUrl();
    // With strict set, an https URL is refused to a source that is not https, even on the same
    // host. The opposite direction is not caught by this test.
    if (strict && VexaString::stripPrefixNoCase(url.text().c_str(), "https:")
        && !VexaString::stripPrefixNoCase(source, "https:"))
        return 4;
    return isSameHost(source, url.text().c_str(), strict) ? 1 : 4;
}

bool CorePlayer::isSameHost(const char* a, const char* b, bool strict) const
{
    // Both URLs are reduced by xmlSocketPolicyURL and the results compared, ignoring case, so
    // paths that this reduction drops play no part.
    return VexaString::stringsEqualNoCase(
        xmlSocketPolicyURL(a, strict).c_str(), xmlSocketPolicyURL(b, strict).c_str());
}

bool CorePlayer::isSameHostForNetworkURL(const char* url, const char* other, bool strict) const
{
    // Only the first URL's scheme is tested, so the order of the arguments matters. A URL that is
    // neither a network one nor a network file never counts as the same host.
    if (!hasNetworkScheme(url) && UrlResolution(url).schemeKind() != UrlResolution::kNetworkFile)
        return false;
    return isSameHost(url, other, strict);
}

int32_t CorePlayer::checkRequestNow(SecurityContext* context, const char* url)
{
    // No context means refusal. Otherwise the context's exact-domain setting serves as the strict
    // flag, and no policy file is fetched or waited for.
    if (!context)
        return 4;
    const UrlResolution resolved = resolveURLForContext(url, context);
    return checkRequestPolicy(context, resolved, context->usesExactDomain());
}

void CorePlayer::startRequestLoad(URLRequest* request, bool /*variables*/, SecurityContext* /*context*/)
{
    URLStream* stream = processURLRequest(request, request->flags, true);
    // The stream owns the listener now; a load that made none ends it
    // unstarted.
    if (LoadListener* listener = std::exchange(request->loadListener, nullptr); listener && !stream)
        listener->loadNotStarted();
    // The load travels at once on the URL stream provider: a media-server
    // call's reply goes to the call's batch, a stream's progressive download
    // to its file player, a level's, clip's or object's data to the movie
    // made for it, a legacy Sound's to its hidden loading timeline.
    const bool ownRoad = request->flags & (URLRequest::kRemotingCall | URLRequest::kProgressiveVideo);
    // Remoting calls and progressive video start here even when the stream already has a
    // transport; any other stream starts here only if it has none.
    if (stream && (ownRoad || !stream->transport))
        startOwnURLStream(stream, false);
}

int32_t CorePlayer::checkURLScheme(
    const char* url, SecurityContext* context, int32_t kind, bool checkNetworking)
{
    // 1 is the only approval; runQueuedRequest treats every other value, 0 included, as a refusal.
    // The tests run from cheap ones on the raw text to those that need the resolved URL, and the
    // first that fails decides the code.
    if (!url || !context || !context->getDomainRecord(0))
        return 0;
    const char* contextUrl = context->getUrl();
    // Traces the refusal and passes the code through, so each test can refuse in one statement.
    // Message 0 adds no further line to the trace.
    auto refuse = [&](int messageId, int32_t code) {
        traceSecurityMessage(url, contextUrl, messageId);
        return code;
    };
    if (checkNetworking && !isPrivilegedContext(context))
        return refuse(0, 11);
    // Mode 2 stops every sandbox but the application's, before the URL itself is looked at.
    if (!context->isApplicationSandbox() && m_networkingMode == 2)
        return refuse(0, 8);
    // The scheme part: letters, digits and '-' only before its ':'.
    bool foreign = false;
    // Stops at the first character that cannot come before a scheme's colon, so in "page?x=a:b"
    // the colon is never reached. "my-app:x" passes, while "a_b:x" has a foreign character before
    // its colon and is refused with 7.
    for (const char* p = url; *p && !std::strchr(" #/;=?", *p); ++p) {
        if (*p == ':') {
            // A host in brackets holds colons of its own and starts with a foreign character, so
            // it is let through when the whole bracket is well formed. The length counts the
            // closing bracket: with ']' at index 4, 5 is passed.
            const char* close = url[0] == '[' ? std::strchr(url, ']') : nullptr;
            if (foreign && !(close && UrlResolution::isBracketedHost(url, size_t(close - url) + 1)))
                return refuse(0, 7);
            break;
        }
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            foreign = true;
    }
    const int32_t sandbox = context->sandboxType();
    if (sandbox == kLocalWithFile) {
        static constexpr const char* kRefusedSchemes[] = { "telnet:", "news:", "gopher:", "imap:", "nntp:",
            "snews:", "wais:", "pop3:", "rtsp:", "rlogin:", "mms:", "view-source:" };
        // Tested on the raw text, with leading space skipped, before anything is resolved.
        for (const char* scheme : kRefusedSchemes)
            if (VexaString::matchPrefixAfterSpace(url, scheme))
                return refuse(0, 6);
    }
    if (kind != 5 && isScriptURL(url))
        return refuse(95, 10);
    const UrlResolution resolved = resolveURLForContext(url, context);
    if (!resolved.isValid())
        return 1;
    const int32_t schemeKind = resolved.schemeKind();
    if (sandbox != kLocalTrusted && sandbox != kApplication) {
        // Ports are judged by group: 0 for http, 1 for ftp, 2 for everything else. The trusted and
        // application sandboxes skip the test.
        const int32_t portKind
            = schemeKind == UrlResolution::kHttp ? 0 : (schemeKind == UrlResolution::kFtp ? 1 : 2);
        if (!isPortAllowed(resolved.port(), portKind))
            return 9;
    }
    if (const SecurityPolicy* policy = context->getPolicyObject()) {
        // Answer 0 leaves the decision to the sandbox rules below, and 1 approves at once without
        // them. Answers 2 to 5 are returned as they are after a trace; any other number becomes 6.
        switch (policy->checkUrlRequest(resolved.text().c_str(), context, this, kind)) {
        case 0:
            break;
        case 1:
            return 1;
        case 2:
            return refuse(0, 2);
        case 3:
            return refuse(0, 3);
        case 4:
            return refuse(0, 4);
        case 5:
            return refuse(51, 5);
        default:
            return refuse(50, 6);
        }
    }
    const bool isFile = schemeKind == UrlResolution::kFile;
    switch (sandbox) {
    case kLocalTrusted:
        return 1;
    case kLocalWithFile:
        // A ".url" file is a shortcut that leads to some other address, so it is refused although
        // it is itself a local file.
        if (!isFile || endsInShortcut(resolved.path()))
            return refuse(50, 6);
        return 1;
    case kLocalWithNetwork:
        // Network URLs pass for every kind. A local file passes for kinds 2 and 3, is refused with
        // 5 for kinds 1 and 5, and gives 0, without a trace, for the rest.
        if (!isFile || kind == 2 || kind == 3)
            return 1;
        return kind == 1 || kind == 5 ? refuse(0, 5) : 0;
    default:
        // Content of the remaining sandboxes may not reach local files; everything else has passed
        // the tests above and is allowed.
        return isFile ? refuse(51, 5) : 1;
    }
}

void CorePlayer::dispatchURLStreams(bool quiet)
{
    // Remoting calls whose reply is in (reported in an earlier step, so no
    // transport report is running on them) go with their transport.
    std::erase_if(m_urlStreams, [](const std::unique_ptr<URLStream>& stream) {
        return (stream->flags & URLRequest::kRemotingCall) && stream->completed();
    });
    m_streamQueue->dispatch(m_globals ? m_globals->asyncManager() : nullptr, this, quiet);
    // The network pump: queued Loader and script loads are checked and sent.
    m_streamQueue->startQueued(quiet || m_shutDown);
}

bool CorePlayer::callMethodByName(LegacyScriptObject* object, const char* name, const ScriptAtom* arguments,
    int32_t count, bool securityCheck)
{
    return broadcastMessage(object, internString(name), arguments, count, securityCheck);
}

void CorePlayer::traceSecurityMessage(const char* url, const char* contextUrl, int messageId)
{
    // The order is fixed: the general line, then the one with both URLs, then the specific message
    // if there is one. Callers with nothing to add pass 0.
    traceSecurity(2);
    traceSecurity(3, url, contextUrl);
    if (messageId != 0)
        traceSecurity(messageId);
}

void CorePlayer::traceSandboxViolation(const char* /*callerUrl*/, const char* /*otherUrl*/)
{
    // The security-context table's trace goes to a debugger session too.
}
