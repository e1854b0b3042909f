// render/gpu/renderer/RendererLayers.cpp: the offscreen-target pools,
// layers, and the filter chain driver.
//
// Offscreen targets are never freed while drawing: they cycle between the
// pools and the target stack, and the best fit prefers a target that
// needs no reallocation. They keep their GL objects until the renderer
// releases its resources.
#include "platform/ios/gl/GLEntryPoints.h"
#include "player/display/ActiveMasks.h"
#include "render/gpu/renderer/GPUFilterChain.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTargetState.h"
#include "render/gpu/renderer/OffscreenTarget.h"
#include "render/gpu/renderer/RendererDisplayContext.h"

#include <algorithm>
#include <utility>

namespace {

const GPUFilterHooks* s_filterHooks = nullptr;

// A clip kept in target coordinates (y flipped when the renderer flips)
// back in the unflipped coordinates of a target of height.
SRECT unflipped(const SRECT& r, int32_t height, bool flip)
{
    if (!flip || r.isEmpty())
        return r;
    return SRECT { r.xmin, r.xmax, height - r.ymax, height - r.ymin };
}

} // namespace

int64_t GPURenderer2D::offscreenTargetCost(
    int32_t allocatedWidth, int32_t allocatedHeight, int32_t width, int32_t height)
{
    const int64_t pw = std::max<int64_t>(allocatedWidth, width);
    const int64_t ph = std::max<int64_t>(allocatedHeight, height);
    const int64_t p = pw * ph;
    // Area that would be wasted, plus twice the area the target must grow by.
    return (p - int64_t(width) * height) + 2 * (p - int64_t(allocatedWidth) * allocatedHeight);
}

OffscreenTarget* GPURenderer2D::takeTarget(int32_t kind, int32_t width, int32_t height)
{
    std::vector<OffscreenTarget*>& pool = m_targetPools[kind == OffscreenTarget::kTextureTarget ? 1 : 0];
    size_t best = pool.size();
    int64_t bestCost = kNoTargetFits;
    for (size_t i = 0; i < pool.size(); ++i) {
        const int64_t cost
            = offscreenTargetCost(pool[i]->allocatedWidth, pool[i]->allocatedHeight, width, height);
        if (cost < bestCost) {
            bestCost = cost;
            best = i;
        }
    }
    OffscreenTarget* target = nullptr;
    if (best < pool.size()) {
        target = pool[best];
        pool[best] = pool.back();
        pool.pop_back();
    } else {
        target = m_context->createOffscreenTarget();
        if (!target)
            return nullptr;
        target->kind = kind;
    }
    // A pooled target grows to the request and never shrinks.
    target->allocatedWidth = std::max(target->allocatedWidth, width);
    target->allocatedHeight = std::max(target->allocatedHeight, height);
    target->setMultisampleLevel(m_multisampleLevel);
    return target;
}

void GPURenderer2D::returnTarget(OffscreenTarget* target)
{
    if (!target)
        return;
    m_targetPools[target->kind == OffscreenTarget::kTextureTarget ? 1 : 0].push_back(target);
}

OffscreenTarget* GPURenderer2D::filterTarget(int32_t index)
{
    if (index < 0 || index >= kFilterTargets)
        return nullptr;
    if (!m_filterTargets[index]) {
        m_filterTargets[index].reset(m_context->createOffscreenTarget());
        if (m_filterTargets[index])
            m_filterTargets[index]->kind = OffscreenTarget::kLayerTarget;
    }
    return m_filterTargets[index].get();
}

void GPURenderer2D::swapPingPongTargets()
{
    std::swap(m_filterTargets[1], m_filterTargets[2]);
}

void GPURenderer2D::releaseOffscreenTargets()
{
    for (auto& target : m_filterTargets)
        if (target)
            target->releaseTexture(*this, false);
    for (auto& pool : m_targetPools) {
        for (OffscreenTarget* target : pool) {
            target->releaseTexture(*this, false);
            delete target;
        }
        pool.clear();
    }
}

bool GPURenderer2D::beginLayer(const SRECT* rect)
{
    GPUTargetState* parent = currentTarget();
    if (!parent)
        return false;
    const SRECT clip = unflipped(parent->innermostClip(), parent->getHeight(), m_flipY);
    SRECT layerClip = clip;
    if (rect)
        rectIntersect(clip, *rect, &layerClip);
    return openLayer(layerClip);
}

bool GPURenderer2D::beginFilteredLayer(const SRECT& rect)
{
    GPUTargetState* parent = currentTarget();
    if (!parent)
        return false;
    // Not the parent's clip: a filter reads around every pixel it writes,
    // so the layer holds the node's whole rectangle even where the frame's
    // dirty area cuts through it. Only the chain's last pass, drawn into
    // the parent under its clip, is bounded by the dirty area.
    SRECT layerClip;
    rectIntersect(SRECT { 0, parent->getWidth(), 0, parent->getHeight() }, rect, &layerClip);
    return openLayer(layerClip);
}

bool GPURenderer2D::openLayer(const SRECT& layerClip)
{
    GPUTargetState* parent = currentTarget();
    const int32_t width = parent->getWidth();
    const int32_t height = parent->getHeight();
    OffscreenTarget* layer = takeTarget(OffscreenTarget::kLayerTarget, width, height);
    if (!layer)
        return false;
    layer->setSize(width, height);
    if (!layer->beginAs(*this, OffscreenTarget::kLayerTarget) || !pushTarget(layer->targetState())) {
        returnTarget(layer);
        return false;
    }
    m_layers.push_back(layer);
    // An empty clip still goes on the stack: the layer then draws nothing
    // and its clear never happens, which endLayer reads.
    pushForcedClip(layerClip);
    GPUTargetState* state = layer->targetState();
    state->buffersInUse |= GPUTargetState::kColorBit;
    clearRect(nullptr, 0);
    requestDepthClear(nullptr, false);
    return true;
}

OffscreenTarget* GPURenderer2D::closeLayer(bool* ended)
{
    *ended = false;
    if (m_layers.empty())
        return nullptr;
    OffscreenTarget* layer = m_layers.back();
    GPUTargetState* state = layer->targetState();
    if (currentTarget() != state)
        return nullptr;
    m_layers.pop_back();
    popTarget();
    *ended = state->end(*this);
    // Resolving may have bound the layer's own framebuffers.
    GPUTargetState* parent = currentTarget();
    if (parent)
        parent->bind(*this);
    // A colour buffer still dirty was never cleared: its clip was empty.
    if ((state->dirtyBuffers & GPUTargetState::kColorBit) || !parent) {
        returnTarget(layer);
        return nullptr;
    }
    return layer;
}

void GPURenderer2D::compositeLayer(OffscreenTarget* layer, int32_t blendMode)
{
    GPUTargetState* parent = currentTarget();
    const SRECT clip = layer->targetState()->innermostClip();
    // The texture's rows up to its content height hold what was drawn.
    const SRECT source = unflipped(clip, layer->contentHeight(), m_flipY);
    const SRECT destination = unflipped(clip, parent->getHeight(), m_flipY);
    if (!source.isEmpty() && drawTexture(layer, source, destination, nullptr, nullptr, blendMode)
        && !m_skipDraws)
        drawUnitQuad();
    layer->unbindTexture(*this, 0);
}

bool GPURenderer2D::endLayer(int32_t blendMode)
{
    bool ended = false;
    OffscreenTarget* layer = closeLayer(&ended);
    if (!layer)
        return ended;
    compositeLayer(layer, blendMode);
    returnTarget(layer);
    return ended;
}

bool GPURenderer2D::endFilteredLayer(
    const SRECT& rect, ListedFilter* first, int32_t blendMode, float scaleX, float scaleY)
{
    bool ended = false;
    OffscreenTarget* layer = closeLayer(&ended);
    if (!layer)
        return ended;
    // The layer has its parent's size, so the node's rectangle names the
    // same pixels in both; outside the layer's clip its pixels were never
    // cleared, so the filters read only inside it.
    FilterPassThrough passThrough;
    passThrough.blendMode = blendMode;
    passThrough.blendModeSet = true;
    const SRECT clip = unflipped(layer->targetState()->innermostClip(), layer->contentHeight(), m_flipY);
    SRECT source;
    rectIntersect(rect, clip, &source);
    const bool filtered
        = !source.isEmpty() && applyFilterChain(layer, source, source, first, &passThrough, scaleX, scaleY);
    // A chain that cannot run on the GPU leaves the node unfiltered.
    if (!filtered)
        compositeLayer(layer, blendMode);
    returnTarget(layer);
    return ended;
}

void GPURenderer2D::installFilterHooks(const GPUFilterHooks* hooks)
{
    s_filterHooks = hooks;
}

const GPUFilterHooks* GPURenderer2D::filterHooks()
{
    return s_filterHooks;
}

GPUFilterRunner* GPURenderer2D::createFilter(ListedFilter* filter)
{
    if (!filter || !s_filterHooks)
        return nullptr;
    return s_filterHooks->createFilter(*this, filter);
}

bool GPURenderer2D::applyFilterChain(GPUTextureSource* source, const SRECT& sourceRect,
    const SRECT& destinationRect, ListedFilter* first, const FilterPassThrough* passThrough, float scaleX,
    float scaleY)
{
    // 1. A filter runner and the source's texture are needed.
    m_skipDraws = false;
    const GPUFilterHooks* hooks = s_filterHooks;
    GPUFilterRunner* runner = hooks && first ? hooks->filterObject(*this, first) : nullptr;
    GPUTextureSource* texture = source ? source->heldTexture() : nullptr;
    if (!runner || !texture)
        return false;
    // 2. An empty source draws nothing.
    if (sourceRect.xmin >= sourceRect.xmax || sourceRect.ymin >= sourceRect.ymax)
        return true;
    // 3. The source area, unflipped.
    SRECT running = unflipped(sourceRect, texture->contentHeight(), m_flipY);
    // 4. An empty destination draws nothing; else unflip it on the current target.
    if (destinationRect.xmin == destinationRect.xmax || destinationRect.ymin == destinationRect.ymax)
        return true;
    GPUTargetState* target = currentTarget();
    if (!target)
        return false;
    const SRECT destination = unflipped(destinationRect, target->getHeight(), m_flipY);
    // 5. Where the filtered result goes.
    const SRECT copy = running;
    FilterPlacement placement { float(destination.xmin), float(destination.ymin), float(destination.xmax),
        float(destination.ymax) };
    // 6. Run the first filter on the source texture.
    ListedFilter* next = hooks->nextFilter(first);
    if (!runner->runFilter(
            copy, texture, true, next == nullptr, running, placement, passThrough, scaleX, scaleY))
        return false;
    // 7. Run each following filter on the previous one's result.
    for (ListedFilter* filter = next; filter; filter = next) {
        next = hooks->nextFilter(filter);
        GPUFilterRunner* following = hooks->filterObject(*this, filter);
        if (!following)
            return false;
        if (!following->runFilter(copy, filterTarget(1), false, next == nullptr, running, placement,
                passThrough, scaleX, scaleY))
            return false;
    }
    // 8. Swap the ping-pong targets.
    swapPingPongTargets();
    return true;
}
