// player/movie/natives/LoaderContextChecks.cpp
#include "player/movie/natives/LoaderContextChecks.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/LoaderContext.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/movie/domains/ApplicationDomainObject.h"
#include "player/movie/natives/LoaderInfoObject.h"
#include "player/movie/natives/LoadingErrorIds.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace loadingerrors;

namespace {

using ContextSlots = platformlib::LoaderContextSlotsAccess<>;

// From this version on a context's parent and parameters are checked.
constexpr int kLastUncheckedVersion = 10;

// Walks the enumerable properties by index: nextNameIndex(0) gives the first, and an answer of 0
// ends the loop. An object with no such properties passes. With { a: "1", b: 2 } the walk stops at
// b and answers false.
bool allValuesAreStrings(ScriptObject* parameters)
{
    for (int32_t i = parameters->nextNameIndex(0); i > 0; i = parameters->nextNameIndex(i)) {
        const Atom value = parameters->nextValue(i);
        if (!atomIsString(value) && value != kNullStringAtom)
            return false;
    }
    return true;
}

} // namespace

void checkRequestedParent(Toplevel* toplevel, ScriptObject* context, int callerVersion, IsLoaderTest isLoader)
{
    if (context)
        checkRequestedParentValue(
            toplevel, ContextSlots(context).requestedContentParent(), callerVersion, isLoader);
}

void checkRequestedParentValue(
    Toplevel* toplevel, ScriptObject* parent, int callerVersion, IsLoaderTest isLoader)
{
    // Version 10 itself is still exempt; a caller of version 11 is the first to be checked.
    if (callerVersion <= kLastUncheckedVersion)
        return;
    // A null isLoader switches the test off, as does a null parent.
    if (parent && isLoader && isLoader(parent))
        toplevel->throwIllegalOperationError(kParentIsLoader);
}

void checkContextParameters(
    Toplevel* toplevel, ScriptObject* context, int callerVersion, LoaderInfoObject* info)
{
    if (context)
        checkParametersValue(toplevel, ContextSlots(context).parameters(), callerVersion, info);
}

void checkParametersValue(Toplevel* toplevel, Atom parameters, int callerVersion, LoaderInfoObject* info)
{
    // An atom that is no object is passed over without an error, and info then keeps the
    // parameters it had.
    if (callerVersion <= kLastUncheckedVersion || !atomIsObject(parameters))
        return;
    ScriptObject* object = atomPointer<ScriptObject>(parameters);
    // The values are tested before info is touched, so refused parameters never reach it. What
    // info receives is the object itself, not a copy.
    if (!allValuesAreStrings(object))
        toplevel->throwIllegalOperationError(kParametersNotStrings);
    if (info)
        info->setContextParameters(object);
}

void checkBytesLoadContext(Toplevel* toplevel, ScriptObject* context, SecurityContext* caller)
{
    // A load without a context passes here, whereas checkBytesLoadValues called directly refuses a
    // null domain.
    if (!context)
        return;
    ContextSlots slots(context);
    checkBytesLoadValues(
        toplevel, slots.securityDomain(), slots.checkPolicyFile(), slots.applicationDomain(), caller);
}

void checkBytesLoadValues(Toplevel* toplevel, ScriptObject* securityDomain, bool checkPolicyFile,
    ApplicationDomainObject* domain, SecurityContext* caller)
{
    if (securityDomain)
        toplevel->throwIllegalOperationError(kSecurityDomainNotNull);
    if (checkPolicyFile)
        toplevel->throwIllegalOperationError(kCheckPolicyFileNotFalse);
    // Has to come before the domain is dereferenced below.
    if (!domain)
        toplevel->throwArgumentError(kNullArgument);
    // A domain without a security context is open to every caller. One that has a context refuses
    // a null caller as well as a caller with a different domain record.
    SecurityContext* owner = domain->securityContext();
    if (owner && (!caller || owner->getDomainRecord(0) != caller->getDomainRecord(0)))
        static_cast<PlayerToplevel*>(toplevel)->raiseBuiltinError(
            builtinlib::classes::SecurityError, kDisallowedDomain);
}

} // namespace tvmplus
