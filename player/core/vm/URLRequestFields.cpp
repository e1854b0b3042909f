// player/core/vm/URLRequestFields.cpp
#include "player/core/vm/URLRequestFields.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestDefaults.h"
#include "gen/platform/URLRequestHeader.h"
#include "net/access/HttpHeaders.h"
#include "net/access/RequestHeaderText.h"
#include "net/access/URLStream.h"
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kHeaderRefused = 2096;
constexpr int32_t kHeadersTooLong = 2145;
constexpr size_t kLongestHeaderText = 8191;

bool isMethod(String* method, const char* upper, const char* lower)
{
    return method && (method->equalsLatin1(upper) || method->equalsLatin1(lower));
}

bool hasData(Atom data)
{
    return data != kUndefinedAtom && !atomIsNull(data);
}

std::string textOfAtom(Toplevel* toplevel, Atom value)
{
    String* text = toplevel->core()->atomToString(value);
    return text ? textOf(text) : std::string();
}

// Each URLRequestHeader element as {name, value}; others are skipped.
std::vector<std::pair<std::string, std::string>> headers(Toplevel* toplevel, ScriptObject* request)
{
    std::vector<std::pair<std::string, std::string>> found;
    ArrayObject* list = platformlib::URLRequestSlotsAccess<>(request).m_requestHeaders();
    if (!list)
        return found;
    ClassClosure* headerClass = platformlib::URLRequestHeader_class(toplevel);
    const uint32_t count = list->getLength();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom item = list->getUintProperty(i);
        if (!atomIsObject(item) || !headerClass->isInstance(item))
            continue;
        platformlib::URLRequestHeaderSlotsAccess<> header(atomPointer<ScriptObject>(item));
        std::string name = header.name() ? textOf(header.name()) : std::string();
        std::string value = header.value() ? textOf(header.value()) : std::string();
        if (name.empty())
            continue;
        if (value.empty())
            value = "\"\"";
        found.emplace_back(std::move(name), std::move(value));
    }
    return found;
}

} // namespace

std::string requestUrlWithQuery(Toplevel* toplevel, ScriptObject* request)
{
    platformlib::URLRequestSlotsAccess<> slots(request);
    if (!slots.m_url())
        static_cast<PlayerToplevel*>(toplevel)->checkNull(nullptr, "url");
    String* redirected = slots.m_redirectedURL();
    std::string url = textOf(redirected && redirected->length() > 0 ? redirected : slots.m_url());
    if (hasData(slots.m_data()) && isMethod(slots.m_method(), "GET", "get")) {
        if (url.find('?') == std::string::npos)
            url += '?';
        url += textOfAtom(toplevel, slots.m_data());
    }
    return url;
}

std::string requestBody(Toplevel* toplevel, ScriptObject* request)
{
    platformlib::URLRequestSlotsAccess<> slots(request);
    const Atom data = slots.m_data();
    // Code holding httpAll sends a body with any method.
    if (!hasData(data) || (!slots.m_httpAll() && !isMethod(slots.m_method(), "POST", "post")))
        return std::string();
    if (atomIsObject(data)) {
        if (auto* bytes = dynamic_cast<ByteArrayObject*>(atomPointer<ScriptObject>(data))) {
            const uint8_t* start = bytes->store().readableBuffer();
            return std::string(reinterpret_cast<const char*>(start), bytes->getLength());
        }
    }
    return textOfAtom(toplevel, data);
}

std::string requestHeaderText(Toplevel* toplevel, ScriptObject* request)
{
    platformlib::URLRequestSlotsAccess<> slots(request);
    String* type = slots.m_contentType();
    // Code holding httpAll is not held to the built-in list of refused
    // names: the request's own shouldFilterHTTPHeader decides (a subclass
    // may refuse), and a filter that throws accepts the header. Names and
    // values are checked all the same.
    HeaderNameFilter filter;
    if (slots.m_httpAll()) {
        filter = [toplevel, request](const std::string& name) {
            TvmCore* core = toplevel->core();
            bool refuse = false;
            runCatchingErrors(core, [&] {
                const Atom answer = callByDispatchId(toplevel, request,
                    platformlib::URLRequestDispatch::shouldFilterHTTPHeader,
                    core->newStringUTF8OrEmpty(name.c_str())->toAtom());
                refuse = core->atomToBoolean(answer);
            });
            return refuse;
        };
    }
    const RequestHeaderText built = buildRequestHeaderText(
        type ? textOf(type) : std::string(), headers(toplevel, request), HeaderRefusal::Stop, filter);
    if (built.refused)
        toplevel->throwArgumentErrorName(kHeaderRefused, built.offending.c_str());
    if (built.text.size() > kLongestHeaderText)
        toplevel->throwArgumentError(kHeadersTooLong);
    return built.text;
}

RequestHeaderBlock requestSimpleHeaderBlock(Toplevel* toplevel, ScriptObject* request)
{
    platformlib::URLRequestSlotsAccess<> slots(request);
    String* type = slots.m_contentType();
    // The simple-header test decides which names may go; a name or value
    // that is no header text at all (a line break, a colon in the name)
    // is still refused, so no line can be slipped in.
    const HeaderNameFilter anyName = [](const std::string&) { return false; };
    const RequestHeaderText built = buildRequestHeaderText(
        type ? textOf(type) : std::string(), headers(toplevel, request), HeaderRefusal::Stop, anyName);
    RequestHeaderBlock block;
    if (built.refused) {
        block.simple = false;
        return block;
    }
    const HttpHeaders lines(built.text.c_str(), HttpHeaders::kContentType);
    block.lines = lines.text();
    block.simple = isSimpleHeaderSet(block.lines.c_str(), &block.multipart);
    if (!block.simple) {
        block.lines.clear();
        block.multipart = false;
    }
    return block;
}

bool parseRequestDigest(const std::string& text, uint8_t out[kRequestDigestSize])
{
    if (text.size() != 2 * kRequestDigestSize)
        return false;
    for (size_t i = 0; i < kRequestDigestSize; ++i) {
        const int high = hexDigitValue(static_cast<unsigned char>(text[2 * i]));
        const int low = hexDigitValue(static_cast<unsigned char>(text[2 * i + 1]));
        if (high < 0 || low < 0)
            return false;
        out[i] = uint8_t(high << 4 | low);
    }
    return true;
}

std::string requestDigestText(const uint8_t digest[kRequestDigestSize])
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < kRequestDigestSize; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0xF];
    }
    return text;
}

std::string resolveForCaller(PlayerToplevel* toplevel, const std::string& text)
{
    PlayerTvmCore* vm = toplevel->playerCore();
    CorePlayer* player = vm ? vm->player() : nullptr;
    SecurityContext* caller = toplevel->currentSecurityContext();
    if (!player || !caller)
        return text;
    const UrlResolution resolved = player->resolveURLForContext(text.c_str(), caller);
    return resolved.isValid() ? resolved.text() : text;
}

LoginCredentials requestLoginCredentials(Toplevel* toplevel, const std::string& resolvedUrl)
{
    LoginCredentials found;
    const UrlResolution url(resolvedUrl.c_str());
    if (!url.isValid() || url.host().empty())
        return found;
    const Atom table
        = platformlib::URLRequestDefaultsClassSlotsAccess<>(platformlib::URLRequestDefaults_class(toplevel))
              .loginCredentials_();
    if (!atomIsObject(table))
        return found;
    int32_t port = url.port();
    if (port < 0)
        port = url.scheme() == "https" ? 443 : url.scheme() == "http" ? 80 : -1;
    TvmCore* core = toplevel->core();
    const std::string withPort = url.host() + ":" + std::to_string(port);
    Atom entry = toplevel->getPublicProperty(
        table, core->internString(core->newStringUTF8OrEmpty(withPort.c_str())));
    if (atomIsNullOrUndefined(entry) && (port == 80 || port == 443))
        entry = toplevel->getPublicProperty(
            table, core->internString(core->newStringUTF8OrEmpty(url.host().c_str())));
    if (!atomIsObject(entry))
        return found;
    const auto field = [&](const char* name) {
        const Atom value = toplevel->getPublicProperty(entry, core->internStringLatin1(name));
        return atomIsNullOrUndefined(value) ? std::string() : textOfAtom(toplevel, value);
    };
    found.user = field("user");
    if (!found.user.empty())
        found.password = field("pw");
    return found;
}

void recordResponseURL(Toplevel* toplevel, ScriptObject* request, const std::string& url)
{
    platformlib::URLRequestSlotsAccess<>(request).setM_responseURL(
        toplevel->core()->newStringUTF8OrEmpty(url.c_str()));
}

void applyRequestOptions(ScriptObject* request, URLStream& stream)
{
    platformlib::URLRequestSlotsAccess<> slots(request);
    if (String* method = slots.m_method())
        stream.methodText = textOf(method);
    if (String* agent = slots.m_userAgent())
        stream.userAgent = textOf(agent);
    stream.options.followRedirects = slots.m_followRedirects();
    stream.options.manageCookies = slots.m_manageCookies();
    stream.options.useCache = slots.m_useCache();
    stream.options.cacheResponse = slots.m_cacheResponse();
    stream.options.authenticate = slots.m_authenticate();
    if (slots.m_idleTimeout() > 0) {
        stream.hasIdleTimeout = true;
        stream.idleTimeout = slots.m_idleTimeout();
    }
}

} // namespace tvmplus
