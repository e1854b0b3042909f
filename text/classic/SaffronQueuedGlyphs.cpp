// text/classic/SaffronQueuedGlyphs.cpp: paint-time rendering of the glyphs
// queued on a glyph render node.
#include "text/classic/Saffron.h"

#include "player/core/CorePlayer.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/DistanceOutline.h"
#include "text/classic/GlyphCoverage.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/GlyphOutlines.h"
#include "text/classic/GlyphPlacement.h"
#include "text/classic/GlyphRenderNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Bitmaps are limited to this many pixels in either direction; larger
// glyphs are drawn as outlines by the vector renderer.
constexpr uint32_t kMaxBitmapSide = 1023;

uint32_t fixedWord(float v)
{
    const double scaled = std::clamp(double(v) * 65536, double(INT32_MIN), double(INT32_MAX));
    return uint32_t(int32_t(std::lrint(scaled)));
}

// Eleven words: every parameter that changes the coverage, the origin's
// sub-pixel phase included.
void makeGlyphBitmapKey(const GlyphRenderParams& p, uint32_t identity, uint16_t glyphCode,
    int32_t runningVersion, int32_t contentVersion, uint32_t key[Saffron::kBitmapKeyWords])
{
    key[0] = uint32_t(p.displayMode) << 8 | uint32_t(p.gridFit);
    key[1] = identity;
    key[2] = glyphCode;
    key[3] = (fixedWord(p.originX) & 0xFFFF) << 16 | (fixedWord(p.originY) & 0xFFFF);
    key[4] = fixedWord(p.size);
    key[5] = fixedWord(p.scaleX);
    key[6] = fixedWord(p.scaleY);
    key[7] = fixedWord(p.insideCutoff);
    key[8] = fixedWord(p.outsideCutoff);
    key[9] = uint32_t(runningVersion) << 16 | (uint32_t(contentVersion) & 0xFFFF);
    key[10] = fixedWord(p.rotation);
}

void showBitmap(GlyphDrawItem* item, CoverageBitmap* bitmap, const GlyphPlacement& at)
{
    item->bitmap = bitmap;
    item->left = at.left;
    item->right = int32_t(std::min<int64_t>(int64_t(at.left) + bitmap->width, INT32_MAX));
    item->bitmapTop = int32_t(std::clamp<int64_t>(-(int64_t(at.top) + bitmap->height), INT32_MIN, INT32_MAX));
    item->bitmapBottom = int32_t(std::clamp<int64_t>(-int64_t(at.top), INT32_MIN, INT32_MAX));
}

// The paint-time step for one item of a node or run whose glyphs run in
// player's content of contentVersion; record is the item's settings.
void renderQueuedGlyph(Saffron* saffron, const CSMRecord& record, CorePlayer* player, int32_t contentVersion,
    bool gpuComposited, GlyphDrawItem* item)
{
    const bool versionAfter8 = contentVersion >= 9;
    // 1. The parameters, from the item and its settings.
    GlyphRenderParams params {};
    params.originX = params.originX2 = item->originX;
    params.originY = params.originY2 = item->originY;
    params.size = float(item->quarterPixels) / 4;
    params.resolution = 72;
    params.scaleX = item->scaleX;
    params.scaleY = item->scaleY;
    params.rotation = item->rotation;
    params.displayMode = item->displayMode;
    params.gridFit = paintGridFit(item->gridFit, item->rotation, contentVersion, item->glyphCode);
    params.outsideCutoff = record.adjustedOutside;
    params.insideCutoff = record.adjustedInside;
    // 2. Rotated glyphs are cached only when composited on the GPU.
    const bool useCache = gpuComposited || item->rotation == 0;
    const int32_t runningVersion = player ? player->currentQMVVersion() : Saffron::kNewestVersion;
    uint32_t key[Saffron::kBitmapKeyWords];
    makeGlyphBitmapKey(params, item->fontIdentity, item->glyphCode, runningVersion, contentVersion, key);

    // Bands paint on several threads: the lookup (which relinks the entry),
    // the reference the item takes and the insertion all happen under the
    // lock, so no thread can evict a bitmap another is taking.
    std::lock_guard<std::recursive_mutex> hold(saffron->glyphLock());
    // 3. A cached bitmap, placed again for the new parameters.
    GlyphCache* cache = useCache ? saffron->bitmapCache() : nullptr;
    GlyphCache::Position position = nullptr;
    if (cache) {
        bool found = false;
        auto* cached = static_cast<CoverageBitmap*>(
            GlyphCache::lookup(cache, key, true, &found, saffron->now, &position));
        if (found && cached && cached->infoCount >= CachedPlacement::kWords) {
            CachedPlacement words;
            std::memcpy(words.words, cached->info, sizeof words.words);
            GlyphPlacement at {};
            placeCachedGlyph(params, words, &at, nullptr, versionAfter8);
            at.width = cached->width;
            at.height = cached->height;
            cached->retain();
            showBitmap(item, cached, at);
            return;
        }
    }
    // 4. The outline; kind-91 outlines are not kept after the glyph.
    GlyphOutlineRequest request;
    request.font = item->font;
    request.fontIdentity = item->fontIdentity;
    request.glyphCode = item->glyphCode;
    request.hintSize = item->font->kind == GlyphFont::kKind91
        ? glyphHintSize(item->gridFit, item->quarterPixels, item->rotation, item->scaleX, item->scaleY)
        : 0;
    request.player = player;
    request.keep = item->font->kind != GlyphFont::kKind91;
    request.minSegments = 2;
    bool owned = false;
    DistanceOutline* outline = findOrBuildOutline(saffron, request, &owned);
    if (!outline)
        return;
    // 5. Placed, rendered and kept.
    CoverageTransform transform {};
    GlyphPlacement at {};
    CachedPlacement words {};
    placeGlyph(outline, params, &transform, &at, nullptr, &words, versionAfter8);
    if (at.width <= kMaxBitmapSide && at.height <= kMaxBitmapSide) {
        CoverageBitmap* bitmap = CoverageBitmap::create(
            params.displayMode != 0 ? 1 : 0, at.width, at.height, CachedPlacement::kWords);
        if (bitmap) {
            renderGlyphCoverage(outline, transform, bitmap);
            std::memcpy(bitmap->info, words.words, sizeof words.words);
            // A successful insertion hands the creation reference to the
            // cache; the item then takes one of its own.
            const bool kept = cache && GlyphCache::insert(cache, position, key, bitmap, saffron->now) == 0;
            if (kept)
                bitmap->retain();
            showBitmap(item, bitmap, at);
        }
    }
    if (owned)
        VHgc::systemFree(outline);
}

} // namespace

void Saffron::addQueuedGlyphBitmap(Saffron* saffron, GlyphRenderNode* node, GlyphDrawItem* item)
{
    if (!saffron || !node || !item || item->bitmap || !item->font
        || item->settingsIndex >= node->settings.size())
        return;
    renderQueuedGlyph(saffron, node->settings[item->settingsIndex], node->player, node->contentVersion,
        node->gpuComposited, item);
}

void Saffron::renderGlyph(const GlyphRunFill& run, GlyphDrawItem& item)
{
    if (item.bitmap || !item.font || item.settingsIndex >= run.settingsCount())
        return;
    const GlyphRunContext& context = run.context();
    renderQueuedGlyph(this, run.settings(item.settingsIndex), context.player, context.contentVersion,
        context.gpuComposited, &item);
}
