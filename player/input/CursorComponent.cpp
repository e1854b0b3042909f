// player/input/CursorComponent.cpp
#include "player/input/CursorComponent.h"

#include "player/core/CorePlayer.h"
#include "player/input/MouseState.h"
#include "runtime/vm/core/StringCopies.h"

#include <cstdint>
#include <cstring>

namespace tvmplus {

// Answers cursor support from the player's own flag and turns a cursor name into an index in the
// player's mouse state, while registering and unregistering keep nothing.
bool CursorComponent::supportsCursor(CorePlayer* player)
{
    return player && player->hasMouseCursor();
}

void CursorComponent::registerCursor(String* /*name*/, ScriptObject* /*cursor*/)
{
}

void CursorComponent::unregisterCursor(String* /*name*/)
{
}

void CursorComponent::setCursor(CorePlayer* player, String* name)
{
    if (!player || !name)
        return;
    const StringUtf8Copy text(name);
    // The match is exact and case-sensitive; a name not in the table leaves the earlier
    // scriptCursor in place.
    for (int32_t i = 0; i < kMouseCursorCount; ++i)
        if (std::strcmp(text.c_str(), kMouseCursorNames[i]) == 0)
            player->mouse().scriptCursor = i;
}

} // namespace tvmplus
