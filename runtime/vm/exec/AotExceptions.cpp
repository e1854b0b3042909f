// runtime/vm/exec/AotExceptions.cpp
#include "runtime/vm/exec/AotExceptions.h"

#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

int32_t aotFindExceptionHandler(MethodEnv* env, ExceptionFrame* frame, int32_t location, int32_t handlerCount,
    const HandlerRecord* handlers, Traits* const* types, Atom* caught)
{
    TvmCore* core = env->method()->pool()->core();
    frame->beginCatch();
    Exception* exception = core->exceptionInFlight();
    const Atom atom = exception->atom();
    if (!exception->isUncatchable()) {
        for (int32_t i = 0; i < handlerCount; ++i) {
            const HandlerRecord& handler = handlers[i];
            if (location < handler.start || location >= handler.end)
                continue;
            if (types[i] && !core->atomIsType(atom, types[i]))
                continue;
            frame->beginTry(core);
            *caught = atom;
            return i;
        }
    }
    // beginCatch unlinked this frame, so the throw lands in the next one.
    core->throwException(exception);
}

void aotThrow(MethodFrame* frame, Atom atom)
{
    frame->core()->throwAtom(atom);
}

} // namespace tvmplus
