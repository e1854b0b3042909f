// player/display/SObjectRenderData.cpp: a node's fills and edge lists.
#include "player/display/EditTextEdges.h"
#include "player/display/RasterRecordHooks.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/TextLineEdges.h"
#include "player/movie/CharacterDefinition.h"

#include <vector>

void SObject::freeEdges()
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return;
    hooks->freeEdges(edges);
    hooks->freeEdges(edges2);
    hooks->freeColors(colors);
    hooks->freeColors(maskColor);
    edges = edges2 = nullptr;
    colors = nullptr;
    maskColor = nullptr;
    outlineOnlyData = false;
    deviceTextData = false;
    if (MovableRenderData* kept = movableData.get()) {
        hooks->freeEdges(kept->edges);
        hooks->freeColors(kept->colors);
        kept->edges = nullptr;
        kept->colors = nullptr;
        kept->movable = false;
    }
}

void SObject::releaseEdgesForChange(bool contentChanged)
{
    MovableRenderData* kept = movableData.get();
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (contentChanged || !kept || !kept->movable || !edges || edges2 || maskColor || !hooks) {
        freeEdges();
        return;
    }
    // Whatever was set aside before is older than what is in place.
    hooks->freeEdges(kept->edges);
    hooks->freeColors(kept->colors);
    kept->edges = edges;
    kept->colors = colors;
    kept->outlineOnly = outlineOnlyData;
    edges = nullptr;
    colors = nullptr;
    outlineOnlyData = false;
    // Set aside, not in place: nothing may take it for the node's data.
    kept->movable = false;
}

void SObject::freeSubtreeEdges()
{
    // A stack of its own: trees may be deeper than the call stack.
    std::vector<SObject*> pending { this };
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        node->freeEdges();
        // A field painted through a surface of its own keeps it with the
        // node's render data.
        if (node->editText())
            if (const EditTextCacheRelease release = editTextCacheRelease())
                release(node);
        // So does a text line its device text's surface.
        if (node->characterType() == CharacterDefinition::kTextLine)
            if (const TextLineCacheRelease release = textLineCacheRelease())
                release(node);
        for (SObject* child = node->m_firstChild; child; child = child->m_nextSibling)
            pending.push_back(child);
    }
}

RColor* SObject::addSolidColor(
    const ColorChannels& color, const TransformState& state, uint32_t* layerCounter)
{
    const RasterRecordHooks* hooks = rasterRecordHooks();
    if (!hooks)
        return nullptr;
    ScanlineRasterizer* raster = paintingRaster();
    // 1. At the head of the list, with the counter's layer.
    RColor* entry = hooks->newColor(raster, colors);
    colors = entry;
    hooks->setLayerOrder(entry, *layerCounter);
    // 2.-5. The colour under the state's transform, premultiplied when
    // translucent; an identity transform (flags 0) is not applied.
    hooks->setSolid(entry, state.colorTransform.flags ? &state.colorTransform : nullptr, color);
    if (raster)
        hooks->buildCache(entry, raster);
    // 6. The next colour goes on the next layer.
    ++*layerCounter;
    return entry;
}
