// render/gpu/shapes/ShapeRenderGroup.cpp
#include "render/gpu/shapes/ShapeRenderGroup.h"

bool ShapeRenderGroup::draw(GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice)
{
    bool drawn = false;
    // The |= calls drawDefault whatever drawn already holds; a short-circuiting || would skip the
    // parts after the first that drew.
    for (GPUShape* part = firstPart(); part; part = part->nextInGroup())
        drawn |= part->drawDefault(renderer, state, nineSlice);
    // The group counts as used even when no part drew.
    touch();
    return drawn;
}

void MorphRenderGroup::draw(
    GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice, float ratio)
{
    for (GPUMorphShape* part = firstPart(); part; part = part->nextInGroup())
        part->draw(renderer, state, nineSlice, ratio);
    touch();
}
