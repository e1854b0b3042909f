// render/gpu/shapes/glyphs/TextureHolder.cpp
#include "render/gpu/shapes/glyphs/TextureHolder.h"

#include "render/gpu/renderer/GPUTexture.h"

TextureHolder::~TextureHolder()
{
    dropTexture();
}

// Deletes the texture in every case; its storage is released first only while the renderer that
// made it is still known.
void TextureHolder::dropTexture()
{
    if (texture && renderer)
        texture->releaseTexture(*renderer, false);
    delete texture;
    // Cleared so that a later call, such as the destructor's, finds nothing left to delete.
    texture = nullptr;
}

void TextureHolder::rendererDestroyed(GPURenderer2D& gone)
{
    // Another renderer's end leaves this holder able to release its storage.
    if (renderer == &gone)
        renderer = nullptr;
}

bool TextureHolder::isValid() const
{
    return texture && texture->isReady();
}

bool TextureHolder::bindTexture(GPURenderer2D& with, int32_t unit, int32_t, int32_t filter)
{
    return texture && texture->bindTexture(with, unit, filter);
}

void TextureHolder::unbindTexture(GPURenderer2D& with, int32_t unit)
{
    if (texture)
        texture->unbindTexture(with, unit);
}

void TextureHolder::releaseTexture(GPURenderer2D& with, bool keep)
{
    if (texture)
        texture->releaseTexture(with, keep);
}
