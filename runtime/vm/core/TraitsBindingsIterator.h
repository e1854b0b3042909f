// runtime/vm/core/TraitsBindingsIterator.h
//
// TraitsBindingsIterator: every (name, namespace, binding) of a class and
// then of each of its bases in turn, unfiltered and in each level's table
// order. A member overridden below its declaring class comes once per
// level that holds it, the most derived first. Kept on the caller's stack;
// allocates nothing while walking.
//
// States: walking (index >= 0, bindings set) until the root level is
// exhausted, then ended (index -1, bindings none) for good. Over no Traits
// it stays at its start and answers false.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Binding.h"

namespace tvmplus {

class Namespace;
class String;
class Traits;
class TraitsBindings;

class TraitsBindingsIterator {
public:
    explicit TraitsBindingsIterator(Traits* traits);

    // The next entry; the out-parameters are written only when true.
    bool next(const String*& name, const Namespace*& ns, Binding& binding);

    int32_t index() const { return m_index; }

private:
    TraitsBindings* m_bindings;
    int32_t m_index = 0; // 1-based position of the last entry in the level; -1 once ended
};

} // namespace tvmplus
