// platform/api/extensions/ExtensionState.h
//
// What the native extensions' script classes (decl/Extensions.decl) leave
// with the host: the screen edges content asked to defer and the letterbox
// bars it asked for, which the host draws round the stage each frame. One
// state a process, as the extensions' objects are one a process; the main
// thread alone touches it. The counts of support questions let a caller see
// whether an extension was asked at all.
#pragma once

#include <cstdint>

namespace extensions {

// One pair of bars: left and right (horizontal) or top and bottom (vertical).
struct LetterboxPair {
    double size = 0; // stage pixels; 0 or less: no bars
    uint32_t rgb = 0;
    double alpha = 1;
    bool shown() const { return size > 0 && alpha > 0; }
};

struct ExtensionState {
    uint32_t deferredEdges = 0;
    int32_t gestureSupportQueries = 0;
    int32_t letterboxSupportQueries = 0;
    int32_t letterboxCalls = 0;
    LetterboxPair horizontal;
    LetterboxPair vertical;
};

ExtensionState& extensionState();
// Back to the state of a fresh process (a new session, a test).
void resetExtensionState();

} // namespace extensions
