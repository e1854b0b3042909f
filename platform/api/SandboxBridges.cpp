// platform/api/SandboxBridges.cpp
#include "platform/api/SandboxBridges.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/Security.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/bytes/ByteArrayStream.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/ScopeChain.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

namespace {

namespace builtin = builtinlib::classes;

// Argument vectors of up to 4000 bytes live on the native stack (scanned
// as it is); longer ones in collector-scanned memory freed at the end.
constexpr uint32_t kStackAtoms = 4000 / sizeof(Atom);
// Argument arrays this long or longer are refused by the input copy.
constexpr uint32_t kMaxCopiedArguments = 1u << 29;

// Carries property reads, calls and function values between two toplevels by copying what crosses.
// A BridgeProxyObject forwards reads and calls to its target, and a BridgeProxyFunction does the
// same for a single function; both rely on copyValues, which serialises on the sending side and
// reads back on the receiving side. Functions inside such a copy go to wrapFunction, which asks
// the Security class of the receiving toplevel for a proxy and so arrives at
// BridgeProxyFunction::create. Far-side calls run inside underFrame, so that what they throw can
// be copied by copyException and thrown again for the caller.
class AtomBuffer {
public:
    AtomBuffer(VHgc::GC* gc, uint32_t count)
        : m_gc(gc)
    {
        // With 8-byte atoms the limit is 500: a count of 500 stays in m_local, 501 takes the heap
        // block.
        if (count > kStackAtoms) {
            m_heap = static_cast<Atom*>(gc->allocStackMemory(size_t(count) * sizeof(Atom)));
            m_items = m_heap;
        }
        // m_local starts uninitialised, so each slot in use gets a valid atom before the collector
        // or a callee can look at it.
        for (uint32_t i = 0; i < count; ++i)
            m_items[i] = kUndefinedAtom;
    }
    ~AtomBuffer()
    {
        if (m_heap)
            m_gc->freeStackMemory(m_heap);
    }
    // A copied buffer would point into the other object's m_local, or free the same heap block
    // twice.
    AtomBuffer(const AtomBuffer&) = delete;
    AtomBuffer& operator=(const AtomBuffer&) = delete;
    Atom* data() { return m_items; }

private:
    VHgc::GC* m_gc;
    Atom* m_heap = nullptr;
    Atom m_local[kStackAtoms];
    Atom* m_items = m_local;
};

bool isFunction(Atom value)
{
    // The tag test has to come first, since only an object atom holds a pointer that can be asked
    // for its callable.
    return atomIsObject(value) && atomPointer<ScriptObject>(value)->asCallable() != nullptr;
}

bool isOfBuiltin(Toplevel* toplevel, Atom value, uint32_t classNumber)
{
    return atomIsObject(value)
        && toplevel->core()->atomIsType(value, toplevel->builtinClass(classNumber)->ivtable()->traits());
}

// Runs work under an exception frame: false with what it threw in thrown.
// Exceptions no script may catch pass on.
template <class Work> bool underFrame(TvmCore* core, Atom& thrown, Work&& work)
{
    // The frame is closed by endTry when work returns and by beginCatch when it throws. The catch
    // is entered before the uncatchable test, so the rethrow also leaves from a frame already in
    // its catch state. On false, whatever work was to assign keeps the value it had before.
    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        work();
        frame.endTry();
        return true;
    } catch (const ScriptException& e) {
        frame.beginCatch();
        if (e.isUncatchable())
            throw;
        thrown = e.atom();
        return false;
    }
}

Multiname publicName(TvmCore* core, Atom name)
{
    // Turns any key into an interned string in the public namespace, so the number 3 and the
    // string "3" become the same name.
    return Multiname(core->publicNamespace(), core->internString(core->atomToString(name)));
}

// The reader's side of a value read from target: a function as a proxy
// calling it on target, anything else as a copy.
Atom crossFromTarget(ScriptObject* target, Atom value, Toplevel* reader)
{
    Toplevel* from = target->toplevel();
    // The function is bound to target here, so a method that is read first and called later still
    // runs on the object it was read from.
    if (isFunction(value))
        return sandboxbridges::wrapFunction(value, target->toAtom(), from, reader);
    Atom copy = kUndefinedAtom;
    sandboxbridges::copyValues(1, &value, from, reader, &copy);
    return copy;
}

// The proxy's class: made for it alone in the reader's toplevel, below
// that toplevel's Object, declaring nothing.
VTable* proxyVTable(Toplevel* reader)
{
    // Nothing is cached: each call builds new traits and a new vtable, and newBridgeProxy makes
    // one call per proxy. The traits extend those of the reader's Object, and both size arguments
    // are the size of BridgeProxyObject so that instances have room for m_target.
    TvmCore* core = reader->core();
    VHgc::GC* gc = core->gc();
    VTable* base = reader->builtinClass(builtin::Object)->ivtable();
    Traits* baseTraits = base->traits();
    Traits* traits = Traits::newTraits(gc, baseTraits->pool(), baseTraits,
        uint16_t(sizeof(BridgeProxyObject)), uint16_t(sizeof(BridgeProxyObject)), nullptr, TraitsKind::Rt);
    traits->setNames(core->publicNamespace(), core->internStringLatin1("SandboxBridgeProxy"), nullptr);
    traits->setFlag(Traits::kFinal);
    traits->getTraitsBindingsFor(reader);
    traits->resolveWithBases(reader);
    VTable* vtable = VTable::create(gc, traits, base, reader);
    ScopeChain* baseScope = base->init()->scope();
    // The scope is cloned from the one Object's initialiser uses, with the new vtable put in, so
    // the proxy class resolves in the reader's own environment.
    vtable->resolve(baseScope->cloneWithNewVTable(gc, vtable, baseScope->poolEnv()));
    return vtable;
}

} // namespace

// ---- The proxy object ----------------------------------------------------------

BridgeProxyObject::BridgeProxyObject(VTable* vtable, ScriptObject* delegate, ScriptObject* target)
    : ScriptObject(vtable, delegate)
    , m_target(nullptr)
{
    // The initialiser list sets the field to null first, so the barrier never meets an
    // uninitialised pointer.
    gc()->writeBarrier(this, &m_target, target);
}

BridgeProxyObject::~BridgeProxyObject()
{
    m_target = nullptr;
}

bool BridgeProxyObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    ScriptObject::gcTrace(gc, cursor);
    // This trace is what keeps the published object reachable through the proxy.
    gc->traceObjectPointer(m_target);
    return false;
}

Atom BridgeProxyObject::callProperty(const Multiname* name, int32_t argc, Atom* argv)
{
    Toplevel* reader = toplevel();
    Toplevel* owner = m_target->toplevel();
    // A negative argc counts as zero. The buffer has one slot more than the arguments: with argc 2
    // it holds three atoms, the target in slot 0 and the two copies in slots 1 and 2. The receiver
    // the caller passed in argv[0] is not used.
    const uint32_t count = uint32_t(argc < 0 ? 0 : argc);
    // The receiver is the target itself; only the arguments cross.
    AtomBuffer copied(core()->gc(), count + 1);
    copied.data()[0] = m_target->toAtom();
    sandboxbridges::copyValues(count, argv + 1, reader, owner, copied.data() + 1);
    Atom result = kUndefinedAtom;
    Atom thrown = kUndefinedAtom;
    // Only the far-side call runs under the frame; the argument copy above it does not.
    // copyException never returns, so the lines below are reached only with a result that was
    // really produced.
    if (!underFrame(
            core(), thrown, [&] { result = m_target->callProperty(name, int32_t(count), copied.data()); }))
        sandboxbridges::copyException(thrown, owner, reader);
    Atom back = kUndefinedAtom;
    // A function returned here becomes a proxy without a receiver, whereas one read as a property
    // is bound to the target.
    sandboxbridges::copyValues(1, &result, owner, reader, &back);
    return back;
}

Atom BridgeProxyObject::getAtomProperty(Atom name)
{
    const Multiname multiname = publicName(core(), name);
    return getMultinameProperty(&multiname);
}

bool BridgeProxyObject::hasAtomProperty(Atom name)
{
    const Multiname multiname = publicName(core(), name);
    return hasMultinameProperty(&multiname);
}

Atom BridgeProxyObject::getMultinameProperty(const Multiname* name)
{
    Toplevel* reader = toplevel();
    Toplevel* owner = m_target->toplevel();
    Atom value = kUndefinedAtom;
    Atom thrown = kUndefinedAtom;
    // The lookup runs in the owner's toplevel with the target's own vtable, so names resolve as
    // they would for code on that side. Reading may run a getter, which is why it needs the frame.
    if (!underFrame(core(), thrown,
            [&] { value = owner->getProperty(m_target->toAtom(), name, m_target->vtable()); }))
        sandboxbridges::copyException(thrown, owner, reader);
    return crossFromTarget(m_target, value, reader);
}

bool BridgeProxyObject::hasMultinameProperty(const Multiname* name)
{
    return m_target->toplevel()->hasProperty(m_target->toAtom(), name, m_target->vtable());
}

Atom BridgeProxyObject::getUintProperty(uint32_t index)
{
    // Index 7 becomes an atom, then the public name "7", and ends in getMultinameProperty, so
    // indexed reads are copied by the same path as named ones.
    return getAtomProperty(uintToAtom(index));
}

bool BridgeProxyObject::hasUintProperty(uint32_t index)
{
    return hasAtomProperty(uintToAtom(index));
}

int32_t BridgeProxyObject::nextNameIndex(int32_t index)
{
    // The index is the target's own cursor; the proxy keeps no enumeration state, so callers must
    // pass back what the target returned.
    return m_target->nextNameIndex(index);
}

Atom BridgeProxyObject::nextName(int32_t index)
{
    return m_target->nextName(index);
}

Atom BridgeProxyObject::nextValue(int32_t index)
{
    // A value handed over as it stands would give the reader the target's
    // own objects to change; it crosses as a read does.
    return crossFromTarget(m_target, m_target->nextValue(index), toplevel());
}

// ---- The proxy function ----------------------------------------------------------

BridgeProxyFunction::BridgeProxyFunction(
    VTable* functionVTable, Atom function, Atom receiver, ScriptObject* fromObject, ScriptObject* toObject)
    : FunctionObject(functionVTable, nullptr, &BridgeProxyFunction::callThrough)
{
    // The members start as 0 or null through their declarations, and each is then stored through
    // the barrier that suits its type, atom or object pointer.
    TvmCore::atomWriteBarrier(gc(), this, &m_function, function);
    TvmCore::atomWriteBarrier(gc(), this, &m_receiver, receiver);
    gc()->writeBarrier(this, &m_fromObject, fromObject);
    gc()->writeBarrier(this, &m_toObject, toObject);
}

BridgeProxyFunction::~BridgeProxyFunction()
{
    m_function = 0;
    m_receiver = 0;
    m_fromObject = nullptr;
    m_toObject = nullptr;
}

bool BridgeProxyFunction::gcTrace(VHgc::GC* gc, size_t cursor)
{
    FunctionObject::gcTrace(gc, cursor);
    // Function and receiver are atoms and need traceAtom; the two toplevel objects are plain
    // pointers. Leaving one out would let the collector free something a later call still uses.
    gc->traceAtom(m_function);
    gc->traceAtom(m_receiver);
    gc->traceObjectPointer(m_fromObject);
    gc->traceObjectPointer(m_toObject);
    return false;
}

BridgeProxyFunction* BridgeProxyFunction::create(
    Toplevel* to, Atom function, Atom receiver, ScriptObject* fromObject, ScriptObject* toObject)
{
    VTable* functionVTable = to->builtinClass(builtin::Function)->ivtable();
    const uint32_t size = functionVTable->traits()->totalSize();
    // Function instances may need more room than the C++ class covers, for slots laid out by the
    // traits. With a total size of 120 and a class size of 96, 24 extra bytes are requested; the
    // comparison stops the unsigned subtraction from wrapping when the class is the larger one.
    const size_t extra = size > sizeof(BridgeProxyFunction) ? size - sizeof(BridgeProxyFunction) : 0;
    return new (to->core()->gc(), ScriptObject::kObjectFlags, extra)
        BridgeProxyFunction(functionVTable, function, receiver, fromObject, toObject);
}

Atom BridgeProxyFunction::construct(int32_t, Atom*)
{
    // A proxy function stands for a call only.
    toplevel()->throwTypeError1(errors::kError1006, core()->newStringLatin1("construct"));
}

// Runs one call in five steps: gather the arguments in an array of the caller, copy that array
// into the owner, flatten it into a call vector, call the real function under a frame, and copy
// the result back.
Atom BridgeProxyFunction::callThrough(FunctionObject* function, int32_t argc, Atom* argv)
{
    auto* self = static_cast<BridgeProxyFunction*>(function);
    Toplevel* caller = self->toplevel();
    // The owner is found through m_fromObject, the object that stands for the function's home
    // toplevel.
    Toplevel* owner = self->m_fromObject->toplevel();
    const uint32_t count = uint32_t(argc < 0 ? 0 : argc);
    auto* arrays = static_cast<ArrayClass*>(caller->builtinClass(builtin::Array));
    // argv[0] is the receiver, so the array starts at argv + 1 and holds arguments alone.
    ArrayObject* args = arrays->newArrayFromValues(argv + 1, count);
    const Atom copied = sandboxbridges::duplicateInputArguments(caller, self->m_fromObject->toAtom(), args);
    auto* inOwner = atomIsObject(copied) ? atomPointer<ArrayObject>(copied) : nullptr;
    const uint32_t length = inOwner ? inOwner->getLength() : 0;
    AtomBuffer call(self->core()->gc(), length + 1);
    call.data()[0] = atomIsNullOrUndefined(self->m_receiver) ? argv[0] : self->m_receiver;
    // Elements move up by one place because slot 0 belongs to the receiver: element 0 lands in
    // slot 1.
    for (uint32_t i = 0; i < length; ++i)
        call.data()[i + 1] = inOwner->getUintProperty(i);
    Atom result = kUndefinedAtom;
    Atom thrown = kUndefinedAtom;
    auto* target = atomPointer<ScriptObject>(self->m_function);
    // The length passed leaves out the receiver slot, as for every call vector here.
    if (!underFrame(self->core(), thrown, [&] { result = target->call(int32_t(length), call.data()); }))
        sandboxbridges::copyException(thrown, owner, caller);
    return sandboxbridges::duplicateOutputArgument(caller, self->m_fromObject->toAtom(), result);
}

// ---- Copies ------------------------------------------------------------------------

namespace sandboxbridges {

ScriptObject* toplevelObject(Toplevel* toplevel)
{
    return toplevel->builtinClass(builtin::Object);
}

BridgeProxyObject* newBridgeProxy(Toplevel* reader, ScriptObject* target)
{
    VTable* vtable = proxyVTable(reader);
    const uint32_t size = vtable->traits()->totalSize();
    const size_t extra = size > sizeof(BridgeProxyObject) ? size - sizeof(BridgeProxyObject) : 0;
    // The proxy's delegate is the reader's Object prototype, not the target's.
    ScriptObject* prototype = reader->builtinClass(builtin::Object)->prototypePtr();
    return new (reader->core()->gc(), ScriptObject::kObjectFlags, extra)
        BridgeProxyObject(vtable, prototype, target);
}

void copyValues(uint32_t count, const Atom* values, Toplevel* from, Toplevel* to, Atom* out)
{
    // One stream for all the values, so objects they share stay shared.
    ByteArray buffer(from);
    ByteArrayStream stream(buffer);
    // Writing and reading are two passes over the same list and must skip the same entries. For
    // the values 1, f, "a" the stream holds only 1 and "a"; the second pass reads 1, makes a proxy
    // for f without touching the stream, then reads "a".
    for (uint32_t i = 0; i < count; ++i)
        if (!isFunction(values[i]))
            from->writeObjectValue(stream, 3, values[i]);
    // Writing leaves the position at the end of the buffer, so it goes back to the start before
    // the first read.
    buffer.setPosition(0);
    for (uint32_t i = 0; i < count; ++i) {
        const Atom value = values[i];
        if (isFunction(value)) {
            out[i] = wrapFunction(value, kNullObjectAtom, from, to);
            continue;
        }
        const bool isError = isOfBuiltin(from, value, builtin::Error);
        if (!isError && !isOfBuiltin(from, value, builtin::RegExp)) {
            out[i] = to->readObjectValue(stream, 3);
            continue;
        }
        // An Error or a RegExp becomes one of the receiving side's own
        // class, carrying what the copy enumerates.
        ClassClosure* type = to->builtinClass(isError ? builtin::Error : builtin::RegExp);
        // The construct call takes its receiver in slot 0 and an argument count that leaves it
        // out, hence one atom and a count of 0.
        Atom argv[1] = { type->toAtom() };
        const Atom made = type->construct(0, argv);
        // This read happens whatever construct returned, because the value was written in the
        // first pass; leaving it in the stream would shift all later values by one.
        const Atom copy = to->readObjectValue(stream, 3);
        if (atomIsObject(copy) && atomIsObject(made)) {
            auto* source = atomPointer<ScriptObject>(copy);
            auto* target = atomPointer<ScriptObject>(made);
            // Enumeration starts from 0 and ends when the next index is 0 again.
            for (int32_t index = source->nextNameIndex(0); index; index = source->nextNameIndex(index))
                target->setAtomProperty(source->nextName(index), source->nextValue(index));
        }
        out[i] = made;
    }
}

Atom wrapFunction(Atom function, Atom receiver, Toplevel* from, Toplevel* to)
{
    if (!isFunction(function))
        return kNullObjectAtom;
    Atom made = kNullObjectAtom;
    Atom thrown = kUndefinedAtom;
    // The cast requires that the receiving toplevel is a PlayerToplevel, the kind that has
    // platform classes.
    ClassClosure* security = static_cast<PlayerToplevel*>(to)->platformClass(platformlib::classes::Security);
    // The proxy is made through the Security class's method table, not by calling create directly.
    // An exception a script could catch ends as a null result, so a failed wrap does not interrupt
    // the copy of the other values.
    const bool done = underFrame(to->core(), thrown, [&] {
        made = callByDispatchId(to, security,
            platformlib::SecurityDispatch::class_createSandboxBridgeProxyFunction, function, receiver,
            toplevelObject(from)->toAtom(), toplevelObject(to)->toAtom());
    });
    return done && atomIsObject(made) ? made : kNullObjectAtom;
}

void copyException(Atom value, Toplevel* from, Toplevel* to)
{
    Atom copy = kUndefinedAtom;
    // The copy comes first, so the exception raised in the receiving toplevel already carries a
    // value made for it.
    copyValues(1, &value, from, to, &copy);
    TvmCore* core = to->core();
    core->throwException(Exception::create(core, copy));
}

Atom duplicateInputArguments(Toplevel* caller, Atom toplevelObject, ArrayObject* args)
{
    if (!atomIsObject(toplevelObject) || !args)
        return kNullObjectAtom;
    const uint32_t length = args->getLengthProperty();
    // Tested before any buffer is sized: a length of 536870911 goes on, 536870912 gives null.
    if (length >= kMaxCopiedArguments)
        return kNullObjectAtom;
    Toplevel* target = atomPointer<ScriptObject>(toplevelObject)->toplevel();
    AtomBuffer values(caller->core()->gc(), length);
    // copyValues takes a flat run of atoms, so the elements are read out of the array first.
    for (uint32_t i = 0; i < length; ++i)
        values.data()[i] = args->getUintProperty(i);
    AtomBuffer copies(caller->core()->gc(), length);
    copyValues(length, values.data(), caller, target, copies.data());
    // The container is built from the target's Array class, so the array belongs to the same
    // toplevel as its elements.
    auto* arrays = static_cast<ArrayClass*>(target->builtinClass(builtin::Array));
    return arrays->newArrayFromValues(copies.data(), length)->toAtom();
}

Atom duplicateOutputArgument(Toplevel* caller, Atom toplevelObject, Atom value)
{
    if (!atomIsObject(toplevelObject))
        return value;
    // Direction is the reverse of the input copy: the value comes from the toplevel behind
    // toplevelObject and the caller receives it.
    Toplevel* source = atomPointer<ScriptObject>(toplevelObject)->toplevel();
    Atom copy = kUndefinedAtom;
    copyValues(1, &value, source, caller, &copy);
    return copy;
}

Atom proxyAtom(Toplevel* reader, ScriptObject* target)
{
    return newBridgeProxy(reader, target)->toAtom();
}

} // namespace sandboxbridges

// ---- Security's bridge members -------------------------------------------------------

ArrayObject* Security_duplicateSandboxBridgeInputArguments(
    ClassClosure*, Atom p_toplevelObject, ArrayObject* p_args, MethodEnv* env)
{
    // The toplevel of the calling environment counts as the sending side.
    const Atom copied = sandboxbridges::duplicateInputArguments(env->toplevel(), p_toplevelObject, p_args);
    return atomIsObject(copied) ? atomPointer<ArrayObject>(copied) : nullptr;
}

Atom Security_duplicateSandboxBridgeOutputArgument(
    ClassClosure*, Atom p_toplevelObject, Atom p_arg, MethodEnv* env)
{
    return sandboxbridges::duplicateOutputArgument(env->toplevel(), p_toplevelObject, p_arg);
}

Atom Security_createSandboxBridgeProxyFunction(
    ClassClosure*, Atom p_f, Atom p_receiver, Atom p_fromToplevel, Atom p_toToplevel, MethodEnv* env)
{
    // The receiver is not tested, since null or undefined is a valid choice there: it leaves the
    // receiver to each call.
    if (!isFunction(p_f) || !atomIsObject(p_fromToplevel) || !atomIsObject(p_toToplevel))
        return kNullObjectAtom;
    // The function lives where it is called: the toplevel of toToplevel.
    auto* to = atomPointer<ScriptObject>(p_toToplevel);
    (void)env;
    // The same object is used twice: its toplevel supplies the Function class, and the proxy holds
    // the object itself as m_toObject.
    return BridgeProxyFunction::create(
        to->toplevel(), p_f, p_receiver, atomPointer<ScriptObject>(p_fromToplevel), to)
        ->toAtom();
}

} // namespace tvmplus
