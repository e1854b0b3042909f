// render/bitmap/filters/ShaderFilter.cpp: a shader program run over the
// destination with the source as its first input. The source is read
// from a copy with a one-pixel transparent ring, so the program's samples
// just beyond the source edge see transparent black. The program runs four
// pixels a step, the last 0 to 3 columns of a row as one narrower run.
#include "render/bitmap/filters/BitmapFilter.h"

#include "render/bitmap/filters/FilterBands.h"
#include "render/bitmap/filters/FilterGeometry.h"
#include "render/bitmap/filters/ShaderInterpreterHooks.h"
#include "render/bitmap/filters/SurfaceCopy.h"

#include <algorithm>
#include <memory>

namespace {

// A locked 32-bit surface as an interpreter image.
bool imageOf(const PixelSurface& surface, ShaderImage* image)
{
    ptrdiff_t stride = 0;
    uint32_t* base = surfacePixels(surface, surfaceBounds(surface), &stride);
    if (!base)
        return false;
    *image = { surface.width(), surface.height(), stride * ptrdiff_t(sizeof(uint32_t)),
        reinterpret_cast<uint8_t*>(base) };
    return true;
}

// r moved by (dx, dy) and clipped to bounds, in 64 bits.
SurfaceRect movedWithin(const SurfaceRect& r, int32_t dx, int32_t dy, const SurfaceRect& bounds)
{
    auto edge = [](int64_t v, int32_t lo, int32_t hi) { return int32_t(std::clamp<int64_t>(v, lo, hi)); };
    return { edge(int64_t(r.xmin) + dx, bounds.xmin, bounds.xmax),
        edge(int64_t(r.xmax) + dx, bounds.xmin, bounds.xmax),
        edge(int64_t(r.ymin) + dy, bounds.ymin, bounds.ymax),
        edge(int64_t(r.ymax) + dy, bounds.ymin, bounds.ymax) };
}

} // namespace

void SShaderFilter::setShader(const void* script, std::shared_ptr<const PixelShaderProgram> compiled)
{
    program = std::move(compiled);
    shader = script;
}

bool SShaderFilter::apply(PixelSurface* src, const SurfaceRect& srcRect, PixelSurface* dst,
    const SurfaceRect& dstRect, const SurfaceRect& srcBounds, const FilterScale& scale,
    const FilterEnvironment& environment) const
{
    // 1. Both surfaces are needed.
    if (!src || !dst)
        return false;
    // 2. Run over a bordered copy of the source.
    std::unique_ptr<PixelSurface> copy = borderedCopy(*src);
    if (!copy)
        return false;
    // 3. The bands write dstRect moved by the left and top extensions.
    const SurfaceRect written = movedWithin(dstRect, leftExtension, topExtension, surfaceBounds(*dst));
    if (written.isEmpty())
        return true;
    FilterBandJob job = filterBandJob(this, copy.get(), srcRect, dst, dstRect, srcBounds, scale, environment);
    return runLockedFilterBands(
        job, surfaceBounds(*copy), written, {}, filterWantsWorkers(rectWidth(dstRect), rectHeight(dstRect)));
}

bool SShaderFilter::applyBand(const FilterBandJob& band) const
{
    PixelSurface* copy = band.src;
    PixelSurface* dst = band.dst;
    // 1. The band's written area, moved by the extensions and clipped.
    const SurfaceRect c = movedWithin(band.dstBand, leftExtension, topExtension, surfaceBounds(*dst));
    if (c.isEmpty())
        return true;
    // 2. Filter formats and a program are needed; no pixels means nothing to do.
    if (!isFilterFormat(copy->format()) || !isFilterFormat(dst->format()) || !program || !program->bytecode)
        return false;
    if (!copy->hasPixels() || !dst->hasPixels())
        return true;
    // 3. Build the interpreter's context for the program.
    const ShaderInterpreterHooks* interpreter = shaderInterpreterHooks();
    void* context = interpreter ? interpreter->buildContext(runtimeContext, *program) : nullptr;
    if (!context)
        return true;
    // 4, 5. Bind the output and the input image.
    ShaderImage output, input;
    if (imageOf(*dst, &output) && imageOf(*copy, &input)) {
        interpreter->bindOutput(context, output);
        interpreter->bindInput(context, 0, input);
        // 6, 7. Run the shader four columns at a time, then the columns left over.
        const int32_t width = rectWidth(c), whole = width & ~3;
        ShaderRun run;
        run.column = c.xmin;
        run.row = c.ymin;
        run.rows = rectHeight(c);
        run.x = double(c.xmin) - leftExtension + 0.5;
        run.y = double(c.ymin) - topExtension + 0.5;
        if (whole > 0) {
            run.columns = whole;
            run.lanes = 4;
            interpreter->run(context, run);
        }
        if (width > whole) {
            run.column = c.xmin + whole;
            run.columns = width - whole;
            run.lanes = width - whole;
            run.x = double(run.column) - leftExtension + 0.5;
            interpreter->run(context, run);
        }
    }
    // 8. Free the context.
    interpreter->destroyContext(context);
    return true;
}
