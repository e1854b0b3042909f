// render/gpu/shapes/GPUMorphRecorder.h
//
// GPUMorphRecorder: the path sink of morph shapes. The morph decoding
// drives it with pairs of points (start shape, end shape); it records the
// commands into a GPUMorphShape bound to the renderer's shape builder.
// Outside begin/end every call does nothing.
#pragma once

#include "render/gpu/shapes/GPUMorphShape.h"

#include <cstdint>
#include <memory>

class GPUShapeBuilder;

struct MorphPoint {
    int32_t x, y;
};

class GPUMorphRecorder {
public:
    explicit GPUMorphRecorder(GPUShapeBuilder* builder)
        : m_builder(builder)
    {
    }
    // An unfinished shape is deleted with the recorder.
    virtual ~GPUMorphRecorder() = default;
    GPUMorphRecorder(const GPUMorphRecorder&) = delete;
    GPUMorphRecorder& operator=(const GPUMorphRecorder&) = delete;

    virtual void setWideSplit(bool wide);
    virtual void begin(int32_t fillCount, int32_t lineCount);
    // The recorded shape; ownership passes to the caller. Null without begin.
    virtual std::unique_ptr<GPUMorphShape> end();
    virtual void setFill0(uint32_t index);
    virtual void setFill1(uint32_t index);
    virtual void setLineStyle(uint32_t index);
    virtual void moveTo(MorphPoint start, MorphPoint end);
    virtual void lineTo(MorphPoint start, MorphPoint end);
    virtual void curveTo(const MorphPoint start[2], const MorphPoint end[2]);

    GPUMorphShape* current() const { return m_current.get(); }
    GPUShapeBuilder* builder() const { return m_builder; }

private:
    std::unique_ptr<GPUMorphShape> m_current;
    GPUShapeBuilder* m_builder;
};
