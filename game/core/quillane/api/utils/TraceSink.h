// game/core/quillane/api/utils/TraceSink.h: where the Tracer's finished lines
// go. The game's output point discards them; a host that shows the game's
// log (the main program's --game-log) registers a sink at start-up.
#pragma once

#include <string>
#include <string_view>

namespace tvmplus::game {

using TraceSink = void (*)(std::string_view line);

// Null (the default) discards every line.
void setTraceSink(TraceSink sink);
TraceSink traceSink();

// The time code of a line at t milliseconds: "01:02:003"; minutes unwrapped.
std::string timeCodeText(double t);

} // namespace tvmplus::game
