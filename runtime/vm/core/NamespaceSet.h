// runtime/vm/core/NamespaceSet.h
//
// NamespaceSet: the namespaces a reference may resolve in, in block order.
// Immutable once filled; the constant pool owns it.
//
// Count word: member count << 1, bit 0 set when a member is the unnamed
// public namespace (kind public, empty URI), so "may this name be public?"
// costs no walk.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"

namespace tvmplus {

class Namespace;
class TextWriter;

// Kind public with an empty URI: the namespace of plain public names.
bool isUnnamedPublic(const Namespace* ns);

class NamespaceSet : public VHgc::GCFinalizedObject {
public:
    // A set with count empty members; the filler stores them with
    // setMember, which keeps bit 0 of the count word.
    static NamespaceSet* create(VHgc::GC* gc, uint32_t count);
    static NamespaceSet* createSingle(VHgc::GC* gc, Namespace* ns);

    uint32_t count() const { return m_countWord >> 1; }
    bool containsUnnamedPublic() const { return (m_countWord & 1) != 0; }
    Namespace* member(uint32_t i) const { return m_members[i]; }
    std::span<const Namespace* const> members() const
    {
        return { const_cast<const Namespace* const*>(m_members), count() };
    }
    void setMember(uint32_t i, Namespace* ns);

    // "{", the members separated by "," ("public" for the unnamed public
    // namespace, else the URI), "}".
    void format(TextWriter& writer) const;
    // The members alone, as format writes them between the braces.
    void formatMembers(TextWriter& writer) const;

    ~NamespaceSet() override;

private:
    explicit NamespaceSet(uint32_t count)
        : m_countWord(count << 1)
    {
    }

    uint32_t m_countWord;
    Namespace* m_members[1]; // count of them
};

} // namespace tvmplus
