// player/input/StageVideoHooks.cpp
#include "player/input/StageVideoHooks.h"

namespace {

StageVideoHooks g_hooks;
StageVideoScriptHooks g_scriptHooks;

} // namespace

void setStageVideoHooks(const StageVideoHooks& hooks)
{
    g_hooks = hooks;
}

const StageVideoHooks& stageVideoHooks()
{
    return g_hooks;
}

void setStageVideoScriptHooks(const StageVideoScriptHooks& hooks)
{
    g_scriptHooks = hooks;
}

const StageVideoScriptHooks& stageVideoScriptHooks()
{
    return g_scriptHooks;
}
