// player/input/ViewStageChanges.cpp: full screen, the device's turns, and
// the GPU renderer every input entry makes current.
#include "legacy/objects/ScriptAtom.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayContextEntry.h"
#include "player/input/InputScriptHooks.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"

#include <cstring>

void View::makeRendererCurrent() const
{
    // Script run for the input may draw on the GPU: its renderer must be the
    // thread's before it does.
    if (m_context && entry().makeRendererCurrent)
        entry().makeRendererCurrent(m_context);
}

void View::setFullScreen(bool on, bool interactive)
{
    m_fullScreenChanging = true;
    m_client->fullScreenInteractive = interactive;
    m_client->setFullScreen(on);
    m_fullScreenChanging = false;
}

void View::onFullScreen(bool fullScreen, bool interactive)
{
    enterPlayer(m_player, [&] {
        if (InputScriptHooks* hooks = m_player->inputScriptHooks())
            hooks->dispatchFullScreenEvent(fullScreen, interactive);
        const ScriptAtom state = ScriptAtom::boolean(fullScreen);
        m_player->broadcastToGlobal("Stage", "onFullScreen", &state, 1, false, false, nullptr);
    });
}

bool View::onOrientationChanging(const char* before, const char* after)
{
    bool prevented = false;
    enterPlayer(m_player, [&] {
        if (InputScriptHooks* hooks = m_player->inputScriptHooks())
            prevented = hooks->dispatchStageOrientationEvent("orientationChanging", true, before, after);
    });
    return prevented;
}

void View::onOrientationChange(const char* before, const char* after)
{
    enterPlayer(m_player, [&] {
        if (InputScriptHooks* hooks = m_player->inputScriptHooks())
            hooks->dispatchStageOrientationEvent("orientationChange", false, before, after);
    });
}

int32_t View::aspectRatioNamed(const char* name)
{
    if (name && std::strcmp(name, "landscape") == 0)
        return kAspectLandscape;
    if (name && std::strcmp(name, "portrait") == 0)
        return kAspectPortrait;
    return kAspectAny;
}
