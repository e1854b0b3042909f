// player/core/vm/PlayerConsoleStream.cpp
#include "player/core/vm/PlayerConsoleStream.h"

#include <cstring>
#include <utility>

#include "player/core/CorePlayer.h"

namespace tvmplus {

void PlayerConsoleStream::write(const char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c == '\0')
            return;
        if (c != '\n') {
            m_line.push_back(c);
            continue;
        }
        // Taken out first: the trace output may write to the console again.
        const std::string line = std::exchange(m_line, std::string());
        m_player->emitTraceLine(line.c_str());
    }
}

void PlayerConsoleStream::writeCString(const char* text)
{
    if (text)
        write(text, std::strlen(text));
}

} // namespace tvmplus
