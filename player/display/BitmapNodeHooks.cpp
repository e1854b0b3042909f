// player/display/BitmapNodeHooks.cpp: the installed Bitmap node table, and
// what a Bitmap node shows.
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
        if (hooks->source(node, &source))
            return source;
    // A bitmap the timeline placed (tag 85, PlaceObject3's image flag)
    // with no Bitmap object over it, as in legacy content: its shape's
    // fill is the movie's bitmap. A Bitmap object that shows nothing (its
    // bitmapData set to null) draws nothing.
    source = BitmapNodeSource();
    const CharacterDefinition* shape = node->character();
    if (shape && shape->bitmapFill && !node->scriptObject())
        source.bitmap = shape->bitmapFill->bitmapCore.get();
    return source;
}

bool takeBitmapPixelChange(SObject* node, SRECT* out)
{
    if (!node || node->characterType() != CharacterDefinition::kBitmapShape)
        return false;
    const BitmapNodeHooks* hooks = BitmapNodeHooks::installed();
    return hooks && hooks->takePixelChange && hooks->takePixelChange(node, out);
}
