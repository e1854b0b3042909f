// player/display/BitmapNodeHooks.cpp: the installed Bitmap node table.
#include "player/display/BitmapNodeHooks.h"

#include <atomic>

namespace {

std::atomic<const BitmapNodeHooks*> g_bitmapNodeHooks { nullptr };

} // namespace

void BitmapNodeHooks::install(const BitmapNodeHooks* hooks)
{
    g_bitmapNodeHooks.store(hooks);
}

const BitmapNodeHooks* BitmapNodeHooks::installed()
{
    return g_bitmapNodeHooks.load();
}
