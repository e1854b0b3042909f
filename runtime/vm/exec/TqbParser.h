// runtime/vm/exec/TqbParser.h
//
// TqbParser: turns the bytes of one TQB block into a PoolObject: its
// constants, a MethodInfo per method signature, a Traits per instance type,
// class type, script and activation, and the positions that later stages
// read lazily. One parser per parse, on the caller's stack.
//
// Eager for structure, lazy for content: every section is walked and
// bounds-checked once; namespaces are built at once; strings and
// multinames are only located (and their indices checked); trait bodies
// are only scanned; method bodies are attached by position.
//
// A block reaches the VM only through a compiled-block descriptor: a
// movie's block is a 24-byte stub naming one by digest, and the library
// blocks come with their BlockBindings. Every refusal is a numbered
// VerifyError (PoolErrors.h), and then the caller gets no pool; a pool
// is recorded in its descriptor's per-core list only after its whole parse
// succeeded.
//
// Block layout: a 4-byte version word (minor, major), then the int, uint,
// double, string, namespace, namespace-set and multiname tables, method
// signatures, metadata, instances, classes, scripts and method bodies
// (tools/libgen/tqb.py writes the same layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/BlockReader.h"

namespace tvmplus {

class BlockBindings;
class Domain;
class MethodInfo;
class Namespace;
class PoolObject;
class String;
class Toplevel;
class TvmCore;

class TqbParser {
public:
    // Accepted version words: major in the high half, minor in the low.
    static constexpr uint32_t kVersion46_16 = 0x002E0010;
    static constexpr uint32_t kVersion47_12 = 0x002F000C;
    static constexpr uint32_t kStubVersion = 0;
    static constexpr size_t kStubSize = 24;

    // The pool of a block. Without bindings the block must be a stub that
    // names a block of the installed table; with bindings the block is the
    // descriptor's own, and a pool this core already has for it is
    // returned as it is. apiVersion is the block code's API index.
    static PoolObject* decodeBlock(TvmCore* core, const uint8_t* bytes, size_t length, Toplevel* toplevel,
        Domain* domain, BlockBindings* bindings, int32_t apiVersion);

    // 0 when the header is acceptable (a full block or a stub), 1042 for an
    // unknown version word, 1107 for a block too short to have one.
    static int32_t checkVersion(const uint8_t* bytes, size_t length);

private:
    TqbParser(TvmCore* core, const uint8_t* bytes, size_t length, Toplevel* toplevel, Domain* domain,
        BlockBindings* bindings, int32_t apiVersion);

    PoolObject* parse();

    // Sections, in block order (TqbParserConstants.cpp, TqbParserMethods.cpp,
    // TqbParserTypes.cpp).
    void parseConstantPool();
    void parseNamespaces();
    void parseNamespaceSets();
    void parseMultinames();
    void checkTypeNames();
    void parseMethodInfos();
    void parseMetadata();
    void parseInstances();
    void parseClasses();
    void parseScripts();
    void parseMethodBodies();

    // The instance size of a type without a native part, and of a class
    // object without a native class: a plain script object.
    static constexpr uint16_t kPlainObjectSize = sizeof(ScriptObject);

    // What a traits table makes: a Traits of this kind, base, size and name.
    struct TypeSpec {
        TraitsKind kind;
        // Where the Traits finds its declarations: the instance record of an
        // instance type, the class or script record (initialiser, then the
        // table), the table itself for an activation.
        const uint8_t* record = nullptr;
        Traits* base = nullptr;
        bool isFinal = false;
        uint16_t sizeofInstance = 0;
        uint16_t offsetofSlots = 0;
        Namespace* ns = nullptr;
        String* name = nullptr;
        Namespace* protectedNamespace = nullptr;
        const std::vector<Traits*>* interfaces = nullptr;
        // A script type's initialiser: the script its definitions name.
        MethodInfo* scriptInit = nullptr;
    };
    // Reads a traits table, makes its Traits, builds its bindings and binds
    // the method traits' methods to it.
    Traits* parseTraits(const TypeSpec& spec);
    // The Traits a base or interface name denotes; 1014 when none does.
    Traits* resolveType(uint32_t multinameIndex);
    // The core's Class and Function types, from its first block.
    void findBuiltinTypes();
    // Gives the core the builtin types this block defines and the domain
    // the classes its scripts define, after a successful parse only: a
    // refused block leaves no type behind.
    void commitDefinitions();
    void applyExecPolicy(uint32_t metadataIndex, MethodInfo* method);
    uint32_t osrValue(uint32_t stringIndex);

    // Index readers: each refuses an index out of its table.
    uint32_t readMultinameIndex(); // 0 allowed
    uint32_t readQualifiedNameIndex(); // class and trait names (1032, 1033)
    uint32_t readNamespaceIndex(); // 0 allowed
    MethodInfo* readMethod(); // 1027, 1046
    [[noreturn]] void indexOutOfRange(uint32_t index, uint32_t count) const;

    TvmCore* m_core;
    std::vector<Traits*> m_instances;
    // The core's Object, Class and Function types, or those this block
    // defines when the core has none yet.
    Traits* m_objectType = nullptr;
    Traits* m_classType = nullptr;
    const Traits* m_functionType = nullptr;
    Toplevel* m_toplevel;
    Domain* m_domain;
    PoolObject* m_pool = nullptr;
    BlockReader m_reader;
    BlockBindings* m_bindings;
    int32_t m_apiVersion;
    // Per multiname: its kind byte, for the checks of names and type names.
    std::vector<uint8_t> m_multinameKinds;
    // Per multiname of kind typename: its parameter's index.
    std::vector<uint32_t> m_typeNameParameters;
    // The classes the scripts define: (trait name's multiname, class).
    std::vector<std::pair<uint32_t, uint32_t>> m_scriptClasses;
    // (multiname index, script initialiser) of every slot, const and method
    // trait of a script: the script definitions entered on success.
    std::vector<std::pair<uint32_t, MethodInfo*>> m_scriptDefinitions;
    // Per metadata entry: its name string.
    std::vector<String*> m_metadataNames;
    String* m_execPolicyName = nullptr;
    String* m_needsDxnsName = nullptr;
    String* m_osrKeyName = nullptr;
    // The last "OSR" value converted: its string index and number.
    uint32_t m_osrCacheIndex = 0;
    uint32_t m_osrCacheValue = 0;
};

} // namespace tvmplus
