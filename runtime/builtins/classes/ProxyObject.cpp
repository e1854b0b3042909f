// runtime/builtins/classes/ProxyObject.cpp: the property operations of
// Proxy instances, each a call of the receiver's proxy method, and Proxy's
// default method bodies.
#include "runtime/builtins/classes/ProxyObject.h"

#include <vector>

#include "gen/builtin/IllegalOperationError.h"
#include "gen/builtin/Proxy.h"
#include "gen/builtin/QName.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/BuiltinNativeClasses.h"
#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus {

using Dispatch = builtinlib::ProxyDispatch;

namespace {

// Arguments of a forwarded call up to this size live on the native stack.
constexpr uint64_t kStackArgumentBytes = 4000;

} // namespace

// The method is looked up in the instance's own vtable, which is how an override in a subclass is
// reached.
Atom ProxyObject::invoke(uint32_t dispatchId, std::initializer_list<Atom> args)
{
    // Room for the receiver and two arguments, the most a caller passes (set does). A longer list
    // would write past the end, which is why callProperty builds its own vector.
    Atom argv[3] = { toAtom() };
    int32_t argc = 0;
    for (const Atom a : args)
        argv[++argc] = a;
    // argc leaves out the receiver: for set it is 2, while argv holds three atoms.
    return toplevel()->invokeMethod(vtable(), dispatchId, argc, argv);
}

Atom ProxyObject::qnameOf(const Multiname* name)
{
    // A new QName object is made for each operation, so the override sees the namespace as well as
    // the local name.
    return QNameObject::fromMultiname(builtinlib::QName_class(toplevel()), *name)->toAtom();
}

Atom ProxyObject::indexName(uint32_t index)
{
    // The index is taken as unsigned: 4294967295 becomes "4294967295", not "-1".
    return core()->internUint(index)->toAtom();
}

// get, set, remove and has are where the atom, multiname and uint overrides meet. Each override
// only turns its key into an atom and leaves the call to these four.
Atom ProxyObject::get(Atom name)
{
    return invoke(Dispatch::getProperty, { name });
}
void ProxyObject::set(Atom name, Atom value)
{
    invoke(Dispatch::setProperty, { name, value });
}
// Only an answer of false says no.
bool ProxyObject::remove(Atom name)
{
    // The atom is compared, not coerced to Boolean, so an answer such as 0 or null would count as
    // true. The same holds for has.
    return invoke(Dispatch::deleteProperty, { name }) != kFalseAtom;
}
bool ProxyObject::has(Atom name)
{
    return invoke(Dispatch::hasProperty, { name }) != kFalseAtom;
}

Atom ProxyObject::getAtomProperty(Atom name)
{
    return get(name);
}
void ProxyObject::setAtomProperty(Atom name, Atom value)
{
    set(name, value);
}
bool ProxyObject::deleteAtomProperty(Atom name)
{
    return remove(name);
}
bool ProxyObject::hasAtomProperty(Atom name)
{
    return has(name);
}

Atom ProxyObject::getMultinameProperty(const Multiname* name)
{
    return get(qnameOf(name));
}
void ProxyObject::setMultinameProperty(const Multiname* name, Atom value)
{
    set(qnameOf(name), value);
}
bool ProxyObject::deleteMultinameProperty(const Multiname* name)
{
    return remove(qnameOf(name));
}
bool ProxyObject::hasMultinameProperty(const Multiname* name)
{
    return has(qnameOf(name));
}

Atom ProxyObject::getUintProperty(uint32_t index)
{
    return get(indexName(index));
}
void ProxyObject::setUintProperty(uint32_t index, Atom value)
{
    set(indexName(index), value);
}
bool ProxyObject::deleteUintProperty(uint32_t index)
{
    return remove(indexName(index));
}
bool ProxyObject::hasUintProperty(uint32_t index)
{
    return has(indexName(index));
}

// callProperty(name, ...args): the receiver, the QName, then the call's
// arguments (argv[1..argc]), in one vector of argc + 2 atoms.
Atom ProxyObject::callProperty(const Multiname* name, int32_t argc, Atom* argv)
{
    // A negative count would leave no room for the receiver and the name.
    const uint64_t bytes = (uint64_t(int64_t(argc)) + 2) * sizeof(Atom);
    // The size test alone would let some negative counts through: -1 + 2 leaves one atom, but the
    // receiver and the name need two.
    if (argc < 0 || bytes > UINT32_MAX)
        VHgc::abortTooLargeAllocation();
    const Atom qname = qnameOf(name);
    auto fill = [&](Atom* args) {
        args[0] = toAtom();
        args[1] = qname;
        // argv[0] is skipped, since this object is already the receiver in args[0]. With argc 2
        // the vector is this, the QName, argv[1], argv[2], and the count passed on is 3, the QName
        // included.
        for (int32_t i = 1; i <= argc; ++i)
            args[i + 1] = argv[i];
        return toplevel()->invokeMethod(vtable(), Dispatch::callProperty, argc + 1, args);
    };
    // With 8-byte atoms the limit is 500 atoms: 498 arguments still fit on the stack, 499 go to
    // scratch memory.
    if (bytes <= kStackArgumentBytes) {
        Atom args[kStackArgumentBytes / sizeof(Atom)];
        return fill(args);
    }
    // Scratch memory is a root, so the atoms stay alive during the call.
    VHgc::GC* gc = core()->gc();
    VHgc::GCScratchMark mark;
    auto* args = static_cast<Atom*>(gc->allocScratch(size_t(bytes), mark));
    // The destructor gives the scratch memory back after fill has returned, and also when a C++
    // exception unwinds through here, so no exit path has to free it by hand.
    struct Release {
        VHgc::GC* gc;
        void* top;
        ~Release() { gc->freeScratchTo(top); }
    } release { gc, mark.top };
    return fill(args);
}

Atom ProxyObject::getDescendants(const Multiname* name)
{
    return invoke(Dispatch::getDescendants, { qnameOf(name) });
}

int32_t ProxyObject::nextNameIndex(int32_t index)
{
    // The override's answer is coerced to an int. Loops such as the one in
    // Object_dontEnumPrototype_ go on while it is above 0, so an override ends the enumeration by
    // returning 0.
    return core()->atomToInt32(invoke(Dispatch::nextNameIndex, { intToAtom(index) }));
}
Atom ProxyObject::nextName(int32_t index)
{
    return invoke(Dispatch::nextName, { intToAtom(index) });
}
Atom ProxyObject::nextValue(int32_t index)
{
    return invoke(Dispatch::nextValue, { intToAtom(index) });
}

bool ProxyObject::isAttribute(Atom name)
{
    // Both tests come before the pointer is followed: a primitive or null is simply not an
    // attribute name.
    if (!atomIsObject(name) || atomIsNull(name))
        return false;
    ScriptObject* object = atomPointer<ScriptObject>(name);
    // static_cast checks nothing at run time, so the builtin type has to be confirmed before the
    // object is treated as a QNameObject.
    if (object->traits()->builtinType() != kBuiltinQName)
        return false;
    return static_cast<QNameObject*>(object)->isAttribute();
}

// --- Default bodies: a subclass must override each one it uses. ---------------------

namespace {

// Being noreturn lets the bodies below end without a return statement although most have a result
// type. It depends on raiseBuiltinError leaving by an error and not returning.
[[noreturn]] void notImplemented(MethodEnv* env, int32_t id)
{
    toplevelOf(env)->raiseBuiltinError(builtinlib::classes::IllegalOperationError, id);
}

} // namespace

// The default bodies ignore their receiver and arguments. Each raises its own error number, which
// tells the script author which override is needed.
Atom Proxy_getProperty(ProxyObject*, Atom, MethodEnv* env)
{
    notImplemented(env, errors::kError2088);
}
void Proxy_setProperty(ProxyObject*, Atom, Atom, MethodEnv* env)
{
    notImplemented(env, errors::kError2089);
}
Atom Proxy_callProperty(ProxyObject*, Atom, const Atom*, uint32_t, MethodEnv* env)
{
    notImplemented(env, errors::kError2090);
}
bool Proxy_hasProperty(ProxyObject*, Atom, MethodEnv* env)
{
    notImplemented(env, errors::kError2091);
}
bool Proxy_deleteProperty(ProxyObject*, Atom, MethodEnv* env)
{
    notImplemented(env, errors::kError2092);
}
Atom Proxy_getDescendants(ProxyObject*, Atom, MethodEnv* env)
{
    notImplemented(env, errors::kError2093);
}
int32_t Proxy_nextNameIndex(ProxyObject*, int32_t, MethodEnv* env)
{
    notImplemented(env, errors::kError2105);
}
// The body is declared with a String result, while ProxyObject::nextName passes on the atom it
// receives without converting it.
String* Proxy_nextName(ProxyObject*, int32_t, MethodEnv* env)
{
    notImplemented(env, errors::kError2106);
}
Atom Proxy_nextValue(ProxyObject*, int32_t, MethodEnv* env)
{
    notImplemented(env, errors::kError2107);
}

} // namespace tvmplus
