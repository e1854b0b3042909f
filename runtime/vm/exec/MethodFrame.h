// runtime/vm/exec/MethodFrame.h
//
// MethodFrame: the two-word record every compiled method keeps on the native
// stack while it runs, linked from the core's current-frame word. Entry
// points of compiled code receive its address and find everything else
// through it: the MethodEnv, then method, pool and core.
//
// Environment word: the MethodEnv pointer with two tag bits. Bit 0 set: the
// word holds a code context instead (native code entering script on behalf
// of a code origin); bit 1 set: a third word follows, the default XML
// namespace the method has set. Readers clear both bits.
//
// MethodFrameGuard pushes the frame: every compiled method makes one first
// thing and the core's link is restored when it goes out of scope, on a
// return and while a script exception unwinds through the method alike.
// Before it links the frame it checks the native stack (TvmCore::stackCheck,
// one compare), so unbounded recursion through compiled methods ends in the
// host's stack-overflow error, which script handlers catch, instead of
// overrunning the stack.
//
// CodeContextFrameGuard pushes a frame whose word is a code context: native
// code entering script on behalf of an origin (a movie) that no method
// environment stands for.
//
// Invariant: the core's current-frame link names the innermost live guard's
// frame; guards are strictly nested on the native stack.
#pragma once

#include <cstdint>

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"

#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

class CodeContext;
class Namespace;
struct MethodFrameWithDxns;

struct MethodFrame {
    static constexpr uintptr_t kCodeContextTag = 1;
    static constexpr uintptr_t kHasDxnsTag = 2;
    static constexpr uintptr_t kTagMask = 3;

    MethodFrame* previous;
    uintptr_t envWord;

    // The frame of a compiled method: envWord holds a MethodEnv (bit 0 clear).
    MethodEnv* env() const { return reinterpret_cast<MethodEnv*>(envWord & ~kTagMask); }
    bool isCodeContext() const { return (envWord & kCodeContextTag) != 0; }
    // The frame of native code entering script: envWord holds a code
    // context (bit 0 set).
    CodeContext* codeContext() const { return reinterpret_cast<CodeContext*>(envWord & ~kTagMask); }
    // The core the method runs in: MethodEnv -> MethodInfo -> pool -> core.
    TvmCore* core() const { return env()->method()->pool()->core(); }
    bool hasDxns() const { return (envWord & kHasDxnsTag) != 0; }
    // The default XML namespace the method has set, or null when none.
    inline Namespace* dxns() const;
};

// The three-word form: the third word is read only while kHasDxnsTag is set.
struct MethodFrameWithDxns : MethodFrame {
    Namespace* dxnsWord;
};

inline Namespace* MethodFrame::dxns() const
{
    return hasDxns() ? static_cast<const MethodFrameWithDxns*>(this)->dxnsWord : nullptr;
}

// The frame of one running compiled method, linked for its scope:
//
//     Atom Widget_draw(Atom self, MethodEnv* env)
//     {
//         MethodFrameGuard frame(env);
//         ... aotTypeof(frame.frame(), value) ...
//     }
//
// It always reserves the third word, so a method that sets the default XML
// namespace needs no other form; the tag says whether the word is in use.
class MethodFrameGuard {
public:
    explicit MethodFrameGuard(MethodEnv* env)
        : MethodFrameGuard(env, env->method()->pool()->core())
    {
    }
    // The same for a caller that holds env's core already.
    MethodFrameGuard(MethodEnv* env, TvmCore* core)
        : m_core(core)
    {
        // Before the link: an overflow raised here leaves no frame behind.
        m_core->stackCheck(env);
        m_frame.previous = m_core->currentMethodFrame();
        m_frame.envWord = reinterpret_cast<uintptr_t>(env);
        m_frame.dxnsWord = nullptr;
        m_core->setCurrentMethodFrame(&m_frame);
    }
    ~MethodFrameGuard() { m_core->setCurrentMethodFrame(m_frame.previous); }
    MethodFrameGuard(const MethodFrameGuard&) = delete;
    MethodFrameGuard& operator=(const MethodFrameGuard&) = delete;

    MethodFrame* frame() { return &m_frame; }
    TvmCore* core() const { return m_core; }
    // The default XML namespace of the rest of this method's run. The
    // frame lives on the native stack, which the collector scans, so the
    // word keeps the namespace alive without a counted reference.
    void setDxns(Namespace* ns)
    {
        m_frame.dxnsWord = ns;
        m_frame.envWord |= MethodFrame::kHasDxnsTag;
    }

private:
    TvmCore* m_core;
    MethodFrameWithDxns m_frame;
};

// A frame of native code running script on behalf of codeContext:
//
//     CodeContextFrameGuard entry(core, movieContext);
//     ... construct, call or load script code ...
//
// While it is the innermost frame, the core's context queries answer for
// that context (its toplevel's API version, its compatibility record), and
// errors that entry points raise go to its toplevel. The frame lives on the
// native stack, which the collector scans, so it keeps the context alive.
class CodeContextFrameGuard {
public:
    CodeContextFrameGuard(TvmCore* core, CodeContext* codeContext)
        : m_core(core)
    {
        m_frame.previous = core->currentMethodFrame();
        m_frame.envWord = reinterpret_cast<uintptr_t>(codeContext) | MethodFrame::kCodeContextTag;
        core->setCurrentMethodFrame(&m_frame);
    }
    ~CodeContextFrameGuard() { m_core->setCurrentMethodFrame(m_frame.previous); }
    CodeContextFrameGuard(const CodeContextFrameGuard&) = delete;
    CodeContextFrameGuard& operator=(const CodeContextFrameGuard&) = delete;

    MethodFrame* frame() { return &m_frame; }

private:
    TvmCore* m_core;
    MethodFrame m_frame;
};

} // namespace tvmplus
