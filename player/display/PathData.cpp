// player/display/PathData.cpp: the path store, its bounds and the walk of a
// path command.
#include "player/display/PathData.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The collector's account of native buffers other than byte arrays.
constexpr int kNativeBuffers = 1;

} // namespace

// Gives back the bytes of the whole capacity, not of the length, because that is what grow
// reported.
template <typename T> PathArray<T>::~PathArray()
{
    if (m_account && m_capacity)
        m_account->removeExternalAllocation(size_t(m_capacity) * sizeof(T), kNativeBuffers);
    delete[] m_data;
}

// Makes room for at least the given number of entries and keeps the contents and length. A quarter
// is added on top, so 100 entries allocate 125 and the smallest buffer holds 5. It never shrinks.
template <typename T> void PathArray<T>::grow(uint64_t entries)
{
    if (entries < 5)
        entries = 4;
    if (entries <= m_capacity)
        return;
    // The count is 64 bits wide, so the sum formed in append reaches this test without wrapping.
    if (entries > kMaxEntries)
        VHgc::abortTooLargeAllocation();
    const uint64_t capacity = entries + entries / 4;
    T* data = new T[capacity];
    if (m_length)
        std::memcpy(data, m_data, m_length * sizeof(T));
    delete[] m_data;
    // The capacity, not the length, is reported. On the first allocation there is no old buffer to
    // take off.
    if (m_account) {
        m_account->addExternalAllocation(size_t(capacity) * sizeof(T), kNativeBuffers);
        if (m_capacity)
            m_account->removeExternalAllocation(size_t(m_capacity) * sizeof(T), kNativeBuffers);
    }
    m_data = data;
    m_capacity = uint32_t(capacity);
}

// Appends count entries, zeros when values is null, and returns their half-open index range.
// Indices stay valid when the buffer moves, which pointers would not. values must not point into
// this array, since grow may free the buffer before the copy.
template <typename T> PathRange PathArray<T>::append(const T* values, uint32_t count)
{
    grow(uint64_t(m_length) + count);
    const PathRange range { m_length, m_length + count };
    if (values)
        std::memcpy(m_data + m_length, values, count * sizeof(T));
    else
        std::fill(m_data + m_length, m_data + m_length + count, T(0));
    m_length += count;
    return range;
}

template <typename T> void PathArray<T>::copyFrom(const PathArray& other)
{
    // With the length at 0, grow does not copy old entries that are about to be overwritten. The
    // account stays this array's own.
    m_length = 0;
    grow(other.m_length);
    if (other.m_length)
        std::memcpy(m_data, other.m_data, other.m_length * sizeof(T));
    m_length = other.m_length;
}

// The member templates are defined in this source file, so another element type needs its own
// instantiation here.
template class PathArray<int32_t>;
template class PathArray<float>;

namespace {

int32_t wholeTwip(float v)
{
    // Only NaN differs from itself; it becomes 0, because clamp would pass it through to the
    // conversion.
    if (!(v == v))
        return 0;
    // 2147483520 is the largest float below 2^31. INT32_MAX itself would round up to 2^31 as a
    // float and no longer fit the result.
    const float clamped = std::clamp(v, -2147483520.0f, 2147483520.0f);
    return int32_t(std::lrintf(clamped));
}

SPOINT wholePoint(SPOINTF p)
{
    return SPOINT { wholeTwip(p.x), wholeTwip(p.y) };
}

// Coordinate pairs each code reads; -1 for a code that ends the walk.
int32_t pairsOf(int32_t code, int32_t version)
{
    // Indexed by command code, so kPathCubicCurveTo must remain the last index.
    static constexpr int32_t kPairs[] = { 0, 1, 1, 2, 2, 2, 3 };
    if (code < 0 || code > kPathCubicCurveTo)
        return -1;
    // Up to version 12 a cubic is skipped without consuming its coordinates, so the next command
    // reads from the same position.
    if (code == kPathCubicCurveTo && version <= 12)
        return 0;
    return kPairs[code];
}

// The version test for cubics must match the one in pairsOf, or a skipped cubic could start a
// fill.
bool isDrawingCode(int32_t code, int32_t version)
{
    return code == kPathLineTo || code == kPathCurveTo || code == kPathWideLineTo
        || (code == kPathCubicCurveTo && version > 12);
}

// Extends rect by the point and grows stroke by the piece widened by margin.
void addPiece(const SRECT& piece, int32_t margin, SRECT* fill, SRECT* stroke)
{
    rectUnion(fill, *fill, piece);
    rectUnion(stroke, *stroke, inflatedRect(piece, margin));
}

// The bounds walk: every piece of the path, filled or not.
class BoundsSink final : public PathSink {
public:
    // The rectangles belong to the caller and are only ever extended, so they must be emptied
    // before the walk and outlive the sink.
    BoundsSink(int32_t margin, SRECT* fill, SRECT* stroke)
        : m_margin(margin)
        , m_fill(fill)
        , m_stroke(stroke)
    {
    }
    void beginFill(SPOINTF) override { }
    void beginStroke() override { }
    void line(SPOINTF from, SPOINTF to, bool, bool) override
    {
        SRECT piece;
        rectExtendToPoint(&piece, wholePoint(from));
        rectExtendToPoint(&piece, wholePoint(to));
        addPiece(piece, m_margin, m_fill, m_stroke);
    }
    void curve(SPOINTF from, SPOINTF control, SPOINTF to, bool, bool) override
    {
        // Quadratic points are rounded before the bounds are formed; cubicBounds works on the
        // floats and rounds only the points it adds.
        addPiece(quadraticBounds(wholePoint(from), wholePoint(control), wholePoint(to)), m_margin, m_fill,
            m_stroke);
    }
    void cubic(SPOINTF from, SPOINTF c1, SPOINTF c2, SPOINTF to, bool, bool) override
    {
        addPiece(cubicBounds(from, c1, c2, to), m_margin, m_fill, m_stroke);
    }
    void closeFill(SPOINTF, SPOINTF) override { }
    void endFill() override { }
    void endStroke() override { }

private:
    int32_t m_margin;
    SRECT* m_fill;
    SRECT* m_stroke;
};

} // namespace

SRECT inflatedRect(const SRECT& rect, int32_t margin)
{
    SRECT out = rect;
    rectOutset(&out, margin);
    return out;
}

// Starts from the box of the end points and extends each axis by the curve's turning point. For 0,
// 10, 0 the denominator is -20 and t is 0.5, giving an extreme of 5, tighter than the control
// point's 10.
SRECT quadraticBounds(SPOINT from, SPOINT control, SPOINT to)
{
    SRECT out { std::min(from.x, to.x), std::max(from.x, to.x), std::min(from.y, to.y),
        std::max(from.y, to.y) };
    // The extreme point of an axis lies at t = (p0 - p1) / (p0 - 2 p1 + p2),
    // and only when the control point is outside the end points' span.
    auto extreme = [](int32_t p0, int32_t p1, int32_t p2, int32_t* low, int32_t* high) {
        if (p1 >= *low && p1 <= *high)
            return;
        const double denominator = double(p0) - 2.0 * p1 + p2;
        if (denominator == 0)
            return;
        const double t = (double(p0) - p1) / denominator;
        if (t <= 0 || t >= 1)
            return;
        const double v = (1 - t) * (1 - t) * p0 + 2 * t * (1 - t) * p1 + t * t * p2;
        // Between the three coordinates, so inside the int32 range.
        const int32_t rounded = v >= 0 ? int32_t(v + 0.5) : -int32_t(-v + 0.5);
        *low = std::min(*low, rounded);
        *high = std::max(*high, rounded);
    };
    extreme(from.x, control.x, to.x, &out.xmin, &out.xmax);
    extreme(from.y, control.y, to.y, &out.ymin, &out.ymax);
    return out;
}

// Takes the end points and the curve's points where either axis turns. For 0, 10, 10, 0 on one
// axis, a is 0, b is -20 and c is 10, so t is 0.5 and the value 7.5, rounded to 8.
SRECT cubicBounds(SPOINTF p0, SPOINTF p1, SPOINTF p2, SPOINTF p3)
{
    SRECT out;
    rectExtendToPoint(&out, wholePoint(p0));
    rectExtendToPoint(&out, wholePoint(p3));
    auto at = [](float a, float b, float c, float d, float t) {
        const float u = 1 - t;
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    // Roots of the derivative, per axis: a t^2 + b t + c with the cubic's
    // derivative coefficients.
    auto roots = [&](float a0, float a1, float a2, float a3, float* t) {
        // The derivative's common factor 3 is left out, which does not move the roots.
        const float a = -a0 + 3 * a1 - 3 * a2 + a3;
        const float b = 2 * (a0 - 2 * a1 + a2);
        const float c = a1 - a0;
        int32_t n = 0;
        // Without a quadratic term there is at most one root; if b is 0 too, the slope is constant
        // and the axis has no turning point.
        if (a == 0) {
            if (b != 0)
                t[n++] = -c / b;
        } else {
            const float disc = b * b - 4 * a * c;
            // A negative discriminant means the axis never turns, so its end points suffice.
            if (disc >= 0) {
                const float s = std::sqrt(disc);
                t[n++] = (-b + s) / (2 * a);
                t[n++] = (-b - s) / (2 * a);
            }
        }
        return n;
    };
    float t[2];
    const int32_t nx = roots(p0.x, p1.x, p2.x, p3.x, t);
    for (int32_t i = 0; i < nx; ++i)
        if (t[i] > 0 && t[i] < 1)
            rectExtendToPoint(&out,
                wholePoint(SPOINTF { at(p0.x, p1.x, p2.x, p3.x, t[i]), at(p0.y, p1.y, p2.y, p3.y, t[i]) }));
    // The x roots must be used up before this call, because it overwrites t.
    const int32_t ny = roots(p0.y, p1.y, p2.y, p3.y, t);
    for (int32_t i = 0; i < ny; ++i)
        if (t[i] > 0 && t[i] < 1)
            rectExtendToPoint(&out,
                wholePoint(SPOINTF { at(p0.x, p1.x, p2.x, p3.x, t[i]), at(p0.y, p1.y, p2.y, p3.y, t[i]) }));
    return out;
}

PathData::PathData(VHgc::GC* account)
    : m_account(account)
{
    // The accounts are set before growing so that the first buffers, 160 entries each, are
    // reported too.
    commands.setAccount(account);
    coordinates.setAccount(account);
    textures.setAccount(account);
    commands.grow(128);
    coordinates.grow(128);
    textures.grow(128);
}

void PathData::clear()
{
    commands.clear();
    coordinates.clear();
    textures.clear();
}

// Entries keep their indices, so ranges recorded for the original also address the copy. Both
// charge the same account.
std::unique_ptr<PathData> PathData::clone() const
{
    auto copy = std::make_unique<PathData>(m_account);
    copy->commands.copyFrom(commands);
    copy->coordinates.copyFrom(coordinates);
    copy->textures.copyFrom(textures);
    return copy;
}

// How far a stroke can reach beyond its path: half the width, times (miterLimit / 256 + 1) when
// there is a miter limit. Width 20 with limit 768 gives 1024 * 20 / 512 = 40.
int32_t PathData::strokeMargin(int32_t width, int32_t miterLimit)
{
    const int32_t half = (width + 1) / 2;
    if (miterLimit < 1)
        return half;
    const int64_t miter = (int64_t(miterLimit) + 256) * width / 512;
    // Truncation can bring the miter below the rounded-up half: width 21 with limit 1 gives 10
    // against 11.
    return int32_t(std::max<int64_t>(miter, half));
}

// Replays a path's commands into the sink. pen is read as the starting position and left at the
// final one, so consecutive paths continue from each other and must be walked in order.
void PathData::walkPath(
    const PathCommandRef& path, int32_t version, bool canFill, SPOINT* pen, PathSink& sink) const
{
    // Ranges are cut to what the store holds, so a stale end cannot read past it.
    const uint32_t commandEnd = std::min(path.commands.end, commands.length());
    const uint32_t dataEnd = std::min(path.coordinates.end, coordinates.length());
    uint32_t at = path.coordinates.first;
    SPOINTF current { float(pen->x), float(pen->y) };
    SPOINTF start = current;
    bool filling = false;
    bool stroking = false;
    auto point = [&](uint32_t pair) {
        return SPOINTF { coordinates[at + 2 * pair], coordinates[at + 2 * pair + 1] };
    };
    // Ends whatever is open, the fill before the stroke, so each begin call gets its matching end.
    auto closeSubpath = [&]() {
        if (filling) {
            // Exact comparison works because beginFill took start from the already rounded
            // current; an outline that returns to its start needs no closing edge.
            if (current.x != start.x || current.y != start.y)
                sink.closeFill(current, start);
            sink.endFill();
            filling = false;
        }
        if (stroking)
            sink.endStroke();
        stroking = false;
    };
    for (uint32_t i = path.commands.first; i < commandEnd; ++i) {
        const int32_t code = commands[i];
        const int32_t pairs = pairsOf(code, version);
        if (pairs < 0)
            break;
        if (pairs == 0)
            continue;
        // A command without all its pairs ends the path there.
        if (uint64_t(at) + 2 * uint64_t(pairs) > dataEnd)
            break;
        if (code == kPathMoveTo || code == kPathWideMoveTo) {
            closeSubpath();
            // The wide form carries two pairs and only the last is the target; the first is still
            // consumed below.
            current = point(pairs - 1);
            start = current;
        } else {
            // A fill opens only if the very next command draws as well, so a lone line or curve is
            // never filled. A command that does nothing in between also prevents it.
            if (!filling && canFill && i + 1 < commandEnd && isDrawingCode(commands[i + 1], version)) {
                filling = true;
                start = current;
                sink.beginFill(start);
            }
            if (!stroking) {
                stroking = true;
                sink.beginStroke();
            }
            if (code == kPathCurveTo) {
                const SPOINTF to = point(1);
                sink.curve(current, point(0), to, filling, stroking);
                current = to;
            } else if (code == kPathCubicCurveTo) {
                const SPOINTF to = point(2);
                sink.cubic(current, point(0), point(1), to, filling, stroking);
                current = to;
            } else {
                const SPOINTF to = point(pairs - 1);
                sink.line(current, to, filling, stroking);
                current = to;
            }
        }
        at += 2 * uint32_t(pairs);
        // The pen is kept in whole twips between commands.
        *pen = wholePoint(current);
        // A line to 10.4 reaches the sink as 10.4, but the next piece starts from 10.
        current = SPOINTF { float(pen->x), float(pen->y) };
    }
    // Also reached when the walk breaks off early, so the sink still gets its end calls.
    closeSubpath();
    *pen = wholePoint(current);
}

// Walks with filling off; the sink gets every piece regardless, so both boxes cover unfilled parts
// too. The pen moves as it does in any walk.
void PathData::pathBounds(const PathCommandRef& path, int32_t width, int32_t miterLimit, int32_t version,
    SPOINT* pen, SRECT* fill, SRECT* stroke) const
{
    fill->setEmpty();
    stroke->setEmpty();
    BoundsSink sink(strokeMargin(width, miterLimit), fill, stroke);
    walkPath(path, version, false, pen, sink);
}

// Extends the rectangles without emptying them first, unlike pathBounds. The margin widens all
// that stroke holds, including what it held before the call. An unpaired last coordinate is
// ignored.
void PathData::vertexBounds(
    PathRange range, int32_t width, int32_t miterLimit, SRECT* fill, SRECT* stroke) const
{
    const uint32_t end = std::min(range.end, coordinates.length());
    for (uint32_t i = range.first; i + 1 < end; i += 2) {
        const SPOINT p = wholePoint(SPOINTF { coordinates[i], coordinates[i + 1] });
        rectExtendToPoint(fill, p);
        rectExtendToPoint(stroke, p);
    }
    rectOutset(stroke, strokeMargin(width, miterLimit));
}

// Three indices make a triangle or, without indices, six coordinates. Leftovers are dropped: 7
// indices give 2 triangles.
uint32_t PathData::triangleCount(const TriangleCommandRef& t)
{
    return t.indices.size() ? t.indices.size() / 3 : t.vertices.size() / 6;
}

// Floats per vertex in the texture data: with 4 vertices, 8 entries give 2 and 12 give 3. Any
// other size gives 0, which textureOf treats as no texture coordinates.
uint32_t PathData::textureStride(const TriangleCommandRef& t)
{
    const uint32_t h = vertexCount(t);
    if (h == 0 || t.textures.size() == 0)
        return 0;
    if (t.textures.size() == 2 * h)
        return 2;
    if (t.textures.size() == 3 * h)
        return 3;
    return 0;
}

// Indices are read from the commands array; without them triangle 1 uses vertices 3, 4 and 5. On
// false, out may be partly written and must not be used.
bool PathData::triangleIndices(const TriangleCommandRef& t, uint32_t i, uint32_t out[3]) const
{
    const uint32_t h = vertexCount(t);
    for (uint32_t k = 0; k < 3; ++k) {
        int64_t index = 0;
        if (t.indices.size()) {
            const uint32_t at = t.indices.first + 3 * i + k;
            if (at >= commands.length())
                return false;
            index = commands[at];
        } else {
            index = int64_t(3) * i + k;
        }
        // Stored indices are signed, so negative ones are rejected along with those past the last
        // vertex.
        if (index < 0 || index >= h)
            return false;
        out[k] = uint32_t(index);
    }
    return true;
}

SPOINTF PathData::vertex(const TriangleCommandRef& t, uint32_t index) const
{
    const uint32_t at = t.vertices.first + 2 * index;
    // A vertex outside the store reads as a default point.
    if (at + 1 >= coordinates.length())
        return SPOINTF {};
    return SPOINTF { coordinates[at], coordinates[at + 1] };
}

void PathData::textureOf(const TriangleCommandRef& t, uint32_t index, float out[3]) const
{
    const uint32_t stride = textureStride(t);
    out[0] = out[1] = 0;
    // The third component stays 1 when the stride is 2 or there is no usable texture data.
    out[2] = 1;
    const uint64_t at = uint64_t(t.textures.first) + uint64_t(stride) * index;
    if (stride == 0 || at + stride > textures.length())
        return;
    for (uint32_t k = 0; k < stride; ++k)
        out[k] = textures[uint32_t(at + k)];
}

bool PathData::culled(int32_t culling, SPOINTF p0, SPOINTF p1, SPOINTF p2)
{
    if (culling == 0)
        return false;
    // Twice the signed area, formed in double. For (0,0), (10,0), (0,10) it is 100, so a positive
    // culling drops the triangle and a negative one keeps it.
    const double area = double(p1.x - p0.x) * double(p2.y - p1.y) - double(p1.y - p0.y) * double(p2.x - p1.x);
    // Triangles of zero area are dropped for either sign of culling.
    return area * culling >= 0;
}
