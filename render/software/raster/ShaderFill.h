// render/software/raster/ShaderFill.h
//
// Shader fills (RColor kind 7): every pixel of the span is produced by a
// pixel-shader program instance. The raster only maps the span through the
// fill's matrix and cuts it into a run of whole groups of four pixels and a
// run of the last one to three; the interpreter that runs the instance
// lives in a higher target and registers itself through ShaderFillHooks.
// Without hooks, or without an instance, a shader fill paints nothing.
#pragma once

#include "render/software/raster/BitmapFill.h"

#include <cstdint>
#include <memory>

class RColor;
class ScanlineRasterizer;

// What the interpreter provides for shader fills. The instance is the
// opaque program instance given to RColor::setShader.
struct ShaderFillHooks {
    // Makes the instance ready for a fill: every slot's coordinate steps
    // the identity, its origin (-0.5, -0.5), not streamed; no output.
    void (*prepare)(void* instance);
    // Copies the instance's slot set-up into every band thread's instance;
    // called as the fill is built for a raster, before any band paints.
    void (*shareSetup)(void* instance);
    // The instance of band thread index - 1, as shareSetup left it; null
    // when the set has none.
    void* (*threadInstance)(void* instance, int32_t index);
    // Runs pixels pixels, lanes at a time, into out: slot 0 is the output
    // span and its lane i starts at (x + i * stepX, y + i * stepY).
    void (*run)(void* instance, IPixel* out, int32_t pixels, int32_t lanes, float x, float y, float stepX,
        float stepY);
};
void setShaderFillHooks(const ShaderFillHooks* hooks);
const ShaderFillHooks* shaderFillHooks();

// A band thread's clone of a fill gets its own copy of the record, in the
// band's temporary pool, naming the instance of that thread; the copy owns
// nothing (colourTable points at the original's table).
struct ShaderFillData {
    // 16.16, maps (x << 16, y << 16) of a destination pixel into the
    // shader's coordinate space.
    BitmapMatrix matrix;
    bool hasColourTransform = false;
    ColorTransform colourTransform;
    std::unique_ptr<ColourTable> ownedTable;
    const ColourTable* colourTable = nullptr;
    void* instance = nullptr;
    int32_t offsets[2] = { 0, 0 };
};

void buildShaderCache(RColor* fill, ScanlineRasterizer* raster);
void freeShaderCache(RColor* fill);
// Gives clone, made for band, its record with the band thread's instance
// (none when the instance set has no clone for it).
void cloneShaderForThread(const RColor* original, RColor* clone, ScanlineRasterizer* band);
