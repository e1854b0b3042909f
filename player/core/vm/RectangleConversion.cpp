// player/core/vm/RectangleConversion.cpp
#include "player/core/vm/RectangleConversion.h"

// The slot accessors need the whole ScriptObject.
#include "runtime/vm/core/ScriptObject.h"

#include "gen/platform/Rectangle.h"

#include <cmath>

namespace tvmplus {

namespace {

// Turns a rectangle's origin and size into integer edges, limiting each edge so that it fits
// int32_t.
constexpr double kEdgeLimit = 1073741823.0;

int32_t roundedEdge(double value)
{
    // Handled first, because NaN passes both comparisons below unclamped and cannot be converted
    // to an integer.
    if (std::isnan(value))
        return 0;
    const double clamped = value < -kEdgeLimit ? -kEdgeLimit : (value > kEdgeLimit ? kEdgeLimit : value);
    return int32_t(std::nearbyint(clamped));
}

} // namespace

SRECT rectangleToIntegerRect(ScriptObject* rectangle)
{
    platformlib::RectangleSlotsAccess<> fields(rectangle);
    return integerRect(fields.x(), fields.y(), fields.width(), fields.height());
}

SRECT integerRect(double x, double y, double width, double height)
{
    SRECT rect;
    rect.xmin = roundedEdge(x);
    // The sum is rounded, not the width: x 0.5 and width 1 give edges 0 and 2.
    rect.xmax = roundedEdge(x + width);
    rect.ymin = roundedEdge(y);
    rect.ymax = roundedEdge(y + height);
    return rect;
}

} // namespace tvmplus
