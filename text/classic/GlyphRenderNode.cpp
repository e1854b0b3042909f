// text/classic/GlyphRenderNode.cpp
#include "text/classic/GlyphRenderNode.h"

namespace {

bool sameRecord(const CSMRecord& a, const CSMRecord& b)
{
    return a.fontSize == b.fontSize && a.colorType == b.colorType && a.insideCutoff == b.insideCutoff
        && a.outsideCutoff == b.outsideCutoff && a.adjustedInside == b.adjustedInside
        && a.adjustedOutside == b.adjustedOutside;
}

} // namespace

bool GlyphRenderNode::append(GlyphDrawItem item, const CSMRecord& record)
{
    size_t index = 0;
    while (index < settings.size() && !sameRecord(settings[index], record))
        ++index;
    if (index == settings.size()) {
        if (settings.size() > UINT16_MAX)
            return false;
        settings.push_back(record);
    }
    item.settingsIndex = uint16_t(index);
    item.bitmap = nullptr;
    items.push_back(item);
    return true;
}

void GlyphRenderNode::clear()
{
    for (GlyphDrawItem& item : items)
        CoverageBitmap::release(item.bitmap);
    items.clear();
    settings.clear();
}
