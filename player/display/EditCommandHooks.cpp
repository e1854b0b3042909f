// player/display/EditCommandHooks.cpp
#include "player/display/EditCommandHooks.h"

namespace {
// Holds the one registered table by pointer, not as a copy, so the table must outlive its
// registration.
const EditCommandHooks* g_editCommandHooks = nullptr;
}

void setEditCommandHooks(const EditCommandHooks* hooks)
{
    g_editCommandHooks = hooks;
}

const EditCommandHooks* editCommandHooks()
{
    return g_editCommandHooks;
}
