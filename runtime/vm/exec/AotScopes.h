// runtime/vm/exec/AotScopes.h
//
// Scope lookup of compiled code: which object on the scope stack, among the
// method's captured scopes or in the global scope has a name (the object a
// following access or call by that name goes to).
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class Multiname;

// The object that has name, searching from the innermost scope outwards:
//  1. with a with-scope base (>= 0), the local entries from the top down to
//     it as with-scopes: a binding in their Traits, or the property on them
//     or their prototype chain;
//  2. the other local entries down to the second by their Traits' bindings;
//  3. the bottom local entry (when the method captured scopes) by the Traits
//     the scope-type chain records for it, else its own type's;
//  4. the captured scopes, innermost first down to the second, by the Traits
//     recorded for them (with-scopes as in 1);
//  5. an attribute name nothing answered: strict raises ReferenceError
//     1065, else undefined;
//  6. the global object of the script defining the name (its initialiser
//     run on first need; ReferenceError 1008 when two scripts define it),
//     else the global scope (outermost captured scope, else the bottom
//     local entry) and its prototype chain; not found: strict raises
//     ReferenceError 1065, else the global object.
// Which step answered, for callers that remember answers: the steps that
// test a scope's Traits (2, 3, and 4 for a scope not a with-scope), and 6.
struct ScopeSearchOrigin {
    enum class Step : uint8_t {
        Other, // a with-scope, an attribute's undefined, a strict error, a global not found
        LocalScope, // 2, 3: local entry `index`
        CapturedScope, // 4: captured scope `index`
        DefiningScript, // 6: the global of script environment `script`
        GlobalScope, // 6: the global scope, by a binding of its Traits
    };
    Step step = Step::Other;
    uint32_t index = 0;
    MethodEnv* script = nullptr;
};
Atom findProperty(MethodEnv* env, const Multiname* name, int32_t withBase, int32_t depth, const Atom* scopes,
    bool strict, ScopeSearchOrigin* origin = nullptr);

// The strict form as compiled code calls it; the first word is unused.
Atom aotFindPropertyStrict(const void* unused, const Multiname* name, MethodEnv* env, int32_t withBase,
    int32_t depth, const Atom* scopes);

} // namespace tvmplus
