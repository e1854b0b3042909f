// player/core/vm/PlayerToplevelSandbox.cpp: the SecurityErrors of sandbox
// verdicts, and the toplevel's clock.
#include "net/access/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/gc/platform/WallClock.h"
#include "runtime/vm/core/String.h"

#include <string>

namespace tvmplus {

namespace {

// Turns a numbered sandbox verdict into the SecurityError script sees, and reads the toplevel's
// clock. The throwing method first makes VM strings of the API name, the caller's URL and the
// target URL, then picks the error id and the argument order that its message needs. The blocked
// port case also parses the target for its port and scheme.
constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError

// The scheme of a blocked port's message.
const char* portSchemeName(const char* url)
{
    // The result is one of four literals and not the parsed text, because parsed is destroyed on
    // return and a pointer into it would dangle.
    const UrlResolution parsed(url);
    const std::string& scheme = parsed.scheme();
    if (scheme == "http" || scheme == "https" || scheme == "ftp")
        return scheme == "http" ? "http" : (scheme == "https" ? "https" : "ftp");
    return "<unknown>";
}

} // namespace

int32_t PlayerToplevel::elapsedMillis() const
{
    return millisSinceCreation(uint64_t(currentTimeMillis()));
}

void PlayerToplevel::throwSandboxViolation(
    int32_t kind, const char* api, const char* callerUrl, const char* url)
{
    TvmCore* core = this->core();
    // A null argument becomes an empty string, so a message can be built without it.
    auto text = [core](const char* value) { return core->newStringUTF8OrEmpty(value ? value : ""); };
    String* apiText = text(api);
    String* caller = text(callerUrl);
    String* target = text(url);
    // No case ends in a break: each relies on raiseBuiltinError not returning. A kind without a
    // case of its own raises 2193.
    switch (kind) {
    case 3:
        raiseBuiltinError(kSecurityErrorClass, 2122, apiText, caller, target);
    case 4:
        raiseBuiltinError(kSecurityErrorClass, 2123, apiText, caller, target);
    case 5:
        raiseBuiltinError(kSecurityErrorClass, 2148, caller, target);
    case 6:
        raiseBuiltinError(kSecurityErrorClass, 2028, caller, target);
    case 7:
        raiseBuiltinError(kSecurityErrorClass, 2147, target);
    case 8: {
        CorePlayer* player = playerCore()->player();
        raiseBuiltinError(
            kSecurityErrorClass, 2146, caller, apiText, text(player ? player->networkingModeName() : "all"));
    }
    case 9: {
        const UrlResolution parsed(url);
        raiseBuiltinError(
            kSecurityErrorClass, 2156, core->internInt(parsed.port()), text(portSchemeName(url)), caller);
    }
    case 10:
        raiseBuiltinError(kSecurityErrorClass, 2169, apiText, target, caller);
    case 11:
        raiseBuiltinError(kSecurityErrorClass, 2176);
    default:
        raiseBuiltinError(kSecurityErrorClass, 2193, apiText, caller, target);
    }
}

} // namespace tvmplus
