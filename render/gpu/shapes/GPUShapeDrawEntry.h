// render/gpu/shapes/GPUShapeDrawEntry.h
//
// The renderer's side of a GPU shape: drawing it and deleting the GL
// buffers it keeps. The shapes sit below the renderer, so the drawing
// target above it (render/gpu/shapes/draw) registers this table at
// start-up; until then shapes draw nothing and own no buffers.
#pragma once

class GPUBufferObject;
class GPUFillStyle;
class GPURenderer2D;
class GPUShape;
struct NineSlice;
struct TransformState;

struct GPUShapeDrawEntry {
    bool (*draw)(GPUShape& shape, GPURenderer2D* renderer, const TransformState& state,
        const NineSlice* nineSlice, GPUFillStyle* override);
    void (*deleteBuffer)(GPUBufferObject* buffer);
};

void setGPUShapeDrawEntry(const GPUShapeDrawEntry* entry);
// The registered table, or null.
const GPUShapeDrawEntry* gpuShapeDrawEntry();
