// render/gpu/renderer/BitmapCoreTextures.cpp
#include "render/gpu/renderer/BitmapCoreTextures.h"

#include "player/core/CorePlayer.h"
#include "render/bitmap/core/BitmapTextureHooks.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "render/gpu/shapes/GPUFillStyles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// Joins bitmap cores to the renderer's textures in both directions. The renderer's calls on a
// texture face are passed to the core behind it, and the core's own requests come back through the
// hook set to GPUTexture and the renderer's list of textures. A face holds just a reference, so
// its core must outlive its use. The hook set adds no state, which lets one static instance serve
// whichever renderer is passed in.
bool BitmapCoreTexture::bindTexture(GPURenderer2D& renderer, int32_t unit, int32_t lodBias, int32_t filter)
{
    return m_core.bindTexture(renderer, unit, lodBias, filter);
}

void BitmapCoreTexture::unbindTexture(GPURenderer2D& renderer, int32_t unit)
{
    m_core.unbindTexture(renderer, unit);
}

void BitmapCoreTexture::releaseTexture(GPURenderer2D& renderer, bool keep)
{
    m_core.releaseTexture(&renderer, keep ? 1 : 0);
}

int32_t BitmapCoreTexture::width()
{
    return m_core.getWidth();
}

int32_t BitmapCoreTexture::height()
{
    return m_core.getHeight();
}

uint32_t BitmapCoreTexture::flags(GPURenderer2D& renderer)
{
    return m_core.getTextureFlags(renderer);
}

void BitmapCoreTexture::rendererDestroyed(GPURenderer2D& renderer)
{
    // The core's levels each follow the renderer on their own face.
    m_core.rendererDestroyed(renderer);
}

namespace {

class RendererBitmapHooks final : public BitmapTextureHooks {
public:
    // The face is allocated here and handed over as a bare pointer; destroyFace is the matching
    // delete, so whoever asked for the face must give it back there.
    GPUTextureSource* makeFace(SBitmapCore& core) override { return new BitmapCoreTexture(core); }
    void destroyFace(GPUTextureSource* face) override { delete face; }
    void registerFace(GPURenderer2D& renderer, GPUTextureSource* face) override
    {
        renderer.registerTexture(face);
    }
    void unregisterFace(GPURenderer2D& renderer, GPUTextureSource* face) override
    {
        renderer.unregisterTexture(face);
    }
    GPUTexture* createTexture(GPURenderer2D& renderer, SBitmapCore& owner) override
    {
        return renderer.createTexture(&owner);
    }
    void destroyTexture(GPUTexture* texture) override { delete texture; }
    bool isReady(GPUTexture& texture) override { return texture.isReady(); }
    bool allocate(GPUTexture& texture, GPURenderer2D& renderer, int32_t width, int32_t height,
        int32_t formatIndex) override
    {
        return texture.allocate(renderer, width, height, formatIndex);
    }
    bool upload(GPUTexture& texture, GPURenderer2D& renderer, int32_t width, int32_t height,
        const uint8_t* pixels, int32_t rowBytes, int32_t formatIndex, const uint32_t* palette,
        uint32_t paletteCount) override
    {
        // A positive stride means the rows already run top-down in memory and can be uploaded in
        // place. Zero and negative strides fall through; zero is refused below.
        if (rowBytes > 0)
            return texture.upload(renderer, 0, 0, width, height, pixels, uint32_t(rowBytes), formatIndex,
                palette, paletteCount);
        // Bottom-up memory (a negative stride from the top image row): the
        // rows are gathered top-down first, the size checked in 64 bits.
        const uint64_t row = uint64_t(-int64_t(rowBytes));
        // The stride is widened before it is negated, so even INT32_MIN has a valid positive size.
        // A negative height counts as 0 instead of turning into a huge unsigned number. A stride
        // of -16 with height 4 gives row 16 and bytes 64.
        const uint64_t bytes = row * uint64_t(std::max(height, 0));
        if (row == 0 || bytes > SBitmapCore::kMaxByteSize)
            return false;
        // Running out of memory is reported as a failed upload, not thrown through the renderer.
        std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[size_t(bytes)]);
        if (!rows)
            return false;
        // pixels points at the top image row and the signed stride walks back through memory: with
        // a stride of -16, row 2 is read from pixels - 32 and written at offset 32.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(rows.get() + size_t(y) * row, pixels + int64_t(y) * rowBytes, size_t(row));
        // The gathered rows are freed when this function returns, so the texture must not hold on
        // to the pointer.
        return texture.upload(
            renderer, 0, 0, width, height, rows.get(), uint32_t(row), formatIndex, palette, paletteCount);
    }
    bool bind(GPUTexture& texture, GPURenderer2D& renderer, int32_t unit, int32_t filter) override
    {
        return texture.bindTexture(renderer, unit, filter);
    }
    void unbind(GPUTexture& texture, GPURenderer2D& renderer, int32_t unit) override
    {
        texture.unbindTexture(renderer, unit);
    }
    void release(GPUTexture& texture, GPURenderer2D& renderer, bool keep) override
    {
        texture.releaseTexture(renderer, keep);
    }
    void contextEvent(GPUTexture& texture, GPURenderer2D& renderer) override
    {
        texture.onContextEvent(renderer);
    }
    void contextEvent2(GPUTexture& texture, GPURenderer2D& renderer) override
    {
        texture.onContextEvent2(renderer);
    }
    bool hintFlag(GPUTexture& texture) override { return texture.getHintFlag(); }
    BitmapCache* cacheOf(GPURenderer2D& renderer) override
    {
        CorePlayer* player = renderer.player();
        // A renderer without a player has no cache, so the caller must accept null.
        return player ? &player->bitmapCache() : nullptr;
    }
    bool formatNeedsSwizzle(GPURenderer2D& renderer, int32_t formatIndex) override
    {
        return renderer.formatNeedsSwizzle(formatIndex);
    }
};

} // namespace

void installBitmapCoreTextures()
{
    // A set installed already (a test's) stays.
    static RendererBitmapHooks hooks;
    // The object is static because its address is handed to install and must stay valid after this
    // call.
    if (!BitmapTextureHooks::get())
        BitmapTextureHooks::install(&hooks);
}

GPUTextureSource* fillTextureSource(const GPUBitmapFill& fill)
{
    if (GPUTextureSource* given = fill.textureSource())
        return given;
    // A fill with neither a texture nor a core gives null, which the caller has to handle.
    return fill.bitmapCore() ? fill.bitmapCore()->textureFace() : nullptr;
}
