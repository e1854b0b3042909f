// player/display/EditCommandHooks.cpp
#include "player/display/EditCommandHooks.h"

namespace {
const EditCommandHooks* g_hooks = nullptr;
}

void setEditCommandHooks(const EditCommandHooks* hooks)
{
    g_hooks = hooks;
}

const EditCommandHooks* editCommandHooks()
{
    return g_hooks;
}
