// player/movie/natives/URLRequestBodies.cpp: URLRequest (what a script asks
// to load, its method and digest checks, the privileged options and the
// URL built from another request's response) and URLRequestDefaults (the
// defaults new requests copy and the player's login credentials by host).
#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/Capabilities.h"
#include "gen/platform/URLRequest.h"
#include "gen/platform/URLRequestDefaults.h"
#include "gen/platform/URLRequestHeader.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/CapabilitiesClass.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/URLRequestFields.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <cctype>
#include <cstdio>

namespace tvmplus {

namespace urlrequestbodies {

using RequestSlots = platformlib::URLRequestSlotsAccess<>;
using DefaultsSlots = platformlib::URLRequestDefaultsClassSlotsAccess<>;

constexpr int32_t kInvalidParam = 2004;
constexpr int32_t kOutOfRange = 2006;
constexpr int32_t kNotAccepted = 2008;
constexpr int32_t kInvalidDigest = 2034;
constexpr int32_t kIncorrectSequence = 2037;
constexpr int32_t kApplicationOnly = 3205;
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError

PlayerToplevel* playerToplevel(MethodEnv* env)
{
    return static_cast<PlayerToplevel*>(env->toplevel());
}

// A method token: one or more of the characters "!#$%&*+-." , digits,
// upper-case letters and "^" to "z".
bool isMethodToken(const String* value)
{
    if (!value)
        return true; // the native check names the null
    const std::string text = textOf(value);
    if (text.empty())
        return false;
    for (const unsigned char c : text) {
        const bool ok = c == 0x21 || (c >= 0x23 && c <= 0x26) || c == 0x2A || c == 0x2B || c == 0x2D
            || c == 0x2E || (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5A) || (c >= 0x5E && c <= 0x7A);
        if (!ok)
            return false;
    }
    return true;
}

// The privileged options are for code holding "httpAll" only.
void requireHttpAll(MethodEnv* env, ScriptObject* self)
{
    if (!RequestSlots(self).m_httpAll())
        env->toplevel()->raiseBuiltinError(kSecurityErrorClass, kApplicationOnly);
}

// Whether the calling code holds the "httpAll" application privilege. The
// runtime's policy answers; without a policy or calling code to ask about
// nothing grants it (the policy check itself lets such a request pass).
bool callerHoldsHttpAll(BodyScope& s)
{
    PlayerTvmCore* vm = playerToplevel(s.env())->playerCore();
    if (!vm || !vm->runtimeServices() || !vm->currentCodeContext())
        return false;
    const Atom caught = s.tryCatch([&] { vm->enforceRequestPolicy(s.atom("httpAll")); });
    return caught == kUndefinedAtom;
}

// URLRequestDefaults is for application-sandbox code only.
void requireApplicationSandbox(MethodEnv* env)
{
    SecurityContext* caller = playerToplevel(env)->currentSecurityContext();
    if (!caller || !caller->isApplicationSandbox())
        env->toplevel()->raiseBuiltinError(kSecurityErrorClass, kApplicationOnly);
}

String* newText(MethodEnv* env, const std::string& text)
{
    return env->toplevel()->core()->newStringUTF8OrEmpty(text.c_str());
}

// The scheme and host of an absolute URL ("http://h:80"), without a path.
std::string schemeAndHost(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t path = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, path);
}

// The part of an absolute URL after its host: path, query and fragment.
std::string pathPart(const std::string& url)
{
    const std::string host = schemeAndHost(url);
    return host.empty() ? url : url.substr(host.size());
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string redirectedText(const std::string& source, const std::string& own, bool wholeURL)
{
    if (wholeURL) {
        const size_t end = source.find_first_of("?#");
        const size_t slash = source.rfind('/', end == std::string::npos ? std::string::npos : end);
        std::string head = slash == std::string::npos ? source : source.substr(0, slash);
        const size_t ownSlash = own.rfind('/');
        return head + (ownSlash == std::string::npos ? "/" + own : own.substr(ownSlash));
    }
    const bool sourceHttp = startsWith(source, "http://");
    const bool ownHttp = startsWith(own, "http://");
    std::string head;
    if (sourceHttp == ownHttp) {
        head = schemeAndHost(source);
    } else {
        const std::string sourceHost = schemeAndHost(source);
        const size_t scheme = sourceHost.find("://");
        head = (ownHttp ? "http://" : "https://")
            + (scheme == std::string::npos ? sourceHost : sourceHost.substr(scheme + 3));
    }
    if (!head.empty() && head.back() == '/')
        head.pop_back();
    return head + pathPart(own);
}

const char* const kUserAgentFormat
    = "Mozilla/5.0 (iOS; U; %s) AppleWebKit/533.19.4 (KHTML, like Gecko) KorvathZarn/32.0";

String* defaultUserAgent(MethodEnv* env)
{
    Toplevel* top = env->toplevel();
    std::string language = "en";
    auto* capabilities = static_cast<CapabilitiesClass*>(platformlib::Capabilities_class(top));
    if (ArrayObject* languages = capabilities ? capabilities->getLanguages() : nullptr;
        languages && languages->getLength() > 0) {
        if (String* first = top->core()->atomToString(languages->getUintProperty(0)))
            language = textOf(first);
    }
    char text[256];
    std::snprintf(text, sizeof text, kUserAgentFormat, language.c_str());
    return newText(env, text);
}

} // namespace urlrequestbodies

using namespace urlrequestbodies;

// --- URLRequest ---------------------------------------------------------------------

void URLRequest_construct(ScriptObject* self, String* p_url, MethodEnv* env)
{
    BodyScope s(env);
    ClassClosure* defaultsClass = platformlib::URLRequestDefaults_class(s.toplevel());
    DefaultsSlots defaults(defaultsClass);
    RequestSlots request(self);
    request.setM_method(s.core()->internStringLatin1("GET"));
    request.setM_followRedirects(defaults.followRedirects_());
    request.setM_manageCookies(defaults.manageCookies_());
    request.setM_authenticate(defaults.authenticate_());
    request.setM_useCache(defaults.useCache_());
    request.setM_cacheResponse(defaults.cacheResponse_());
    request.setM_idleTimeout(defaults.idleTimeout_());
    request.setM_userAgent(defaults.userAgent_() ? defaults.userAgent_() : defaults.defaultUserAgent_());
    request.setM_httpAll(callerHoldsHttpAll(s));
    const Atom me = self->toAtom();
    if (p_url)
        s.set(me, "url", p_url);
    s.set(me, "requestHeaders", arrayClassOf(s.toplevel())->newArray(0)->toAtom());
}

void URLRequest_set_method(ScriptObject* self, String* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    if (!isMethodToken(p_value))
        env->toplevel()->throwArgumentError(kInvalidParam);
    URLRequest_setMethod(self, p_value, env);
}

void URLRequest_setMethod(ScriptObject* self, String* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    PlayerToplevel* top = playerToplevel(env);
    top->checkNull(p_value, "method");
    String* method = top->core()->internString(p_value);
    RequestSlots request(self);
    const bool listed = method->equalsLatin1("get") || method->equalsLatin1("GET")
        || method->equalsLatin1("post") || method->equalsLatin1("POST");
    if (!listed && !request.m_httpAll())
        top->throwArgumentErrorName(kNotAccepted, "method");
    request.setM_method(method);
}

void URLRequest_set_requestHeaders(ScriptObject* self, ArrayObject* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    if (!p_value) {
        RequestSlots(self).setM_requestHeaders(nullptr);
        return;
    }
    ArrayObject* kept = arrayClassOf(env->toplevel())->newArray(0);
    const uint32_t count = p_value->getLength();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom item = p_value->getUintProperty(i);
        if (URLRequest_filterRequestHeaders(self, item, int32_t(i), p_value, env))
            kept->push(item);
    }
    RequestSlots(self).setM_requestHeaders(kept);
}

bool URLRequest_filterRequestHeaders(ScriptObject* self, Atom p_item, int32_t, ArrayObject*, MethodEnv* env)
{
    BodyScope s(env);
    ClassClosure* headerClass = platformlib::URLRequestHeader_class(s.toplevel());
    if (!atomIsObject(p_item) || !headerClass->isInstance(p_item))
        return true;
    platformlib::URLRequestHeaderSlotsAccess<> header(atomPointer<ScriptObject>(p_item));
    std::string name = header.name() ? textOf(header.name()) : std::string();
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name != "user-agent")
        return true;
    String* value = s.core()->atomToString(s.atom(header.value()));
    // Code without httpAll keeps the header; the load then refuses it.
    const Atom caught = s.tryCatch([&] { s.set(self->toAtom(), "userAgent", value); });
    return caught != kUndefinedAtom;
}

bool URLRequest_shouldFilterHTTPHeader(ScriptObject*, String*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return false;
}

String* URLRequest_get_digest(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return RequestSlots(self).m_digest();
}

void URLRequest_set_digest(ScriptObject* self, String* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    RequestSlots request(self);
    if (!p_value) {
        request.setM_digest(nullptr);
        return;
    }
    uint8_t bytes[kRequestDigestSize];
    if (!parseRequestDigest(textOf(p_value), bytes))
        env->toplevel()->throwArgumentError(kInvalidDigest);
    // Kept as the getter gives it: upper-case hexadecimal.
    request.setM_digest(newText(env, requestDigestText(bytes)));
}

void URLRequest_useRedirectedURL(ScriptObject* self, ScriptObject* p_sourceRequest, bool p_wholeURL,
    Atom p_pattern, Atom p_replace, MethodEnv* env)
{
    BodyScope s(env);
    PlayerToplevel* top = playerToplevel(env);
    RequestSlots request(self);
    top->checkNull(request.m_url(), "url");
    if (!p_sourceRequest) {
        request.setM_redirectedURL(nullptr);
        return;
    }
    String* response = RequestSlots(p_sourceRequest).m_responseURL();
    if (!response || response->length() == 0)
        top->throwError(kIncorrectSequence);
    const std::string source = resolveForCaller(top, textOf(response));
    const std::string own = resolveForCaller(top, textOf(request.m_url()));
    Atom result = newText(env, redirectedText(source, own, p_wholeURL))->toAtom();
    if (!atomIsNullOrUndefined(p_pattern) && !atomIsNullOrUndefined(p_replace))
        result = s.call(result, "replace", { p_pattern, p_replace });
    request.setM_redirectedURL(s.core()->atomToString(result));
}

bool URLRequest_get_followRedirects(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    return RequestSlots(self).m_followRedirects();
}

void URLRequest_set_followRedirects(ScriptObject* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    RequestSlots(self).setM_followRedirects(p_value);
}

String* URLRequest_get_userAgent(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    return RequestSlots(self).m_userAgent();
}

void URLRequest_set_userAgent(ScriptObject* self, String* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    RequestSlots(self).setM_userAgent(p_value ? p_value : defaultUserAgent(env));
}

bool URLRequest_get_useCache(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    return RequestSlots(self).m_useCache();
}

void URLRequest_set_useCache(ScriptObject* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    RequestSlots(self).setM_useCache(p_value);
}

bool URLRequest_get_cacheResponse(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    return RequestSlots(self).m_cacheResponse();
}

void URLRequest_set_cacheResponse(ScriptObject* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    RequestSlots(self).setM_cacheResponse(p_value);
}

bool URLRequest_get_manageCookies(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    return RequestSlots(self).m_manageCookies();
}

void URLRequest_set_manageCookies(ScriptObject* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    RequestSlots(self).setM_manageCookies(p_value);
}

bool URLRequest_get_authenticate(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    return RequestSlots(self).m_authenticate();
}

void URLRequest_set_authenticate(ScriptObject* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    RequestSlots(self).setM_authenticate(p_value);
}

double URLRequest_get_idleTimeout(ScriptObject* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireHttpAll(env, self);
    return RequestSlots(self).m_idleTimeout();
}

void URLRequest_set_idleTimeout(ScriptObject* self, double p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    if (p_value < 0)
        env->toplevel()->throwRangeError(kOutOfRange);
    requireHttpAll(env, self);
    RequestSlots(self).setM_idleTimeout(p_value);
}

// --- URLRequestDefaults -------------------------------------------------------------

void URLRequestDefaults_cinit(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    DefaultsSlots defaults(self);
    defaults.setLoginCredentials_(URLRequestDefaults_initLoginCredentials(self, env));
    defaults.setDefaultUserAgent_(URLRequestDefaults_initUA(self, env));
}

Atom URLRequestDefaults_initLoginCredentials(ClassClosure*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    // The table the player's loads look their hosts up in: one per class of
    // URLRequestDefaults, so one for the player's content.
    return ObjectCreators::current()->newObject(env->toplevel())->toAtom();
}

String* URLRequestDefaults_initUA(ClassClosure*, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    return defaultUserAgent(env);
}

bool URLRequestDefaults_get_followRedirects(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    return DefaultsSlots(self).followRedirects_();
}

void URLRequestDefaults_set_followRedirects(ClassClosure* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    DefaultsSlots(self).setFollowRedirects_(p_value);
}

bool URLRequestDefaults_get_manageCookies(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    return DefaultsSlots(self).manageCookies_();
}

void URLRequestDefaults_set_manageCookies(ClassClosure* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    DefaultsSlots(self).setManageCookies_(p_value);
}

bool URLRequestDefaults_get_authenticate(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    return DefaultsSlots(self).authenticate_();
}

void URLRequestDefaults_set_authenticate(ClassClosure* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    DefaultsSlots(self).setAuthenticate_(p_value);
}

bool URLRequestDefaults_get_useCache(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    return DefaultsSlots(self).useCache_();
}

void URLRequestDefaults_set_useCache(ClassClosure* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    DefaultsSlots(self).setUseCache_(p_value);
}

bool URLRequestDefaults_get_cacheResponse(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    return DefaultsSlots(self).cacheResponse_();
}

void URLRequestDefaults_set_cacheResponse(ClassClosure* self, bool p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    DefaultsSlots(self).setCacheResponse_(p_value);
}

double URLRequestDefaults_get_idleTimeout(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    return DefaultsSlots(self).idleTimeout_();
}

void URLRequestDefaults_set_idleTimeout(ClassClosure* self, double p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    if (p_value < 0)
        env->toplevel()->throwRangeError(kOutOfRange);
    DefaultsSlots(self).setIdleTimeout_(p_value);
}

String* URLRequestDefaults_get_userAgent(ClassClosure* self, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    DefaultsSlots defaults(self);
    String* own = defaults.userAgent_();
    return own && own->length() > 0 ? own : defaults.defaultUserAgent_();
}

void URLRequestDefaults_set_userAgent(ClassClosure* self, String* p_value, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    requireApplicationSandbox(env);
    DefaultsSlots(self).setUserAgent_(p_value);
}

void URLRequestDefaults_setLoginCredentialsForHost(
    ClassClosure* self, String* p_hostname, String* p_user, String* p_password, MethodEnv* env)
{
    BodyScope s(env);
    requireApplicationSandbox(env);
    const Atom table = DefaultsSlots(self).loginCredentials_();
    if (atomIsNullOrUndefined(table))
        s.toplevel()->throwTypeError(1009);
    ScriptObject* entry = ObjectCreators::current()->newObject(s.toplevel());
    s.set(entry->toAtom(), "user", p_user);
    s.set(entry->toAtom(), "pw", p_password);
    const Atom key = p_hostname ? p_hostname->toAtom() : s.atom("null");
    s.toplevel()->setPublicProperty(
        table, s.core()->internString(s.core()->atomToString(key)), entry->toAtom());
}

} // namespace tvmplus
