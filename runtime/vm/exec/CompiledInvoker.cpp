// runtime/vm/exec/CompiledInvoker.cpp
#include "runtime/vm/exec/CompiledInvoker.h"

#include <cstring>

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus {

namespace {

BuiltinType builtinTypeOf(const Traits* type)
{
    return type ? type->builtinType() : kBuiltinAny;
}

// Values of these declared types take a 32-bit cell.
uint64_t cellOf32(uint32_t v)
{
    return v;
}

uint64_t cellOfDouble(double d)
{
    uint64_t cell;
    std::memcpy(&cell, &d, sizeof cell);
    return cell;
}

double doubleOfCell(uint64_t cell)
{
    double d;
    std::memcpy(&d, &cell, sizeof d);
    return d;
}

// The signature, resolved with the method's Toplevel on first use.
ResolvedSignature* signatureOf(MethodEnv* env)
{
    MethodInfo* method = env->method();
    if (!method->isResolved())
        method->resolveSignature(env->toplevel());
    return method->getSignature();
}

// ArgumentError 1063 unless argc fits s: too few, or too many for a
// method that takes no extra ones.
void checkCompiledArgumentCount(MethodEnv* env, const ResolvedSignature* s, int32_t argc)
{
    if (argc < s->requiredParamCount() || (argc > s->paramCount() && !s->acceptsExtraArguments()))
        [[unlikely]]
        env->argcError(argc);
}

[[noreturn, gnu::noinline]] void raiseNoInvoker(MethodEnv* env, MethodInfo* method)
{
    String* name = method->getMethodName();
    raiseScriptError(env->toplevel(), ScriptErrorClass::Error, 1001, name ? textOf(name) : std::string());
}

// The per-signature invoker of method; Error 1001 naming it when it has none.
inline NativeThunk compiledInvokerOf(MethodEnv* env, MethodInfo* method)
{
    NativeThunk invoker = method->compiledInvoker();
    if (!invoker) [[unlikely]]
        raiseNoInvoker(env, method);
    return invoker;
}

// The declared defaults of the optional parameters after the argc given,
// in their native representations. Most defaults are an int constant for
// an int or uint parameter, or null for an object: those take no
// conversion call (unboxNative gives them the same cells).
[[gnu::always_inline]] inline void storeDefaults(
    TvmCore* core, const ResolvedSignature* s, int32_t argc, uint64_t* cells)
{
    const int32_t params = s->paramCount();
    const int32_t firstOptional = s->requiredParamCount() + 1;
    for (int32_t i = argc + 1; i <= params; ++i) {
        const Traits* type = s->paramTraits(i);
        const Atom value = s->defaultValue(i - firstOptional);
        const BuiltinType t = builtinTypeOf(type);
        if ((t == kBuiltinInt || t == kBuiltinUint) && atomIsInt(value))
            cells[i] = cellOf32(uint32_t(uint64_t(atomIntValue(value))));
        else if (t == kBuiltinNone && atomIsNullOrUndefined(value))
            cells[i] = 0;
        else
            cells[i] = unboxNative(core, type, value);
    }
}

// Copies the caller's cells into the callee's: declared parameters in
// their native representations (Object ones and missing optional ones
// through the atom path), extra arguments as atoms after them. Returns the
// invoker to call.
NativeThunk prepareCells(MethodEnv* env, int32_t argc, const uint64_t* in, ArgumentCells& out)
{
    MethodInfo* method = env->method();
    ResolvedSignature* s = signatureOf(env);
    const int32_t params = s->paramCount();
    checkCompiledArgumentCount(env, s, argc);
    NativeThunk invoker = compiledInvokerOf(env, method);
    TvmCore* core = method->pool()->core();
    uint64_t* cells = out.data();
    cells[0] = in[0];
    const int32_t given = argc < params ? argc : params;
    for (int32_t i = 1; i <= given; ++i) {
        const Traits* type = s->paramTraits(i);
        cells[i] = builtinTypeOf(type) == kBuiltinObject ? unboxNative(core, type, Atom(in[i])) : in[i];
    }
    storeDefaults(core, s, argc, cells);
    for (int32_t i = params + 1; i <= argc; ++i)
        cells[i] = in[i];
    return invoker;
}

uint64_t cellCount(MethodEnv* env, int32_t argc)
{
    const int32_t params = signatureOf(env)->paramCount();
    return uint64_t(argc > params ? argc : params) + 1;
}

} // namespace

ArgumentCells::ArgumentCells(VHgc::GC* gc, uint64_t count, void* stack)
{
    if (count > (uint64_t(1) << 32) / sizeof(uint64_t))
        VHgc::abortTooLargeAllocation();
    if (stack && fitsOnStack(count))
        m_cells = static_cast<uint64_t*>(stack);
    else
        m_cells = static_cast<uint64_t*>(gc->allocScratch(size_t(count * sizeof(uint64_t)), m_mark));
}

ArgumentCells::~ArgumentCells()
{
    if (m_mark.gc)
        m_mark.gc->freeScratchTo(m_mark.top);
}

bool isNumberType(const Traits* type)
{
    return builtinTypeOf(type) == kBuiltinNumber;
}

uint64_t unboxNative(TvmCore* core, const Traits* type, Atom atom)
{
    switch (builtinTypeOf(type)) {
    case kBuiltinAny:
        return atom;
    case kBuiltinObject:
        return atom == kUndefinedAtom ? kNullObjectAtom : atom;
    case kBuiltinVoid:
    case kBuiltinNull:
        return 0;
    case kBuiltinBoolean:
        return cellOf32(coerceAtomToType(core, atom, type) == kTrueAtom ? 1 : 0);
    case kBuiltinInt:
    case kBuiltinUint:
        // An int atom's low 32 bits are its ToInt32 and ToUint32 (a
        // default's value most often).
        if (atomIsInt(atom))
            return cellOf32(uint32_t(uint64_t(atomIntValue(atom))));
        // ToInt32 and ToUint32 give int atoms of 32-bit values.
        return cellOf32(uint32_t(atomIntValue(coerceAtomToType(core, atom, type))));
    case kBuiltinNumber: {
        const Atom n = coerceAtomToType(core, atom, type);
        return cellOfDouble(atomIsInt(n) ? double(atomIntValue(n)) : atomDoubleValue(n));
    }
    default:
        // Strings, namespaces and objects: the pointer (null for the nulls,
        // which every such type takes).
        if (atomIsNullOrUndefined(atom))
            return 0;
        return atomPointerBits(coerceAtomToType(core, atom, type));
    }
}

uint64_t unboxReceiver(const Traits* type, Atom atom)
{
    switch (builtinTypeOf(type)) {
    case kBuiltinAny:
    case kBuiltinObject:
    case kBuiltinVoid:
        return atom;
    case kBuiltinBoolean:
        return cellOf32(atom == kTrueAtom ? 1 : 0);
    case kBuiltinInt:
    case kBuiltinUint:
        // The receiver is of the type: an int atom holding a 32-bit value.
        return cellOf32(uint32_t(atomIntValue(atom)));
    case kBuiltinNumber:
        return cellOfDouble(atomIsInt(atom) ? double(atomIntValue(atom)) : atomDoubleValue(atom));
    default:
        return atomPointerBits(atom);
    }
}

Atom boxNative(TvmCore* core, const Traits* type, uint64_t cell)
{
    switch (builtinTypeOf(type)) {
    case kBuiltinAny:
    case kBuiltinObject:
        return Atom(cell);
    case kBuiltinVoid:
        return kUndefinedAtom;
    case kBuiltinBoolean:
        return booleanToAtom(uint32_t(cell) != 0);
    case kBuiltinInt:
        return intToAtom(int32_t(uint32_t(cell)));
    case kBuiltinUint:
        return uintToAtom(uint32_t(cell));
    case kBuiltinNumber:
        return core->doubleToAtom(doubleOfCell(cell));
    case kBuiltinString:
        return Atom(cell) | kStringKind;
    case kBuiltinNamespace:
        return Atom(cell) | kNamespaceKind;
    default:
        return Atom(cell) | kObjectKind;
    }
}

namespace {
// An initialiser (of a class, an instance or a script) first gives its
// object the declared values of the declaring Traits' slots; its receiver
// cell holds the object.
void storeDeclaredSlotValues(MethodEnv* env, const uint64_t* cells)
{
    MethodInfo* method = env->method();
    Traits* declaring = method->declaringTraits();
    if (declaring && method->isInitialiserOf(declaring) && cells[0])
        declaring->storeSlotInitialValues(
            reinterpret_cast<ScriptObject*>(uintptr_t(cells[0])), env->toplevel());
}
} // namespace

namespace {
// While a debugger or sampler watches, compiled calls count as
// interpreted ones do, so the sampler's invocation counts see them.
void countWatchedCall(MethodEnv* env)
{
    if (env->method()->pool()->core()->keepsCallStack()) [[unlikely]]
        env->countInvocation();
}
} // namespace

// Every call through the generic invoker runs in a method frame of its
// own, so what the body raises is raised in its toplevel even when a host
// called it from outside any script.
uintptr_t invokeCompiled(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    countWatchedCall(env);
    MethodFrameGuard frame(env);
    const uint64_t count = cellCount(env, argc);
    ArgumentCells area(env->method()->pool()->core()->gc(), count, TVM_ARGUMENT_CELLS_STACK(count));
    NativeThunk invoker = prepareCells(env, argc, cells, area);
    if (env->method()->hasFlag(MethodInfo::kInitializer)) [[unlikely]]
        storeDeclaredSlotValues(env, area.data());
    return invoker(env, argc, area.data());
}

double invokeCompiledNumber(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    countWatchedCall(env);
    MethodFrameGuard frame(env);
    const uint64_t count = cellCount(env, argc);
    ArgumentCells area(env->method()->pool()->core()->gc(), count, TVM_ARGUMENT_CELLS_STACK(count));
    NativeThunk invoker = prepareCells(env, argc, cells, area);
    if (env->method()->hasFlag(MethodInfo::kInitializer)) [[unlikely]]
        storeDeclaredSlotValues(env, area.data());
    return reinterpret_cast<NativeNumberThunk>(reinterpret_cast<void (*)()>(invoker))(env, argc, area.data());
}

namespace {
// The atom entry's steps with the receiver apart from the arguments
// (args[1..argc]; args[0] is not read): the steps of the execution
// manager's unbox-and-call and of invokeCompiled in one pass, the signature
// read once and one set of cells. Their order is kept: the count is checked
// and the given arguments converted in the caller's frame (their errors are
// raised there), the defaults in the method's own.
[[gnu::always_inline]] inline Atom invokeCompiledOn(
    MethodEnv* env, Atom receiver, int32_t argc, const Atom* args)
{
    MethodInfo* method = env->method();
    const ResolvedSignature* s = signatureOf(env);
    checkCompiledArgumentCount(env, s, argc);
    TvmCore* core = method->pool()->core();
    const int32_t params = s->paramCount();
    const uint64_t count = uint64_t(argc > params ? argc : params) + 1;
    ArgumentCells area(core->gc(), count, TVM_ARGUMENT_CELLS_STACK(count));
    uint64_t* cells = area.data();
    cells[0] = unboxReceiver(s->paramTraits(0), receiver);
    const int32_t given = argc < params ? argc : params;
    for (int32_t i = 1; i <= given; ++i)
        cells[i] = unboxNative(core, s->paramTraits(i), args[i]);
    for (int32_t i = params + 1; i <= argc; ++i)
        cells[i] = args[i];
    if (core->keepsCallStack()) [[unlikely]]
        env->countInvocation(); // as countWatchedCall
    MethodFrameGuard frame(env, core);
    NativeThunk invoker = compiledInvokerOf(env, method);
    storeDefaults(core, s, argc, cells);
    if (method->hasFlag(MethodInfo::kInitializer)) [[unlikely]]
        storeDeclaredSlotValues(env, cells);
    const Traits* result = s->returnTraits();
    if (isNumberType(result))
        return core->doubleToAtom(
            reinterpret_cast<NativeNumberThunk>(reinterpret_cast<void (*)()>(invoker))(env, argc, cells));
    return boxNative(core, result, invoker(env, argc, cells));
}
} // namespace

Atom invokeCompiledFromAtoms(MethodEnv* env, int32_t argc, Atom* argv)
{
    return invokeCompiledOn(env, argv[0], argc, argv);
}

Atom invokeCompiledWithReceiver(MethodEnv* env, Atom receiver, int32_t argc, const Atom* args)
{
    return invokeCompiledOn(env, receiver, argc, args);
}

} // namespace tvmplus
