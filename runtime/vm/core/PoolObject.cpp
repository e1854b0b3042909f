// runtime/vm/core/PoolObject.cpp
#include "runtime/vm/core/PoolObject.h"

#include <cmath>
#include <string>

#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/InstantiatedVectorTypes.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/NamespaceSet.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/CompiledBlockRegistry.h"

namespace tvmplus {

// Pools have to be made here, not by the constructor alone: ownTraits, addOwnTraits and
// namedTraitsByName use m_classByName without a null test. The tables are separate collected
// objects, so each is attached through the write barrier once the pool exists.
PoolObject* PoolObject::create(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion,
    bool bytesArePermanent, void* codeHolder)
{
    VHgc::GC* gc = core->gc();
    PoolObject* pool = new (gc, VHgc::AllocFinalized | VHgc::AllocHasPointers | VHgc::AllocZero)
        PoolObject(core, data, length, apiVersion, bytesArePermanent, codeHolder);
    // The four name-keyed tables of the domain lookups (DefinitionLookup).
    constexpr auto kPointers = MultinameHashtable::Values::Pointers;
    gc->writeBarrier(pool, &pool->m_classByName, MultinameHashtable::create(gc, 8, kPointers));
    gc->writeBarrier(pool, &pool->m_classLookupCache, MultinameHashtable::create(gc, 8, kPointers));
    gc->writeBarrier(pool, &pool->m_scriptByName, MultinameHashtable::create(gc, 8, kPointers));
    gc->writeBarrier(pool, &pool->m_scriptLookupCache, MultinameHashtable::create(gc, 8, kPointers));
    return pool;
}

// A block shorter than the four-byte version word gets version 0, so decodeVersionWord never reads
// past the data. m_dataEnd points one past the last byte.
PoolObject::PoolObject(TvmCore* core, const uint8_t* data, size_t length, int32_t apiVersion,
    bool bytesArePermanent, void* codeHolder)
    : m_core(core)
    , m_blockVersion(length >= 4 ? decodeVersionWord(data) : 0)
    , m_codeHolder(codeHolder)
    , m_data(data)
    , m_dataEnd(data + length)
    , m_apiVersion(apiVersion)
    , m_bytesArePermanent(bytesArePermanent)
{
}

PoolObject::~PoolObject()
{
    // The descriptor's list is outside the collected heap, so the sweep may
    // touch it: a later load in a core at this address must not find us.
    if (m_descriptor)
        removeCompiledBlockPool(m_descriptor, this);
    if (m_observer)
        m_observer->poolDestroyed(this);
}

// --- Strings ------------------------------------------------------------------------

String* PoolObject::getString(uint32_t i)
{
    // An entry is one word with two states: the tagged offset of a string record, or the String
    // pointer that resolveString put in its place. The index is not checked here, so it must be
    // below stringCount().
    const uintptr_t entry = m_strings[i];
    if (!isUnresolvedString(entry)) [[likely]]
        return reinterpret_cast<String*>(entry);
    return resolveString(i);
}

String* PoolObject::resolveString(uint32_t i)
{
    // Dropping the tag bit gives the record's offset from m_data: an entry of 81 gives 81 >> 1 =
    // 40, so the length prefix starts 40 bytes into the block. Decoding it moves p on to the
    // characters.
    const uint8_t* p = m_data + (m_strings[i] >> 1);
    const uint32_t length = decodeVar32Unchecked(p); // the parser checked the record
    String* s = String::createUTF8(m_core, p, int32_t(length), String::kWidthAuto, m_bytesArePermanent);
    // Interning gives equal texts one String, which is what lets resolveTypeName recognise "void"
    // by comparing pointers. If createUTF8 returns null, the core's empty string takes its place,
    // so the entry always ends up as a usable pointer.
    s = s ? m_core->internString(s) : m_core->emptyString();
    // Counted, and never released: a string of the pool lives as long as
    // the pool, whatever reaps happen (only mark-sweep frees it).
    retainCounted(s);
    // The pointer overwrites the offset, so the record is decoded once and later calls take the
    // short path in getString.
    storeField(m_core->gc(), m_strings.data(), &m_strings[i], reinterpret_cast<uintptr_t>(s));
    return s;
}

// Detaches the resolved strings whose characters lie inside the block. Entries not yet resolved
// remain offsets into m_data, so calling getString on one of them still reads the block
// afterwards.
void PoolObject::releaseBlockStrings()
{
    const size_t length = size_t(m_dataEnd - m_data);
    for (uint32_t i = 1; i < m_strings.count(); ++i) {
        const uintptr_t entry = m_strings[i];
        if (!isUnresolvedString(entry) && entry)
            reinterpret_cast<String*>(entry)->makeIndependentIfIn(m_data, length);
    }
}

// --- Default values -------------------------------------------------------------------

namespace {

bool isIntegralIn(double d, double low, double high)
{
    // NaN fails the first comparison and is refused. 3.5 fails the last one because trunc gives 3,
    // while -0.0 passes, even with a lower bound of 0.
    return d >= low && d <= high && std::trunc(d) == d;
}

// The default of a slot without a value: by the type alone.
Atom typeDefault(TvmCore* core, const Traits* type)
{
    // Null traits mean the any type, whose slots start as undefined; a typed slot never does.
    if (!type)
        return kUndefinedAtom;
    switch (type->builtinType()) {
    case kBuiltinBoolean:
        return kFalseAtom;
    case kBuiltinInt:
    case kBuiltinUint:
        return kZeroIntAtom;
    case kBuiltinNamespace:
        return kNullNamespaceAtom;
    case kBuiltinNumber:
        return core->nanAtom();
    case kBuiltinString:
        return kNullStringAtom;
    default:
        return kNullObjectAtom;
    }
}

} // namespace

// Tests the constant as it stands and converts nothing, so a Number constant accepted for an int
// parameter is still returned as a double atom by getDefaultValue.
bool PoolObject::defaultValueFits(int32_t builtinType, Atom value)
{
    switch (builtinType) {
    case kBuiltinAny:
        return true;
    case kBuiltinBoolean:
        return atomIsBoolean(value);
    case kBuiltinInt:
        // An int atom can hold more than 32 bits, so being one is not enough. A constant of
        // 3000000000 is refused for int but fits uint; -1 is the reverse.
        if (atomIsInt(value))
            return atomIntValue(value) >= INT32_MIN && atomIntValue(value) <= INT32_MAX;
        return atomIsDouble(value) && isIntegralIn(atomDoubleValue(value), INT32_MIN, INT32_MAX);
    case kBuiltinUint:
        if (atomIsInt(value))
            return atomIntValue(value) >= 0 && atomIntValue(value) <= int64_t(UINT32_MAX);
        return atomIsDouble(value) && isIntegralIn(atomDoubleValue(value), 0, UINT32_MAX);
    case kBuiltinNumber:
        return atomIsNumber(value);
    case kBuiltinObject:
        // Null is accepted here; undefined belongs to the any type alone.
        return value != kUndefinedAtom;
    case kBuiltinString:
        return atomIsString(value) || atomIsNull(value);
    case kBuiltinNamespace:
        return atomIsNamespace(value) || atomIsNull(value);
    default:
        // For all remaining types, classes of the program included, null is the one constant a
        // block can give.
        return atomIsNull(value);
    }
}

// Index 0 means that no value was given, and kind is then ignored. Failures raise through
// toplevel; without one they return undefined, which is also a valid default for the any type, so
// such a caller cannot tell the two apart.
Atom PoolObject::getDefaultValue(Toplevel* toplevel, uint32_t index, uint8_t kind, const Traits* type)
{
    if (index == 0)
        return typeDefault(m_core, type);

    // Refuses an index at or beyond its table's count.
    auto inRange = [&](uint32_t count) {
        if (index < count)
            return true;
        // The raise does not return. Without a toplevel, the false result makes the case return
        // before it reads the table.
        if (toplevel)
            raiseVerifyError(
                m_core, toplevel, kErrCpoolIndexRange, std::to_string(index), std::to_string(count));
        return false;
    };

    Atom value;
    bool constant = true;
    switch (kind) {
    case kConstantUtf8:
        if (!inRange(stringCount()))
            return kUndefinedAtom;
        value = getString(index)->toAtom();
        break;
    case kConstantInt:
        if (!inRange(intCount()))
            return kUndefinedAtom;
        value = intToAtom(intAt(index));
        break;
    case kConstantUint:
        if (!inRange(uintCount()))
            return kUndefinedAtom;
        value = uintToAtom(uintAt(index));
        break;
    case kConstantDouble:
        if (!inRange(doubleCount()))
            return kUndefinedAtom;
        // The pool keeps its doubles as atoms already, so no conversion is needed as for int and
        // uint.
        value = doubleAt(index);
        break;
    case kConstantPrivateNs:
    case kConstantNamespace:
    case kConstantPackageNs:
    case kConstantPackageInternalNs:
    case kConstantProtectedNs:
    case kConstantExplicitNs:
    case kConstantStaticProtectedNs:
        if (!inRange(namespaceCount()))
            return kUndefinedAtom;
        value = getNamespace(index)->toAtom();
        break;
    case kConstantFalse:
        // For false, true and null the kind is the whole value; the index only has to be nonzero
        // and is not checked against a table.
        value = kFalseAtom;
        break;
    case kConstantTrue:
        value = kTrueAtom;
        break;
    case kConstantNull:
        value = kNullObjectAtom;
        break;
    default: // "float" included: no constant of this block's kinds
        // Undefined would pass defaultValueFits for the any type, so the separate flag is what
        // gets an unknown kind refused there too.
        value = kUndefinedAtom;
        constant = false;
        break;
    }

    if (constant && defaultValueFits(type ? type->builtinType() : kBuiltinAny, value))
        return value;
    if (toplevel) {
        // The any type accepts every real constant, so without a type only an unknown kind arrives
        // here. There is no type to name in the message, and the block itself is reported as
        // corrupt.
        if (!type)
            raiseCorruptBlock(m_core, toplevel);
        raiseVerifyError(m_core, toplevel, kErrIllegalDefaultValue, traitsForError(type));
    }
    return kUndefinedAtom;
}

// --- Multinames ------------------------------------------------------------------------

void PoolObject::parseMultiname(const uint8_t* position, Multiname& out)
{
    // Reads are unchecked, so the position must be that of a record the parser has accepted. The
    // lambdas below share p and advance it, which means they have to be called in the order of the
    // record's fields.
    const uint8_t* p = position;
    const uint8_t kind = *p++;
    auto name = [&]() -> String* {
        const uint32_t i = decodeVar32Unchecked(p);
        return i ? getString(i) : nullptr;
    };
    auto set = [&] { return getNamespaceSet(decodeVar32Unchecked(p)); };

    Multiname m;
    uint32_t flags;
    switch (kind) {
    case 0x07: // "qname"
    case 0x0D: // "@qname"
    {
        // The namespace is read in a statement of its own because it precedes the name in the
        // record, and C++ does not fix the order in which constructor arguments are evaluated.
        Namespace* ns = getNamespace(decodeVar32Unchecked(p));
        m = Multiname(ns, name());
        flags = Multiname::kQualified;
        break;
    }
    case 0x09: // "multiname"
    case 0x0E: // "@multiname"
    {
        // Here the record has the name first and the set second, the opposite of a qname, so the
        // name is read before the constructor call.
        String* n = name();
        m = Multiname(set(), n);
        flags = Multiname::kNamespaceSet;
        break;
    }
    case 0x0F: // "rtqname"
    case 0x10: // "@rtqname"
        m.setName(name());
        flags = Multiname::kQualified | Multiname::kRuntimeNamespace;
        break;
    case 0x11: // "rtqnamelate"
    case 0x12: // "@rtqnamelate"
        // Both parts come from the running code, so nothing follows the kind byte.
        flags = Multiname::kQualified | Multiname::kRuntimeNamespace | Multiname::kRuntimeName;
        break;
    case 0x1B: // "multinamelate"
    case 0x1C: // "@multinamelate"
        m.setNamespaceSet(set());
        flags = Multiname::kRuntimeName | Multiname::kNamespaceSet;
        break;
    case 0x1D: { // "typename": the generic name's, with its one parameter
        const uint32_t base = decodeVar32Unchecked(p);
        decodeVar32Unchecked(p); // the parameter count, 1
        const uint32_t parameter = decodeVar32Unchecked(p);
        // The nested call has its own cursor and fills m with the generic type's name and flags,
        // to which the parameter is added. The parameter stays a pool index until resolveTypeName
        // looks it up.
        parseMultiname(multinamePosition(base), m);
        flags = m.flags() | Multiname::kParameterized;
        m.setTypeParameter(int32_t(parameter));
        break;
    }
    default:
        // An unknown kind leaves out as the caller passed it.
        return;
    }
    // These are the "@" forms. They decode like their plain partners and differ in this flag
    // alone: 0x0D ends up as kQualified with kAttribute.
    if (kind == 0x0D || kind == 0x0E || kind == 0x10 || kind == 0x12 || kind == 0x1C)
        flags |= Multiname::kAttribute;
    m.setFlags(flags);
    out = m;
}

// The index must lie in [1, m_multinameCount): precomputedMultiname answers null outside it, and
// the decoding path then looks up a position without a check.
void PoolObject::multinameAt(uint32_t index, Multiname& out)
{
    if (const Multiname* m = precomputedMultiname(index))
        out = *m;
    else
        parseMultiname(multinamePosition(index), out);
}

const Multiname* PoolObject::precomputedMultiname(uint32_t index) const
{
    // Entry 0 has no slot, so multiname i sits at i - 1: with a count of 5, indices 1 to 4 use
    // slots 0 to 3. Null also means that the table has not been built.
    if (!m_precomputedMultinames.count() || index == 0 || index >= m_multinameCount)
        return nullptr;
    return &m_precomputedMultinames[index - 1];
}

void PoolObject::allocatePrecomputed(uint32_t count)
{
    // The array's byte size must stay below 2^32.
    if (count > 178956971)
        VHgc::abortTooLargeAllocation();
    m_precomputedMultinames.allocate(m_core->gc(), this, count, true);
}

void PoolObject::precomputeMultinames()
{
    // A second call does nothing, and neither does a call on a pool whose table setMultinameCount
    // has allocated, so names set by hand are not overwritten.
    if (m_precomputedMultinames.count() || m_multinameCount <= 1)
        return;
    // Decoding reads the records, never this table, so nobody sees it
    // half filled.
    allocatePrecomputed(m_multinameCount - 1);
    Multiname m;
    for (uint32_t i = 1; i < m_multinameCount; ++i) {
        parseMultiname(multinamePosition(i), m);
        Multiname::storeInto(
            m_core->gc(), m_precomputedMultinames.data(), &m_precomputedMultinames[i - 1], m);
    }
}

bool PoolObject::parseMultinameAt(uint32_t index, Multiname& out, Toplevel* toplevel)
{
    if (index == 0 || index >= m_multinameCount) {
        if (toplevel)
            raiseVerifyError(
                toplevel, kErrCpoolIndexRange, std::to_string(index), std::to_string(m_multinameCount));
        return false;
    }
    Multiname m;
    multinameAt(index, m);
    // Accepts only a name that is complete without run-time parts and has a first namespace. A
    // namespace set is accepted in a privileged pool alone. The caller's out is written only after
    // this test passes.
    const bool plain = !m.isAttribute() && !m.isRuntimeName() && !m.isRuntimeNamespace() && m.name()
        && m.namespaceAt(0) && (m.isQualified() || (m.isNamespaceSet() && m_privileged));
    if (!plain) {
        if (toplevel)
            raiseVerifyError(m_core, toplevel, kErrCpoolEntryWrongType, std::to_string(index));
        return false;
    }
    out = m;
    return true;
}

// Null has two meanings: the any type for index 0, and failure when there is no toplevel to raise
// through. A caller without a toplevel must look at the index to tell them apart.
Traits* PoolObject::resolveTypeName(uint32_t index, Toplevel* toplevel, bool allowVoid)
{
    // 1, 2. Index 0 is no type; an index past the pool is a verify error.
    if (index == 0)
        return nullptr;
    if (index >= m_multinameCount) {
        if (toplevel)
            raiseVerifyError(
                toplevel, kErrCpoolIndexRange, std::to_string(index), std::to_string(m_multinameCount));
        return nullptr;
    }
    // 3. The domain's types, then the pool's own.
    Multiname name;
    multinameAt(index, name);
    Traits* type = DefinitionLookup::findTraitsInPoolByMultiname(this, name);
    // The ambiguity marker is no real Traits, so it has to be filtered out before anything below
    // dereferences type.
    if (type == reinterpret_cast<Traits*>(DefinitionLookup::kAmbiguous)) {
        if (toplevel)
            raiseScriptError(
                toplevel, ScriptErrorClass::ReferenceError, kErrAmbiguousBinding, multinameForError(name));
        return nullptr;
    }
    // 4. A parameterized type: only the core's generic Vector takes a
    // parameter (none, index 0, means *); its instances are the records
    // type application at run time finds too.
    if (name.isParameterized()) {
        // Parameters nest, and a record may even lead back to itself, so the recursion is bounded
        // by the stack check.
        m_core->stackCheck(nullptr);
        const uint32_t parameter = uint32_t(name.typeParameter());
        // Void is refused as an element type whatever the outer caller allows.
        Traits* argument = resolveTypeName(parameter, toplevel, false);
        // A null argument is either * or a failed lookup, and only parameter == 0 tells which.
        // When the type is not applicable, it becomes null and ends in the class-not-found error
        // below.
        const bool applicable
            = type && type == m_core->builtinTraits(kBuiltinVector) && (parameter == 0 || argument);
        type = applicable ? instantiatedVectorTraits(m_core, toplevel, argument) : nullptr;
    }
    // "void" is no class of any domain: the core's void type (known by
    // name to the builtin pool alone) answers for it in every pool.
    if (!type && name.name() == m_core->constant(ConstantString::void_) && !name.isParameterized())
        type = m_core->builtinTraits(kBuiltinVoid);
    // 5, 6. A missing type, or void where it is not allowed, is a verify error.
    if (!type) {
        if (toplevel)
            raiseVerifyError(m_core, toplevel, kErrClassNotFound, multinameForError(name));
        return nullptr;
    }
    // Coming after the void fallback, this reports a misplaced void as error 1022 and not as a
    // missing class, 1014.
    if (!allowVoid && type->builtinType() == kBuiltinVoid) {
        if (toplevel)
            raiseVerifyError(m_core, toplevel, kErrVoidNotReturnType);
        return nullptr;
    }
    return type;
}

// --- Tables of pools filled by hand ---------------------------------------------------

void PoolObject::addNamedTraits(String* name, Namespace* ns, Traits* traits)
{
    DefinitionLookup::addNamedTraitsToPool(this, name, ns, traits);
}

Traits* PoolObject::ownTraits(const String* name, const Namespace* ns) const
{
    // Searches this pool's own table and no domain. An ambiguous entry reads as null, the same as
    // an absent one.
    const uint64_t found = m_classByName->get(name, ns);
    return found == MultinameHashtable::kAmbiguous ? nullptr : reinterpret_cast<Traits*>(uintptr_t(found));
}

void PoolObject::addOwnTraits(String* name, Namespace* ns, Traits* traits)
{
    m_classByName->add(name, ns, reinterpret_cast<uintptr_t>(traits));
}

Traits* PoolObject::namedTraitsByName(const String* name) const
{
    // Ignores the namespace, so a name the table reports as ambiguous gives null and not an
    // arbitrary match.
    const uint64_t found = m_classByName->getByName(name);
    return found == MultinameHashtable::kAmbiguous ? nullptr : reinterpret_cast<Traits*>(uintptr_t(found));
}

void PoolObject::setDomain(Domain* domain)
{
    m_core->gc()->writeBarrier(this, &m_domain, domain);
}

void PoolObject::setMultinameCount(uint32_t count)
{
    m_multinameCount = count;
    // A count of 5 allocates 4 slots, as entry 0 has none. Without the zero test, 0 - 1 would wrap
    // to 4294967295.
    allocatePrecomputed(count ? count - 1 : 0);
}

void PoolObject::setMultiname(uint32_t index, const Multiname& name)
{
    // Needs setMultinameCount first; index 0 and indices past the count are ignored silently.
    if (index > 0 && index < m_multinameCount)
        Multiname::storeInto(
            m_core->gc(), m_precomputedMultinames.data(), &m_precomputedMultinames[index - 1], name);
}

void PoolObject::setMethodCount(uint32_t count)
{
    m_methods.allocate(m_core->gc(), this, count, true);
}

void PoolObject::setMethod(uint32_t index, MethodInfo* method)
{
    // Before setMethodCount the table is empty, so the method would be dropped without notice.
    if (index < m_methods.count())
        storeField(m_core->gc(), m_methods.data(), &m_methods[index], method);
}

void PoolObject::setClassCount(uint32_t count)
{
    m_classes.allocate(m_core->gc(), this, count, true);
}

void PoolObject::setClass(uint32_t index, Traits* classTraits)
{
    // As with methods, setClassCount must come first, and an index past the count is ignored.
    if (index < m_classes.count())
        storeField(m_core->gc(), m_classes.data(), &m_classes[index], classTraits);
}

// --- Metadata ---------------------------------------------------------------------------

bool PoolObject::hasMetadataName(const uint8_t* position, const String* name)
{
    // The position is that of a member's metadata list: a count, then that many indices into the
    // metadata table. Each entry of that table starts with the string index of its name.
    const uint8_t* p = position;
    const uint32_t count = decodeVar32Unchecked(p);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t index = decodeVar32Unchecked(p);
        // The cursor has already passed this index, so skipping it leaves the next read in step.
        if (index >= metadataCount())
            continue;
        const uint8_t* entry = metadataPosition(index);
        const uint32_t nameIndex = decodeVar32Unchecked(entry);
        // The range tests come first because getString checks nothing. The text is compared with
        // equals, so the caller's name need not be interned.
        if (nameIndex > 0 && nameIndex < stringCount() && getString(nameIndex)->equals(name))
            return true;
    }
    return false;
}

} // namespace tvmplus
