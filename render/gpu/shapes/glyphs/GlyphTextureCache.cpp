// render/gpu/shapes/glyphs/GlyphTextureCache.cpp
#include "render/gpu/shapes/glyphs/GlyphTextureCache.h"

#include "player/display/SObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTexture.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Pixels {xmin, xmax, ymin, ymax}, maxima exclusive.
struct Box {
    int32_t xmin, xmax, ymin, ymax;
    int32_t width() const { return xmax - xmin; }
    int32_t height() const { return ymax - ymin; }
    bool isEmpty() const { return xmin >= xmax || ymin >= ymax; }
};

// Clips a to b. Boxes that don't meet give an inverted result, not zeros: x 0 to 10 against 20 to
// 30 yields xmin 20, xmax 10. Callers therefore have to test isEmpty before using width or height,
// which can be negative.
Box intersect(const Box& a, const SRECT& b)
{
    if (b.isEmpty())
        return { 0, 0, 0, 0 };
    return { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin),
        std::min(a.ymax, b.ymax) };
}

} // namespace

// --- Keys --------------------------------------------------------------------------------

bool textRunIsAscii(const uint16_t* chars, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (chars[i] > 127)
            return false;
    return true;
}

// Below version 6, code 0x3042 becomes the bytes 30 42 and code 0x41 the single byte 41. From
// version 6 on, each 16-bit code is written as one to three UTF-8 bytes on its own, so surrogate
// pairs are not combined.
std::string textRunKey8(const uint16_t* chars, int32_t count, int32_t movieVersion)
{
    std::string key;
    // A negative count is raised to 0 first, since converting it to size_t would ask for an
    // enormous reservation.
    key.reserve(size_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = chars[i];
        if (movieVersion < 6) {
            if (c >= 256)
                key.push_back(char(c >> 8));
            key.push_back(char(c & 0xff));
        } else if (c < 0x80) {
            key.push_back(char(c));
        } else if (c < 0x800) {
            key.push_back(char(0xC0 | (c >> 6)));
            key.push_back(char(0x80 | (c & 0x3F)));
        } else {
            key.push_back(char(0xE0 | (c >> 12)));
            key.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            key.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return key;
}

std::u16string textRunKey16(const uint16_t* chars, int32_t count)
{
    return std::u16string(chars, chars + std::max(count, 0));
}

// --- Entries -----------------------------------------------------------------------------

GlyphTextureEntry::GlyphTextureEntry(GPURenderer2D& owner, GlyphTextureCache& of)
    : cache(&of)
{
    // Every entry registers here and its destructor unregisters it, so deleting an entry is enough
    // to clean up, even one that never reached the recency list.
    renderer = &owner;
    owner.registerTexture(this);
}

GlyphTextureEntry::~GlyphTextureEntry()
{
    dropTexture();
    if (renderer)
        renderer->unregisterTexture(this);
}

// --- Cache -------------------------------------------------------------------------------

GlyphTextureCache::GlyphTextureCache(Drawer& drawer, GPURenderer2D& renderer)
    : m_drawer(drawer)
    , m_renderer(&renderer)
{
    // m_prevLink holds the address of whichever pointer leads to this cache: the renderer's head
    // or the previous cache's m_next. The destructor can then unlink the cache without walking the
    // list.
    GlyphTextureCache** head = renderer.getGlyphTextureCache();
    m_next = *head;
    if (m_next)
        m_next->m_prevLink = &m_next;
    m_prevLink = head;
    *head = this;
}

GlyphTextureCache::~GlyphTextureCache()
{
    // Entries still point at these keys while they are deleted. That works because evicting an
    // entry never reads its fontKey, so keep eviction free of key lookups or swap the two steps.
    while (GlyphFontKey* key = m_fontKeys) {
        m_fontKeys = key->next;
        delete key;
    }
    m_currentKey = nullptr;
    evictAll();
    if (m_prevLink)
        *m_prevLink = m_next;
    if (m_next)
        m_next->m_prevLink = m_prevLink;
    m_drawer.glyphTextureCacheGone(this);
}

void GlyphTextureCache::releaseList(GlyphTextureCache* head)
{
    for (GlyphTextureCache* cache = head; cache; cache = cache->m_next)
        cache->evictAll();
}

void GlyphTextureCache::destroyList(GlyphTextureCache* head)
{
    while (head) {
        // The successor is read before the delete, which frees the node and also rewrites the list
        // links around it.
        GlyphTextureCache* next = head->m_next;
        delete head;
        head = next;
    }
}

int32_t GlyphTextureCache::entryCount() const
{
    int32_t count = 0;
    for (const GlyphTextureEntry* entry = m_mruHead; entry; entry = entry->next)
        ++count;
    return count;
}

// Interns the drawer's font so that entries can compare keys by pointer. The result is kept until
// clearCurrentFontKey, so the drawer has to call that when its font changes or runs would be filed
// under the old font.
const GlyphFontKey* GlyphTextureCache::currentFontKey(int32_t movieVersion)
{
    if (m_currentKey)
        return m_currentKey;
    const GlyphFontSettings* settings = m_drawer.fontSettings();
    if (!settings)
        return nullptr;
    int32_t ascent = 0, descent = 0, middle = 0;
    m_drawer.getFontMetrics(&ascent, &descent, &middle);
    const char* source = movieVersion < 6 ? settings->name8 : settings->name;
    std::string name = source ? source : "";
    // The name is cut before the search, so a font with a longer name still matches the key stored
    // for it earlier.
    if (name.size() > size_t(GlyphFontKey::kMaxName))
        name.resize(size_t(GlyphFontKey::kMaxName));
    const auto style = uint16_t(settings->style & 3);
    for (GlyphFontKey* key = m_fontKeys; key; key = key->next) {
        // Ascent and descent are narrowed exactly as they are when stored; comparing the full
        // integers could miss a key whose values had been cut to 16 bits.
        if (key->size == settings->size && key->style == style && key->ascent == int16_t(ascent)
            && key->descent == int16_t(descent) && key->name == name) {
            m_currentKey = key;
            return key;
        }
    }
    auto* key = new (std::nothrow)
        GlyphFontKey { m_fontKeys, name, style, settings->size, int16_t(ascent), int16_t(descent) };
    if (!key)
        return nullptr;
    m_fontKeys = key;
    m_currentKey = key;
    return key;
}

// Takes either text8 or text16 and leaves the other null. An 8-bit run never matches an entry
// stored with 16-bit text, and interned keys make the pointer comparison enough for the font.
GlyphTextureEntry* GlyphTextureCache::findEntry(const std::string* text8, const std::u16string* text16)
{
    const GlyphFontKey* key = m_currentKey;
    for (GlyphTextureEntry* entry = m_mruHead; entry; entry = entry->next) {
        if (entry->fontKey != key)
            continue;
        const bool equal = text8 ? entry->hasText8 && entry->text8 == *text8
                                 : text16 && !entry->hasText8 && entry->text16 == *text16;
        if (equal)
            return entry;
    }
    return nullptr;
}

// The entry must be on the list, because its texels are subtracted from the total. Its
// textureWidth and textureHeight must also be unchanged since linkFront, or the total would drift.
void GlyphTextureCache::unlink(GlyphTextureEntry* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else if (m_mruHead == entry)
        m_mruHead = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else if (m_lruTail == entry)
        m_lruTail = entry->prev;
    entry->prev = entry->next = nullptr;
    m_totalTexels -= int64_t(entry->textureWidth) * entry->textureHeight;
}

void GlyphTextureCache::linkFront(GlyphTextureEntry* entry)
{
    entry->prev = nullptr;
    entry->next = m_mruHead;
    if (m_mruHead)
        m_mruHead->prev = entry;
    m_mruHead = entry;
    if (!m_lruTail)
        m_lruTail = entry;
    m_totalTexels += int64_t(entry->textureWidth) * entry->textureHeight;
}

// Moving an entry subtracts and re-adds the same area, so m_totalTexels ends as it began.
void GlyphTextureCache::touch(GlyphTextureEntry* entry)
{
    if (entry == m_mruHead)
        return;
    unlink(entry);
    linkFront(entry);
}

void GlyphTextureCache::evict(GlyphTextureEntry* entry)
{
    unlink(entry);
    // The entry's destructor releases the storage and leaves the renderer.
    delete entry;
}

void GlyphTextureCache::evictAll()
{
    // Each evict moves m_mruHead on to the next entry, which is what ends the loop.
    while (m_mruHead)
        evict(m_mruHead);
}

void GlyphTextureCache::drawRun(PixelSurface& surface, int32_t x, int32_t y, const uint16_t* chars,
    int32_t count, uint32_t colour, int32_t movieVersion, const SRECT& clip, const SRECT& bounds)
{
    if (!m_renderer || !chars || count <= 0)
        return;
    // render reads four bytes per pixel, so other surface formats are turned away before any work
    // is done.
    if (surface.format() != kSurface32Opaque && surface.format() != kSurface32Premultiplied)
        return;
    const int32_t surfaceWidth = surface.width();
    const int32_t surfaceHeight = surface.height();
    // 1. The run's box: a quarter of the line height to the right for
    // slanted glyphs, 8 pixels below for descenders.
    const int32_t width = m_drawer.measureRun(chars, count, movieVersion);
    int32_t ascent = 0, descent = 0, middle = 0;
    m_drawer.getFontMetrics(&ascent, &descent, &middle);
    const Box measured { x, x + width + (ascent + descent) / 4, y - ascent, y + descent + 8 };
    Box box = intersect(measured, bounds);
    // 2. A run larger than the surface is rendered in the part the box
    // keeps on it.
    const bool clipped = measured.width() > surfaceWidth || measured.height() > surfaceHeight;
    // The limit is on the box's size, not its position, as render moves the box to the surface's
    // corner. With a surface 256 wide, a box from 40 to 400 becomes 40 to 296.
    if (clipped) {
        box.xmin = std::max(box.xmin, 0);
        box.ymin = std::max(box.ymin, 0);
        box.xmax = std::min(box.xmax, box.xmin + surfaceWidth);
        box.ymax = std::min(box.ymax, box.ymin + surfaceHeight);
    }
    if (box.isEmpty() || box.width() > surfaceWidth || box.height() > surfaceHeight)
        return;
    // 3. The run's key, in 8-bit text where it can be.
    const bool eightBit = movieVersion < 6 || textRunIsAscii(chars, count);
    std::string text8;
    std::u16string text16;
    if (eightBit)
        text8 = textRunKey8(chars, count, movieVersion);
    else
        text16 = textRunKey16(chars, count);
    // 4. Colour is applied at draw time: a run is one texture in any colour.
    const uint32_t drawColour = m_drawer.colorTransform().apply(colour);
    // 5. Draw the cached texture of the run if it matches.
    currentFontKey(movieVersion);
    // The run's origin relative to the box tells one clipped part of a run from another. Unclipped
    // runs store 0 and don't use it for matching.
    const int32_t clipX = clipped ? x - box.xmin : 0;
    const int32_t clipY = clipped ? y - box.ymin : 0;
    if (GlyphTextureEntry* hit = findEntry(eightBit ? &text8 : nullptr, eightBit ? nullptr : &text16)) {
        // An unclipped entry is reused at any position. A clipped one holds just one part of its
        // run, so it needs the same offset and size; if the run and its box move together by 5
        // pixels, it still matches.
        const bool sameRender = !hit->clipped
            || (clipped && hit->clipX == clipX && hit->clipY == clipY && hit->textureWidth == box.width()
                && hit->textureHeight == box.height());
        if (sameRender && hit->isValid()) {
            drawEntry(*hit, x, y, drawColour, clip);
            touch(hit);
            return;
        }
        // The stale entry goes before the new one is made, so its texels leave the budget and the
        // same run isn't listed twice.
        evict(hit);
    }
    // 6. Room within the surface's size, the least recently drawn first.
    const int64_t texels = int64_t(box.width()) * box.height();
    // With a 256 x 64 surface the budget is 16384 texels; a 2000-texel run evicts until at most
    // 14384 remain. The box fits the surface, so an emptied list always has room. The 64-bit
    // products avoid overflow.
    while (m_lruTail && m_totalTexels + texels > int64_t(surfaceWidth) * surfaceHeight)
        evict(m_lruTail);
    // 7 to 9. Render the glyphs, record the entry at the front and draw it.
    GlyphTextureEntry* entry
        = render(surface, x, y, chars, count, movieVersion, SRECT { box.xmin, box.xmax, box.ymin, box.ymax });
    // A failed render caches nothing, so the next draw of this run tries again.
    if (!entry)
        return;
    entry->fontKey = m_currentKey;
    entry->hasText8 = eightBit;
    entry->text8 = std::move(text8);
    entry->text16 = std::move(text16);
    entry->clipped = clipped;
    entry->clipX = clipX;
    entry->clipY = clipY;
    // Linking adds the entry's area to the total, so it has to follow render, which sets the
    // texture's dimensions.
    linkFront(entry);
    drawEntry(*entry, x, y, drawColour, clip);
}

// Draws the run into the surface, copies one channel out and uploads it. The returned entry is not
// yet linked or keyed; drawRun does both. Any failure returns null with the surface unlocked.
GlyphTextureEntry* GlyphTextureCache::render(PixelSurface& surface, int32_t x, int32_t y,
    const uint16_t* chars, int32_t count, int32_t movieVersion, const SRECT& boxRect)
{
    const Box box { boxRect.xmin, boxRect.xmax, boxRect.ymin, boxRect.ymax };
    const int32_t width = box.width();
    const int32_t height = box.height();
    std::unique_ptr<uint8_t[]> coverage;
    if (!surface.lock(nullptr))
        return nullptr;
    // 7. White on cleared rows, the drawer's colour transform set aside.
    const SurfaceRect rows { 0, surface.width(), 0, height };
    surface.clearRect(&rows);
    // This is a reference to the drawer's own transform, so it must be restored straight after
    // renderRun. Left in place during rendering, it would tint the coverage and then be applied
    // again through the draw colour.
    ColorTransform& transform = m_drawer.colorTransform();
    const ColorTransform saved = transform;
    transform.setIdentity();
    // Shifts the box's corner to the surface's (0, 0): with y 20 and box.ymin 8, the run's origin
    // is drawn at row 12.
    m_drawer.renderRun(surface, chars, count, 0xFFFFFFFF, movieVersion, x - box.xmin, y - box.ymin);
    transform = saved;
    // 8. Byte 1 of each pixel (green): the coverage of white text.
    int32_t stride = 0;
    const uint8_t* top = surface.pixelAddress(SurfaceRect { 0, width, 0, height }, &stride);
    if (top) {
        coverage.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]);
        if (!coverage)
            top = nullptr;
    }
    if (top)
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t* from = top + ptrdiff_t(row) * stride;
            for (int32_t column = 0; column < width; ++column)
                coverage[size_t(row) * size_t(width) + size_t(column)] = from[size_t(column) * 4 + 1];
        }
    // Unlocking comes before the failure check so that both outcomes release the surface. From
    // here top is only a success flag; the pixels are already in coverage.
    surface.unlock();
    if (!top)
        return nullptr;
    // 9. Make the entry's texture from the coverage.
    auto* entry = new (std::nothrow) GlyphTextureEntry(*m_renderer, *this);
    if (!entry)
        return nullptr;
    entry->texture = m_renderer->createTexture(entry);
    if (!entry->texture || !entry->texture->allocate(*m_renderer, width, height, kFormatAlpha8)
        || !entry->texture->upload(
            *m_renderer, 0, 0, width, height, coverage.get(), uint32_t(width), kFormatAlpha8)) {
        // Deleted directly rather than through evict, which would unlink an entry that was never
        // linked and subtract from the total.
        delete entry;
        return nullptr;
    }
    entry->originX = x - box.xmin;
    entry->originY = y - box.ymin;
    entry->textureWidth = width;
    entry->textureHeight = height;
    return entry;
}

void GlyphTextureCache::drawEntry(
    GlyphTextureEntry& entry, int32_t x, int32_t y, uint32_t colour, const SRECT& clip)
{
    // The stored origin places the texture around the new position: with originX 3 and x 50, its
    // left edge lands at 47.
    const Box box { x - entry.originX, x - entry.originX + entry.textureWidth, y - entry.originY,
        y - entry.originY + entry.textureHeight };
    const Box c = intersect(box, clip);
    if (c.isEmpty())
        return;
    const float positions[8] = { float(c.xmin), float(c.ymin), float(c.xmax), float(c.ymin), float(c.xmax),
        float(c.ymax), float(c.xmin), float(c.ymax) };
    float texCoords[8];
    // Coordinates are in texels from the texture's corner, not 0 to 1. If clipping moves the left
    // edge from 47 to 52, sampling starts at texel 5, so the glyphs stay put.
    for (int32_t i = 0; i < 8; i += 2) {
        texCoords[i] = positions[i] - float(box.xmin);
        texCoords[i + 1] = positions[i + 1] - float(box.ymin);
    }
    const uint32_t colours[4] = { colour, colour, colour, colour };
    // Corners run top left, top right, bottom right, bottom left; the two triangles share the
    // diagonal from 0 to 2.
    static constexpr uint16_t kIndices[6] = { 0, 1, 2, 2, 3, 0 };
    TransformState state;
    // A content scale below 1 is treated as 1, so the quad can't collapse to nothing.
    state.matrix.a = state.matrix.d = std::max(m_drawer.contentScale(), 1) * MATRIX::kOne;
    if (m_renderer->setupGlyphProgram(state, &entry))
        m_renderer->drawTexturedTriangles(positions, texCoords, colours, kIndices, 6);
}
