// runtime/vm/exec/InterpreterTrace.cpp
#include "runtime/vm/exec/InterpreterTrace.h"

#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/PoolFormatView.h"

namespace tvmplus {

namespace {

// Writes the interpreter's state as text on the core's console: a word with a method name, or a
// frame's values followed by its instruction. Locals, scope entries and operand stack are three
// stretches of one register array, so one helper prints them all. Text goes to the writer in
// output order, which makes the order of the steps the format itself.
constexpr int32_t kShownStackEntries = 21;

// The end is exclusive: from == to writes nothing, so an empty section shows as bare brackets.
void writeAtoms(TextWriter& out, const Atom* from, const Atom* to)
{
    for (const Atom* a = from; a < to; ++a) {
        if (a != from)
            out.writeChar(' ');
        out.writeAtom(*a);
    }
}

} // namespace

void traceInterpreterMethod(TvmCore* core, const char* word, MethodInfo* method)
{
    core->console().writeCString(word).writeString(method->getMethodName()).writeChar('\n');
}

void showInterpreterState(MethodInfo* method, const uint8_t* codeStart, const uint8_t* pc,
    const Atom* registers, const Atom* sp, int32_t scopeDepth, const Atom* scopeBase, int32_t maxScopeDepth)
{
    PoolObject* pool = method->pool();
    TvmCore* core = pool->core();
    TextWriter& out = core->console();
    out.writeCString("                          [");
    writeAtoms(out, registers, scopeBase);
    out.writeCString("] {");
    writeAtoms(out, scopeBase, scopeBase + scopeDepth);
    out.writeCString("} (");
    // The stack starts after the full scope area, not after the live entries: with maxScopeDepth 5
    // and scopeDepth 2 it still begins at scopeBase + 5.
    const Atom* stack = scopeBase + maxScopeDepth;
    // sp points at the top entry itself, so an empty stack has sp == stack - 1 and depth 0.
    const int64_t depth = sp + 1 - stack;
    // A depth of 25 writes "...4: " and moves stack up to the last 21 entries.
    if (depth > kShownStackEntries) {
        out.writeCString("...").writeInt64(depth - kShownStackEntries).writeCString(": ");
        stack = sp + 1 - kShownStackEntries;
    }
    writeAtoms(out, stack, sp + 1);
    out.writeCString(")\n  ");
    if (core->debugger()) {
        const CallStackEntry* top = core->callStackTop();
        if (top && top->fileName()) {
            out.writeChar('[').writeString(top->fileName()).writeChar(':').writeInt(top->line());
            out.writeCString("] ");
        }
    }
    const int32_t offset = int32_t(pc - codeStart);
    out.writeInt(offset).writeChar(':');
    PoolFormatView view(pool);
    TvmCore::formatOpcode(out, pc, pool->dataEnd(), *pc, offset, view);
    out.writeChar('\n');
}

} // namespace tvmplus
