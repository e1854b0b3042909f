// player/core/vm/SystemClassesBodies.cpp: the script halves of the system
// classes: the package function vscommand, System.totalMemory,
// Security.sandboxType and the PermissionError class.
#include "gen/platform/PermissionError.h"
#include "gen/platform/PlatformScripts.h"
#include "gen/platform/Security.h"
#include "gen/platform/System.h"
#include "gen/platform/VSCommand.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlText.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/security/SandboxTypes.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/SystemClass.h"
#include "player/core/vm/VSCommandClass.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstring>
#include <string>
#include <vector>

namespace tvmplus {

void SystemClasses_vscommand(Atom, String* p_command, String* p_args, MethodEnv* env)
{
    // The class object comes from the toplevel of the calling environment; its native half does
    // the work.
    auto* toplevel = static_cast<PlayerToplevel*>(env->toplevel());
    static_cast<VSCommandClass*>(toplevel->platformClass(platformlib::classes::VSCommand))
        ->_vscommand(p_command, p_args);
}

uint32_t System_get_totalMemory(SystemClass* self, MethodEnv*)
{
    // The script property is a 32-bit uint, so a heap of 4 GiB or more doesn't fit in it;
    // getTotalMemoryNumber carries the whole figure as a double.
    return doubleToUint32(self->getTotalMemoryNumber());
}

String* Security_get_sandboxType(ClassClosure*, MethodEnv* env)
{
    // This getter doesn't go through securityCaller: code without a security context, or with a
    // sandbox type that has no name, gets null and not error 2000.
    SecurityContext* caller = static_cast<PlayerToplevel*>(env->toplevel())->currentSecurityContext();
    const char* name = caller ? sandboxTypeName(caller->sandboxType()) : nullptr;
    return name ? env->toplevel()->core()->newStringLatin1(name) : nullptr;
}

namespace {

// The same class index as kSecurityErrorClass in SystemClass.cpp; the two must change together.
constexpr uint32_t kSecurityRefusalClass = 22; // builtin SecurityError
constexpr int32_t kSecurityNoSecurityContext = 2000;
constexpr int32_t kSecurityTooFewArguments = 2001;
constexpr int32_t kSecurityNulInDomain = 2052;
constexpr int32_t kSecurityExactSettingsUsed = 2054;
constexpr int32_t kSecurityTVM1SwitchRefused = 2110;
constexpr int32_t kSecurityApplicationSandboxRefused = 3207;

// The result is never null, because the raise leaves by exception; callers therefore use it
// untested.
SecurityContext* securityCaller(MethodEnv* env)
{
    SecurityContext* caller = static_cast<PlayerToplevel*>(env->toplevel())->currentSecurityContext();
    if (!caller)
        env->toplevel()->raiseBuiltinError(kSecurityRefusalClass, kSecurityNoSecurityContext);
    return caller;
}

// Unlike securityCaller's result this one can be null, so a caller must test it before using the
// player.
CorePlayer* securityPlayer(MethodEnv* env)
{
    return PlayerTvmCore::of(env->toplevel()->core())->player();
}

// The text of an allow-list entry: a bare host or address becomes an
// http URL.
UrlResolution allowListURL(std::string text)
{
    hostToHttpURL(text);
    return UrlResolution(text.c_str());
}

// allowDomain (insecure false) and allowInsecureDomain (true).
void allowDomainsFor(const Atom* argv, uint32_t argc, bool insecure, MethodEnv* env)
{
    Toplevel* toplevel = env->toplevel();
    SecurityContext* caller = securityCaller(env);
    // The sandbox refusal comes before the argument count, so application content that passes no
    // arguments gets 3207 and not 2001.
    if (caller->sandboxType() == int32_t(kSandboxApplication))
        toplevel->raiseBuiltinError(kSecurityRefusalClass, kSecurityApplicationSandboxRefused);
    SecurityContextScope scope(securityPlayer(env), caller);
    TvmCore* core = toplevel->core();
    if (argc < 1)
        toplevel->throwArgumentError(
            kSecurityTooFewArguments, core->internInt(int32_t(argc)), core->internInt(1));
    // All arguments are converted and checked before the first one is applied: if the third of
    // three is refused, the first two have granted nothing. Converting an object can run its
    // script toString, which may throw as well.
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < argc; ++i) {
        String* text = core->atomToString(argv[i]);
        StringUtf8Copy utf8(text);
        // A String that stops at a NUL before its length names no domain.
        if (!insecure && std::strlen(utf8.c_str()) != size_t(utf8.length()))
            toplevel->raiseBuiltinError(kSecurityRefusalClass, kSecurityNulInDomain);
        texts.emplace_back(utf8.c_str(), size_t(utf8.length()));
    }
    // Without this record nothing is granted and no error is raised, though the arguments have
    // been checked by then.
    SecurityDomainRecord* exact = caller->domainRecord(2);
    if (!exact)
        return;
    // Content below version 7 gets the insecure grant from plain allowDomain too, unless
    // isTrusted() holds for its exact record. So version 6 can yield true where version 7 yields
    // just what insecure says.
    const bool allowsInsecure = insecure || (!exact->isTrusted() && caller->qmvVersion() < 7);
    // The wildcard has to be matched as raw text, before allowListURL treats the entry as a host.
    for (const std::string& text : texts) {
        if (text == "*") {
            caller->addAnyDomain(allowsInsecure);
            continue;
        }
        const UrlResolution url = allowListURL(text);
        // From version 8 on the context itself takes the grant; for version 7 and below it is
        // written straight into the domain records.
        if (caller->qmvVersion() >= 8) {
            caller->addAllowedDomain(url, allowsInsecure);
            continue;
        }
        exact->addAllowedDomain(url, allowsInsecure);
        // Both lookups can yield the same record, and then the entry must not be added a second
        // time.
        if (SecurityDomainRecord* superdomain = caller->domainRecord(1); superdomain && superdomain != exact)
            superdomain->addAllowedDomain(url, allowsInsecure);
    }
}

} // namespace

void Security_allowDomain(ClassClosure*, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    allowDomainsFor(argv, argc, false, env);
}

void Security_allowInsecureDomain(ClassClosure*, const Atom* argv, uint32_t argc, MethodEnv* env)
{
    allowDomainsFor(argv, argc, true, env);
}

void Security_loadPolicyFile(ClassClosure*, String* p_url, MethodEnv* env)
{
    SecurityContext* caller = securityCaller(env);
    CorePlayer* player = securityPlayer(env);
    SecurityContextScope scope(player, caller);
    if (!p_url)
        env->toplevel()->throwNullParameterError("url");
    StringUtf8Copy utf8(p_url);
    // A null url is an error, but an empty one is ignored; it has to return before hostToHttpURL
    // gets to work on it.
    std::string text(utf8.c_str(), size_t(utf8.length()));
    if (text.empty())
        return;
    hostToHttpURL(text);
    // With no player or no policy file manager the request is dropped without an error. The caller
    // is passed along as the context the file is loaded for.
    if (PolicyFileManager* files = player ? player->policyFiles().policyFileManager() : nullptr)
        files->loadPolicyFile(text, caller);
}

bool Security_get_exactSettings(ClassClosure*, MethodEnv* env)
{
    return securityCaller(env)->exactSettings();
}

void Security_set_exactSettings(ClassClosure*, bool p_value, MethodEnv* env)
{
    // Writing is possible only until the setting has been used: once exactSettingsUsed() holds,
    // even storing the same value again raises 2054.
    SecurityContext* caller = securityCaller(env);
    if (caller->exactSettingsUsed())
        env->toplevel()->raiseBuiltinError(kSecurityRefusalClass, kSecurityExactSettingsUsed);
    caller->setExactSettings(p_value);
}

bool Security_get_disableTVM1Loading(ClassClosure*, MethodEnv* env)
{
    CorePlayer* player = securityPlayer(env);
    if (!player)
        return false;
    // A nonzero configuration outranks what script has set: 1 answers true, every other nonzero
    // value false. Only with 0 does the player's own switch count.
    if (player->tvm1LoadingConfig() != 0)
        return player->tvm1LoadingConfig() == 1;
    return player->disableTVM1Loading();
}

void Security_set_disableTVM1Loading(ClassClosure*, bool p_value, MethodEnv* env)
{
    SecurityContext* caller = securityCaller(env);
    CorePlayer* player = securityPlayer(env);
    // A missing player or root movie leaves owner null and ends in the same error 2110 as a
    // refusal. That test also guarantees that player isn't null when the value is stored.
    ScriptPlayer* root = player ? player->rootMovie() : nullptr;
    SecurityContext* owner = root ? root->securityContext() : nullptr;
    if (!owner || !caller->canAccessStage(owner) || !owner->runsTX3())
        env->toplevel()->raiseBuiltinError(kSecurityRefusalClass, kSecurityTVM1SwitchRefused);
    // Under a nonzero tvm1LoadingConfig() the value is stored, but the getter goes on answering
    // from the configuration.
    player->setDisableTVM1Loading(p_value);
}

String* Security_get_pageDomain(ClassClosure*, MethodEnv* env)
{
    SecurityContext* caller = securityCaller(env);
    CorePlayer* player = securityPlayer(env);
    if (!player)
        return nullptr;
    SecurityContextScope scope(player, caller);
    // A player no page hosts has no page URL to reduce.
    SecurityContext* page = nullptr;
    // A nonzero result and a page left null are treated alike: script gets null, not an error.
    if (player->securityContextForURL(&page, false) != 0 || !page)
        return nullptr;
    // A secure page is not told to plain content, nor the reverse.
    if (urltext::hasPrefix(page->getUrl(), "https:") != urltext::hasPrefix(caller->getUrl(), "https:"))
        return nullptr;
    // What script receives is the text of the page's root URL, not the page's full URL.
    UrlResolution origin;
    if (!UrlResolution(page->getUrl(), nullptr, false).getRootURL(origin))
        return nullptr;
    return env->toplevel()->core()->newStringUTF8OrEmpty(origin.text().c_str());
}

void Security_showSettings(ClassClosure*, String*, MethodEnv*)
{
}

void PermissionError_construct(ErrorObject* self, String* p_message, Atom p_id, MethodEnv*)
{
    // The id is converted before anything is stored, so if the conversion throws, initialise
    // hasn't been called.
    const int32_t id = self->core()->atomToInt32(p_id);
    self->initialise(p_message ? p_message->toAtom() : kNullStringAtom, intToAtom(id),
        self->toplevel()->builtinClass(kClassError));
}

// "PermissionError: '" + message + "'"
String* PermissionError_toString(ErrorObject* self, MethodEnv*)
{
    // The message is read at each call, so a message changed after construction shows up in the
    // text.
    TvmCore* core = self->core();
    String* text = core->concatStrings(
        core->newStringLatin1("PermissionError: '"), core->atomToString(self->message()));
    return core->concatStrings(text, core->newStringLatin1("'"));
}

} // namespace tvmplus
