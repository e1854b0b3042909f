// runtime/vm/core/OverrideSignatureCheck.h
//
// Signature checks run when a class is resolved. A call compiled against a
// base method (or an interface method) reaches whatever overrides it
// through the same method id, with arguments laid out for the base's
// signature; an override that changes the result type, the parameter
// counts or a parameter type would read those arguments wrongly. So every
// overriding method must keep its base's signature exactly, and every
// method that implements an interface method must keep the interface's.
//
// A mismatch is described on the core's console whatever the verbose
// options, because it names the pair that a VerifyError alone would not.
//
// The one relaxation is the receiver: a method declared on Object takes
// its receiver as an atom, while an override in a class takes an object
// reference. Such an override is marked MethodInfo::kOverrideChecked (its
// callers through the base pass the receiver in Object's representation)
// and the mark passes down to the methods that override it in turn.
#pragma once

namespace tvmplus {

class MethodInfo;
class TextWriter;
class Toplevel;
class Traits;
class TraitsBindings;

// Resolves the signature of every method bindings knows (inherited ones
// are resolved already and return at once) and of the initialiser of t.
void resolveMemberSignatures(Traits* t, TraitsBindings* bindings, Toplevel* toplevel);

// Whether over may replace base in a class whose bindings' owner is owner.
// The same method passes. A mismatch is written to console.
bool overrideSignatureMatches(TextWriter& console, const Traits* owner, MethodInfo* base, MethodInfo* over);

// Whether every method of bindings that replaces one of its base's, and
// (for a class) every method implementing one of its interfaces, keeps the
// signature; stops at the first mismatch.
bool overrideSignaturesMatch(TextWriter& console, Traits* t, TraitsBindings* bindings);

// The whole check as resolution runs it: on a mismatch, VerifyError 1053
// naming t through toplevel; without a toplevel, only "ILLEGAL OVERRIDE"
// on the console under the core's verify-only setting, and resolution
// goes on (the caller relies on verified input).
void checkOverrideSignatures(Traits* t, TraitsBindings* bindings, Toplevel* toplevel);

} // namespace tvmplus
