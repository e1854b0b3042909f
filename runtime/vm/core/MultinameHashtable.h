// runtime/vm/core/MultinameHashtable.h
//
// MultinameHashtable: (name, namespace) to a value word, the table under
// traits bindings, constant pools and domains. The matching rules (public
// names visible to later API versions, shared-name marks, ambiguity of
// namespace-set lookups) are MultinameQuadView's; this object owns the
// collected quad array and does the stores.
//
// Values are binding words (stored plainly) or pointers to collected
// objects (stored through the barrier); the quad array traces names and
// namespaces exactly and values conservatively, which covers both.
//
// Tables never lose entries; they only grow, doubling before an add would
// fill 80 % of the quads.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/MultinameQuadView.h"

namespace tvmplus {

class Multiname;
class Namespace;

class MultinameHashtable : public VHgc::GCFinalizedObject {
public:
    using View = MultinameQuadView<Namespace>;
    using Quad = View::Quad;
    enum class Values : uint8_t { Words, Pointers };

    // capacityHint quads, rounded up to a power of two (at least 1).
    static MultinameHashtable* create(VHgc::GC* gc, uint32_t capacityHint, Values values = Values::Words);
    // The hint under which `entries` names all go in without a growth
    // (View::needsGrowth stays false up to the last add).
    static constexpr uint64_t capacityHintForEntries(uint64_t entries) { return 5 * entries / 4 + 1; }

    uint32_t count() const { return uint32_t(m_count); }
    uint32_t capacity() const { return uint32_t(m_capacity); }

    // The value of (name, ns), or 0.
    uint64_t get(const String* name, const Namespace* ns) const;
    // A lookup by a multiname with one namespace or a namespace set: the
    // value (0 none, kAmbiguous when two members find different values)
    // and the namespace of the quad found.
    uint64_t getMulti(const Multiname& name, const Namespace** nsFound = nullptr) const;
    // The first quad in array order with that name, any namespace.
    uint64_t getByName(const String* name, const Namespace** nsFound = nullptr) const;
    void add(String* name, Namespace* ns, uint64_t value);

    // Enumeration: 1 + the first used quad at or after i, or 0; the entry
    // of index i (1-based) is quad i - 1.
    uint32_t nextIndex(uint32_t i) const { return view().nextIndex(i); }
    const String* keyAt(uint32_t index) const { return quad(index - 1).name; }
    const Namespace* namespaceAt(uint32_t index) const { return quad(index - 1).ns; }
    uint64_t valueAt(uint32_t index) const { return quad(index - 1).value; }
    // The lowest API version recorded for the entry (kInitialApiWord >> 1
    // when none of its namespaces carries one).
    uint32_t lowestApiAt(uint32_t index) const { return View::lowestApi(quad(index - 1)); }

    static constexpr uint64_t kAmbiguous = View::kAmbiguous;

    ~MultinameHashtable() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

private:
    class QuadArray;

    MultinameHashtable(QuadArray* quads, uint32_t capacity, Values values);
    View view() const;
    const Quad& quad(uint32_t i) const;
    void grow();

    QuadArray* m_quads;
    int32_t m_count = 0;
    int32_t m_capacity;
    Values m_values;
};

} // namespace tvmplus
