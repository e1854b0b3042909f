// runtime/vm/core/Binding.h
//
// Binding: what a name means inside a class, one 64-bit word.
//
// Bit layout: bits 0-2 the kind, bits 3 and up the id.
//   kind 0  none
//   kind 1  method             id = method (dispatch) id
//   kind 2  variable slot      id = slot index
//   kind 3  constant slot      id = slot index
//   kind 5  getter             id = the getter's method id
//   kind 6  setter             id = the getter's method id; the setter runs id + 1
//   kind 7  getter and setter  as 5 and 6 together
// An accessor therefore always owns two consecutive method ids, even while
// only one half is declared, so the other half can join it later without
// moving anything.
//
// A namespace-set lookup that finds two different bindings answers
// kBindingAmbiguous (all ones); lookups that find nothing answer 0.
#pragma once

#include <cstdint>

namespace tvmplus {

using Binding = uint64_t;

enum BindingKind : uint32_t {
    kBindNone = 0,
    kBindMethod = 1,
    kBindVar = 2,
    kBindConst = 3,
    kBindGet = 5,
    kBindSet = 6,
    kBindGetSet = 7,
};

inline constexpr Binding kBindingNone = 0;
inline constexpr Binding kBindingAmbiguous = ~Binding(0);

constexpr BindingKind bindingKind(Binding b)
{
    return BindingKind(b & 7);
}
constexpr uint32_t bindingId(Binding b)
{
    return uint32_t(b >> 3);
}
constexpr Binding makeBinding(BindingKind kind, uint32_t id)
{
    return (Binding(id) << 3) | kind;
}

constexpr bool isSlotBinding(Binding b)
{
    return bindingKind(b) == kBindVar || bindingKind(b) == kBindConst;
}
constexpr bool isAccessorBinding(Binding b)
{
    return bindingKind(b) >= kBindGet;
}
constexpr bool hasGetter(Binding b)
{
    return (b & 5) == 5;
} // kinds 5 and 7
constexpr bool hasSetter(Binding b)
{
    return (b & 6) == 6;
} // kinds 6 and 7
// The method a virtual call through this binding runs.
constexpr uint32_t getterMethodId(Binding b)
{
    return bindingId(b);
}
constexpr uint32_t setterMethodId(Binding b)
{
    return bindingId(b) + 1;
}

} // namespace tvmplus
