// runtime/vm/core/ScriptObject.h
//
// ScriptObject: the base of every object script code can see. It ties an
// instance to its VTable (its Traits and Toplevel), to its prototype (the
// delegate), to the slots its Traits lays out after the native part, and,
// for dynamic classes, to a table of dynamic properties. Its virtual
// operations are the object protocol every native class overrides.
//
// Layout (a plain object's native part is exactly these 32 bytes):
//   [0, 16)   collected-object header: dispatch table, reference count
//   [16, 24)  the VTable
//   [24, 32)  the delegate: a counted reference
//   then      native fields of subclasses, up to the Traits' sizeofInstance
//   then      the declared slots (32-bit, then references, then doubles)
//   at the Traits' hashTableOffset, for a dynamic Traits: the inline table
//             (an AtomHashtable, 16 bytes), or with the separate-table flag
//             a reference to a HeapHashtable.
//
// Dynamic keys are atoms: a canonical decimal index below 2^28 ("5", not
// "05") is the int atom of its value, any other name its interned string.
//
// Invariants:
//  1. The vtable word is set once, by the constructor, and never changes.
//  2. The dynamic table is created on first use (or by the constructor when
//     it is given a capacity); sealed objects never have one.
//  3. Every property error is raised through the Toplevel of the VTable.
#pragma once

#include <cstdint>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/ArrayIndexParse.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/AtomSlotView.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

class ArrayObject;
class AtomHashtable;
class HeapHashtable;
class MethodClosure;
class MethodEnv;
class Multiname;
class ScopeChain;
class String;
class TextWriter;
class Toplevel;
class Traits;
class TvmCore;
class VTable;

// Whether a property name is a plain public one: not an attribute, no
// run-time name, a name, and a public namespace (or a set holding one).
bool isPublicPropertyName(const Multiname* name);

// Receives each buffer an object allocated apart from itself.
class OwnedBufferVisitor {
public:
    virtual void visit(const void* buffer, size_t bytes) = 0;

protected:
    ~OwnedBufferVisitor() = default;
};

class ScriptObject : public CountedObject {
public:
    // Collector flags of script objects: counted, finalized, exactly traced.
    static constexpr uint32_t kObjectFlags = kCountedObjectFlags | VHgc::AllocTraced;
    // Capacity of a dynamic table made on demand.
    static constexpr uint32_t kDefaultTableCapacity = 2;
    // The capacity a table made for `members` keys starts at, or 0 when the
    // default serves (or no table could hold them: growth reports that).
    static constexpr uint32_t reservedTableCapacity(uint32_t members)
    {
        const uint64_t hint = AtomSlotView::capacityHintForMembers(members);
        return hint > kDefaultTableCapacity && hint <= AtomSlotView::kMaxInitialCapacity ? uint32_t(hint) : 0;
    }

    // A plain object of vtable's class, sized by its Traits' totalSize.
    static ScriptObject* create(VTable* vtable, ScriptObject* delegate, uint32_t capacity = 0);

    // Inline: every object made goes through here, most of them from a
    // builder making thousands (JSON.parse, decoders, Array literals).
    ScriptObject(VTable* vtable, ScriptObject* delegate, uint32_t capacity = 0);

    // Sizes the dynamic table of an object that has none yet for `members`
    // keys, so that a builder which knows the count (a parsed object, a
    // decoded record) adds them without growing the table from the minimum.
    // Only a hint: sealed objects and objects with a table are left alone,
    // the table still grows past the hint, and a count no table could hold
    // is ignored here (growth reports it as it always has). Callers bound
    // the count by their input.
    void reserveDynamicMembers(uint32_t members);
    // The inline table of a dynamic object whose table is not separate,
    // made now when there is none, as reserveDynamicMembers(members) then
    // getTable() would make it; null for any other object.
    AtomHashtable* inlineTableForMembers(uint32_t members);
    // The offset of the inline table of objects of traits (dynamic, the
    // table not separate), else 0; and inlineTableForMembers of an object
    // whose Traits give that offset. A builder making many objects of one
    // class asks the Traits once.
    static uint32_t inlineTableOffset(const Traits* traits);
    AtomHashtable* inlineTableAt(uint32_t offset, uint32_t members);
    // A stand-in known only by its Traits, for code that needs no VTable
    // (the atom conversions' tests): no toplevel, no slots, no table.
    explicit ScriptObject(const Traits* traits);

    // --- Identity -------------------------------------------------------------

    VTable* vtable() const { return (m_vtableWord & 1) ? nullptr : reinterpret_cast<VTable*>(m_vtableWord); }
    const Traits* traits() const;
    Traits* mutableTraits() const { return const_cast<Traits*>(traits()); }
    Toplevel* toplevel() const;
    TvmCore* core() const;
    ScriptObject* getDelegate() const { return m_delegate; }
    void setDelegate(ScriptObject* delegate);
    bool isDynamic() const;

    // --- The object protocol (table order) ---------------------------------

    ~ScriptObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    virtual Atom toAtom() const { return pointerToAtom(this, kObjectKind); }
    virtual uint64_t memorySize() const;
    virtual void visitOwnedBuffers(OwnedBufferVisitor& visitor) const;
    virtual Atom getDescendants(const Multiname* name);
    // argv[0] is the receiver; argc counts the arguments after it.
    virtual Atom callProperty(const Multiname* name, int32_t argc, Atom* argv);
    virtual Atom getAtomProperty(Atom name);
    virtual void setAtomProperty(Atom name, Atom value);
    virtual bool deleteAtomProperty(Atom name);
    virtual bool hasAtomProperty(Atom name);
    virtual bool getPropertyIsEnumerable(Atom name);
    virtual void setPropertyIsEnumerable(Atom name, bool enumerable);
    virtual Atom getMultinameProperty(const Multiname* name);
    virtual void setMultinameProperty(const Multiname* name, Atom value);
    virtual bool deleteMultinameProperty(const Multiname* name);
    virtual bool hasMultinameProperty(const Multiname* name);
    virtual Atom getUintProperty(uint32_t index);
    virtual void setUintProperty(uint32_t index, Atom value);
    virtual bool deleteUintProperty(uint32_t index);
    virtual bool hasUintProperty(uint32_t index);
    // ToPrimitive without a hint: valueOf, else toString.
    virtual Atom defaultValue();
    // ToString of the object: toString, else valueOf.
    virtual String* defaultStringValue();
    virtual Atom call(int32_t argc, Atom* argv);
    virtual Atom construct(int32_t argc, Atom* argv);
    virtual Atom nextName(int32_t index);
    virtual Atom nextValue(int32_t index);
    virtual int32_t nextNameIndex(int32_t index);
    virtual Atom applyTypeArgs(int32_t argc, Atom* argv);
    virtual MethodClosure* asMethodClosure() { return nullptr; }
    virtual String* formatObjectString();
    virtual ScopeChain* functionScopeHook() { return nullptr; }
    virtual ArrayObject* asArray() { return nullptr; }
    virtual uint32_t getLengthProperty();
    virtual void setLengthProperty(uint32_t length);
    virtual ScriptObject* asCallable() { return nullptr; }
    virtual void writeDebugName(TextWriter& writer) const;
    virtual MethodEnv* functionEnvHook() { return nullptr; }
    // The value under key in this object's own dynamic table (key already
    // canonical); false when absent or when the object has no table.
    virtual bool getOwnDynamicProperty(Atom key, Atom& value);

    // getMultinameProperty and setMultinameProperty as this class's own
    // protocol does them, with no virtual call between the steps: only for
    // an object whose class is exactly ScriptObject (hasExactType), which
    // overrides none of them. The by-name read and store of a plain or
    // script-declared dynamic object.
    Atom getMultinamePropertyDirect(const Multiname* name);
    void setMultinamePropertyDirect(const Multiname* name, Atom value);

    // --- Indexed access by int and Number (ScriptObjectIndexed.cpp) ---------
    // A non-negative int, or a Number equal to its ToUint32, is an index
    // (the uint operations); any other value names the property of its
    // decimal text.

    Atom getIntProperty(int32_t index);
    void setIntProperty(int32_t index, Atom value);
    Atom getDoubleProperty(double index);
    void setDoubleProperty(double index, Atom value);

    // --- Slots -----------------------------------------------------------------

    Atom getSlotAtom(uint32_t index);
    ScriptObject* getSlotObject(uint32_t index);
    // Converts value to the slot's declared type and stores it; TypeError
    // 1034 when it cannot be.
    void coerceAndSetSlot(uint32_t index, Atom value);
    // The same by the slot's layout word (SlotLayout.h) and declared type,
    // for a caller that took both from this object's own Traits and keys
    // what it keeps by them (an inline cache): the two above find them in
    // the Traits' weakly held bindings on every call.
    static uint32_t slotLayoutWord(const Traits* traits, uint32_t index, Traits** type);
    Atom getSlotAtomAt(uint32_t offsetAndKind);
    void coerceAndSetSlotAt(uint32_t offsetAndKind, Traits* type, Atom value);
    void* slotStorage(uint32_t offsetAndKind) { return slotAddress(offsetAndKind); }

    // --- The dynamic table -------------------------------------------------

    // The table, made now (capacity 2) when there is none; null for a
    // sealed object.
    AtomHashtable* getTable();
    // False only when the dynamic table certainly holds no pair: none was
    // made, or it never held one. Asks without making a table, so a
    // reader can skip an empty enumeration instead of making one.
    bool mayHaveDynamicPairs() const;
    // The key of a name: its int atom for a canonical index below 2^28,
    // an object itself in a separate (dictionary-like) table, else its
    // interned string. With intern false, a string that was never interned
    // (so can be no key) answers 0. Inline for an interned string, the
    // name of nearly every access: it needs no look-up.
    Atom canonicalKey(Atom name, bool intern)
    {
        if (atomIsString(name) && !atomIsNull(name)) {
            String* s = String::fromAtom(name);
            if (s->isInterned()) [[likely]]
                return keyOfInternedString(s);
        }
        return canonicalKeyOfOther(name, intern);
    }
    // The key of an interned string name in a table that is not separate:
    // its int atom for a canonical index below 2^28, else itself. Inline:
    // builders ask it per member, and most names already know they are no
    // index.
    static Atom keyOfInternedString(String* interned)
    {
        if (interned->flags() & String::kNotIntAtomFlag) [[likely]]
            return interned->toAtom();
        const Atom index = interned->toIntAtom();
        return index ? index : interned->toAtom();
    }

    // ReferenceError 1056 for the name on this object.
    [[noreturn]] void throwCantCreate(Atom name);

protected:
    // canonicalKey of any name but an interned string.
    Atom canonicalKeyOfOther(Atom name, bool intern);
    // The HeapHashtable of a separate-table Traits, made when asked.
    HeapHashtable* separateTable(bool create);

private:
    // The decimal text of an index, interned (or only found when intern is
    // false; null when it was never interned).
    String* indexName(uint32_t index, bool intern);
    void* slotAddress(uint32_t offsetAndKind)
    {
        return reinterpret_cast<uint8_t*>(this) + (offsetAndKind >> 4 << 2);
    }
    // Undefined, or ReferenceError 1069 on a sealed object.
    Atom searchDelegates(ScriptObject* start, Atom key, Atom name);
    bool hasSeparateTable() const;
    void initTable(uint32_t capacity);
    // initTable for a caller that holds this object's Traits (dynamic:
    // a table offset) and collector already.
    void initTableWith(const Traits* traits, VHgc::GC* collector, uint32_t capacity);
    // The constructor's table of a given capacity (dynamic objects only).
    void initTableOfNew(uint32_t capacity);
    void storeSlotReference(void* field, CountedObject* value);
    // coerceAndSetSlotAt's work, inline into it and coerceAndSetSlot
    // (ScriptObjectSlots.cpp only).
    void coerceAndSetSlotInline(uint32_t offsetAndKind, Traits* type, Atom value);
    // coerceAndSetSlotAt's kinds other than an atom's and an integer's,
    // apart so that the common two stay a short leaf.
    void coerceAndSetSlotSlow(uint32_t offsetAndKind, Traits* type, Atom value);
    // The destructor's part inside a sweep.
    void releaseSlotsOfDying(const Traits* traits);

    uintptr_t m_vtableWord; // VTable*, or a stand-in's Traits* | 1
    ScriptObject* m_delegate = nullptr; // counted
};

// The memory listener hears of the object with its VTable as its type
// record: the class's record, which names its Traits.
inline ScriptObject::ScriptObject(VTable* vtable, ScriptObject* delegate, uint32_t capacity)
    : CountedObject(reinterpret_cast<uintptr_t>(vtable))
    , m_vtableWord(reinterpret_cast<uintptr_t>(vtable))
{
    // The counted store of setDelegate, as the first store into a new
    // object (nothing allocates between the allocation and here).
    initCountedField(&m_delegate, delegate);
    if (capacity != 0) [[unlikely]]
        initTableOfNew(capacity);
}

} // namespace tvmplus
