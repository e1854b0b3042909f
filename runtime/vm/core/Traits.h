// runtime/vm/core/Traits.h
//
// Traits: the type description of one kind of script object (a class's
// instances, a class object, a script's global object, a catch scope, a
// method activation, a singleton, an instantiated type, an interface). It
// knows its base, its interfaces, its declarations in its pool, the native
// part of its instances and their slot layout, and answers the subtype
// question for every coercion and type test.
//
// Subtype test. Every class chain of up to eight levels is described by
// primarySupertypes: entry d is the ancestor at depth d (the root at 0), so
// "T <: U" for such a U is one load and compare at U's primaryPosition.
// Everything else (interfaces, classes at depth 8 and more) is secondary:
// searched in T's secondarySupertypes, a null-terminated list, behind a
// one-entry positive and a one-entry negative cache.
//
// Invariants:
//  1. primarySupertypes[primaryPosition] == this for a primary Traits;
//     entries beyond a Traits' depth are null.
//  2. Every entry of secondarySupertypes is a supertype. A secondary Traits
//     is never in its own list unless it is the list's first entry (a
//     subclass put it there when it came to share the list).
//  3. Each subtype cache holds the Traits it answered for, so a stale
//     answer is impossible; the last answer wins.
//  4. A Traits is resolved (kResolved) only after its whole chain and its
//     interfaces are; slots and methods of a resolved Traits never move.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/CountedRefs.h"

namespace VHgc {
class GC;
class GCWeakRef;
}

namespace tvmplus {

class MethodInfo;
class Multiname;
class MultinameHashtable;
class Namespace;
class PoolObject;
class ScopeTraitsChain;
class ScriptObject;
class SlotInitialValueVisitor;
class String;
class TextWriter;
class Toplevel;
class TraitsBindings;
class TraitsMetadata;
class TvmCore;

// Builtin type numbers carried by every Traits; 0 is none (any type).
enum BuiltinType : int32_t {
    kBuiltinAny = 0,
    kBuiltinArray = 1,
    kBuiltinBoolean = 2,
    kBuiltinClass = 3,
    kBuiltinDate = 4,
    kBuiltinError = 5,
    kBuiltinFunction = 6,
    kBuiltinInt = 7,
    kBuiltinMath = 8,
    kBuiltinMethodClosure = 9,
    kBuiltinNamespace = 10,
    kBuiltinNull = 11,
    kBuiltinNumber = 12,
    kBuiltinObject = 13,
    kBuiltinQName = 14,
    kBuiltinRegExp = 15,
    kBuiltinString = 16,
    kBuiltinUint = 17,
    kBuiltinVector = 18,
    kBuiltinVectorDouble = 19,
    kBuiltinVectorInt = 20,
    kBuiltinVectorAny = 21,
    kBuiltinVectorUint = 22,
    kBuiltinVoid = 23,
    kBuiltinXMLList = 24,
    kBuiltinXML = 25,
    kBuiltinNone = 26,
};

enum class TraitsKind : uint8_t {
    Instance = 0,
    Class = 1,
    Script = 2,
    Catch = 3,
    Activation = 4,
    Singleton = 5,
    Rt = 6,
    Interface = 7,
};

// ns as seen by code of another API version: the interned namespace of the
// same URI and kind at that version (private namespaces have no others).
Namespace* namespaceAtVersion(TvmCore* core, Namespace* ns, int32_t apiVersion);

class Traits : public VHgc::GCObject {
public:
    static constexpr uint32_t kPrimaryDepth = 8;
    static constexpr uint8_t kSecondary = 0xFF; // primaryPosition of a secondary Traits

    // Flag bits.
    static constexpr uint16_t kDynamic = 1 << 0;
    static constexpr uint16_t kResolved = 1 << 1;
    static constexpr uint16_t kFinal = 1 << 2;
    // Instances take any atom as a property key (set for the dictionary
    // class, inherited by its subclasses when their VTables resolve).
    static constexpr uint16_t kAtomKeys = 1 << 3;
    static constexpr uint16_t kSeparateTable = 1 << 4;
    // Set on an instance Traits whose native class restricts inheritance:
    // a subclass defined in another bytecode block cannot be instantiated.
    static constexpr uint16_t kRestrictedInheritance = 1 << 5;
    static constexpr uint16_t kOwnInterfaces = 1 << 6;
    // Whether some declared slot value differs from a zero-filled slot,
    // found on the first initialiser call (kSlotValuesKnown).
    static constexpr uint16_t kSlotValuesKnown = 1 << 7;
    static constexpr uint16_t kHasSlotValues = 1 << 8;
    // Set on a class Traits whose library gives it a native class: its
    // class object installs its own instance-creation hook, so calling the
    // class is not known to be a plain coercion.
    static constexpr uint16_t kNativeClass = 1 << 9;

    // A collected Traits with its supertypes built. interfaces lists the
    // interfaces this Traits declares (count of them); when null, those of
    // an instance or interface record are read from the record and
    // resolved in the pool. The secondary list gathers them with every
    // interface they extend.
    static Traits* newTraits(VHgc::GC* gc, PoolObject* pool, Traits* base, uint16_t sizeofInstance,
        uint16_t offsetofSlots, const uint8_t* traitsPosition, TraitsKind kind,
        Traits* const* interfaces = nullptr, uint32_t interfaceCount = 0);
    // An empty null-terminated list with room for count entries.
    static Traits** newTraitsList(VHgc::GC* gc, uint64_t count);
    // The Traits of a catch scope: one variable slot, named name in ns,
    // whose type is the exception type named at traitsPosition (a
    // multiname index). Its bindings are built at once and it is resolved.
    static Traits* newCatchTraits(
        Toplevel* toplevel, PoolObject* pool, const uint8_t* traitsPosition, String* name, Namespace* ns);
    // A run-time instantiation of templ (a typed vector of typeArgument):
    // templ's pool, native part and dynamic flag, under the given name.
    static Traits* newParameterizedTraits(
        Traits* templ, String* name, Namespace* ns, Traits* base, Traits* typeArgument);

    // A stand-in for code that needs only a builtin type and a class chain
    // (tests of the atom operations, for instance): an instance Traits with
    // no pool. Chains deeper than the primary depth need newTraits.
    Traits(BuiltinType builtinType, const Traits* base);

    // --- Identity -------------------------------------------------------------
    TvmCore* core() const { return m_core; }
    Traits* base() const { return m_base; }
    PoolObject* pool() const { return m_pool; }
    // For a run-time instantiated type: its type argument.
    Traits* typeParameter() const { return m_typeParameter; }
    TraitsKind kind() const { return m_kind; }
    BuiltinType builtinType() const { return BuiltinType(m_builtinType); }
    void setBuiltinType(BuiltinType type) { m_builtinType = uint8_t(type); }
    bool isInterface() const { return m_kind == TraitsKind::Interface; }
    uint16_t flags() const { return m_flags; }
    bool hasFlag(uint16_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(uint16_t flag) { m_flags = uint16_t(m_flags | flag); }
    void clearFlag(uint16_t flag) { m_flags = uint16_t(m_flags & ~flag); }

    // --- Declaration (set by the parser) ---------------------------------------
    Namespace* ns() const { return m_ns; }
    String* name() const { return m_name; }
    Namespace* protectedNamespace() const { return m_protectedNamespace; }
    void setNames(Namespace* ns, String* name, Namespace* protectedNamespace);
    const uint8_t* traitsPosition() const { return m_traitsPosition; }
    uint16_t sizeofInstance() const { return m_sizeofInstance; }
    uintptr_t slotPointerMap() const { return m_slotPointerMap; }

    // For class traits: the Traits of the class's instances.
    Traits* instanceTraits() const { return m_instanceTraits; }
    void setInstanceTraits(Traits* t) { storePointer(&m_instanceTraits, t); }
    // The scope types the class was defined in, recorded once known.
    const ScopeTraitsChain* declaringScope() const { return m_declaringScope; }
    void setDeclaringScope(const ScopeTraitsChain* chain) { storePointer(&m_declaringScope, chain); }
    uint16_t offsetofSlots() const { return m_offsetofSlots; }

    // --- Bindings --------------------------------------------------------------------
    // The current bindings, built now (with layout once resolved) when there
    // are none.
    TraitsBindings* getTraitsBindings();
    // The same, with errors in the declarations raised through toplevel.
    TraitsBindings* getTraitsBindingsFor(Toplevel* toplevel);
    // Builds new bindings from the declarations. With a toplevel, malformed
    // or illegal declarations raise VerifyErrors; without one they are
    // passed over and the bytes are trusted to have been verified.
    TraitsBindings* buildTraitsBindings(Toplevel* toplevel, bool withLayout);
    // Forgets the current bindings (a collection does this to unused ones).
    void dropBindings();
    // The bindings if they are still alive, without building any.
    TraitsBindings* currentBindings() const;
    uint8_t bindingsSizeLog2() const { return m_bindingsSizeLog2; }
    // The static type reading binding b yields: the slot's type for
    // variable and constant slots, the getter's declared return type for a
    // getter (with or without setter); none (the any type) otherwise.
    Traits* bindingType(uint64_t b);

    // The metadata positions of the declarations, from the weak reference
    // or built now.
    TraitsMetadata* getTraitsMetadata();
    TraitsMetadata* buildTraitsMetadata();
    // Where the class-level metadata of the declaration lies (set by the
    // parser).
    void setMetadataPosition(const uint8_t* position) { m_metadataPosition = position; }

    // --- Initialiser ---------------------------------------------------------------------
    // The instance constructor, class or script initialiser, or the
    // synthetic slot initialiser made at resolution.
    MethodInfo* init() const { return m_init; }
    void setInit(MethodInfo* init);
    // Before compiled code runs methods of this Traits: each activation
    // Traits of the initialiser and of the methods declared here that has
    // no initialiser gets the compiled one the block's activation table
    // names for its method.
    void initActivations(TvmCore* core);
    // Calls visitor with (value, slot index, declared type) for each slot
    // and constant this level declares whose initial value differs from a
    // zero-filled slot. bindings: this Traits' bindings.
    void visitSlotInitialValues(
        SlotInitialValueVisitor& visitor, Toplevel* toplevel, TraitsBindings* bindings);
    // Stores the declared slot values that differ from a zero-filled slot
    // into object, an instance of this Traits whose initialiser is about
    // to run (every initialiser does this before its body). The first
    // call walks the declarations; a walk that raised nothing is kept as a
    // list of (slot, value) pairs that later objects take their values
    // from.
    void storeSlotInitialValues(ScriptObject* object, Toplevel* toplevel);

    // --- Resolution and layout -------------------------------------------------------
    bool isResolved() const { return hasFlag(kResolved); }
    // Resolves, once, the unresolved supertypes (supertypes first) and then
    // this Traits: full bindings and layout, sizes, dynamic table, pointer map.
    void resolveWithBases(Toplevel* toplevel);
    uint32_t totalSize() const { return m_totalSize; }
    uint32_t hashTableOffset() const { return m_hashTableOffset; }
    // Whether 4-byte word k of the slot area after the native part starts a
    // traced slot, and whether any does.
    bool slotWordIsTraced(uint32_t k) const;
    // Inline: the marker asks it of every instance it traces, and most
    // classes (plain Objects, Arrays) have no traced slot.
    bool hasTracedSlots() const
    {
        if (m_slotPointerMap & 1)
            return (m_slotPointerMap >> 1) & 1;
        return (reinterpret_cast<const uint64_t*>(m_slotPointerMap)[0] >> 1) & 1;
    }

    // --- Instances ------------------------------------------------------------------
    // Traces the slots of an instance that hold references: each flagged
    // word of the slot area (up to the dynamic table or the end) is read as
    // an 8-byte value and traced unless it is an integer, a boolean or
    // undefined.
    void traceSlots(VHgc::GC* gc, const void* object) const;
    // Releases what the slots hold, destroys the inline dynamic table and
    // clears the instance after its first headerSize bytes up to that table
    // (or its end). Inline: the classes that die most (plain Objects,
    // Arrays) have no traced slot, and a reap destroys them by the
    // thousand.
    void destroyInstance(void* object, size_t headerSize) const
    {
        releaseInstance(object);
        auto* base = static_cast<uint8_t*>(object);
        const uint32_t end = m_hashTableOffset ? m_hashTableOffset : m_totalSize;
        if (end > headerSize)
            std::memset(base + headerSize, 0, end - headerSize);
    }
    // destroyInstance without the clearing, for an instance whose memory
    // the collector clears as it takes it back, right after the destructor
    // (a reap's free, an explicit free): clearing it here too would write
    // every word twice.
    void releaseInstance(void* object) const
    {
        auto* base = static_cast<uint8_t*>(object);
        if (hasTracedSlots())
            releaseTracedSlots(base);
        if (m_hashTableOffset)
            reinterpret_cast<AtomHashtable*>(base + m_hashTableOffset)->destroy();
    }

    // --- Text ---------------------------------------------------------------------------
    // The qualified name, or "Traits@" and the address without a name.
    void printName(TextWriter& writer) const;
    // "namespace::name, type:kind,domain:domain", the domain as "@" and the
    // address of the pool's domain in 16 hexadecimal digits.
    void print(TextWriter& writer) const;
    // The first index i (1 <= i < the pool's namespace count) of a pool
    // namespace equal to this Traits' namespace, or -1.
    int32_t namespaceIndexInPool() const;
    // "uri::name" (just the name in the unnamed public namespace) without a
    // trailing "$", made once and kept.
    String* qualifiedName();
    // The same text, made without allocating on the collector (for those
    // that ask while it may not allocate, such as its own hooks).
    std::string qualifiedNameText() const;

    // --- Subtypes ---------------------------------------------------------------
    bool isPrimary() const { return m_primaryPosition != kSecondary; }
    uint8_t primaryPosition() const { return m_primaryPosition; }
    Traits* primarySupertype(uint32_t depth) const { return m_primarySupertypes[depth]; }
    Traits* const* secondarySupertypes() const { return m_secondarySupertypes; }

    // Whether this Traits is other or a subtype of it. Null other (the any
    // type) takes everything.
    bool isSubtype(const Traits* other) const
    {
        if (!other)
            return true;
        if (other->isPrimary()) [[likely]]
            return m_primarySupertypes[other->m_primaryPosition] == other;
        return isSecondarySubtype(other);
    }
    // The search of the secondary list, behind the caches' checks.
    bool subtypeOf(const Traits* other) const;
    // Whether values of a and b share one machine representation: the same
    // Traits, both atoms (none, Object or void), or both object references
    // (neither a machine type).
    static bool representationsCompatible(const Traits* a, const Traits* b);
    // Representation-compatible and other is this Traits or one of its
    // bases (interfaces are not searched). A null this passes.
    static bool isAssignableAlongBaseChain(const Traits* self, const Traits* other);
    // Boolean, int, Number, Object, uint and void.
    bool isMachineType() const;

    // Test views of the caches.
    const Traits* positiveSubtypeCache() const { return m_positiveSubtypeCache; }
    const Traits* negativeSubtypeCache() const
    {
        return reinterpret_cast<const Traits*>(m_negativeSubtypeCache ^ kNegativeCacheFlip);
    }

private:
    // destroyInstance's release of the counted values of the traced slots.
    void releaseTracedSlots(const uint8_t* base) const;

    static constexpr uint64_t kNegativeCacheFlip = uint64_t(1) << 63;

    Traits(TvmCore* core, PoolObject* pool, Traits* base, uint16_t sizeofInstance, uint16_t offsetofSlots,
        const uint8_t* traitsPosition, TraitsKind kind);

    bool isSecondarySubtype(const Traits* other) const;
    void resolve(Toplevel* toplevel);
    void buildSlotPointerMap(TraitsBindings* bindings, uint32_t ownAreaSize);
    // Gives a Traits without initialiser an empty one when some slot has
    // a value to store.
    void ensureSlotInitializer(Toplevel* toplevel, TraitsBindings* bindings);
    // Where this level's trait records start, or null.
    const uint8_t* traitsTable() const;
    // The inherited binding a method, getter or setter declaration takes
    // over, after checking the override rules (0 when there is none or the
    // declaration is illegal; illegal ones raise with a toplevel).
    uint64_t checkOverride(TraitsBindings* baseBindings, const Multiname& name, uint8_t traitKind,
        bool hasOverride, Toplevel* toplevel) const;
    const Namespace* inheritedNamespace(const Namespace* ns) const;
    void addInterfaceBindings(TraitsBindings* bindings, Traits* iface);
    // The single slot of a catch scope's bindings.
    TraitsBindings* buildCatchBindings(Toplevel* toplevel, MultinameHashtable* table);
    // Last steps of every build: size hint, trace, weak reference, cache.
    TraitsBindings* finishBindings(TraitsBindings* bindings);
    // A pointer store into this Traits, through the write barrier when it
    // is a collected object.
    template <typename T> void storePointer(T* field, T value) const
    {
        if (m_collected)
            storeField(VHgc::GC::getGC(this), this, field, value);
        else
            *field = value;
    }
    void buildPrimarySupertypes();
    void readDeclaredInterfaces(std::vector<Traits*>& out) const;
    void buildSecondarySupertypes(VHgc::GC* gc, Traits* const* interfaces, uint32_t interfaceCount);
    // The base's list, first made to start with the base itself when the
    // base is secondary and not yet at its head.
    Traits** baseListForSharing(VHgc::GC* gc) const;

    TvmCore* m_core;
    Traits* m_base;
    Traits* m_typeParameter = nullptr;
    mutable const Traits* m_positiveSubtypeCache = nullptr;
    // The last Traits a list search refuted, stored with its top bit
    // inverted; only the top bit set means "none".
    mutable uint64_t m_negativeSubtypeCache = kNegativeCacheFlip;
    Traits* m_primarySupertypes[kPrimaryDepth] = {};
    Traits** m_secondarySupertypes;
    PoolObject* m_pool;
    Traits* m_instanceTraits = nullptr;
    Namespace* m_ns = nullptr;
    String* m_name = nullptr;
    Namespace* m_protectedNamespace = nullptr;
    MethodInfo* m_init = nullptr;
    const uint8_t* m_traitsPosition;
    // The declared slot values of one walk (storeSlotInitialValues):
    // word 0 the count, then a slot index and its value per pair. The
    // values are pool constants, which live as long as the pool. Null
    // until a walk with resolved bindings and a Toplevel has raised
    // nothing.
    const uint64_t* m_slotValues = nullptr;
    // Tagged word (bit 0 set, bits in the word) or a collected array of
    // 64-bit words; bit 1: some slot is traced; bit k + 2: slot word k.
    uintptr_t m_slotPointerMap = 1;
    // The current bindings, held weakly: only the core's recently-built
    // cache keeps them alive, and a collection may take them at any time.
    // Null before the first build.
    VHgc::GCWeakRef* m_bindingsRef = nullptr;
    VHgc::GCWeakRef* m_metadataRef = nullptr;
    const uint8_t* m_metadataPosition = nullptr;
    const ScopeTraitsChain* m_declaringScope = nullptr;
    String* m_qualifiedNameCache = nullptr;
    uint32_t m_hashTableOffset = 0;
    uint32_t m_totalSize = 0;
    uint16_t m_sizeofInstance;
    uint16_t m_offsetofSlots;
    uint8_t m_builtinType = kBuiltinNone;
    TraitsKind m_kind;
    uint8_t m_bindingsSizeLog2 = 0;
    uint8_t m_primaryPosition = 0;
    // Made by newTraits in collected memory (stand-ins live elsewhere):
    // stores into this Traits then go through the write barrier.
    bool m_collected = false;
    uint16_t m_flags = 0;
};

} // namespace tvmplus
