// text/classic/GlyphRenderNode.cpp
#include "text/classic/GlyphRenderNode.h"

bool GlyphRenderNode::append(GlyphDrawItem item, const CSMRecord& record)
{
    // A linear search keeps each distinct record once. Index 65535 is the last that fits, so a
    // table of 65536 records refuses a new one but still serves repeats.
    size_t index = 0;
    while (index < settings.size() && !settings[index].sameAs(record))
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
    // References are dropped before the items holding them vanish.
    for (GlyphDrawItem& item : items)
        CoverageBitmap::release(item.bitmap);
    items.clear();
    settings.clear();
}
