// game/core/ScriptCalls.cpp
#include "game/core/ScriptCalls.h"

#include "gen/errors/ErrorIds.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/gc/GCCallback.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/HeapHashtable.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace tvmplus::game {

namespace {

TvmCore* coreOf(Toplevel* toplevel)
{
    return toplevel->core();
}

bool isAscii(std::string_view value)
{
    for (const char c : value)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The interned name, made as the core makes it. Member names are ASCII,
// whose bytes read the same as Latin-1: the intern table is probed with them
// directly, and a name not yet interned is copied into the string made for it
// (value may be a temporary).
String* internedName(TvmCore* core, std::string_view value)
{
    if (isAscii(value))
        return core->internStringLatin1Len(value.data(), int32_t(value.size()));
    return core->internString(
        core->newStringUTF8(reinterpret_cast<const uint8_t*>(value.data()), int32_t(value.size())));
}

// The names a body passes are mostly literals, asked for again every frame:
// each is remembered by where its text lies, so that asking again skips
// hashing the text and probing the intern table. An entry answers only while
//  1. its text still matches (a caller's buffer may hold other text by now:
//     the bytes are compared, and the same bytes name the same string),
//  2. the core asking is the one it was interned into: the cache holds a
//     counted reference to that core's empty string (the stamp), so no later
//     core can have the same one, and
//  3. its name lives: the intern table is weak, and a name the marking did
//     not reach leaves it at the sweep and may be freed, so before each
//     sweep the cache forgets every entry whose name the marking did not
//     reach (the names it reached stay interned). Reaps need nothing: the
//     table's own counted reference keeps its names out of them.
// A collector destroyed under the cache detaches its callback, which the next
// use sees. One cache a thread, since a core is used by one thread.
//
// The same cache keeps the bindings those names found on a class: a resolved
// class's bindings never change (dropped under memory pressure, they are
// rebuilt the same), so the binding of a name on it is found once. An entry
// of a class or a name the marking did not reach is forgotten before the
// sweep, as above, so a class or a name made later at a freed one's address
// never meets an old entry; the others answer on, so what a screen change
// asks for once a day is not looked up afresh after every collection.
// Ambiguous names are not kept: each lookup raises as the VM does.
class NameCache : public VHgc::GCCallback {
public:
    static NameCache& of(TvmCore* core)
    {
        thread_local std::unique_ptr<NameCache> cache;
        if (!cache || !cache->serves(core))
            cache = std::make_unique<NameCache>(core);
        return *cache;
    }
    static String* name(TvmCore* core, std::string_view value) { return of(core).find(core, value); }

    static constexpr size_t kDefinitionBits = 8;
    struct DefinitionEntry {
        const PlayerToplevel* toplevel = nullptr;
        const String* name = nullptr;
        uint32_t scripts = 0;
        Atom value = kUndefinedAtom;
    };

    explicit NameCache(TvmCore* core)
        : VHgc::GCCallback(core->gc())
        , m_stamp(core->emptyString())
    {
        retainCounted(m_stamp);
    }
    ~NameCache() override
    {
        // With the collector gone, so is the stamp's memory.
        if (m_stamp && gc())
            releaseCounted(m_stamp);
    }

    // The marking is over: what it reached lives through this sweep, and
    // an entry whose objects all live answers as before; every other entry
    // is forgotten before anything it names can be freed. (What is not in
    // this collector's heap is no sweep's to free.)
    void presweep() override
    {
        VHgc::GC* collector = gc();
        const auto lives = [collector](const void* object) {
            const void* start = object ? collector->findObjectBeginning(object) : nullptr;
            return !start || (start == object && VHgc::GC::isMarked(object));
        };
        for (Entry& entry : m_entries)
            if (entry.name && !lives(entry.name))
                entry = {};
        for (BindingEntry& entry : m_bindings)
            if (entry.traits && !(lives(entry.traits) && lives(entry.name) && lives(entry.ns)))
                entry = {};
        for (DefinitionEntry& entry : m_definitions)
            if (entry.toplevel
                && !(lives(entry.toplevel) && lives(entry.name)
                    && lives(atomPointer<ScriptObject>(entry.value))))
                entry = {};
    }

    // The binding of the public name on traits, as toplevel's getBinding
    // finds it.
    Binding binding(Toplevel* toplevel, const Traits* traits, const Multiname& multiname)
    {
        if (!traits->isResolved())
            return toplevel->getBinding(traits, &multiname);
        const Namespace* ns = multiname.singleNamespace();
        const String* key = multiname.name();
        const uintptr_t mix = reinterpret_cast<uintptr_t>(traits) ^ (reinterpret_cast<uintptr_t>(key) << 5)
            ^ (reinterpret_cast<uintptr_t>(ns) << 11);
        BindingEntry& entry = m_bindings[(mix * 0x9E3779B97F4A7C15ull) >> (64 - kBindingBits)];
        if (entry.traits == traits && entry.name == key && entry.ns == ns)
            return entry.binding;
        const Binding b = toplevel->getBinding(traits, &multiname);
        if (m_stamp && b != kBindingAmbiguous)
            entry = BindingEntry { traits, key, ns, b };
        return b;
    }

    // The class an interned qualified name finds for toplevel, as
    // getDefinitionByName finds it; a name that finds no class (a function,
    // a variable, nothing) is looked up each time. A class is a constant of
    // the script that defines it, and that script stays the one the name
    // finds while no other script joins the toplevel's domain: the entry
    // keeps the domain's script count and answers only while it is the same
    // (and, as every entry, while what it names lives). A first lookup runs
    // the defining script's initialiser; once it has run, asking again does
    // nothing but find the class, which is what the entry skips. That script
    // may do anything a script does, even end the collector under this
    // cache, so the entry is found again afterwards in the cache then
    // current.
    static Atom definition(TvmCore* core, PlayerToplevel* toplevel, String* name)
    {
        const uint32_t scripts = scriptCount(toplevel);
        if (const DefinitionEntry& entry = of(core).definitionEntry(toplevel, name);
            entry.toplevel == toplevel && entry.name == name && entry.scripts == scripts)
            return entry.value;
        const Atom found = PackageFunctions::getDefinitionByName(toplevel, name);
        NameCache& cache = of(core);
        if (cache.m_stamp && isClass(found) && scriptCount(toplevel) == scripts)
            cache.definitionEntry(toplevel, name) = DefinitionEntry { toplevel, name, scripts, found };
        return found;
    }

private:
    DefinitionEntry& definitionEntry(const PlayerToplevel* toplevel, const String* name)
    {
        const uintptr_t mix
            = reinterpret_cast<uintptr_t>(toplevel) ^ (reinterpret_cast<uintptr_t>(name) << 7);
        return m_definitions[(mix * 0x9E3779B97F4A7C15ull) >> (64 - kDefinitionBits)];
    }

    static uint32_t scriptCount(PlayerToplevel* toplevel)
    {
        const CodeContext* context = toplevel->codeContext();
        const DomainEnv* env = context ? context->domainEnv() : nullptr;
        return env && env->scriptEnvs() ? env->scriptEnvs()->table().count() : 0;
    }

    static bool isClass(Atom value)
    {
        return atomIsObject(value) && !atomIsNull(value)
            && dynamic_cast<ClassClosure*>(atomPointer<ScriptObject>(value)) != nullptr;
    }

    // The entry keeps a copy of the text, which it compares on the line it
    // already loaded rather than reading the name's object; longer names are
    // not kept.
    static constexpr size_t kEntryBits = 9;
    static constexpr size_t kKeptLength = 28;
    struct Entry {
        const char* text = nullptr;
        String* name = nullptr;
        uint32_t length = 0;
        char copy[kKeptLength] = {};
    };

    bool serves(TvmCore* core) const
    {
        return m_stamp && gc() == core->gc() && m_stamp == core->emptyString();
    }

    String* find(TvmCore* core, std::string_view value)
    {
        const uintptr_t key = reinterpret_cast<uintptr_t>(value.data());
        Entry& entry = m_entries[(key * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits)];
        if (entry.name && entry.text == value.data() && entry.length == value.size()
            && std::memcmp(entry.copy, value.data(), value.size()) == 0)
            return entry.name;
        String* name = internedName(core, value);
        if (m_stamp && value.data() && value.size() <= kKeptLength) {
            entry.text = value.data();
            entry.name = name;
            entry.length = uint32_t(value.size());
            std::memcpy(entry.copy, value.data(), value.size());
        }
        return name;
    }

    static constexpr size_t kBindingBits = 9;
    struct BindingEntry {
        const Traits* traits = nullptr;
        const String* name = nullptr;
        const Namespace* ns = nullptr;
        Binding binding = kBindingNone;
    };

    String* m_stamp;
    std::array<Entry, size_t(1) << kEntryBits> m_entries {};
    std::array<BindingEntry, size_t(1) << kBindingBits> m_bindings {};
    std::array<DefinitionEntry, size_t(1) << kDefinitionBits> m_definitions {};
};

String* name(TvmCore* core, std::string_view value)
{
    return NameCache::name(core, value);
}

// The receiver and the arguments in one run, as a call takes them; most
// calls fit the buffer, which also keeps them on the stack the collector
// scans.
class Arguments {
public:
    Arguments(Atom receiver, std::initializer_list<Atom> args)
    {
        if (args.size() + 1 > std::size(m_buffer)) {
            m_spilled.resize(args.size() + 1);
            m_atoms = m_spilled.data();
        }
        m_atoms[0] = receiver;
        std::copy(args.begin(), args.end(), m_atoms + 1);
        m_count = int32_t(args.size());
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    Atom* atoms() { return m_atoms; }
    int32_t count() const { return m_count; }

private:
    Atom m_buffer[16];
    std::vector<Atom> m_spilled;
    Atom* m_atoms = m_buffer;
    int32_t m_count = 0;
};

} // namespace

String* text(Toplevel* toplevel, std::string_view value)
{
    return coreOf(toplevel)->newStringUTF8(
        reinterpret_cast<const uint8_t*>(value.data()), int32_t(value.size()));
}

Atom textAtom(Toplevel* toplevel, std::string_view value)
{
    return text(toplevel, value)->toAtom();
}

Atom number(Toplevel* toplevel, double value)
{
    return coreOf(toplevel)->doubleToAtom(value);
}

String* join(Toplevel* toplevel, std::initializer_list<Atom> values)
{
    TvmCore* core = coreOf(toplevel);
    String* result = core->emptyString();
    for (const Atom value : values)
        result = core->concatStrings(result, core->atomToString(value));
    return result;
}

// Each element is pushed as it is made: the array, on the stack, keeps the
// ones before it alive.
ArrayObject* numbers(Toplevel* toplevel, std::span<const double> values)
{
    ArrayObject* array = arrayClassOf(toplevel)->newArray(uint32_t(values.size()));
    for (const double value : values)
        array->push(number(toplevel, value));
    return array;
}

ArrayObject* texts(Toplevel* toplevel, std::span<const std::string_view> values)
{
    ArrayObject* array = arrayClassOf(toplevel)->newArray(uint32_t(values.size()));
    for (const std::string_view value : values)
        array->push(textAtom(toplevel, value));
    return array;
}

ScriptObject* objectOf(Atom value)
{
    return atomIsObject(value) && !atomIsNull(value) ? atomPointer<ScriptObject>(value) : nullptr;
}

Atom get(Toplevel* toplevel, Atom object, std::string_view member)
{
    TvmCore* core = toplevel->core();
    String* memberName = name(core, member);
    if (ScriptObject* receiver = objectOf(object)) {
        VTable* vtable = receiver->vtable();
        if (const Traits* traits = vtable ? vtable->traits() : nullptr) {
            const Multiname multiname(toplevel->publicNamespace(), memberName);
            return toplevel->getPropertyWithBinding(
                object, &multiname, vtable, NameCache::of(core).binding(toplevel, traits, multiname));
        }
    }
    return toplevel->getPublicProperty(object, memberName);
}

void set(Toplevel* toplevel, Atom object, std::string_view member, Atom value)
{
    TvmCore* core = toplevel->core();
    String* memberName = name(core, member);
    if (ScriptObject* receiver = objectOf(object)) {
        VTable* vtable = receiver->vtable();
        if (const Traits* traits = vtable ? vtable->traits() : nullptr) {
            const Multiname multiname(toplevel->publicNamespace(), memberName);
            toplevel->setPropertyWithBinding(
                object, &multiname, value, vtable, NameCache::of(core).binding(toplevel, traits, multiname));
            return;
        }
    }
    toplevel->setPublicProperty(object, memberName, value);
}

Atom call(Toplevel* toplevel, Atom object, std::string_view member, std::initializer_list<Atom> args)
{
    String* memberName = name(toplevel->core(), member);
    Arguments arguments(object, args);
    Atom* argv = arguments.atoms();
    const int32_t argc = arguments.count();
    // A method of the receiver's class runs as a script call runs it, without
    // the bound method that reading it would make. An XML child of that name
    // shadows the method, so XML is read as any other value is.
    if (ScriptObject* receiver = objectOf(object)) {
        VTable* vtable = receiver->vtable();
        const Traits* traits = vtable ? vtable->traits() : nullptr;
        if (traits && traits->builtinType() != kBuiltinXML && traits->builtinType() != kBuiltinXMLList) {
            const Multiname multiname(toplevel->publicNamespace(), memberName);
            const Binding binding = NameCache::of(toplevel->core()).binding(toplevel, traits, multiname);
            if (bindingKind(binding) == kBindMethod)
                return toplevel->invokeMethod(vtable, bindingId(binding), argc, argv);
        }
    }
    const Atom function = toplevel->getPublicProperty(object, memberName);
    ScriptObject* callable = objectOf(function);
    if (!callable || !callable->asCallable())
        toplevel->throwTypeError1(errors::kError1006, memberName);
    return callable->call(argc, argv);
}

void removeFromParent(Toplevel* toplevel, Atom object)
{
    if (atomIsNullOrUndefined(object))
        return;
    const Atom parent = get(toplevel, object, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(toplevel, parent, "removeChild", { object });
}

Atom definition(Toplevel* toplevel, std::string_view qualifiedName)
{
    TvmCore* core = toplevel->core();
    return NameCache::definition(core, static_cast<PlayerToplevel*>(toplevel), name(core, qualifiedName));
}

// A name made at run time is interned first, so that the same text finds
// the same entry; a null name is the lookup's own error.
Atom definition(Toplevel* toplevel, String* qualifiedName)
{
    if (!qualifiedName)
        return PackageFunctions::getDefinitionByName(toplevel, qualifiedName);
    TvmCore* core = toplevel->core();
    return NameCache::definition(
        core, static_cast<PlayerToplevel*>(toplevel), core->internString(qualifiedName));
}

Atom construct(Atom cls, std::initializer_list<Atom> args)
{
    ScriptObject* object = objectOf(cls);
    Arguments arguments(cls, args);
    return object->construct(arguments.count(), arguments.atoms());
}

Atom construct(Toplevel* toplevel, std::string_view qualifiedName, std::initializer_list<Atom> args)
{
    return construct(definition(toplevel, qualifiedName), args);
}

} // namespace tvmplus::game
