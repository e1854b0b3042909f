// render/bitmap/filters/ShaderInterpreterHooks.h
//
// The per-pixel shader interpreter as the shader filter drives it. The
// interpreter belongs to the software renderer's shader engine, which
// registers this table; until then no context can be built and a shader
// filter band writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// A compiled program with the parameter data the script side filled in.
// Its owner frees both; the filter only shares the reference.
struct PixelShaderProgram {
    virtual ~PixelShaderProgram() = default;
    const void* bytecode = nullptr;
    const void* parameters = nullptr;
};

// An image bound to an interpreter slot: 32-bit pixels from the top row
// down (a bottom-up surface gives its last memory row and a negative
// stride).
struct ShaderImage {
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t rowBytes = 0;
    uint8_t* base = nullptr;
};

// One run: rows [row, row + rows) of destination columns [column,
// column + columns), lanes pixels per step. The first pixel's output
// coordinate is (x, y); each pixel to the right adds 1 to x, each row
// below 1 to y.
struct ShaderRun {
    int32_t column = 0;
    int32_t row = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t lanes = 4;
    double x = 0;
    double y = 0;
};

struct ShaderInterpreterHooks {
    // One context for the program; null when it cannot be built.
    void* (*buildContext)(void* runtimeContext, const PixelShaderProgram& program);
    void (*bindOutput)(void* context, const ShaderImage& image);
    void (*bindInput)(void* context, int32_t input, const ShaderImage& image);
    void (*run)(void* context, const ShaderRun& run);
    void (*destroyContext)(void* context);
};

void setShaderInterpreterHooks(const ShaderInterpreterHooks* hooks);
// The registered table, or null.
const ShaderInterpreterHooks* shaderInterpreterHooks();
