// render/gpu/shapes/GPUShapeBuilder.h
//
// GPUShapeBuilder: the path sink that turns a shape's records (begin,
// style selections, moveTo/lineTo/curveTo, end) into a GPUShape. It keeps
// one segment pending until the next segment or the end of the subpath
// tells how it joins, cuts every finished segment into edges monotone in x
// and y, files each edge under the fills on its two sides and under its
// line style, marks caps and records joins.
//
// Cap marks: the first edge of an open subpath carries kOpenStart, its
// last kOpenEnd; a closed stroked subpath carries neither and gets one
// join from its last segment to its first.
//
// One builder serves every shape of a renderer; between shapes it keeps
// only its mode flags. Calls outside begin/end do nothing.
#pragma once

#include "render/gpu/shapes/GPUShape.h"

#include <cstdint>
#include <memory>

class GPUShapeBuilder {
public:
    GPUShapeBuilder() = default;
    // An unfinished shape is deleted with the builder.
    virtual ~GPUShapeBuilder() = default;
    GPUShapeBuilder(const GPUShapeBuilder&) = delete;
    GPUShapeBuilder& operator=(const GPUShapeBuilder&) = delete;

    virtual void begin(int32_t fillCount, int32_t lineCount);
    // The finished shape; ownership passes to the caller. Null without begin.
    virtual std::unique_ptr<GPUShape> end();
    virtual void setFill0(int32_t index, bool evenOdd);
    virtual void setFill1(int32_t index, bool evenOdd);
    virtual void setLineStyle(int32_t index);
    virtual void moveTo(int32_t x, int32_t y);
    virtual void lineTo(int32_t x, int32_t y);
    virtual void curveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
    virtual void setWideSplit(bool wide) { m_wideSplit = wide; }
    // Every non-zero fill becomes fill 1 and line styles are ignored
    // (masks and hit shapes need only the covered area).
    virtual void setFillOnly(bool fillOnly) { m_fillOnly = fillOnly; }
    virtual void setFillRuleOverride(bool enable, bool evenOdd)
    {
        m_overrideFillRule = enable;
        m_overrideEvenOdd = evenOdd;
    }
    virtual void setNoBuffers(bool noBuffers) { m_noBuffers = noBuffers; }

    // The shape under construction (null outside begin/end).
    GPUShape* shape() const { return m_shape.get(); }

private:
    struct Point {
        int32_t x, y;
        bool operator==(const Point&) const = default;
    };

    void setFill(int side, int32_t index, bool evenOdd);
    void startSegment(Point next);
    void flushSegment();
    void finishSubpath();
    void addPendingEdge();
    void addEdge(GPUEdge edge, int depth);
    void fileEdge(GPUEdge& edge);

    std::unique_ptr<GPUShape> m_shape;
    int32_t m_fillIndex[2] = { 0, 0 };
    int32_t m_lineIndex = 0;
    GPUFillTessellator* m_fill[2] = { nullptr, nullptr };
    GPUStrokeBuilder* m_stroke = nullptr;
    Point m_current {};
    Point m_curveStart {};
    Point m_previous {}; // start of a pending line, control of a pending curve
    Point m_subpathStart {};
    Point m_firstSegmentEnd {};
    bool m_pendingIsLine = false;
    bool m_nothingPending = true;
    uint16_t m_pendingFlags = GPUEdge::kOpenStart;
    bool m_fillOnly = false;
    bool m_overrideFillRule = false;
    bool m_overrideEvenOdd = false;
    bool m_noBuffers = false;
    bool m_wideSplit = false;
};
