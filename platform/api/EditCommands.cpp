// platform/api/EditCommands.cpp
#include "platform/api/EditCommands.h"

#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "player/display/EditCommandHooks.h"
#include "player/input/VexaKey.h"
#include "player/input/View.h"

namespace editcommands {

namespace {

int g_lastCommand = 0;

void run(CorePlayer* player, int code)
{
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    tvmplus::PlayerTvmCore* core = binding ? tvmplus::PlayerTvmCore::of(binding->vmCore()) : nullptr;
    if (!core || !core->isMainPlayer())
        return;
    g_lastCommand = code;
    // The command is a special key without modifiers through the key
    // dispatch of the player's window, which hands it to the focused text
    // field.
    if (DisplayList* list = player->mainDisplayList())
        list->view().onKeyPress(VexaKey::special(code), true, nullptr);
}

bool clipboardHasText()
{
    return false;
}

} // namespace

void install()
{
    static const EditCommandHooks hooks { run, clipboardHasText };
    setEditCommandHooks(&hooks);
}

int lastCommand()
{
    return g_lastCommand;
}

} // namespace editcommands
