// render/gpu/shapes/glyphs/GlyphCaches.cpp: the renderer's glyph-cache
// hooks, which make and drop the caches of this target.
#include "player/display/GlyphAtlasTrimHook.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/shapes/glyphs/GlyphAtlasCache.h"
#include "render/gpu/shapes/glyphs/GlyphTextureCache.h"

#include <new>

namespace {

GlyphAtlasCache* createAtlasCache(GPURenderer2D& renderer)
{
    return new (std::nothrow) GlyphAtlasCache(renderer);
}

void destroyAtlasCache(GlyphAtlasCache* cache)
{
    delete cache;
}

// An atlas not made yet has nothing to trim.
void trimAtlas(GPURenderer2D* renderer)
{
    if (GlyphAtlasCache* cache = renderer->atlasCacheIfMade())
        cache->trim();
}

constexpr GlyphCacheHooks kHooks { createAtlasCache, destroyAtlasCache, GlyphTextureCache::releaseList,
    GlyphTextureCache::destroyList };

} // namespace

void installGlyphCaches()
{
    GPURenderer2D::installGlyphCacheHooks(&kHooks);
    setGlyphAtlasTrim(trimAtlas);
}
