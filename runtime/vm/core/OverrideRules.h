// runtime/vm/core/OverrideRules.h
//
// Which own declaration may take over an inherited binding, and when it must
// say `override`. One table serves the bindings builder and its tests:
//
//   inherited \ own     method          getter            setter
//   none                new binding     new binding       new binding
//   method              override        -                 -
//   getter              -               override          joins (no override)
//   setter              -               joins             override
//   getter and setter   -               override          override
//   variable, constant  -               -                 -
//
// "-" is an illegal override. A declaration that is allowed but whose
// override attribute disagrees with the table is illegal too, both ways: a
// missing `override` would silently replace a base method, a spurious one
// names a method that does not exist.
#pragma once

#include "runtime/vm/core/Binding.h"

namespace tvmplus {

// The binding kind a method, getter or setter declaration asks for.
enum class DeclaredMember : uint8_t { Method, Getter, Setter };

constexpr BindingKind bindingKindOf(DeclaredMember m)
{
    return m == DeclaredMember::Method ? kBindMethod : (m == DeclaredMember::Getter ? kBindGet : kBindSet);
}

// Whether a member may be declared over an inherited binding of that kind.
bool overrideAllowed(BindingKind inherited, DeclaredMember member);
// Whether that declaration must carry the override attribute.
bool overrideRequired(BindingKind inherited, DeclaredMember member);
// Both tests: the declaration is legal with the attribute as given.
inline bool overrideLegal(BindingKind inherited, DeclaredMember member, bool hasOverrideAttribute)
{
    return overrideAllowed(inherited, member) && overrideRequired(inherited, member) == hasOverrideAttribute;
}

} // namespace tvmplus
