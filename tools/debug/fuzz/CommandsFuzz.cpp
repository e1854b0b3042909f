// tools/debug/fuzz/CommandsFuzz.cpp: bytes of a debugger host, received in
// chunks, cut into frames and run by two isolates' sessions. The first byte
// gives the chunk size (1 + its value); every command 54 switches the
// isolate whose queue the frames after it go to, as the connection thread
// does. Each frame is run by the session it reached.
#include "tools/debug/DebuggerSocket.h"
#include "tools/debug/DebuggerSocketEventQueue.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = size_t(data[0]) + 1;
    ++data;
    --size;
    PlayerDebugger sessions[2];
    for (PlayerDebugger& session : sessions)
        session.setSessionActive(true);
    DebuggerSocket socket;
    socket.setQueue(&sessions[0].eventQueue());
    socket.setIsolateSelector([&](uint32_t isolate) {
        // Isolates 1 and 2; any other number leaves the current one.
        if (isolate == 1 || isolate == 2)
            socket.setQueue(&sessions[isolate - 1].eventQueue());
    });
    for (size_t at = 0; at < size; at += chunk) {
        socket.received(data + at, std::min(chunk, size - at));
        for (PlayerDebugger& session : sessions) {
            session.drainEvents();
            session.clearSentMessages();
        }
    }
    return 0;
}
