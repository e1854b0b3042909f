// player/core/ApplicationHooks.cpp
#include "player/core/ApplicationHooks.h"

namespace {
// Holds a borrowed pointer: nothing here copies or deletes the table.
const ApplicationHooks* g_hooks = nullptr;
}

void setApplicationHooks(const ApplicationHooks* hooks)
{
    g_hooks = hooks;
}

const ApplicationHooks* applicationHooks()
{
    return g_hooks;
}
