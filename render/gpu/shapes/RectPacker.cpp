// render/gpu/shapes/RectPacker.cpp
#include "render/gpu/shapes/RectPacker.h"

#include <algorithm>

bool RectPacker::reset(int32_t width, int32_t height)
{
    m_free = nullptr;
    m_used = PackBounds();
    m_pool.reset();
    m_pageWidth = width;
    if (width <= 0 || height <= 0)
        return false;
    insertFree(0, 0, width, height);
    return m_free != nullptr;
}

void RectPacker::insertFree(int32_t x, int32_t y, int32_t width, int32_t height)
{
    PackRect* rect = m_pool.take();
    // Without a record the strip is lost; the split goes on.
    if (!rect)
        return;
    *rect = PackRect { nullptr, nullptr, x, y, width, height, int64_t(width) * height };
    // Before the first smaller area: equal areas keep insertion order.
    PackRect* before = nullptr;
    PackRect* at = m_free;
    while (at && at->area >= rect->area) {
        before = at;
        at = at->next;
    }
    rect->previous = before;
    rect->next = at;
    if (at)
        at->previous = rect;
    if (before)
        before->next = rect;
    else
        m_free = rect;
}

void RectPacker::unlink(PackRect* rect)
{
    if (rect->previous)
        rect->previous->next = rect->next;
    else
        m_free = rect->next;
    if (rect->next)
        rect->next->previous = rect->previous;
    rect->previous = rect->next = nullptr;
}

PackRect* RectPacker::allocate(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // 1. The last fitting rectangle before the areas get too small is the
    // smallest that fits.
    const int64_t wanted = int64_t(width) * height;
    PackRect* candidate = nullptr;
    for (PackRect* rect = m_free; rect; rect = rect->next) {
        if (rect->width >= width && rect->height >= height)
            candidate = rect;
        else if (rect->area < wanted)
            break;
    }
    // 2. Take the candidate off the free list.
    if (!candidate)
        return nullptr;
    unlink(candidate);
    // 3. The first cut leaves one side exact, the second the other.
    split(candidate, width, height);
    split(candidate, width, height);
    // 4. Grow the used bounds.
    m_used.xmin = std::min(m_used.xmin, candidate->x);
    m_used.xmax = std::max(m_used.xmax, candidate->x + width);
    m_used.ymin = std::min(m_used.ymin, candidate->y);
    m_used.ymax = std::max(m_used.ymax, candidate->y + height);
    return candidate;
}

void RectPacker::split(PackRect* rect, int32_t width, int32_t height)
{
    const int32_t W = rect->width;
    const int32_t H = rect->height;
    const int32_t dh = H - height;
    const int32_t dw = W - width;
    // 1. The strip below is the smaller one: the right strip is cut off,
    // unless the rectangle spans the page and the strip below is kept.
    if (int64_t(dh) * W < int64_t(dw) * H) {
        if (dh < kMinStrip || W != m_pageWidth) {
            if (dw >= kMinStrip)
                insertFree(rect->x + width, rect->y, dw, H);
            rect->width = width;
            rect->area = int64_t(rect->width) * rect->height;
            return;
        }
    } else if (dh < kMinStrip) {
        // 2. A strip below too narrow to keep.
        rect->height = height;
        rect->area = int64_t(rect->width) * rect->height;
        return;
    }
    // 3. Keep the strip below as free space and cut the rectangle to the height.
    insertFree(rect->x, rect->y + height, W, dh);
    rect->height = height;
    rect->area = int64_t(rect->width) * rect->height;
}

void RectPacker::dropOutside()
{
    PackRect* rect = m_free;
    while (rect) {
        PackRect* next = rect->next;
        if (rect->x + rect->width >= m_used.xmax || rect->y + rect->height >= m_used.ymax) {
            unlink(rect);
            m_pool.give(rect);
        }
        rect = next;
    }
}
