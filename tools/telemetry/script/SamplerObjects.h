// tools/telemetry/script/SamplerObjects.h
//
// The native halves of the sampler's script objects:
//
// SampleObject: a sample, holding its time and stack.
//
// NewObjectSampleObject: a new-object sample, holding its object through a
// weak reference (none when the record had no object) and the size the
// record gave.
//
// SampleIteratorObject: the for-each view of the VM sampler's buffer made
// by getSamples. It ends at the count of samples it was made with, or as
// soon as the buffer is emptied or freed (its generation moves on); each
// value is a new Sample, NewObjectSample or DeleteObjectSample.
//
// MemberNameIteratorObject: the for-each view of the names bound on a type
// and each of its base types, in that order, as QNames.
#pragma once

#include "gen/platform/NewObjectSample.h"
#include "gen/platform/Sample.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cstdint>

namespace VHgc {
class GCWeakRef;
}

namespace tvmplus {

class ArrayObject;
class Sampler;
class Traits;

class SampleObject : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
    ~SampleObject() override;

    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The declared fields; the stack is a counted reference.
    platformlib::SampleSlots m_slots {};
};

class SampleClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = SampleObject;
};

class NewObjectSampleObject final : public SampleObject {
public:
    using SampleObject::SampleObject;
    ~NewObjectSampleObject() override;

    void setObject(const void* object);
    void setSize(uint64_t size) { m_size = size; }

    // --- Natives (declaration order) ----------------------------------------------
    // The object while it lives, null once collected, undefined for a
    // record without one.
    Atom getObject();
    // The record's size; else the live object's; else 4.
    double getSize();

    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The declared fields; the type is a counted reference. (The name
    // hides the base's: each class's generated access names its own.)
    platformlib::NewObjectSampleSlots m_slots {};

private:
    VHgc::GCWeakRef* m_object = nullptr;
    uint64_t m_size = 0;
};

class NewObjectSampleClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = NewObjectSampleObject;
};

class SampleIteratorObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // A new iterator over sampler's buffer as it is now.
    static SampleIteratorObject* create(Toplevel* toplevel, Sampler* sampler);

    int32_t nextNameIndex(int32_t index) override;
    Atom nextValue(int32_t index) override;
    Atom nextName(int32_t index) override;

private:
    bool ended() const;

    Sampler* m_sampler = nullptr;
    uint32_t m_generation = 0;
    uint32_t m_remaining = 0;
    const uint8_t* m_cursor = nullptr;
};

class SampleIteratorClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = SampleIteratorObject;
};

class MemberNameIteratorObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // The names of traits and its bases, gathered now.
    static MemberNameIteratorObject* create(Toplevel* toplevel, const Traits* traits);

    int32_t nextNameIndex(int32_t index) override;
    Atom nextValue(int32_t index) override;
    Atom nextName(int32_t index) override;

    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

private:
    ArrayObject* m_names = nullptr;
};

class MemberNameIteratorClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
    using InstanceType = MemberNameIteratorObject;
};

} // namespace tvmplus
