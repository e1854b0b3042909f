// tools/debug/fuzz/DebugInfoFuzz.cpp: any bytes as a movie's debug-information
// block through the session's registry: as they stand (mostly refused by
// the header check) and behind a valid header, into a movie of legacy code
// (its line tables) and one of VM code; then the host's views of the
// registry and the movie's unloading.
#include "player/movie/ScriptPlayer.h"
#include "tools/debug/PlayerDebugger.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerDebugger session;
    session.setSessionActive(true);
    session.writeOption("qmv_load_messages", "on");
    ScriptPlayer legacy(nullptr);
    legacy.setTX3(false);
    ScriptPlayer vm(nullptr);
    std::vector<uint8_t> block = { 'V', 'M', 'D', 6 };
    block.insert(block.end(), data, data + size);
    session.loadDebugInfo(data, size, &legacy);
    session.loadDebugInfo(block.data(), block.size(), &legacy);
    session.loadDebugInfo(block.data(), block.size(), &vm);
    for (const PlayerDebugger::DebugModule& module : session.debugMovie(&legacy)->modules)
        session.setBreakpoint(uint32_t(module.number), 1);
    if (const PlayerDebugger::DebugMovie* record = session.debugMovie(&legacy))
        for (uint32_t word : record->lines)
            session.setBreakpoint(word & 0xFFFF, word >> 16);
    session.sendMovieList(0xFFFF);
    session.sendDebugBytes(0);
    session.sendBreakpoints(&legacy);
    session.removeFromMovieList(&vm);
    session.movieUnloaded(&legacy);
    session.movieUnloaded(&vm);
    session.clearSentMessages();
    return 0;
}
