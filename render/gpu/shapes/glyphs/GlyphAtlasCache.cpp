// render/gpu/shapes/glyphs/GlyphAtlasCache.cpp
#include "render/gpu/shapes/glyphs/GlyphAtlasCache.h"

#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "render/gpu/renderer/GPURenderer2D.h"
#include "render/gpu/renderer/GPUTexture.h"
#include "text/classic/base/CoverageBitmap.h"

#include <new>

// --- Pages -------------------------------------------------------------------------------

AtlasPage::AtlasPage(GPURenderer2D& owner)
    : ownerRenderer(&owner)
{
}

void AtlasPage::clearQuads()
{
    quadCount = 0;
    positions.removeAll();
    texCoords.removeAll();
    colours.removeAll();
    indices.removeAll();
}

// --- Cache -------------------------------------------------------------------------------

bool atlasItemBefore(const CoverageBitmap& a, const CoverageBitmap& b)
{
    return a.height > b.height || (a.height == b.height && a.width > b.width);
}

namespace {

// Inserts entry into the list at head before the first entry it does not
// follow: before existing equal ones.
template <class Entry, class GlyphOf> void insertInItemOrder(Entry*& head, Entry* entry, GlyphOf glyphOf)
{
    Entry** link = &head;
    while (*link && atlasItemBefore(*glyphOf(*link), *glyphOf(entry)))
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;
}

CoverageBitmap* glyphOfItem(const AtlasItem* item)
{
    return item->glyph;
}

CoverageBitmap* glyphOfQuad(const PendingGlyphQuad* quad)
{
    return quad->item->glyph;
}

// The raster scale of the player's main display list: glyph positions are
// device pixels, the renderer's coordinates are scaled by it.
int32_t rasterScaleOf(GPURenderer2D& renderer)
{
    CorePlayer* player = renderer.player();
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    RenderTarget* target = list ? list->rootTarget() : nullptr;
    return target && target->rasterScale() > 0 ? target->rasterScale() : 1;
}

} // namespace

GlyphAtlasCache::GlyphAtlasCache(GPURenderer2D& renderer)
    : RenderResourceNode(renderer.getResourceOwner())
    , m_renderer(renderer)
{
}

GlyphAtlasCache::~GlyphAtlasCache()
{
    releaseAll();
}

int32_t GlyphAtlasCache::pageCount() const
{
    int32_t count = 0;
    for (const AtlasPage* page = m_pages; page; page = page->next)
        ++count;
    return count;
}

AtlasItem* GlyphAtlasCache::itemOf(const CoverageBitmap* glyph) const
{
    void* value = nullptr;
    return m_items.lookup(glyph, &value) ? static_cast<AtlasItem*>(value) : nullptr;
}

void GlyphAtlasCache::addGlyph(CoverageBitmap* glyph, const SRECT& destination, uint32_t colour)
{
    if (!glyph || glyph->kind != CoverageBitmap::kCoverage || glyph->width == 0 || glyph->height == 0
        || glyph->width > kMaxGlyphSide || glyph->height > kMaxGlyphSide)
        return;
    m_workPending = true;
    AtlasItem* item = itemOf(glyph);
    if (!item) {
        item = m_itemPool.take();
        if (!item)
            return;
        *item = AtlasItem { nullptr, this, glyph, nullptr, nullptr, true };
        if (!m_items.insert(glyph, item)) {
            m_itemPool.give(item);
            return;
        }
        glyph->retain();
    }
    if (item->page) {
        addQuad(*item->page, *item, destination, colour);
        return;
    }
    PendingGlyphQuad* quad = m_pendingPool.take();
    if (!quad)
        return;
    *quad = PendingGlyphQuad { nullptr, item, destination, colour };
    insertInItemOrder(m_pending, quad, glyphOfQuad);
}

void GlyphAtlasCache::addQuad(AtlasPage& page, const AtlasItem& item, const SRECT& d, uint32_t colour)
{
    // 1. A quad is counted only once its room is there.
    if (!page.positions.ensureRoom(8) || !page.texCoords.ensureRoom(8) || !page.colours.ensureRoom(4)
        || !page.indices.ensureRoom(6))
        return;
    // 2. Coverage rows are stored (and uploaded) bottom row first and the
    // renderer's y grows downwards: the glyph's first row lands at the
    // bottom edge (ymax).
    const auto x = float(item.rect->x), y = float(item.rect->y);
    const auto w = float(item.glyph->width), h = float(item.glyph->height);
    const float uv[8] = { x, y + h, x + w, y + h, x, y, x + w, y };
    const float xy[8] = { float(d.xmin), float(d.ymin), float(d.xmax), float(d.ymin), float(d.xmin),
        float(d.ymax), float(d.xmax), float(d.ymax) };
    for (int32_t i = 0; i < 8; ++i) {
        page.texCoords.push(uv[i]);
        page.positions.push(xy[i]);
    }
    // 3. The colours and the quad's two triangles.
    const auto b = uint16_t(4 * page.quadCount);
    for (int32_t i = 0; i < 4; ++i)
        page.colours.push(colour);
    for (uint16_t index :
        { b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3) })
        page.indices.push(index);
    ++page.quadCount;
}

bool GlyphAtlasCache::placeOn(AtlasPage& page, AtlasItem* item)
{
    if (page.sealed)
        return false;
    PackRect* rect = page.packer.allocate(item->glyph->width, item->glyph->height);
    if (!rect)
        return false;
    item->rect = rect;
    item->page = &page;
    insertInItemOrder(page.items, item, glyphOfItem);
    return true;
}

void GlyphAtlasCache::place(AtlasItem* item)
{
    for (AtlasPage* page = m_pages; page; page = page->next)
        if (placeOn(*page, item))
            return;
    auto* page = new (std::nothrow) AtlasPage(m_renderer);
    if (!page)
        return;
    if (!page->packer.reset(AtlasPage::kSize, AtlasPage::kSize)) {
        delete page;
        return;
    }
    page->next = m_pages;
    m_pages = page;
    m_pagesAdded = true;
    placeOn(*page, item);
}

void GlyphAtlasCache::flush(GPURenderer2D& renderer)
{
    // 1. Nothing queued, nothing to do.
    if (!m_workPending)
        return;
    // 2. 16-bit indices hold 16384 quads a page: a page that full draws
    // before it takes more.
    for (PendingGlyphQuad* quad = m_pending; quad; quad = quad->next) {
        if (!quad->item->page)
            place(quad->item);
        if (AtlasPage* page = quad->item->page)
            addQuad(*page, *quad->item, quad->destination, quad->colour);
    }
    m_pending = nullptr;
    m_pendingPool.reset();
    // 3. Draw every page.
    for (AtlasPage* page = m_pages; page; page = page->next) {
        drawPage(*page, renderer);
        if (page->sealed)
            m_pagesSealed = true;
    }
    // 4. The queue is empty.
    m_workPending = false;
}

void GlyphAtlasCache::drawPage(AtlasPage& page, GPURenderer2D& renderer)
{
    if (page.quadCount == 0 || page.indices.isEmpty())
        return;
    // 1. The texture never grows: space beyond its size is given up.
    page.packer.dropOutside();
    bool fresh = false;
    bool drawable = true;
    // 2. A page without a texture gets one.
    if (!page.texture) {
        page.renderer = &renderer;
        page.texture = renderer.createTexture(&page);
        fresh = true;
    }
    if (!page.texture)
        drawable = false;
    // 3. Allocate it to the used bounds.
    if (drawable && !page.texture->isReady()) {
        const PackBounds& used = page.packer.usedBounds();
        if (!page.texture->allocate(renderer, used.xmax, used.ymax, kFormatAlpha8)) {
            page.dropTexture();
            drawable = false;
        } else {
            page.textureWidth = used.xmax;
            page.textureHeight = used.ymax;
            fresh = true;
        }
    }
    if (drawable) {
        // 4. Upload new glyphs, or all of them to a fresh texture.
        for (AtlasItem* item = page.items; item; item = item->next) {
            if (!fresh && !item->needsUpload)
                continue;
            page.texture->upload(renderer, item->rect->x, item->rect->y, item->glyph->width,
                item->glyph->height, item->glyph->pixels, item->glyph->width, kFormatAlpha8);
            item->needsUpload = false;
        }
        // 5. Draw the page's quads at the raster scale.
        TransformState state;
        state.matrix.a = state.matrix.d = rasterScaleOf(renderer) * MATRIX::kOne;
        if (renderer.setupGlyphProgram(state, &page))
            renderer.drawTexturedTriangles(page.positions.items(), page.texCoords.items(),
                page.colours.items(), page.indices.items(), int32_t(page.indices.count()));
    }
    // 6. Clear the quads; the page is sealed for the frame.
    page.clearQuads();
    page.sealed = true;
}

void GlyphAtlasCache::dropItem(AtlasItem* item)
{
    m_items.remove(item->glyph);
    CoverageBitmap::release(item->glyph);
    m_itemPool.give(item);
}

void GlyphAtlasCache::releaseAll()
{
    // Placed or not, every item holds its glyph.
    m_items.forEach(
        [](void* value, void*) { CoverageBitmap::release(static_cast<AtlasItem*>(value)->glyph); }, nullptr);
    m_items.removeAll();
    while (AtlasPage* page = m_pages) {
        m_pages = page->next;
        delete page;
    }
    m_pending = nullptr;
    m_itemPool.reset();
    m_pendingPool.reset();
    m_workPending = m_pagesSealed = m_pagesAdded = false;
}

void GlyphAtlasCache::insertSorted(AtlasPage* page)
{
    // Before the first page that is taller, or as tall and at least as wide.
    const int32_t h = page->packer.usedHeight(), w = page->packer.usedWidth();
    AtlasPage** link = &m_pages;
    while (*link) {
        const int32_t ah = (*link)->packer.usedHeight(), aw = (*link)->packer.usedWidth();
        if (ah > h || (ah == h && aw >= w))
            break;
        link = &(*link)->next;
    }
    page->next = *link;
    *link = page;
}

void GlyphAtlasCache::sortPages()
{
    AtlasPage* page = m_pages;
    m_pages = nullptr;
    while (page) {
        AtlasPage* next = page->next;
        insertSorted(page);
        page = next;
    }
}

void GlyphAtlasCache::discardQueuedWork()
{
    m_pending = nullptr;
    m_pendingPool.reset();
    for (AtlasPage* page = m_pages; page; page = page->next)
        page->clearQuads();
    m_workPending = false;
}

void GlyphAtlasCache::merge(AtlasPage& target, AtlasPage& other)
{
    // Both item lists in item order, then placed again from an empty page.
    AtlasItem* items = target.items;
    for (AtlasItem* item = other.items; item;) {
        AtlasItem* next = item->next;
        insertInItemOrder(items, item, glyphOfItem);
        item = next;
    }
    other.items = nullptr;
    target.items = nullptr;
    target.releaseTexture(target.renderer ? *target.renderer : m_renderer, false);
    target.packer.reset(AtlasPage::kSize, AtlasPage::kSize);
    for (AtlasItem* item = items; item;) {
        AtlasItem* next = item->next;
        item->page = nullptr;
        item->rect = nullptr;
        item->needsUpload = true;
        if (!placeOn(target, item))
            dropItem(item);
        item = next;
    }
}

void GlyphAtlasCache::trim()
{
    // 1. Unseal the pages.
    if (m_pagesSealed) {
        for (AtlasPage* page = m_pages; page; page = page->next)
            page->sealed = false;
        m_pagesSealed = false;
    }
    // 2. After pages were added, merge lightly used pages together.
    if (!m_pagesAdded)
        return;
    // The frame is over: quads queued after its last flush belong to it,
    // and would point at places a merge moves.
    discardQueuedWork();
    sortPages();
    for (;;) {
        AtlasPage* target = m_pages;
        if (!target || target->usedArea() > kMergeArea)
            break;
        AtlasPage** link = &target->next;
        AtlasPage* partner = nullptr;
        for (; *link; link = &(*link)->next) {
            AtlasPage* page = *link;
            if (page->usedArea() > kMergeArea)
                break;
            if (page->packer.usedWidth() + target->packer.usedWidth() < AtlasPage::kSize
                && page->packer.usedHeight() + target->packer.usedHeight() < AtlasPage::kSize) {
                partner = page;
                break;
            }
        }
        if (!partner)
            break;
        *link = partner->next;
        m_pages = target->next;
        merge(*target, *partner);
        delete partner;
        insertSorted(target);
    }
    m_pagesAdded = false;
}
