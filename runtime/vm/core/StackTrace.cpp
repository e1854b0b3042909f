// runtime/vm/core/StackTrace.cpp
#include "runtime/vm/core/StackTrace.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/DebugBlockInfo.h"
#include "runtime/vm/exec/DebuggerMethodInfo.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

static_assert(sizeof(StackTrace) % 8 == 0, "frames follow the header 8-aligned");

StackTrace* StackTrace::create(VHgc::GC* gc, int32_t count)
{
    if (count < 0)
        VHgc::abortTooLargeAllocation();
    // AllocZero clears every frame; the sizes stay far below 2^32 for any
    // chain that fits on a native stack, and allocExtra stops the rest.
    const uint64_t extra = uint64_t(count) * sizeof(Frame);
    return new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized, size_t(extra))
        StackTrace(count);
}

StackTrace* StackTrace::capture(TvmCore* core)
{
    CallStackEntry* top = core->callStackTop();
    if (!top)
        return nullptr;
    int32_t count = 0;
    for (CallStackEntry* e = top; e; e = e->caller())
        ++count;
    StackTrace* trace = create(core->gc(), count);
    int32_t i = 0;
    for (CallStackEntry* e = top; e; e = e->caller(), ++i) {
        if (e->method())
            trace->setFrame(i, e->method(), e->line(), e->fileName());
        else
            trace->setFrame(i, kUnusableFrame, 0, e->name());
    }
    return trace;
}

void StackTrace::setFrame(int32_t i, MethodInfo* method, int32_t line, String* fileName)
{
    Frame& f = frames()[i];
    VHgc::GC* gc = VHgc::GC::getGC(this);
    storeField(gc, this, &f.method, method);
    f.line = line;
    storeCountedField(gc, this, &f.fileName, fileName);
}

StackTrace::~StackTrace()
{
    for (int32_t i = 0; i < m_count; ++i)
        releaseFieldOfDying(this, &frames()[i].fileName);
    releaseFieldOfDying(this, &m_formatted);
}

namespace {

// Writes a source path with its package separators made into the path's
// own: the separator is "\" when the name holds one, else "/"; a ";" becomes
// that separator, except right after a separator or another ";", where it is
// dropped.
void writeNormalisedFileName(TextWriter& writer, const String* name)
{
    const TextView text = name->view();
    const uint32_t separator = textIndexOfCharCode(text, '\\', 0, text.length) >= 0 ? '\\' : '/';
    uint32_t previous = 0;
    for (int32_t i = 0; i < text.length; ++i) {
        const uint32_t unit = text.at(i);
        if (unit == ';') {
            if (previous != separator && previous != ';')
                writer.writeCodePoint(separator);
        } else {
            writer.writeCodePoint(unit);
        }
        previous = unit;
    }
}

} // namespace

String* StackTrace::format(StackTrace* trace, TvmCore* core)
{
    if (trace->m_formatted)
        return trace->m_formatted;
    StringBuffer buffer(core->gc());
    TextWriter writer(&buffer, core);
    const int32_t shown = trace->m_count < kMaxFormattedFrames ? trace->m_count : kMaxFormattedFrames;
    bool first = true;
    for (int32_t i = 0; i < shown; ++i) {
        const Frame& f = trace->frame(i);
        if (!f.method || f.method == kUnusableFrame)
            continue;
        if (!first)
            writer.writeChar('\n');
        first = false;
        writer.writeCString("\tat ").writeMethodInfo(f.method);
        if (f.fileName) {
            writer.writeChar('[');
            writeNormalisedFileName(writer, f.fileName);
            writer.writeChar(':').writeInt(f.line).writeChar(']');
        }
        // The name the method's block was registered under, when it has one.
        if (Debugger* debugger = core->debugger())
            if (DebuggerMethodInfo* record = debugger->recordOf(f.method))
                if (String* blockName = static_cast<DebugBlockInfo*>(record->file())->name())
                    writer.writeCString(" <").writeString(blockName).writeChar('>');
    }
    String* text = core->newStringUTF8(buffer.bytes(), buffer.length());
    storeCountedField(core->gc(), trace, &trace->m_formatted, text);
    return text;
}

} // namespace tvmplus
