// player/movie/MovieDebugTables.h
//
// The tables a legacy movie keeps for the remote debugger: which code
// offsets belong to which source line, the breakpoints and the stepping
// depth. Filled from the movie's debug-symbol file. A TX3 movie keeps only
// breakpointLines: the keys the VM's debugger took.
//
// Invariant: every offset in breakpointOffsets belongs to a line in
// breakpointLines, and every offset a line key maps to in lineOffsets maps
// back to that key in offsetLines.
#pragma once

#include "player/movie/ScriptPlayer.h"

#include <cstdint>
#include <map>
#include <set>

struct ScriptPlayer::DebugTables {
    std::set<int32_t> breakpointOffsets;
    std::map<int32_t, std::set<int32_t>> lineOffsets;
    std::set<int32_t> breakpointLines;
    std::map<int32_t, int32_t> offsetLines;
    int32_t stepDepth = 0;
    int32_t previousStepDepth = 0;
    int32_t stopReason = 0;
    uint8_t symbolFileId[16] = {};
};
