// runtime/vm/core/PoolObject.h
//
// PoolObject: everything one bytecode block defines once parsed: its
// constant pool, its method and class tables, its bytes and its API
// version. Traits read their declarations from the pool's bytes and resolve
// the names in them through the pool.
//
// This is the part that traits need: the block's bytes, the multinames,
// methods and classes by index (the parser fills them), and the pool's own
// table of named types through which type names resolve. Strings, numbers,
// metadata, default values and the domain arrive with the parser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class MethodInfo;
class Multiname;
class MultinameHashtable;
class Namespace;
class String;
class Toplevel;
class Traits;
class TvmCore;

class PoolObject : public VHgc::GCFinalizedObject {
public:
    // A pool over length bytes at data, which the caller keeps alive.
    static PoolObject* create(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion);

    TvmCore* core() const { return m_core; }
    const uint8_t* dataStart() const { return m_dataStart; }
    const uint8_t* dataEnd() const { return m_dataEnd; }
    int32_t apiVersion() const { return m_apiVersion; }
    // Privileged pools (the builtin and platform blocks) may name traits
    // with namespace sets.
    bool allowsNamespaceSetNames() const { return m_allowNamespaceSetNames; }
    void setAllowsNamespaceSetNames(bool allow) { m_allowNamespaceSetNames = allow; }

    // --- Tables the parser fills ----------------------------------------------
    void setMultinameCount(uint32_t count);
    void setMultiname(uint32_t index, const Multiname& name);
    uint32_t multinameCount() const { return m_multinameCount; }
    void setMethodCount(uint32_t count);
    void setMethod(uint32_t index, MethodInfo* method);
    uint32_t methodCount() const { return m_methodCount; }
    void setClassCount(uint32_t count);
    // The class-side Traits of class index.
    void setClass(uint32_t index, Traits* classTraits);
    uint32_t classCount() const { return m_classCount; }
    // Names a type of this pool for resolveTypeName.
    void addNamedTraits(String* name, Namespace* ns, Traits* traits);

    // --- Look-ups ---------------------------------------------------------------
    // Multiname index (1 .. count - 1) as a plain qualified name: not an
    // attribute, no run-time parts, with a name and a namespace (a set only
    // in a privileged pool). Otherwise VerifyError 1032 (index out of range)
    // or 1033 (wrong kind) through toplevel; without one, false.
    bool parseMultinameAt(uint32_t index, Multiname& out, Toplevel* toplevel) const;
    // The Traits a type name denotes: none for index 0 (the any type) and
    // for names no type of the pool answers to.
    Traits* resolveTypeName(uint32_t index, Toplevel* toplevel) const;
    MethodInfo* getMethodInfo(uint32_t index) const { return index < m_methodCount ? m_methods[index] : nullptr; }
    Traits* getClassTraits(uint32_t index) const { return index < m_classCount ? m_classes[index] : nullptr; }

private:
    PoolObject(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion);
    const Multiname* multinameAt(uint32_t index) const;

    TvmCore* m_core;
    const uint8_t* m_dataStart;
    const uint8_t* m_dataEnd;
    Multiname* m_multinames = nullptr; // index 0 unused
    MethodInfo** m_methods = nullptr;
    Traits** m_classes = nullptr;
    MultinameHashtable* m_namedTraits = nullptr;
    uint32_t m_multinameCount = 0;
    uint32_t m_methodCount = 0;
    uint32_t m_classCount = 0;
    int32_t m_apiVersion;
    bool m_allowNamespaceSetNames = false;
};

} // namespace tvmplus
