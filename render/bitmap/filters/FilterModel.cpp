// render/bitmap/filters/FilterModel.cpp: the GPU side's release, clones and
// comparisons of every kind. Clones copy parameters only: list links,
// resource links and the GPU side start empty. Floats compare as floats
// (NaN never equals).
#include "render/bitmap/filters/BitmapFilter.h"

#include <algorithm>

// Releases a filter's GPU object, and copies and compares the filter kinds. A clone is a new
// object of the same class whose fields are assigned one by one, so a field added to a class must
// be added here by hand too. Each equals tests the filter type first and only then casts, and
// derived values such as the gradient ramp stay out of the comparison. The shadow kinds share one
// copy routine and one compare routine.
SBitmapFilter::~SBitmapFilter()
{
    releaseGPUObject();
}

void SBitmapFilter::releaseGPUObject()
{
    RenderResourceList* list = owner();
    // Without a GPU object or an owning list there is nothing to unlink; a second call after a
    // release returns here because gpuObject is already empty.
    if (!gpuObject || !list)
        return;
    // Leave the list first, so that it never holds this filter with its GPU object already gone.
    list->remove(this);
    gpuObject.reset();
}

// --- Shadow family ------------------------------------------------------------------

void SDropShadowFilter::copyShadowRecord(const SDropShadowFilter& from)
{
    // The same thirteen fields are compared in shadowRecordEquals. Keep the two in step: a field
    // compared but not copied could make a clone differ from its source.
    color = from.color;
    secondColor = from.secondColor;
    blurX = from.blurX;
    blurY = from.blurY;
    quality = from.quality;
    strength = from.strength;
    angle = from.angle;
    distance = from.distance;
    inner = from.inner;
    knockout = from.knockout;
    showObject = from.showObject;
    twoSided = from.twoSided;
    full = from.full;
}

bool SDropShadowFilter::shadowRecordEquals(const SDropShadowFilter& o) const
{
    return color == o.color && secondColor == o.secondColor && blurX == o.blurX && blurY == o.blurY
        && quality == o.quality && strength == o.strength && angle == o.angle && distance == o.distance
        && inner == o.inner && knockout == o.knockout && showObject == o.showObject && twoSided == o.twoSided
        && full == o.full;
}

SBitmapFilter* SDropShadowFilter::clone() const
{
    auto* copy = new SDropShadowFilter;
    copy->copyShadowRecord(*this);
    return copy;
}

bool SDropShadowFilter::equals(const SBitmapFilter& other) const
{
    // The type test is what makes the cast below valid. It also keeps apart kinds that share all
    // these fields, such as a glow and a drop shadow with equal values.
    if (other.filterType() != filterType())
        return false;
    return shadowRecordEquals(static_cast<const SDropShadowFilter&>(other));
}

SBitmapFilter* SGlowFilter::clone() const
{
    auto* copy = new SGlowFilter;
    copy->copyShadowRecord(*this);
    return copy;
}

SBitmapFilter* SBevelFilter::clone() const
{
    auto* copy = new SBevelFilter;
    copy->copyShadowRecord(*this);
    return copy;
}

SBitmapFilter* SGradientFilter::clone() const
{
    // The constructor flag tells a gradient bevel (true) from a gradient glow (false), as in
    // readGradient, so it is recovered from twoSided here.
    auto* copy = new SGradientFilter(twoSided != 0);
    copy->copyShadowRecord(*this);
    copy->gradientCount = gradientCount;
    // Whole arrays are copied, including slots past gradientCount. The ramp comes along too, so
    // the clone can be drawn without another buildRamp.
    std::copy(std::begin(ratios), std::end(ratios), copy->ratios);
    std::copy(std::begin(gradientColors), std::end(gradientColors), copy->gradientColors);
    std::copy(std::begin(ramp), std::end(ramp), copy->ramp);
    return copy;
}

bool SGradientFilter::equals(const SBitmapFilter& other) const
{
    if (other.filterType() != filterType())
        return false;
    const auto& o = static_cast<const SGradientFilter&>(other);
    if (!shadowRecordEquals(o) || gradientCount != o.gradientCount)
        return false;
    // Only stops in use count: with gradientCount 3, slots 0 to 2 are compared and leftovers in
    // later slots are ignored. The cap keeps a larger count from reading past the arrays.
    for (int32_t i = 0; i < std::min<int32_t>(gradientCount, kMostStops); ++i) {
        if (gradientColors[i] != o.gradientColors[i] || ratios[i] != o.ratios[i])
            return false;
    }
    return true;
}

// --- Blur ---------------------------------------------------------------------------

SBitmapFilter* SBlurFilter::clone() const
{
    auto* copy = new SBlurFilter;
    copy->blurX = blurX;
    copy->blurY = blurY;
    copy->quality = quality;
    return copy;
}

bool SBlurFilter::equals(const SBitmapFilter& other) const
{
    if (other.filterType() != filterType())
        return false;
    const auto& o = static_cast<const SBlurFilter&>(other);
    return blurX == o.blurX && blurY == o.blurY && quality == o.quality;
}

// --- Kinds whose kernels come later -------------------------------------------------

SBitmapFilter* SColorMatrixFilter::clone() const
{
    auto* copy = new SColorMatrixFilter;
    std::copy(std::begin(matrix), std::end(matrix), copy->matrix);
    // These prepared values travel with the matrix they belong to; equals ignores them and
    // compares the matrix alone.
    copy->fixedReady = fixedReady;
    copy->alphaOnly = alphaOnly;
    std::copy(std::begin(fixedMatrix), std::end(fixedMatrix), copy->fixedMatrix);
    return copy;
}

bool SColorMatrixFilter::equals(const SBitmapFilter& other) const
{
    if (other.filterType() != filterType())
        return false;
    const auto& o = static_cast<const SColorMatrixFilter&>(other);
    // One NaN entry makes a filter unequal even to its own clone, while 0.0 and -0.0 count as
    // equal.
    return std::equal(std::begin(matrix), std::end(matrix), std::begin(o.matrix));
}

SBitmapFilter* SConvolutionFilter::clone() const
{
    auto* copy = new SConvolutionFilter;
    copy->matrixX = matrixX;
    copy->matrixY = matrixY;
    copy->matrix = matrix;
    copy->divisor = divisor;
    copy->bias = bias;
    copy->preserveAlpha = preserveAlpha;
    copy->clamp = clamp;
    copy->color = color;
    return copy;
}

bool SConvolutionFilter::equals(const SBitmapFilter& other) const
{
    if (other.filterType() != filterType())
        return false;
    const auto& o = static_cast<const SConvolutionFilter&>(other);
    // The sizes must match before std::equal runs, because it takes no end for the second kernel
    // and would read past a shorter one. The && order guarantees that.
    return matrixX == o.matrixX && matrixY == o.matrixY && matrix.size() == o.matrix.size()
        && divisor == o.divisor && bias == o.bias && preserveAlpha == o.preserveAlpha && clamp == o.clamp
        && color == o.color && std::equal(matrix.begin(), matrix.end(), o.matrix.begin());
}

SBitmapFilter* SDisplacementMapFilter::clone() const
{
    auto* copy = new SDisplacementMapFilter;
    copy->mapBitmap = mapBitmap;
    copy->mapPointX = mapPointX;
    copy->mapPointY = mapPointY;
    copy->componentX = componentX;
    copy->componentY = componentY;
    copy->scaleX = scaleX;
    copy->scaleY = scaleY;
    copy->mode = mode;
    copy->color = color;
    copy->premultipliedColor = premultipliedColor;
    copy->maxDispX = maxDispX;
    copy->maxDispY = maxDispY;
    copy->extremesReady = extremesReady;
    return copy;
}

bool SDisplacementMapFilter::equals(const SBitmapFilter& other) const
{
    if (other.filterType() != filterType())
        return false;
    const auto& o = static_cast<const SDisplacementMapFilter&>(other);
    // premultipliedColor, the maxDisp values and extremesReady are copied by clone but not
    // compared, so two filters that differ only there are equal.
    return mapBitmap == o.mapBitmap && mapPointX == o.mapPointX && mapPointY == o.mapPointY
        && componentX == o.componentX && componentY == o.componentY && scaleX == o.scaleX
        && scaleY == o.scaleY && mode == o.mode && color == o.color;
}

SBitmapFilter* SShaderFilter::clone() const
{
    auto* copy = new SShaderFilter(runtimeContext);
    copy->shader = shader;
    copy->leftExtension = leftExtension;
    copy->rightExtension = rightExtension;
    copy->topExtension = topExtension;
    copy->bottomExtension = bottomExtension;
    // The clone shares the compiled program instead of duplicating it.
    copy->program = program;
    return copy;
}

bool SShaderFilter::equals(const SBitmapFilter& other) const
{
    // Only the script pointer decides: filters with the same shader but different extensions are
    // equal.
    return other.filterType() == filterType() && static_cast<const SShaderFilter&>(other).shader == shader;
}
