// runtime/vm/exec/DebugFrame.cpp
#include "runtime/vm/exec/DebugFrame.h"

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/DebugBlockInfo.h"
#include "runtime/vm/exec/DebuggerMethodInfo.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/RegisterCells.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/SourceFile.h"

namespace tvmplus {

// Answers a debugger client's questions about one call-stack entry by reading the entry's
// registers through its type codes, and writes values back the same way. The register accessors
// first test hasRegisters, then turn an argument or local index into a register number: with 2
// parameters, argument 0 is register 1 and local 0 is register 3. Source and name queries go
// through the debugger's models of the block and the method instead. No answer is cached, so a
// later call sees what the entry holds by then.
DebugFrame* DebugFrame::create(Debugger* debugger, CallStackEntry* entry, int32_t depth)
{
    VHgc::GC* gc = debugger->core()->gc();
    void* memory
        = gc->alloc(sizeof(DebugFrame), VHgc::AllocHasPointers | VHgc::AllocZero | VHgc::AllocMayFail);
    return memory ? ::new (memory) DebugFrame(debugger, entry, depth) : nullptr;
}

bool DebugFrame::hasRegisters() const
{
    // The method is needed as well as the registers: its signature tells where the arguments end
    // and the locals begin.
    return m_entry->locals() && m_entry->method();
}

int32_t DebugFrame::paramCount() const
{
    MethodInfo* method = m_entry->method();
    ResolvedSignature* s = method ? method->getSignature() : nullptr;
    return s ? s->paramCount() : 0;
}

int32_t DebugFrame::localCount() const
{
    // The frame's register count: reading by any larger count would leave
    // the register file.
    MethodInfo* method = m_entry->method();
    ResolvedSignature* s = method ? method->getSignature() : nullptr;
    const int32_t registers = s ? s->localCount() : 0;
    // The 1 is the receiver: 6 registers with 2 parameters leave 3 locals, registers 3 to 5.
    // Without a signature this is -1, which the next line turns into 0.
    const int32_t afterParams = registers - paramCount() - 1;
    return afterParams > 0 ? afterParams : 0;
}

bool DebugFrame::firstLocalIsArray() const
{
    MethodInfo* method = m_entry->method();
    return method && method->hasFlag(MethodInfo::kNeedArguments | MethodInfo::kNeedRest);
}

Atom* DebugFrame::boxRange(int32_t first, int32_t count) const
{
    if (count <= 0)
        return nullptr;
    TvmCore* core = m_debugger->core();
    // Zeroed, so that a collection before the loop ends finds no stray bits in the unfilled slots.
    auto* values = static_cast<Atom*>(
        core->gc()->alloc(size_t(count) * sizeof(Atom), VHgc::AllocHasPointers | VHgc::AllocZero));
    for (int32_t k = 0; k < count; ++k)
        values[k] = readRegister(core, m_entry->locals(), m_entry->localTypes(), first + k);
    return values;
}

bool DebugFrame::sourceLocation(SourceFile*& file, int32_t& line) const
{
    file = nullptr;
    // The line is handed out even when the answer is false for want of a file.
    line = m_entry->line();
    MethodInfo* method = m_entry->method();
    if (method && m_entry->fileName())
        if (DebugBlockInfo* block = m_debugger->blockInfoOf(method->pool()))
            file = block->sourceNamed(m_entry->fileName());
    return file && line > 0;
}

bool DebugFrame::thisValue(Atom& value) const
{
    value = kUndefinedAtom;
    if (!hasRegisters())
        return false;
    value = readRegister(m_debugger->core(), m_entry->locals(), m_entry->localTypes(), 0);
    return true;
}

bool DebugFrame::arguments(Atom*& values, int32_t& count) const
{
    values = nullptr;
    count = 0;
    if (!hasRegisters())
        return false;
    count = paramCount();
    values = boxRange(1, count);
    return true;
}

// Only the boxed copy of a bare array pointer gets the object tag; the register keeps its untagged
// form.
bool DebugFrame::locals(Atom*& values, int32_t& count) const
{
    values = nullptr;
    count = 0;
    if (!hasRegisters())
        return false;
    count = localCount();
    values = boxRange(paramCount() + 1, count);
    // An untagged array pointer in the first local reads as an object.
    if (values && firstLocalIsArray() && atomKind(values[0]) == kNullKind && values[0] != 0)
        values[0] |= kObjectKind;
    return true;
}

bool DebugFrame::setArgument(int32_t i, Atom value)
{
    if (!hasRegisters() || i < 0 || i >= paramCount())
        return false;
    return writeRegister(m_debugger->core(), m_entry->locals(), m_entry->localTypes(), i + 1, value);
}

bool DebugFrame::setLocal(int32_t i, Atom value)
{
    // An arguments or rest array may sit in local 0 as a bare pointer, so an atom is not written
    // over it.
    if (!hasRegisters() || i < 0 || i >= localCount() || (i == 0 && firstLocalIsArray()))
        return false;
    return writeRegister(
        m_debugger->core(), m_entry->locals(), m_entry->localTypes(), paramCount() + 1 + i, value);
}

bool DebugFrame::methodName(String*& name) const
{
    MethodInfo* method = m_entry->method();
    name = method ? method->getMethodName() : nullptr;
    return name != nullptr;
}

// Here i is a register number, with 0 the receiver, not a local's index as in setLocal. True does
// not mean that a name was found.
bool DebugFrame::registerName(int32_t i, String*& name) const
{
    DebuggerMethodInfo* record = m_debugger->recordOf(m_entry->method());
    name = record ? record->registerName(i) : m_debugger->core()->constant(ConstantString::undefined);
    return true;
}

} // namespace tvmplus
