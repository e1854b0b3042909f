// player/movie/domains/SecurityDomainObject.h
//
// SecurityDomainObject: an instance of vexa.system.SecurityDomain, the script
// handle of the security domain record of the calling content.
// SecurityDomainClass keeps, for the record of its toplevel's callers, the
// one object that stands for it, held weakly: once script lets go of it
// and it is collected, the next currentDomain makes a new one.
//
// Invariants:
//  1. Script cannot construct the class: the constructor succeeds only
//     while currentDomain makes the object for its caller's record.
//  2. The records are identities (compared, never read through); their
//     security contexts own them.
#pragma once

#include "gen/platform/SecurityDomain.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace VHgc {
class GCWeakRef;
}

namespace tvmplus {

class String;

class SecurityDomainObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    const void* record() const { return m_record; }
    void setRecord(const void* record) { m_record = record; }

    // --- Natives --------------------------------------------------------------
    void ctor_impl() { }
    String* getDomainID() { return nullptr; }

private:
    const void* m_record = nullptr;
};

class SecurityDomainClass final : public ClassClosure {
public:
    using InstanceType = SecurityDomainObject;
    explicit SecurityDomainClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives --------------------------------------------------------------
    // The object of the calling content's record, made on first demand;
    // SecurityError 2000 without calling code.
    SecurityDomainObject* getCurrentDomain();

    // The constructor's check: true once, for the object currentDomain is
    // making, which becomes the record's.
    bool admitConstruction(SecurityDomainObject* made);

private:
    // The record whose object is being made; null when none is.
    const void* m_creatingFor = nullptr;
    const void* m_record = nullptr;
    VHgc::GCWeakRef* m_object = nullptr;
};

} // namespace tvmplus
