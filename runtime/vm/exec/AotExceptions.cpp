// runtime/vm/exec/AotExceptions.cpp
#include "runtime/vm/exec/AotExceptions.h"

#include <utility>

#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

// The shared search: the core's state as at arming, then the first handler
// (range(i) gives its [start, end), type(i) its type, null for any) whose
// range holds location and whose type the thrown value has. A match re-arms
// the frame; otherwise the same Exception goes on to the next frame out.
template <class Range, class Type>
int32_t findHandler(TvmCore* core, ExceptionFrame* frame, int32_t location, int32_t count, Range range,
    Type type, Atom* caught)
{
    frame->beginCatch();
    Exception* exception = core->exceptionInFlight();
    const Atom atom = exception->atom();
    if (!exception->isUncatchable()) {
        for (int32_t i = 0; i < count; ++i) {
            const auto [start, end] = range(i);
            if (location < start || location >= end)
                continue;
            if (const Traits* t = type(i); t && !core->atomIsType(atom, t))
                continue;
            frame->beginTry(core);
            *caught = atom;
            return i;
        }
    }
    // beginCatch unlinked this frame, so the throw lands in the next one.
    core->throwException(exception);
}

} // namespace

int32_t aotFindExceptionHandler(MethodEnv* env, ExceptionFrame* frame, int32_t location, int32_t handlerCount,
    const HandlerRecord* handlers, Traits* const* types, Atom* caught)
{
    return findHandler(
        env->method()->pool()->core(), frame, location, handlerCount,
        [handlers](int32_t i) { return std::pair(handlers[i].start, handlers[i].end); },
        [types](int32_t i) { return types[i]; }, caught);
}

int32_t aotFindBytecodeHandler(
    MethodEnv* env, ExceptionFrame* frame, int32_t offset, const HandlerTable* table, Atom* caught)
{
    MethodInfo* method = env->method();
    TvmCore* core = method->pool()->core();
    const int32_t chosen = findHandler(
        core, frame, offset, int32_t(table->count()),
        [table](int32_t i) {
            return std::pair(table->handler(uint32_t(i)).start, table->handler(uint32_t(i)).end);
        },
        [table](int32_t i) { return table->handler(uint32_t(i)).type; }, caught);
    if (core->config().verbose != 0) {
        TextWriter& out = core->console();
        out.writeCString("enter ").writeString(method->getMethodName()).writeCString(" catch ");
        BytecodeVerifier::printType(out, table->handler(uint32_t(chosen)).type);
        out.writeChar('\n');
    }
    return chosen;
}

void aotThrow(MethodFrame* frame, Atom atom)
{
    frame->core()->throwAtom(atom);
}

} // namespace tvmplus
