// platform/linux/tests/stubscript/HostStubsBodies.cpp: the bodies of the
// stand-in classes' movie script (HostStubs.decl), written as its compiled
// code would run: every call to the platform goes through the VM's
// dispatch, and errors are caught as a script's catch would.
#include "gen/hoststubs/HostStandIns.h"
#include "gen/hoststubs/HoststubsEntries.h"
#include "gen/platform/Accessibility.h"
#include "gen/platform/AccessibilityImplementation.h"
#include "gen/platform/ExternalInterface.h"
#include "gen/platform/IME.h"
#include "gen/platform/PrintJob.h"
#include "gen/platform/System.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/PoolEnv.h"

#include <vector>

namespace tvmplus {

namespace {

void trace(ScriptObject* self, std::vector<Atom> values)
{
    PackageFunctions::trace(self->toplevel(), values.data(), int32_t(values.size()));
}

// "<class> <message>" of a caught error, its class named as
// getQualifiedClassName would.
Atom errorText(BodyScope& s, Atom error)
{
    String* type = PackageFunctions::getQualifiedClassName(s.toplevel(), error);
    String* message = s.core()->atomToString(s.get(error, "message"));
    return s.core()
        ->concatStrings(s.core()->concatStrings(type, s.core()->internStringLatin1(" ")), message)
        ->toAtom();
}

} // namespace

// public function HostStandIns()
void HostStandIns_construct(MovieClipObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    trace(self,
        { s.atom("accessibility"),
            callByDispatchId(toplevel, platformlib::Accessibility_class(toplevel),
                platformlib::AccessibilityDispatch::class_active_get) });
    trace(self,
        { s.atom("printing"),
            callByDispatchId(toplevel, platformlib::PrintJob_class(toplevel),
                platformlib::PrintJobDispatch::class_isSupported_get) });

    Atom noArgs[1] = { kUndefinedAtom };
    auto* job = atomPointer<ScriptObject>(platformlib::PrintJob_new(toplevel, 0, noArgs));
    const Atom startError
        = s.tryCatch([&] { callByDispatchId(toplevel, job, platformlib::PrintJobDispatch::start); });
    trace(self, { s.atom("start"), errorText(s, startError) });

    // The movie's own class, found by name in the movie's domain, as
    // `new HostAccessibility()` would find it.
    auto* player = static_cast<PlayerToplevel*>(toplevel);
    const Atom describer = player->getDefinitionByName(
        env->poolEnv()->domainEnv(), s.core()->internStringLatin1("HostAccessibility"));
    auto* described = atomPointer<ScriptObject>(s.construct(describer));
    trace(self,
        { s.atom("role"),
            callByDispatchId(toplevel, described,
                platformlib::AccessibilityImplementationDispatch::get_accRole, intToAtom(0)) });
    const Atom stateError = s.tryCatch([&] {
        callByDispatchId(toplevel, described, platformlib::AccessibilityImplementationDispatch::get_accState,
            intToAtom(0));
    });
    trace(self, { s.atom("state"), errorText(s, stateError) });

    // No page hosts the player: the external interface is not available,
    // and a call to a page function refuses at once.
    ClassClosure* external = platformlib::ExternalInterface_class<ClassClosure>(toplevel);
    trace(self,
        { s.atom("external"),
            callByDispatchId(
                toplevel, external, platformlib::ExternalInterfaceDispatch::class_available_get) });
    const Atom callError = s.tryCatch([&] {
        callByDispatchId(toplevel, external, platformlib::ExternalInterfaceDispatch::class_call, s.atom("f"));
    });
    trace(self, { s.atom("call"), errorText(s, callError) });

    // The player's input-method object: made on first use and kept; the
    // device offers no input-method control.
    ClassClosure* system = platformlib::System_class<ClassClosure>(toplevel);
    const Atom ime = callByDispatchId(toplevel, system, platformlib::SystemDispatch::class_ime_get);
    const Atom again = callByDispatchId(toplevel, system, platformlib::SystemDispatch::class_ime_get);
    trace(self,
        { s.atom("ime"), PackageFunctions::getQualifiedClassName(toplevel, ime)->toAtom(),
            ime == again ? kTrueAtom : kFalseAtom,
            callByDispatchId(toplevel, platformlib::IME_class<ClassClosure>(toplevel),
                platformlib::IMEDispatch::class_isSupported_get) });
}

// public function HostAccessibility()
void HostAccessibility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// A push button's role.
uint32_t HostAccessibility_get_accRole(ScriptObject*, uint32_t, MethodEnv*)
{
    return 43;
}

} // namespace tvmplus
