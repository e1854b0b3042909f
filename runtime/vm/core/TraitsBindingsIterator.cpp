// runtime/vm/core/TraitsBindingsIterator.cpp
#include "runtime/vm/core/TraitsBindingsIterator.h"

#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"

namespace tvmplus {

// Walks the bindings of a class and then of its bases by resuming a table index between calls;
// with null Traits there are no bindings and next() answers false.
TraitsBindingsIterator::TraitsBindingsIterator(Traits* traits)
    : m_bindings(traits ? traits->getTraitsBindings() : nullptr)
{
}

bool TraitsBindingsIterator::next(const String*& name, const Namespace*& ns, Binding& binding)
{
    if (m_index < 0 || !m_bindings)
        return false;
    for (;;) {
        const MultinameHashtable* table = m_bindings->table();
        // Index 0 both starts a table's walk and reports its end, so after moving to the base the
        // loop begins that table without a reset.
        m_index = int32_t(table->nextIndex(uint32_t(m_index)));
        if (m_index != 0) {
            name = table->keyAt(uint32_t(m_index));
            ns = table->namespaceAt(uint32_t(m_index));
            binding = table->valueAt(uint32_t(m_index));
            return true;
        }
        m_bindings = m_bindings->base();
        if (!m_bindings) {
            m_index = -1;
            return false;
        }
    }
}

} // namespace tvmplus
