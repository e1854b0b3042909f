// render/gpu/filters/GPUFilterObject.h
//
// GPUFilterObject: the GPU side of one native filter. It turns the filter
// into a short sequence of passes; each pass draws the renderer's unit
// quad once with a program of its own, from an input texture into an
// intermediate filter target or, for the last pass of the chain's last
// filter, into the renderer's current target. The native filter owns its
// GPU object and deletes it when the renderer releases its resources.
//
// Coordinates of the passes are GL's: target pixels from the bottom-left
// (the chain converts its rectangles before the first filter). Integer
// rectangles are SRECTs {xmin, xmax, ymin, ymax}; float ones
// {x0, y0, x1, y1}.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "render/bitmap/filters/BitmapFilter.h"
#include "render/gpu/filters/FilterKinds.h"
#include "render/gpu/renderer/GPUFilterChain.h"

#include <cmath>
#include <cstdint>
#include <vector>

class GLSLProgram;
class GLSLProgramBuilder;
class GPURenderer2D;
class GPUTextureSource;

// One pass's plan, filled by the filter object's setupPass.
struct FilterPass {
    enum Flag : uint8_t {
        // Clear before drawing.
        kClear = 0x1,
        // The clear only covers the frame between the inner and outer
        // clear rectangles.
        kClearFrame = 0x2,
        // The first filter target's texture at unit 0 beside the pass input
        // at unit 1.
        kTwoInputs = 0x8,
        // Draws into the first filter target, leaving the ping-pong pair.
        kIntoObjectTarget = 0x40,
    };
    uint8_t flags = 0;
    // 1: the inputs are sampled with linear filtering; 0: nearest.
    int32_t sampling = 0;
    uint32_t kind = 0;
    // Of the first filter target's texture, in two-input passes.
    FilterRectF second;
    FilterRectF source;
    FilterRectF destination;
    // The destination rounded: the next pass's running rectangle, and its
    // xmax, ymax the size of the intermediate target.
    SRECT output { 0, 0, 0, 0 };
    SRECT innerClear { 0, 0, 0, 0 };
    SRECT outerClear { 0, 0, 0, 0 };
    // Added to the placement of the output.
    float stepX = 0;
    float stepY = 0;
    float clearColor[4] = { 0, 0, 0, 0 };
};

// Each edge rounded to the nearest integer.
inline SRECT roundedRect(const FilterRectF& r)
{
    return SRECT { filterPixel(std::nearbyint(r.x0)), filterPixel(std::nearbyint(r.x1)),
        filterPixel(std::nearbyint(r.y0)), filterPixel(std::nearbyint(r.y1)) };
}

class GPUFilterObject : public FilterGPUObject, public GPUFilterRunner {
public:
    GPUFilterObject(GPURenderer2D& renderer, SBitmapFilter& filter)
        : m_renderer(renderer)
        , m_filter(filter)
    {
    }

    // The pass driver, the same for every kind. False only when a pass has
    // no program or its target cannot be bound: the chain then fails.
    bool runFilter(const SRECT& copy, GPUTextureSource* input, bool first, bool last, SRECT& running,
        FilterPlacement& placement, const FilterPassThrough* passThrough, float scaleX, float scaleY) final;

    // The per-run state from the running rectangle and placement; how many
    // passes (0 is allowed).
    virtual int32_t planPasses(const SRECT& running, const FilterPlacement& placement) = 0;
    virtual void setupPass(int32_t index, const SRECT& running, const SRECT& copy, FilterPass& pass) = 0;
    virtual void appendFilterCode(int32_t index, const FilterPass& pass, GLSLProgramBuilder& builder) = 0;
    // After the shell's uniforms. The first pair is the first filter
    // target's texel size (0 in one-input passes), the second the input's.
    virtual void bindFilterUniforms(int32_t index, const FilterPass& pass, GLSLProgram& program,
        float texelWidth0, float texelHeight0, float texelWidth, float texelHeight)
        = 0;
    // Undoes the pass's own texture bindings.
    virtual void afterPass(int32_t) { }

    GPURenderer2D& renderer() const { return m_renderer; }
    SBitmapFilter& nativeFilter() const { return m_filter; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    // The pass records of the last run, in order.
    const std::vector<FilterPass>& lastRun() const { return m_lastRun; }

protected:
    GPURenderer2D& m_renderer;
    SBitmapFilter& m_filter;
    float m_scaleX = 1;
    float m_scaleY = 1;

private:
    void drawPass(GLSLProgram& program, GPUTextureSource* input, int32_t index, bool final, FilterPass& pass,
        const FilterPassThrough* passThrough);
    void clearFrame(const FilterPass& pass);

    std::vector<FilterPass> m_lastRun;
};

// The quad-to-texture matrix of a pass (column-major): the unit square onto
// rect of a texture of width x height.
void filterTextureMatrix(const FilterRectF& rect, float width, float height, float out[16]);
