// player/core/PlayerFonts.h
//
// PlayerFonts: the player's fonts by id. The platform's font for an id comes
// first; without one, every id gives the font engine's built-in fallback,
// opened on the first request and kept until the player goes.
#pragma once

#include <cstdint>
#include <memory>

namespace fontengine {
struct FontFileAccessor;
struct FontInstance;
} // namespace fontengine

class CorePlayer;

class PlayerFonts {
public:
    explicit PlayerFonts(CorePlayer& player)
        : m_player(player)
    {
    }
    PlayerFonts(const PlayerFonts&) = delete;
    PlayerFonts& operator=(const PlayerFonts&) = delete;

    // The font of id: the platform's (CorePlayer::platformFontForId), else
    // the fallback (one glyph, a .notdef box); null only when the engine
    // cannot open it. The fonts are the platform's and the player's: never
    // closed by the caller.
    fontengine::FontInstance* getFontForId(int32_t id);

private:
    struct FontFileCloser {
        void operator()(fontengine::FontFileAccessor* accessor) const;
    };
    struct FontCloser {
        void operator()(fontengine::FontInstance* font) const;
    };

    CorePlayer& m_player;
    // Declared in this order so that the instance goes before the file it
    // reads.
    std::unique_ptr<fontengine::FontFileAccessor, FontFileCloser> m_fallbackFontFile;
    std::unique_ptr<fontengine::FontInstance, FontCloser> m_fallbackFont;
};
