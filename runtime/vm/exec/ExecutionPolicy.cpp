// runtime/vm/exec/ExecutionPolicy.cpp
#include "runtime/vm/exec/ExecutionPolicy.h"

#include <typeinfo>

#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/VerboseOptions.h"
#include "runtime/vm/exec/AotTypes.h"
#include "runtime/vm/exec/CompiledInvoker.h"
#include "runtime/vm/exec/Interpreter.h"
#include "runtime/vm/exec/InterpreterOperations.h"
#include "runtime/vm/exec/InterpreterValues.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ObjectCreators.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/VTable.h"
#include "runtime/vm/exec/VerifiedCodeWriter.h"
#include "runtime/vm/exec/VerifyAllPass.h"

namespace tvmplus {

namespace {

BytecodeEngine* gEngine = BytecodeEngine::standard();
// Its address is the copy-on-first-call mark of a MethodEnv's entry word.
char gCopyEntryMark;
// Its address is no method's atom entry (gStandardInterpreterEntry while
// another engine runs bytecode).
char gNoEntryMark;

template <class F> void* entryWord(F* function)
{
    return reinterpret_cast<void*>(function);
}

TvmCore* coreOf(MethodEnv* env)
{
    // A slot initialiser the VM made has no pool.
    PoolObject* pool = env->method()->pool();
    return pool ? pool->core() : env->toplevel()->core();
}

// The typed entries of a native method while a debugger is attached: the
// call has a call-stack entry of its own, whose entry the debugger traces
// and tells its host of.
template <class Result>
Result callNativeUnderDebugger(
    MethodEnv* env, int32_t argc, uint64_t* cells, Result (*thunk)(MethodEnv*, int32_t, uint64_t*))
{
    CallStackEntry entry(coreOf(env), nullptr);
    env->debugEnter(entry, nullptr, nullptr, nullptr);
    const Result result = thunk(env, argc, cells);
    env->debugExit(entry);
    return result;
}

uintptr_t nativeDebugWrapper(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    return callNativeUnderDebugger(env, argc, cells, env->method()->nativeThunk());
}

double nativeDebugWrapperDouble(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    return callNativeUnderDebugger(
        env, argc, cells, reinterpret_cast<NativeNumberThunk>(entryWord(env->method()->nativeThunk())));
}

ResolvedSignature* signatureOf(MethodInfo* method, Toplevel* toplevel)
{
    if (!method->isResolved())
        method->resolveSignature(toplevel);
    return method->getSignature();
}

// ArgumentError 1063 unless argc fits the signature.
void checkArgumentCount(MethodEnv* env, const ResolvedSignature* s, int32_t argc)
{
    if (!interp::argumentCountFits(s, argc))
        env->argcError(argc);
}

[[noreturn]] void raiseNotRunnable(MethodInfo* method, Toplevel* toplevel)
{
    String* name = method->getMethodName();
    raiseScriptError(toplevel, ScriptErrorClass::Error, 1001, name ? textOf(name) : std::string());
}

// --- First-call stubs --------------------------------------------------------

void verifyOnFirstCall(MethodEnv* env)
{
    ExecutionPolicy::verifyMethod(env->method(), env->toplevel(), env->poolEnv());
    env->setTypedEntry(env->method()->typedEntry());
}

uintptr_t verifyOnFirstCallTyped(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    verifyOnFirstCall(env);
    return reinterpret_cast<NativeThunk>(env->method()->typedEntry())(env, argc, cells);
}

double verifyOnFirstCallTypedDouble(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    verifyOnFirstCall(env);
    return reinterpret_cast<NativeNumberThunk>(env->method()->typedEntry())(env, argc, cells);
}

Atom verifyOnFirstCallAtom(MethodEnv* env, int32_t argc, Atom* argv)
{
    verifyOnFirstCall(env);
    return reinterpret_cast<AtomEntry>(env->method()->atomEntry())(env, argc, argv);
}

void installFirstCallStubs(MethodInfo* method)
{
    const bool number = isNumberType(method->getSignature()->returnTraits());
    method->setTypedEntry(
        number ? entryWord(&verifyOnFirstCallTypedDouble) : entryWord(&verifyOnFirstCallTyped));
    method->setAtomEntry(entryWord(&verifyOnFirstCallAtom));
}

// The method's typed or atom entry, installing the stubs of a method made
// while another manager was installed.
MethodInfo* preparedMethod(MethodEnv* env)
{
    MethodInfo* method = env->method();
    if (!method->atomEntry()) {
        signatureOf(method, env->toplevel());
        if (!method->atomEntry())
            installFirstCallStubs(method);
    }
    return method;
}

// --- Native and compiled methods from atoms ---------------------------------------

Atom callTypedAndBoxResult(MethodEnv* env, int32_t argc, uint64_t* cells, const ResolvedSignature* s)
{
    const Traits* result = s->returnTraits();
    if (isNumberType(result))
        return coreOf(env)->doubleToAtom(callTypedNumber(env, argc, cells));
    return boxNative(coreOf(env), result, callTyped(env, argc, cells));
}

// Unboxes the receiver and argc arguments (next(i) gives argument i, 1-based)
// into cells and calls the typed entry.
template <class Next> Atom unboxAndCall(MethodEnv* env, Atom receiver, int32_t argc, Next next)
{
    const ResolvedSignature* s = signatureOf(env->method(), env->toplevel());
    checkArgumentCount(env, s, argc);
    TvmCore* core = coreOf(env);
    const int32_t params = s->paramCount();
    const uint64_t count = uint64_t(argc > params ? argc : params) + 1;
    ArgumentCells area(core->gc(), count, TVM_ARGUMENT_CELLS_STACK(count));
    uint64_t* cells = area.data();
    cells[0] = unboxReceiver(s->paramTraits(0), receiver);
    for (int32_t i = 1; i <= argc; ++i)
        cells[i] = i <= params ? unboxNative(core, s->paramTraits(i), next(i)) : next(i);
    return callTypedAndBoxResult(env, argc, cells, s);
}

Atom invokeNativeFromAtoms(MethodEnv* env, int32_t argc, Atom* argv)
{
    return unboxAndCall(env, argv[0], argc, [argv](int32_t i) { return argv[i]; });
}

// --- Interpreted methods ------------------------------------------------------------

// An initialiser the VM made for a Traits whose slots have initial values:
// it has no body, and running it only stores those values.
bool isSlotInitialiserOnly(const MethodInfo* method)
{
    return method->hasFlag(MethodInfo::kInitializer) && !method->isNative() && !method->bodyPosition();
}

// The atom entry of an interpreted method with its resolved signature: the
// count checked, the declared arguments coerced, then the engine. The
// standard interpreter is called directly with the signature, so that a
// call reads the method's weakly held signature once.
Atom interpretAtomsWith(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* s)
{
    interp::checkAndCoerceArguments(env, coreOf(env), argc, argv, s);
    // An initialiser first gives its object the declared slot values, as
    // the generic invoker does for compiled ones.
    MethodInfo* method = env->method();
    Traits* declaring = method->declaringTraits();
    if (declaring && method->isInitialiserOf(declaring) && atomIsObject(argv[0]))
        declaring->storeSlotInitialValues(atomPointer<ScriptObject>(argv[0]), env->toplevel());
    if (isSlotInitialiserOnly(method))
        return kUndefinedAtom;
    if (gEngine == Interpreter::instance())
        return Interpreter::run(env, argc, argv, s);
    return gEngine->interpret(env, argc, argv);
}

Atom interpretAtoms(MethodEnv* env, int32_t argc, Atom* argv)
{
    MethodInfo* method = env->method();
    if (!method->isResolved())
        method->resolveSignature(env->toplevel());
    return interpretAtomsWith(env, argc, argv, method->getSignature());
}

// The typed entry of an interpreted method: box the cells by the
// signature, interpret, give the result in its native representation.
Atom interpretFromCells(MethodEnv* env, int32_t argc, uint64_t* cells, const ResolvedSignature* s)
{
    TvmCore* core = coreOf(env);
    const uint64_t count = uint64_t(argc) + 1;
    ArgumentCells area(core->gc(), count, TVM_ARGUMENT_CELLS_STACK(count));
    Atom* argv = reinterpret_cast<Atom*>(area.data());
    const int32_t params = s->paramCount();
    for (int32_t i = 0; i <= argc; ++i)
        argv[i] = i <= params ? boxNative(core, s->paramTraits(i), cells[i]) : Atom(cells[i]);
    return interpretAtoms(env, argc, argv);
}

uintptr_t interpretFromTyped(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    const ResolvedSignature* s = signatureOf(env->method(), env->toplevel());
    const Atom result = interpretFromCells(env, argc, cells, s);
    const Traits* type = s->returnTraits();
    if (type && type->builtinType() == kBuiltinVoid)
        return kUndefinedAtom;
    return uintptr_t(unboxNative(coreOf(env), type, result));
}

double interpretFromTypedDouble(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    const ResolvedSignature* s = signatureOf(env->method(), env->toplevel());
    const uint64_t cell
        = unboxNative(coreOf(env), s->returnTraits(), interpretFromCells(env, argc, cells, s));
    double d;
    static_assert(sizeof d == sizeof cell);
    __builtin_memcpy(&d, &cell, sizeof d);
    return d;
}

// When verification leaves by an exception: tells the writer chain (its
// head, after the verifier's frames are gone) and marks the method.
class VerifyFailureMark {
public:
    VerifyFailureMark(MethodInfo* method, VerifiedCodeWriter& chain)
        : m_method(method)
        , m_chain(chain)
    {
    }
    ~VerifyFailureMark()
    {
        if (!m_method)
            return;
        m_chain.abandon();
        m_method->setFlag(MethodInfo::kVerifyFailed);
    }
    void succeeded() { m_method = nullptr; }

private:
    MethodInfo* m_method;
    VerifiedCodeWriter& m_chain;
};

bool tracesPolicy(const MethodInfo* method)
{
    return method->pool() && method->pool()->core()->isVerbose(kVerboseExecPolicy, method);
}

// Every bytecode method's on-stack-replacement threshold: the setting's,
// when the run mode uses one. Nothing counts loops against it.
void assignOsrThreshold(MethodInfo* method)
{
    TvmCore* core = method->pool() ? method->pool()->core() : nullptr;
    if (!core || method->isNative())
        return;
    const TvmCoreConfig& config = core->config();
    const int32_t threshold = config.runMode == 0 && config.osrEnabled ? config.osrThreshold : 0;
    ExecutionPolicy::setOsrThreshold(method, uint32_t(threshold));
}

} // namespace

// The standard engine is the interpreter until another is installed.
const void* gStandardInterpreterEntry = entryWord(&interpretAtoms);

// --- ExecutionPolicy -----------------------------------------------------------------

void ExecutionPolicy::methodCreated(MethodInfo* method)
{
    assignOsrThreshold(method);
    method->setTypedEntry(nullptr);
    method->setAtomEntry(nullptr);
    if (method->isResolved())
        installFirstCallStubs(method);
}

void ExecutionPolicy::methodEnvCreated(MethodEnv* env)
{
    env->setTypedEntry(&gCopyEntryMark);
}

void ExecutionPolicy::signatureResolved(MethodInfo* method)
{
    // Entries already installed (a method prepared before) stay.
    if (!method->atomEntry())
        installFirstCallStubs(method);
}

void ExecutionPolicy::vtableResolved(VTable* vtable)
{
    // Every bucket empty: built on the first interface call through it.
    for (uint32_t b = 0; b < VTable::kInterfaceBucketCount; ++b)
        vtable->setInterfaceBucket(b, 0);
}

void ExecutionPolicy::notifyPoolPrepared(PoolObject* pool, Toplevel* toplevel, PoolEnv* poolEnv)
{
    const TvmCoreConfig& config = pool->core()->config();
    if (!config.verifyAll && !config.verifyOnly)
        return;
    VerifyAllPass pass(toplevel, poolEnv);
    pass.run(pool);
}

void ExecutionPolicy::setOsrThreshold(MethodInfo* method, uint32_t threshold)
{
    method->setOsrThreshold(threshold);
    if (tracesPolicy(method)) {
        TextWriter& out = method->pool()->core()->console();
        out.writeCString("execpolicy OSR=")
            .writeUint(threshold)
            .writeCString(" (")
            .writeInt(method->methodId());
        out.writeCString(") ").writeString(method->getMethodName()).writeChar('\n');
    }
}

Atom ExecutionPolicy::invoke(MethodEnv* env, int32_t argc, Atom* argv)
{
    return callAtoms(env, argc, argv);
}

Atom ExecutionPolicy::apply(MethodEnv* env, Atom receiver, const Atom* elements, int64_t count)
{
    if (count < 0 || count > INT32_MAX - 1)
        VHgc::abortTooLargeAllocation();
    const int32_t argc = int32_t(count);
    if (argc == 0) {
        Atom only = receiver;
        return callAtoms(env, 0, &only);
    }
    MethodInfo* method = preparedMethod(env);
    if (method->isNative())
        return unboxAndCall(env, receiver, argc, [elements](int32_t i) { return elements[i - 1]; });
    const uint64_t cells = uint64_t(argc) + 1;
    ArgumentCells area(coreOf(env)->gc(), cells, TVM_ARGUMENT_CELLS_STACK(cells));
    Atom* argv = reinterpret_cast<Atom*>(area.data());
    argv[0] = receiver;
    for (int32_t i = 0; i < argc; ++i)
        argv[i + 1] = elements[i];
    return callAtoms(env, argc, argv);
}

void ExecutionPolicy::verifyMethod(MethodInfo* method, Toplevel* toplevel, PoolEnv* poolEnv)
{
    const ResolvedSignature* s = signatureOf(method, toplevel);
    const bool number = isNumberType(s->returnTraits());
    if (method->isNative()) {
        void* typed = nullptr;
        if (method->isCompiled())
            typed = number ? entryWord(&invokeCompiledNumber) : entryWord(&invokeCompiled);
        else if (method->nativeThunk() && method->pool() && method->pool()->core()->debugger())
            typed = number ? entryWord(&nativeDebugWrapperDouble) : entryWord(&nativeDebugWrapper);
        else if (NativeThunk thunk = method->nativeThunk())
            typed = entryWord(thunk);
        // A native mark without an implementation (accepted only where
        // nothing runs) has nothing to call.
        if (!typed)
            raiseNotRunnable(method, toplevel);
        method->setTypedEntry(typed);
        // A compiled body's atom entry makes the typed entry's steps itself.
        method->setAtomEntry(
            method->isCompiled() ? entryWord(&invokeCompiledFromAtoms) : entryWord(&invokeNativeFromAtoms));
        return;
    }
    // A slot initialiser has no body to verify; its entries store the values.
    if (!isSlotInitialiserOnly(method)) {
        VerifiedCodeWriter base;
        VerifyAllPass* pass = VerifyAllPass::active();
        VerifyAllRecorder recorder(&base, pass);
        VerifiedCodeWriter& chain = pass ? static_cast<VerifiedCodeWriter&>(recorder) : base;
        VerifyFailureMark mark(method, chain);
        gEngine->verify(method, toplevel, poolEnv, chain);
        mark.succeeded();
        if (tracesPolicy(method)) {
            TextWriter& out = method->pool()->core()->console();
            out.writeCString("execpolicy interp ").writeString(method->getMethodName()).writeChar('\n');
        }
    }
    method->setTypedEntry(number ? entryWord(&interpretFromTypedDouble) : entryWord(&interpretFromTyped));
    method->setAtomEntry(entryWord(&interpretAtoms));
    method->setFlag(MethodInfo::kInterpreterEntries);
}

BytecodeEngine* ExecutionPolicy::installBytecodeEngine(BytecodeEngine* engine)
{
    BytecodeEngine* previous = gEngine;
    gEngine = engine ? engine : BytecodeEngine::standard();
    gStandardInterpreterEntry
        = gEngine == Interpreter::instance() ? entryWord(&interpretAtoms) : &gNoEntryMark;
    return previous;
}

void* ExecutionPolicy::copyEntryOnFirstCallMark()
{
    return &gCopyEntryMark;
}

// --- Calls through an environment ------------------------------------------------------

namespace {
void* typedEntryOf(MethodEnv* env)
{
    void* entry = env->typedEntry();
    if (entry == &gCopyEntryMark || !entry) {
        entry = preparedMethod(env)->typedEntry();
        env->setTypedEntry(entry);
    }
    return entry;
}
} // namespace

uintptr_t callTyped(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    return reinterpret_cast<NativeThunk>(typedEntryOf(env))(env, argc, cells);
}

double callTypedNumber(MethodEnv* env, int32_t argc, uint64_t* cells)
{
    return reinterpret_cast<NativeNumberThunk>(typedEntryOf(env))(env, argc, cells);
}

Atom callAtoms(MethodEnv* env, int32_t argc, Atom* argv)
{
    return reinterpret_cast<AtomEntry>(preparedMethod(env)->atomEntry())(env, argc, argv);
}

Atom callAtomsWithReceiver(MethodEnv* env, Atom receiver, int32_t argc, const Atom* args)
{
    void* entry = preparedMethod(env)->atomEntry();
    // Compiled and native entries take the receiver apart already.
    if (entry == entryWord(&invokeCompiledFromAtoms))
        return invokeCompiledWithReceiver(env, receiver, argc, args);
    if (entry == entryWord(&invokeNativeFromAtoms))
        return unboxAndCall(env, receiver, argc, [args](int32_t i) { return args[i]; });
    // Every other entry reads one vector, which it may change (an
    // interpreted callee coerces its arguments there).
    const uint64_t count = uint64_t(argc) + 1;
    ArgumentCells area(coreOf(env)->gc(), count, TVM_ARGUMENT_CELLS_STACK(count));
    Atom* argv = reinterpret_cast<Atom*>(area.data());
    argv[0] = receiver;
    for (int32_t i = 1; i <= argc; ++i)
        argv[i] = args[i];
    return reinterpret_cast<AtomEntry>(entry)(env, argc, argv);
}

bool callsThroughPolicy(MethodEnv* env)
{
    ExecutionManager* manager = ExecutionManager::forObject(env);
    return typeid(*manager) == typeid(ExecutionPolicy);
}

Atom callAtomsWithSignature(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* s)
{
    void* entry = preparedMethod(env)->atomEntry();
    if (entry == entryWord(&interpretAtoms))
        return interpretAtomsWith(env, argc, argv, s);
    return reinterpret_cast<AtomEntry>(entry)(env, argc, argv);
}

bool initialisesItsObject(MethodInfo* method)
{
    Traits* declaring = method->declaringTraits();
    return (declaring && method->isInitialiserOf(declaring)) || isSlotInitialiserOnly(method);
}

Atom callPlainWithSignature(MethodEnv* env, int32_t argc, Atom* argv, const ResolvedSignature* s)
{
    return interp::callPlain(env, coreOf(env), argc, argv, s);
}

bool entersStandardInterpreter(const MethodEnv* env)
{
    return entersStandardInterpreter(env->method()->atomEntry());
}

// --- The Toplevel's call path -------------------------------------------------------------

namespace {
class VTableCallPath final : public MethodCallPath {
public:
    Atom callMethod(VTable* vtable, uint32_t methodId, int32_t argc, Atom* argv) override
    {
        MethodEnv* env = vtable->methodEnv(methodId);
        if (!env)
            raiseScriptError(vtable->toplevel(), ScriptErrorClass::VerifyError, 1107);
        return callAtoms(env, argc, argv);
    }
    Atom makeMethodClosure(VTable* vtable, uint32_t methodId, Atom receiver) override
    {
        MethodEnv* env = vtable->methodEnv(methodId);
        if (!env)
            raiseScriptError(vtable->toplevel(), ScriptErrorClass::VerifyError, 1107);
        return ObjectCreators::current()->makeMethodClosure(env, receiver);
    }
};
VTableCallPath gCallPath;
} // namespace

MethodCallPath* vtableMethodCallPath()
{
    return &gCallPath;
}

} // namespace tvmplus
