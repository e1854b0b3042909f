// platform/ios/player/CTLocalizedTexts.cpp
#include "platform/ios/player/CTLocalizedTexts.h"

namespace {

struct LocalizedText {
    int id;
    const char* text;
};

// Warnings a debugger sees when a display object's surface would pass the
// content's bitmap size limit (width, then height, in pixels).
constexpr LocalizedText kTexts[] = {
    { 98,
        "Warning: a 3D display object would need a surface of %s x %s pixels, more than bitmaps may "
        "have; it is not drawn in 3D." },
    { 99,
        "Warning: a cached or filtered display object would need a surface of %s x %s pixels, more than "
        "bitmaps may have; it is drawn without one." },
};

} // namespace

const char* shellLocalizedText(int id)
{
    for (const LocalizedText& entry : kTexts)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}
