// player/core/PlayerSystemDisplay.h
//
// PlayerSystemDisplay: the one pixel surface of a view that the player
// lends out, kept between uses; an item of the player's bitmap cache, which
// may throw it away only between uses.
#pragma once

#include <cstdint>

class CorePlayer;
class View;
struct SRECT;
struct SystemDisplay;

class PlayerSystemDisplay {
public:
    explicit PlayerSystemDisplay(CorePlayer& player)
        : m_player(player)
    {
    }
    PlayerSystemDisplay(const PlayerSystemDisplay&) = delete;
    PlayerSystemDisplay& operator=(const PlayerSystemDisplay&) = delete;

    using SystemDisplay = ::SystemDisplay; // player/core/SystemDisplay.h
    // The system display for rect (pixels) in format, made by the view when
    // none fits; null while it is in use or when the view cannot make one.
    SystemDisplay* acquireSystemDisplay(View* view, const SRECT& rect, int32_t format);
    void releaseSystemDisplayUse() { m_systemDisplayInUse = false; }
    // Destroys the system display (cleanup).
    void releaseSystemDisplay();
    bool systemDisplayInUse() const { return m_systemDisplayInUse; }

private:
    CorePlayer& m_player;
    SystemDisplay* m_systemDisplay = nullptr;
    bool m_systemDisplayInUse = false;
};
