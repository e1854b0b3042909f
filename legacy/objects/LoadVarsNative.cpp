// legacy/objects/LoadVarsNative.cpp: load, send, sendAndLoad and decode of
// LoadVars objects and legacy XML documents (301). The object's own text
// (its toString) becomes the body or the query string; the request goes to
// the player's queue, after the request-policy check when the body's type
// or custom headers need one.
#include "legacy/objects/LegacyClipLoad.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/RequestHeaderText.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/MultipartBodyCheck.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/URLRequest.h"
#include "runtime/gc/SystemAlloc.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns a script object into an outgoing request, or fills one from encoded text. loadVarsNative
// first converts object arguments to text in place, then either decodes or calls transfer, whose
// return value becomes the script's boolean result. transfer builds one URLRequest in steps
// (method, body or query, headers, target, security context) and then either queues it or leaves
// it with a policy check, whose completion passes it to policyCheckDone. True therefore means that
// the request was accepted, not that it was sent or answered.
enum : uint64_t { kLoad = 0, kSend = 1, kSendAndLoad = 2, kDecode = 3 };

enum : int32_t { kMethodLoad = 0, kMethodGet = 1, kMethodPost = 2 };
// The request's flag bits: no window, and the response goes to the target
// object.
constexpr int32_t kNoWindow = 0x40;
constexpr int32_t kToTarget = 0x80;

// Owns one string from valueToNewCString and returns it with systemFree. Copying is deleted
// because two owners would free the same bytes twice. get() gives "" for a null string, so callers
// need no null test, but its pointer dies with the owner.
struct OwnedCString {
    explicit OwnedCString(char* text)
        : bytes(text)
    {
    }
    ~OwnedCString() { VHgc::systemFree(bytes); }
    OwnedCString(const OwnedCString&) = delete;
    OwnedCString& operator=(const OwnedCString&) = delete;
    const char* get() const { return bytes ? bytes : ""; }
    char* bytes;
};

bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(uint8_t(*a)) != std::tolower(uint8_t(*b)))
            return false;
    // The loop ends at the first terminator, so this is true only when both strings end together:
    // "get" matches "GET", "GETS" does not.
    return *a == *b;
}

// "asfunction:" after leading white space, in any case: such a URL runs
// script and is never requested.
bool isScriptURL(const char* url)
{
    while (*url && std::isspace(uint8_t(*url)))
        ++url;
    static constexpr char kScheme[] = "asfunction:";
    // sizeof counts the terminator, so i runs from 0 to 10 over the 11 characters. A shorter URL
    // fails at its own terminator, before anything past its end is read.
    for (size_t i = 0; i + 1 < sizeof kScheme; ++i)
        if (std::tolower(uint8_t(url[i])) != kScheme[i])
            return false;
    return true;
}

// The object's text as the request carries it.
std::string bodyText(CorePlayer* player, ScriptAtom self)
{
    // From version 6 on, a player that uses the code page converts through VexaString; the other
    // cases take the plain C string.
    if (player->currentQMVVersion() >= 6 && player->useCodePage()) {
        VexaString text;
        player->valueToVexaString(self, text);
        const char* chars = text.c_str();
        return chars ? std::string(chars) : std::string();
    }
    OwnedCString text(player->valueToNewCString(self));
    return text.get();
}

// The custom header list (alternating names and values): only string
// pairs are taken.
std::vector<std::pair<std::string, std::string>> customHeaders(CorePlayer* player, LegacyScriptObject* list)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const int32_t length = list->getLength();
    // The index moves by whole pairs, so a skipped pair does not shift the later ones. With 5
    // elements the pairs are (0,1) and (2,3), and the unpaired element 4 is ignored.
    for (int32_t i = 0; i + 1 < length; i += 2) {
        ScriptAtom name = ScriptAtom::undefined();
        ScriptAtom value = ScriptAtom::undefined();
        list->getElementAt(i, &name);
        list->getElementAt(i + 1, &value);
        if (!name.resolved().isText() || !value.resolved().isText())
            continue;
        OwnedCString nameText(player->valueToNewCString(name.resolved()));
        OwnedCString valueText(player->valueToNewCString(value.resolved()));
        pairs.emplace_back(nameText.get(), valueText.get());
    }
    return pairs;
}

// Needs at least one argument, and for kSendAndLoad an object as the second; loadVarsNative checks
// both. A false return leaves nothing queued, and the unique_ptr frees the request.
bool transfer(LegacyNativeCall& call, uint64_t method)
{
    CorePlayer* player = call.player;
    const ScriptAtom self = call.thisValue.resolved();
    auto request = std::make_unique<URLRequest>(player);
    OwnedCString url(player->valueToNewCString(call.arguments[0].resolved()));
    if (isScriptURL(url.get()))
        return false;
    std::string urlText = url.get();
    // POST unless the third argument spells GET in any case, so a missing or unknown method name
    // still posts. For kLoad this value is not used.
    int32_t requestMethod = kMethodPost;
    if (method != kLoad && call.argumentCount >= 3) {
        OwnedCString name(player->valueToNewCString(call.arguments[2].resolved()));
        if (equalsIgnoringCase(name.get(), "GET"))
            requestMethod = kMethodGet;
    }
    bool policy = false;
    std::vector<std::pair<std::string, std::string>> headers;
    if (method != kLoad) {
        // The text is made before contentType and _customHeaders are looked up, so changes its
        // toString makes to them still count for this request.
        const std::string body = bodyText(player, self);
        if (requestMethod == kMethodPost) {
            if (!self.isObject())
                return false;
            LegacyScriptObject* object = self.objectValue();
            request->setData(body.c_str());
            std::string contentType;
            if (LegacyMemberRecord* type = object->findMemberByName("contentType");
                type && type->value.resolved().isText()) {
                OwnedCString text(player->valueToNewCString(type->value.resolved()));
                contentType = text.get();
                // Judged only when contentType holds text; otherwise policy stays false and only
                // custom headers can call for a check.
                policy = isUploadLikePost(contentType.c_str(), body.data(), body.size());
            }
            if (LegacyMemberRecord* list = object->findMemberByName("_customHeaders");
                list && list->value.resolved().isObject())
                headers = customHeaders(player, list->value.resolved().objectValue());
            const RequestHeaderText block = buildRequestHeaderText(contentType, headers, HeaderRefusal::Drop);
            request->setHeaders(block.text.c_str());
        } else if (!body.empty()) {
            // A GET carries the object's text in the URL: "page" with the text "a=1" becomes
            // "page?a=1". Neither contentType nor the header list is read on this path, so a GET
            // goes to the queue without a check.
            urlText += '?';
            urlText += body;
        }
    }
    request->setUrl(urlText.c_str());
    request->method = method == kLoad ? kMethodLoad : requestMethod;
    LegacyScriptObject* target = nullptr;
    if (method == kSendAndLoad) {
        request->flags |= kNoWindow | kToTarget;
        // The answer goes to the object given as the second argument, not to the sender.
        target = call.arguments[1].resolved().objectValue();
    } else if (method == kSend) {
        const ScriptAtom window
            = call.argumentCount >= 2 ? call.arguments[1].resolved() : ScriptAtom::undefined();
        // No window, or an undefined or null one, sends without a window; any other value is used
        // as the window's name.
        if (window.isUndefined() || window.typeCode() == kAtomTypeNull) {
            request->flags |= kNoWindow;
        } else {
            OwnedCString name(player->valueToNewCString(window));
            request->setTarget(name.get());
        }
    } else {
        request->flags = kNoWindow | kToTarget;
        target = self.isObject() ? self.objectValue() : nullptr;
    }
    // The progress members are reset before the request leaves, so script that polls them does not
    // see values of an earlier load. A plain send has no target and skips this.
    if (target) {
        request->setTargetObject(target);
        target->setMemberByName("loaded", ScriptAtom::boolean(false), 3);
        target->setMemberByName("_bytesLoaded", ScriptAtom::integer(0), 3);
        target->setMemberByName("_bytesTotal", ScriptAtom::undefined(), 3);
    }
    SecurityContext* context = player->currentSecurityContext();
    request->setSecurityContext(context);
    // Only the pairs the header block kept count as custom headers.
    std::vector<std::string> names;
    for (const auto& [name, value] : headers)
        if (!isRefusedHeaderName(name))
            names.push_back(name);
    // A list with nothing but refused names counts as no headers, and the request may then be
    // queued at once.
    const bool hasHeaders = !names.empty();
    if (!policy && !hasHeaders) {
        player->queueURLRequest(request.release());
        return true;
    }
    const char* contextUrl = context ? context->getUrl() : "";
    auto check = std::make_unique<UrlStreamSecurity>(context, contextUrl, urlText);
    check->requesterUrl = context ? context->getIdentityUrl() : "";
    // The upper half carries the reasons: an upload-like body sets bit 32 and custom headers set
    // bit 40, while bit 0 is always set. Both together give 0x10100000001.
    check->kindFlags = (uint64_t((hasHeaders ? 1u << 8 : 0u) | (policy ? 1u : 0u)) << 32) | 1;
    check->customHeaders = hasHeaders;
    check->headerNames = std::move(names);
    // The check owns the request until it is answered; a cancelled check
    // frees it unsent.
    std::shared_ptr<URLRequest> held(request.release());
    // The completion holds the request through a shared pointer, so it lives exactly as long as
    // some copy of the completion does.
    check->setCompletion([player, held](UrlStreamSecurity& done, int32_t verdict) {
        policyCheckDone(player, *held, done, verdict);
    });
    player->policyFiles().checkRequestPolicy(std::move(check));
    return true;
}

} // namespace

void loadVarsNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 1) {
        call.result.setBoolean(false);
        return;
    }
    // Objects become text here, once and in place, so that later reads of the arguments all see
    // the same text.
    player->coerceObjectToStringInPlace(call.arguments[0]);
    if (call.methodId == kSend) {
        for (int32_t i = 1; i < call.argumentCount && i < 3; ++i)
            player->coerceObjectToStringInPlace(call.arguments[i]);
    } else if (call.methodId == kSendAndLoad && call.argumentCount >= 3) {
        // The second argument of sendAndLoad is left alone, because it must still be the target
        // object when transfer reads it.
        player->coerceObjectToStringInPlace(call.arguments[2]);
    }
    switch (call.methodId) {
    case kDecode: {
        ScriptAtom self = call.thisValue.resolved();
        // A primitive this value is wrapped in an object; undefined and null are not, and end the
        // decode below.
        if (!self.isObject() && !self.isUndefined() && self.typeCode() != kAtomTypeNull)
            self = player->valueToObject(self);
        LegacyScriptObject* object = self.isObject() ? self.objectValue() : nullptr;
        if (!object || !(object->isUnboundPlainObject() || object->kind() == kKindLoadVars))
            return;
        OwnedCString text(player->valueToNewCString(call.arguments[0].resolved()));
        player->decodeVariables(object, text.get(), player->useCodePage(), player->currentQMVVersion(), true,
            false, nullptr, false);
        return;
    }
    case kSendAndLoad:
        if (call.argumentCount < 2 || !call.arguments[1].resolved().isObject()) {
            call.result.setBoolean(false);
            return;
        }
        [[fallthrough]];
    case kLoad:
    case kSend:
        call.result.setBoolean(transfer(call, call.methodId));
        return;
    default:
        return;
    }
}
