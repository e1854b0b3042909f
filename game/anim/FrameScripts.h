// game/anim/FrameScripts.h: the frame-script kit of the game's timeline
// classes (customerMC, workerModel and the other bodies with scripted
// frames).
//
// A timeline class's frame scripts are rows of a table (game/anim/data);
// the build writes the class's declaration, its constructor and each
// frame's body from them (frame_scripts.py). A generated body is one
// call of the routine of its row's kind below, with the row.
//
// A pose puts the first child of a part holder on one frame of its own
// timeline. A script's poses run in its class's posing order inside one
// protected block: the first script error ends the block and is dropped,
// so the poses before it stay and the rest are not applied. Errors marked
// uncatchable (a script timeout) pass on. A jump or stop after the block
// lies outside it: what the jump raises leaves the script, and the frame
// driver stops the clip and reports it.
#pragma once

#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <span>

namespace tvmplus {

class MethodEnv;
class ScriptObject;

namespace anim {

// Reads one part holder's slot of the instance (null when no child fills it).
using HolderRead = MovieClipObject* (*)(ScriptObject* self);

// What a timeline class's scripts pose: its holders in the posing order.
struct Body {
    std::span<const HolderRead> holders;
};

// A holder cell of a row: the frame the pose sets, or one of these.
inline constexpr int8_t kUntouched = 0;
inline constexpr int8_t kHandFlag = -1; // 6 when frontHandClosed is truthy, else 1

// The poses of one row, a cell per holder of the posing order (at most six).
// A row that poses in another order lists its posed cells in that order,
// each as its index + 1; all zero: the posing order.
struct Poses {
    int8_t frames[6];
    int8_t order[6] = {};
};

// The numbers a timeline class's scripts set on the instance (dynamic
// properties that code reads each frame), in its table's column order.
struct NumberSet {
    std::span<const char* const> names;
};

// The values one row sets, a cell per number of the set (at most six).
inline constexpr int8_t kUnset = -1;
struct Numbers {
    int8_t values[6];
};

// One scripted frame of a class: the script of frame N is registered at
// index N - 1, the instance's method of that dispatch id.
using FrameMethod = OwnFrameScript;

// Runs the MovieClip constructor, then registers every frame method, bound to
// self, as one addFrameScript call would. methods is the class's constant
// table, ascending by index. When the class has MovieClip's own
// addFrameScript the clip keeps the table and no closure is made; else each
// method is read from the instance and addFrameScript called with the pairs
// in args (1 + 2 * methods.size() values on the caller's stack, where the
// collector sees the bound methods until the clip's table holds them).
void constructWithFrameScripts(
    MovieClipObject* self, MethodEnv* env, std::span<const FrameMethod> methods, std::span<Atom> args);

// The kinds of frame script, one routine each. A frame script returns
// undefined.
Atom poseScript(MovieClipObject* self, const Body& body, const Poses& poses);
Atom handFlagPoseScript(MovieClipObject* self, const Body& body, const Poses& poses);
Atom loopJump(MovieClipObject* self, const char* label);
Atom stopScript(MovieClipObject* self);
Atom poseThenJump(MovieClipObject* self, const Body& body, const Poses& poses, const char* label);
Atom poseThenStop(MovieClipObject* self, const Body& body, const Poses& poses);
Atom emptyScript(MovieClipObject* self);
// Scripts that set numbers, in the set's order; the jump or stop after them.
Atom numberScript(MovieClipObject* self, const NumberSet& set, const Numbers& numbers);
Atom numbersThenJump(MovieClipObject* self, const NumberSet& set, const Numbers& numbers, const char* label);
Atom numbersThenStop(MovieClipObject* self, const NumberSet& set, const Numbers& numbers);
// A pose script whose catch traces text when a pose fails.
Atom poseTracingErrors(MovieClipObject* self, const Body& body, const Poses& poses, const char* text);

// The protected block of a pose script: runs block, drops a script error it
// raises and lets an uncatchable one pass. Public for its tests.
template <class Block> void dropScriptErrors(Block block);
template <class Block, class Handler> void catchScriptErrors(Block block, Handler handler);

// One pose: holder's first child, as a MovieClip, to frame.
void pose(MovieClipObject* self, HolderRead holder, int32_t frame);

} // namespace anim
} // namespace tvmplus

#include "runtime/vm/core/ScriptException.h"

namespace tvmplus::anim {

template <class Block, class Handler> void catchScriptErrors(Block block, Handler handler)
{
    try {
        block();
    } catch (const ScriptException& err) {
        if (err.isUncatchable())
            throw;
        handler();
    }
}

template <class Block> void dropScriptErrors(Block block)
{
    // The script's catch keeps the error in err and does nothing else.
    catchScriptErrors(block, [] {});
}

} // namespace tvmplus::anim
