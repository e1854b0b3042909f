// render/gpu/shapes/ShapeRenderGroup.cpp
#include "render/gpu/shapes/ShapeRenderGroup.h"

void ShapeRenderGroup::draw(GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice)
{
    for (GPUShape* part = firstPart(); part; part = part->nextInGroup())
        part->drawDefault(renderer, state, nineSlice);
    touch();
}

void MorphRenderGroup::draw(
    GPURenderer2D* renderer, const TransformState& state, const NineSlice* nineSlice, float ratio)
{
    for (GPUMorphShape* part = firstPart(); part; part = part->nextInGroup())
        part->draw(renderer, state, nineSlice, ratio);
    touch();
}
