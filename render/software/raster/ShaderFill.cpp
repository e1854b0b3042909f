// render/software/raster/ShaderFill.cpp
#include "render/software/raster/ShaderFill.h"

#include "render/software/raster/FillChunks.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace {

std::atomic<const ShaderFillHooks*> g_hooks { nullptr };

int32_t shaderNearestInt(double v)
{
    return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}

double shaderLength(int32_t p, int32_t q)
{
    return std::sqrt(double(int64_t(p) * p + int64_t(q) * q));
}

ShaderFillData& shaderDataOf(RColor* fill)
{
    return *static_cast<ShaderFillData*>(fill->kindData);
}

// The fill's pixels for [x0, x0 + n) of the current row into out, by the
// instance of the painting thread (the record of a band's clone names its
// own). The span starts transparent, so a row the program ends early (or
// an instance that cannot run) leaves nothing behind but transparent
// pixels.
void shaderProduce(RColor* fill, int32_t x0, int32_t n, IPixel* out)
{
    std::fill(out, out + n, IPixel(0));
    const ShaderFillHooks* hooks = g_hooks.load();
    ScanlineRasterizer* raster = fill->raster;
    if (!fill->kindData || !hooks || !raster || n <= 0)
        return;
    const ShaderFillData& data = shaderDataOf(fill);
    void* instance = data.instance;
    if (!instance)
        return;
    const BitmapMatrix& m = data.matrix;
    const int32_t y = raster->rowIndex();
    const double u = double(int64_t(m.a) * x0 + int64_t(m.c) * y + m.tx + data.offsets[0]) / 65536.0;
    const double v = double(int64_t(m.b) * x0 + int64_t(m.d) * y + m.ty + data.offsets[1]) / 65536.0;
    const double stepX = m.a / 65536.0, stepY = m.b / 65536.0;
    // Whole groups of four first, then the lanes recomputed for the rest.
    const int32_t whole = n & ~3;
    if (whole > 0)
        hooks->run(instance, out, whole, 4, float(u + 0.5), float(v + 0.5), float(stepX), float(stepY));
    if (n > whole)
        hooks->run(instance, out + whole, n - whole, n - whole, float(u + 0.5 + whole * stepX),
            float(v + 0.5 + whole * stepY), float(stepX), float(stepY));
    if (data.colourTable)
        applyColourTable(*data.colourTable, out, n);
}

// A shader fill is never opaque: the raster always composites it.
void shaderPaintNothing(RColor*, int32_t, int32_t, bool)
{
}

void shaderFetchPixel(RColor* fill, int32_t x)
{
    IPixel one = 0;
    shaderProduce(fill, x, 1, &one);
    fill->colour = one;
}

} // namespace

void setShaderFillHooks(const ShaderFillHooks* hooks)
{
    g_hooks.store(hooks);
}

const ShaderFillHooks* shaderFillHooks()
{
    return g_hooks.load();
}

void RColor::setShader(const ColorTransform* cx, const MATRIX& matrix, void* instance)
{
    freeCache();
    setType(kShader);
    ShaderFillData& data = shaderDataOf(this);
    data.matrix = { matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty };
    data.instance = instance;
    if (const ShaderFillHooks* hooks = g_hooks.load(); hooks && instance)
        hooks->prepare(instance);
    data.hasColourTransform = cx != nullptr;
    if (cx)
        data.colourTransform = *cx;
    colour = 0;
    compositing = 1;
}

void buildShaderCache(RColor* fill, ScanlineRasterizer* raster)
{
    ShaderFillData& data = shaderDataOf(fill);
    const BitmapMatrix& m = data.matrix;
    // Pixel centres: the same half-pixel shift as a smoothed bitmap, with
    // the negative steps' reach folded in.
    data.offsets[0] = -shaderNearestInt((65536 - shaderLength(m.a, m.c)) / 2) + std::min({ 0, m.a, m.c });
    data.offsets[1] = -shaderNearestInt((65536 - shaderLength(m.b, m.d)) / 2) + std::min({ 0, m.b, m.d });
    data.ownedTable.reset();
    data.colourTable = nullptr;
    if (data.hasColourTransform) {
        auto table = std::make_unique<ColourTable>();
        if (buildColourTable(raster, data.colourTransform, table.get(), true)) {
            data.ownedTable = std::move(table);
            data.colourTable = data.ownedTable.get();
        }
    }
    // The bands copy nothing while they paint: the first instance runs on
    // the calling thread at the same time.
    if (const ShaderFillHooks* hooks = g_hooks.load(); hooks && data.instance)
        hooks->shareSetup(data.instance);
    fill->paintSpan = shaderPaintNothing;
    fill->compositeSpan = compositeInChunks<shaderProduce>;
    fill->fetchPixel = shaderFetchPixel;
}

void freeShaderCache(RColor* fill)
{
    if (fill->kind == RColor::kShader && fill->kindData) {
        shaderDataOf(fill).ownedTable.reset();
        shaderDataOf(fill).colourTable = nullptr;
    }
}

void cloneShaderForThread(const RColor* original, RColor* clone, ScanlineRasterizer* band)
{
    const ShaderFillData* data = original->shaderData();
    const ShaderFillHooks* hooks = g_hooks.load();
    clone->kindData = nullptr;
    if (!data)
        return;
    // Never destroyed: it vanishes with the pool, and owns nothing.
    void* memory = band->tempAllocate(sizeof(ShaderFillData));
    if (!memory)
        return;
    auto* copy = new (memory) ShaderFillData();
    copy->matrix = data->matrix;
    copy->hasColourTransform = data->hasColourTransform;
    copy->colourTransform = data->colourTransform;
    copy->colourTable = data->colourTable;
    copy->offsets[0] = data->offsets[0];
    copy->offsets[1] = data->offsets[1];
    copy->instance
        = hooks && data->instance ? hooks->threadInstance(data->instance, band->bandIndex() + 1) : nullptr;
    clone->kindData = copy;
}
