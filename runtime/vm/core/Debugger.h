// runtime/vm/core/Debugger.h
//
// Debugger: the VM's side of script debugging, the base of the host's
// debugger. The core tells it of every new line and every method entry of
// script code (debugLine, debugMethod); it writes the line and method trace
// to the console, carries out step into, over and out, and asks the host at
// every line whether to stop.
//
// Stepping compares depths of the core's call-stack entries. A step stops
// at the next line whose frame lies above stepMaxDepth (the frame of the
// step has returned), or, when stepMinDepth is -1 or the frame lies at or
// below it, at the next line of a frame whose line is not a return into it:
//   into  min -1,        max top:  the next line anywhere
//   over  min top,       max top:  the next line of this frame or a caller
//   out   min top - 1,   max top:  the return into the caller
// A return into a frame is reported with the frame's line set to -1 first;
// it is traced and asked about breakpoints only as a step's end.
//
// The source model: every bytecode block registered with processPool gets a
// DebugBlockInfo (its source files, code lines, breakpoints and per-method
// debug records), kept as long as the debugger. A line event asks the top
// method's source file whether a breakpoint is on the line.
//
// A break saves the step state, clears it, enters the host's debugger
// (which may start a new step or resume the saved one) and then restores
// the saved fields as they were before, so breaks may nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/GCList.h"

namespace tvmplus {

class CallStackEntry;
class DebugBlockInfo;
class DebugFrame;
class DebuggerMethodInfo;
class Exception;
class MethodEnv;
class MethodInfo;
class PoolObject;
class ScriptObject;
class String;
class TvmCore;

class Debugger {
public:
    Debugger(TvmCore* core, int32_t consoleTraceLevel);
    virtual ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // --- The host's operations ---------------------------------------------

    // A break: the step state is already saved and cleared. The host may
    // call stepInto, stepOver, stepOut or resumeSavedStep before returning.
    virtual void enterDebugger() = 0;
    // An exception about to be thrown, and whether a script handler will
    // catch it; true when the host took note of it.
    virtual bool notifyException(Exception* exception, bool willBeCaught) = 0;
    // A script method has been entered (not called for native methods).
    virtual void methodEntered(MethodEnv*) { }
    // Asked at every line that is not a return into a frame: true stops.
    virtual bool breakRequested() = 0;
    // Asked beside breakRequested: true when a watched value changed since
    // the host last looked, which stops as a break does.
    virtual bool watchedValueChanged() { return false; }
    // A breakpoint set or cleared on a line of the source file the host
    // numbers module; false when the host numbers no such file, when the
    // line has no code, or (clearing) when it had no breakpoint. The host
    // numbers the files, so a debugger without a host has none.
    virtual bool setBreakpoint(int32_t /*module*/, int32_t /*line*/) { return false; }
    virtual bool clearBreakpoint(int32_t /*module*/, int32_t /*line*/) { return false; }

    // --- Source model and frames -------------------------------------------

    // Builds and registers the source model of pool, whose block is length
    // bytes, under name (or none): stack-trace lines of its methods end
    // " <name>". A pool registered before is left alone.
    virtual void processPool(PoolObject* pool, size_t length, String* name);
    int32_t tqbFileCount() const { return int32_t(m_blocks.length()); }
    // Null outside [0, tqbFileCount()).
    DebugBlockInfo* tqbFileAt(int32_t i) const;
    DebugBlockInfo* blockInfoOf(const PoolObject* pool) const;
    // The debug record of a method of a registered block, or null.
    DebuggerMethodInfo* recordOf(const MethodInfo* method) const;

    // The call-stack entries, counted up to kMaxFrameCount.
    static constexpr int32_t kMaxFrameCount = 500;
    int32_t frameCount() const;
    // The frame depth steps from the innermost; null past the bottom of
    // the stack, for a negative depth or when no memory is left.
    DebugFrame* frameAt(int32_t depth);

    // --- Events from running code ------------------------------------------

    // A line-number event of the method of the top call-stack entry.
    void debugLine(int32_t line);
    // Entry into the method of env, whose call-stack entry is on top.
    void debugMethod(MethodEnv* env);
    // A file event: the top entry's source file from now on.
    void setFile(String* name);

    // --- Stepping ----------------------------------------------------------

    void stepInto();
    void stepOver();
    void stepOut();
    void resumeSavedStep();
    bool isStepping() const { return m_step.stepping; }
    int32_t stepMinDepth() const { return m_step.minDepth; }
    int32_t stepMaxDepth() const { return m_step.maxDepth; }

    // --- Tracing -----------------------------------------------------------

    // Console lines when consoleTraceLevel > 2 (lines) or > 0 (methods);
    // calls of the trace listener when listenerTraceLevel is above the
    // same bounds. A method line lists the top frame's arguments at levels
    // 2 and 4 unless flags bit 0 is set.
    void traceLine(int32_t line);
    void traceMethod(MethodInfo* method, uint32_t flags);
    int32_t consoleTraceLevel() const { return m_consoleTraceLevel; }
    // A debugger host may change the level while the player runs.
    void setConsoleTraceLevel(int32_t level) { m_consoleTraceLevel = level; }

    // The script function that hears traced lines and method entries (null:
    // none), held by a counted reference. It is called with the top entry's
    // file name, the line (0 for a method entry), the method name and, for
    // a method entry at listener levels 2 and 4, the arguments text; what
    // it throws is dropped.
    void setTraceListener(ScriptObject* listener);
    ScriptObject* traceListener() const { return m_traceListener; }
    int32_t listenerTraceLevel() const { return m_listenerTraceLevel; }
    void setListenerTraceLevel(int32_t level) { m_listenerTraceLevel = level; }
    void callTraceListener(int32_t line);
    TvmCore* core() const { return m_core; }

private:
    struct StepState {
        bool stepping = false;
        int32_t minDepth = -1;
        int32_t maxDepth = -1;
    };

    int32_t topDepth() const;
    // A breakpoint of the source model on line of top's file.
    bool hasBreakpointAt(CallStackEntry* top, int32_t line) const;
    void breakHere();
    // The milliseconds since construction, at the start of a trace line.
    void writeTraceTime();

    TvmCore* m_core;
    int32_t m_consoleTraceLevel;
    bool m_inTrace = false;
    int64_t m_startTime;
    StepState m_step;
    StepState m_savedStep;
    // The registered blocks' models, kept alive through the root over the
    // list's header; pools map to their index.
    GCList<DebugBlockInfo*> m_blocks;
    VHgc::GCRoot m_blocksRoot;
    std::unordered_map<const PoolObject*, uint32_t> m_blockIndex;
    ScriptObject* m_traceListener = nullptr;
    VHgc::GCRoot m_listenerRoot;
    int32_t m_listenerTraceLevel = 0;
};

} // namespace tvmplus
