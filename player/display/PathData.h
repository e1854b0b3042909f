// player/display/PathData.h
//
// PathData: the bulk data of a drawing's path and triangle commands, in
// three growable arrays (path command codes and triangle indices, coordinates
// in twips, texture values as given). Commands of the drawing buffer refer to
// ranges of these arrays as index pairs, never as pointers, so the arrays
// may move when they grow.
//
// PathWalk turns one path command into subpaths: it decides where a fill
// opens and where a subpath closes, and hands the pieces to a sink (the
// software edges, the GPU path builder, the bounds).
#pragma once

#include "player/display/DisplayGeometry.h"

#include <cstdint>
#include <memory>

namespace VHgc {
class GC;
} // namespace VHgc

// [first, end) of one array.
struct PathRange {
    uint32_t first = 0;
    uint32_t end = 0;
    uint32_t size() const { return end - first; }
};

// A growable array: a request below 5 entries becomes 4, a larger capacity
// gets a quarter more headroom, and past 0x3FFFFFFF entries the process
// ends with the implementation-limit message.
template <typename T> class PathArray {
public:
    static constexpr uint64_t kMaxEntries = 0x3FFFFFFF;

    PathArray() = default;
    PathArray(const PathArray&) = delete;
    PathArray& operator=(const PathArray&) = delete;
    ~PathArray();

    // The collector whose external memory counts the storage (none: not
    // counted); set before the first growth.
    void setAccount(VHgc::GC* gc) { m_account = gc; }

    uint32_t length() const { return m_length; }
    uint32_t capacity() const { return m_capacity; }
    const T* data() const { return m_data; }
    T* data() { return m_data; }
    const T& operator[](uint32_t i) const { return m_data[i]; }

    void grow(uint64_t entries);
    // Appends count values (or zeros when values is null); their range.
    PathRange append(const T* values, uint32_t count);
    void clear() { m_length = 0; }
    // Same length and contents as other.
    void copyFrom(const PathArray& other);

private:
    T* m_data = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    VHgc::GC* m_account = nullptr;
};

// Path command codes and the coordinate pairs each reads.
enum PathCommandCode : int32_t {
    kPathNoOp = 0,
    kPathMoveTo = 1,
    kPathLineTo = 2,
    kPathCurveTo = 3,
    kPathWideMoveTo = 4,
    kPathWideLineTo = 5,
    kPathCubicCurveTo = 6,
};

// Winding rules as the edges carry them.
constexpr uint32_t kWindingEvenOdd = 1;
constexpr uint32_t kWindingNonZero = 2;

// A path command of the drawing buffer.
struct PathCommandRef {
    PathRange commands;
    PathRange coordinates;
    uint32_t winding = kWindingEvenOdd;
};

// A triangles command: vertex pairs, indices (none: consecutive triples),
// texture values, culling (0 none, else the sign whose triangles are kept
// negative: a triangle goes when area x culling >= 0).
struct TriangleCommandRef {
    PathRange vertices;
    PathRange indices;
    PathRange textures;
    int32_t culling = 0;
};

// What a path walk produces, in the drawing's own twips.
class PathSink {
public:
    virtual ~PathSink() = default;
    // A subpath starts filling at start (only when the walk may fill).
    virtual void beginFill(SPOINTF start) = 0;
    virtual void beginStroke() = 0;
    // fill and stroke tell which of the two is open for this piece.
    virtual void line(SPOINTF from, SPOINTF to, bool fill, bool stroke) = 0;
    virtual void curve(SPOINTF from, SPOINTF control, SPOINTF to, bool fill, bool stroke) = 0;
    virtual void cubic(SPOINTF from, SPOINTF c1, SPOINTF c2, SPOINTF to, bool fill, bool stroke) = 0;
    // The open fill is closed with a line back to its start (fill only;
    // strokes are never closed), then ended.
    virtual void closeFill(SPOINTF from, SPOINTF start) = 0;
    virtual void endFill() = 0;
    virtual void endStroke() = 0;
};

class PathData {
public:
    // Each array starts grown to 128 entries (room for 160); their storage
    // counts in account's external memory (script made it, and the
    // collector should see what a long drawing holds).
    explicit PathData(VHgc::GC* account = nullptr);

    PathArray<int32_t> commands;
    PathArray<float> coordinates;
    PathArray<float> textures;

    void clear();
    // Same lengths and contents: every range of this store stays valid.
    std::unique_ptr<PathData> clone() const;

    // The margin a stroke of width and miter limit (8.8) adds on each side.
    static int32_t strokeMargin(int32_t width, int32_t miterLimit);

    // Bounds of the path and of its stroke; pen is read and left at the
    // path's last point in whole twips. version is the content version
    // (cubics count from 13).
    void pathBounds(const PathCommandRef& path, int32_t width, int32_t miterLimit, int32_t version,
        SPOINT* pen, SRECT* fill, SRECT* stroke) const;
    // Every vertex of range, rounded, extends fill and stroke; stroke then
    // grows by the margin.
    void vertexBounds(PathRange range, int32_t width, int32_t miterLimit, SRECT* fill, SRECT* stroke) const;

    // The walk of a path: fills open only when canFill; pen is read and
    // written back in whole twips after every command.
    void walkPath(
        const PathCommandRef& path, int32_t version, bool canFill, SPOINT* pen, PathSink& sink) const;

    // Vertex count of a triangles command, its triangle count, and the
    // texture values per vertex (0, 2 or 3).
    static uint32_t vertexCount(const TriangleCommandRef& t) { return t.vertices.size() / 2; }
    static uint32_t triangleCount(const TriangleCommandRef& t);
    static uint32_t textureStride(const TriangleCommandRef& t);
    // The three vertex indices of triangle i; false when one is out of range
    // (which ends the command).
    bool triangleIndices(const TriangleCommandRef& t, uint32_t i, uint32_t out[3]) const;
    // Whether culling drops the triangle of these device points.
    static bool culled(int32_t culling, SPOINTF p0, SPOINTF p1, SPOINTF p2);
    SPOINTF vertex(const TriangleCommandRef& t, uint32_t index) const;
    // The texture values (u, v, t) of vertex index; t is 1 without a third
    // value per vertex, and all are 0 past the store's end.
    void textureOf(const TriangleCommandRef& t, uint32_t index, float out[3]) const;

private:
    VHgc::GC* m_account = nullptr;
};

// The bounds of a quadratic and of a cubic (float evaluation at the roots of
// the derivative, rounded to whole twips).
SRECT quadraticBounds(SPOINT from, SPOINT control, SPOINT to);
SRECT cubicBounds(SPOINTF from, SPOINTF c1, SPOINTF c2, SPOINTF to);
// rect grown by margin on every side (empty stays empty).
SRECT inflatedRect(const SRECT& rect, int32_t margin);
