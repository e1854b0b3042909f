// player/input/StageVideoHooks.cpp
#include "player/input/StageVideoHooks.h"

namespace {

StageVideoHooks g_stageVideoHooks;
StageVideoScriptHooks g_scriptHooks;

} // namespace

void setStageVideoHooks(const StageVideoHooks& hooks)
{
    g_stageVideoHooks = hooks;
}

const StageVideoHooks& stageVideoHooks()
{
    return g_stageVideoHooks;
}

void setStageVideoScriptHooks(const StageVideoScriptHooks& hooks)
{
    g_scriptHooks = hooks;
}

const StageVideoScriptHooks& stageVideoScriptHooks()
{
    return g_scriptHooks;
}
