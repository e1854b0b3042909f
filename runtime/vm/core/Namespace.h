// runtime/vm/core/Namespace.h
//
// Namespace: the namespace half of every script name: a URI with a kind, a
// prefix and the API version it belongs to. Interned namespaces (one per URI,
// kind and version) are compared by pointer.
//
// The URI word is the interned URI String with the kind in its low three
// bits (Strings are 8-aligned). The prefix is a string atom, undefined for a
// non-empty URI without prefix, the empty string for the empty URI, and the
// null-string atom for private namespaces, which are never interned. Both
// the prefix (when it is a string atom) and the URI are counted references.
#pragma once

#include <cstdint>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

class TvmCore;

class Namespace : public CountedObject {
public:
    enum Kind : uint32_t {
        kPublic = 0,
        kProtected = 1,
        kPackageInternal = 2,
        kPrivate = 3,
        kExplicit = 4,
        kStaticProtected = 5,
    };

    static Namespace* create(VHgc::GC* gc, Atom prefix, String* uri, Kind kind, int32_t apiVersion);

    Atom prefix() const { return m_prefix; }
    String* uri() const { return reinterpret_cast<String*>(m_uriAndKind & ~uintptr_t(7)); }
    Kind kind() const { return Kind(m_uriAndKind & 7); }
    uintptr_t uriWord() const { return m_uriAndKind; }
    int32_t apiVersion() const { return m_apiVersion; }
    Atom toAtom() const { return pointerToAtom(this, kNamespaceKind); }

    static uintptr_t makeUriWord(const String* uri, Kind kind)
    {
        return reinterpret_cast<uintptr_t>(uri) | kind;
    }

    // Kind public with an empty URI: the namespace of plain public names.
    // Inline: every dynamic property's read and write by name asks it.
    bool isUnnamedPublic() const { return kind() == kPublic && uri() && uri()->isEmpty(); }
    // The prefix is an interned, non-empty string.
    bool hasInternedPrefix() const;
    // Same URI, kind and API version. A namespace with a null prefix (a
    // private one) equals only itself.
    bool equals(const Namespace* other) const;
    // What a record that holds this namespace accounts for it: its own
    // block, its prefix String (when the prefix is a string) and its URI.
    uint64_t deepMemorySize() const;

    // Enumeration of a namespace value (for-in, the debugger): "uri", then
    // "prefix". Indices are 1-based; nextNameIndex(i) gives i + 1 for i < 2.
    static int32_t nextNameIndex(int32_t index) { return index < 2 ? index + 1 : 0; }
    // The name of index 1 or 2 (the core's constant strings), else the
    // null-string atom.
    static Atom nextName(TvmCore* core, int32_t index);
    // The URI's string atom for 1, the prefix for 2, else undefined.
    Atom nextValue(int32_t index) const;

    ~Namespace() override;

private:
    explicit Namespace(int32_t apiVersion);
    // The URI word seen as a counted String field (valid while the kind
    // bits are clear).
    String** uriField() { return reinterpret_cast<String**>(&m_uriAndKind); }

    Atom m_prefix = 0;
    uintptr_t m_uriAndKind = 0;
    int32_t m_apiVersion;
};

} // namespace tvmplus
