// runtime/vm/exec/InterpreterFrame.h
//
// InterpreterFrame: the record of one interpreted call, a local of the
// interpreter: the method's frame (linked from the core for the whole call),
// the exception frame of its catch point, the call-stack entry the debugger
// reads, and where the call's register file lives.
//
// The register file holds the signature's frame size in atoms: the locals
// (the receiver, the declared parameters, the rest or arguments array, the
// other locals), then the scope stack, then the operand stack. A frame whose
// register file and record come to at most kNativeStackBytes lives on the
// native stack, sized to the method (the interpreter allocates it in its own
// C++ frame), so deep recursion of small methods costs no more stack than
// they need; a larger one takes the collector's scratch memory, which the
// record gives back when the call ends, by a return or by an exception
// passing through.
//
// Invariant: the scratch memory taken for the registers is the last the
// call took before arming its exception frame, so a catch that restores the
// scratch top at arming keeps the registers, and the record's destructor
// gives back exactly what the call took.
#pragma once

#include <cstdint>
#include <new>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

class InterpreterFrame {
public:
    // Frames up to this size (register file and record) use the native stack.
    static constexpr uint64_t kNativeStackBytes = 4000;

    // The bytes of a call whose signature has frameSize atoms.
    static uint64_t frameBytes(int32_t frameSize)
    {
        return uint64_t(frameSize) * sizeof(Atom) + sizeof(InterpreterFrame);
    }
    static bool registersOnNativeStack(int32_t frameSize)
    {
        return frameBytes(frameSize) <= kNativeStackBytes;
    }

    // Links the method frame of env as the core's current one (core, env's
    // core, which the caller holds).
    InterpreterFrame(MethodEnv* env, TvmCore* core)
        : methodFrame(env, core)
    {
    }
    ~InterpreterFrame()
    {
        if (m_made) [[unlikely]]
            release();
    }
    InterpreterFrame(const InterpreterFrame&) = delete;
    InterpreterFrame& operator=(const InterpreterFrame&) = delete;

    // The register file of frameSize atoms: nativeBlock (room the caller
    // took on the native stack when registersOnNativeStack says so), else
    // scratch memory.
    Atom* placeRegisters(void* nativeBlock, int32_t frameSize)
    {
        if (nativeBlock)
            return static_cast<Atom*>(nativeBlock);
        VHgc::GC* gc = methodFrame.core()->gc();
        m_made |= kMadeScratch;
        return static_cast<Atom*>(gc->allocScratch(size_t(frameSize) * sizeof(Atom), m_scratch));
    }
    bool registersInScratch() const { return (m_made & kMadeScratch) != 0; }
    // Whether the call made anything beyond its method frame: scratch
    // registers, a call-stack entry or a catch point.
    bool madeAny() const { return m_made != 0; }

    // The call-stack entry (the debugger's method entry), made only for a
    // call that begins while the core keeps the call stack: most calls never
    // pay for one. Null until made.
    CallStackEntry* makeCallStackEntry()
    {
        m_made |= kMadeCallStackEntry;
        return new (m_callStackEntry) CallStackEntry(methodFrame.core(), nullptr);
    }
    CallStackEntry* callStackEntry()
    {
        return (m_made & kMadeCallStackEntry)
            ? std::launder(reinterpret_cast<CallStackEntry*>(m_callStackEntry))
            : nullptr;
    }

    // The catch point, made and armed on core only for a method with
    // handlers; exceptionFrame() is valid from then on.
    ExceptionFrame& armExceptionFrame(TvmCore* core)
    {
        m_made |= kMadeExceptionFrame;
        ExceptionFrame* made = new (m_exceptionFrame) ExceptionFrame();
        made->beginTry(core);
        return *made;
    }
    bool hasExceptionFrame() const { return (m_made & kMadeExceptionFrame) != 0; }
    ExceptionFrame& exceptionFrame()
    {
        return *std::launder(reinterpret_cast<ExceptionFrame*>(m_exceptionFrame));
    }

    MethodFrameGuard methodFrame;

private:
    // What the call made beyond the method frame, each a bit of m_made:
    // the one field a call without any of them sets and tests.
    static constexpr uint8_t kMadeScratch = 1;
    static constexpr uint8_t kMadeCallStackEntry = 2;
    static constexpr uint8_t kMadeExceptionFrame = 4;

    // Gives back what the call made, innermost first: the catch point
    // (unlinked if still armed), the call-stack entry, the scratch memory.
    [[gnu::noinline]] void release()
    {
        if (m_made & kMadeExceptionFrame)
            exceptionFrame().~ExceptionFrame();
        if (m_made & kMadeScratch)
            m_scratch.gc->freeScratchTo(m_scratch.top);
        if (m_made & kMadeCallStackEntry)
            callStackEntry()->~CallStackEntry();
    }

    alignas(ExceptionFrame) unsigned char m_exceptionFrame[sizeof(ExceptionFrame)];
    alignas(CallStackEntry) unsigned char m_callStackEntry[sizeof(CallStackEntry)];
    uint8_t m_made = 0;
    // Set by the scratch allocation itself, read only when kMadeScratch is
    // (so not zeroed on every call).
    union {
        VHgc::GCScratchMark m_scratch;
    };
};

} // namespace tvmplus
