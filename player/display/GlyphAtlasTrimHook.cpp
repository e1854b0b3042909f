// player/display/GlyphAtlasTrimHook.cpp: the registered atlas trim.
#include "player/display/GlyphAtlasTrimHook.h"

#include <atomic>

namespace {

// Holds one trim function in an atomic; a later registration replaces the earlier, and null clears
// it.
std::atomic<GlyphAtlasTrim> g_trim { nullptr };

} // namespace

void setGlyphAtlasTrim(GlyphAtlasTrim trim)
{
    g_trim.store(trim);
}

GlyphAtlasTrim glyphAtlasTrim()
{
    return g_trim.load();
}
