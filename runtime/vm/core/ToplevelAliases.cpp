// runtime/vm/core/ToplevelAliases.cpp: the class-alias registry that object
// encodings name classes by.
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakKeyHashtable.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

// Keys of the weak tables: any collected object's pointer; the table holds
// its weak reference, never the object, and never reads a key back.
Atom weakKeyOf(const void* object)
{
    return pointerToAtom(object, kObjectKind);
}

// Scope tables are no script objects: they travel in the alias table as
// tagged-7 pointers, which the collector traces and no count touches.
Atom scopeTableAtom(WeakKeyHashtable* table)
{
    return pointerToAtom(table, kNumberKind);
}

// A class object is a ScriptObject at its own address (the builtin
// classes derive from it first); the VM knows it only by that base.
ScriptObject* classObjectOf(ClassClosure* cls)
{
    return reinterpret_cast<ScriptObject*>(cls);
}

const Traits* instanceTraitsOf(ScriptObject* classObject)
{
    return classObject->vtable()->ivtable()->traits();
}

} // namespace

DomainEnv* Toplevel::aliasDomain()
{
    CodeContext* context = m_core->currentCodeContext();
    return context ? context->domainEnv() : nullptr;
}

void Toplevel::registerClassAlias(String* aliasName, ClassClosure* classObject)
{
    if (!classObject)
        throwNullParameterError("classObject");
    if (!aliasName)
        throwNullParameterError("aliasName");
    if (aliasName->length() == 0)
        throwArgumentErrorName(2085, "aliasName");
    String* alias = m_core->internString(aliasName);
    DomainEnv* domain = aliasDomain();
    if (!m_aliases)
        storeField(gc(), this, &m_aliases, HeapHashtable::create(gc(), 8));
    if (!m_aliasOfTraits)
        storeField(
            gc(), this, &m_aliasOfTraits, static_cast<HeapHashtable*>(WeakKeyHashtable::create(gc(), 8)));

    const Atom scopes = m_aliases->get(alias->toAtom());
    WeakKeyHashtable* table;
    if (scopes == kUndefinedAtom) {
        table = WeakKeyHashtable::create(gc(), 2);
        m_aliases->add(alias->toAtom(), scopeTableAtom(table), this);
    } else {
        table = atomPointer<WeakKeyHashtable>(scopes);
    }
    // The class the alias named for this scope loses its reverse entry,
    // so it is written with the empty alias unless registered again.
    const Atom previous = lookupAlias(alias, true);
    if (atomIsObject(previous)) {
        m_aliasOfTraits->remove(weakKeyOf(instanceTraitsOf(atomPointer<ScriptObject>(previous))));
    }
    const Atom cls = classObjectOf(classObject)->toAtom();
    if (domain)
        table->add(weakKeyOf(domain), cls, this);
    table->add(weakKeyOf(this), cls, this);
    m_aliasOfTraits->add(weakKeyOf(instanceTraitsOf(classObjectOf(classObject))), alias->toAtom(), this);
}

ClassClosure* Toplevel::getClassByAlias(String* aliasName)
{
    if (!aliasName)
        throwNullParameterError("aliasName");
    if (aliasName->length() == 0)
        throwArgumentErrorName(2085, "aliasName");
    const Atom found = lookupAlias(m_core->internString(aliasName));
    if (!atomIsObject(found))
        throwReferenceError(1014, aliasName);
    return atomPointer<ClassClosure>(found);
}

Atom Toplevel::lookupAlias(String* alias, bool firstScopeOnly)
{
    if (!m_aliases || !alias)
        return kUndefinedAtom;
    const Atom scopes = m_aliases->get(m_core->internString(alias)->toAtom());
    if (scopes == kUndefinedAtom)
        return kUndefinedAtom;
    auto* table = atomPointer<WeakKeyHashtable>(scopes);
    CodeContext* context = m_core->currentCodeContext();
    if (DomainEnv* domain = context ? context->domainEnv() : nullptr) {
        const Atom cls = table->get(weakKeyOf(domain));
        if (cls != kUndefinedAtom || firstScopeOnly)
            return cls;
    }
    // Without running code the toplevel's entry is the first scope.
    return table->get(weakKeyOf(this));
}

ClassClosure* Toplevel::getClassByAliasOrObject(String* alias)
{
    const Atom found = lookupAlias(alias);
    if (atomIsObject(found))
        return atomPointer<ClassClosure>(found);
    return builtinClass(0);
}

String* Toplevel::getAliasByTraits(const Traits* traits)
{
    if (!m_aliasOfTraits || !traits)
        return m_core->emptyString();
    const Atom alias = m_aliasOfTraits->get(weakKeyOf(traits));
    return atomIsString(alias) ? atomPointer<String>(alias) : m_core->emptyString();
}

} // namespace tvmplus
