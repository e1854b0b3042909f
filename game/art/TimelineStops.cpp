// game/art/TimelineStops.cpp: stops on an art class's frames, as frame
// scripts: the clip's own bound `stop` is the script of each frame.
#include "game/art/TimelineStops.h"

#include "gen/platform/MovieClip.h"
#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/VTable.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <span>
#include <vector>

namespace tvmplus {

namespace {

struct FramesBefore {
    using is_transparent = void;
    template <class A, class B> bool operator()(const A& a, const B& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

// The list of (frame - 1, stop) for one set of frames. A clip keeps the
// list it registers for its life, so each is made once and kept for the
// process's: the art names a few dozen sets ({ 1 } for most), and players
// on other threads may ask at once.
std::span<const OwnFrameScript> stopsOn(std::initializer_list<int> frames)
{
    static std::mutex lock;
    static std::map<std::vector<int>, std::vector<OwnFrameScript>, FramesBefore> lists;
    const std::lock_guard<std::mutex> held(lock);
    auto known = lists.find(frames);
    if (known == lists.end()) {
        std::vector<OwnFrameScript> stops;
        for (const int frame : frames)
            stops.push_back({ frame - 1, platformlib::MovieClipDispatch::stop });
        known = lists.emplace(std::vector<int>(frames), std::move(stops)).first;
    }
    return known->second;
}

} // namespace

void constructStoppingAt(MovieClipObject* self, MethodEnv* env, std::initializer_list<int> frames)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Every layer and face part of an avatar is such a clip. With
    // MovieClip's own addFrameScript the clip keeps the list and calls its
    // stop as the bound method would, so no closure is made; the clip
    // refuses a list that is not ascending or names frame 0 or less.
    if (self->addOwnFrameScripts(stopsOn(frames)))
        return;
    // Else the bound method comes from the clip's own method table, as
    // reading `stop` would give it, without looking the name up, and the
    // frames go in one call (a chunk at a time; the buffer is on the stack,
    // where the collector sees the closure), which sizes the frame table
    // once.
    const Atom stop
        = methodClosureOf(self->vtable()->methodEnv(platformlib::MovieClipDispatch::stop), self->toAtom());
    constexpr size_t kPairs = 16;
    Atom args[1 + 2 * kPairs];
    for (auto frame = frames.begin(); frame != frames.end();) {
        args[0] = self->toAtom();
        size_t n = 0;
        for (; frame != frames.end() && n < kPairs; ++frame, ++n) {
            args[1 + 2 * n] = intToAtom(*frame - 1);
            args[2 + 2 * n] = stop;
        }
        callDispatchedMethod(
            self->vtable(), platformlib::MovieClipDispatch::addFrameScript, int32_t(2 * n), args);
    }
}

} // namespace tvmplus
