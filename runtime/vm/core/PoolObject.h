// runtime/vm/core/PoolObject.h
//
// PoolObject: everything one TQB block defines once it has been parsed: its
// constant pool (integers, unsigned integers, doubles, strings, namespaces,
// namespace sets, multinames), its metadata and its method, class and script
// tables, with the block's bytes and API version. The rest of the VM refers
// to declarations by index into a pool: Traits read their declarations from
// the pool's bytes and resolve the names in them through the pool. The
// parser (TqbParser) fills it.
//
// Lazy content. Strings are located, not made: an entry of the string
// table is either the String or, until first use, the offset of the
// string's record (u30 length, UTF-8 bytes) in the block, kept as
// (offset << 1) | 1 so that it can never be taken for a pointer. Multinames
// are kept as the offsets of their records and decoded on request, or all
// at once into the precomputed table (precomputeMultinames), which
// compiled code reads by address.
//
// Invariants:
//  1. Every offset and index the pool keeps was checked by the parser: the
//     records they name lie inside the block, and the indices in them are
//     in range. Readers decode them without bounds checks.
//  2. The block's bytes outlive the pool: they are the program's data (a
//     compiled block's descriptor) or held by the code holder the pool
//     keeps alive. A String made over them ("static") stays valid only
//     while they do, so only permanent bytes back strings; strings of other
//     blocks get their own copy and keep their text after the pool dies.
//  3. Index 0 of the int, uint, double, string and namespace tables is the
//     implicit entry (0, 0, NaN, the empty string, none).
//  4. The precomputed multiname table, once made, never moves and is never
//     unmade.
//  5. The tables' references to strings and namespaces are counted and
//     never released, so no reap takes what a live pool names; such an
//     object dies only by mark-sweep, after the pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/PoolTable.h"

namespace tvmplus {

class Domain;
class MethodInfo;
class Multiname;
class MultinameHashtable;
class Namespace;
class NamespaceSet;
class PoolObject;
class String;
class Toplevel;
class Traits;
class TvmCore;
struct CompiledBlockDescriptor;

// Told when its pool is destroyed; set by code outside the VM.
class PoolObserver {
public:
    virtual ~PoolObserver() = default;
    virtual void poolDestroyed(PoolObject* pool) = 0;
};

// Constant kinds of default values (a value index is read with one).
enum ConstantKind : uint8_t {
    kConstantUtf8 = 0x01,
    kConstantFloat = 0x02,
    kConstantInt = 0x03,
    kConstantUint = 0x04,
    kConstantPrivateNs = 0x05,
    kConstantDouble = 0x06,
    kConstantNamespace = 0x08,
    kConstantFalse = 0x0A,
    kConstantTrue = 0x0B,
    kConstantNull = 0x0C,
    kConstantPackageNs = 0x16,
    kConstantPackageInternalNs = 0x17,
    kConstantProtectedNs = 0x18,
    kConstantExplicitNs = 0x19,
    kConstantStaticProtectedNs = 0x1A,
};

class PoolObject : public VHgc::GCFinalizedObject {
public:
    // An empty pool over the block's bytes [data, data + length), which the
    // caller keeps alive (invariant 2). bytesArePermanent: the bytes live
    // as long as the process. codeHolder, when given, is a collected object
    // that owns the bytes; the pool keeps it alive.
    static PoolObject* create(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion,
        bool bytesArePermanent = false, void* codeHolder = nullptr);
    ~PoolObject() override;

    TvmCore* core() const { return m_core; }
    const uint8_t* dataStart() const { return m_data; }
    const uint8_t* dataEnd() const { return m_dataEnd; }
    uint32_t blockVersion() const { return m_blockVersion; }
    int32_t apiVersion() const { return m_apiVersion; }

    // A pool of the builtin or platform library (native entries), or one
    // accepted with native methods under the verify-only setting: it may
    // name classes and traits by namespace sets, extend Function, and its
    // unmarked public namespaces of versioned URIs get version 76.
    bool isPrivileged() const { return m_privileged; }
    bool allowsNamespaceSetNames() const { return m_privileged; }
    void setAllowsNamespaceSetNames(bool allow) { m_privileged = allow; }

    // --- Constants ----------------------------------------------------------

    uint32_t intCount() const { return m_ints.count(); }
    uint32_t uintCount() const { return m_uints.count(); }
    uint32_t doubleCount() const { return m_doubles.count(); }
    uint32_t stringCount() const { return m_strings.count(); }
    uint32_t namespaceCount() const { return m_namespaces.count(); }
    uint32_t namespaceSetCount() const { return m_namespaceSets.count(); }
    uint32_t multinameCount() const { return m_multinameCount; }
    uint32_t metadataCount() const { return m_metadataPositions.count(); }

    // i below the table's count.
    int32_t intAt(uint32_t i) const { return m_ints[i]; }
    uint32_t uintAt(uint32_t i) const { return m_uints[i]; }
    // A boxed double (index 0: the core's NaN).
    Atom doubleAt(uint32_t i) const { return m_doubles[i]; }
    // The string of index i, made and interned on first use. Index 0 is the
    // empty string; callers check 0 < i < stringCount() where 0 means none.
    String* getString(uint32_t i);
    // Null for index 0.
    Namespace* getNamespace(uint32_t i) const { return m_namespaces[i]; }
    // Null for index 0.
    NamespaceSet* getNamespaceSet(uint32_t i) const { return m_namespaceSets[i]; }
    // The block position of metadata entry i (its name field).
    const uint8_t* metadataPosition(uint32_t i) const { return m_data + m_metadataPositions[i]; }

    // --- Multinames -----------------------------------------------------------

    // Decodes the multiname record at position (its kind byte); a name or
    // namespace index 0 gives none. An unknown kind leaves out unchanged.
    void parseMultiname(const uint8_t* position, Multiname& out);
    // Multiname index (1 .. count - 1) as a plain qualified name: not an
    // attribute, no run-time parts, with a name and a namespace (a set only
    // in a privileged pool). Otherwise VerifyError 1032 (index out of range)
    // or 1033 (wrong kind) through toplevel; without one, false.
    bool parseMultinameAt(uint32_t index, Multiname& out, Toplevel* toplevel);
    // Decodes every multiname once into the precomputed table.
    void precomputeMultinames();
    // Multiname index (1 .. count - 1) in the precomputed table, or null
    // before it is made.
    const Multiname* precomputedMultiname(uint32_t index) const;

    // The Traits a type name denotes: none for index 0 (the any type). With
    // a toplevel: VerifyError 1032 for an index out of range, ReferenceError
    // 1008 for an ambiguous name, VerifyError 1014 for a name no type
    // answers to and 1022 for void where allowVoid is false; without one,
    // none in each of these cases.
    Traits* resolveTypeName(uint32_t index, Toplevel* toplevel, bool allowVoid = true);

    // --- Methods, classes and scripts ---------------------------------------

    uint32_t methodCount() const { return m_methods.count(); }
    // Null until the parser has made method i, or beyond the table.
    MethodInfo* getMethodInfo(uint32_t i) const { return i < m_methods.count() ? m_methods[i] : nullptr; }
    uint32_t classCount() const { return m_classes.count(); }
    // The class-side Traits of class i (null until parsed, or beyond).
    Traits* getClassTraits(uint32_t i) const { return i < m_classes.count() ? m_classes[i] : nullptr; }
    uint32_t scriptCount() const { return m_scripts.count(); }
    Traits* getScriptTraits(uint32_t i) const { return i < m_scripts.count() ? m_scripts[i] : nullptr; }
    // The debugger's name entry of method i: a string index, or -k for the
    // multiname k of the trait that declares it; 0 when none was recorded.
    int32_t methodNameEntry(uint32_t i) const { return i < m_methodNames.count() ? m_methodNames[i] : 0; }
    // The first global method number of this pool (unique in its core).
    uint32_t methodIdBase() const { return m_methodIdBase; }

    // Names a type of this pool (its own classes, for resolveTypeName),
    // unless the name is already visible from the pool.
    void addNamedTraits(String* name, Namespace* ns, Traits* traits);
    // The pool's own type of that name (its classByName table), without
    // the domain's; the second adds one unconditionally.
    Traits* ownTraits(const String* name, const Namespace* ns) const;
    void addOwnTraits(String* name, Namespace* ns, Traits* traits);
    // The first type of this pool with that name, in any namespace.
    Traits* namedTraitsByName(const String* name) const;
    // The domain the pool was loaded into, whose definitions the pool sees
    // before its own; null for a pool loaded into none.
    Domain* domain() const { return m_domain; }
    // The tables of the domain lookups (DefinitionLookup): the pool's own
    // class and script definitions, and what lookups from the pool found.
    MultinameHashtable* classByName() const { return m_classByName; }
    MultinameHashtable* classLookupCache() const { return m_classLookupCache; }
    MultinameHashtable* scriptByName() const { return m_scriptByName; }
    MultinameHashtable* scriptLookupCache() const { return m_scriptLookupCache; }

    // Tables of pools that tests fill by hand, without a block.
    void setMultinameCount(uint32_t count);
    void setMultiname(uint32_t index, const Multiname& name);
    void setMethodCount(uint32_t count);
    void setMethod(uint32_t index, MethodInfo* method);
    void setClassCount(uint32_t count);
    void setClass(uint32_t index, Traits* classTraits);
    void setDomain(Domain* domain);

    // --- Default values -----------------------------------------------------

    // The value of the constant (index, kind) for a slot or parameter of
    // type `type` (null: untyped), checked to fit the type. Index 0 gives
    // the type's default. Refusals are VerifyErrors raised through
    // toplevel: 1032 for an index beyond its table, 1102 for a value that
    // does not fit or a kind that is no constant kind (1107 when untyped).
    // Without a toplevel nothing is raised and the answer is undefined.
    Atom getDefaultValue(Toplevel* toplevel, uint32_t index, uint8_t kind, const Traits* type);
    // Whether value may initialise a slot of the builtin type (BuiltinType).
    static bool defaultValueFits(int32_t builtinType, Atom value);

    // Whether the metadata list at position (a count, then metadata
    // indices) names an entry called name.
    bool hasMetadataName(const uint8_t* position, const String* name);

    // Every string of the table made over the block's bytes gets its own
    // copy of its characters: the bytes are about to go.
    void releaseBlockStrings();

    void setObserver(PoolObserver* observer) { m_observer = observer; }

    // The descriptor this pool was made from, or null.
    CompiledBlockDescriptor* descriptor() const { return m_descriptor; }

private:
    friend class TqbParser;

    PoolObject(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion, bool bytesArePermanent,
        void* codeHolder);

    // An unresolved string entry: the record's offset, tagged.
    static constexpr uintptr_t stringEntryForOffset(uint32_t offset) { return (uintptr_t(offset) << 1) | 1; }
    static constexpr bool isUnresolvedString(uintptr_t entry) { return (entry & 1) != 0; }
    String* resolveString(uint32_t i);
    // The block position of multiname i's record (parsed pools only).
    const uint8_t* multinamePosition(uint32_t i) const { return m_data + m_multinamePositions[i]; }
    void multinameAt(uint32_t index, Multiname& out);
    void allocatePrecomputed(uint32_t count);

    TvmCore* m_core;
    PoolTable<int32_t> m_ints;
    PoolTable<uint32_t> m_uints;
    PoolTable<Atom> m_doubles;
    PoolTable<Namespace*> m_namespaces;
    PoolTable<NamespaceSet*> m_namespaceSets;
    PoolTable<uint32_t> m_multinamePositions;
    PoolTable<uint32_t> m_metadataPositions;
    Domain* m_domain = nullptr;
    uint32_t m_multinameCount = 0;
    // Record i holds multiname i + 1.
    PoolTable<Multiname> m_precomputedMultinames;
    uint32_t m_blockVersion = 0;
    // Types of this pool by name (its classByName table).
    MultinameHashtable* m_classByName = nullptr;
    MultinameHashtable* m_classLookupCache = nullptr;
    MultinameHashtable* m_scriptByName = nullptr;
    MultinameHashtable* m_scriptLookupCache = nullptr;
    void* m_codeHolder;
    const uint8_t* m_data;
    const uint8_t* m_dataEnd;
    PoolTable<uintptr_t> m_strings;
    PoolTable<Traits*> m_classes;
    PoolTable<Traits*> m_scripts;
    PoolTable<MethodInfo*> m_methods;
    PoolTable<int32_t> m_methodNames;
    int32_t m_apiVersion;
    uint32_t m_methodIdBase = 0;
    PoolObserver* m_observer = nullptr;
    CompiledBlockDescriptor* m_descriptor = nullptr;
    bool m_bytesArePermanent;
    bool m_privileged = false;
};

} // namespace tvmplus
