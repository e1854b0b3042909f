// runtime/vm/core/StackCapture.cpp
#include "runtime/vm/core/StackCapture.h"

#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {
// Walks a core's method frames from the innermost outwards along their previous links, and
// searches a method's handler table without entering a handler. Both frame walks share one
// script-frame test, so captureFrames returns 0 whenever hasNoScriptFrames is true.
bool isScriptFrame(const MethodFrame* frame)
{
    return !frame->isCodeContext() && frame->env();
}
} // namespace

bool hasNoScriptFrames(const TvmCore* core)
{
    for (const MethodFrame* frame = core->currentMethodFrame(); frame; frame = frame->previous)
        if (isScriptFrame(frame))
            return false;
    return true;
}

int32_t captureFrames(const TvmCore* core, MethodInfo** methods, int32_t max)
{
    int32_t count = 0;
    for (const MethodFrame* frame = core->currentMethodFrame(); frame; frame = frame->previous) {
        if (!isScriptFrame(frame))
            continue;
        // Checked only once another script frame has turned up, so exactly max frames still return
        // max. With max 2, a third script frame returns 3 while only methods[0] and methods[1] are
        // filled, so the result can exceed the entries written.
        if (count == max)
            return max + 1;
        methods[count++] = frame->env()->method();
    }
    return count;
}

int32_t findExceptionHandler(TvmCore* core, MethodInfo* method, int32_t location, Exception* exception)
{
    const HandlerTable* table = method->handlerTable();
    if (!table || exception->isUncatchable())
        return -1;
    for (uint32_t i = 0; i < table->count(); ++i) {
        const HandlerTable::Handler& h = table->handler(i);
        // The range is half-open: a handler from 10 to 20 covers 10 and 19 but not 20.
        if (location < h.start || location >= h.end)
            continue;
        // A handler with no type skips this test and takes any exception that gets this far.
        if (h.type && !core->atomIsType(exception->atom(), h.type))
            continue;
        return int32_t(i);
    }
    return -1;
}

} // namespace tvmplus
