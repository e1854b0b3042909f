// player/core/vm/XMLUIClass.cpp
#include "player/core/vm/XMLUIClass.h"

#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace {

// Every native throws the same error before it looks at its arguments, so null names and values
// never matter, and getProperty has no return because control does not come back from the throw.
constexpr int32_t kAuthoringOnly = 2013;

} // namespace

String* XMLUIClass::getProperty(String*)
{
    toplevel()->throwIllegalOperationError(kAuthoringOnly);
}

void XMLUIClass::setProperty(String*, String*)
{
    toplevel()->throwIllegalOperationError(kAuthoringOnly);
}

void XMLUIClass::accept()
{
    toplevel()->throwIllegalOperationError(kAuthoringOnly);
}

void XMLUIClass::cancel()
{
    toplevel()->throwIllegalOperationError(kAuthoringOnly);
}

} // namespace tvmplus
