// render/software/raster/ShaderFill.cpp
#include "render/software/raster/ShaderFill.h"

#include "render/software/raster/FillChunks.h"
#include "render/software/raster/RColor.h"
#include "render/software/raster/ScanlineRasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<const ShaderFillHooks*> g_hooks { nullptr };

int32_t nearestInt(double v)
{
    return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}

double length(int32_t p, int32_t q)
{
    return std::sqrt(double(int64_t(p) * p + int64_t(q) * q));
}

ShaderFillData& dataOf(RColor* fill)
{
    return *static_cast<ShaderFillData*>(fill->kindData);
}

// The fill's pixels for [x0, x0 + n) of the current row into out. The
// span starts transparent, so a row the program ends early (or an instance
// that cannot run) leaves nothing behind but transparent pixels.
void produce(RColor* fill, int32_t x0, int32_t n, IPixel* out)
{
    std::fill(out, out + n, IPixel(0));
    ShaderFillData& data = dataOf(fill);
    const ShaderFillHooks* hooks = g_hooks.load();
    ScanlineRasterizer* raster = fill->raster;
    if (!hooks || !data.instance || !raster || n <= 0)
        return;
    void* instance = hooks->selectClone(data.instance, raster->bandIndex() + 1);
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
void paintNothing(RColor*, int32_t, int32_t, bool)
{
}

void shaderFetchPixel(RColor* fill, int32_t x)
{
    IPixel one = 0;
    produce(fill, x, 1, &one);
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
    ShaderFillData& data = dataOf(this);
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
    ShaderFillData& data = dataOf(fill);
    const BitmapMatrix& m = data.matrix;
    // Pixel centres: the same half-pixel shift as a smoothed bitmap, with
    // the negative steps' reach folded in.
    data.offsets[0] = -nearestInt((65536 - length(m.a, m.c)) / 2) + std::min({ 0, m.a, m.c });
    data.offsets[1] = -nearestInt((65536 - length(m.b, m.d)) / 2) + std::min({ 0, m.b, m.d });
    data.colourTable.reset();
    if (data.hasColourTransform) {
        auto table = std::make_unique<ColourTable>();
        if (buildColourTable(raster, data.colourTransform, table.get(), true))
            data.colourTable = std::move(table);
    }
    fill->paintSpan = paintNothing;
    fill->compositeSpan = compositeInChunks<produce>;
    fill->fetchPixel = shaderFetchPixel;
}

void freeShaderCache(RColor* fill)
{
    if (fill->kind == RColor::kShader && fill->kindData)
        dataOf(fill).colourTable.reset();
}
