// game/shop/LobbyEditorParts.h: what the lobby editor's files share: its
// slots, its clip's children by name, the game module's parts it reads,
// the width-dependent positions and its log lines.
#pragma once

#include "game/core/GameLog.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/LobbyEditorScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"

#include <initializer_list>
#include <string_view>

namespace tvmplus::lobbyeditor {

using Editor = gamelib::LobbyEditorScreenSlotsAccess<>;

inline Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}
inline Atom moduleOf(ScriptObject* self)
{
    return atomOf(Editor(self).gameObj());
}
inline Atom clipOf(ScriptObject* self)
{
    return atomOf(Editor(self).clip());
}
inline Atom part(ScriptObject* self, std::string_view path)
{
    return shop::at(self->toplevel(), clipOf(self), path);
}
inline Atom moduleField(ScriptObject* self, std::string_view name)
{
    return game::get(self->toplevel(), moduleOf(self), name);
}
inline Atom userData(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::userData);
}
inline Atom gameData(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::gameData);
}
inline double moduleNumber(ScriptObject* self, std::string_view name)
{
    return shop::numberOf(self->toplevel(), moduleField(self, name));
}
inline void playSound(ScriptObject* self, std::string_view name)
{
    shop::playSound(self->toplevel(), moduleOf(self), name);
}
inline bool multiTouch(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::isMultiTouch) == kTrueAtom;
}
// The value for the screen's width between those for 480, 568 and 694.
inline double coordX(ScriptObject* self, double narrow, double middle, double wide)
{
    Toplevel* t = self->toplevel();
    return shop::numberOf(t,
        game::call(t, game::definition(t, "quillane.api.utils.CoordUtility"),
            gamelib::members::CoordUtility::getX,
            { game::number(t, narrow), game::number(t, middle), game::number(t, wide) }));
}
inline void log(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logDebug(t, game::join(t, parts));
}
inline void error(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logError(t, game::join(t, parts));
}
inline Atom textOf(Toplevel* t, std::string_view value)
{
    return game::textAtom(t, value);
}

// The three music pieces: their catalogue tag field and their channel.
struct MusicPiece {
    const char* tagField;
    const char* channel;
};
inline constexpr MusicPiece kMusic[] = {
    { gamelib::members::GameData::jukeboxTag, "track_jukebox" },
    { gamelib::members::GameData::phonographTag, "track_phonograph" },
    { gamelib::members::GameData::boomboxTag, "track_boombox" },
};
// The channel's volume (pan 0), when the sound manager has the channel.
void setChannelVolume(ScriptObject* self, const char* channel, double volume);

} // namespace tvmplus::lobbyeditor
