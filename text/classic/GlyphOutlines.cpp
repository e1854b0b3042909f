// text/classic/GlyphOutlines.cpp
#include "text/classic/GlyphOutlines.h"

#include "runtime/gc/SystemAlloc.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/GlyphShape.h"
#include "text/classic/Saffron.h"
#include "text/fonts/UnicodeData.h"

#include <algorithm>
#include <cmath>

namespace {
// Script classes of the font engine's character data.
constexpr int32_t kScriptHan = 24;
constexpr int32_t kScriptHiragana = 27;
} // namespace

// The outline comes from the cache when it is there, otherwise it is built through a temporary
// shape. A null result never leaves *owned set.
DistanceOutline* findOrBuildOutline(Saffron* saffron, const GlyphOutlineRequest& request, bool* owned)
{
    *owned = false;
    GlyphFont* font = request.font;
    // The hint size joins the key as 16.16 fixed point, so 12.5 becomes 819200. The clamp keeps
    // huge sizes within int32 before the conversion.
    const double scaledHint = std::clamp(request.hintSize * 65536, double(INT32_MIN), double(INT32_MAX));
    const uint32_t key[Saffron::kOutlineKeyWords]
        = { request.fontIdentity, request.glyphCode, uint32_t(int32_t(std::lrint(scaledHint))) };
    GlyphCache* cache = saffron->outlineCache();
    bool found = false;
    GlyphCache::Position position = nullptr;
    auto* outline = static_cast<DistanceOutline*>(
        GlyphCache::lookup(cache, key, true, &found, saffron->now, &position));
    if (found && outline)
        return outline;

    // The builder owns the shape and frees it on every return below, so only the outline leaves
    // this function.
    GlyphShapeBuilder builder(font, request.glyphCode);
    const bool built = font->kind == GlyphFont::kKind91 ? builder.fromFontEngine(request.hintSize)
                                                        : builder.fromShapeRecords(request.player);
    GlyphShape* shape = builder.shape();
    if (!built || !shape || shape->segmentCount < request.minSegments)
        return nullptr;
    Saffron::attachGlyphHints(saffron, font, shape, request.player);
    outline = DistanceOutline::fromShape(shape);
    if (!outline)
        return nullptr;
    // With keep false the insert is never tried, and the caller owns the result just as after a
    // failed insert.
    if (!request.keep || GlyphCache::insert(cache, position, key, outline, saffron->now) != 0)
        *owned = true;
    return outline;
}

int32_t paintGridFit(int32_t gridFit, float rotation, int32_t contentVersion, uint16_t glyphCode)
{
    if (rotation != 0)
        return 0;
    // Only fit 1 is raised; 0, 2 and 3 pass through. A Hiragana glyph with fit 1 gets 3 in version
    // 10 and keeps 1 in version 9.
    if (gridFit == 1 && contentVersion >= 10) {
        const int32_t script = fontengine::unicodeClassOf(glyphCode);
        if (script == kScriptHan || script == kScriptHiragana)
            return 3;
    }
    return gridFit;
}
