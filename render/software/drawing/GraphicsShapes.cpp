// render/software/drawing/GraphicsShapes.cpp: the rectangle, rounded
// rectangle, circle and ellipse commands as moves, lines and quadratic
// corners. Values are twips as doubles until each emitted point is rounded
// on its own (nearest, ties to even), so rounding errors never accumulate
// along a path.
#include "render/software/drawing/GraphicsNatives.h"

#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"

#include <algorithm>
#include <cmath>

namespace graphics {

namespace {

// tan 22.5 and cos 45: a 45-degree quadratic's control distance and its
// anchor's offset from the centre, over the radius.
constexpr double kTan = 0.382683432365 / 0.923879532511;
constexpr double kCos = 0.707106781187;
// 2 - sqrt 2 and 1 - sqrt 2 / 2: the same, measured from the corner.
constexpr double kCornerControl = 0.585786437626905;
constexpr double kCornerInset = 0.292893218813453;

bool isNaNValue(double v)
{
    return !(v == v);
}

// x and y of the shape methods: NaN counts as 0.
double originTwips(double pixels)
{
    return isNaNValue(pixels) ? 0 : 20 * pixels;
}

int32_t twips(double value)
{
    if (isNaNValue(value))
        return 0;
    return int32_t(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0));
}

// Appends points in twips, rounding each.
struct PathWriter {
    SObject* node;
    VectorDrawing* drawing;
    int32_t lastX = 0;
    int32_t lastY = 0;

    void move(double x, double y)
    {
        lastX = twips(x);
        lastY = twips(y);
        drawing->moveTo(node, lastX, lastY);
    }
    void line(double x, double y)
    {
        lastX = twips(x);
        lastY = twips(y);
        drawing->lineTo(node, lastX, lastY);
    }
    // From (x0, y0) along y0 to x1, then to y1, and back, closed.
    void rectangle(double x0, double y0, double x1, double y1)
    {
        move(x0, y0);
        line(x1, y0);
        line(x1, y1);
        line(x0, y1);
        line(x0, y0);
    }
    void curve(double cx, double cy, double ax, double ay)
    {
        lastX = twips(ax);
        lastY = twips(ay);
        drawing->curveTo(node, twips(cx), twips(cy), lastX, lastY);
    }
};

} // namespace

GraphicsError drawRect(SObject* node, double x, double y, double width, double height)
{
    if (!node)
        return {};
    if (isNaNValue(width) || isNaNValue(height))
        return GraphicsError { kInvalidParameter, nullptr };
    const double left = originTwips(x);
    const double top = originTwips(y);
    const double right = 20 * width + left;
    const double bottom = 20 * height + top;
    PathWriter { node, node->ensureVectorDrawing() }.rectangle(left, top, right, bottom);
    return {};
}

GraphicsError drawRoundRect(
    SObject* node, double x, double y, double width, double height, double ellipseWidth, double ellipseHeight)
{
    if (!node)
        return {};
    if (isNaNValue(ellipseHeight))
        ellipseHeight = ellipseWidth;
    if (isNaNValue(width) || isNaNValue(height) || isNaNValue(ellipseWidth) || isNaNValue(ellipseHeight))
        return GraphicsError { kInvalidParameter, nullptr };
    const double l = originTwips(x);
    const double t = originTwips(y);
    const double w = 20 * width, h = 20 * height;
    // 1. The ellipse fits the rectangle; a flat one gives square corners.
    double eh = std::min(20 * ellipseHeight, h);
    double ew = std::min(20 * ellipseWidth, w);
    if (ew == 0 || eh == 0)
        ew = eh = 0;
    const double rx = ew / 2, ry = eh / 2;
    const double r = l + w, b = t + h;
    PathWriter out { node, node->ensureVectorDrawing() };
    // 4. Square corners.
    if (ew == 0) {
        out.rectangle(r, b, l, t);
        return {};
    }
    // 2, 3. Two 45-degree quadratics per corner, counter-clockwise on
    // screen from the right side's lower end.
    const double xr = r - rx, xl = l + rx, yb = b - ry, yt = t + ry;
    out.move(r, yb);
    out.curve(r, yb + ry * kTan, xr + rx * kCos, yb + ry * kCos);
    out.curve(xr + rx * kTan, b, xr, b);
    out.line(xl, b);
    out.curve(xl - rx * kTan, b, xl - rx * kCos, yb + ry * kCos);
    out.curve(l, yb + ry * kTan, l, yb);
    out.line(l, yt);
    out.curve(l, yt - ry * kTan, xl - rx * kCos, yt - ry * kCos);
    out.curve(xl - rx * kTan, t, xl, t);
    out.line(xr, t);
    out.curve(xr + rx * kTan, t, xr + rx * kCos, yt - ry * kCos);
    out.curve(r, yt - ry * kTan, r, yt);
    out.line(r, yb);
    return {};
}

GraphicsError drawRoundRectComplex(SObject* node, double x, double y, double width, double height,
    double topLeftRadius, double topRightRadius, double bottomLeftRadius, double bottomRightRadius)
{
    if (!node)
        return {};
    for (double v : { width, height, topLeftRadius, topRightRadius, bottomLeftRadius, bottomRightRadius })
        if (isNaNValue(v))
            return GraphicsError { kInvalidParameter, nullptr };
    const double l = originTwips(x);
    const double t = originTwips(y);
    const double w = 20 * width, h = 20 * height;
    double tl = 20 * topLeftRadius, tr = 20 * topRightRadius;
    double bl = 20 * bottomLeftRadius, br = 20 * bottomRightRadius;
    // 1. Radii that do not fit share the side equally (negative ones are
    // left as they are).
    if (tl + tr > w)
        tl = tr = w / 2;
    if (bl + br > w)
        bl = br = w / 2;
    if (tr + br > h)
        tr = br = h / 2;
    if (tl + bl > h)
        tl = bl = h / 2;
    const double r = l + w, b = t + h;
    PathWriter out { node, node->ensureVectorDrawing() };
    // 2. Each corner is two quadratics: control r * k from the corner
    // along the edge, anchor inset r * j on both axes, then control r * k
    // along the other edge and the other edge point. Radius 0 draws none.
    // A side of no length (its end rounds to the previous anchor's
    // changing coordinate) is left out.
    auto cornerPair = [&](double radius, double c1x, double c1y, double ax, double ay, double c2x, double c2y,
                          double ex, double ey) {
        if (!(radius > 0))
            return;
        out.curve(c1x, c1y, ax, ay);
        out.curve(c2x, c2y, ex, ey);
    };
    auto sideX = [&](double x2, double y2) {
        if (twips(x2) != out.lastX)
            out.line(x2, y2);
    };
    auto sideY = [&](double x2, double y2) {
        if (twips(y2) != out.lastY)
            out.line(x2, y2);
    };
    const double k = kCornerControl, j = kCornerInset;
    // 3. From the right side's lower end, counter-clockwise on screen.
    out.move(r, b - br);
    cornerPair(br, r, b - br * k, r - br * j, b - br * j, r - br * k, b, r - br, b);
    sideX(l + bl, b);
    cornerPair(bl, l + bl * k, b, l + bl * j, b - bl * j, l, b - bl * k, l, b - bl);
    sideY(l, t + tl);
    cornerPair(tl, l, t + tl * k, l + tl * j, t + tl * j, l + tl * k, t, l + tl, t);
    sideX(r - tr, t);
    cornerPair(tr, r - tr * k, t, r - tr * j, t + tr * j, r, t + tr * k, r, t + tr);
    sideY(r, b - br);
    return {};
}

GraphicsError drawCircle(SObject* node, double x, double y, double radius)
{
    return drawRoundRect(node, x - radius, y - radius, 2 * radius, 2 * radius, 2 * radius, 2 * radius);
}

GraphicsError drawEllipse(SObject* node, double x, double y, double width, double height)
{
    return drawRoundRect(node, x, y, width, height, width, height);
}

} // namespace graphics
