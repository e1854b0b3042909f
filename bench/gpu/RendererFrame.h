// bench/gpu/RendererFrame.h: what the GPU frame benchmarks share: a
// renderer on the renderer tests' display context drawing into a
// read-back target of the frame's size, and the time of repeated bodies.
#pragma once

#include "render/gpu/renderer/tests/RendererTestSupport.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace vhbench {

struct RendererFrame {
    RendererFrame(int32_t width, int32_t height)
    {
        target = std::make_unique<rendertest::PixelTarget>(width, height);
        context.target = target.get();
        renderer = std::make_unique<GPURenderer2D>(&context);
        ready = context.driverPresent && target->complete && renderer->initialize();
    }
    ~RendererFrame()
    {
        renderer.reset();
        target.reset();
    }

    rendertest::TestDisplayContext context;
    std::unique_ptr<rendertest::PixelTarget> target;
    std::unique_ptr<GPURenderer2D> renderer;
    bool ready = false;
};

template <class Body> double secondsOf(int64_t rounds, Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    for (int64_t r = 0; r < rounds; ++r)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace vhbench
