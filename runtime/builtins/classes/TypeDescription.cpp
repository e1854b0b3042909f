// runtime/builtins/classes/TypeDescription.cpp: the description objects of
// describeTypeJSON.
#include "runtime/builtins/classes/TypeDescription.h"

#include <vector>

#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/MultinameHashtable.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TqbEncoding.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TraitsMetadata.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/TypeDescriptionBuilder.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus {

namespace {

using Key = TypeDescriptionBuilder::Key;
using namespace describe_flags;

// Turns a value's type into nested script objects, with the flags deciding which parts are filled
// in. describe writes the outer object and describeTraits the inner one. Members take two passes:
// the binding tables of the class chain are first merged into one table, then that table is walked
// to make a record per public method, variable or accessor. Names, keys and type names come from
// the shared builder, and metadata is decoded straight from the pool's bytes.
class Describer {
public:
    Describer(TypeDescriptionBuilder& builder, uint32_t flags)
        : m_b(builder)
        , m_flags(flags)
        , m_toplevel(builder.toplevel())
        , m_core(m_toplevel->core())
    {
    }

    ScriptObject* describe(Atom value)
    {
        // kUseItraits changes which type is looked up, not what is listed, so the rest of the
        // class never tests it. A null result ends the description before any object is made.
        Traits* traits = m_b.traitsFor(value, has(kUseItraits));
        if (!traits)
            return nullptr;
        ScriptObject* o = newObject();
        set(o, Key::kName, m_b.typeName(traits)->toAtom());
        set(o, Key::kIsDynamic, booleanToAtom(traits->hasFlag(Traits::kDynamic)));
        set(o, Key::kIsFinal, booleanToAtom(traits->hasFlag(Traits::kFinal)));
        set(o, Key::kIsStatic, booleanToAtom(traits->instanceTraits() != nullptr));
        set(o, Key::kTraits, has(kIncludeTraits) ? describeTraits(traits)->toAtom() : kNullObjectAtom);
        return o;
    }

private:
    // True when at least one bit of flag is set, so a mask of several flags asks for any of them:
    // flags 32 against the mask 8 | 16 | 32 = 56 gives 32, which is true.
    bool has(uint32_t flag) const { return (m_flags & flag) != 0; }
    ScriptObject* newObject() { return ObjectCreators::current()->newObject(m_toplevel); }
    ArrayObject* newArray() { return arrayClassOf(m_toplevel)->newArray(); }
    void set(ScriptObject* o, Key k, Atom value) { o->setAtomProperty(m_b.key(k)->toAtom(), value); }
    static Atom orNull(ArrayObject* a) { return a ? a->toAtom() : kNullObjectAtom; }

    // A part whose flag is off still gets its key, with null as the value, so a reader finds the
    // same seven keys whatever the flags are.
    ScriptObject* describeTraits(Traits* traits)
    {
        // Each array is made on the first thing it lists; the keys are set
        // in their fixed order at the end.
        ArrayObject* metadata = has(kIncludeMetadata) ? classMetadata(traits) : nullptr;
        ArrayObject* bases = has(kIncludeBases) ? baseNames(traits) : nullptr;
        ArrayObject* interfaces = has(kIncludeInterfaces) ? interfaceNames(traits) : nullptr;
        ArrayObject* constructor = has(kIncludeConstructor) ? constructorParameters(traits) : nullptr;
        Members members;
        // One walk serves all three member kinds, so it runs if any of them is wanted;
        // describeMembers then tests each kind's own flag.
        if (has(kIncludeVariables | kIncludeAccessors | kIncludeMethods))
            describeMembers(traits, members);
        ScriptObject* o = newObject();
        set(o, Key::kBases, orNull(bases));
        set(o, Key::kInterfaces, orNull(interfaces));
        set(o, Key::kMetadata, orNull(metadata));
        set(o, Key::kAccessors, orNull(members.accessors));
        set(o, Key::kMethods, orNull(members.methods));
        set(o, Key::kVariables, orNull(members.variables));
        set(o, Key::kConstructor, orNull(constructor));
        return o;
    }

    ArrayObject* baseNames(Traits* traits)
    {
        ArrayObject* names = newArray();
        // The walk starts at the direct base, so the type itself is not listed and the nearest
        // base comes first: C extending B extending Object gives B, Object. A type without a base
        // gives an empty array, not null.
        for (Traits* base = traits->base(); base; base = base->base())
            names->push(m_b.typeName(base)->toAtom());
        return names;
    }

    ArrayObject* interfaceNames(Traits* traits)
    {
        ArrayObject* names = newArray();
        // The list ends with a null entry and may itself be null. It can hold the described type
        // and supertypes that are not interfaces, and both are passed over.
        for (Traits* const* t = traits->secondarySupertypes(); t && *t; ++t)
            if (*t != traits && (*t)->isInterface())
                names->push(m_b.typeName(*t)->toAtom());
        return names;
    }

    ArrayObject* constructorParameters(Traits* traits)
    {
        MethodInfo* init = traits->init();
        ResolvedSignature* signature = init ? init->getSignature() : nullptr;
        // A constructor without parameters is reported as null, the same as no constructor; a
        // method without parameters gets an empty array instead.
        if (!signature || signature->paramCount() == 0)
            return nullptr;
        return parameters(signature);
    }

    // One {type, optional} per declared parameter; the last optionalCount
    // ones are optional.
    ArrayObject* parameters(ResolvedSignature* signature)
    {
        ArrayObject* list = newArray();
        const int32_t required = signature->requiredParamCount();
        // Declared parameters are numbered from 1, so the loop includes paramCount. With three
        // parameters of which two are required, i = 3 is the only one where i > required holds,
        // and it alone is marked optional.
        for (int32_t i = 1; i <= signature->paramCount(); ++i) {
            ScriptObject* p = newObject();
            set(p, Key::kType, m_b.typeName(signature->paramTraits(i))->toAtom());
            set(p, Key::kOptional, booleanToAtom(i > required));
            list->push(p->toAtom());
        }
        return list;
    }

    // --- Metadata ---------------------------------------------------------------

    ArrayObject* classMetadata(Traits* traits)
    {
        ArrayObject* list = newArray();
        TraitsMetadata* md = traits->getTraitsMetadata();
        if (md && md->classMetadata())
            appendMetadata(list, md->classMetadata(), traits->pool());
        return list;
    }

    String* poolString(PoolObject* pool, uint32_t index)
    {
        // An index past the pool's string table gives the builder's kEmpty string, so callers can
        // pass decoded indices without checking them.
        return index < pool->stringCount() ? pool->getString(index) : m_b.key(Key::kEmpty);
    }

    // Whether a record of the builtin library is one of its own markers.
    bool isLibraryMarker(PoolObject* pool, const String* name)
    {
        // The names are filtered for the builtin pool alone; a record called "native" in any other
        // pool is kept and described.
        if (pool != m_core->builtinPool())
            return false;
        return name->equalsLatin1("Version") || name->equalsLatin1("native") || name->equalsLatin1("API");
    }

    // position: a metadata list (a count, then metadata indices) in pool's
    // bytes. Appends {name, value: [{key, value}...]} per kept record.
    void appendMetadata(ArrayObject* list, const uint8_t* position, PoolObject* pool)
    {
        const uint8_t* p = position;
        // Each decode moves the pointer past the number it read, so the order of the reads is the
        // format: here the count, then one index per turn of the loop.
        const uint32_t count = decodeVar32Unchecked(p);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t index = decodeVar32Unchecked(p);
            // p has already moved past this index, so skipping it leaves the next one correctly
            // placed.
            if (index >= pool->metadataCount())
                continue;
            // A record has its own cursor, separate from p. It reads the name, the number of
            // pairs, then key and value in turn, so a skipped record can be left half read without
            // disturbing the list.
            const uint8_t* record = pool->metadataPosition(index);
            String* name = poolString(pool, decodeVar32Unchecked(record));
            if (isLibraryMarker(pool, name))
                continue;
            ArrayObject* args = newArray();
            const uint32_t pairs = decodeVar32Unchecked(record);
            for (uint32_t i = 0; i < pairs; ++i) {
                String* key = poolString(pool, decodeVar32Unchecked(record));
                String* value = poolString(pool, decodeVar32Unchecked(record));
                ScriptObject* arg = newObject();
                set(arg, Key::kKey, key->toAtom());
                set(arg, Key::kValue, value->toAtom());
                args->push(arg->toAtom());
            }
            ScriptObject* entry = newObject();
            set(entry, Key::kName, name->toAtom());
            set(entry, Key::kValue, args->toAtom());
            list->push(entry->toAtom());
        }
    }

    // A member's "metadata": its entries (several positions for an
    // accessor), or null without the flag or without any reference.
    Atom memberMetadata(std::initializer_list<TraitsMetadata::Found> found)
    {
        if (!has(kIncludeMetadata))
            return kNullObjectAtom;
        // Made only once a non-empty list turns up. If every record in that list is then filtered
        // out, the result is an empty array rather than null.
        ArrayObject* list = nullptr;
        for (const TraitsMetadata::Found& f : found) {
            if (!f.position)
                continue;
            const uint8_t* p = f.position;
            // This reads the count through a copy, because appendMetadata must start at the count
            // again and so is given the untouched f.position.
            if (decodeVar32Unchecked(p) == 0)
                continue;
            if (!list)
                list = newArray();
            appendMetadata(list, f.position, f.pool);
        }
        return orNull(list);
    }

    // --- Members --------------------------------------------------------------------

    struct Members {
        ArrayObject* variables = nullptr;
        ArrayObject* accessors = nullptr;
        ArrayObject* methods = nullptr;
    };

    static void addLevel(MultinameHashtable* merged, TraitsBindings* level, int32_t apiVersion)
    {
        MultinameHashtable* table = level->table();
        // Index 0 both starts the walk and marks its end, so a table's entries are at nonzero
        // indices.
        for (uint32_t i = table->nextIndex(0); i; i = table->nextIndex(i)) {
            const uint32_t api = table->lowestApiAt(i);
            // A negative apiVersion turns the filter off, and entries marked with the initial API
            // word pass at any version. Otherwise an entry is dropped when it needs a newer
            // version: at version 5, one whose lowest is 7 is skipped and one at 5 is kept.
            if (apiVersion >= 0 && api != (kInitialApiWord >> 1) && int64_t(api) > apiVersion)
                continue;
            merged->add(const_cast<String*>(table->keyAt(i)), const_cast<Namespace*>(table->namespaceAt(i)),
                table->valueAt(i));
        }
    }

    // Namespaces with a URI that the base classes' own tables use.
    static void collectBaseUris(Traits* traits, std::vector<uintptr_t>& uris)
    {
        // Only the bases are searched, not the described type's own table. The list may hold
        // repeats, which cost time but do not change the lookup.
        for (Traits* base = traits->base(); base; base = base->base()) {
            MultinameHashtable* table = base->getTraitsBindings()->table();
            for (uint32_t i = table->nextIndex(0); i; i = table->nextIndex(i)) {
                const Namespace* ns = table->namespaceAt(i);
                // Namespaces without a URI stay out of the list; otherwise hiding would also
                // remove the ordinary public members.
                if (ns->uri() && ns->uri()->length() > 0)
                    uris.push_back(ns->uriWord());
            }
        }
    }

    void describeMembers(Traits* traits, Members& out)
    {
        std::vector<Traits*> chain;
        for (Traits* t = traits; t; t = t->base())
            chain.push_back(t);
        // For an interface the end of the chain is kept even with kHideObject.
        const bool hideRoot = has(kHideObject) && !traits->isInterface();
        MultinameHashtable* merged = MultinameHashtable::create(m_core->gc(), 8);
        const int32_t apiVersion = m_core->currentApiVersion();
        // Runs from the root, at the end of chain, down to the type at index 0, so that derived
        // entries are added last and win. For C, B, Object the order is 2, 1, 0; with hideRoot,
        // index 2 is skipped. If the type is itself the root, no level is added.
        for (size_t i = chain.size(); i-- > 0;) {
            if (hideRoot && i == chain.size() - 1)
                continue;
            addLevel(merged, chain[i]->getTraitsBindings(), apiVersion);
        }
        for (Traits* const* t = traits->secondarySupertypes(); t && *t; ++t) {
            if (!(*t)->isInterface())
                continue;
            MultinameHashtable* table = (*t)->getTraitsBindings()->table();
            // Names from interface tables are entered with kBindingNone, which the switch below
            // passes over, so an interface's own entry yields no record. This has to come after
            // the class levels, whose entries for the same name and namespace it overrides.
            for (uint32_t i = table->nextIndex(0); i; i = table->nextIndex(i))
                merged->add(const_cast<String*>(table->keyAt(i)),
                    const_cast<Namespace*>(table->namespaceAt(i)), kBindingNone);
        }
        // Stays empty without the flag, and then the search in the loop below matches nothing.
        std::vector<uintptr_t> hiddenUris;
        if (has(kHideNsUriMethods))
            collectBaseUris(traits, hiddenUris);

        // The merged entries come from several levels, but their ids are all resolved here, in the
        // described type's bindings, and not in those of the level that declared them.
        TraitsBindings* bindings = traits->getTraitsBindings();
        TraitsMetadata* metadata = has(kIncludeMetadata) ? traits->getTraitsMetadata() : nullptr;
        for (uint32_t i = merged->nextIndex(0); i; i = merged->nextIndex(i)) {
            const Namespace* ns = merged->namespaceAt(i);
            if (ns->kind() != Namespace::kPublic)
                continue;
            // The test is on the namespace, not on who declared the member, so it also hides the
            // type's own members in a URI that a base uses.
            if (std::find(hiddenUris.begin(), hiddenUris.end(), ns->uriWord()) != hiddenUris.end())
                continue;
            const Binding b = merged->valueAt(i);
            ScriptObject* record = nullptr;
            Atom recordMetadata = kNullObjectAtom;
            // Inside the switch, continue drops the entry and moves to the next one, while break
            // goes on to the name, uri and metadata keys shared by all kinds. A new kind must set
            // record before it breaks.
            switch (bindingKind(b)) {
            case kBindMethod:
                if (!has(kIncludeMethods))
                    continue;
                record = methodRecord(bindings->method(bindingId(b)));
                if (metadata)
                    recordMetadata = memberMetadata({ metadata->methodMetadata(bindingId(b)) });
                // The record is listed before its shared keys are set; the array refers to the
                // same object, so the keys added after the switch show up in it.
                appendTo(out.methods, record);
                break;
            case kBindVar:
            case kBindConst:
                if (!has(kIncludeVariables))
                    continue;
                record = variableRecord(b, bindings->slotType(bindingId(b)));
                if (metadata)
                    recordMetadata = memberMetadata({ metadata->slotMetadata(bindingId(b)) });
                appendTo(out.variables, record);
                break;
            case kBindGet:
            case kBindSet:
            case kBindGetSet:
                if (!has(kIncludeAccessors))
                    continue;
                record = accessorRecord(b, bindings);
                if (metadata) {
                    const TraitsMetadata::Found none { nullptr, nullptr };
                    // An accessor's metadata can sit on either half, so both are gathered into one
                    // list, the getter's first. A missing half is passed as an entry with a null
                    // position, which memberMetadata skips.
                    recordMetadata
                        = memberMetadata({ hasGetter(b) ? metadata->methodMetadata(getterMethodId(b)) : none,
                            hasSetter(b) ? metadata->methodMetadata(setterMethodId(b)) : none });
                }
                appendTo(out.accessors, record);
                break;
            default:
                continue;
            }
            set(record, Key::kName, const_cast<String*>(merged->keyAt(i))->toAtom());
            String* uri = ns->uri();
            set(record, Key::kUri, uri && uri->length() > 0 ? uri->toAtom() : kNullObjectAtom);
            set(record, Key::kMetadata, recordMetadata);
        }
    }

    // Takes the list pointer by reference so that the array made for the first record is stored
    // back in Members. A kind with no members therefore stays null.
    void appendTo(ArrayObject*& list, ScriptObject* record)
    {
        if (!list)
            list = newArray();
        list->push(record->toAtom());
    }

    ScriptObject* methodRecord(MethodInfo* method)
    {
        ScriptObject* r = newObject();
        ResolvedSignature* signature = method->getSignature();
        set(r, Key::kDeclaredBy, m_b.typeName(method->declaringTraits())->toAtom());
        set(r, Key::kReturnType, m_b.typeName(signature->returnTraits())->toAtom());
        set(r, Key::kParameters, parameters(signature)->toAtom());
        return r;
    }

    ScriptObject* variableRecord(Binding b, Traits* type)
    {
        ScriptObject* r = newObject();
        set(r, Key::kAccess,
            m_b.key(bindingKind(b) == kBindConst ? Key::kReadonly : Key::kReadwrite)->toAtom());
        set(r, Key::kType, m_b.typeName(type)->toAtom());
        return r;
    }

    ScriptObject* accessorRecord(Binding b, TraitsBindings* bindings)
    {
        // Binding b may carry one half only, so an id is taken from it only after the matching has
        // test.
        MethodInfo* getter = hasGetter(b) ? bindings->method(getterMethodId(b)) : nullptr;
        MethodInfo* setter = hasSetter(b) ? bindings->method(setterMethodId(b)) : nullptr;
        MethodInfo* declarer = getter ? getter : setter;
        Traits* type = nullptr;
        // The getter's return type decides when there is one; a write-only accessor takes the type
        // of the setter's first parameter, which has index 1.
        if (getter) {
            type = getter->getSignature()->returnTraits();
        } else if (setter) {
            ResolvedSignature* s = setter->getSignature();
            type = s->paramCount() > 0 ? s->paramTraits(1) : nullptr;
        }
        // Both halves give readwrite, a getter alone readonly and a setter alone writeonly.
        const Key access = getter && setter ? Key::kReadwrite : (getter ? Key::kReadonly : Key::kWriteonly);
        ScriptObject* r = newObject();
        set(r, Key::kDeclaredBy,
            declarer ? m_b.typeName(declarer->declaringTraits())->toAtom() : kNullObjectAtom);
        set(r, Key::kAccess, m_b.key(access)->toAtom());
        set(r, Key::kType, m_b.typeName(type)->toAtom());
        return r;
    }

    // Held by reference, so the builder must outlive the Describer; the temporary made in
    // describeTypeDescription lasts for just one call.
    TypeDescriptionBuilder& m_b;
    uint32_t m_flags;
    Toplevel* m_toplevel;
    TvmCore* m_core;
};

} // namespace

ScriptObject* describeTypeDescription(TypeDescriptionBuilder& builder, Atom value, uint32_t flags)
{
    return Describer(builder, flags).describe(value);
}

} // namespace tvmplus
