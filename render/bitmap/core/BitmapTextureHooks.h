// render/bitmap/core/BitmapTextureHooks.h
//
// BitmapTextureHooks: what a bitmap core needs of the GPU renderer to give
// itself a texture. The renderer sits above the cores, so it installs an
// implementation when it is made; until then no core has a texture and
// every texture step answers false or does nothing.
//
// The core only passes the renderer's objects back to these operations;
// their layout belongs to the renderer.
#pragma once

#include <cstdint>

class BitmapCache;
class GPURenderer2D;
class GPUTexture;
class GPUTextureSource;
class SBitmapCore;

class BitmapTextureHooks {
public:
    virtual ~BitmapTextureHooks() = default;

    // The object the renderer samples and lists for core (its texture
    // face); the core owns it and destroys it with destroyFace.
    virtual GPUTextureSource* makeFace(SBitmapCore& core) = 0;
    virtual void destroyFace(GPUTextureSource* face) = 0;
    // Puts the face on (takes it off) the renderer's texture list, which
    // releases it with the GPU resources and tells it when the renderer
    // goes.
    virtual void registerFace(GPURenderer2D& renderer, GPUTextureSource* face) = 0;
    virtual void unregisterFace(GPURenderer2D& renderer, GPUTextureSource* face) = 0;

    // A texture object without storage, owned by the core.
    virtual GPUTexture* createTexture(GPURenderer2D& renderer, SBitmapCore& owner) = 0;
    virtual void destroyTexture(GPUTexture* texture) = 0;
    virtual bool isReady(GPUTexture& texture) = 0;
    virtual bool allocate(
        GPUTexture& texture, GPURenderer2D& renderer, int32_t width, int32_t height, int32_t formatIndex)
        = 0;
    // width x height pixels rowBytes apart, of texture format formatIndex;
    // palette: paletteCount entries for the palette formats.
    virtual bool upload(GPUTexture& texture, GPURenderer2D& renderer, int32_t width, int32_t height,
        const uint8_t* pixels, int32_t rowBytes, int32_t formatIndex, const uint32_t* palette,
        uint32_t paletteCount)
        = 0;
    virtual bool bind(GPUTexture& texture, GPURenderer2D& renderer, int32_t unit, int32_t filter) = 0;
    virtual void unbind(GPUTexture& texture, GPURenderer2D& renderer, int32_t unit) = 0;
    // Drops the storage; keep forgets the GL name without deleting it.
    virtual void release(GPUTexture& texture, GPURenderer2D& renderer, bool keep) = 0;
    // The pixels changed: the texture marks its copy stale or drops it as
    // the player's GPU context state says (the second form also notes the
    // storage hint); hintFlag tells which form a texture takes.
    virtual void contextEvent(GPUTexture& texture, GPURenderer2D& renderer) = 0;
    virtual void contextEvent2(GPUTexture& texture, GPURenderer2D& renderer) = 0;
    virtual bool hintFlag(GPUTexture& texture) = 0;

    // The decoded-bitmap cache of the renderer's player, or null.
    virtual BitmapCache* cacheOf(GPURenderer2D& renderer) = 0;
    // Whether the renderer's texture of formatIndex holds red and blue
    // swapped.
    virtual bool formatNeedsSwizzle(GPURenderer2D& renderer, int32_t formatIndex) = 0;

    // The installed implementation, or null. Installing is idempotent.
    static BitmapTextureHooks* get();
    static void install(BitmapTextureHooks* hooks);
};
