// render/gpu/renderer/RendererDeviceCaps.h
//
// RendererDeviceCaps: what the renderer reads of the platform GL context's
// capabilities. The display context owns the record; the renderer copies
// some flags at construction and reads the others when it needs them.
#pragma once

#include <cstdint>

struct RendererDeviceCaps {
    // How the fragment shader reads the destination colour.
    enum class FramebufferFetch : int32_t {
        kNone,
        // The extension the renderer's blend pieces are written for.
        kNV,
        // The other extension's spelling of the same reads; only tests ask
        // for it, so that the shader blend path runs on this host too.
        kEXT,
    };

    // Other code (3D, video) may have changed GL state since the last frame.
    bool glStateMayHaveChanged = false;
    bool clearStencilAtFrameStart = false;
    bool fullClearsAllowed = true;
    bool clipsByStencil = false;
    bool unpackRowLength = false;
    FramebufferFetch framebufferFetch = FramebufferFetch::kNone;
    bool coverageClear = false;
    bool projectiveLookupAllowed = true;
    // The device asks for 16-bit textures (palette and BGRA bitmaps then
    // upload as 4-4-4-4).
    bool sixteenBitTextures = false;
    // GL_BGRA_EXT textures.
    bool bgraTextures = false;
    // The platform context can render into textures.
    bool rendersToTexture = true;
    int32_t maxMultisampleLevel = 2;
    int32_t textureSizeLimit = 0;
    int32_t vendorClass = 1;

    // The fetch form a device's extension list offers. Only the extension
    // the blend pieces are written for counts: a list with the other
    // spelling alone gives none, and drawing takes the fixed-function path.
    static FramebufferFetch probeFramebufferFetch(const char* extensions);
    // The vendor class of a GL_VENDOR string (null: 1): the vendors the
    // gradient ramps tell apart are 2 to 5, every other one is 1.
    static int32_t vendorClassOf(const char* vendor);
};
