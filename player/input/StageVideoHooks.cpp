// player/input/StageVideoHooks.cpp
#include "player/input/StageVideoHooks.h"

namespace {

StageVideoHooks g_hooks;

} // namespace

void setStageVideoHooks(const StageVideoHooks& hooks)
{
    g_hooks = hooks;
}

const StageVideoHooks& stageVideoHooks()
{
    return g_hooks;
}
