// platform/ios/player/CTLocalizedTexts.cpp
#include "platform/ios/player/CTLocalizedTexts.h"

namespace {

struct LocalizedText {
    int id;
    const char* text;
};

constexpr LocalizedText kTexts[] = {
    // The sandbox's messages a debugger sees when a request or an access is
    // refused: a heading (2), then what was refused and for whom (3, 6, 7,
    // 8, 9, 53, 100), then, for some, why (50, 51, 95).
    { 2, "Sandbox: refused." },
    { 3, "The request for %s is not allowed for content from %s." },
    { 6, "Script URL not run: script access is \"%s\" (%s)." },
    { 7, "Content from %s may not reach into content from %s." },
    { 8, "Content from %s may not reach %s: there is no such target." },
    { 9, "Content from %s may not reach into the trusted content of %s." },
    { 50, "Local content that may read files may not reach the network." },
    { 51, "Content from the network may not read local files." },
    { 53, "Window target %s not opened: script access is \"%s\" (%s)." },
    { 95, "A script URL may only be the address of a window." },
    { 100, "The movie %s was not loaded: it was served as a download (an attachment)." },
    // Warnings a debugger sees when a display object's surface would pass
    // the content's bitmap size limit (width, then height, in pixels).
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
