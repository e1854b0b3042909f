// platform/ios/CGGeometry.h
//
// The platform's geometry values: points, sizes and affine transforms, in
// doubles, as the device's drawing and its views use them.
#pragma once

struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;

    static CGAffineTransform translation(double x, double y) { return { 1, 0, 0, 1, x, y }; }
    // (x, y) -> (a x + c y + tx, b x + d y + ty)
    void apply(double x, double y, double* outX, double* outY) const
    {
        *outX = a * x + c * y + tx;
        *outY = b * x + d * y + ty;
    }
    // This transform done first, then other.
    CGAffineTransform then(const CGAffineTransform& o) const
    {
        return { a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
            tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty };
    }
    // The identity when the transform cannot be inverted.
    CGAffineTransform inverted() const
    {
        const double det = a * d - b * c;
        if (det == 0)
            return {};
        return { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
    }
};

struct CGPoint {
    double x = 0, y = 0;
    bool operator==(const CGPoint&) const = default;
};
struct CGSize {
    double width = 0, height = 0;
};

inline CGPoint applyTransform(const CGAffineTransform& t, CGPoint p)
{
    CGPoint out;
    t.apply(p.x, p.y, &out.x, &out.y);
    return out;
}
