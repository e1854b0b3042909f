// tools/telemetry/script/SamplerObjects.cpp
#include "tools/telemetry/script/SamplerObjects.h"

#include "gen/platform/DeleteObjectSample.h"
#include "gen/platform/MemberNameIterator.h"
#include "gen/platform/NewObjectSample.h"
#include "gen/platform/Sample.h"
#include "gen/platform/SampleIterator.h"
#include "gen/platform/StackFrame.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/QNameClass.h"
#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/Sampler.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindingsIterator.h"
#include "runtime/vm/exec/MethodInfo.h"

#include <cmath>
#include <limits>

namespace tvmplus {

namespace {

// The atom of a counted object a sample names: a script object, string or
// namespace; null for anything else.
Atom atomOfSampled(const void* object)
{
    auto* counted = const_cast<VHgc::RCObject*>(static_cast<const VHgc::RCObject*>(object));
    if (auto* script = dynamic_cast<ScriptObject*>(counted))
        return script->toAtom();
    if (auto* text = dynamic_cast<String*>(counted))
        return text->toAtom();
    if (auto* ns = dynamic_cast<Namespace*>(counted))
        return ns->toAtom();
    return kNullObjectAtom;
}

// The class of a live sampled object: String and Namespace for the two
// built-in kinds, Class for a class object, Function for a function, else
// the object's own class.
Atom typeOfSampled(Toplevel* toplevel, Atom object)
{
    if (atomIsString(object))
        return toplevel->builtinClass(builtinlib::classes::String)->toAtom();
    if (atomIsNamespace(object))
        return toplevel->builtinClass(builtinlib::classes::Namespace)->toAtom();
    if (!atomIsObject(object))
        return kNullObjectAtom;
    ScriptObject* script = atomPointer<ScriptObject>(object);
    if (dynamic_cast<ClassClosure*>(script))
        return toplevel->builtinClass(builtinlib::classes::Class)->toAtom();
    if (dynamic_cast<FunctionObject*>(script))
        return toplevel->builtinClass(builtinlib::classes::Function)->toAtom();
    // The object's class is the one its prototype names.
    const Atom own = toplevel->getPublicProperty(object, toplevel->core()->internStringLatin1("constructor"));
    return atomIsObject(own) && dynamic_cast<ClassClosure*>(atomPointer<ScriptObject>(own)) ? own
                                                                                            : kNullObjectAtom;
}

Atom newOf(ClassClosure* type)
{
    Atom receiver[1] = { kUndefinedAtom };
    return type->construct(0, receiver);
}

// The record's frames as an Array of StackFrames, innermost first.
ArrayObject* stackOf(Toplevel* toplevel, const Sampler::Sample& sample)
{
    ArrayObject* stack = arrayClassOf(toplevel)->newArray(sample.depth);
    ClassClosure* frames = platformlib::StackFrame_class(toplevel);
    for (uint32_t i = 0; i < sample.depth; ++i) {
        const Sampler::Frame& entry = sample.frames[i];
        const Atom frame = newOf(frames);
        platformlib::StackFrameSlotsAccess<> fields(atomPointer<ScriptObject>(frame));
        String* name = entry.name ? entry.name : entry.method ? entry.method->getMethodName() : nullptr;
        fields.setName(name);
        fields.setFile(entry.fileName);
        fields.setLine(uint32_t(entry.line > 0 ? entry.line : 0));
        stack->push(frame);
    }
    return stack;
}

Atom sampleObject(Toplevel* toplevel, const Sampler::Sample& sample)
{
    const double time = double(sample.time);
    switch (sample.kind) {
    case Sampler::kStackSample: {
        const Atom made = newOf(platformlib::Sample_class(toplevel));
        platformlib::SampleSlotsAccess<> fields(atomPointer<SampleObject>(made));
        fields.setTime(time);
        fields.setStack(stackOf(toplevel, sample));
        return made;
    }
    case Sampler::kNewTypedObject:
    case Sampler::kNewObject: {
        auto* made = atomPointer<NewObjectSampleObject>(newOf(platformlib::NewObjectSample_class(toplevel)));
        platformlib::SampleSlotsAccess<> base(made);
        base.setTime(time);
        base.setStack(stackOf(toplevel, sample));
        platformlib::NewObjectSampleSlotsAccess<> fields(made);
        fields.setId(double(sample.id));
        made->setSize(sample.size);
        if (sample.kind == Sampler::kNewTypedObject && sample.object) {
            made->setObject(sample.object);
            fields.setType(atomPointer<ClassClosure>(typeOfSampled(toplevel, atomOfSampled(sample.object))));
        }
        return made->toAtom();
    }
    case Sampler::kDeletedObject: {
        const Atom made = newOf(platformlib::DeleteObjectSample_class(toplevel));
        platformlib::SampleSlotsAccess<> base(atomPointer<SampleObject>(made));
        base.setTime(time);
        platformlib::DeleteObjectSampleSlotsAccess<> fields(atomPointer<ScriptObject>(made));
        fields.setId(double(sample.id));
        fields.setSize(double(sample.size));
        return made;
    }
    default:
        return kUndefinedAtom;
    }
}

} // namespace

// --- SampleObject ----------------------------------------------------------------------

SampleObject::~SampleObject()
{
    releaseFieldOfDying(this, &m_slots.m_stack);
}

bool SampleObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_stack);
    return false;
}

// --- NewObjectSampleObject -------------------------------------------------------------

NewObjectSampleObject::~NewObjectSampleObject()
{
    releaseFieldOfDying(this, &m_slots.m_type);
}

void NewObjectSampleObject::setObject(const void* object)
{
    m_object = object ? VHgc::GC::getWeakRef(object) : nullptr;
}

Atom NewObjectSampleObject::getObject()
{
    if (!m_object)
        return kUndefinedAtom;
    const void* target = m_object->peek();
    return target ? atomOfSampled(target) : kNullObjectAtom;
}

double NewObjectSampleObject::getSize()
{
    if (m_size != 0)
        return double(m_size);
    if (m_object)
        if (const void* target = m_object->peek())
            return double(VHgc::GC::size(target));
    return 4;
}

bool NewObjectSampleObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    SampleObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_slots.m_type);
    gc->traceObjectPointer(m_object);
    return false;
}

// --- SampleIteratorObject --------------------------------------------------------------

SampleIteratorObject* SampleIteratorObject::create(Toplevel* toplevel, Sampler* sampler)
{
    auto* made = atomPointer<SampleIteratorObject>(newOf(platformlib::SampleIterator_class(toplevel)));
    made->m_sampler = sampler;
    made->m_generation = sampler->bufferGeneration();
    made->m_remaining = sampler->sampleCount();
    made->m_cursor = sampler->bufferStart();
    return made;
}

bool SampleIteratorObject::ended() const
{
    return !m_sampler || m_remaining == 0 || m_sampler->bufferGeneration() != m_generation;
}

int32_t SampleIteratorObject::nextNameIndex(int32_t index)
{
    if (ended()) {
        m_remaining = 0;
        return 0;
    }
    return index + 1;
}

Atom SampleIteratorObject::nextValue(int32_t)
{
    Sampler::Sample sample;
    if (ended() || !m_sampler->readSample(m_cursor, sample)) {
        m_remaining = 0;
        return kUndefinedAtom;
    }
    --m_remaining;
    return sampleObject(toplevel(), sample);
}

// for-in over the samples yields nothing.
Atom SampleIteratorObject::nextName(int32_t)
{
    m_remaining = 0;
    return kUndefinedAtom;
}

// --- MemberNameIteratorObject ----------------------------------------------------------

MemberNameIteratorObject* MemberNameIteratorObject::create(Toplevel* toplevel, const Traits* traits)
{
    auto* made
        = atomPointer<MemberNameIteratorObject>(newOf(platformlib::MemberNameIterator_class(toplevel)));
    ArrayObject* names = arrayClassOf(toplevel)->newArray();
    made->gc()->writeBarrierRC(made, &made->m_names, names);
    auto* qnames = static_cast<QNameClass*>(toplevel->builtinClass(builtinlib::classes::QName));
    for (const Traits* level = traits; level; level = level->base()) {
        TraitsBindingsIterator bindings(const_cast<Traits*>(level));
        const String* name = nullptr;
        const Namespace* ns = nullptr;
        Binding binding = kBindingNone;
        while (bindings.next(name, ns, binding))
            names->push(QNameObject::fromNamespaceAndName(
                qnames, const_cast<Namespace*>(ns), const_cast<String*>(name)->toAtom(), false)
                            ->toAtom());
    }
    return made;
}

int32_t MemberNameIteratorObject::nextNameIndex(int32_t index)
{
    return m_names && uint32_t(index) < m_names->getLength() ? index + 1 : 0;
}

Atom MemberNameIteratorObject::nextValue(int32_t index)
{
    return m_names && index > 0 ? m_names->getUintProperty(uint32_t(index - 1)) : kUndefinedAtom;
}

Atom MemberNameIteratorObject::nextName(int32_t)
{
    return kUndefinedAtom;
}

bool MemberNameIteratorObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_names);
    return false;
}

} // namespace tvmplus
