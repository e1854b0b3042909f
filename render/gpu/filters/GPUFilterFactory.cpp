// render/gpu/filters/GPUFilterFactory.cpp: which GPU class serves which
// native filter, and the hooks through which the renderer's chain reaches
// the filters' GPU objects.
#include "render/gpu/filters/GPUFilters.h"
#include "render/gpu/renderer/GPURenderer2D.h"

namespace {

GPUFilterObject* objectOf(SBitmapFilter& filter)
{
    return static_cast<GPUFilterObject*>(filter.gpuObject.get());
}

GPUFilterRunner* filterObject(GPURenderer2D& renderer, ListedFilter* listed)
{
    auto* filter = static_cast<SBitmapFilter*>(listed);
    if (!filter)
        return nullptr;
    if (GPUFilterObject* made = objectOf(*filter)) {
        // Made by another renderer: that one's resources are not ours.
        if (&made->renderer() == &renderer)
            return made;
        filter->releaseGPUObject();
        filter->gpuObject.reset();
    }
    GPUFilterObject* made = makeGPUFilter(renderer, *filter);
    if (!made)
        return nullptr;
    filter->gpuObject.reset(made);
    // The renderer's release of its resources drops the GPU object.
    if (!filter->owner())
        renderer.getResourceOwner()->adopt(filter);
    return made;
}

GPUFilterRunner* createFilter(GPURenderer2D& renderer, ListedFilter* filter)
{
    return filter ? makeGPUFilter(renderer, *static_cast<SBitmapFilter*>(filter)) : nullptr;
}

ListedFilter* nextFilter(ListedFilter* filter)
{
    return filter ? filter->nextFilter : nullptr;
}

const GPUFilterHooks kHooks { filterObject, createFilter, nextFilter };

} // namespace

GPUFilterObject* makeGPUFilter(GPURenderer2D& renderer, SBitmapFilter& filter)
{
    switch (filter.filterType()) {
    case kDropShadowFilter:
    case kGlowFilter:
    case kBevelFilter:
    case kGradientGlowFilter:
    case kGradientBevelFilter:
        return new ShadowGPUFilter(renderer, filter);
    case kBlurFilter:
        return new BlurGPUFilter(renderer, filter);
    case kConvolutionFilter:
        return new ConvolutionGPUFilter(renderer, filter);
    case kColorMatrixFilter:
        return new ColorMatrixGPUFilter(renderer, filter);
    case kDisplacementMapFilter:
        return new DisplacementMapGPUFilter(renderer, filter);
    default:
        // The shader filter and unknown kinds have no GPU implementation.
        return nullptr;
    }
}

void installGPUFilters()
{
    GPURenderer2D::installFilterHooks(&kHooks);
}
