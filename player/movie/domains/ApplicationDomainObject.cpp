// player/movie/domains/ApplicationDomainObject.cpp
#include "player/movie/domains/ApplicationDomainObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "net/access/SecurityContext.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/domains/DomainErrorIds.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/Domain.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using namespace domainerrors;

namespace {

// The security context of the running code, or null (none running, or
// code without one).
SecurityContext* callerContext(TvmCore* core)
{
    // The cast is unchecked, so it holds only while the current code context is a
    // PlayerCodeContext.
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

// The domain every other domain of toplevel descends from: the platform
// library's, which lists no content definitions.
bool isRootDomain(PlayerToplevel* toplevel, DomainEnv* env)
{
    return env == toplevel->platformEnv();
}

} // namespace

// classToplevel supplies the script class of the new object, while toplevel is the one the domain
// belongs to; getParentDomain passes two that may differ. Each call makes a new object, so two
// wrappers of one env are not identical.
ApplicationDomainObject* ApplicationDomainObject::wrap(Toplevel* classToplevel, DomainEnv* env,
    PlayerToplevel* toplevel, SecurityContext* securityContext, const void* domainRecord)
{
    // Made as the VM makes an instance, without running the script
    // constructor: that would make a new domain.
    auto* type = platformlib::ApplicationDomain_class<ApplicationDomainClass>(classToplevel);
    auto* made = static_cast<ApplicationDomainObject*>(type->ivtable()->createInstanceProc()(type));
    made->setFields(env, toplevel, securityContext, domainRecord);
    return made;
}

// The three pointers stored through the write barrier are the three that gcTrace reports; a
// collected field added here needs both, or the collector can miss it.
void ApplicationDomainObject::setFields(
    DomainEnv* env, PlayerToplevel* toplevel, SecurityContext* securityContext, const void* domainRecord)
{
    VHgc::GC* gc = this->gc();
    gc->writeBarrier(this, &m_domainEnv, env);
    gc->writeBarrier(this, &m_toplevel, toplevel);
    gc->writeBarrier(this, &m_securityContext, securityContext);
    m_domainRecord = domainRecord;
}

bool ApplicationDomainObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_domainEnv);
    gc->traceObjectPointer(m_toplevel);
    gc->traceObjectPointer(m_securityContext);
    return false;
}

// The script half's constructor: the native ctor, then the base's.
void ApplicationDomain_construct(
    ApplicationDomainObject* self, ApplicationDomainObject* p_parentDomain, MethodEnv* env)
{
    BodyScope s(env);
    self->ctor(p_parentDomain);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// A parent that has an env lends its toplevel, and the new domain hangs below that env. A null
// parent, or one without an env, takes the second path, where the platform env of a new toplevel
// becomes the parent.
void ApplicationDomainObject::ctor(ApplicationDomainObject* parentDomain)
{
    auto* caller = static_cast<PlayerToplevel*>(toplevel());
    TvmCore* core = this->core();
    PlayerToplevel* owner = nullptr;
    DomainEnv* parentEnv = nullptr;
    const void* record = nullptr;
    if (parentDomain && parentDomain->m_domainEnv) {
        owner = parentDomain->m_toplevel;
        parentEnv = parentDomain->m_domainEnv;
        SecurityContext* context = caller->currentSecurityContext();
        // The raise does not return; the next line relies on that when it uses context.
        if (!context)
            caller->raiseBuiltinError(kSecurityErrorClass, kNoSecurityContext);
        record = context->getDomainRecord(0);
    } else {
        // A domain of its own: under the platform library of a new
        // toplevel for the calling movie (the content of the caller's
        // toplevel), made like the caller's.
        PlayerCodeContext* content = caller->codeContext();
        SecurityContext* context = content ? content->securityContext() : nullptr;
        if (!context)
            context = caller->currentSecurityContext();
        owner = context ? PlayerTvmCore::of(core)->newToplevel(context, context->qmvVersion()) : nullptr;
        // One test covers both failures: owner is null when no context was found and when no
        // toplevel was made, so past this point context is not null either.
        if (!owner)
            caller->raiseBuiltinError(kSecurityErrorClass, kNoSecurityContext);
        parentEnv = owner->platformEnv();
        record = context->getDomainRecord(0);
    }
    DomainEnv* own = DomainEnv::create(core, Domain::create(core, parentEnv->domain()), parentEnv);
    // No security context is stored, so while it stays null admitCaller returns false for this
    // domain and hasDefinition answers false.
    setFields(own, owner, nullptr, record);
}

ApplicationDomainObject* ApplicationDomainObject::getParentDomain()
{
    if (!m_toplevel || !m_domainEnv || isRootDomain(m_toplevel, m_domainEnv)
        || m_domainEnv->chainLength() < 2)
        return nullptr;
    // Entry 0 of the chain is the domain itself and entry 1 its parent. A parent with no parent of
    // its own is hidden: a chain of own, A, root gives a wrapper of A, while own, root gives null.
    DomainEnv* parent = m_domainEnv->chainAt(1);
    if (parent->chainLength() < 2)
        return nullptr;
    return wrap(toplevel(), parent, m_toplevel, m_securityContext, nullptr);
}

// Has three outcomes: true when the running code may access the domain's context, a quiet false
// when the toplevel or either context is missing, and a SecurityError with the method and both
// URLs when access is denied. The raise does not return, so no value follows it.
bool ApplicationDomainObject::admitCaller(const char* method)
{
    if (!m_toplevel || !m_securityContext)
        return false;
    SecurityContext* caller = callerContext(core());
    if (!caller)
        return false;
    if (caller->canAccess(m_securityContext))
        return true;
    TvmCore* core = this->core();
    toplevel()->raiseBuiltinError(kSecurityErrorClass, kSandboxViolation, core->newStringUTF8OrEmpty(method),
        core->newStringUTF8OrEmpty(caller->getUrl()),
        core->newStringUTF8OrEmpty(m_securityContext->getUrl()));
}

Atom ApplicationDomainObject::getDefinition(String* name)
{
    if (!admitCaller("getDefinition"))
        return kNullObjectAtom;
    // Tested after the access check, so a null name raises the TypeError only for an admitted
    // caller.
    if (!name)
        toplevel()->throwTypeError(kNullArgument, "definitionName");
    return m_toplevel->getDefinitionByName(m_domainEnv, name);
}

// Makes admitCaller's tests without its error: a denied caller gets false, the same answer as for
// a name that is not defined.
bool ApplicationDomainObject::hasDefinition(String* name)
{
    if (!m_toplevel || !m_securityContext || !name)
        return false;
    SecurityContext* caller = callerContext(core());
    if (!caller || !caller->canAccess(m_securityContext))
        return false;
    return m_toplevel->hasDefinition(m_domainEnv, name);
}

Atom ApplicationDomainObject::getQualifiedDefinitionNames()
{
    // The name keeps the misspelling the message has always shown.
    if (!admitCaller("getQualifidDefinitionNames"))
        return kNullObjectAtom;
    if (isRootDomain(m_toplevel, m_domainEnv)) {
        // The root's table holds the platform library's own definitions,
        // which no content lists.
        auto* vectorClass
            = static_cast<VectorClass*>(m_toplevel->getBuiltinClass(builtinlib::classes::Vector));
        return vectorClass->newTypedVector(m_toplevel->getBuiltinClass(builtinlib::classes::String), 0)
            ->toAtom();
    }
    return m_toplevel->getQualifiedDefinitionNames(m_domainEnv);
}

// The env gives only the raw ByteArray, so the script object is found by comparing store addresses
// among the toplevel's tracked objects. This depends on setDomainMemory tracking what it installs;
// an untracked store gives null.
ByteArrayObject* ApplicationDomainObject::memoryObject() const
{
    ByteArray* memory = m_domainEnv ? m_domainEnv->domainMemory() : nullptr;
    if (!memory || !m_toplevel)
        return nullptr;
    for (uint32_t i = m_toplevel->trackedCount(); i-- > 0;)
        if (auto* bytes = dynamic_cast<ByteArrayObject*>(m_toplevel->trackedObjectAt(i)))
            if (&bytes->store() == memory)
                return bytes;
    return nullptr;
}

ByteArrayObject* ApplicationDomainObject::getDomainMemory()
{
    if (!admitCaller("globalMemory"))
        return nullptr;
    return memoryObject();
}

void ApplicationDomainObject::setDomainMemory(ByteArrayObject* bytes)
{
    if (!admitCaller("globalMemory"))
        return;
    // Looked up before the env changes, because memoryObject searches by the env's current memory
    // and could not find the old object afterwards.
    ByteArrayObject* previous = memoryObject();
    // Setting the same object again must stop here: going on would track it and then untrack it as
    // the previous one.
    if (bytes == previous)
        return;
    // A refusal raises before either tracking call, so the previous object stays tracked.
    if (!m_domainEnv->setDomainMemory(bytes ? &bytes->store() : nullptr))
        toplevel()->raiseBuiltinError(kClassError, kUnusableDomainMemory);
    m_toplevel->trackObject(bytes);
    m_toplevel->untrackObject(previous);
}

// Wraps the domain of the calling code, not that of this class. A caller without a security
// context gets a wrapper without one, which admitCaller then refuses.
ApplicationDomainObject* ApplicationDomainClass::getCurrentDomain()
{
    auto* own = static_cast<PlayerToplevel*>(toplevel());
    PlayerCodeContext* caller = own->currentPlayerCodeContext();
    SecurityContext* context = caller->securityContext();
    return ApplicationDomainObject::wrap(
        own, caller->domainEnv(), own, context, context ? context->getDomainRecord(0) : nullptr);
}

} // namespace tvmplus
