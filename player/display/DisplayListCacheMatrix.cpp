// player/display/DisplayListCacheMatrix.cpp: the display list's two lists
// of nodes with a cacheAsBitmapMatrix, and the pass that paints the
// surfaces of those whose matrix changed before the frame is drawn.
#include "player/display/DisplayList.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"

#include <algorithm>

void DisplayList::addBitmapCacheObject(SObject* node)
{
    if (!node || !node->bitmapCacheMatrix() || node->cacheMatrixList())
        return;
    SObjectAuxiliaryData* aux = node->ensureAux();
    node->setCacheMatrixList(this);
    m_cacheMatrixNodes[aux->cacheMatrixRefresh ? 1 : 0].push_back(node);
}

void DisplayList::removeBitmapCacheObject(SObject* node)
{
    if (!node || node->cacheMatrixList() != this)
        return;
    // Both lists are searched: a dying node's record, which selects its
    // list, may already be gone.
    for (std::vector<SObject*>& nodes : m_cacheMatrixNodes)
        nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    node->setCacheMatrixList(nullptr);
}

void DisplayList::moveBitmapCacheObject(SObject* node, bool refresh)
{
    if (!node || node->aux().cacheMatrixRefresh == refresh)
        return;
    if (node->cacheMatrixList() != this) {
        node->ensureAux()->cacheMatrixRefresh = refresh;
        return;
    }
    removeBitmapCacheObject(node);
    node->ensureAux()->cacheMatrixRefresh = refresh;
    addBitmapCacheObject(node);
}

void DisplayList::refreshCacheMatrixSurfaces()
{
    // Taken whole first: a refresh runs no script, yet the list must not
    // change under the walk.
    const std::vector<SObject*> waiting = std::move(m_cacheMatrixNodes[1]);
    m_cacheMatrixNodes[1].clear();
    for (SObject* node : waiting) {
        node->ensureAux()->cacheMatrixRefresh = false;
        m_cacheMatrixNodes[0].push_back(node);
    }
    ScanlineRasterizer* raster = m_rootTarget ? m_rootTarget->raster() : nullptr;
    for (SObject* node : waiting)
        if (node->top() == m_top && node->parent())
            node->refreshCachedSurface(raster, stateUpToStage(node->matrix, node));
}
