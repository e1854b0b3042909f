// runtime/vm/exec/ExceptionFrame.h
//
// ExceptionFrame: the record a function that catches script exceptions keeps
// on the native stack while its protected code runs. Arming it records the
// state the catching code must find again after a throw: the core's
// method-frame link, its innermost call-stack entry and the top of the
// collector's scratch memory. Script exceptions travel as the C++ exception
// ScriptException; the frame is the C++ catch's companion, not a jump target.
//
// The shape in a compiled body (a try with one clause):
//
//     ExceptionFrame handlerFrame;
//     int32_t location = 0;           // the method's current location
//     Atom caught = kUndefinedAtom;
//     handlerFrame.beginTry(core);
//     for (int32_t handler = -1;;) {
//         try {
//             if (handler < 0) {
//                 location = 1;       // entering the protected range [1, 2)
//                 ...protected code...
//                 location = 2;
//             } else {
//                 location = 3;       // the catch block, outside the range
//                 ...catch block, using caught...
//             }
//             handlerFrame.endTry();
//             break;
//         } catch (const ScriptException&) {
//             handler = aotFindExceptionHandler(env, &handlerFrame, location, 1, kHandlers, types, &caught);
//         }
//     }
//
// aotFindExceptionHandler either re-arms the frame and returns the matching
// clause, or throws the same exception on to the next frame out. A throw
// inside the catch block comes back to the same frame with a location
// outside every range, so it goes outward too.
//
// Code that only needs the core's state repaired (the VM's internal steps)
// writes the plainer form:
//
//     ExceptionFrame frame;
//     frame.beginTry(core, ExceptionFrame::kInternalCatch);
//     try {
//         ...
//         frame.endTry();
//     } catch (const ScriptException& e) {
//         frame.beginCatch();
//         if (e.isUncatchable()) throw;
//         ...
//     }
//
// Invariants:
//  1. The core's exception-frame link names the innermost armed frame;
//     frames are strictly nested on the native stack.
//  2. A frame is armed exactly while its core is set. beginCatch and endTry
//     disarm it; an armed frame that goes out of scope (a return from the
//     protected code, or an exception no script handler takes, such as the
//     out-of-memory abort, passing through) disarms itself as endTry does.
#pragma once

#include <cstdint>

namespace tvmplus {

class CallStackEntry;
class Exception;
class TvmCore;
struct MethodFrame;

class ExceptionFrame {
public:
    // Catch kinds, as the core's willExceptionBeCaught reads them: below 2
    // a frame catches everything; 2 ends the search, as the outermost
    // frame of work the player starts does, which only reports what
    // reaches it as uncaught; 3 is the VM's own frames, which the search
    // passes over; 4 is a script try; 5 is native code that handles the
    // script errors it catches itself, so the search counts it as a
    // handler; 6 is native code that reports them as uncaught and goes on,
    // so the search ends there, as at 2. Kinds 5 and 6 pass an uncatchable
    // error on, as a script try does.
    static constexpr int32_t kCatchEverything = 1;
    static constexpr int32_t kEndOfSearch = 2;
    static constexpr int32_t kInternalCatch = 3;
    static constexpr int32_t kScriptTry = 4;
    static constexpr int32_t kNativeHandler = 5;
    static constexpr int32_t kNativeReport = 6;

    ExceptionFrame() = default;
    ~ExceptionFrame()
    {
        if (m_core)
            endTry();
    }
    ExceptionFrame(const ExceptionFrame&) = delete;
    ExceptionFrame& operator=(const ExceptionFrame&) = delete;

    // Arms the frame on core: it becomes the core's innermost frame. The
    // outermost frame of a core first lets the host set the stack limit.
    // The frame must not be armed already.
    void beginTry(TvmCore* core, int32_t catchKind = kScriptTry);
    // The protected code finished normally: the core's links and scratch
    // memory are as they were at arming (the call-stack link is left as it
    // is). Nothing when not armed.
    void endTry();
    // In the C++ catch: the core's links as they were at arming, scratch
    // memory taken since given back, then the host's afterCatch.
    void beginCatch();
    // The exception becomes the core's exception in flight and is thrown
    // as a ScriptException.
    [[noreturn]] static void throwException(TvmCore* core, Exception* exception);

    bool isArmed() const { return m_core != nullptr; }
    TvmCore* core() const { return m_core; }
    ExceptionFrame* previous() const { return m_previous; }
    int32_t catchKind() const { return m_catchKind; }

private:
    void unlink();
    void giveBackScratch();

    TvmCore* m_core = nullptr;
    ExceptionFrame* m_previous = nullptr;
    MethodFrame* m_savedMethodFrame = nullptr;
    void* m_savedScratchTop = nullptr;
    CallStackEntry* m_savedCallStack = nullptr;
    int32_t m_catchKind = 0;
};

} // namespace tvmplus
