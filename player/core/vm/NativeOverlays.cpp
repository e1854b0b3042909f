// player/core/vm/NativeOverlays.cpp
#include "player/core/vm/NativeOverlays.h"

#include <atomic>

namespace tvmplus {

namespace {

std::atomic<NativeOverlayRefresh> g_refresh { nullptr };

} // namespace

void registerNativeOverlayRefresh(NativeOverlayRefresh refresh)
{
    g_refresh.store(refresh);
}

void refreshNativeOverlays(ScriptObject* stage)
{
    // The pointer is loaded once into a local, so a registration changed meanwhile cannot turn the
    // tested value into null before the call.
    if (NativeOverlayRefresh refresh = g_refresh.load(); refresh && stage)
        refresh(stage);
}

} // namespace tvmplus
