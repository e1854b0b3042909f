// player/core/vm/PlayerConsoleStream.h
//
// PlayerConsoleStream: the console of a player's core (script traces, error
// reports). Text collects into a line; a line feed hands the line (possibly
// empty) to the player's trace output and starts the next. A NUL byte ends a
// write: what follows it in the same write is dropped.
#pragma once

#include <string>

#include "runtime/vm/core/TextWriter.h"

class CorePlayer;

namespace tvmplus {

class PlayerConsoleStream final : public TextOutputStream {
public:
    explicit PlayerConsoleStream(CorePlayer* player)
        : m_player(player)
    {
    }

    void write(const char* bytes, size_t length) override;
    void writeCString(const char* text) override;

    // The text written since the last line feed.
    const std::string& pendingLine() const { return m_line; }

private:
    CorePlayer* m_player;
    std::string m_line;
};

} // namespace tvmplus
