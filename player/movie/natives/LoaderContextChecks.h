// player/movie/natives/LoaderContextChecks.h
//
// The native checks a Loader makes of the LoaderContext of a load, in the
// order its load operations call them. Each raises the script error of a
// refused context and returns normally otherwise; callerVersion is the QMV
// version of the calling code.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

class SecurityContext;

namespace tvmplus {

class ApplicationDomainObject;
class LoaderInfoObject;
class ScriptObject;
class Toplevel;

// Whether an object is a Loader (the Loader's class answers).
using IsLoaderTest = bool (*)(ScriptObject* object);

// IllegalOperationError 2194 for a Loader as requestedContentParent when
// the caller is above QMV 10; older callers' parents are ignored.
void checkRequestedParent(
    Toplevel* toplevel, ScriptObject* context, int callerVersion, IsLoaderTest isLoader);

// For callers above QMV 10 and an object as parameters: every enumerable
// value must be a String (null passes), else IllegalOperationError 2196;
// the object then becomes the content LoaderInfo's context parameters.
void checkContextParameters(
    Toplevel* toplevel, ScriptObject* context, int callerVersion, LoaderInfoObject* info);

// The checks of a load from bytes, in order: a securityDomain (2114),
// checkPolicyFile set (2115), no applicationDomain (ArgumentError 1507),
// an applicationDomain of another security domain than caller's (2112).
void checkBytesLoadContext(Toplevel* toplevel, ScriptObject* context, SecurityContext* caller);

// The same checks of the values a load native receives one by one.
void checkRequestedParentValue(
    Toplevel* toplevel, ScriptObject* parent, int callerVersion, IsLoaderTest isLoader);
void checkParametersValue(Toplevel* toplevel, Atom parameters, int callerVersion, LoaderInfoObject* info);
void checkBytesLoadValues(Toplevel* toplevel, ScriptObject* securityDomain, bool checkPolicyFile,
    ApplicationDomainObject* domain, SecurityContext* caller);

} // namespace tvmplus
