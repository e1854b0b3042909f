// runtime/vm/core/Multiname.h
//
// Multiname: a reference to a script name, a simple name plus one namespace
// or a namespace set, either of which may be left to run time. A plain
// record embedded in pool tables, traits and frames.
//
// Fields: the name (an interned String: names compare by pointer; null
// with kRuntimeName clear means any name), the namespace (a Namespace, or a
// NamespaceSet with kNamespaceSet; null with neither kRuntimeNamespace nor
// kNamespaceSet means any namespace), the flags and, for a parameterized
// type name, the block's multiname index of the type parameter.
#pragma once

#include <cstdint>

namespace VHgc {
class GC;
}

namespace tvmplus {

class Namespace;
class NamespaceSet;
class String;
class TextWriter;

class Multiname {
public:
    enum Flags : uint32_t {
        kAttribute = 0x01, // printed with "@"
        kQualified = 0x02, // exactly one namespace, known in advance
        kRuntimeNamespace = 0x04, // the namespace is supplied at run time
        kRuntimeName = 0x08, // the name is supplied at run time
        kNamespaceSet = 0x10, // the namespace field holds a NamespaceSet
        kParameterized = 0x20, // a parameterized type name
    };
    // Printed forms of a name with several namespaces.
    enum Form : int { kFormFull = 0, kFormNameOnly = 1, kFormNamespacesOnly = 2 };

    Multiname() = default;
    // A qualified name.
    Multiname(Namespace* ns, String* name)
        : m_name(name)
        , m_ns(ns)
        , m_flags(kQualified)
    {
    }
    Multiname(NamespaceSet* set, String* name)
        : m_name(name)
        , m_ns(set)
        , m_flags(kNamespaceSet)
    {
    }

    String* name() const { return m_name; }
    uint32_t flags() const { return m_flags; }
    int32_t typeParameter() const { return m_typeParameter; }
    void setName(String* name) { m_name = name; }
    void setNamespace(Namespace* ns)
    {
        m_ns = ns;
        m_flags &= ~uint32_t(kNamespaceSet);
    }
    void setNamespaceSet(NamespaceSet* set)
    {
        m_ns = set;
        m_flags |= kNamespaceSet;
    }
    void setFlags(uint32_t flags) { m_flags = flags; }
    void setTypeParameter(int32_t index) { m_typeParameter = index; }

    bool isAttribute() const { return m_flags & kAttribute; }
    bool isQualified() const { return m_flags & kQualified; }
    bool isRuntimeNamespace() const { return m_flags & kRuntimeNamespace; }
    bool isRuntimeName() const { return m_flags & kRuntimeName; }
    bool isNamespaceSet() const { return m_flags & kNamespaceSet; }
    bool isParameterized() const { return m_flags & kParameterized; }
    bool isAnyName() const { return !m_name && !isRuntimeName(); }
    bool isAnyNamespace() const { return !m_ns && !isRuntimeNamespace() && !isNamespaceSet(); }

    Namespace* singleNamespace() const { return isNamespaceSet() ? nullptr : static_cast<Namespace*>(m_ns); }
    NamespaceSet* namespaceSet() const
    {
        return isNamespaceSet() ? static_cast<NamespaceSet*>(m_ns) : nullptr;
    }
    // 1 for a single namespace, the member count for a set (0 for none).
    uint32_t namespaceCount() const;
    // The single namespace, or member i of the set (null for a null set).
    Namespace* namespaceAt(uint32_t i) const;

    // Whether this (possibly open) name denotes qname, a name with one
    // namespace. Names compare by pointer; namespaces by URI and kind, so
    // API versions and prefixes do not matter here.
    bool matches(const Multiname* qname) const;

    void format(TextWriter& writer, Form form = kFormFull) const;
    // "[]" for a run-time name, else the name, else "*".
    void formatName(TextWriter& writer) const;

    // Copies src into the multiname field dest of the collected object
    // container, with the barriers its counted references need.
    static void storeInto(VHgc::GC* gc, const void* container, Multiname* dest, const Multiname& src);

private:
    friend class HeapMultiname;

    String* m_name = nullptr;
    void* m_ns = nullptr;
    uint32_t m_flags = 0;
    int32_t m_typeParameter = 0;
};

// A multiname held inside a collected object: its name and namespace are
// counted references, released when the holder is destroyed.
class HeapMultiname {
public:
    HeapMultiname() = default;
    HeapMultiname(const HeapMultiname&) = delete;
    HeapMultiname& operator=(const HeapMultiname&) = delete;
    ~HeapMultiname();

    const Multiname& get() const { return m_value; }
    void set(VHgc::GC* gc, const void* container, const Multiname& value)
    {
        Multiname::storeInto(gc, container, &m_value, value);
    }

private:
    Multiname m_value;
};

} // namespace tvmplus
