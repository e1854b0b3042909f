// Exception frames and method frames of compiled code: what a catch finds
// restored after a throw from several guarded methods deep, how clauses are
// chosen, and which exceptions no script handler takes.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/gc/OutOfMemoryAbort.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/exec/AotExceptions.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/tests/EntryPointFixture.h"

namespace tvmplus {
namespace {

// Plays the part of compiled code by hand, so that exception frames can be tested without a
// compiler. A throw travels as a C++ ScriptException to the catch in runTry, which asks
// aotFindExceptionHandler for a clause: a match gives the clause index and the loop goes on to the
// catch block, while no match lets the exception leave the method. Tests that expect an escape
// wrap the call in thrownBy. The core's frame pointers, scratch top and counters are shared by all
// nested methods, so tests record them before a throw and compare them afterwards.
constexpr HandlerRecord clause(int32_t start, int32_t end)
{
    return { start, end, 0, {} };
}

// Holds a small set of methods, each with its environment, that the tests stack up as if compiled.
// Method 0 does the catching in runTry; the higher ones are the callees that throw.
class ExceptionFrameTest : public EntryPointFixture {
protected:
    ExceptionFrameTest()
    {
        for (int32_t i = 0; i < kMethods; ++i) {
            auto* method = MethodInfo::create(gc(), i + 1, pool(), nullptr, 0, nullptr);
            // Each method takes two neighbouring slots, the MethodInfo at 2 * i and its MethodEnv
            // at 2 * i + 1: method 3 uses slots 6 and 7. envOf and methodOf cast from void* and
            // rely on this layout.
            m_rooted[2 * i] = method;
            m_rooted[2 * i + 1] = new (gc(), VHgc::AllocHasPointers) MethodEnv(method);
        }
        // Registers the whole array as one root, which keeps the methods and environments alive
        // while only these slots refer to them.
        m_root = std::make_unique<VHgc::GCRoot>(gc(), m_rooted, sizeof m_rooted);
    }
    ~ExceptionFrameTest() override { m_root.reset(); }

    MethodEnv* envOf(int32_t i) { return static_cast<MethodEnv*>(m_rooted[2 * i + 1]); }
    MethodInfo* methodOf(int32_t i) { return static_cast<MethodInfo*>(m_rooted[2 * i]); }

    // What a compiled method's prologue does: its method frame and its
    // call-stack entry, both linked for the run of body.
    template <class Body> void runCompiled(int32_t i, Body&& body)
    {
        // Both links are scoped objects, so they come off in reverse order, entry first, whether
        // body returns or throws.
        MethodFrameGuard frame(envOf(i));
        CallStackEntry entry(core(), nullptr);
        entry.enterMethod(envOf(i), nullptr, nullptr, nullptr);
        body(frame.frame());
    }

    // Methods 1..depth each call the next; the last takes scratch memory
    // beyond the first segment and throws value.
    void throwFromDepth(int32_t depth, Atom value, int32_t level = 1)
    {
        // With depth 4 the levels run 1, 2, 3, 4 and method 4 throws with all four still linked.
        // Depth must stay below kMethods, because level is used as a method index.
        runCompiled(level, [&](MethodFrame* frame) {
            if (level < depth)
                return throwFromDepth(depth, value, level + 1);
            // Nothing in this function gives the scratch memory back, so a restored scratch top
            // after the catch is the work of the exception frame.
            VHgc::GCScratchMark mark;
            gc()->allocScratch(8000, mark);
            aotThrow(frame, value);
        });
    }

    // What the catching method sees when its clause is entered.
    struct Landing {
        // Stays -1 until a clause is chosen; runTry also uses it to tell the first pass of its
        // loop from the second.
        int32_t handler = -1;
        Atom caught = kUndefinedAtom;
        MethodFrame* methodFrame = nullptr;
        MethodEnv* methodEnv = nullptr; // of methodFrame, read while it was live
        CallStackEntry* callStackTop = nullptr;
        ExceptionFrame* exceptionFrame = nullptr;
        void* scratchTop = nullptr;
    };

    // Method 0 as compiled: a try around body with the given clauses
    // (all protecting location 1); the catch block runs onCatch.
    template <class Body, class OnCatch>
    Landing runTry(
        std::vector<HandlerRecord> clauses, std::vector<Traits*> types, Body&& body, OnCatch&& onCatch)
    {
        Landing landing;
        runCompiled(0, [&](MethodFrame*) {
            ExceptionFrame handlerFrame;
            int32_t location = 0;
            // Armed once, outside the loop. The handler search re-arms the same frame before the
            // catch block runs, so the second pass must not call beginTry again.
            handlerFrame.beginTry(core());
            // The first pass runs body. If a clause takes the exception, a second pass runs
            // onCatch inside the same C++ try, so a throw from the catch block comes to the same
            // search.
            for (;;) {
                try {
                    if (landing.handler < 0) {
                        // Lives outside the C++ try so that the catch can still read how far the
                        // method had got. It must be set before body runs, or a clause(1, 2) would
                        // not cover the throw.
                        location = 1;
                        body();
                        location = 2;
                    } else {
                        // Outside clause(1, 2), which covers location 1 only, so a throw from the
                        // catch block is not caught by its own clause. A wider range such as
                        // clause(0, 9) does cover 3.
                        location = 3;
                        onCatch();
                    }
                    handlerFrame.endTry();
                    break;
                } catch (const ScriptException&) {
                    // Returns only when a clause matches. Otherwise the exception goes on from
                    // here, out of runTry, and handler keeps its value.
                    landing.handler = aotFindExceptionHandler(envOf(0), &handlerFrame, location,
                        int32_t(clauses.size()), clauses.data(), types.data(), &landing.caught);
                    // Sampled straight after the search, before onCatch or endTry can change the
                    // state that the catch block would find.
                    landing.methodFrame = core()->currentMethodFrame();
                    landing.methodEnv = landing.methodFrame ? landing.methodFrame->env() : nullptr;
                    landing.callStackTop = core()->callStackTop();
                    landing.exceptionFrame = core()->exceptionFrame();
                    landing.scratchTop = gc()->scratchTop();
                }
            }
        });
        // By now the method's frames are gone, so the frame and entry pointers in landing may be
        // compared but not followed.
        return landing;
    }

    // The exception that left body, or null.
    template <class Body> Exception* thrownBy(Body&& body)
    {
        // Takes only ScriptException; other C++ exceptions, such as OutOfMemoryAbort, pass through
        // to the caller.
        try {
            body();
        } catch (const ScriptException& e) {
            return e.exception();
        }
        return nullptr;
    }

    // One catching method plus the four that the deepest throwFromDepth call needs.
    static constexpr int32_t kMethods = 5;

private:
    void* m_rooted[2 * kMethods] = {};
    std::unique_ptr<VHgc::GCRoot> m_root;
};

TEST_F(ExceptionFrameTest, DeepThrowRestoresTheCatchingMethodsState)
{
    // Kept as a starting value, because the test checks by how much the counter grows and not its
    // total.
    const int stackLimitInits = core()->stackLimitInits;
    void* scratchBefore = gc()->scratchTop();
    MethodFrame* catchingFrame = nullptr;
    CallStackEntry* catchingEntry = nullptr;
    MethodInfo* catchingMethod = nullptr;
    Landing landing = runTry(
        { clause(1, 2) }, { nullptr },
        [&] {
            // Recorded inside body, while method 0 is the innermost method, to give the addresses
            // that must be current again after the catch.
            catchingFrame = core()->currentMethodFrame();
            catchingEntry = core()->callStackTop();
            // Read now because the entry no longer exists when the expectations run.
            catchingMethod = catchingEntry->method();
            throwFromDepth(4, intToAtom(7));
        },
        [] {});
    // Arming the outermost frame sets the stack limit: at the try and again
    // when the handler search re-arms it.
    EXPECT_EQ(core()->stackLimitInits, stackLimitInits + 2);
    EXPECT_EQ(landing.handler, 0);
    EXPECT_EQ(landing.caught, intToAtom(7));
    ASSERT_NE(catchingFrame, nullptr);
    EXPECT_EQ(landing.methodFrame, catchingFrame);
    EXPECT_EQ(landing.methodEnv, envOf(0));
    EXPECT_EQ(landing.callStackTop, catchingEntry);
    EXPECT_EQ(catchingMethod, methodOf(0));
    EXPECT_EQ(landing.scratchTop, scratchBefore); // the callee's segment is given back
    EXPECT_NE(landing.exceptionFrame, nullptr); // re-armed for the catch block
    // Exactly one catch was recorded although four callees were unwound, and its kind shows that
    // beginTry arms a script try when no kind is given.
    EXPECT_EQ(core()->afterCatchKinds, std::vector<int32_t> { ExceptionFrame::kScriptTry });
    // Everything is unlinked once the method has returned.
    EXPECT_EQ(core()->currentMethodFrame(), nullptr);
    EXPECT_EQ(core()->exceptionFrame(), nullptr);
    EXPECT_EQ(core()->callStackTop(), nullptr);
}

TEST_F(ExceptionFrameTest, NormalExitGivesBackScratchAndUnlinks)
{
    void* scratchBefore = gc()->scratchTop();
    runCompiled(0, [&](MethodFrame* frame) {
        ExceptionFrame outer;
        outer.beginTry(core());
        ExceptionFrame inner;
        inner.beginTry(core(), ExceptionFrame::kInternalCatch);
        EXPECT_EQ(core()->exceptionFrame(), &inner);
        EXPECT_EQ(inner.previous(), &outer);
        VHgc::GCScratchMark mark;
        gc()->allocScratch(8000, mark); // beyond the first segment
        // Frames end innermost first. The scratch top is checked before outer ends, so it is
        // inner's endTry that releases the memory.
        inner.endTry();
        inner.endTry(); // disarmed: nothing more
        EXPECT_EQ(core()->exceptionFrame(), &outer);
        EXPECT_EQ(gc()->scratchTop(), scratchBefore);
        outer.endTry();
        EXPECT_EQ(core()->exceptionFrame(), nullptr);
        EXPECT_EQ(core()->currentMethodFrame(), frame);
    });
    // A frame that ends normally does not count as a catch.
    EXPECT_TRUE(core()->afterCatchKinds.empty());
}

TEST_F(ExceptionFrameTest, ClausesAreChosenByRangeThenType)
{
    // Gadget derives from Widget; Sprocket is unrelated.
    struct Case {
        const char* name;
        std::vector<HandlerRecord> clauses;
        std::vector<Traits*> types;
        int32_t expected; // -1: the exception leaves the method
    };
    // The thrown object is a Gadget and the location is 1 in each case; a null type matches
    // anything. In the half-open case clause(0, 1) stops short of 1 and clause(2, 3) starts after
    // it, which leaves index 2. In the last case clause 0 has the right range but the wrong type,
    // and clause 1 takes any type but covers 5 to 8.
    const Case cases[] = {
        { "first matching type wins", { clause(1, 2), clause(1, 2) }, { &sprocketTraits, &widgetTraits }, 1 },
        { "clause order, not specificity", { clause(1, 2), clause(1, 2) }, { &widgetTraits, &gadgetTraits },
            0 },
        { "range is half open", { clause(0, 1), clause(2, 3), clause(1, 2) }, { nullptr, nullptr, nullptr },
            2 },
        { "no clause matches", { clause(1, 2), clause(5, 9) }, { &sprocketTraits, nullptr }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionProbeObject* thrown = object(gadgetTraits);
        // Declared outside the lambda: when the exception escapes, runTry never returns a value
        // and handler is still the -1 that the case expects.
        Landing landing;
        Exception* escaped = thrownBy([&] {
            landing = runTry(
                c.clauses, c.types, [&] { aotThrow(frame(), thrown->toAtom()); }, [] {});
        });
        EXPECT_EQ(landing.handler, c.expected);
        if (c.expected >= 0) {
            EXPECT_EQ(escaped, nullptr);
            EXPECT_EQ(landing.caught, thrown->toAtom());
        } else {
            ASSERT_NE(escaped, nullptr);
            EXPECT_EQ(escaped->atom(), thrown->toAtom());
        }
        EXPECT_EQ(core()->exceptionFrame(), nullptr);
    }
}

TEST_F(ExceptionFrameTest, UntypedClauseCatchesNullAndUndefined)
{
    // Neither value has a class to compare with a clause's type, so these are the edge cases of
    // type matching.
    for (Atom value : { kNullObjectAtom, kUndefinedAtom }) {
        Landing landing = runTry(
            { clause(1, 2) }, { nullptr }, [&] { throwFromDepth(2, value); }, [] {});
        EXPECT_EQ(landing.handler, 0);
        EXPECT_EQ(landing.caught, value);
    }
    // A typed clause does not.
    Exception* escaped = thrownBy([&] {
        // The range covers the throw, so only the type can turn it down: null does not count as a
        // Widget.
        runTry(
            { clause(1, 2) }, { &widgetTraits }, [&] { throwFromDepth(2, kNullObjectAtom); }, [] {});
    });
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(escaped->atom(), kNullObjectAtom);
}

TEST_F(ExceptionFrameTest, ThrowInsideTheCatchBlockGoesOutward)
{
    // Gains an element only if the inner runTry returns, so an empty list shows that the second
    // throw left the inner method.
    std::vector<int32_t> innerHandlers;
    const int stackLimitInits = core()->stackLimitInits;
    Landing outer = runTry(
        { clause(1, 2) }, { nullptr },
        [&] {
            runCompiled(1, [&](MethodFrame*) {
                // Body throws 1 and the clause takes it; the catch block then throws 2 at location
                // 3, where the clause does not apply. The outer try therefore receives 2, not 1.
                Landing inner = runTry(
                    { clause(1, 2) }, { nullptr }, [&] { throwFromDepth(3, intToAtom(1)); },
                    [&] { throwFromDepth(3, intToAtom(2)); });
                innerHandlers.push_back(inner.handler); // never reached
            });
        },
        [] {});
    EXPECT_TRUE(innerHandlers.empty());
    // The inner frame is armed and re-armed as well, yet the counter grows by 2 only, both times
    // for the outer frame.
    EXPECT_EQ(core()->stackLimitInits, stackLimitInits + 2); // never for the nested frame
    EXPECT_EQ(outer.handler, 0);
    EXPECT_EQ(outer.caught, intToAtom(2));
    EXPECT_EQ(outer.methodEnv, envOf(0));
    EXPECT_EQ(core()->exceptionFrame(), nullptr);
}

TEST_F(ExceptionFrameTest, RethrowKeepsTheSameExceptionAndItsTrace)
{
    Exception* first = nullptr;
    Exception* escaped = thrownBy([&] {
        // The thrown integer is not a Sprocket, so both tries search their clauses and pass the
        // exception on.
        runTry(
            { clause(1, 2) }, { &sprocketTraits },
            [&] {
                runTry(
                    { clause(1, 2) }, { &sprocketTraits },
                    [&] {
                        // Catches the exception in plain C++ to get hold of the Exception object,
                        // whose identity is compared at the end.
                        first = thrownBy([&] { throwFromDepth(3, intToAtom(5)); });
                        core()->throwException(first); // as a handler rethrows it
                    },
                    [] {});
            },
            [] {});
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(escaped, first);
    StackTrace* trace = escaped->stackTrace();
    ASSERT_NE(trace, nullptr);
    // Taken at the throw: methods 3, 2, 1 inside method 0 twice (two tries).
    ASSERT_EQ(trace->count(), 5);
    // Frame 0 is the innermost: methods 3, 2, 1, then 0 at both index 3 and 4. A trace taken again
    // at the rethrow would lack the first three.
    EXPECT_EQ(trace->frame(0).method, methodOf(3));
    EXPECT_EQ(trace->frame(2).method, methodOf(1));
    EXPECT_EQ(trace->frame(4).method, methodOf(0));
}

TEST_F(ExceptionFrameTest, UncatchableExceptionPassesEveryScriptHandler)
{
    Exception* uncatchable = nullptr;
    Exception* escaped = thrownBy([&] {
        // Both clauses are untyped and cover location 1, so either would take an ordinary
        // exception; only the flag can explain the escape.
        runTry(
            { clause(1, 2), clause(0, 9) }, { nullptr, nullptr },
            [&] {
                runCompiled(1, [&](MethodFrame*) {
                    // Created by hand because the flag has to be on the Exception before it is
                    // thrown, and aotThrow is given only an atom.
                    uncatchable = Exception::create(core(), intToAtom(1502));
                    uncatchable->setFlag(Exception::kUncatchable);
                    core()->throwException(uncatchable);
                });
            },
            [] {});
    });
    EXPECT_EQ(escaped, uncatchable);
    EXPECT_EQ(core()->exceptionFrame(), nullptr);
    EXPECT_EQ(core()->currentMethodFrame(), nullptr);
}

TEST_F(ExceptionFrameTest, OutOfMemoryAbortIsNeverCaughtByAScriptHandler)
{
    void* scratchBefore = gc()->scratchTop();
    bool aborted = false;
    try {
        runTry(
            { clause(0, 9) }, { nullptr },
            [&] {
                runCompiled(1, [&](MethodFrame*) {
                    ExceptionFrame internal;
                    // Put on top of the script try so that the abort has to pass two armed frames
                    // of different kinds.
                    internal.beginTry(core(), ExceptionFrame::kInternalCatch);
                    VHgc::GCScratchMark mark;
                    gc()->allocScratch(8000, mark);
                    // Not a ScriptException, so the catch in runTry does not match and no clause
                    // is searched, even though clause(0, 9) covers the location. No endTry runs
                    // either; unwinding the frames has to do the unlinking.
                    throw VHgc::OutOfMemoryAbort(nullptr);
                });
            },
            [] {});
    } catch (const VHgc::OutOfMemoryAbort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(core()->afterCatchKinds.empty());
    // The frames it passed disarmed themselves on the way.
    EXPECT_EQ(core()->exceptionFrame(), nullptr);
    EXPECT_EQ(core()->currentMethodFrame(), nullptr);
    EXPECT_EQ(core()->callStackTop(), nullptr);
    EXPECT_EQ(gc()->scratchTop(), scratchBefore);
}

TEST_F(ExceptionFrameTest, WillExceptionBeCaughtWalksTheArmedFrames)
{
    // Outermost first; a compiled method is on the call stack throughout.
    struct Case {
        const char* name;
        std::vector<int32_t> kinds;
        bool uncatchable;
        bool expected;
    };
    // The walk starts at the last kind listed. With a catch-everything frame outside a script try,
    // an uncatchable exception passes the script try and the outer frame answers true. With a
    // native report innermost, the walk stops there and the two frames outside it are never asked.
    const Case cases[] = {
        { "no frame", {}, false, false },
        { "script try in a compiled method", { ExceptionFrame::kScriptTry }, false, true },
        { "internal frames are passed over", { ExceptionFrame::kInternalCatch }, false, false },
        { "a frame that catches everything",
            { ExceptionFrame::kCatchEverything, ExceptionFrame::kInternalCatch }, false, true },
        { "an end-of-search frame stops the walk",
            { ExceptionFrame::kScriptTry, ExceptionFrame::kEndOfSearch }, false, false },
        { "uncatchable passes script tries", { ExceptionFrame::kScriptTry }, true, false },
        { "uncatchable still reaches the host",
            { ExceptionFrame::kCatchEverything, ExceptionFrame::kScriptTry }, true, true },
        { "a native handler catches", { ExceptionFrame::kEndOfSearch, ExceptionFrame::kNativeHandler }, false,
            true },
        { "uncatchable passes a native handler",
            { ExceptionFrame::kEndOfSearch, ExceptionFrame::kNativeHandler }, true, false },
        { "a native handler past the end of the search",
            { ExceptionFrame::kNativeHandler, ExceptionFrame::kEndOfSearch, ExceptionFrame::kInternalCatch },
            false, false },
        { "a native report ends the search",
            { ExceptionFrame::kCatchEverything, ExceptionFrame::kScriptTry, ExceptionFrame::kNativeReport },
            false, false },
    };
    methodOf(0)->setCompiled(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new exception for each case, so that the uncatchable flag does not carry over to the
        // next one.
        Exception* exception = Exception::create(core(), kUndefinedAtom);
        if (c.uncatchable)
            exception->setFlag(Exception::kUncatchable);
        runCompiled(0, [&](MethodFrame*) {
            // Sized up front and not grown later: armed frames are linked by address, so moving
            // them would break the chain.
            std::vector<ExceptionFrame> frames(c.kinds.size());
            for (size_t i = 0; i < frames.size(); ++i)
                frames[i].beginTry(core(), c.kinds[i]);
            // Only asks the question; nothing is thrown, which is why the frames are ended by hand
            // below, innermost first.
            EXPECT_EQ(core()->willExceptionBeCaught(exception), c.expected);
            for (size_t i = frames.size(); i-- > 0;)
                frames[i].endTry();
        });
    }
}

TEST_F(ExceptionFrameTest, MethodFrameGuardLinksAndCarriesTheDefaultXmlNamespace)
{
    Namespace* xns = core()->newNamespaceOfKind(core()->internStringLatin1("http://x"), 0);
    runCompiled(0, [&](MethodFrame* outer) {
        EXPECT_EQ(core()->currentMethodFrame(), outer);
        EXPECT_EQ(outer->previous, nullptr);
        EXPECT_EQ(outer->dxns(), nullptr);
        // Links a second method frame within the same body, without a call-stack entry; it comes
        // off at the end of the lambda, before outer does.
        MethodFrameGuard inner(envOf(1));
        inner.setDxns(xns);
        EXPECT_EQ(core()->currentMethodFrame(), inner.frame());
        // Setting the namespace must leave the link to the outer frame intact, along with the env
        // and core read below.
        EXPECT_EQ(inner.frame()->previous, outer);
        EXPECT_EQ(inner.frame()->env(), envOf(1)); // the tag does not disturb readers
        EXPECT_EQ(inner.frame()->core(), core());
        EXPECT_EQ(inner.frame()->dxns(), xns);
    });
    EXPECT_EQ(core()->currentMethodFrame(), nullptr);
}

} // namespace
} // namespace tvmplus
