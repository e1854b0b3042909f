// render/software/drawing/ShaderBitmapTargets.h
//
// What a shader job asks of a BitmapData target, which script bitmap data
// (above this library) answers: it installs the table at start-up. Without
// it no BitmapData target has pixels, and start refuses it.
#pragma once

#include <cstdint>

namespace tvmplus {

class ScriptObject;

struct ShaderBitmapTargets {
    // Commits bitmap's pending changes and gives its pixel surface's width,
    // height and row stride in bytes; false without a surface or with
    // stride 0.
    bool (*prepare)(ScriptObject* bitmap, int32_t* width, int32_t* height, int32_t* rowBytes) = nullptr;
    // Locks the bitmap and its surface and copies height rows of rowBytes
    // bytes (8-bit B, G, R, A, top row first) into it, min(rowBytes,
    // stride) bytes a row; false when the bitmap has lost its pixels.
    bool (*store)(ScriptObject* bitmap, const uint8_t* rows, int32_t rowBytes, int32_t height) = nullptr;
};

// Installs targets (copied); a default table uninstalls.
void setShaderBitmapTargets(const ShaderBitmapTargets& targets);
const ShaderBitmapTargets& shaderBitmapTargets();

} // namespace tvmplus
