// player/movie/domains/ApplicationDomainObject.h
//
// ApplicationDomainObject: an instance of vexa.system.ApplicationDomain, the
// script handle of one code domain. ApplicationDomainClass answers the
// calling code's domain.
//
// Invariants:
//  1. The four fields are set once, when the object is made (by the
//     constructor, by currentDomain or by parentDomain), and never change.
//  2. m_domainRecord only identifies the security domain the object was
//     made under (compared, never read through); its security context
//     owns it.
//  3. A byte array that serves as domain memory through these objects is
//     kept alive by the domain's toplevel (its tracked objects) until it
//     is replaced or detached: the domain environment itself does not
//     hold it.
#pragma once

#include "gen/platform/ApplicationDomain.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

class SecurityContext;

namespace tvmplus {

class ByteArrayObject;
class DomainEnv;
class PlayerToplevel;
class String;

class ApplicationDomainObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // A new object of the class in classToplevel over env, not constructed
    // by script.
    static ApplicationDomainObject* wrap(Toplevel* classToplevel, DomainEnv* env, PlayerToplevel* toplevel,
        SecurityContext* securityContext, const void* domainRecord);

    DomainEnv* domainEnv() const { return m_domainEnv; }
    PlayerToplevel* domainToplevel() const { return m_toplevel; }
    SecurityContext* securityContext() const { return m_securityContext; }
    const void* domainRecord() const { return m_domainRecord; }

    // --- Natives --------------------------------------------------------------
    // A child of parentDomain's domain, or with none a child of a fresh
    // toplevel's own domain for the calling movie.
    void ctor(ApplicationDomainObject* parentDomain);
    ApplicationDomainObject* getParentDomain();
    // TypeError 2007 for a null name, ReferenceError 2131 when nothing is
    // defined under it.
    Atom getDefinition(String* name);
    bool hasDefinition(String* name);
    Atom getQualifiedDefinitionNames();
    ByteArrayObject* getDomainMemory();
    // Error 1504 for a byte array that cannot serve (shorter than 1,024
    // bytes); null returns to the domain's own 1,024 bytes.
    void setDomainMemory(ByteArrayObject* bytes);

private:
    // Whether the calling code may use this domain: false (the member
    // answers null) without a toplevel or without either security
    // context; SecurityError 2047 naming method when access is refused.
    bool admitCaller(const char* method);
    // The byte array whose store is the domain's memory, or null.
    ByteArrayObject* memoryObject() const;
    void setFields(
        DomainEnv* env, PlayerToplevel* toplevel, SecurityContext* securityContext, const void* domainRecord);

    DomainEnv* m_domainEnv = nullptr;
    PlayerToplevel* m_toplevel = nullptr;
    SecurityContext* m_securityContext = nullptr;
    const void* m_domainRecord = nullptr;
};

class ApplicationDomainClass final : public ClassClosure {
public:
    using InstanceType = ApplicationDomainObject;
    explicit ApplicationDomainClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives --------------------------------------------------------------
    // A new object each time over the calling code's domain; SecurityError
    // 2000 without calling code.
    ApplicationDomainObject* getCurrentDomain();

    platformlib::ApplicationDomainClassSlots m_slots {};
};

} // namespace tvmplus
