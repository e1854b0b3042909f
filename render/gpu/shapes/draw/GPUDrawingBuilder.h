// render/gpu/shapes/draw/GPUDrawingBuilder.h
//
// The GPU side of a node's drawing: the path builder the display list's
// GPU walk drives. It keeps each batch's figures as they come, and once the
// walk has handed back every batch's style tables it builds one GPUShape per
// batch (through the renderer's shape builder) and one triangle mesh per
// bitmap-filled triangle list, in drawing order.
//
// Coordinates arrive in float twips and are rounded to whole twips
// (saturating, NaN 0). The walk gives no fill rule, so drawing fills use
// the even-odd rule.
#pragma once

#include "player/display/GpuPathBuilder.h"
#include "render/gpu/shapes/GPUShape.h"
#include "render/gpu/shapes/GPUShapeBuilder.h"

#include <cstdint>
#include <memory>
#include <vector>

class GPUDrawingBuilder : public GpuPathBuilder {
public:
    explicit GPUDrawingBuilder(GPUShapeBuilder& builder)
        : m_builder(builder)
    {
    }

    void beginBatch() override;
    void setFillStyle(int32_t index) override;
    void setStrokeStyle(int32_t index) override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void quadTo(float cx, float cy, float x, float y) override;
    void triangles(const float* vertices, uint32_t vertexFloats, const int32_t* indices, uint32_t indexCount,
        const float* textures, uint32_t stride, int32_t culling) override;
    bool finishBatch() override;

    // The drawables of the kept batches, given the style tables the walk
    // returned for them (one per kept batch, in order); the recorded
    // figures are dropped.
    std::vector<std::unique_ptr<GPUShape>> build(const std::vector<GpuPathBatch>& styles);

private:
    enum class Op : uint8_t { kFill, kStroke, kMove, kLine, kQuad };
    struct Command {
        Op op;
        int32_t values[4];
    };
    struct Mesh {
        int32_t fillIndex;
        std::vector<float> vertices;
        std::vector<int32_t> indices;
        std::vector<float> textures;
        uint32_t stride;
        int32_t culling;
    };
    struct Batch {
        std::vector<Command> commands;
        std::vector<Mesh> meshes;
        int32_t maxFill = 0;
        int32_t maxStroke = 0;
        bool drawn = false;
    };

    void add(Op op, std::initializer_list<float> values);

    GPUShapeBuilder& m_builder;
    std::vector<Batch> m_kept;
    Batch m_batch;
    int32_t m_fillIndex = 0;
};

// A drawing's fill and line styles as the GPU's style objects.
std::unique_ptr<GPUFillStyle> gpuFillStyle(const GpuFillStyle& style);
std::unique_ptr<GPULineStyle> gpuLineStyle(const GpuLineStyle& style);
