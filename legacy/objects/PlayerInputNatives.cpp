// legacy/objects/PlayerInputNatives.cpp: the keyboard (800) and pointer (5)
// classes of older content, the update-after-event request (9) and the
// constructor-call test (2). They read and set player state only.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/input/VexaKey.h"

namespace {

// The character a special key stands for; 0 for keys that have none.
int32_t specialKeyAscii(int32_t code)
{
    switch (code) {
    case VexaKey::kTab:
        return 9;
    case VexaKey::kEscape:
        return 27;
    case VexaKey::kSpace:
        return 32;
    case VexaKey::kDelete:
        return 127;
    case VexaKey::kBackspace:
        return 8;
    case VexaKey::kEnter:
        return 13;
    default:
        return 0;
    }
}

} // namespace

void keyNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    int32_t code = 0;
    if (call.argumentCount >= 1) {
        call.arguments[0].setNumber(player, player->valueToNumber(call.arguments[0], false));
        code = player->valueToInteger(call.arguments[0]);
    }
    VexaKey& key = player->currentKey();
    // The key belongs to the movie whose field had the focus: other content
    // learns nothing of it.
    bool allowed = true;
    if (key.securityContext) {
        const SecurityContext* caller = player->currentSecurityContext();
        allowed = caller && caller->canAccess(key.securityContext);
    }
    switch (call.methodId) {
    case 0:
        call.result = ScriptAtom::integer(!allowed ? 0
                : key.isSpecial                    ? specialKeyAscii(key.code)
                                                   : key.code);
        break;
    case 1:
        call.result = ScriptAtom::integer(allowed ? key.keyCode() : 0);
        break;
    case 2:
        call.result = ScriptAtom::boolean(allowed && player->isKeyDown(code));
        break;
    case 3:
        call.result = ScriptAtom::boolean(allowed && player->isKeyToggled(code));
        break;
    case 4:
        call.result = ScriptAtom::boolean(allowed);
        break;
    default:
        break;
    }
}

void mouseNative(LegacyNativeCall& call)
{
    if (call.methodId != 0 && call.methodId != 1)
        return;
    const bool wasVisible = call.player->showMouse(call.methodId == 0);
    call.result = ScriptAtom::integer(wasVisible ? 1 : 0);
}

void updateAfterEventNative(LegacyNativeCall& call)
{
    call.player->setRenderAfterEvent(true);
}

void constructorCallNative(LegacyNativeCall& call)
{
    const ActionContext* context = call.player->currentActionContext();
    call.result = ScriptAtom::boolean(context && context->callState == 2);
}
