// player/display/Scale9Mapping.cpp: building and applying scale-9 regions.
#include "player/display/Scale9Mapping.h"

#include "player/display/SObject.h"
#include "player/display/SurfaceTransform3D.h"
#include "player/movie/CharacterDefinition.h"

#include <cmath>

namespace {

int32_t roundToInt(float v)
{
    return int32_t(std::lrintf(v));
}

// Places the two inner lines between the outer ones so that each margin
// keeps its size; when the object is narrower than its margins, both
// shrink by the ratio of its size to theirs.
void innerLines(
    int32_t low, int32_t high, int32_t marginLow, int32_t marginHigh, int32_t* innerLow, int32_t* innerHigh)
{
    *innerLow = int32_t(int64_t(low) + marginLow);
    *innerHigh = int32_t(int64_t(high) - marginHigh);
    if (*innerLow < *innerHigh)
        return;
    const int64_t extent = int64_t(high) - low;
    const int32_t ratio = extent == 0 ? 0 : fixedDivide(extent, int64_t(marginLow) + marginHigh + 1);
    *innerLow = int32_t(low + ((int64_t(marginLow) * ratio + 0x8000) >> 16));
    *innerHigh = int32_t(high - ((int64_t(marginHigh) * ratio + 0x8000) >> 16));
}

} // namespace

void Scale9Mapping::init(CorePlayer* owner, const MATRIX& matrix)
{
    player = owner;
    grid.setEmpty();
    for (MATRIX& region : regions)
        region.setIdentity(owner);
    preMatrix.setIdentity(owner);
    postMatrix = matrix;
}

bool Scale9Mapping::build(SObject* node, const SRECT& gridRect)
{
    // 1. The grid must have an inside.
    grid = gridRect;
    if (grid.isEmpty() || grid.xmin >= grid.xmax || grid.ymin >= grid.ymax)
        return false;
    // 2. Scale only: a rotated or mirrored node has no axis-aligned cells.
    MATRIX m = node->matrix;
    if (!m.isPositiveScaleOnly())
        return false;
    // 3. A 3D node's 2D matrix is the identity: its 3D scales stretch it,
    // and the renderer undoes them on the projected surface.
    if (SurfaceTransform3D* record = node->transform3D(); record && node->is3DActive()) {
        const double sx = record->component(SurfaceTransform3D::kScaleX);
        const double sy = record->component(SurfaceTransform3D::kScaleY);
        // A mirrored 3D node has no axis-aligned cells either.
        if (!(sx > 0) || !(sy > 0))
            return false;
        m.setA(sx);
        m.setD(sy);
        record->scale9Reciprocal[0] = float(1 / sx);
        record->scale9Reciprocal[1] = float(1 / sy);
    }
    // 4. The content the margins are measured against.
    const SRECT content = node->getScale9Bounds(player);
    if (content.isEmpty())
        return false;
    // 5. The node's scale alone.
    MATRIX scale = m;
    if (scale.isFloat())
        scale.b = scale.c = MATRIX::floatWord(0.0f);
    else
        scale.b = scale.c = 0;
    // 6. Every margin must be positive.
    const int64_t left = int64_t(grid.xmin) - content.xmin;
    const int64_t right = int64_t(content.xmax) - grid.xmax;
    const int64_t top = int64_t(grid.ymin) - content.ymin;
    const int64_t bottom = int64_t(content.ymax) - grid.ymax;
    if (left <= 0 || right <= 0 || top <= 0 || bottom <= 0)
        return false;
    if (left > INT32_MAX || right > INT32_MAX || top > INT32_MAX || bottom > INT32_MAX)
        return false;
    // 7. Outer lines in the target space, inner ones a margin inside.
    SPOINT p0;
    SPOINT p3;
    scale.transformPoint(SPOINT { content.xmin, content.ymin }, &p0);
    scale.transformPoint(SPOINT { content.xmax, content.ymax }, &p3);
    int32_t xs[4] = { p0.x, 0, 0, p3.x };
    int32_t ys[4] = { p0.y, 0, 0, p3.y };
    // 8. Narrower than the margins: they shrink together.
    innerLines(p0.x, p3.x, int32_t(left), int32_t(right), &xs[1], &xs[2]);
    innerLines(p0.y, p3.y, int32_t(top), int32_t(bottom), &ys[1], &ys[2]);
    // 9. One rectangle-to-rectangle matrix per cell.
    const int32_t sourceX[4] = { content.xmin, grid.xmin, grid.xmax, content.xmax };
    const int32_t sourceY[4] = { content.ymin, grid.ymin, grid.ymax, content.ymax };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const SRECT source { sourceX[column], sourceX[column + 1], sourceY[row], sourceY[row + 1] };
            const SRECT target { xs[column], xs[column + 1], ys[row], ys[row + 1] };
            regions[row * 3 + column].setRectToRect(source, target, player);
        }
    }
    return true;
}

int32_t Scale9Mapping::regionOf(SPOINT p) const
{
    const int32_t row = p.y <= grid.ymin ? 0 : (p.y < grid.ymax ? 1 : 2);
    const int32_t column = p.x <= grid.xmin ? 0 : (p.x < grid.xmax ? 1 : 2);
    return row * 3 + column;
}

void Scale9Mapping::mapPoint(SPOINT p, SPOINT* out) const
{
    SPOINT q;
    preMatrix.transformPoint(p, &q);
    regions[regionOf(q)].transformPoint(q, &q);
    postMatrix.transformPoint(q, out);
}

void Scale9Mapping::mapPointFloat(SPOINTF p, SPOINTF* out) const
{
    SPOINTF q;
    preMatrix.transformPointFloat(p, &q);
    regions[regionOf(SPOINT { roundToInt(q.x), roundToInt(q.y) })].transformPointFloat(q, &q);
    postMatrix.transformPointFloat(q, out);
}

void Scale9Mapping::mapRect(const SRECT& rect, SRECT* out) const
{
    SRECT box;
    const SPOINT corners[4] = { { rect.xmin, rect.ymin }, { rect.xmin, rect.ymax }, { rect.xmax, rect.ymin },
        { rect.xmax, rect.ymax } };
    for (const SPOINT& corner : corners) {
        SPOINT mapped;
        mapPoint(corner, &mapped);
        rectExtendToPoint(&box, mapped);
    }
    *out = box;
}

void Scale9Mapping::mapRectCorners(const SRECT& rect, SPOINT* o0, SPOINT* o1, SPOINT* o2) const
{
    mapPoint(SPOINT { rect.xmin, rect.ymin }, o0);
    mapPoint(SPOINT { rect.xmax, rect.ymin }, o1);
    mapPoint(SPOINT { rect.xmin, rect.ymax }, o2);
}

int32_t Scale9Mapping::mapThickness(int32_t w) const
{
    MATRIX pre = preMatrix;
    MATRIX post = postMatrix;
    MATRIX both;
    MATRIX::concat(pre, post, &both);
    return both.transformThickness(w);
}

Scale9Mapping* SObject::getScale9Mapping(
    CorePlayer* player, const MATRIX& matrix, Scale9Mapping* mapping, Scale9Mapping* parentMapping)
{
    const SRECT& grid = scale9Grid();
    if (!grid.isEmpty()) {
        mapping->init(player, matrix);
        if (!mapping->build(this, grid))
            return parentMapping;
        // The regions carry the content into the parent's space (the node's
        // scale and translation with the margins kept); what follows them is
        // the parent's world matrix, or the node's own matrix would apply
        // twice.
        MATRIX own = this->matrix;
        MATRIX undo;
        if (own.invert(&undo, player)) {
            MATRIX world = mapping->postMatrix;
            MATRIX::concat(undo, world, &mapping->postMatrix);
        }
        return mapping;
    }
    const int32_t type = characterType();
    if (!parentMapping || (type != CharacterDefinition::kShape && type != CharacterDefinition::kMorphShape))
        return nullptr;
    *mapping = *parentMapping;
    MATRIX own = this->matrix;
    MATRIX pre = parentMapping->preMatrix;
    MATRIX::concat(own, pre, &mapping->preMatrix);
    return mapping;
}
