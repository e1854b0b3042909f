// player/core/vm/PackageFunctions.cpp: bodies of the platform API's
// functions outside any class.
#include "player/core/vm/PackageFunctions.h"

#include "gen/errors/ErrorIds.h"
#include "gen/platform/URLRequest.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/MultipartBodyCheck.h"
#include "player/core/net/URLDecoding.h"
#include "player/core/net/URLRequest.h"
#include "player/core/net/UrlClassification.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/core/vm/URLRequestFields.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DateClockJitter.h"
#include "runtime/builtins/classes/DescribeTypeClass.h"
#include "runtime/builtins/classes/TypeDescription.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TextWriter.h"

#include <memory>
#include <string>

namespace tvmplus {

namespace {

// Answers script calls for tracing, timing, escaping, type look-up and URL requests by working on
// the VM core and the player behind the caller's toplevel. The two URL functions share one path:
// readRequest copies the request into plain strings and refuses what neither may send, the scheme
// check passes or throws, and only then is a request built and handed to the player. The type
// functions lean on the VM's own, with describeType adding what getAliasName finds. A failed check
// leaves the function by throwing, so the order of the checks decides which error a script sees.
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kAuthoringOnly = 2013;
constexpr int32_t kDigestUnsupported = 2042;
constexpr int32_t kNavigationFailed = 2026;
constexpr int32_t kFunctionURL = 2157;
constexpr int32_t kScriptURLRefused = 2051;
constexpr int32_t kWindowRefused = 2137;
constexpr int32_t kOnlySimpleHeaders = 3769;
constexpr int32_t kNetworkingNone = 2;

PlayerToplevel* playerToplevel(Toplevel* toplevel)
{
    // The cast is unchecked, so the toplevel passed in must really be a PlayerToplevel.
    return static_cast<PlayerToplevel*>(toplevel);
}

// May return null. Callers test the result and then use a default, skip the work or return.
CorePlayer* playerOf(Toplevel* toplevel)
{
    return playerToplevel(toplevel)->playerCore()->player();
}

// Null and empty text both give an empty string, so a caller that must tell them apart tests the
// pointer first, as escapeMultiByte does.
std::string utf8Of(String* text)
{
    if (!text)
        return std::string();
    StringUtf8Copy copy(text);
    // The length is passed along so that a NUL inside the text does not cut the copy short.
    return std::string(copy.c_str(), size_t(copy.length()));
}

// What navigateToURL and sendToURL read of a request.
struct RequestFields {
    std::string url;
    std::string body;
    // Tells an empty body from none: data whose text is empty still goes as a POST, while null or
    // undefined data leaves this false and gives a GET.
    bool hasBody = false;
    std::string headers;
    // Only privileged content may send a body taken as a file upload.
    bool upload = false;
};

// Needs a non-null request; both callers run checkNull first. Everything is copied out of the
// script object, so the caller's later checks and the request it sends work on the same values.
RequestFields readRequest(PlayerToplevel* toplevel, ScriptObject* request)
{
    platformlib::URLRequestSlotsAccess<> fields(request);
    // A request with a digest is refused before any other field is read, with IOError 2042.
    if (fields.m_digest())
        toplevel->raiseBuiltinError(kClassIOError, kDigestUnsupported);
    RequestFields read;
    read.url = utf8Of(fields.m_url());
    const Atom data = fields.m_data();
    if (!atomIsNullOrUndefined(data)) {
        read.body = utf8Of(toplevel->core()->atomToString(data));
        read.hasBody = true;
    }
    // A page may be sent or opened elsewhere with the headers a form could
    // send, and no others: the server is never asked for leave here.
    RequestHeaderBlock block = requestSimpleHeaderBlock(toplevel, request);
    if (!block.simple)
        toplevel->raiseBuiltinError(kSecurityErrorClass, kOnlySimpleHeaders);
    // Only the lines are moved out of the block; its multipart flag is still read below.
    read.headers = std::move(block.lines);
    // The body goes as a POST whatever the request's method says, so it is
    // judged as one: a multipart type (the request's own, or one among its
    // headers, when "" is judged) with a body that may hold a file.
    String* type = fields.m_contentType();
    if (read.hasBody && (type || block.multipart)) {
        const std::string typeText = type ? utf8Of(type) : std::string();
        // The body goes in as pointer and size, so bytes after a NUL are judged too. Without a
        // body this is skipped and upload stays false.
        read.upload = isUploadLikePost(typeText.c_str(), read.body.data(), read.body.size());
    }
    return read;
}

} // namespace

void PackageFunctions::trace(Toplevel* toplevel, const Atom* values, uint32_t count)
{
    TvmCore* core = toplevel->core();
    TextWriter& console = core->console();
    for (uint32_t i = 0; i < count; ++i) {
        // The space goes before each value but the first: the values 1 and "a" give "1 a", with no
        // space at the end.
        if (i > 0)
            console.writeChar(' ');
        console.writeString(core->atomToString(values[i]));
    }
    // Written even when count is 0, which gives an empty line. The player's console stream holds
    // text back until a line feed arrives, so without this the line would stay pending.
    console.writeChar('\n');
}

bool PackageFunctions::watson(Toplevel* toplevel, uint32_t key)
{
    // The key is compared first; a wrong one answers false without a look at the compatibility
    // bit.
    return key == kWatsonKey && playerToplevel(toplevel)->playerCore()->hasPlayerBit(kWatsonBit);
}

int32_t PackageFunctions::getTimer(Toplevel* toplevel)
{
    // Blurred by the core's timer jitter, as every clock that scripts read.
    // On a virtual clock (headless) the time is the frames' time.
    CorePlayer* player = playerOf(toplevel);
    // With no player, or one on a real clock, the time is the toplevel's elapsed milliseconds
    // instead. Both paths go through the same jitter.
    if (player && player->hasVirtualClock())
        return readWithClockJitter(toplevel->core()->timerJitterMicros(), [&] { return player->clock(); });
    return readWithClockJitter(
        toplevel->core()->timerJitterMicros(), [&] { return playerToplevel(toplevel)->elapsedMillis(); });
}

String* PackageFunctions::escapeMultiByte(Toplevel* toplevel, String* value)
{
    TvmCore* core = toplevel->core();
    // A null value is escaped as the four letters "null", not as empty text.
    const std::string text = value ? utf8Of(value) : std::string("null");
    CorePlayer* player = playerOf(toplevel);
    VexaString escaped;
    // With no player the text is escaped as for version 10 with the code page off.
    escaped.appendUrlEscaped(
        text.c_str(), player ? player->rootMovieVersion() : 10, false, player && player->useCodePage());
    return core->newStringLatin1Len(escaped.c_str() ? escaped.c_str() : "", escaped.length());
}

String* PackageFunctions::unescapeMultiByte(Toplevel* toplevel, String* value)
{
    TvmCore* core = toplevel->core();
    const std::string text = value ? utf8Of(value) : std::string("null");
    CorePlayer* player = playerOf(toplevel);
    const bool codePage = player && player->useCodePage();
    // At most one of the two flags passed on is true. With the code page on, version 9 sets
    // convertRuns and clears the other, and version 10 does the reverse; with it off, both are
    // false.
    const bool convertRuns = codePage && player->rootMovieVersion() < 10;
    const std::string out = unescapeMultiByteText(text, convertRuns, codePage && !convertRuns);
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(out.data()), int32_t(out.size()));
}

Atom PackageFunctions::getDefinitionByName(Toplevel* toplevel, String* name)
{
    PlayerToplevel* player = playerToplevel(toplevel);
    // A null name is looked up outside the catch below, so an error from that call reaches the
    // script unchanged and not as 1065.
    if (!name)
        return player->getDefinitionByName(nullptr, name);
    // One look-up: whatever error it raises becomes the not-defined error.
    Atom found = kUndefinedAtom;
    // The look-up stores its result through the captured reference. When it fails, the raise
    // leaves the function, so the undefined start value is not returned on that path.
    if (!runCatchingErrors(player->core(), [&] { found = player->getDefinitionByName(nullptr, name); }))
        player->raiseBuiltinError(kClassReferenceError, errors::kError1065, name);
    return found;
}

// Tries the value's own traits first, then, for a class object, the traits of its instances, so a
// class can answer with the alias registered for its instances. An empty alias counts as none, and
// null means that neither step found one.
String* PackageFunctions::getAliasName(Toplevel* toplevel, Atom value)
{
    if (atomIsNullOrUndefined(value))
        return nullptr;
    if (const Traits* traits = toplevel->toTraits(value)) {
        String* alias = toplevel->getAliasByTraits(traits);
        if (alias && alias->length() > 0)
            return alias;
    }
    if (atomIsObject(value)) {
        if (auto* cls = dynamic_cast<ClassClosure*>(atomPointer<ScriptObject>(value))) {
            String* alias
                = cls->instanceTraits() ? toplevel->getAliasByTraits(cls->instanceTraits()) : nullptr;
            if (alias && alias->length() > 0)
                return alias;
        }
    }
    return nullptr;
}

XMLObject* PackageFunctions::describeType(Toplevel* toplevel, Atom value)
{
    XMLObject* x = DescribeTypeClass::describeType(toplevel, value, describe_flags::kVexa10Flags);
    // The alias is looked up only when there is XML to hold it. The "@" in the name makes the
    // property an attribute.
    if (String* alias = x ? getAliasName(toplevel, value) : nullptr)
        x->setAtomProperty(toplevel->core()->internStringLatin1("@alias")->toAtom(), alias->toAtom());
    return x;
}

String* PackageFunctions::getQualifiedClassName(Toplevel* toplevel, Atom value)
{
    return DescribeTypeClass::getQualifiedClassName(toplevel, value);
}

String* PackageFunctions::getQualifiedSuperclassName(Toplevel* toplevel, Atom value)
{
    return DescribeTypeClass::getQualifiedSuperclassName(toplevel, value);
}

// Checks run from the general to the particular: networking mode, request contents, scheme,
// navigation permission, function URLs, then script access to the host. The request is built only
// after all of them pass.
void PackageFunctions::navigateToURL(Toplevel* toplevel, ScriptObject* request, String* window)
{
    PlayerToplevel* caller = playerToplevel(toplevel);
    SecurityContext* context = caller->currentSecurityContext();
    caller->checkNull(request, "request");
    CorePlayer* player = playerOf(toplevel);
    const char* callerUrl = context->getUrl();
    // Thrown before the request's fields are read, which is why the error carries an empty target
    // URL.
    if (player && player->getRestrictionMode() == kNetworkingNone)
        caller->throwSandboxViolation(8, "navigateToURL", callerUrl, "");
    const RequestFields fields = readRequest(caller, request);
    const char* url = fields.url.c_str();
    if (player) {
        const int32_t verdict = player->checkURLScheme(url, context, 5, fields.upload);
        // Only 1 passes; any other verdict goes into the error as its reason.
        if (verdict != 1)
            caller->throwSandboxViolation(verdict, "navigateToURL", callerUrl, url);
        if (!player->isNavigationAllowed(url, context, player->userEventActive()))
            caller->throwSandboxViolation(2, "navigateToURL", callerUrl, url);
    }
    const std::string windowName = window ? utf8Of(window) : std::string("_blank");
    SecurityContext* host = nullptr;
    // Needs both a zero result and a non-null context. The host's URL serves only the error texts
    // below, so "<unknown>" does not affect a decision.
    const bool hasHost = player && player->securityContextForURL(&host, false) == 0 && host;
    const std::string hostUrl = hasHost ? host->getUrl() : "<unknown>";
    TvmCore* core = toplevel->core();
    auto text = [core](const std::string& value) { return core->newStringUTF8OrEmpty(value.c_str()); };
    // Stands before the test for a missing player, so this error is raised even then, whereas
    // other URLs return silently.
    if (VexaString::matchPrefixAfterSpace(url, "asfunction:"))
        caller->raiseBuiltinError(kSecurityErrorClass, kFunctionURL, text(fields.url));
    if (!player)
        return;
    String* accessMode = text(player->scriptAccessModeName());
    PlayerTvmCore* playerCore = caller->playerCore();
    ClassClosure* securityError = caller->getBuiltinClass(kSecurityErrorClass);
    // A script URL is judged by this branch alone; the window name is looked at only for other
    // URLs.
    if (isScriptURL(url)) {
        if (!player->canScriptHost(context, 0))
            playerCore->throwFormattedError(securityError, kScriptURLRefused, text(callerUrl), text(hostUrl),
                accessMode, text(fields.url));
    } else if (isWindowTarget(windowName.c_str()) && !player->canScriptHost(context, 1)) {
        playerCore->throwFormattedError(securityError, kWindowRefused, text(callerUrl), text(windowName),
            text(hostUrl), accessMode, text(fields.url));
    }
    auto navigation = std::make_unique<URLRequest>(player);
    navigation->setUrl(url);
    navigation->setTarget(windowName.c_str());
    if (fields.hasBody)
        navigation->setData(fields.body.c_str());
    navigation->method = fields.hasBody ? 1 : 0; // POST, GET
    navigation->setHeaders(fields.headers.empty() ? nullptr : fields.headers.c_str());
    navigation->setSecurityContext(context);
    navigation->userInitiated = player->userEventActive();
    navigation->privileged = player->isPrivilegedContext(context);
    // release() gives up ownership before the outcome is known, so navigation must not be used
    // after this call, whether it succeeds or not. A false result becomes IOError 2026.
    if (!player->queueURLRequest(navigation.release()))
        caller->raiseBuiltinError(kClassIOError, kNavigationFailed, text(fields.url));
}

void PackageFunctions::sendToURL(Toplevel* toplevel, ScriptObject* request)
{
    PlayerToplevel* caller = playerToplevel(toplevel);
    caller->checkNull(request, "request");
    // Read before the test for a player, so a digest or a refused header raises its error even
    // when there is no player to send anything.
    const RequestFields fields = readRequest(caller, request);
    SecurityContext* context = caller->currentSecurityContext();
    CorePlayer* player = playerOf(toplevel);
    if (!player)
        return;
    const char* url = fields.url.c_str();
    const int32_t verdict = player->checkURLScheme(url, context, 1, fields.upload);
    if (verdict != 1)
        caller->throwSandboxViolation(verdict, "sendToURL", context->getUrl(), url);
    auto stream = std::make_unique<URLStream>();
    const UrlResolution resolved = player->resolveURLForContext(url, context);
    // Falls back to the URL as the script wrote it when resolution gives no valid result.
    stream->url = resolved.isValid() ? resolved.text() : fields.url;
    stream->data = fields.body;
    stream->headers = fields.headers;
    stream->method = fields.hasBody ? 1 : 0;
    stream->version = context->qmvVersion();
    stream->sendOnly = true;
    // The request goes out through the URL stream provider; the answer is
    // dropped.
    player->startOwnURLStream(player->openURLStream(std::move(stream)), false);
}

void PackageFunctions::enterDebugger(Toplevel* toplevel)
{
    // Does nothing when the core has no debugger.
    if (Debugger* debugger = toplevel->core()->debugger())
        debugger->enterDebugger();
}

void PackageFunctions::VHExecute(Toplevel* toplevel, String*)
{
    toplevel->raiseBuiltinError(kClassIllegalOperationError, kAuthoringOnly);
}

void PackageFunctions::VHEndCommand(Toplevel* toplevel, const Atom*, uint32_t)
{
    toplevel->raiseBuiltinError(kClassIllegalOperationError, kAuthoringOnly);
}

// Accepted without effect; neither argument is read.
void PackageFunctions::profile(Toplevel*, bool)
{
}

void PackageFunctions::showRedrawRegions(Toplevel* toplevel, bool on, uint32_t color)
{
    if (CorePlayer* player = playerOf(toplevel)) {
        // The top byte is forced to 0xFF whatever the script passes: 0x00FF00 becomes 0xFF00FF00.
        // The colour is set before the switch, so regions turned on here start with it.
        player->setRedrawRegionColor(color | 0xFF000000u);
        player->setRedrawRegionsShown(on);
    }
}

} // namespace tvmplus
