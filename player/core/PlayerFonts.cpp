// player/core/PlayerFonts.cpp: the player's fonts by id.
#include "player/core/PlayerFonts.h"
#include "player/core/CorePlayer.h"

#include "text/fonts/FontEngine.h"
#include "text/fonts/FontFile.h"
#include "text/fonts/FontInstance.h"

using namespace fontengine;

FontInstance* PlayerFonts::getFontForId(int32_t id)
{
    if (FontInstance* font = m_player.platformFontForId(id))
        return font;
    if (m_fallbackFont)
        return m_fallbackFont.get();
    // A failed open is tried again at the next request rather than
    // remembered: nothing was kept.
    FontStatus status = 0;
    if (!m_fallbackFontFile)
        m_fallbackFontFile.reset(fontFileBuiltIn(fontHeapAllocator(), &status));
    if (!m_fallbackFontFile || fontFailed(&status))
        return nullptr;
    FontInstance* font = fontOpenDefault(fontHeapAllocator(), &status, m_fallbackFontFile.get(), 0);
    if (!font || fontFailed(&status)) {
        fontClose(font);
        return nullptr;
    }
    m_fallbackFont.reset(font);
    return font;
}

void PlayerFonts::FontFileCloser::operator()(FontFileAccessor* accessor) const
{
    fontFileDestroy(accessor);
}

void PlayerFonts::FontCloser::operator()(FontInstance* font) const
{
    fontClose(font);
}
