// runtime/vm/core/ScriptObject.cpp: construction, destruction, tracing and
// the dynamic-property protocol of the script object base.
#include "runtime/vm/core/ScriptObject.h"

#include <cstdlib>
#include <cstring>

#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

static_assert(sizeof(ScriptObject) == 32, "a plain object's native part is four words");

namespace {

// Inline into the by-name get and set below: each dynamic access by name
// asks it once.
[[gnu::always_inline]] inline bool publicPropertyName(const Multiname* name)
{
    if (name->isAttribute() || name->isRuntimeName() || !name->name())
        return false;
    if (NamespaceSet* set = name->namespaceSet())
        return set->containsUnnamedPublic();
    const Namespace* ns = name->singleNamespace();
    return ns && ns->isUnnamedPublic();
}

// The inline table the direct by-name get and set below use: an object's
// own, already made, for a public interned name known to be no index (its
// own key); null when the property protocol must decide.
[[gnu::always_inline]] inline AtomHashtable* directTable(ScriptObject* object, const Multiname* name)
{
    const Traits* t = object->traits();
    const uint32_t offset = t ? t->hashTableOffset() : 0;
    if (offset == 0 || t->hasFlag(Traits::kSeparateTable) || !publicPropertyName(name)) [[unlikely]]
        return nullptr;
    const String* s = name->name();
    auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uint8_t*>(object) + offset);
    if (!s->isInterned() || !(s->flags() & String::kNotIntAtomFlag) || !table->isInitialized()) [[unlikely]]
        return nullptr;
    return table;
}

} // namespace

bool isPublicPropertyName(const Multiname* name)
{
    return publicPropertyName(name);
}

// --- Construction and destruction ----------------------------------------------------

// Builders make thousands of these: flattened, and the Traits read once
// here for the size, the collector and the table, instead of again in each
// step of the constructor's table path.
[[gnu::flatten]] ScriptObject* ScriptObject::create(VTable* vtable, ScriptObject* delegate, uint32_t capacity)
{
    const Traits* t = vtable->traits();
    const uint32_t size = t->totalSize();
    const size_t extra = size > sizeof(ScriptObject) ? size - sizeof(ScriptObject) : 0;
    VHgc::GC* gc = t->core()->gc();
    auto* object = new (gc, kObjectFlags, extra) ScriptObject(vtable, delegate);
    if (capacity != 0 && t->hashTableOffset() != 0)
        object->initTableWith(t, gc, capacity);
    return object;
}

void ScriptObject::initTableOfNew(uint32_t capacity)
{
    if (isDynamic())
        initTable(capacity);
}

ScriptObject::ScriptObject(const Traits* traits)
    : m_vtableWord(reinterpret_cast<uintptr_t>(traits) | 1)
{
}

ScriptObject::~ScriptObject()
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    // Outside a sweep and the collector's teardown every referent lives
    // (the reference kept it out of every reap), so what the instance and
    // the delegate field hold is released; the test is made once for both.
    const bool referentsLive = !gc->isSweeping() && !gc->isDestroying();
    // Once the core has gone (the collector's own teardown), the VTable and
    // Traits may have been finalized before this object: neither is read.
    const Traits* t = TvmCore::fromGC(gc) ? traits() : nullptr;
    if (t && vtable() && t->core()) {
        if (t->hashTableOffset() != 0 && t->hasFlag(Traits::kSeparateTable)) {
            // The field holds a table object, not an inline table: the
            // instance clearing below must not read it as one. The table
            // object is collected on its own.
            auto** field
                = reinterpret_cast<HeapHashtable**>(reinterpret_cast<uint8_t*>(this) + t->hashTableOffset());
            *field = nullptr;
        }
        // Outside a sweep the object is freed right after its destructor
        // (a reap, an explicit free), and the free clears the instance.
        if (referentsLive)
            t->releaseInstance(this);
        else
            releaseSlotsOfDying(t);
    }
    if (referentsLive)
        releaseCountedField(&m_delegate);
    else
        releaseFieldOfDying(this, &m_delegate);
}

void ScriptObject::releaseSlotsOfDying(const Traits* t)
{
    // In a sweep the referents that die with this object may be destroyed
    // already: only marked ones are released. The inline table's array is
    // reclaimed by the same sweep, so it is left alone; the counts it held
    // on survivors stay high, which delays their reap but never frees a
    // live object.
    auto* base = reinterpret_cast<uint8_t*>(this);
    const uint32_t end = t->hashTableOffset() ? t->hashTableOffset() : t->totalSize();
    if (t->hasTracedSlots()) {
        for (uint32_t offset = t->sizeofInstance(); offset + 8 <= end; offset += 4) {
            if (!t->slotWordIsTraced((offset - t->sizeofInstance()) / 4))
                continue;
            uint64_t value;
            std::memcpy(&value, base + offset, sizeof value);
            // Reference slots (tag 0) and counted atoms (tags 1-3).
            if ((value & 7) <= kNamespaceKind && value >= 8) {
                auto* referent = reinterpret_cast<CountedObject*>(uintptr_t(value & ~uint64_t(7)));
                if (destructorMayRelease(this, referent))
                    referent->decrementRef();
            }
        }
    }
    const uint32_t clearEnd = t->hashTableOffset() ? t->hashTableOffset() + 16 : t->totalSize();
    if (clearEnd > sizeof(ScriptObject))
        std::memset(base + sizeof(ScriptObject), 0, clearEnd - sizeof(ScriptObject));
}

bool ScriptObject::gcTrace(VHgc::GC* gc, size_t)
{
    // The Traits is read once, and the slot walk is called only when some
    // slot holds a reference: with a VTable, traits() is its Traits, so the
    // table test is hasSeparateTable's without its second look-up.
    if (VTable* v = vtable()) {
        gc->traceObjectPointer(v);
        const Traits* t = v->traits();
        if (t->hasTracedSlots())
            t->traceSlots(gc, this);
        if (const uint32_t offset = t->hashTableOffset()) {
            const uint8_t* field = reinterpret_cast<const uint8_t*>(this) + offset;
            if (t->hasFlag(Traits::kSeparateTable))
                gc->traceObjectPointer(*reinterpret_cast<HeapHashtable* const*>(field));
            else
                gc->traceObjectPointer(reinterpret_cast<const AtomHashtable*>(field)->array());
        }
    }
    gc->traceObjectPointer(m_delegate);
    return false;
}

// --- Identity ------------------------------------------------------------------------------

const Traits* ScriptObject::traits() const
{
    if (m_vtableWord & 1) [[unlikely]]
        return reinterpret_cast<const Traits*>(m_vtableWord - 1);
    return reinterpret_cast<VTable*>(m_vtableWord)->traits();
}

Toplevel* ScriptObject::toplevel() const
{
    VTable* v = vtable();
    return v ? v->toplevel() : nullptr;
}

TvmCore* ScriptObject::core() const
{
    return TvmCore::fromGC(gc());
}

void ScriptObject::setDelegate(ScriptObject* delegate)
{
    storeCountedField(gc(), this, &m_delegate, delegate);
}

bool ScriptObject::isDynamic() const
{
    const Traits* t = traits();
    return t && t->hashTableOffset() != 0;
}

bool ScriptObject::hasSeparateTable() const
{
    const Traits* t = traits();
    return t && t->hashTableOffset() != 0 && t->hasFlag(Traits::kSeparateTable);
}

// --- The dynamic table ------------------------------------------------------------------

void ScriptObject::initTable(uint32_t capacity)
{
    initTableWith(traits(), gc(), capacity);
}

void ScriptObject::initTableWith(const Traits* t, VHgc::GC* collector, uint32_t capacity)
{
    uint8_t* field = reinterpret_cast<uint8_t*>(this) + t->hashTableOffset();
    if (t->hasFlag(Traits::kSeparateTable)) {
        // Dictionary-like classes: keys are kept as given, so no
        // do-not-enumerate mark.
        HeapHashtable* table = HeapHashtable::create(collector, capacity);
        storeField(collector, this, reinterpret_cast<HeapHashtable**>(field), table);
    } else {
        reinterpret_cast<AtomHashtable*>(field)->init(collector, capacity, true);
    }
    // The allocation observer hears of owned buffers once the sampler
    // exists; memorySize and visitOwnedBuffers already report the table.
}

void ScriptObject::reserveDynamicMembers(uint32_t members)
{
    const Traits* t = traits();
    if (!t || t->hashTableOffset() == 0)
        return;
    const uint32_t capacity = reservedTableCapacity(members);
    if (!capacity)
        return;
    uint8_t* field = reinterpret_cast<uint8_t*>(this) + t->hashTableOffset();
    const bool made = t->hasFlag(Traits::kSeparateTable)
        ? *reinterpret_cast<HeapHashtable**>(field) != nullptr
        : reinterpret_cast<AtomHashtable*>(field)->isInitialized();
    if (!made)
        initTable(capacity);
}

AtomHashtable* ScriptObject::inlineTableForMembers(uint32_t members)
{
    const uint32_t offset = inlineTableOffset(traits());
    return offset ? inlineTableAt(offset, members) : nullptr;
}

uint32_t ScriptObject::inlineTableOffset(const Traits* t)
{
    if (!t || t->hashTableOffset() == 0 || t->hasFlag(Traits::kSeparateTable))
        return 0;
    return t->hashTableOffset();
}

AtomHashtable* ScriptObject::inlineTableAt(uint32_t offset, uint32_t members)
{
    auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uint8_t*>(this) + offset);
    if (!table->isInitialized()) {
        const uint32_t capacity = reservedTableCapacity(members);
        table->init(gc(), capacity ? capacity : kDefaultTableCapacity, true);
    }
    return table;
}

HeapHashtable* ScriptObject::separateTable(bool create)
{
    if (!hasSeparateTable())
        return nullptr;
    auto** field
        = reinterpret_cast<HeapHashtable**>(reinterpret_cast<uint8_t*>(this) + traits()->hashTableOffset());
    if (!*field && create)
        initTable(kDefaultTableCapacity);
    return *field;
}

AtomHashtable* ScriptObject::getTable()
{
    if (!isDynamic())
        return nullptr;
    if (HeapHashtable* separate = separateTable(true))
        return &separate->table();
    auto* table
        = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uint8_t*>(this) + traits()->hashTableOffset());
    if (!table->isInitialized())
        initTable(kDefaultTableCapacity);
    return table;
}

bool ScriptObject::mayHaveDynamicPairs() const
{
    const Traits* t = traits();
    if (!t || t->hashTableOffset() == 0)
        return false;
    const uint8_t* field = reinterpret_cast<const uint8_t*>(this) + t->hashTableOffset();
    if (t->hasFlag(Traits::kSeparateTable))
        return *reinterpret_cast<HeapHashtable* const*>(field) != nullptr;
    // The count covers removed pairs too until the table is rebuilt: zero
    // means no pair was ever added.
    const auto* table = reinterpret_cast<const AtomHashtable*>(field);
    return table->isInitialized() && table->count() != 0;
}

Atom ScriptObject::canonicalKeyOfOther(Atom name, bool intern)
{
    // Dictionary-like objects key by the object itself.
    if (atomIsObject(name) && hasSeparateTable())
        return name;
    if (atomIsInt(name)) {
        const int64_t v = atomIntValue(name);
        if (v >= 0 && v < int64_t(kIntKeyLimit))
            return name;
    }
    String* s = nullptr;
    if (atomIsString(name) && !atomIsNull(name)) {
        s = String::fromAtom(name);
        if (!s->isInterned()) {
            if (!intern) {
                // Only its interned twin can be a key.
                s = core()->stringTable().find(s->view());
                if (!s)
                    return 0;
            } else {
                s = core()->internString(s);
            }
        }
    } else {
        s = core()->internAtomString(name);
    }
    return keyOfInternedString(s);
}

bool ScriptObject::getOwnDynamicProperty(Atom key, Atom& value)
{
    // Every read of a dynamic name on a plain object comes here, for each
    // object of the delegate chain: the Traits are read once.
    const Traits* t = traits();
    const uint32_t offset = t ? t->hashTableOffset() : 0;
    if (offset == 0)
        return false;
    uint8_t* field = reinterpret_cast<uint8_t*>(this) + offset;
    if (t->hasFlag(Traits::kSeparateTable)) {
        HeapHashtable* separate = *reinterpret_cast<HeapHashtable**>(field);
        if (!separate || !separate->contains(key))
            return false;
        value = separate->get(key);
        return true;
    }
    auto* table = reinterpret_cast<AtomHashtable*>(field);
    if (!table->isInitialized())
        return false;
    const AtomSlotView v = table->view();
    const uint32_t pos = v.find(key);
    if (!v.isLiveAt(pos) || (v.keyAt(pos) & v.keyMask()) != (key & v.keyMask()))
        return false;
    value = v.valueAt(pos);
    return true;
}

Atom ScriptObject::searchDelegates(ScriptObject* start, Atom key, Atom name)
{
    for (ScriptObject* o = start; o; o = o->m_delegate) {
        Atom value;
        if (o->getOwnDynamicProperty(key, value)) // false for a sealed object
            return value;
    }
    if (isDynamic())
        return kUndefinedAtom;
    Toplevel* t = toplevel();
    t->throwReferenceError(1069, core()->internAtomString(name), traits());
}

Atom ScriptObject::getAtomProperty(Atom name)
{
    const Atom key = canonicalKey(name, false);
    if (key == 0) {
        // A name never interned is no key anywhere on the chain.
        return searchDelegates(nullptr, 0, name);
    }
    return searchDelegates(isDynamic() ? this : m_delegate, key, name);
}

void ScriptObject::setAtomProperty(Atom name, Atom value)
{
    const Traits* t = traits();
    const uint32_t offset = t ? t->hashTableOffset() : 0;
    if (offset == 0)
        throwCantCreate(name);
    const Atom key = canonicalKey(name, true);
    uint8_t* field = reinterpret_cast<uint8_t*>(this) + offset;
    if (t->hasFlag(Traits::kSeparateTable)) {
        separateTable(true)->add(key, value, toplevel());
        return;
    }
    auto* table = reinterpret_cast<AtomHashtable*>(field);
    if (!table->isInitialized())
        initTableWith(t, gc(), kDefaultTableCapacity);
    table->add(key, value, toplevel());
}

bool ScriptObject::deleteAtomProperty(Atom name)
{
    if (!isDynamic())
        return false;
    const Atom key = canonicalKey(name, false);
    if (key == 0)
        return true;
    if (HeapHashtable* separate = separateTable(false))
        separate->remove(key);
    else
        getTable()->remove(key);
    return true;
}

bool ScriptObject::hasAtomProperty(Atom name)
{
    if (!isDynamic())
        return false;
    // Every key string is interned: anything else cannot be a key.
    if (atomIsNull(name) || (atomIsString(name) && !String::fromAtom(name)->isInterned()))
        return false;
    const Atom key = canonicalKey(name, false);
    if (key == 0)
        return false;
    if (HeapHashtable* separate = separateTable(false))
        return separate->contains(key);
    return getTable()->contains(key);
}

bool ScriptObject::getPropertyIsEnumerable(Atom name)
{
    if (!isDynamic())
        return false;
    const Atom key = canonicalKey(name, false);
    return key != 0 && getTable()->getPropertyIsEnumerable(key);
}

void ScriptObject::setPropertyIsEnumerable(Atom name, bool enumerable)
{
    if (!isDynamic())
        throwCantCreate(name);
    getTable()->setPropertyIsEnumerable(canonicalKey(name, true), enumerable);
}

void ScriptObject::throwCantCreate(Atom name)
{
    toplevel()->throwReferenceError(1056, core()->internAtomString(name), traits());
}

// --- By multiname ------------------------------------------------------------------------

Atom ScriptObject::getMultinameProperty(const Multiname* name)
{
    if (publicPropertyName(name))
        return getAtomProperty(name->name()->toAtom());
    toplevel()->throwReferenceError(name->isNamespaceSet() ? 1081 : 1069, name, traits());
}

Atom ScriptObject::getMultinamePropertyDirect(const Multiname* name)
{
    // getMultinameProperty then getAtomProperty, fused for the common
    // case as the store below is: the own table read in place, a miss
    // going on to the delegates as getAtomProperty's search does.
    if (AtomHashtable* table = directTable(this, name)) [[likely]] {
        const Atom key = name->name()->toAtom();
        const AtomSlotView v = table->view();
        const uint32_t pos = v.find(key);
        if (v.isLiveAt(pos) && (v.keyAt(pos) & v.keyMask()) == (key & v.keyMask()))
            return v.valueAt(pos);
        return searchDelegates(m_delegate, key, key);
    }
    return getMultinameProperty(name);
}

void ScriptObject::setMultinameProperty(const Multiname* name, Atom value)
{
    if (isDynamic() && publicPropertyName(name)) {
        setAtomProperty(name->name()->toAtom(), value);
        return;
    }
    toplevel()->throwReferenceError(1056, name, traits());
}

void ScriptObject::setMultinamePropertyDirect(const Multiname* name, Atom value)
{
    // setMultinameProperty then setAtomProperty, fused for the common
    // case: a public interned name known to be no index (its own key) into
    // an inline table already made, the Traits read once and the table's
    // store the only call (a tail call, so this frame saves nothing).
    // Anything else takes the protocol itself, which for this class is the
    // same steps.
    if (AtomHashtable* table = directTable(this, name)) [[likely]] {
        table->add(name->name()->toAtom(), value, toplevel());
        return;
    }
    setMultinameProperty(name, value);
}

bool ScriptObject::deleteMultinameProperty(const Multiname* name)
{
    return isDynamic() && isPublicPropertyName(name) && deleteAtomProperty(name->name()->toAtom());
}

bool ScriptObject::hasMultinameProperty(const Multiname* name)
{
    return isDynamic() && isPublicPropertyName(name) && hasAtomProperty(name->name()->toAtom());
}

// --- By index ------------------------------------------------------------------------------

String* ScriptObject::indexName(uint32_t index, bool intern)
{
    if (intern)
        return core()->internUint(index);
    String* found = nullptr;
    return core()->findInternedUint(index, found) ? found : nullptr;
}

Atom ScriptObject::getUintProperty(uint32_t index)
{
    if (index >= kIntKeyLimit || !isDynamic()) {
        // Reads never intern: a text never interned names no property, even
        // on a sealed object.
        String* name = indexName(index, false);
        return name ? getAtomProperty(name->toAtom()) : kUndefinedAtom;
    }
    return searchDelegates(this, uintToAtom(index), kUndefinedAtom);
}

void ScriptObject::setUintProperty(uint32_t index, Atom value)
{
    if (index >= kIntKeyLimit || !isDynamic()) {
        setAtomProperty(indexName(index, true)->toAtom(), value);
        return;
    }
    getTable()->add(uintToAtom(index), value, toplevel());
}

bool ScriptObject::deleteUintProperty(uint32_t index)
{
    if (index >= kIntKeyLimit)
        return deleteAtomProperty(indexName(index, true)->toAtom());
    return deleteAtomProperty(uintToAtom(index));
}

bool ScriptObject::hasUintProperty(uint32_t index)
{
    if (index >= kIntKeyLimit)
        return hasAtomProperty(indexName(index, true)->toAtom());
    return hasAtomProperty(uintToAtom(index));
}

// --- Enumeration ------------------------------------------------------------------------------

int32_t ScriptObject::nextNameIndex(int32_t index)
{
    if (!isDynamic())
        return 0;
    if (HeapHashtable* separate = separateTable(false))
        return int32_t(separate->nextIndex(uint32_t(index)));
    return int32_t(getTable()->nextIndex(uint32_t(index)));
}

Atom ScriptObject::nextName(int32_t index)
{
    if (!isDynamic() || index <= 0)
        return kNullStringAtom;
    const Atom key = hasSeparateTable()
        ? (separateTable(false) ? separateTable(false)->keyAt(uint32_t(index)) : 0)
        : getTable()->keyAt(uint32_t(index));
    return atomIsNull(key) || key == kUndefinedAtom ? kNullStringAtom : key;
}

Atom ScriptObject::nextValue(int32_t index)
{
    if (!isDynamic())
        return kUndefinedAtom;
    if (index <= 0)
        return kNullStringAtom;
    if (hasSeparateTable()) {
        HeapHashtable* separate = separateTable(false);
        if (!separate)
            return kNullStringAtom;
        const Atom key = separate->keyAt(uint32_t(index));
        return atomIsNull(key) || key == kUndefinedAtom ? kNullStringAtom
                                                        : separate->valueAt(uint32_t(index));
    }
    AtomHashtable* table = getTable();
    const Atom key = table->keyAt(uint32_t(index));
    return atomIsNull(key) || key == kUndefinedAtom ? kNullStringAtom : table->valueAt(uint32_t(index));
}

// --- Size and buffers ---------------------------------------------------------------------------

uint64_t ScriptObject::memorySize() const
{
    const Traits* t = traits();
    uint64_t size = t ? t->totalSize() : sizeof(ScriptObject);
    if (!isDynamic())
        return size;
    const uint8_t* field = reinterpret_cast<const uint8_t*>(this) + t->hashTableOffset();
    if (hasSeparateTable()) {
        if (const HeapHashtable* separate = *reinterpret_cast<HeapHashtable* const*>(field))
            size += separate->memorySize();
    } else {
        const auto* table = reinterpret_cast<const AtomHashtable*>(field);
        size += uint64_t(table->capacity() + (table->hasCache() ? 2 : 0)) * sizeof(Atom);
    }
    return size;
}

void ScriptObject::visitOwnedBuffers(OwnedBufferVisitor& visitor) const
{
    if (!isDynamic())
        return;
    const uint8_t* field = reinterpret_cast<const uint8_t*>(this) + traits()->hashTableOffset();
    if (hasSeparateTable()) {
        if (const HeapHashtable* separate = *reinterpret_cast<HeapHashtable* const*>(field))
            visitor.visit(separate, separate->memorySize());
        return;
    }
    // Named by the table, not its array: a growing table reports itself,
    // and its array is replaced.
    const auto* table = reinterpret_cast<const AtomHashtable*>(field);
    if (table->isInitialized())
        visitor.visit(table, (table->capacity() + (table->hasCache() ? 2 : 0)) * sizeof(Atom));
}

} // namespace tvmplus
