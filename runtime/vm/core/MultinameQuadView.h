// runtime/vm/core/MultinameQuadView.h
//
// MultinameQuadView: the probing rules of the multiname tables, over a bare
// array of quads. MultinameHashtable owns the array and does every store of
// a name, namespace or value (those need barriers); this view only decides
// where things are and maintains the API words, which are plain integers.
//
// Quad: {name, namespace, value, API word}. A null name is an empty quad.
// API word: bit 0 says the name also occurs in this table under another
// namespace URI or kind; bits 1 and up hold the lowest API version of the
// namespaces stored for this quad (starting at kInitialApiWord >> 1 = 77).
//
// A quad answers for a namespace when it holds that very namespace, or when
// its namespace is public (kind 0) with the same URI word and the asking
// namespace's API version is at least the quad's lowest one. So a public
// name added for one API version is visible to every later version.
//
// Probe: start at (name >> 3) & (2^28 - 1) mod N; steps of 7, 8, 9, ...
// quads. Those offsets reach every quad within 2N steps, and the table
// keeps quads free (it grows at 80 %), so every probe ends.
//
// NamespaceT is the namespace class; the view needs only its uriWord()
// (URI String with the kind in the low 3 bits) and apiVersion().
#pragma once

#include <cstdint>
#include <span>

namespace tvmplus {

class String;

inline constexpr uint64_t kInitialApiWord = 0x9A;

template <class NamespaceT> class MultinameQuadView {
public:
    struct Quad {
        const String* name;
        const NamespaceT* ns;
        uint64_t value;
        uint64_t apiWord;
    };

    // The answer of a lookup: value 0 and no namespace when nothing
    // matched; value all ones when a namespace set finds the name under two
    // different values.
    struct Found {
        uint64_t value;
        const NamespaceT* ns;
    };
    static constexpr uint64_t kAmbiguous = ~uint64_t(0);
    static constexpr uint32_t kNoQuad = ~uint32_t(0);

    MultinameQuadView(Quad* quads, uint32_t capacity)
        : m_quads(quads)
        , m_capacity(capacity)
    {
    }

    Quad* quads() const { return m_quads; }
    uint32_t capacity() const { return m_capacity; }
    static uint32_t lowestApi(const Quad& q) { return uint32_t(q.apiWord >> 1); }
    static bool isShared(const Quad& q) { return (q.apiWord & 1) != 0; }

    // Whether quad q answers for namespace ns (see the header).
    static bool answersFor(const Quad& q, const NamespaceT* ns)
    {
        if (q.ns == ns)
            return true;
        const uintptr_t uriWord = q.ns->uriWord();
        return uriWord == ns->uriWord() && (uriWord & 7) == 0
            && int64_t(ns->apiVersion()) >= int64_t(lowestApi(q));
    }

    // Before adding a name: grow when count + 1 reaches 80 % of the quads.
    static constexpr bool needsGrowth(uint32_t count, uint32_t capacity)
    {
        return 5 * uint64_t(count) + 5 >= 4 * uint64_t(capacity);
    }

    // The quad of (name, ns), or kNoQuad.
    uint32_t find(const String* name, const NamespaceT* ns) const
    {
        ProbeSequence p(*this, name);
        for (;; p.advance()) {
            const Quad& q = m_quads[p.index()];
            if (!q.name)
                return kNoQuad;
            if (q.name == name && answersFor(q, ns))
                return p.index();
        }
    }

    // Where (name, ns) goes: the quad that already answers for it, else the
    // empty quad at the end of its probe. Every quad passed over that holds
    // the name under another URI or kind is marked shared; isNewShared tells
    // the caller to mark the new quad too.
    struct Slot {
        uint32_t index;
        bool isNew;
        bool isNewShared;
    };
    Slot place(const String* name, const NamespaceT* ns) const
    {
        bool shared = false;
        ProbeSequence p(*this, name);
        for (;; p.advance()) {
            Quad& q = m_quads[p.index()];
            if (!q.name)
                return { p.index(), true, shared };
            if (q.name != name)
                continue;
            if (answersFor(q, ns))
                return { p.index(), false, false };
            if (q.ns->uriWord() != ns->uriWord()) {
                q.apiWord |= 1;
                shared = true;
            }
        }
    }

    // After storing (name, ns) at index: record ns's API version when lower.
    void noteApiVersion(uint32_t index, const NamespaceT* ns) const
    {
        Quad& q = m_quads[index];
        const int64_t api = ns->apiVersion();
        if (api >= 0 && api < int64_t(lowestApi(q)))
            q.apiWord = (uint64_t(api) << 1) | (q.apiWord & 1);
    }

    // Lookup by a namespace set (members in the set's order).
    Found findInSet(const String* name, std::span<const NamespaceT* const> set) const
    {
        ProbeSequence p(*this, name);
        const Quad* candidate = nullptr;
        for (;; p.advance()) {
            const Quad& q = m_quads[p.index()];
            if (!q.name)
                break;
            if (q.name != name || !answersForAny(q, set))
                continue;
            if (!candidate) {
                candidate = &q;
                // A name held under one URI and kind only cannot be ambiguous.
                if (!isShared(q))
                    break;
            } else if (q.value != candidate->value) {
                return { kAmbiguous, nullptr };
            }
        }
        return candidate ? Found { candidate->value, candidate->ns } : Found { 0, nullptr };
    }

    // The first quad in array order that holds name, any namespace.
    uint32_t findByName(const String* name) const
    {
        for (uint32_t i = 0; i < m_capacity; ++i)
            if (m_quads[i].name == name)
                return i;
        return kNoQuad;
    }

    // Enumeration: 1 + the first used quad at or after i, or 0.
    uint32_t nextIndex(uint32_t i) const
    {
        for (; i < m_capacity; ++i)
            if (m_quads[i].name)
                return i + 1;
        return 0;
    }

    // Moves every quad, unchanged, into the empty table `to` (growth). Each
    // goes to the first empty quad of its probe: an old quad must never land
    // on another that merely answers for its namespace.
    void moveAllInto(const MultinameQuadView& to) const
    {
        for (uint32_t i = 0; i < m_capacity; ++i) {
            if (!m_quads[i].name)
                continue;
            ProbeSequence p(to, m_quads[i].name);
            while (to.m_quads[p.index()].name)
                p.advance();
            to.m_quads[p.index()] = m_quads[i];
        }
    }

private:
    static bool answersForAny(const Quad& q, std::span<const NamespaceT* const> set)
    {
        for (const NamespaceT* ns : set)
            if (ns && answersFor(q, ns))
                return true;
        return false;
    }

    class ProbeSequence {
    public:
        ProbeSequence(const MultinameQuadView& view, const String* name)
            : m_wrap(view.m_capacity - 1)
            , m_left(2 * uint64_t(view.m_capacity))
        {
            m_index
                = uint32_t((reinterpret_cast<uintptr_t>(name) >> 3) & ((uintptr_t(1) << 28) - 1)) & m_wrap;
        }
        uint32_t index() const { return m_index; }
        void advance()
        {
            // Every quad has been visited: the table had no empty quad,
            // which growth rules out.
            if (--m_left == 0)
                __builtin_trap();
            m_index = (m_index + m_step) & m_wrap;
            ++m_step;
        }

    private:
        uint32_t m_wrap;
        uint64_t m_left;
        uint32_t m_index;
        uint32_t m_step = 7;
    };

    Quad* m_quads;
    uint32_t m_capacity;
};

} // namespace tvmplus
