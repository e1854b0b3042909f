// player/display/BitmapNodeHooks.cpp: the installed Bitmap node table, and
// what a Bitmap node shows.
#include "player/display/BitmapNodeHooks.h"

#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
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

namespace {

BitmapNodeSource findBitmapNodeSource(SObject* node)
{
    BitmapNodeSource source;
    if (!node || node->characterType() != CharacterDefinition::kBitmapShape)
        return source;
    if (const BitmapNodeHooks* hooks = BitmapNodeHooks::installed(); hooks && hooks->source)
        if (hooks->source(node, &source))
            return source;
    // A bitmap a legacy clip attached: its holder's core, snapping and
    // smoothing.
    if (const BitmapReference* holder = node->bitmapHolder(); holder && holder->core) {
        source.bitmap = holder->core->shownPixels();
        source.pixelSnapping = holder->pixelSnapping;
        source.smoothing = holder->smoothing != 0;
        return source;
    }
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

} // namespace

BitmapNodeSource bitmapNodeSource(SObject* node)
{
    BitmapNodeSource source = findBitmapNodeSource(node);
    // A loaded image placed at the size its file gave has neither pixels
    // nor a size of its own until it is decoded: that happens now, before
    // a paint or a measure asks for either.
    SBitmapCore* core = source.bitmap;
    if (core && core->getWidth() <= 0 && !core->hasBits() && !core->isSurfaceBacked()
        && core->format() != SBitmapCore::kFormatFrameSource)
        core->ensureBits();
    return source;
}

bool takeBitmapPixelChange(SObject* node, SRECT* out)
{
    if (!node || node->characterType() != CharacterDefinition::kBitmapShape)
        return false;
    const BitmapNodeHooks* hooks = BitmapNodeHooks::installed();
    if (hooks && hooks->takePixelChange && hooks->takePixelChange(node, out))
        return true;
    BitmapReference* holder = node->bitmapHolder();
    if (!holder || !holder->core)
        return false;
    // The change is kept to the bitmap; what lies outside it is no change.
    SRECT& pending = holder->pendingChange;
    *out = SRECT();
    if (!pending.isEmpty()) {
        out->xmin = std::max(pending.xmin, 0);
        out->xmax = std::min(pending.xmax, holder->core->getWidth());
        out->ymin = std::max(pending.ymin, 0);
        out->ymax = std::min(pending.ymax, holder->core->getHeight());
        if (out->xmin >= out->xmax || out->ymin >= out->ymax)
            *out = SRECT();
    }
    pending = SRECT();
    return true;
}
