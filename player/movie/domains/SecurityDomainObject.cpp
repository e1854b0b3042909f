// player/movie/domains/SecurityDomainObject.cpp
#include "player/movie/domains/SecurityDomainObject.h"

#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/movie/domains/DomainErrorIds.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using namespace domainerrors;

namespace {

} // namespace

// The script half's constructor: refused unless currentDomain is making
// the object.
void SecurityDomain_construct(SecurityDomainObject* self, MethodEnv* env)
{
    BodyScope s(env);
    auto* type = platformlib::SecurityDomain_class<SecurityDomainClass>(self->toplevel());
    if (!type->admitConstruction(self))
        type->throwCantInstantiate();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor_impl();
}

bool SecurityDomainClass::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    // Keeps the weak reference itself alive; what it points to can still be collected.
    gc->traceObjectPointer(m_object);
    return false;
}

SecurityDomainObject* SecurityDomainClass::getCurrentDomain()
{
    auto* own = static_cast<PlayerToplevel*>(toplevel());
    SecurityContext* caller = own->currentSecurityContext();
    if (!caller)
        own->raiseBuiltinError(kSecurityErrorClass, kNoSecurityContext);
    const void* record = caller->getDomainRecord(0);
    // A different record, or a reference whose object is gone, falls through to making a new
    // object.
    if (m_object && m_record == record)
        if (auto* held = static_cast<SecurityDomainObject*>(m_object->get()))
            return held;
    m_creatingFor = record;
    // The destructor clears the mark even when construct throws; a mark left behind would let a
    // later direct construction by script succeed.
    struct Forget {
        const void*& creating;
        ~Forget() { creating = nullptr; }
    } forget { m_creatingFor };
    // The one atom is the receiver, here the class; the count of 0 passes no arguments.
    Atom argv[1] = { toAtom() };
    return atomPointer<SecurityDomainObject>(construct(0, argv));
}

bool SecurityDomainClass::admitConstruction(SecurityDomainObject* made)
{
    if (!m_creatingFor)
        return false;
    // Only this path hands the object its record, so an admitted object has one before its super
    // constructor runs.
    made->setRecord(m_creatingFor);
    m_record = m_creatingFor;
    gc()->writeBarrier(this, &m_object, VHgc::GC::getWeakRef(made));
    // Spent before the rest of the construction runs, so a nested construct of the class is
    // refused.
    m_creatingFor = nullptr;
    return true;
}

} // namespace tvmplus
