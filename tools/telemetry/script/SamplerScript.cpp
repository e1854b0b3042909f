// tools/telemetry/script/SamplerScript.cpp
#include "tools/telemetry/script/SamplerScript.h"

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/VTable.h"
#include "tools/telemetry/script/SamplerObjects.h"

namespace tvmplus {

namespace {

// Error number isGetterSetter throws with for a missing object and for a missing qname alike; the
// argument name passed beside it tells the two apart.
constexpr int32_t kInvalidArgument = 1508;

// Profiling shows what runs and what it holds: only code of the root
// movie's own origin may do it.
bool mayUseSampler(Toplevel* toplevel)
{
    auto* player = static_cast<PlayerToplevel*>(toplevel);
    SecurityContext* caller = player->currentSecurityContext();
    PlayerTvmCore* vm = PlayerTvmCore::of(toplevel->core());
    // Any link may be absent, so null is carried down the chain to the test below instead of being
    // followed.
    CorePlayer* core = vm ? vm->player() : nullptr;
    ScriptPlayer* root = core ? core->rootMovie() : nullptr;
    SecurityContext* rootContext = root ? root->securityContext() : nullptr;
    // With no calling context or no root movie to compare against, the answer is a refusal, not a
    // grant.
    if (!caller || !rootContext)
        return false;
    // The same context passes at once. Otherwise the question runs from caller to root: may the
    // caller reach into the root movie, not the other way round.
    return caller == rootContext || caller->canAccess(rootContext);
}

// The VM's sampler when the configuration allows sampling ("TX3Sampling")
// and, unless unchecked, the caller may use it. It is made by the first
// call that asks for it: content that never profiles pays nothing for it.
Sampler* samplerFor(Toplevel* toplevel, bool checked = true)
{
    TvmCore* core = toplevel->core();
    // isEnabled is asked of the sampler itself, so one has to exist before the configuration can
    // be consulted. A call that is then refused may therefore still have created it.
    Sampler* sampler = core->sampler() ? core->sampler() : core->createSampler();
    // The order matters: the null test guards isEnabled, and the caller's rights are looked up
    // last, and not at all when checked is false.
    if (!sampler || !sampler->isEnabled() || (checked && !mayUseSampler(toplevel)))
        return nullptr;
    return sampler;
}

// The calls of one method environment, or -1 when there is none. This keeps "nothing to count"
// apart from 0, a method that has not run.
double countOf(const MethodEnv* env)
{
    return env ? double(env->invocationCount()) : -1;
}

double countOfFunction(Atom value)
{
    if (!atomIsObject(value))
        return -1;
    // The cast gives null for an object that is no function and for a null pointer, so both end in
    // -1.
    auto* function = dynamic_cast<FunctionObject*>(atomPointer<ScriptObject>(value));
    return function ? countOf(function->getCallMethodEnv()) : -1;
}

} // namespace

void SamplerScript::startSampling(Toplevel* toplevel)
{
    // A refusal is silent here and in the four functions below: script gets no error and the
    // sampler is left as it was.
    if (Sampler* sampler = samplerFor(toplevel))
        sampler->startSampling();
}

void SamplerScript::stopSampling(Toplevel* toplevel)
{
    if (Sampler* sampler = samplerFor(toplevel))
        sampler->stopSampling();
}

void SamplerScript::clearSamples(Toplevel* toplevel)
{
    if (Sampler* sampler = samplerFor(toplevel))
        sampler->clearSamples();
}

void SamplerScript::pauseSampling(Toplevel* toplevel)
{
    if (Sampler* sampler = samplerFor(toplevel))
        sampler->pauseSampling();
}

void SamplerScript::sampleInternalAllocs(Toplevel* toplevel, bool on)
{
    if (Sampler* sampler = samplerFor(toplevel))
        sampler->sampleInternalAllocs(on);
}

// Does not go through samplerFor like its neighbours, so calling it neither creates a sampler nor
// checks the caller.
void SamplerScript::setSamplerCallback(Toplevel*, FunctionObject*)
{
}

double SamplerScript::getSampleCount(Toplevel* toplevel)
{
    // Unchecked, so any caller learns the count. -1 means no enabled sampler, while 0 means an
    // enabled one with an empty buffer.
    Sampler* sampler = samplerFor(toplevel, false);
    return sampler ? double(sampler->sampleCount()) : -1;
}

Atom SamplerScript::getSamples(Toplevel* toplevel)
{
    Sampler* sampler = samplerFor(toplevel);
    // An empty buffer answers undefined, the same as a refusal, so script gets no iterator that
    // would end at once.
    if (!sampler || sampler->sampleCount() == 0)
        return kUndefinedAtom;
    return SampleIteratorObject::create(toplevel, sampler)->toAtom();
}

Atom SamplerScript::getMemberNames(Toplevel* toplevel, Atom o, bool instanceNames)
{
    if (!samplerFor(toplevel) || !atomIsObject(o))
        return kUndefinedAtom;
    ScriptObject* object = atomPointer<ScriptObject>(o);
    const Traits* traits = object->traits();
    // instanceNames matters just for a class that has an instance vtable: the names then come from
    // the traits of its instances. For other objects the flag is ignored and the object's own
    // traits are used; without the flag a class lists the members of the class object itself.
    if (instanceNames)
        if (auto* type = dynamic_cast<ClassClosure*>(object); type && type->ivtable())
            traits = type->ivtable()->traits();
    return MemberNameIteratorObject::create(toplevel, traits)->toAtom();
}

double SamplerScript::getSize(Toplevel* toplevel, Atom o)
{
    if (!samplerFor(toplevel, false))
        return 0;
    // The null tests here and below come before the pointer is followed; a null of any of the
    // three kinds falls through to the last line and counts as 4.
    if (atomIsObject(o) && !atomIsNull(o))
        return double(atomPointer<ScriptObject>(o)->memorySize());
    if (atomIsString(o) && !atomIsNull(o))
        return double(atomPointer<String>(o)->memorySize());
    if (atomIsNamespace(o) && !atomIsNull(o))
        return double(VHgc::GC::size(atomPointer<void>(o)));
    // Values without a heap object of their own to measure: 3.5 held as a double gives 8, while
    // true, an integer or null gives 4.
    return atomIsDouble(o) ? 8 : 4;
}

bool SamplerScript::isGetterSetter(Toplevel* toplevel, Atom obj, QNameObject* qname)
{
    // This comes before the argument checks, so without an enabled sampler a null obj or qname
    // gives false instead of an error.
    if (!samplerFor(toplevel, false))
        return false;
    if (!atomIsObject(obj) || atomIsNull(obj))
        toplevel->throwArgumentErrorName(kInvalidArgument, "object");
    if (!qname)
        toplevel->throwArgumentErrorName(kInvalidArgument, "qname");
    const Multiname name = qname->name();
    const Binding binding = toplevel->getBinding(atomPointer<ScriptObject>(obj)->traits(), &name);
    // An ambiguous lookup names no single member, so it is ruled out before the binding is
    // examined as an accessor.
    return binding != kBindingAmbiguous && isAccessorBinding(binding);
}

double SamplerScript::getInvocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname)
{
    // The -1 of a refusal is the same -1 invocationCount gives for something it cannot count;
    // script cannot tell them apart.
    return samplerFor(toplevel) ? invocationCount(toplevel, obj, qname, kMethod) : -1;
}

double SamplerScript::getGetterInvocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname)
{
    return samplerFor(toplevel) ? invocationCount(toplevel, obj, qname, kGetter) : -1;
}

double SamplerScript::getSetterInvocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname)
{
    return samplerFor(toplevel) ? invocationCount(toplevel, obj, qname, kSetter) : -1;
}

// Finds the method environment that obj and qname lead to and reads its counter. kind chooses
// between methods, getters and setters of declared members; wherever the name leads to a function
// value instead, kind plays no part.
double SamplerScript::invocationCount(Toplevel* toplevel, Atom obj, QNameObject* qname, CountKind kind)
{
    // Without a name, obj is itself the function to count.
    if (!qname)
        return countOfFunction(obj);
    const Multiname name = qname->name();
    if (!atomIsObject(obj) || atomIsNull(obj)) {
        // A global definition: a package function counts its calls.
        String* uri = atomIsString(qname->getUri()) ? atomPointer<String>(qname->getUri()) : nullptr;
        String* local = qname->getLocalName();
        // Builds the full name from namespace and local name: "a.b" and "run" give "a.b::run". A
        // missing or empty URI leaves the bare local name.
        String* full = uri && uri->length() > 0
            ? toplevel->core()->concatStrings(
                toplevel->core()->concatStrings(uri, toplevel->core()->internStringLatin1("::")), local)
            : local;
        return countOfFunction(PackageFunctions::getDefinitionByName(toplevel, full));
    }
    ScriptObject* object = atomPointer<ScriptObject>(obj);
    const Binding binding = toplevel->getBinding(object->traits(), &name);
    if (binding == kBindingAmbiguous)
        return -1;
    // The binding holds a method id, which is looked up in this object's own vtable to reach the
    // environment that carries the count.
    VTable* vtable = object->vtable();
    switch (bindingKind(binding)) {
    case kBindMethod:
        return kind == kMethod ? countOf(vtable->methodEnv(bindingId(binding))) : -1;
    case kBindGet:
    case kBindSet:
    case kBindGetSet:
        // The half asked for must exist: a property with a getter and no setter gives -1 for
        // kSetter. Asking for kMethod on an accessor falls past both tests to -1.
        if (kind == kGetter)
            return hasGetter(binding) ? countOf(vtable->methodEnv(getterMethodId(binding))) : -1;
        if (kind == kSetter)
            return hasSetter(binding) ? countOf(vtable->methodEnv(setterMethodId(binding))) : -1;
        return -1;
    case kBindVar:
    case kBindConst:
        // The count belongs to the function the slot holds at this moment, so assigning another
        // function changes the answer; a slot holding anything else gives -1.
        return countOfFunction(object->getSlotAtom(bindingId(binding)));
    default:
        // A dynamic property holding a function.
        return countOfFunction(toplevel->getPublicProperty(obj, qname->getLocalName()));
    }
}

ArrayObject* SamplerScript::getLexicalScopes(Toplevel* toplevel, FunctionObject* f)
{
    if (!samplerFor(toplevel) || !f)
        return nullptr;
    ArrayObject* scopes = arrayClassOf(toplevel)->newArray();
    // Scopes go out in chain order from index 0. A function without a chain gives an empty array,
    // unlike the null of a refusal or a missing f.
    if (ScopeChain* chain = f->functionScopeHook())
        for (uint32_t i = 0; i < chain->getSize(); ++i)
            scopes->push(chain->getScope(i));
    return scopes;
}

Atom SamplerScript::getSavedThis(Toplevel* toplevel, FunctionObject* f)
{
    if (!samplerFor(toplevel) || !f)
        return kUndefinedAtom;
    // A method closure carries the receiver it was bound to. Other functions have no saved one and
    // give undefined, as a refusal does.
    auto* closure = dynamic_cast<MethodClosure*>(f);
    return closure ? closure->receiverForCall() : kUndefinedAtom;
}

String* SamplerScript::getMasterString(Toplevel* toplevel, String* s)
{
    if (!samplerFor(toplevel) || !s)
        return nullptr;
    return s->master();
}

} // namespace tvmplus
