// game/core/GameLog.h: the game's bodies log as their script does, through
// the static Tracer (its level, time code and prefix apply).
#pragma once

namespace tvmplus {

class String;
class Toplevel;

namespace game {

void logDebug(Toplevel* toplevel, String* message); // Tracer.log
void logInfo(Toplevel* toplevel, String* message); // Tracer.info
void logError(Toplevel* toplevel, String* message); // Tracer.error

} // namespace game
} // namespace tvmplus
