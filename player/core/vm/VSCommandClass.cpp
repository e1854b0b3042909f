// player/core/vm/VSCommandClass.cpp
#include "player/core/vm/VSCommandClass.h"

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/URLRequest.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <string>

namespace tvmplus {

namespace {

constexpr uint32_t kSecurityErrorClass = 22; // builtin SecurityError
constexpr int32_t kHostCommandRefused = 2149;
constexpr int kScriptURLPurpose = 0;

// Commands every content may send, whatever its access to the host.
constexpr const char* kOpenCommands[] = { "allowscale", "exec", "quit", "fullscreen", "trapAllKeys" };

bool isOpenCommand(const std::string& command)
{
    for (const char* open : kOpenCommands)
        if (command == open)
            return true;
    return false;
}

} // namespace

void VSCommandClass::_vscommand(String* command, String* args)
{
    auto* caller = static_cast<PlayerToplevel*>(toplevel());
    caller->checkNull(command, "command");
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    if (!player)
        return;
    SecurityContext* context = caller->currentSecurityContext();
    // Whole, so that a NUL inside the command makes no open command of it.
    const StringUtf8Copy copy(command);
    const std::string name(copy.c_str(), size_t(copy.length()));
    if (!isOpenCommand(name) && !player->canScriptHost(context, kScriptURLPurpose)) {
        const ScriptPlayer* root = player->rootMovie();
        const char* movieUrl = root && !root->url().empty() ? root->url().c_str() : "<unknown>";
        caller->raiseBuiltinError(kSecurityErrorClass, kHostCommandRefused,
            core()->newStringUTF8OrEmpty(context->getUrl()), core()->newStringUTF8OrEmpty(movieUrl),
            core()->newStringUTF8OrEmpty(player->scriptAccessModeName()));
    }
    auto* request = new URLRequest(player);
    request->setUrl(("VSCommand:" + name).c_str());
    request->setTarget(args ? StringUtf8Copy(args).c_str() : nullptr);
    request->setSecurityContext(context);
    request->privileged = player->isPrivilegedContext(context);
    request->hostCommand = true;
    player->queueURLRequest(request);
}

} // namespace tvmplus
