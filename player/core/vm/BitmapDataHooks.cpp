// player/core/vm/BitmapDataHooks.cpp
#include "player/core/vm/BitmapDataHooks.h"

namespace tvmplus {

namespace {
// One process-wide pointer links install and get; the table is not copied, so it must outlive its
// use.
const BitmapDataHooks* g_bitmapDataHooks = nullptr;
} // namespace

const BitmapDataHooks* BitmapDataHooks::get()
{
    return g_bitmapDataHooks;
}

void BitmapDataHooks::install(const BitmapDataHooks* hooks)
{
    g_bitmapDataHooks = hooks;
}

} // namespace tvmplus
