// runtime/vm/core/Debugger.cpp
#include "runtime/vm/core/Debugger.h"

#include "runtime/gc/platform/WallClock.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/DebugBlockInfo.h"
#include "runtime/vm/exec/DebugFrame.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/SourceFile.h"

namespace tvmplus {

namespace {
constexpr uint32_t kBlocksCapacity = 128;

// Levels 2 and 4 list a method's arguments.
bool listsArguments(int32_t level)
{
    return level == 2 || level == 4;
}

// The top frame's arguments as atoms, separated by ",".
void writeArguments(Debugger& debugger, TextWriter& writer)
{
    // Writes nothing when the stack is empty or the frame cannot give its arguments; three
    // arguments 1, 2 and 3 come out as 1,2,3.
    DebugFrame* frame = debugger.frameAt(0);
    Atom* values = nullptr;
    int32_t count = 0;
    if (!frame || !frame->arguments(values, count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            writer.writeChar(',');
        writer.writeAtom(values[i]);
    }
}

// A trace does not trace itself: what a trace runs (the listener, the
// arguments' texts) is not traced.
class TraceScope {
public:
    // The destructor writes false, not the flag's former value, so a nested scope would end the
    // outer one's protection early. Code that opens a scope must therefore return first when the
    // flag is already set, as traceLine and traceMethod do.
    explicit TraceScope(bool& inTrace)
        : m_inTrace(inTrace)
    {
        m_inTrace = true;
    }
    ~TraceScope() { m_inTrace = false; }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    bool& m_inTrace;
};
} // namespace

// The roots hold the addresses of two members of this object. Each root is declared after the
// member it covers, so it is built after that member and destroyed before it; keep that order in
// the class.
Debugger::Debugger(TvmCore* core, int32_t consoleTraceLevel)
    : m_core(core)
    , m_consoleTraceLevel(consoleTraceLevel)
    , m_startTime(currentTimeMillis())
    , m_blocks(core->gc(), kBlocksCapacity)
    , m_blocksRoot(core->gc(), &m_blocks, sizeof(m_blocks))
    , m_listenerRoot(core->gc(), &m_traceListener, sizeof(m_traceListener))
{
}

Debugger::~Debugger()
{
    // The root keeps the listener reachable but does not own the count taken in setTraceListener,
    // so that count is given back here.
    setTraceListener(nullptr);
}

// --- Source model and frames ---------------------------------------------------------

void Debugger::processPool(PoolObject* pool, size_t length, String* name)
{
    if (!pool || m_blockIndex.count(pool))
        return;
    const uint32_t size = length > UINT32_MAX ? UINT32_MAX : uint32_t(length);
    DebugBlockInfo* info = DebugBlockInfo::build(m_core, pool, size, name);
    // The index is taken before the add, so it is the slot the new model is about to fill: the
    // first pool maps to 0, the second to 1.
    m_blockIndex.emplace(pool, m_blocks.length());
    m_blocks.add(info);
}

DebugBlockInfo* Debugger::tqbFileAt(int32_t i) const
{
    return i >= 0 && uint32_t(i) < m_blocks.length() ? m_blocks.get(uint32_t(i)) : nullptr;
}

DebugBlockInfo* Debugger::blockInfoOf(const PoolObject* pool) const
{
    const auto found = m_blockIndex.find(pool);
    return found == m_blockIndex.end() ? nullptr : tqbFileAt(int32_t(found->second));
}

DebuggerMethodInfo* Debugger::recordOf(const MethodInfo* method) const
{
    DebugBlockInfo* block = method ? blockInfoOf(method->pool()) : nullptr;
    return block ? block->recordOf(method) : nullptr;
}

int32_t Debugger::frameCount() const
{
    int32_t count = 0;
    // The cap bounds this count only: with 700 entries the result is 500, yet frameAt still
    // reaches the frames beyond.
    for (CallStackEntry* e = m_core->callStackTop(); e && count < kMaxFrameCount; e = e->caller())
        ++count;
    return count;
}

// depth counts outwards from the innermost entry, which is 0. CallStackEntry::depth() runs the
// other way, a caller's being lower than its callee's, so the two must not be mixed.
DebugFrame* Debugger::frameAt(int32_t depth)
{
    if (depth < 0)
        return nullptr;
    CallStackEntry* e = m_core->callStackTop();
    for (int32_t k = 0; e && k < depth; ++k)
        e = e->caller();
    return e ? DebugFrame::create(this, e, depth) : nullptr;
}

int32_t Debugger::topDepth() const
{
    CallStackEntry* top = m_core->callStackTop();
    return top ? top->depth() : 0;
}

// --- Events ------------------------------------------------------------------------

void Debugger::debugLine(int32_t line)
{
    CallStackEntry* top = m_core->callStackTop();
    if (!top)
        return;
    // The old line is read before it is overwritten, because -1 there is the sole sign of a return
    // into this frame. Storing the new line at once uses that sign up, so the next line event
    // counts as an ordinary one.
    const int32_t previous = top->line();
    top->setLine(line);
    if (previous == line && previous != -1)
        return; // the same line again: traced and tested once
    const bool returnedInto = previous == -1;
    if (!returnedInto)
        traceLine(line);

    if (m_step.stepping) {
        const int32_t depth = top->depth();
        // Tested before the returnedInto exit below, since a return into the caller must end a
        // step. Stepping over at depth 3 sets both bounds to 3: a callee's line at depth 4 passes
        // both tests and goes on to the breakpoint checks, a new line at 3 stops, and the return
        // into depth 2 stops here.
        if (m_step.maxDepth != -1 && depth < m_step.maxDepth) {
            breakHere(); // the frame of the step has returned
            return;
        }
        if (returnedInto)
            return;
        if (m_step.minDepth == -1 || depth <= m_step.minDepth) {
            breakHere();
            return;
        }
    }
    if (returnedInto)
        return;
    // Asked in this order and only until one says yes, so the host may not be asked on a line that
    // has a breakpoint. Lines inside a callee that is being stepped over get here too.
    if (hasBreakpointAt(top, line) || breakRequested() || watchedValueChanged())
        breakHere();
}

bool Debugger::hasBreakpointAt(CallStackEntry* top, int32_t line) const
{
    MethodInfo* method = top->method();
    if (!method || !method->hasDebuggerInformation() || !top->fileName())
        return false;
    // The file name is looked up only in the block of the method's own pool, so a file of the same
    // name in another block does not match.
    DebugBlockInfo* block = blockInfoOf(method->pool());
    SourceFile* file = block ? block->sourceNamed(top->fileName()) : nullptr;
    return file && file->hasBreakpoint(line);
}

void Debugger::debugMethod(MethodEnv* env)
{
    MethodInfo* method = env->method();
    traceMethod(method, method->flags());
    // Such a method is traced but not reported to the host; a native method compiled ahead of time
    // is reported like a script one.
    if (method->isNative() && !method->isCompiledAheadOfTime())
        return;
    methodEntered(env);
}

void Debugger::setFile(String* name)
{
    if (CallStackEntry* top = m_core->callStackTop())
        top->setFileName(name);
}

void Debugger::breakHere()
{
    // A break nested inside enterDebugger overwrites m_savedStep, and this copy puts the outer
    // break's value back. m_step is not restored: what the host left there holds from now on, so a
    // host that returns without choosing a step ends stepping.
    const StepState before = m_savedStep;
    m_savedStep = m_step;
    m_step = StepState();
    enterDebugger();
    m_savedStep = before;
}

// --- Stepping ------------------------------------------------------------------------

void Debugger::stepInto()
{
    m_step = { true, -1, topDepth() };
}

void Debugger::stepOver()
{
    m_step = { true, topDepth(), topDepth() };
}

void Debugger::stepOut()
{
    // From depth 3 the bounds are 2 and 3: further lines at 3 pass, and the return into 2 is below
    // the maximum and stops.
    m_step = { true, topDepth() - 1, topDepth() };
}

void Debugger::resumeSavedStep()
{
    // Meaningful only during a break, when m_savedStep holds the step that the break interrupted.
    m_step = m_savedStep;
}

// --- Tracing ---------------------------------------------------------------------------

void Debugger::writeTraceTime()
{
    const int64_t elapsed = currentTimeMillis() - m_startTime;
    // Only the low 32 bits are written, so the figure starts again from 0 after about 49.7 days.
    m_core->console().writeUint(uint32_t(uint64_t(elapsed)));
}

void Debugger::traceLine(int32_t line)
{
    if (m_inTrace)
        return;
    TraceScope scope(m_inTrace);
    if (m_traceListener && m_listenerTraceLevel > 2)
        callTraceListener(line);
    if (m_consoleTraceLevel <= 2)
        return;
    TextWriter& console = m_core->console();
    writeTraceTime();
    console.writeCString(" ROVEDU: LINE ").writeCString("   ").writeUint(uint32_t(line));
    CallStackEntry* top = m_core->callStackTop();
    if (top && top->fileName())
        console.writeCString("\t\t ").writeString(top->fileName()).writeCString("\n");
    else
        console.writeCString("\t\t ??? \n");
}

void Debugger::traceMethod(MethodInfo* method, uint32_t flags)
{
    if (m_inTrace)
        return;
    TraceScope scope(m_inTrace);
    if (m_traceListener && m_listenerTraceLevel > 0)
        callTraceListener(0);
    if (m_consoleTraceLevel <= 0)
        return;
    TextWriter& console = m_core->console();
    writeTraceTime();
    console.writeCString(" ROVEDU: MTHD ");
    String* name = method ? method->getMethodName() : nullptr;
    if (name && !name->isEmpty())
        console.writeString(name);
    else
        console.writeCString("<unknown>");
    console.writeCString(" (");
    if (!(flags & 1) && m_core->callStackTop() && listsArguments(m_consoleTraceLevel))
        writeArguments(*this, console);
    console.writeCString(")\n");
}

// --- The trace listener ------------------------------------------------------------------

void Debugger::setTraceListener(ScriptObject* listener)
{
    // Retained before the old one is released, so setting the same listener again cannot take its
    // count to zero in between.
    if (listener)
        listener->incrementRef();
    ScriptObject* old = m_traceListener;
    m_traceListener = listener;
    if (old)
        old->decrementRef();
}

void Debugger::callTraceListener(int32_t line)
{
    CallStackEntry* top = m_core->callStackTop();
    // The local keeps this call on one listener even if script run from here sets another.
    ScriptObject* listener = m_traceListener;
    if (!listener || !top || !top->env())
        return;
    MethodInfo* method = top->method();
    String* name = method ? method->getMethodName() : nullptr;
    String* arguments = m_core->emptyString();
    if (line == 0 && listsArguments(m_listenerTraceLevel)) {
        StringBuffer buffer(m_core->gc());
        TextWriter writer(&buffer, m_core);
        writeArguments(*this, writer);
        arguments = m_core->newStringUTF8(buffer.bytes(), buffer.length());
    }
    Atom argv[5] = {
        listener->toAtom(),
        (top->fileName() ? top->fileName() : m_core->emptyString())->toAtom(),
        m_core->intToAtom(line),
        (name ? name : m_core->emptyString())->toAtom(),
        arguments->toAtom(),
    };
    // What the listener throws is dropped, as a script catch would.
    ExceptionFrame handler;
    handler.beginTry(m_core, ExceptionFrame::kCatchEverything);
    try {
        // The count of 4 leaves out argv[0], the receiver.
        listener->call(4, argv);
        handler.endTry();
    } catch (const ScriptException& e) {
        handler.beginCatch();
        // An uncatchable exception still passes through to the caller; the rest end here.
        if (e.isUncatchable())
            throw;
    }
}

} // namespace tvmplus
