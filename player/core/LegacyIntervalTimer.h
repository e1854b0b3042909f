// player/core/LegacyIntervalTimer.h
//
// LegacyIntervalTimer: the timer behind the older generation's setInterval
// and setTimeout. It calls a function, or a method of an object by name,
// with the extra arguments given when it was set, in the root movie's
// context (CorePlayer::callFunction).
//
// The target is held through its handle, so a timer whose object is gone
// (a removed clip) finishes silently. A function target (the form
// setInterval(function, interval)) is also counted: nothing else need refer
// to such a function, and a collection must not end its timer.
//
// While the debugger holds the player, a call's completion is recorded as a
// callback entry (kind 1) of the player's pending calls; its replay drops
// the result and reschedules the timer (callCompleted). Removing the timer
// cancels such entries first.
//
// Invariants:
//  1. m_values holds the target's handle (a clip reference), the method
//     name (undefined: the target itself is called), a function target
//     itself (the handle does not keep its object from a collection) and
//     the extra arguments; the root covers them and the counted ones
//     (arguments and a function target) hold a reference until the timer
//     is deleted.
#pragma once

#include <memory>
#include <vector>

#include "legacy/objects/ScriptAtom.h"
#include "player/core/IntervalTimer.h"

namespace VHgc {
class GCRoot;
}

class LegacyIntervalTimer final : public IntervalTimer {
public:
    // target is an object or a function; methodName an interned name, or
    // undefined to call the target itself.
    LegacyIntervalTimer(bool repeats, CorePlayer* player, const void* owner, SecurityContext* securityContext,
        double interval, LegacyScriptObject* target, ScriptAtom methodName, const ScriptAtom* arguments,
        int32_t argumentCount);
    ~LegacyIntervalTimer() override;

    void fire() override;
    // A target that no longer resolves finishes the timer.
    void checkTarget() override;
    // The deferred call ended: its result is dropped, the render request
    // cleared (unless the player is closing) and the timer rescheduled.
    void callCompleted() override;

    // The target while it lives; null once it is gone.
    LegacyScriptObject* target() const;
    int32_t argumentCount() const { return int32_t(m_values.size()) - kArguments; }
    ScriptAtom argument(int32_t index) const { return m_values[size_t(kArguments + index)]; }

private:
    enum : int32_t { kHandle, kMethodName, kFunction, kArguments };

    std::vector<ScriptAtom> m_values;
    std::unique_ptr<VHgc::GCRoot> m_root;
    LegacyScriptObject* m_countedFunction = nullptr;
};
