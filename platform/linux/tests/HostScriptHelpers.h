// platform/linux/tests/HostScriptHelpers.h: what the test movies' script
// bodies call most, written as their compiled code would: a trace of
// values, a string, a public property read and a listener added, each
// through the VM's dispatch.
#pragma once

#include "gen/platform/EventDispatcher.h"
#include "player/core/vm/PackageFunctions.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <initializer_list>

namespace tvmplus::hostscripthelpers {

// The values stay on the stack, where the collector sees them.
inline void trace(ScriptObject* self, std::initializer_list<Atom> values)
{
    PackageFunctions::trace(self->toplevel(), values.begin(), uint32_t(values.size()));
}

inline Atom text(ScriptObject* self, const char* value)
{
    return self->core()->internStringLatin1(value)->toAtom();
}

inline Atom property(ScriptObject* self, Atom object, const char* name)
{
    return self->toplevel()->getPublicProperty(object, self->core()->internStringLatin1(name));
}

// self.handler listens for type on target.
inline void listen(ScriptObject* self, Atom target, const char* type, const char* handler)
{
    callByDispatchId(self->toplevel(), atomPointer<ScriptObject>(target),
        platformlib::EventDispatcherDispatch::addEventListener, text(self, type),
        property(self, self->toAtom(), handler));
}

} // namespace tvmplus::hostscripthelpers
