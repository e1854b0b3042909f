// player/display/BitmapNodeHooks.cpp: the installed Bitmap node table.
#include "player/display/BitmapNodeHooks.h"

#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"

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

BitmapNodeSource bitmapNodeSource(SObject* node)
{
    BitmapNodeSource source;
    if (!node || node->characterType() != CharacterDefinition::kBitmapShape)
        return source;
    if (const BitmapNodeHooks* hooks = BitmapNodeHooks::installed(); hooks && hooks->source)
        if (!hooks->source(node, &source))
            source = BitmapNodeSource();
    return source;
}
