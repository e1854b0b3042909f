// runtime/builtins/classes/AotVectorElements.cpp: the refusals of double
// indexes, out of line so that the entries stay a compare and a load.
#include "runtime/builtins/classes/AotVectorElements.h"

#include <cmath>

#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::vector_elements {

namespace {

bool isWholeNumberUpTo(double d, double max)
{
    return d >= 0 && d <= max && std::trunc(d) == d;
}

} // namespace

void refuseDoubleRead(BaseVectorObject* v, double index)
{
    TvmCore* core = v->core();
    String* name = core->internNumber(index);
    if (isWholeNumberUpTo(index, 4294967294.0) || v->invalidNamesRaiseRange())
        v->throwIndexOutOfRange(name, v->elementCount());
    v->toplevel()->throwReferenceError(errors::kError1069, name, v->traits());
}

void refuseDoubleWrite(BaseVectorObject* v, double index, uint32_t writeLimit)
{
    TvmCore* core = v->core();
    String* name = core->internNumber(index);
    // Only this path prints the write limit rather than the length.
    if (isWholeNumberUpTo(index, 4294967295.0))
        v->throwIndexOutOfRange(name, writeLimit);
    if (v->invalidNamesRaiseRange())
        v->throwIndexOutOfRange(name, v->elementCount());
    v->throwCantCreate(name->toAtom());
}

} // namespace tvmplus::vector_elements
