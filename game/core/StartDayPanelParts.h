// game/core/StartDayPanelParts.h: what the between-days panel's files share:
// the paging order of its sections and its reads of the game module.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"
#include "gen/game/StartDayPanel.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <iterator>
#include <string_view>

namespace tvmplus::startdaypanel {

using Panel = gamelib::StartDayPanelSlotsAccess<>;

// The paging order; the character editor is reached from the statistics
// page and stands in its place.
inline constexpr std::string_view kSections[]
    = { "stats", "lobby", "stickers", "cookbook", "customers", "parade", "help", "settings" };
inline constexpr int kSectionCount = int(std::size(kSections));

using game::numberAt;

inline Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Panel(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

inline Atom clipOf(Toplevel* t, ScriptObject* self)
{
    return game::get(t, self->toAtom(), gamelib::members::StartDayPanel::clip);
}

inline void playClick(Toplevel* t, ScriptObject* self)
{
    game::call(t, game::get(t, moduleOf(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { game::textAtom(t, "buttonclick.wav") });
}

} // namespace tvmplus::startdaypanel
