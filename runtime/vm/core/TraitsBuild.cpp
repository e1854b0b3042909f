// runtime/vm/core/TraitsBuild.cpp: building bindings from the declarations,
// slot layout, resolution and the slot pointer map.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/AtomHashtable.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/NameFormat.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/OverrideRules.h"
#include "runtime/vm/core/OverrideSignatureCheck.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/SlotInitialValues.h"
#include "runtime/vm/core/SlotLayout.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/TraitRecordReader.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TraitsMetadata.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// Turns the trait records of a class, script, activation or catch scope into bindings, slot
// offsets, default values, metadata and a pointer map for the collector. The records are walked
// several times, and the walks that need slot indices take them from a SlotNumbering that starts
// after the base's slots. Bindings and metadata hang from a Traits by weak references and are
// rebuilt on demand, while sizes, flags and the pointer map stay in the Traits itself. Supertypes
// have to be resolved first, since a subclass places its slots after theirs. Declaration faults
// raise a VerifyError when a Toplevel is given; without one the build carries on.
constexpr int32_t kCorruptData = 1107; // "... TQB data is corrupt, attempt to read out of bounds."
constexpr int32_t kIllegalOverride = 1053; // "Illegal override of %1 in %2."
constexpr int32_t kOnlyMethods = 1057; // "%1 can only contain methods."

SlotStorageKind storageKindOf(const Traits* type)
{
    // No type counts as the any type, so an untyped slot holds a full atom. Void shares that
    // storage, and a type without a case of its own is kept as a plain object reference.
    switch (type ? type->builtinType() : kBuiltinAny) {
    case kBuiltinAny:
    case kBuiltinObject:
    case kBuiltinVoid:
        return kSlotAtom;
    case kBuiltinString:
        return kSlotString;
    case kBuiltinNamespace:
        return kSlotNamespace;
    case kBuiltinInt:
        return kSlotInt;
    case kBuiltinUint:
        return kSlotUint;
    case kBuiltinBoolean:
        return kSlotBoolean;
    case kBuiltinNumber:
        return kSlotDouble;
    default:
        return kSlotObject;
    }
}

DeclaredMember memberOf(uint8_t traitKind)
{
    // Whatever is neither a method nor a getter comes out as a setter, so callers have to filter
    // with isMethodLike() first, as the binding pass does.
    return traitKind == kTraitMethod
        ? DeclaredMember::Method
        : (traitKind == kTraitGetter ? DeclaredMember::Getter : DeclaredMember::Setter);
}

class TextCollector : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

std::string multinameText(const Multiname& m)
{
    TextCollector out;
    TextWriter writer(&out);
    m.format(writer);
    return out.text;
}

std::string traitsText(const Traits* t)
{
    TextCollector out;
    TextWriter writer(&out);
    if (t)
        t->printName(writer);
    return out.text;
}

constexpr uint32_t alignUp8(uint32_t n)
{
    // Adding 7 and clearing the low three bits rounds up to a multiple of 8: 20 becomes 24, and 24
    // stays 24.
    return (n + 7) & ~uint32_t(7);
}

// The namespace a declaration's binding is keyed under: the first of its
// name's namespaces, at the lowest API version any of them has, so that
// code of every version that sees one of them finds the binding (a public
// key answers for its version and all later ones).
Namespace* bindingKeyNamespace(TvmCore* core, const Multiname& name)
{
    Namespace* first = name.namespaceAt(0);
    int32_t lowest = kApiVersionNone;
    for (uint32_t i = 0; i < name.namespaceCount(); ++i)
        if (const Namespace* ns = name.namespaceAt(i); ns && ns->apiVersion() < lowest)
            lowest = ns->apiVersion();
    // A first namespace that is not public keeps its identity, whatever versions the others have.
    // For a public one at version 5 listed with another at version 3, the key becomes the public
    // namespace at version 3; if 5 is already the lowest, no other namespace is looked up.
    if (!first || first->kind() != Namespace::kPublic || lowest >= first->apiVersion())
        return first;
    return namespaceAtVersion(core, first, lowest);
}

// The slot index a slot, const or class declaration takes: its declared id
// when ids are honoured, else the next one.
struct SlotNumbering {
    bool honourIds;
    // One past the highest index handed out so far, so after a complete walk it is the slot count,
    // holes included.
    uint32_t next;
    uint32_t take(const TraitRecord& r)
    {
        if (honourIds && r.slotId) {
            const uint32_t index = r.slotId - 1;
            // An id may jump ahead: with next at 2, id 5 takes index 4 and moves next to 5,
            // leaving indices 2 and 3 as holes unless later ids name them. An id at or below next
            // leaves next alone, so a following record without an id can't land on an index
            // already passed.
            if (r.slotId > next)
                next = r.slotId;
            return index;
        }
        return next++;
    }
};

// Numbering of the slots declared after base's: declared slot ids hold only
// when every level with slots comes from the same pool.
SlotNumbering slotNumberingAfter(const TraitsBindings* base, const PoolObject* pool)
{
    // slotCount() includes inherited slots. A level from another pool that declares no slot itself
    // therefore still turns ids off when something above it has slots. Without a base the ids hold
    // and numbering starts at 0.
    bool honourIds = true;
    for (const TraitsBindings* level = base; level; level = level->base())
        if (level->slotCount() && level->owner()->pool() != pool)
            honourIds = false;
    return SlotNumbering { honourIds, base ? base->slotCount() : 0 };
}

// The first build's table, sized for what it will hold instead of grown
// from the minimum: the base's protected members entered again, and at most
// one binding per declaration (a getter and its setter share one). The
// declaration count comes from the block, so it is capped by the bytes of
// the trait table, where every record takes more than one; a count past
// what any table holds falls back to the minimum, and growth reports it.
MultinameHashtable* firstBindingsTable(VHgc::GC* gc, const MultinameHashtable* baseTable,
    const Namespace* baseProtected, const uint8_t* traits, const uint8_t* end, uint32_t declarations)
{
    // With 500 declarations claimed but 40 bytes of trait data left, the estimate is 40. A missing
    // table or one that starts at or past the end counts as no declarations.
    uint64_t entries = traits && end > traits ? std::min<uint64_t>(declarations, uint64_t(end - traits)) : 0;
    if (baseTable && baseProtected)
        for (uint32_t i = baseTable->nextIndex(0); i; i = baseTable->nextIndex(i))
            if (baseTable->namespaceAt(i) == baseProtected)
                ++entries;
    constexpr uint64_t kLargestFirstTable = uint64_t(1) << 20;
    // The hint stays 64 bits wide until it has been compared with the limit, so an outsized
    // estimate can't be cut down to a small number by the cast and pass as a valid capacity.
    const uint64_t hint = MultinameHashtable::capacityHintForEntries(entries);
    return MultinameHashtable::create(gc, hint <= kLargestFirstTable ? uint32_t(hint) : 2);
}

} // namespace

// ns as seen by code of another API version: the interned namespace of the
// same URI and kind at that version. Namespaces that are not interned
// (private ones) have no other versions.
Namespace* namespaceAtVersion(TvmCore* core, Namespace* ns, int32_t apiVersion)
{
    // A null prefix marks the namespaces that are not interned; they are compared by identity, so
    // a copy at another version would be a different namespace. Null comes back as null.
    if (!ns || ns->apiVersion() == apiVersion || atomIsNull(ns->prefix()))
        return ns;
    // The lookup comes first so that a new Namespace is allocated just on a miss. Callers get what
    // internNamespace() returns, not the object passed to it, because lookups by pointer rely on
    // the interned one.
    if (Namespace* found = core->findNamespace(ns->uriWord(), apiVersion))
        return found;
    return core->internNamespace(
        Namespace::create(core->gc(), ns->prefix(), ns->uri(), ns->kind(), apiVersion));
}

// --- Names -----------------------------------------------------------------------------

void Traits::setNames(Namespace* ns, String* name, Namespace* protectedNamespace)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    storeCountedField(gc, this, &m_ns, ns);
    storeCountedField(gc, this, &m_name, name);
    storeCountedField(gc, this, &m_protectedNamespace, protectedNamespace);
}

void Traits::printName(TextWriter& writer) const
{
    if (!m_name) {
        // The longest text is 7 characters of prefix and 16 hex digits, 24 bytes with the
        // terminator, so it fits the buffer and n is the length actually written.
        char text[32];
        const int n = std::snprintf(text, sizeof(text), "Traits@%llx",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
        writer.write(text, size_t(n));
        return;
    }
    writeQualifiedName(writer, m_ns, m_name);
}

std::string Traits::qualifiedNameText() const
{
    // This const form reads the cache but doesn't fill it; qualifiedName() does that, building its
    // string from this text.
    if (m_qualifiedNameCache)
        return textOf(m_qualifiedNameCache);
    TextCollector out;
    TextWriter writer(&out);
    Multiname(m_ns, m_name).format(writer);
    std::string text = out.text;
    // One trailing dollar sign is dropped, so Foo$ reads as Foo; the empty check keeps back() off
    // an empty string.
    if (!text.empty() && text.back() == '$')
        text.pop_back();
    return text;
}

String* Traits::qualifiedName()
{
    if (m_qualifiedNameCache)
        return m_qualifiedNameCache;
    const std::string text = qualifiedNameText();
    String* s = m_core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    storeCountedField(VHgc::GC::getGC(this), this, &m_qualifiedNameCache, s);
    return s;
}

// --- Bindings --------------------------------------------------------------------------

TraitsBindings* Traits::currentBindings() const
{
    // The reference is weak, so null means either that bindings were never built or that they have
    // been collected. Both cases lead the callers to the same rebuild.
    return m_bindingsRef ? m_bindingsRef->getAs<TraitsBindings>() : nullptr;
}

TraitsBindings* Traits::getTraitsBindings()
{
    TraitsBindings* b = currentBindings();
    // The layout is asked for only once this Traits is resolved, because placing slots needs the
    // base's final size. This path has no Toplevel, so the build raises no VerifyError of its own.
    return b ? b : buildTraitsBindings(nullptr, isResolved());
}

TraitsBindings* Traits::getTraitsBindingsFor(Toplevel* toplevel)
{
    TraitsBindings* b = currentBindings();
    // The Toplevel matters only when a build is needed. Bindings still alive are returned as they
    // are, without checking the declarations again.
    return b ? b : buildTraitsBindings(toplevel, isResolved());
}

void Traits::dropBindings()
{
    // Just the weak reference is let go. A TraitsBindings that the cache or a subclass's bindings
    // still point to lives on, but this Traits will build a new one.
    m_bindingsRef = nullptr;
}

const uint8_t* Traits::traitsTable() const
{
    // A Traits without a pool or a position declares nothing. Callers test the null result before
    // they let a reader advance.
    if (!m_pool || !m_traitsPosition)
        return nullptr;
    const uint8_t* end = m_pool->dataEnd();
    // What precedes the trait records depends on the kind: instance data has its own header to
    // step over, class and script data a single U30, and activation data starts with the records.
    // A catch scope falls to the default because its position holds a type name index, not a trait
    // table.
    switch (m_kind) {
    case TraitsKind::Instance:
    case TraitsKind::Interface:
        return TraitRecordReader::instanceTraitsTable(m_traitsPosition, end);
    case TraitsKind::Class:
    case TraitsKind::Script:
        return TraitRecordReader::afterU30(m_traitsPosition, end);
    case TraitsKind::Activation:
        return m_traitsPosition;
    default:
        return nullptr;
    }
}

const Namespace* Traits::inheritedNamespace(const Namespace* ns) const
{
    // Protected members are entered again under each subclass's own
    // protected namespace; the base knows them under its own.
    if (ns && ns == m_protectedNamespace && m_base && m_base->m_protectedNamespace)
        return m_base->m_protectedNamespace;
    // Any other namespace is the same key at the base's level, so it is passed through unchanged,
    // null included.
    return ns;
}

uint64_t Traits::checkOverride(TraitsBindings* baseBindings, const Multiname& name, uint8_t traitKind,
    bool hasOverride, Toplevel* toplevel) const
{
    // The result is the base's own binding, so that the caller can reuse its id and calls through
    // the base reach the override. The lookup uses the base's protected namespace, since the
    // base's tables don't know this class's.
    const Namespace* ns = inheritedNamespace(name.namespaceAt(0));
    const Binding existing = baseBindings ? baseBindings->findBinding(name.name(), ns) : kBindingNone;
    if (overrideLegal(bindingKind(existing), memberOf(traitKind), hasOverride))
        return existing;
    // A run that only verifies prints the refusal even with trait output off, and it does so
    // before the raise below can leave the method.
    if (m_core && (m_core->isVerbose(kVerboseTraits) || m_core->config().verifyOnly)) {
        TextWriter& console = m_core->console();
        console.write("illegal override in ");
        printName(console);
        console.write(": ").write(multinameText(name).c_str()).write("\n");
    }
    if (toplevel)
        raiseScriptError(
            toplevel, ScriptErrorClass::VerifyError, kIllegalOverride, multinameText(name), traitsText(this));
    // A refused override looks to the caller like a name with nothing inherited. Without a
    // Toplevel the declaration therefore gets method ids of its own and the base's entry is left
    // alone.
    return kBindingNone;
}

TraitsBindings* Traits::buildTraitsBindings(Toplevel* toplevel, bool withLayout)
{
    if (!m_core)
        __builtin_trap(); // stand-in Traits have no declarations to bind
    VHgc::GC* gc = m_core->gc();
    const bool verbose = m_core->isVerbose(kVerboseTraits);
    TextWriter& console = m_core->console();
    if (verbose) {
        console.write("Generate TraitsBindings for ");
        printName(console);
        console.write("\n");
    }

    // Catch scopes leave before any trait reader is set up: they have no records, only a type and
    // perhaps a name.
    if (m_kind == TraitsKind::Catch) {
        MultinameHashtable* table
            = MultinameHashtable::create(gc, m_bindingsSizeLog2 ? uint32_t(1) << m_bindingsSizeLog2 : 2);
        return finishBindings(buildCatchBindings(toplevel, table));
    }
    // Building the base first is required, since slot indices and method ids continue where the
    // base's counts stop. The call recurses up to the root when no bindings on the way are alive.
    TraitsBindings* baseBindings = m_base ? m_base->getTraitsBindings() : nullptr;
    const uint8_t* traits = traitsTable();
    const uint8_t* end = m_pool ? m_pool->dataEnd() : nullptr;
    TraitRecordReader reader(traits, end);
    const uint32_t declarations = reader.count();
    // finishBindings() records the size after the first build, so a rebuild allocates the right
    // capacity at once: a recorded 3 gives 8 entries.
    MultinameHashtable* table = m_bindingsSizeLog2
        ? MultinameHashtable::create(gc, uint32_t(1) << m_bindingsSizeLog2)
        : firstBindingsTable(gc, baseBindings ? baseBindings->table() : nullptr,
            m_protectedNamespace && m_base ? m_base->m_protectedNamespace : nullptr, traits, end,
            declarations);

    // Protected members of the base, entered again under our protected
    // namespace so that code of this class finds them under its own.
    if (baseBindings && m_protectedNamespace && m_base->m_protectedNamespace) {
        // The values are copied unchanged, so the new key leads to the same slot or method id as
        // the base's. The entries go in before the declarations are read, so a slot declared here
        // under the same protected name meets one and is refused as declared twice.
        MultinameHashtable* baseTable = baseBindings->table();
        for (uint32_t i = baseTable->nextIndex(0); i; i = baseTable->nextIndex(i))
            if (baseTable->namespaceAt(i) == m_base->m_protectedNamespace)
                table->add(
                    const_cast<String*>(baseTable->keyAt(i)), m_protectedNamespace, baseTable->valueAt(i));
    }

    const uint32_t baseSlotCount = baseBindings ? baseBindings->slotCount() : 0;
    // New method ids start after the inherited ones. With 5 base methods the first new method gets
    // id 5, while an override of id 3 stays 3.
    uint32_t methodCount = baseBindings ? baseBindings->methodCount() : 0;
    const bool honourIds = slotNumberingAfter(baseBindings, m_pool).honourIds;

    if (m_traitsPosition && !traits && toplevel)
        raiseScriptError(toplevel, ScriptErrorClass::VerifyError, kCorruptData);

    // Binding pass: give every declaration its binding, and count the slot
    // kinds for the layout.
    SlotNumbering numbering { honourIds, baseSlotCount };
    // These totals are gathered first because SlotLayout needs them before it can hand out a
    // single offset; this is why the records are read in two passes.
    uint32_t count32 = 0, countDouble = 0;
    TraitRecord r;
    while (traits && reader.next(r)) {
        Multiname name;
        // A name that can't be parsed has no key to bind, so its record is passed over.
        if (!m_pool->parseMultinameAt(r.nameIndex, name, toplevel))
            continue;
        String* n = name.name();
        Namespace* ns = bindingKeyNamespace(m_core, name);
        if (r.isSlotLike()) {
            const uint32_t slotId = r.slotId;
            const uint32_t index = numbering.take(r);
            const char* fault = nullptr;
            int32_t error = kCorruptData;
            // The bound keeps a declared id from stretching the slot array. With 3 inherited slots
            // and 4 declarations, id 7 is the highest accepted and 8 is refused; the sum is taken
            // in 64 bits so it can't wrap. An id of 2 in the same class would mean index 1, which
            // belongs to the base, and fails the next test.
            if (honourIds && slotId && uint64_t(slotId) > uint64_t(baseSlotCount) + declarations)
                fault = "slot id beyond the declarations";
            else if (index < baseSlotCount)
                fault = "slot among the inherited ones", error = kIllegalOverride;
            else if (table->get(n, ns))
                fault = "declared twice";
            else if (isInterface())
                fault = "data member in an interface", error = kOnlyMethods;
            // A refused slot never reaches the table. The illegal override names the member and
            // the base, while the interface error names this Traits.
            if (fault) {
                if (toplevel) {
                    if (error == kIllegalOverride)
                        raiseScriptError(toplevel, ScriptErrorClass::VerifyError, error, multinameText(name),
                            traitsText(m_base));
                    raiseScriptError(toplevel, ScriptErrorClass::VerifyError, error,
                        error == kOnlyMethods ? traitsText(this) : std::string());
                }
                continue;
            }
            // Types are looked up here only when a layout is wanted, so an early build doesn't
            // resolve them. A class slot needs no lookup: it is an object reference and falls into
            // the remainder that countPointer takes.
            if (withLayout && r.kind != kTraitClass) {
                const SlotStorageKind kind = storageKindOf(m_pool->resolveTypeName(r.typeIndex, toplevel));
                count32 += is32BitStorage(kind) ? 1 : 0;
                countDouble += kind == kSlotDouble ? 1 : 0;
            }
            // Only a plain slot becomes a variable; const and class declarations both bind as
            // constants.
            table->add(n, ns, makeBinding(r.kind == kTraitSlot ? kBindVar : kBindConst, index));
            continue;
        }
        if (!r.isMethodLike())
            continue;
        if (r.kind == kTraitMethod) {
            // An inherited method hands over its id, and without one the method takes the next
            // free id. An inherited binding of another kind that passed the override check still
            // can't be replaced by a method.
            Binding b = checkOverride(baseBindings, name, r.kind, r.hasOverride(), toplevel);
            if (!b) {
                b = makeBinding(kBindMethod, methodCount++);
            } else if (bindingKind(b) != kBindMethod) {
                if (toplevel)
                    raiseScriptError(toplevel, ScriptErrorClass::VerifyError, kCorruptData);
                continue;
            }
            table->add(n, ns, b);
            continue;
        }
        // Getter or setter: join an accessor of this level, else take over
        // an inherited one, else start a pair of method ids.
        const BindingKind half = r.kind == kTraitGetter ? kBindGet : kBindSet;
        // Looking in this level's table first lets a getter and setter meet in either order. Say
        // methodCount is 5: the getter binds id 5 and the count moves to 7; the setter then finds
        // that binding, adds its half to the kind and keeps id 5.
        Binding b = table->get(n, ns);
        if (!b)
            b = checkOverride(baseBindings, name, r.kind, r.hasOverride(), toplevel);
        if (!b) {
            b = makeBinding(half, methodCount);
            // Two ids are reserved even for a lone getter or setter, so the other half can be
            // added later, here or in a subclass, without moving any id.
            methodCount += 2;
        } else if (isAccessorBinding(b)) {
            // The kinds are bit masks, so joining a half that is already present changes nothing.
            // An inherited accessor goes the same way: overriding just its getter keeps the setter
            // half reachable through the new binding.
            b = makeBinding(BindingKind(bindingKind(b) | half), bindingId(b));
        } else {
            if (toplevel)
                raiseScriptError(toplevel, ScriptErrorClass::VerifyError, kCorruptData);
            continue;
        }
        table->add(n, ns, b);
    }
    // The loop ends the same way after the last record and at a record that can't be read; ok()
    // tells the two apart.
    if (traits && !reader.ok() && toplevel)
        raiseScriptError(toplevel, ScriptErrorClass::VerifyError, kCorruptData);

    const uint32_t slotCount = numbering.next;
    TraitsBindings* bindings
        = TraitsBindings::create(gc, this, baseBindings, table, slotCount, methodCount, withLayout);

    if (withLayout) {
        // Inherited slots must keep their offsets and inherited ids their methods, so both arrays
        // start as copies of the base's. Overrides below then replace the method at the id they
        // share.
        if (baseBindings && baseBindings->hasLayout()) {
            std::memcpy(
                bindings->slots(), baseBindings->slots(), baseSlotCount * sizeof(TraitsBindings::SlotInfo));
            std::memcpy(bindings->methods(), baseBindings->methods(),
                baseBindings->methodCount() * sizeof(MethodInfo*));
        }
        // Slots start in the native part when it has room for them, else
        // where the base's dynamic table would have been, else after the
        // base; a Traits without base (activations, catch scopes) puts them
        // after its own native part, never over the object's header.
        uint32_t start = m_sizeofInstance;
        // Reusing the place of the base's dynamic table leaves no gap, because this class's own
        // table is put after its slots. For a base with its table at 40 and a total size of 56,
        // own slots start at 40; for one without a table and a total of 40, also at 40.
        if (m_offsetofSlots)
            start = m_offsetofSlots;
        else if (m_base)
            start = m_base->m_hashTableOffset ? m_base->m_hashTableOffset : m_base->m_totalSize;
        // Every own slot that is neither 32-bit nor a double (holes too) is
        // an 8-byte reference.
        const uint32_t ownSlots = slotCount - baseSlotCount;
        // With 6 own slots, of which 2 are 32-bit and 1 is a double, 3 references remain. Two
        // names sharing one slot id can count more kinds than there are slots, and the comparison
        // then gives 0 where the unsigned subtraction would wrap.
        const uint32_t countPointer
            = ownSlots >= count32 + countDouble ? ownSlots - count32 - countDouble : 0;
        SlotLayout layout(start, count32, countPointer, countDouble);
        TraitsBindings::SlotInfo* slots = bindings->slots();

        // The second walk needs a fresh numbering with the same start, since the first one has
        // moved on to the end.
        SlotNumbering placing { honourIds, baseSlotCount };
        TraitRecordReader again(traits, end);
        bool sound = true;
        while (traits && again.next(r)) {
            if (r.isSlotLike()) {
                const uint32_t index = placing.take(r);
                // Slots copied from the base are laid out already, so this test also catches an
                // index among the inherited ones. Such a record is passed over; a repeated own
                // slot ends the walk instead.
                if (index >= slotCount || isLaidOut(slots[index].offsetAndKind)) {
                    // Refused in the binding pass already, or a second
                    // declaration for one slot.
                    if (index < baseSlotCount || index >= slotCount)
                        continue;
                    sound = false;
                    break;
                }
                Traits* type = r.kind == kTraitClass ? m_pool->getClassTraits(r.classIndex)
                                                     : m_pool->resolveTypeName(r.typeIndex, toplevel);
                const SlotStorageKind kind = r.kind == kTraitClass ? kSlotObject : storageKindOf(type);
                // The type is kept next to the offset so that later stores and default values can
                // read it by index without resolving the name again.
                slots[index].type = type;
                slots[index].offsetAndKind = makeOffsetAndKind(layout.next(kind), kind);
                continue;
            }
            if (!r.isMethodLike())
                continue;
            Multiname name;
            // The null Toplevel keeps this pass from reporting a name again that the binding pass
            // has already tried with the real one.
            if (!m_pool->parseMultinameAt(r.nameIndex, name, nullptr))
                continue;
            const Binding b = table->get(name.name(), bindingKeyNamespace(m_core, name));
            if (!b)
                continue;
            // An override of a final method is refused.
            const Binding inherited = baseBindings
                ? baseBindings->findBinding(name.name(), inheritedNamespace(name.namespaceAt(0)))
                : 0;
            // What is overridden depends on the half: a getter is compared with the base's getter
            // only, so adding a getter to an inherited setter overrides nothing. The base's method
            // array exists only with a layout, hence the outer test.
            MethodInfo* overridden = nullptr;
            if (baseBindings && baseBindings->hasLayout()) {
                if (r.kind == kTraitMethod && bindingKind(inherited) == kBindMethod)
                    overridden = baseBindings->method(bindingId(inherited));
                else if (r.kind == kTraitGetter && hasGetter(inherited) && inherited != kBindingAmbiguous)
                    overridden = baseBindings->method(getterMethodId(inherited));
                else if (r.kind == kTraitSetter && hasSetter(inherited) && inherited != kBindingAmbiguous)
                    overridden = baseBindings->method(setterMethodId(inherited));
            }
            if (overridden && overridden->isFinal()) {
                if (verbose) {
                    console.write("illegal override of final ")
                        .write(multinameText(name).c_str())
                        .write(" in ");
                    printName(console);
                    console.write("\n");
                }
                if (toplevel)
                    raiseScriptError(toplevel, ScriptErrorClass::VerifyError, kIllegalOverride,
                        multinameText(name), traitsText(this));
            }
            // A method and a getter use the binding's id itself, a setter the other id of the
            // pair. Both halves therefore have their own entry under one shared binding.
            const uint32_t id = r.kind == kTraitSetter ? setterMethodId(b) : bindingId(b);
            if (id < methodCount)
                bindings->methods()[id] = m_pool->getMethodInfo(r.methodIndex);
        }
        // Slots no declaration placed: untyped references.
        for (uint32_t i = baseSlotCount; sound && i < slotCount; ++i) {
            // With no base and declared ids 1 and 4, indices 1 and 2 end up here as atoms.
            // countPointer already included them, so the layout has room and can still come out
            // complete. The message prints i + 1 to match the declared numbering.
            if (isLaidOut(slots[i].offsetAndKind))
                continue;
            if (verbose) {
                console.write("WARNING: slot ").write(std::to_string(i + 1).c_str()).write(" on ");
                printName(console);
                console.write(" not defined by compiler.  Using *\n");
            }
            slots[i].type = nullptr;
            slots[i].offsetAndKind = makeOffsetAndKind(layout.next(kSlotAtom), kSlotAtom);
        }
        // The area size is recorded only for a layout that used up what was counted. It is
        // cumulative, own area plus the base's, which lets resolve() subtract one level's figure
        // from another's.
        if (!sound || !layout.complete()) {
            if (toplevel)
                raiseScriptError(toplevel, ScriptErrorClass::VerifyError, kCorruptData);
        } else {
            bindings->setSlotAreaSize(layout.areaSize() + (baseBindings ? baseBindings->slotAreaSize() : 0));
        }
    }

    // Interface members a class implements through its public members:
    // entered again under the interface's name, so calls through the
    // interface find them.
    if (!isInterface() && hasFlag(kOwnInterfaces)) {
        for (Traits* const* s = m_secondarySupertypes; *s; ++s) {
            Traits* iface = *s;
            // What the base implements is already entered at the base's level, and lookups walk up
            // to it. Overrides keep their inherited ids, so those entries lead to this class's
            // methods too.
            if (!iface->isInterface() || (m_base && m_base->isSubtype(iface)))
                continue;
            addInterfaceBindings(bindings, iface);
        }
    }

    return finishBindings(bindings);
}

TraitsBindings* Traits::buildCatchBindings(Toplevel* toplevel, MultinameHashtable* table)
{
    // The exception type's name index lies at traitsPosition.
    const uint8_t* p = m_traitsPosition;
    // The index stays 0 when there is no position to read from or the read fails without a
    // Toplevel.
    uint32_t typeIndex = 0;
    if (p && !TraitRecordReader::readU30(p, m_pool->dataEnd(), typeIndex) && toplevel)
        raiseScriptError(toplevel, ScriptErrorClass::VerifyError, kCorruptData);
    Traits* type = m_pool->resolveTypeName(typeIndex, toplevel);
    // A catch clause without a variable has no name to bind.
    if (m_name && m_ns)
        table->add(m_name, m_ns, makeBinding(kBindVar, 0));
    // A catch scope has one slot, no methods and no base, and is built with its layout whatever
    // the caller asked for. The slot sits directly after the native part.
    TraitsBindings* bindings = TraitsBindings::create(m_core->gc(), this, nullptr, table, 1, 0, true);
    const SlotStorageKind kind = storageKindOf(type);
    bindings->slots()[0].type = type;
    bindings->slots()[0].offsetAndKind = makeOffsetAndKind(m_sizeofInstance, kind);
    bindings->setSlotAreaSize(storageSize(kind));
    return bindings;
}

TraitsBindings* Traits::finishBindings(TraitsBindings* bindings)
{
    MultinameHashtable* table = bindings->table();
    const bool verbose = m_core->isVerbose(kVerboseTraits);
    TextWriter& console = m_core->console();
    // Areas are rounded per level, so a 12-byte area counts as 16 and the space added for a
    // subclass starts on an 8-byte boundary.
    bindings->setSlotAreaSize(alignUp8(bindings->slotAreaSize()));
    // Runs once, after interface entries are in, so that they are counted. For 5 entries e goes
    // from 1 to 3, since 4 is too small and 8 is enough. Zero means not yet recorded, which is why
    // e starts at 1.
    if (!m_bindingsSizeLog2) {
        uint32_t e = 1;
        while ((uint32_t(1) << e) < table->count())
            ++e;
        m_bindingsSizeLog2 = uint8_t(e);
    }
    if (verbose) {
        printName(console);
        console.write(" bindings\n");
        for (uint32_t i = table->nextIndex(0); i; i = table->nextIndex(i)) {
            writeString(console, table->keyAt(i));
            console.write(":").write(std::to_string(table->valueAt(i)).c_str()).write("\n");
        }
        printName(console);
        console.write(" end bindings \n");
    }
    // The Traits holds its bindings weakly, and the cache is what keeps recently built ones alive
    // between uses. A caller that wants them for longer has to hold the pointer itself.
    storePointer(&m_bindingsRef, VHgc::GC::getWeakRef(bindings));
    m_core->bindingsCache().add(bindings);
    return bindings;
}

void Traits::addInterfaceBindings(TraitsBindings* bindings, Traits* iface)
{
    MultinameHashtable* own = bindings->table();
    MultinameHashtable* wanted = iface->getTraitsBindings()->table();
    // Implementations are public members as code of this class's block
    // sees them.
    Namespace* publicAtPoolVersion = namespaceAtVersion(
        m_core, m_core->publicNamespace(), m_pool ? m_pool->apiVersion() : kPublicUnversioned);
    // A method can stand in only for a method, and an accessor only for an accessor. A public
    // variable of the right name therefore doesn't satisfy an interface getter.
    const auto acceptable = [](Binding found, Binding asked) {
        if (bindingKind(asked) == kBindMethod)
            return bindingKind(found) == kBindMethod;
        return isAccessorBinding(found) && found != kBindingAmbiguous;
    };
    for (uint32_t i = wanted->nextIndex(0); i; i = wanted->nextIndex(i)) {
        const String* name = wanted->keyAt(i);
        const Namespace* ns = wanted->namespaceAt(i);
        const Binding asked = wanted->valueAt(i);
        // The name may already be bound under the interface's namespace, by this class or through
        // the base chain; that binding wins over the public one.
        if (acceptable(bindings->findBinding(name, ns), asked))
            continue;
        const Binding implemented = bindings->findBinding(name, publicAtPoolVersion);
        // The new key gets the implementation's binding as it is, so no method id is added and the
        // counts fixed at create() still hold. A member without a fitting implementation gets no
        // entry, and nothing is raised here.
        if (acceptable(implemented, asked))
            own->add(const_cast<String*>(name), const_cast<Namespace*>(ns), implemented);
    }
}

// --- Initial values ------------------------------------------------------------------

bool isZeroDefault(Atom value, const Traits* type)
{
    // Answers whether a slot of this type needs no store because its zeroed memory already means
    // the value. Undefined in an untyped slot is not null, so it has to be stored.
    switch (type ? type->builtinType() : kBuiltinAny) {
    case kBuiltinAny:
    case kBuiltinObject:
        return value == kNullAtom;
    case kBuiltinBoolean:
        return value == kFalseAtom;
    case kBuiltinInt:
    case kBuiltinUint:
        return value == kZeroIntAtom;
    case kBuiltinNumber:
        // +0 only: -0 and NaN are stored as doubles that differ from zero bits.
        if (atomIsInt(value))
            return value == kZeroIntAtom;
        // The bits are compared because -0 == 0 is true for doubles; a numeric test would drop the
        // sign of a -0 default.
        return atomIsDouble(value) && std::bit_cast<uint64_t>(atomDoubleValue(value)) == 0;
    default:
        return atomIsNull(value);
    }
}

void Traits::setInit(MethodInfo* init)
{
    storePointer(&m_init, init);
}

void Traits::visitSlotInitialValues(
    SlotInitialValueVisitor& visitor, Toplevel* toplevel, TraitsBindings* bindings)
{
    // The start comes from the base of the bindings passed in, as it did when they were built, so
    // the indices refer to their slots.
    SlotNumbering numbering = slotNumberingAfter(bindings->base(), m_pool);
    const uint8_t* traits = traitsTable();
    TraitRecordReader reader(traits, m_pool ? m_pool->dataEnd() : nullptr);
    TraitRecord r;
    while (traits && reader.next(r)) {
        if (!r.isSlotLike())
            continue;
        // The index is taken before the record can be skipped, because a class slot uses up a
        // number too; testing the kind first would shift the slots after it.
        const uint32_t index = numbering.take(r);
        // A class slot starts null and is filled when the class is made.
        if (r.kind == kTraitClass || index >= bindings->slotCount())
            continue;
        // Laid-out bindings already know the type. Without them the name is resolved again, which
        // can raise when a Toplevel is given.
        Traits* type = bindings->hasLayout() ? bindings->slotType(index)
                                             : m_pool->resolveTypeName(r.typeIndex, toplevel);
        const Atom value = m_pool->getDefaultValue(toplevel, r.valueIndex, r.valueKind, type);
        if (!isZeroDefault(value, type))
            visitor.visit(value, index, type);
    }
}

void Traits::storeSlotInitialValues(ScriptObject* object, Toplevel* toplevel)
{
    // Both flags are needed: the first says a walk has been done, the second that it found
    // something. Known without values means no later object has anything to store.
    if (hasFlag(kSlotValuesKnown) && !hasFlag(kHasSlotValues))
        return;
    if (const uint64_t* pairs = m_slotValues) {
        // The store by index without its bindings read for every value.
        TraitsBindings* bindings = const_cast<Traits*>(object->traits())->getTraitsBindings();
        const uint64_t count = pairs[0];
        for (uint64_t i = 0; i < count; ++i) {
            // The block holds the number of pairs and then slot and value in turn. For two pairs,
            // word 0 is 2, the slots are words 1 and 3, and the values words 2 and 4.
            const auto slot = uint32_t(pairs[1 + 2 * i]);
            // The object's Traits may be those of a subclass, whose inherited slots keep the same
            // indices. A slot that is out of range or not laid out would make the store write to a
            // wrong place, so the process stops.
            if (!bindings || slot >= bindings->slotCount() || !isLaidOut(bindings->slotOffsetAndKind(slot)))
                abort();
            object->coerceAndSetSlotAt(
                bindings->slotOffsetAndKind(slot), bindings->slotType(slot), Atom(pairs[2 + 2 * i]));
        }
        return;
    }
    struct Store : SlotInitialValueVisitor {
        explicit Store(ScriptObject* o)
            : object(o)
        {
        }
        void visit(Atom value, uint32_t slot, Traits*) override
        {
            object->coerceAndSetSlot(slot, value);
            // The default is kept as read from the pool, not as coerced; the replay above coerces
            // it for the slot's type each time.
            pairs.push_back(slot);
            pairs.push_back(value);
        }
        ScriptObject* object;
        std::vector<uint64_t> pairs;
    } store(object);
    TraitsBindings* bindings = getTraitsBindings();
    visitSlotInitialValues(store, toplevel, bindings);
    const bool stored = !store.pairs.empty();
    // Set after the walk, so that one cut short by an error leaves the values unknown and the next
    // object walks the records again.
    setFlag(uint16_t(kSlotValuesKnown | (stored ? kHasSlotValues : 0)));
    // Kept only when the walk could have raised (a Toplevel) and read the
    // laid-out types: a later walk would then give the same pairs.
    if (!stored || !toplevel || !bindings->hasLayout() || !m_collected)
        return;
    const size_t words = store.pairs.size() + 1;
    auto* kept
        = static_cast<uint64_t*>(m_core->gc()->alloc(words * sizeof(uint64_t), VHgc::AllocHasPointers));
    // Three values take 7 words, the count and three pairs. The block wasn't asked for zeroed, so
    // it is filled completely before m_slotValues makes it visible; it is allocated as holding
    // pointers because a value may refer to a heap object.
    kept[0] = store.pairs.size() / 2;
    std::memcpy(kept + 1, store.pairs.data(), store.pairs.size() * sizeof(uint64_t));
    storePointer(&m_slotValues, static_cast<const uint64_t*>(kept));
}

void Traits::ensureSlotInitializer(Toplevel* toplevel, TraitsBindings* bindings)
{
    // Declared initializers are kept; one is made up only when there is none and some slot has a
    // default that zeroed memory doesn't already give.
    if (m_init)
        return;
    struct AnyValue : SlotInitialValueVisitor {
        bool found = false;
        void visit(Atom, uint32_t, Traits*) override { found = true; }
    } any;
    visitSlotInitialValues(any, toplevel, bindings);
    if (!any.found)
        return;
    // No bytecode: running it only stores the slots' values.
    MethodInfo* init = MethodInfo::create(m_core->gc(), nullptr, MethodInfo::kInitializer);
    init->makeMethodOf(this);
    setInit(init);
}

// --- Metadata --------------------------------------------------------------------------

TraitsMetadata* Traits::getTraitsMetadata()
{
    // Held weakly like the bindings, so null covers both never built and collected.
    TraitsMetadata* m = m_metadataRef ? m_metadataRef->getAs<TraitsMetadata>() : nullptr;
    return m ? m : buildTraitsMetadata();
}

TraitsMetadata* Traits::buildTraitsMetadata()
{
    if (!m_core)
        __builtin_trap(); // stand-in Traits have no declarations
    if (m_core->isVerbose(kVerboseTraits)) {
        m_core->console().write("Generate TraitsMetadata for ");
        printName(m_core->console());
        m_core->console().write("\n");
    }
    // The bindings come first because their slot and method counts size the metadata and their ids
    // index it.
    TraitsBindings* bindings = getTraitsBindings();
    TraitsMetadata* baseMetadata = m_base ? m_base->getTraitsMetadata() : nullptr;
    TraitsMetadata* metadata = TraitsMetadata::create(m_core->gc(), baseMetadata, m_pool,
        bindings->slotCount(), bindings->methodCount(), m_metadataPosition);
    SlotNumbering numbering = slotNumberingAfter(bindings->base(), m_pool);

    const uint8_t* traits = traitsTable();
    TraitRecordReader reader(traits, m_pool ? m_pool->dataEnd() : nullptr);
    TraitRecord r;
    while (traits && reader.next(r)) {
        // Slots take their index whether or not they carry metadata.
        const uint32_t slot = r.isSlotLike() ? numbering.take(r) : 0;
        if (!r.metadata)
            continue;
        if (r.isSlotLike()) {
            // The bound matters because the records are read afresh here, and the index comes from
            // the record's own slot id.
            if (slot < metadata->slotCount())
                metadata->setSlotMetadata(slot, r.metadata);
            continue;
        }
        Multiname name;
        if (!r.isMethodLike() || !m_pool->parseMultinameAt(r.nameIndex, name, nullptr))
            continue;
        const Binding b = bindings->findBinding(name.name(), bindingKeyNamespace(m_core, name));
        if (!b || b == kBindingAmbiguous)
            continue;
        // The id is chosen as in the layout pass, so a getter and a setter sharing a binding keep
        // separate metadata.
        const uint32_t id = r.kind == kTraitSetter ? setterMethodId(b) : bindingId(b);
        if (id < metadata->methodCount())
            metadata->setMethodMetadata(id, r.metadata);
    }
    storePointer(&m_metadataRef, VHgc::GC::getWeakRef(metadata));
    m_core->metadataCache().add(metadata);
    return metadata;
}

// --- Resolution ------------------------------------------------------------------------

void Traits::resolveWithBases(Toplevel* toplevel)
{
    if (isResolved())
        return;
    // Unresolved supertypes, each placed before the first of its subtypes.
    constexpr uint32_t kMaxPending = 64;
    Traits* pending[kMaxPending];
    uint32_t count = 0;
    const auto insert = [&](Traits* t) {
        // This Traits stays off the list because it is resolved last, after its supertypes.
        if (t->isResolved() || t == this)
            return;
        for (uint32_t i = 0; i < count; ++i)
            if (pending[i] == t)
                return;
        // Appending is the default; a subtype already listed moves the place forward. With B
        // pending and its base A inserted, B is a subtype of A, so A goes to 0 and the order
        // becomes A, B.
        uint32_t at = count;
        for (uint32_t i = 0; i < count; ++i) {
            if (pending[i]->isSubtype(t)) {
                at = i;
                break;
            }
        }
        if (count == kMaxPending) {
            // The call starts a list of its own on the stack and resolves t together with its
            // supertypes at once, so the order still holds.
            t->resolveWithBases(toplevel); // very deep hierarchies: resolve that one on its own
            return;
        }
        for (uint32_t i = count; i > at; --i)
            pending[i] = pending[i - 1];
        pending[at] = t;
        ++count;
    };
    // The list of primary supertypes ends at its fixed depth, at an empty entry or at this Traits
    // itself, whichever comes first.
    for (uint32_t d = 0; d < kPrimaryDepth && m_primarySupertypes[d] && m_primarySupertypes[d] != this; ++d)
        insert(m_primarySupertypes[d]);
    for (Traits* const* s = m_secondarySupertypes; *s; ++s)
        insert(*s);
    // The flag is tested again because a full list may have resolved some pending entries in the
    // meantime.
    for (uint32_t i = 0; i < count; ++i)
        if (!pending[i]->isResolved())
            pending[i]->resolve(toplevel);
    resolve(toplevel);
}

void Traits::resolve(Toplevel* toplevel)
{
    if (isResolved())
        return;
    // Bindings built before this point have no layout, and getTraitsBindings() would go on
    // returning them while they live. The base must be resolved by now, since the build reads its
    // total size, table offset and slot array.
    dropBindings();
    TraitsBindings* bindings = buildTraitsBindings(toplevel, true);
    ensureSlotInitializer(toplevel, bindings);

    uint32_t ownArea = 0;
    switch (m_kind) {
    case TraitsKind::Singleton:
    case TraitsKind::Rt:
        break;
    default: {
        // The slots after the native part: those of every level up to the
        // first whose native part is a different size (that level keeps its
        // own slots inside its native part).
        const TraitsBindings* highestSame = nullptr;
        bool differs = false;
        for (const TraitsBindings* level = bindings->base(); level; level = level->base()) {
            if (level->owner()->m_sizeofInstance != m_sizeofInstance) {
                differs = true;
                break;
            }
            highestSame = level;
        }
        // If all levels share one native size, the whole area follows it. If this class and its
        // parent have 32 native bytes, the grandparent has 16, and the areas are 40 and 24 for
        // this class and the parent, 16 bytes are added and the total is 48. When the direct base
        // already differs, nothing is added.
        if (!differs)
            ownArea = bindings->slotAreaSize();
        else if (highestSame)
            ownArea = bindings->slotAreaSize() - highestSame->slotAreaSize();
        break;
    }
    }
    m_totalSize = uint32_t(m_sizeofInstance) + ownArea;

    const BuiltinType type = builtinType();
    // A dynamic class gets a table, and so does a subclass of one that has it. The test for a base
    // above the base keeps direct children of the root from taking over the root's table, and the
    // two XML types don't inherit one.
    if (hasFlag(kDynamic)
        || (m_base && m_base->m_base && m_base->m_hashTableOffset && type != kBuiltinXML
            && type != kBuiltinXMLList)) {
        // The table starts on an 8-byte boundary and takes 16 bytes: a size of 44 puts it at 48
        // and makes the total 64.
        m_hashTableOffset = alignUp8(m_totalSize);
        m_totalSize = m_hashTableOffset + 16;
    }

    resolveMemberSignatures(this, bindings, toplevel);
    checkOverrideSignatures(this, bindings, toplevel);

    // The map needs the final size, so it comes after the table has been placed.
    buildSlotPointerMap(bindings, m_totalSize - m_sizeofInstance);
    // Set last, so that isResolved() doesn't answer true while sizes or the map are unfinished. An
    // error raised earlier leaves the flag clear and a later call starts over.
    setFlag(kResolved);
    if (m_core && m_core->isVerbose(kVerboseTraits)) {
        m_core->console().write("Resolved ");
        print(m_core->console());
        m_core->console().write("\n");
    }
}

void Traits::buildSlotPointerMap(TraitsBindings* bindings, uint32_t areaSize)
{
    // Bits 0 (tag) and 1 (any traced) plus one per 4-byte word.
    const uint64_t bits = uint64_t(areaSize) / 4 + 2;
    uint64_t* words;
    uint64_t inlineWord = 1;
    // Up to 62 words, or 248 bytes of slots, fit in the field itself. An area of 300 bytes needs
    // 77 bits and so a block of two 64-bit words.
    if (bits <= 64) {
        words = &inlineWord;
    } else {
        const uint64_t count = (bits + 63) / 64;
        words
            = static_cast<uint64_t*>(m_core->gc()->alloc(size_t(count * sizeof(uint64_t)), VHgc::AllocZero));
    }
    // With a native size of 16, a reference at offset 24 is word 2 of the area and sets bit 4.
    const auto set = [&](uint64_t bit) { words[bit / 64] |= uint64_t(1) << (bit % 64); };
    for (uint32_t i = 0; i < bindings->slotCount(); ++i) {
        const uint32_t w = bindings->slotOffsetAndKind(i);
        const uint32_t offset = slotOffset(w);
        // The walk includes inherited slots, as an object is traced with the map of its own class
        // alone. Slots inside the native part have no bit, since the map starts where that part
        // ends.
        if (!isLaidOut(w) || !isTracedStorage(slotKind(w)) || offset < m_sizeofInstance
            || offset >= uint32_t(m_sizeofInstance) + areaSize)
            continue;
        set(1);
        set((offset - m_sizeofInstance) / 4 + 2);
    }
    // The inline form has bit 0 set, while a block's address has it clear; slotWordIsTraced()
    // tells them apart by that bit.
    storePointer(&m_slotPointerMap, bits <= 64 ? uintptr_t(inlineWord) : reinterpret_cast<uintptr_t>(words));
}

void Traits::traceSlots(VHgc::GC* gc, const void* object) const
{
    if (!hasTracedSlots())
        return;
    // Stopping at the dynamic table keeps its fields from being read as slots; the last 8-byte
    // read has to fit before that end.
    const uint32_t end = m_hashTableOffset ? m_hashTableOffset : m_totalSize;
    const auto* base = static_cast<const uint8_t*>(object);
    for (uint32_t offset = m_sizeofInstance; offset + 8 <= end; offset += 4) {
        if (!slotWordIsTraced((offset - m_sizeofInstance) / 4))
            continue;
        uint64_t value;
        // Offsets advance by 4, so the value is copied out instead of read through a pointer that
        // might not be aligned to 8.
        std::memcpy(&value, base + offset, sizeof(value));
        // References and atoms: integers, booleans and undefined hold none.
        const uint32_t tag = uint32_t(value & 7);
        if (tag == kBooleanKind || tag == kIntegerKind || value == kUndefinedAtom)
            continue;
        // Clearing the tag gives the object's address: an atom of 0x1002 traces 0x1000. An
        // untagged reference slot passes through unchanged.
        gc->traceObjectPointer(reinterpret_cast<const void*>(uintptr_t(value & ~uint64_t(7))));
    }
}

void Traits::releaseTracedSlots(const uint8_t* base) const
{
    const uint32_t end = m_hashTableOffset ? m_hashTableOffset : m_totalSize;
    for (uint32_t offset = m_sizeofInstance; offset + 8 <= end; offset += 4) {
        if (!slotWordIsTraced((offset - m_sizeofInstance) / 4))
            continue;
        uint64_t value;
        // A value below 8 is a bare tag or zero, a null without an address, so the test below
        // keeps it from being released.
        std::memcpy(&value, base + offset, sizeof(value));
        // Reference slots (tag 0) and counted atoms (tags 1-3) hold a
        // count; the rest hold nothing to release.
        if ((value & 7) <= kNamespaceKind && value >= 8)
            releaseCounted(reinterpret_cast<CountedObject*>(uintptr_t(value & ~uint64_t(7))));
    }
}

bool Traits::slotWordIsTraced(uint32_t k) const
{
    // The first word of the area is bit 2, after the tag and the summary bit.
    const uint64_t bit = uint64_t(k) + 2;
    if (m_slotPointerMap & 1)
        return bit < 64 && ((uint64_t(m_slotPointerMap) >> bit) & 1);
    const uint64_t* words = reinterpret_cast<const uint64_t*>(m_slotPointerMap);
    // The block doesn't store its own length, so the collector's size for it is the bound. A word
    // past the map answers false, as the test against 64 does for the inline form, where a longer
    // shift would be undefined.
    const uint64_t bytes = VHgc::GC::size(words);
    return bit / 64 < bytes / 8 && ((words[bit / 64] >> (bit % 64)) & 1);
}

} // namespace tvmplus
