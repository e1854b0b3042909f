// player/display/RasterFrameHooks.cpp: the registered frame table.
#include "player/display/RasterFrameHooks.h"

#include <atomic>

namespace {

// Holds the pointer, not a copy: a registered table must stay alive for as long as callers use it.
std::atomic<const RasterFrameHooks*> g_frameHooks { nullptr };

} // namespace

void setRasterFrameHooks(const RasterFrameHooks* hooks)
{
    g_frameHooks.store(hooks);
}

const RasterFrameHooks* rasterFrameHooks()
{
    return g_frameHooks.load();
}
