// The Timer class's script half on the player's interval timers: the delay
// check, counting and completion, the repeat-count rule, and the ids and
// calls of setTimeout and setInterval.
#include "gen/events/EventTestBlocks.h"
#include "player/core/IntervalMgr.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/TimerObject.h"
#include "player/events/tests/EventsFixture.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/TimingJitterCalls.h"

#include <limits>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

constexpr int32_t kTimerClass = 467;

class TimerClassTest : public EventsFixture {
protected:
    TimerClassTest()
        : frame(core(), toplevel->codeContext())
    {
        // Off the grid a timer of delay 0 is due at every pass.
        player()->setTimersOn60HzGrid(false);
        core()->executeBytecodeBlock(
            eventblocks::kEventClassesBlock, sizeof eventblocks::kEventClassesBlock, &movie, true);
        core()->runDeferredInitialisers();
    }

    TimerObject* newTimer(double delay, int32_t repeatCount)
    {
        ClassClosure* type = platformClass(kTimerClass);
        Atom argv[3] = { type->toAtom(), core()->doubleToAtom(delay), intToAtom(repeatCount) };
        return hold(static_cast<TimerObject*>(atomPointer<ScriptObject>(type->construct(2, argv))));
    }
    // Logs "timer:<currentCount>;" and "complete:<currentCount>;".
    void listen(TimerObject* timer)
    {
        for (const char* type : { "timer", "timerComplete" }) {
            const std::string name = type == std::string("timer") ? "timer" : "complete";
            TestListener* l = hold(listener([this, timer, name](EventObject*) {
                log += name + ":" + std::to_string(core()->atomToInt32(call(timer, "currentCount"))) + ";";
            }));
            callByDispatchId(toplevel, timer, platformlib::EventDispatcherDispatch::addEventListener,
                str(type)->toAtom(), l->toAtom());
        }
    }
    Atom call(ScriptObject* object, const char* name)
    {
        return toplevel->getPublicProperty(object->toAtom(), str(name));
    }
    void invoke(ScriptObject* object, const char* method)
    {
        const Atom function = call(object, method);
        Atom argv[1] = { object->toAtom() };
        callWithTimingJitter(toplevel, function, 0, argv);
    }
    void passes(int count)
    {
        for (int i = 0; i < count; ++i)
            player()->intervals()->serviceTimers();
    }
    Atom packageFunction(const char* name) { return toplevel->getDefinitionByName(nullptr, str(name)); }
    Atom callPackage(const char* name, std::initializer_list<Atom> args)
    {
        Atom argv[8] = { kNullObjectAtom };
        int32_t argc = 0;
        for (Atom a : args)
            argv[++argc] = a;
        return callWithTimingJitter(toplevel, packageFunction(name), argc, argv);
    }
    // The script function record(a, b), which pushes its receiver, a and b
    // onto the script's `recorded`.
    ScriptObject* recorder() { return atomPointer<ScriptObject>(packageFunction("record")); }
    // What record was given, three values a call.
    std::vector<Atom> recorded()
    {
        ScriptObject* array = atomPointer<ScriptObject>(packageFunction("recorded"));
        std::vector<Atom> out;
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i)
            out.push_back(array->getUintProperty(i));
        return out;
    }

    CodeContextFrameGuard frame;
};

TEST_F(TimerClassTest, ADelayOutsideTheRangeIsRangeError2066)
{
    for (double delay :
        { -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(delay);
        try {
            newTimer(delay, 0);
            ADD_FAILURE() << "no error";
        } catch (const ScriptException& e) {
            EXPECT_EQ(errorIdOf(e), 2066);
            EXPECT_EQ(messageOf(e), "Error #2066: The Timer delay specified is out of range.");
        }
    }
    TimerObject* timer = newTimer(0, 0);
    EXPECT_FALSE(timer->getRunning());
    try {
        toplevel->setPublicProperty(timer->toAtom(), str("delay"), intToAtom(-5));
        ADD_FAILURE() << "no error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2066);
    }
    EXPECT_EQ(core()->atomToNumber(call(timer, "delay")), 0) << "a refused delay changes nothing";
}

TEST_F(TimerClassTest, ALimitedTimerCountsThenCompletesOnce)
{
    TimerObject* timer = newTimer(0, 3);
    listen(timer);
    invoke(timer, "start");
    passes(5);
    EXPECT_EQ(log, "timer:1;timer:2;timer:3;complete:3;");
    EXPECT_FALSE(timer->getRunning());

    // One more tick, and 4 >= 3 completes at once.
    log.clear();
    invoke(timer, "start");
    passes(2);
    EXPECT_EQ(log, "timer:4;complete:4;");

    log.clear();
    invoke(timer, "reset");
    EXPECT_EQ(call(timer, "currentCount"), intToAtom(0));
    EXPECT_EQ(log, "") << "reset dispatches nothing";
}

TEST_F(TimerClassTest, ALimitAlreadyReachedStopsWithoutCompletion)
{
    TimerObject* timer = newTimer(0, 0);
    listen(timer);
    invoke(timer, "start");
    passes(5);
    log.clear();
    toplevel->setPublicProperty(timer->toAtom(), str("repeatCount"), intToAtom(2));
    EXPECT_FALSE(timer->getRunning());
    passes(2);
    EXPECT_EQ(log, "");

    TimerObject* negative = newTimer(0, -1);
    listen(negative);
    invoke(negative, "start");
    passes(3);
    EXPECT_EQ(log, "timer:1;complete:1;") << "the comparison is signed";
}

TEST_F(TimerClassTest, IdsCountUpWhateverWasCleared)
{
    ScriptObject* f = recorder();
    EXPECT_EQ(callPackage("vexa.utils.setTimeout", { f->toAtom(), intToAtom(10) }), intToAtom(1));
    callPackage("vexa.utils.clearTimeout", { intToAtom(1) });
    EXPECT_EQ(callPackage("vexa.utils.setInterval", { f->toAtom(), intToAtom(10) }), intToAtom(2));
    callPackage("vexa.utils.clearInterval", { intToAtom(0) }); // names nothing
    callPackage("vexa.utils.clearTimeout", { intToAtom(2) }); // either clears either
    EXPECT_EQ(callPackage("vexa.utils.setTimeout", { f->toAtom(), intToAtom(10) }), intToAtom(3));
    callPackage("vexa.utils.clearInterval", { intToAtom(3) });
    passes(3);
    EXPECT_TRUE(recorded().empty()) << "cleared timers never call";
}

TEST_F(TimerClassTest, ATimeoutCallsOnceWithItsArgumentsAndANullReceiver)
{
    ScriptObject* f = recorder();
    const Atom a = str("a")->toAtom();
    const Atom b = intToAtom(7);
    callPackage("vexa.utils.setTimeout", { f->toAtom(), intToAtom(0), a, b });
    passes(4);
    std::vector<Atom> calls = recorded();
    ASSERT_EQ(calls.size(), 3u) << "one call";
    EXPECT_EQ(calls[1], a);
    EXPECT_EQ(calls[2], b);
    EXPECT_FALSE(
        EventDispatcherObject::of(atomIsObject(calls[0]) ? atomPointer<ScriptObject>(calls[0]) : nullptr))
        << "apply with a null receiver: never the timer";
    EXPECT_EQ(player()->intervals()->timerCount(), 0) << "a timeout stops after its call";
    callPackage("vexa.utils.clearTimeout", { intToAtom(1) }); // its entry is gone already
}

TEST_F(TimerClassTest, AnIntervalCallsUntilCleared)
{
    // record takes two arguments.
    const Atom id = callPackage(
        "vexa.utils.setInterval", { recorder()->toAtom(), intToAtom(0), kNullObjectAtom, kTrueAtom });
    EXPECT_EQ(id, intToAtom(1));
    passes(3);
    EXPECT_EQ(recorded().size(), 9u) << "three calls";
    callPackage("vexa.utils.clearInterval", { id });
    passes(2);
    EXPECT_EQ(recorded().size(), 9u);
}

} // namespace
} // namespace tvmplus::player_vm_test
