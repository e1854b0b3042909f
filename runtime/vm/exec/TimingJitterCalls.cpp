// runtime/vm/exec/TimingJitterCalls.cpp
#include "runtime/vm/exec/TimingJitterCalls.h"

#include "runtime/gc/platform/MonotonicClock.h"
#include "runtime/vm/core/ConstantStrings.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

uint64_t waitTimingJitter(TvmCore* core)
{
    const uint32_t budget = core->timerJitterMicros();
    // With a zero budget nothing is drawn or spun, so the call costs one read of the setting.
    if (budget == 0) [[likely]]
        return 0;
    uint64_t randomTicks = 0;
    uint64_t restTicks = 0;
    randomJitterTicks(budget, randomTicks, restTicks);
    spinWaitTicks(randomTicks);
    return randomTicks;
}

Atom callWithTimingJitter(ScriptObject* object, int32_t argc, Atom* argv)
{
    // The wait ends before the call begins, so it shifts the moment the script starts; the
    // returned tick count is not needed here.
    waitTimingJitter(object->core());
    return object->call(argc, argv);
}

Atom callWithTimingJitter(Toplevel* toplevel, Atom callee, int32_t argc, Atom* argv)
{
    // Checked before the wait, so a callee that is no object throws without delay. The cast below
    // relies on the throw not returning.
    if (!atomIsObject(callee))
        toplevel->throwTypeError1(1006, toplevel->core()->constant(ConstantString::value));
    return callWithTimingJitter(atomPointer<ScriptObject>(callee), argc, argv);
}

Atom callWithTimingJitter(ScriptObject* object)
{
    // argc leaves out the receiver, so it is 0 although the array has one element.
    Atom receiver[1] = { kNullObjectAtom };
    return callWithTimingJitter(object, 0, receiver);
}

} // namespace tvmplus
