// runtime/vm/exec/VerifierNameRules.cpp: the rules of name lookup, property
// access and calls, with the bindings they find at verification time.
#include "runtime/vm/core/Binding.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/CompatibilityFlags.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/PoolEnv.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"
#include "runtime/vm/exec/VerifiedCodeWriter.h"
#include "runtime/vm/exec/VerifierRules.h"

namespace tvmplus {

namespace {

// Only names that pass this test are looked up in the scopes by findProperty or accepted by
// findDefinition. The name must be fully known from the code: no part taken from the stack, not an
// attribute, and neither its name nor its namespace a wildcard.
bool isPlainName(const Multiname* name)
{
    return !name->isRuntimeName() && !name->isRuntimeNamespace() && !name->isAttribute() && name->name()
        && !name->isAnyNamespace();
}

// Whether the name's namespaces include the unnamed public one.
bool hasPublicNamespace(const Multiname* name)
{
    // Entries may be null, as may a namespace's uri, so both are tested before the length is read.
    for (uint32_t i = 0; i < name->namespaceCount(); ++i) {
        const Namespace* ns = name->namespaceAt(i);
        if (ns && ns->kind() == Namespace::kPublic && ns->uri() && ns->uri()->length() == 0)
            return true;
    }
    return false;
}

// Resolves the type, with its bases, on first use. Several callers ignore the result and call this
// only so that the getBinding or bindingType that follows works on a resolved type.
TraitsBindings* bindingsOf(Traits* t, Toplevel* toplevel)
{
    if (!t->isResolved())
        t->resolveWithBases(toplevel);
    return t->getTraitsBindings();
}

} // namespace

// --- Multiname operands ---------------------------------------------------------------------

int32_t VerifierRules::runtimeParts(const Multiname* name, int32_t aboveCount)
{
    // Run-time parts lie below the instruction's other operands: the
    // namespace, then the name.
    const int32_t parts = (name->isRuntimeName() ? 1 : 0) + (name->isRuntimeNamespace() ? 1 : 0);
    // The sum is made in 64 bits, so a large operand count cannot wrap before the stack check.
    // Passing this check is what allows the entries below to be read by depth.
    checkStack(int64_t(aboveCount) + parts, 0);
    // Depth counts from the top of the stack, starting at 1. With two arguments above and both
    // parts present, the name is at depth 3, the namespace at depth 4, and 2 is returned, which
    // puts the receiver at depth 5.
    int32_t depth = aboveCount + 1;
    if (name->isRuntimeName()) {
        // A run-time name combined with a namespace set may have any type here, such as a numeric
        // index; with a single namespace it must be exactly a String.
        if (!name->isNamespaceSet())
            requireExactType(builtin(kBuiltinString), depth);
        ++depth;
    }
    if (name->isRuntimeNamespace())
        requireExactType(builtin(kBuiltinNamespace), depth);
    return parts;
}

// Used by the super, call and construct rules, which accept no attribute names. It runs before any
// stack entry is examined, so the error raised is 1078 whatever the stack holds.
void VerifierRules::refuseAttribute(const DecodedInstruction& ins, const Multiname* name)
{
    if (name->isAttribute())
        m_v.fail(1078, std::to_string(ins.opcode), multinameForError(*name));
}

// --- Name lookup -------------------------------------------------------------------------------

bool VerifierRules::findInScopes(const DecodedInstruction& ins, const Multiname* name, uint8_t opcode)
{
    FrameState& st = s();
    Toplevel* toplevel = m_v.m_toplevel;
    // Null when the method has no captured scopes; that decides below both where the local search
    // stops and how the global object is fetched.
    const ScopeTraitsChain* outer = declaringScope();
    // Local scopes, innermost first (entry 0 is the global only when the
    // method has no outer scopes of its own).
    const int32_t bottom = outer ? 0 : 1;
    for (int32_t i = st.scopeCount - 1; i >= bottom; --i) {
        const FrameEntry e = st.scopeEntry(i);
        // The binding is tested before the with flag, so a with object whose type declares the
        // name still binds early. An entry of unknown type, or one without a binding, is passed
        // over and the search moves outwards.
        if (e.type && toplevel->getBinding(e.type, name)) {
            w().emitOpWithOperand(&st, ins.pc, OP_getscopeobject, uint32_t(i), e.type);
            push(e.type, e.nonNull);
            return true;
        }
        // A with object may hold the name as a dynamic property that its type does not show.
        // Nothing further out can be chosen now, so false sends findProperty to the run-time
        // lookup. Nothing has been emitted or pushed at this point.
        if (e.withScope)
            return false;
    }
    if (outer) {
        // The captured scopes are searched from the innermost out, stopping before entry 0. That
        // entry is the global object, which the script lookup further down deals with.
        for (int32_t i = int32_t(outer->size()) - 1; i >= 1; --i) {
            Traits* t = outer->entryTraits(uint32_t(i));
            if (t && toplevel->getBinding(t, name)) {
                w().emitOpWithOperand(&st, ins.pc, OP_getouterscope, uint32_t(i), t);
                push(t, true);
                return true;
            }
            if (outer->isWithScope(uint32_t(i)))
                return false;
        }
    }
    // The script that defines the name.
    MethodInfo* script = DefinitionLookup::findScriptInPoolByMultiname(m_v.m_pool, *name);
    // Several candidates leave the choice to run time, through the same fallback as for a with
    // scope.
    if (DefinitionLookup::isAmbiguous(script))
        return false;
    if (script) {
        Traits* scriptType = script->declaringTraits();
        if (!scriptType)
            m_v.fail(1107);
        // When the method being verified is itself the script found, its global object is already
        // in scope and is read from there: outer entry 0 if there are captured scopes, otherwise
        // the global scope. Any other script is reached through finddef, which takes the multiname
        // index.
        if (script == m_v.m_method) {
            if (outer)
                w().emitOpWithOperand(&st, ins.pc, OP_getouterscope, 0, scriptType);
            else
                w().emitOp(&st, ins.pc, OP_getglobalscope, scriptType);
        } else {
            w().emitOpWithOperand(&st, ins.pc, OP_finddef, ins.operand1, scriptType);
        }
        push(scriptType, true);
        return true;
    }
    // No scope binds the name, no with scope intervenes and no script in the pool defines it, so
    // only the global object remains to be asked at run time. The strict and non-strict lookups
    // keep separate opcodes, and the result is known only to be a non-null Object.
    Traits* object = builtin(kBuiltinObject);
    w().emitOpWithOperand(&st, ins.pc,
        opcode == OP_findproperty ? OP_findpropglobal : OP_findpropglobalstrict, ins.operand1, object);
    push(object, true);
    return true;
}

// Shared by findpropstrict, findproperty and getlex. It leaves exactly one new entry, the object
// found, in place of any run-time name parts; getlex then goes on to read the property from that
// object.
void VerifierRules::findProperty(const DecodedInstruction& ins, uint8_t opcode)
{
    const Multiname* name = multinameAt(ins.operand1);
    // With neither captured nor local scopes there is nothing to search, which is a verification
    // error rather than a late lookup.
    if (!declaringScope() && s().scopeCount == 0)
        m_v.fail(1013);
    // getlex has to find and then read with the same name. Parts taken from the stack would be
    // consumed by the find and be gone for the read, so such names are refused.
    if (opcode == OP_getlex && (name->isRuntimeName() || name->isRuntimeNamespace()))
        m_v.fail(1078, std::to_string(opcode), multinameForError(*name));
    const int32_t rt = runtimeParts(name, 0);
    checkStack(rt, 1);
    // The find half of getlex is issued as findpropstrict, so writers see a find followed by a
    // read instead of getlex itself.
    const uint8_t lookup = opcode == OP_getlex ? uint8_t(OP_findpropstrict) : opcode;
    if (!isPlainName(name) || !findInScopes(ins, name, lookup)) {
        pop(rt);
        Traits* object = builtin(kBuiltinObject);
        w().emitOpWithOperand(&s(), ins.pc, lookup, ins.operand1, object);
        push(object, true);
    }
    // The object pushed above is now on top of the stack, just where getProperty expects it, since
    // the name has no run-time parts.
    if (opcode == OP_getlex)
        getProperty(ins, ins.operand1, name);
}

void VerifierRules::findDefinition(const DecodedInstruction& ins)
{
    const Multiname* name = multinameAt(ins.operand1);
    if (!isPlainName(name))
        m_v.fail(1078, std::to_string(ins.opcode), multinameForError(*name));
    checkStack(0, 1);
    MethodInfo* script = DefinitionLookup::findScriptInPoolByMultiname(m_v.m_pool, *name);
    // With no script, or several, the result is typed as plain Object. Error 1107 below is for a
    // script that was found but has no declaring type.
    Traits* type = script && !DefinitionLookup::isAmbiguous(script) ? script->declaringTraits()
                                                                    : core()->objectTraits();
    if (!type)
        m_v.fail(1107);
    w().emitOpWithOperand(&s(), ins.pc, ins.opcode, ins.operand1, type);
    push(type, true);
}

// --- Properties ------------------------------------------------------------------------------------

// The compatibility bit under which an element read of an instantiated
// object vector has the vector's element type.
constexpr uint32_t kCompatTypedObjectVectorElement = uint32_t(1) << 18;

// Finds the element type for an indexed access that has no declared binding, or returns null if
// nothing is known. The index is the run-time name, at depth 1 for a read and at depth 2 for a
// write, where the value lies above it. It must already be numeric, and the name must include the
// public namespace.
Traits* VerifierRules::typedVectorElement(const Traits* objectType, const Multiname* name, int32_t indexDepth)
{
    if (!objectType || !name->isRuntimeName() || name->isAttribute() || !hasPublicNamespace(name)
        || !isNumeric(stackEntry(indexDepth).type))
        return nullptr;
    switch (objectType->builtinType()) {
    case kBuiltinVectorInt:
        return builtin(kBuiltinInt);
    case kBuiltinVectorUint:
        return builtin(kBuiltinUint);
    case kBuiltinVectorDouble:
        return builtin(kBuiltinNumber);
    default:
        break;
    }
    // An instantiated object vector gives its element type only to code
    // whose compatibility asks for it: older content reads `*`.
    const Traits* base = objectType->base();
    // The type must be an instantiation whose base is the object vector; null from any of the
    // conditions here leaves the element untyped.
    if (!objectType->typeParameter() || !base || base->builtinType() != kBuiltinVectorAny)
        return nullptr;
    const CodeContext* context = m_v.m_poolEnv ? m_v.m_poolEnv->codeContext() : nullptr;
    const CompatibilityFlags* flags = context ? context->compatibilityFlags() : nullptr;
    // A missing environment, context or flag set counts as the flag being off.
    return flags && flags->has(kCompatTypedObjectVectorElement) ? objectType->typeParameter() : nullptr;
}

// Reads a property by the best binding known: a slot becomes getslot, a getter or an unbound name
// stays getproperty with a result type where one is known. The name index is passed separately
// because getlex also comes here with its own operand.
void VerifierRules::getProperty(const DecodedInstruction& ins, uint32_t nameIndex, const Multiname* name)
{
    const int32_t rt = runtimeParts(name, 0);
    const int32_t n = 1 + rt;
    checkStack(n, 1);
    Toplevel* toplevel = m_v.m_toplevel;
    // The object lies below the run-time parts. With both present n is 3, so the object is third
    // from the top; the same n is popped after the instruction is issued.
    const int32_t objectIndex = stackIndex(n);
    Traits* objectType = s().entries[objectIndex].type;
    Binding b = kBindingNone;
    Traits* t = nullptr;
    if (objectType) {
        bindingsOf(objectType, toplevel);
        b = toplevel->getBinding(objectType, name);
        t = b ? objectType->bindingType(b) : nullptr;
    }
    // The check is issued before the read on each path, so writers see it ahead of the instruction
    // that touches the object.
    nullCheck(objectIndex);
    FrameState& st = s();
    if (isSlotBinding(b)) {
        const bool knownClass = objectType->pool() == core()->builtinPool() && name->name()
            && (textOf(name->name()) == "Math" || textOf(name->name()) == "Number");
        w().emitOpWithOperand(&st, ins.pc, OP_getslot, bindingId(b), t);
        pop(n);
        // A slot value normally may be null unless its type is a value type. The builtin pool's
        // Math and Number slots are the exceptions and are pushed as non-null.
        push(t, knownClass || isValueType(t));
        return;
    }
    if (hasGetter(b)) {
        TraitsBindings* bindings = bindingsOf(objectType, toplevel);
        // A getter takes no arguments, so this checks that it requires none and coerces only the
        // receiver.
        if (MethodInfo* getter = bindings->method(getterMethodId(b)))
            coerceArguments(getter, 0);
    } else if (!b) {
        if (Traits* element = typedVectorElement(objectType, name, 1))
            t = element;
    }
    w().emitOpWithTwoOperands(&st, ins.pc, OP_getproperty, nameIndex, uint32_t(n), t);
    pop(n);
    pushValue(t);
}

// Writes a property through a setter, directly into a slot, or by name at run time, in that order
// of choice. The stack holds the object, then any run-time parts, then the value on top; all of
// them are popped at the end on each path.
void VerifierRules::setProperty(const DecodedInstruction& ins)
{
    const Multiname* name = multinameAt(ins.operand1);
    const int32_t rt = runtimeParts(name, 1);
    checkStack(2 + rt, 0);
    Toplevel* toplevel = m_v.m_toplevel;
    const int32_t objectIndex = stackIndex(2 + rt);
    Traits* objectType = s().entries[objectIndex].type;
    Binding b = kBindingNone;
    Traits* declarer = nullptr;
    TraitsBindings* bindings = nullptr;
    if (objectType) {
        bindings = bindingsOf(objectType, toplevel);
        // The declarer is wanted only for initproperty, where it decides whether a const may be
        // written. For setproperty it stays null.
        b = ins.opcode == OP_initproperty ? toplevel->getBindingAndDeclarer(objectType, name, &declarer)
                                          : toplevel->getBinding(objectType, name);
    }
    nullCheck(objectIndex);
    FrameState& st = s();
    const uint32_t n = uint32_t(1 + rt);
    if (hasSetter(b)) {
        MethodInfo* setter = bindings->method(setterMethodId(b));
        Traits* result = nullptr;
        if (setter) {
            coerceArguments(setter, 1);
            result = setter->getSignature()->returnTraits();
        }
        // The count n covers the object and the name parts but not the value. For an ordinary name
        // it is 1, although two entries are popped.
        w().emitOpWithTwoOperands(&st, ins.pc, ins.opcode, ins.operand1, n, result);
    } else if (bindingKind(b) == kBindVar
        || (bindingKind(b) == kBindConst && ins.opcode == OP_initproperty && declarer
            && declarer->init() == m_v.m_method)) {
        Traits* slotType = bindings->slotType(bindingId(b));
        coerce(stackIndex(1), slotType);
        // The second operand here is the absolute frame index of the object, not a count as in the
        // two other branches. The value was coerced first, so the slot receives its declared type.
        w().emitOpWithTwoOperands(&st, ins.pc, OP_setslot, bindingId(b), uint32_t(objectIndex), slotType);
    } else {
        if (!b) {
            // With no binding, an indexed write to a vector of known element type still has its
            // value coerced. The index is at depth 2, beneath the value.
            if (Traits* element = typedVectorElement(objectType, name, 2))
                coerce(stackIndex(1), element);
        }
        w().emitOpWithTwoOperands(
            &st, ins.pc, ins.opcode, ins.operand1, n, objectType && b ? objectType->bindingType(b) : nullptr);
    }
    pop(2 + rt);
}

// Gives the base of the type that declares the method being verified, and fails with 1035 if there
// is none. Callers may therefore use the result without a null test.
Traits* VerifierRules::superType()
{
    Traits* declaring = m_v.m_method->declaringTraits();
    Traits* base = declaring ? declaring->base() : nullptr;
    if (!base)
        m_v.fail(1035, methodName(m_v.m_method));
    return base;
}

void VerifierRules::superAccess(const DecodedInstruction& ins)
{
    const Multiname* name = multinameAt(ins.operand1);
    refuseAttribute(ins, name);
    const bool get = ins.opcode == OP_getsuper;
    const int32_t rt = runtimeParts(name, get ? 0 : 1);
    // n counts the object and its name parts, as for ordinary properties. For setsuper the value
    // lies above them, so with a plain name n is 1 and the object is at depth 2.
    const int32_t n = 1 + rt;
    checkStack(get ? n : n + 1, get ? 1 : 0);
    Traits* base = superType();
    const int32_t objectIndex = stackIndex(get ? n : n + 1);
    // The object must be an instance of the base, because the property is looked up on the base
    // type and not on the object's own.
    coerce(objectIndex, base);
    nullCheck(objectIndex);
    w().emitOpWithTwoOperands(&s(), ins.pc, ins.opcode, ins.operand1, uint32_t(n), base);
    if (get) {
        bindingsOf(base, m_v.m_toplevel);
        const Binding b = m_v.m_toplevel->getBinding(base, name);
        Traits* t = b ? base->bindingType(b) : nullptr;
        pop(n);
        pushValue(t);
    } else {
        pop(n + 1);
    }
}

// Checks a slot number taken from the code and returns the slot's type. Numbers start at 1 here,
// while the bindings count from 0.
Traits* VerifierRules::slotTypeChecked(Traits* objectType, uint32_t slotId)
{
    // Slot numbers in code mean the declared ids, which hold only for a type
    // of this pool whose every level with slots comes from this pool.
    bool honoured = objectType && objectType->pool() == m_v.m_pool;
    TraitsBindings* bindings = honoured ? bindingsOf(objectType, m_v.m_toplevel) : nullptr;
    // One level with slots from another pool is enough to refuse the whole type. A class of this
    // pool that extends a class with slots from another pool thus fails with 1051, even for the
    // slots it declares itself.
    for (TraitsBindings* level = bindings; honoured && level; level = level->base())
        if (level->slotCount() && level->owner()->pool() != m_v.m_pool)
            honoured = false;
    if (!honoured || !bindings)
        m_v.fail(1051, typeName(objectType));
    // With a slot count of 3, ids 1 to 3 pass and become 0 to 2; 0 and 4 fail with 1026.
    if (slotId == 0 || slotId - 1 >= bindings->slotCount())
        m_v.fail(1026, std::to_string(slotId), std::to_string(bindings->slotCount()), typeName(objectType));
    return bindings->slotType(slotId - 1);
}

void VerifierRules::slotAccess(const DecodedInstruction& ins)
{
    const bool get = ins.opcode == OP_getslot;
    checkStack(get ? 1 : 2, get ? 1 : 0);
    const int32_t objectIndex = stackIndex(get ? 1 : 2);
    Traits* slotType = slotTypeChecked(s().entries[objectIndex].type, ins.operand1);
    nullCheck(objectIndex);
    if (get) {
        // Writers receive the zero-based slot: operand 3 in the code arrives as 2, the same
        // numbering that getProperty uses when it binds a slot early.
        w().emitOpWithOperand(&s(), ins.pc, ins.opcode, ins.operand1 - 1, slotType);
        pop(1);
        pushValue(slotType);
    } else {
        // Coercion comes before the emit so that setslot sees a value already of the slot's type.
        coerce(stackIndex(1), slotType);
        w().emitOpWithOperand(&s(), ins.pc, ins.opcode, ins.operand1 - 1, slotType);
        pop(2);
    }
}

// The global object is the outermost scope: entry 0 of the captured chain if there is one,
// otherwise the first local scope. With neither, the caller's error number is raised. The type
// returned may be null, which slotTypeChecked refuses.
Traits* VerifierRules::globalType(int32_t missingError)
{
    if (const ScopeTraitsChain* outer = declaringScope())
        return outer->entryTraits(0);
    if (s().scopeCount == 0)
        m_v.fail(missingError);
    return s().scopeEntry(0).type;
}

void VerifierRules::globalSlotAccess(const DecodedInstruction& ins)
{
    const bool get = ins.opcode == OP_getglobalslot;
    checkStack(get ? 0 : 1, get ? 1 : 0);
    Traits* slotType = slotTypeChecked(globalType(1114), ins.operand1);
    if (get) {
        w().emitOpWithOperand(&s(), ins.pc, ins.opcode, ins.operand1 - 1, slotType);
        pushValue(slotType);
    } else {
        coerce(stackIndex(1), slotType);
        w().emitOpWithOperand(&s(), ins.pc, ins.opcode, ins.operand1 - 1, slotType);
        pop(1);
    }
}

// --- Calls ------------------------------------------------------------------------------------

void VerifierRules::coerceArguments(MethodInfo* method, uint32_t argc)
{
    // The signature cannot be read until it is resolved, and the method may belong to a type whose
    // methods have not been used yet.
    if (!method->isResolved())
        method->resolveSignature(m_v.m_toplevel);
    const ResolvedSignature* sig = method->getSignature();
    const int64_t required = sig->requiredParamCount();
    const int64_t params = sig->paramCount();
    // An argument count the method cannot take is a verification error here. earlyCall makes the
    // same test first, so that a property call with a wrong count is left to run time instead.
    if (argc < required || (argc > params && !sig->acceptsExtraArguments()))
        m_v.fail(1063, methodName(method), std::to_string(required), std::to_string(argc));
    // Argument i is at depth argc - i + 1: of three arguments, the third is at depth 1 and the
    // first at depth 3. Arguments beyond the declared parameters are coerced to the null type,
    // meaning no particular type.
    for (int64_t i = argc; i >= 1; --i)
        coerce(stackIndex(int32_t(argc - i + 1)), i <= params ? sig->paramTraits(int32_t(i)) : nullptr);
    // Parameter 0 is the receiver, which lies just below the arguments.
    coerce(stackIndex(int32_t(argc) + 1), sig->paramTraits(0));
}

// Looks for the integer-typed form of a call to Math or String. The two outputs are written only
// when everything has matched, so on false the caller's method and dispatch id are unchanged.
bool VerifierRules::integerForm(const DecodedInstruction& ins, Traits* receiverType, const Multiname* name,
    MethodInfo** method, uint32_t* dispatchId)
{
    // Math's functions with numeric arguments, and String's methods with
    // arguments typed exactly as the "_" form's parameters, have private
    // integer-typed natives named "_" + name that skip the conversions.
    Traits* instance = receiverType->instanceTraits();
    // Math's functions belong to the class object, so the test looks at the instance type behind
    // the receiver's type; for String the receiver is itself the string.
    const bool onMath = instance && instance->builtinType() == kBuiltinMath;
    const bool onString = receiverType->builtinType() == kBuiltinString;
    if ((!onMath && !onString) || !name || !name->name())
        return false;
    const uint32_t argc = ins.operand2;
    if (onMath) {
        for (uint32_t i = 1; i <= argc; ++i) {
            const Traits* t = s().entries[stackIndex(int32_t(i))].type;
            if (!isNumeric(t))
                return false;
        }
    }
    String* underscoreName = core()->internString(core()->concatStrings(
        core()->constant(ConstantString::underscore), const_cast<String*>(name->name())));
    TraitsBindings* bindings = bindingsOf(receiverType, m_v.m_toplevel);
    const Binding b = bindings->findBindingByName(underscoreName);
    if (bindingKind(b) != kBindMethod)
        return false;
    MethodInfo* form = bindingId(b) < bindings->methodCount() ? bindings->method(bindingId(b)) : nullptr;
    if (!form)
        return false;
    if (!form->isResolved())
        form->resolveSignature(m_v.m_toplevel);
    const ResolvedSignature* sig = form->getSignature();
    // The private form may take fewer parameters than the public one, so the count is tested
    // against its own signature.
    if (argc < uint32_t(sig->requiredParamCount()) || argc > uint32_t(sig->paramCount()))
        return false;
    if (onString) {
        for (uint32_t i = 1; i <= argc; ++i) {
            // Argument i sits argc - i + 1 entries from the top.
            if (s().entries[stackIndex(int32_t(argc - i + 1))].type != sig->paramTraits(int32_t(i)))
                return false;
        }
    }
    *method = form;
    *dispatchId = bindingId(b);
    return true;
}

// Binds a call to a known method. False is returned before anything is coerced or emitted, so
// callProperty can still issue the call by name.
bool VerifierRules::earlyCall(
    const DecodedInstruction& ins, Traits* receiverType, uint32_t dispatchId, const Multiname* name)
{
    TraitsBindings* bindings = bindingsOf(receiverType, m_v.m_toplevel);
    MethodInfo* method = dispatchId < bindings->methodCount() ? bindings->method(dispatchId) : nullptr;
    if (!method)
        return false;
    // The result can be ignored: both variables either still describe the ordinary method or have
    // been switched together to the integer form.
    integerForm(ins, receiverType, name, &method, &dispatchId);
    if (!method->isResolved())
        method->resolveSignature(m_v.m_toplevel);
    const ResolvedSignature* sig = method->getSignature();
    const uint32_t argc = ins.operand2;
    if (argc < uint32_t(sig->requiredParamCount())
        || (argc > uint32_t(sig->paramCount()) && !sig->acceptsExtraArguments()))
        return false;
    coerceArguments(method, argc);
    Traits* result = sig->returnTraits();
    FrameState& st = s();
    // A dispatch id found on an interface is not used for the call, since the implementing object
    // has its own layout. The instruction keeps its opcode and passes the method with id 0; for
    // other types it becomes callmethod.
    if (receiverType->isInterface())
        w().emitMethodCall(&st, ins.pc, ins.opcode, method, 0, argc, result);
    else
        w().emitMethodCall(&st, ins.pc, OP_callmethod, method, dispatchId, argc, result);
    // The bound call leaves a result even when the code discards it, so an explicit pop is issued.
    // The frame itself is updated only afterwards, once the receiver and arguments are popped.
    if (ins.opcode == OP_callpropvoid)
        w().emitOp(&st, ins.pc, OP_pop, nullptr);
    pop(int64_t(argc) + 1);
    if (ins.opcode != OP_callpropvoid)
        pushValue(result);
    return true;
}

bool VerifierRules::callAsConversion(const DecodedInstruction& ins, Traits* slotType)
{
    // A call of the int, uint, Number, Boolean or String class with one
    // argument is its conversion; a call of a class without a native class
    // of its own is a coercion to its instances.
    Traits* instance = slotType ? slotType->instanceTraits() : nullptr;
    // Only a one-argument call of a class whose instance type is known can be a conversion;
    // anything else stays an ordinary call.
    if (ins.operand2 != 1 || !instance)
        return false;
    uint32_t conversion;
    bool notNull = true;
    switch (instance->builtinType()) {
    case kBuiltinInt:
        conversion = OP_convert_i;
        break;
    case kBuiltinUint:
        conversion = OP_convert_u;
        break;
    case kBuiltinNumber:
        conversion = OP_convert_d;
        break;
    case kBuiltinBoolean:
        conversion = OP_convert_b;
        break;
    case kBuiltinString:
        conversion = OP_convert_s;
        break;
    default: {
        Traits* classClass = core()->classTraits();
        if (slotType->hasFlag(Traits::kNativeClass) || !classClass || !slotType->isSubtype(classClass))
            return false;
        conversion = OP_coerce;
        // Unlike the five conversions above, a coercion lets null through, so the result is known
        // to be non-null only if the argument was.
        notNull = s().entries[stackIndex(1)].nonNull;
        break;
    }
    }
    FrameState& st = s();
    w().emitOp(&st, ins.pc, conversion, instance);
    if (ins.opcode == OP_callpropvoid) {
        // The conversion replaces the argument on top and the class object still lies beneath it,
        // so two pops are needed to discard both.
        w().emitOp(&st, ins.pc, OP_pop, nullptr);
        w().emitOp(&st, ins.pc, OP_pop, nullptr);
        pop(2);
    } else {
        // Keeps the converted value and removes the class object under it, leaving one entry where
        // there were two.
        w().emitDropUnderTop(&st, ins.pc, 1);
        pop(2);
        push(instance, notNull);
    }
    return true;
}

void VerifierRules::callProperty(const DecodedInstruction& ins)
{
    const Multiname* name = multinameAt(ins.operand1);
    refuseAttribute(ins, name);
    const uint32_t argc = ins.operand2;
    const int32_t rt = runtimeParts(name, int32_t(argc));
    checkStack(int64_t(argc) + 1 + rt, 1);
    const int32_t receiverIndex = stackIndex(int32_t(argc) + 1 + rt);
    Traits* receiverType = s().entries[receiverIndex].type;
    Binding b = kBindingNone;
    if (receiverType) {
        bindingsOf(receiverType, m_v.m_toplevel);
        b = m_v.m_toplevel->getBinding(receiverType, name);
    }
    nullCheck(receiverIndex);
    // The bindings are tried from most to least specific: a method call, then a class held in a
    // slot and called as a conversion, then the call by name. A failed attempt emits nothing, so
    // the next one starts from the same frame.
    if (bindingKind(b) == kBindMethod && earlyCall(ins, receiverType, bindingId(b), name))
        return;
    if (isSlotBinding(b) && callAsConversion(ins, receiverType->bindingType(b)))
        return;
    w().emitOpWithTwoOperands(&s(), ins.pc, ins.opcode, ins.operand1, argc, nullptr);
    pop(int64_t(argc) + 1 + rt);
    if (ins.opcode != OP_callpropvoid)
        push(nullptr, false);
}

void VerifierRules::callSuper(const DecodedInstruction& ins)
{
    const Multiname* name = multinameAt(ins.operand1);
    refuseAttribute(ins, name);
    const uint32_t argc = ins.operand2;
    const int32_t rt = runtimeParts(name, int32_t(argc));
    checkStack(int64_t(argc) + 1 + rt, 1);
    Traits* base = superType();
    const int32_t receiverIndex = stackIndex(int32_t(argc) + 1 + rt);
    coerce(receiverIndex, base);
    TraitsBindings* bindings = bindingsOf(base, m_v.m_toplevel);
    const Binding b = m_v.m_toplevel->getBinding(base, name);
    Traits* result = nullptr;
    if (bindingKind(b) == kBindMethod) {
        MethodInfo* method
            = bindingId(b) < bindings->methodCount() ? bindings->method(bindingId(b)) : nullptr;
        if (!method)
            m_v.fail(1107);
        if (!method->isResolved())
            method->resolveSignature(m_v.m_toplevel);
        // The method is resolved only for its return type. The arguments are not coerced here, and
        // the call is issued by name together with the base type.
        result = method->getSignature()->returnTraits();
    }
    nullCheck(receiverIndex);
    w().emitOpWithTwoOperands(&s(), ins.pc, ins.opcode, ins.operand1, argc, base);
    pop(int64_t(argc) + 1 + rt);
    if (ins.opcode == OP_callsuper)
        pushValue(result);
}

void VerifierRules::callStatic(const DecodedInstruction& ins)
{
    const uint32_t index = ins.operand1;
    const uint32_t argc = ins.operand2;
    // The index is checked against the pool before methodAt uses it, and the method must already
    // have an environment in this pool.
    if (index >= m_v.m_pool->methodCount() || !m_v.m_poolEnv || !m_v.m_poolEnv->methodEnv(index))
        m_v.fail(1107);
    MethodInfo* method = methodAt(index);
    checkStack(int64_t(argc) + 1, 1);
    if (!method->isResolved())
        method->resolveSignature(m_v.m_toplevel);
    const ResolvedSignature* sig = method->getSignature();
    // Without a receiver type in parameter 0 there is nothing to coerce the receiver to, so the
    // call is refused.
    if (!sig->paramTraits(0))
        m_v.fail(1109, methodName(method), methodName(m_v.m_method));
    nullCheck(stackIndex(int32_t(argc) + 1));
    coerceArguments(method, argc);
    Traits* result = sig->returnTraits();
    w().emitOpWithTwoOperands(&s(), ins.pc, OP_callstatic, index, argc, result);
    pop(int64_t(argc) + 1);
    pushValue(result);
}

void VerifierRules::constructSuper(const DecodedInstruction& ins)
{
    const uint32_t argc = ins.operand1;
    checkStack(int64_t(argc) + 1, 0);
    Traits* base = superType();
    const int32_t receiverIndex = stackIndex(int32_t(argc) + 1);
    coerce(receiverIndex, base);
    // A base without an initializer has no signature to check, so the arguments pass unchanged.
    if (MethodInfo* init = base->init())
        coerceArguments(init, argc);
    nullCheck(receiverIndex);
    w().emitOpWithTwoOperands(&s(), ins.pc, ins.opcode, 0, argc, base);
    pop(int64_t(argc) + 1);
}

void VerifierRules::constructProperty(const DecodedInstruction& ins)
{
    const Multiname* name = multinameAt(ins.operand1);
    refuseAttribute(ins, name);
    const uint32_t argc = ins.operand2;
    const int32_t rt = runtimeParts(name, int32_t(argc));
    checkStack(int64_t(argc) + 1 + rt, 1);
    const int32_t objectIndex = stackIndex(int32_t(argc) + 1 + rt);
    Traits* objectType = s().entries[objectIndex].type;
    Traits* t = nullptr;
    if (objectType) {
        bindingsOf(objectType, m_v.m_toplevel);
        const Binding b = m_v.m_toplevel->getBinding(objectType, name);
        t = b ? objectType->bindingType(b) : nullptr;
    }
    nullCheck(objectIndex);
    w().emitOpWithTwoOperands(&s(), ins.pc, ins.opcode, ins.operand1, argc, t);
    pop(int64_t(argc) + 1 + rt);
    // The binding gives the type of the class object; what is pushed is its instance type. With no
    // binding, the result has no known type and may be null.
    push(t ? t->instanceTraits() : nullptr, t != nullptr);
}

// --- Dispatch -------------------------------------------------------------------------------

bool VerifierRules::applyNames(const DecodedInstruction& ins)
{
    switch (ins.opcode) {
    case OP_findpropstrict:
    case OP_findproperty:
    case OP_getlex:
        findProperty(ins, ins.opcode);
        return true;
    case OP_finddef:
        findDefinition(ins);
        return true;
    case OP_getproperty:
        getProperty(ins, ins.operand1, multinameAt(ins.operand1));
        return true;
    case OP_setproperty:
    case OP_initproperty:
        setProperty(ins);
        return true;
    case OP_deleteproperty:
    case OP_getdescendants: {
        const Multiname* name = multinameAt(ins.operand1);
        // Both opcodes share one shape: the object and its name parts are replaced by a single
        // result, a non-null Boolean for a delete and an untyped value for descendants.
        const int32_t n = 1 + runtimeParts(name, 0);
        checkStack(n, 1);
        nullCheck(stackIndex(n));
        w().emitOpWithTwoOperands(&s(), ins.pc, ins.opcode, ins.operand1, uint32_t(n), nullptr);
        pop(n);
        if (ins.opcode == OP_deleteproperty)
            push(builtin(kBuiltinBoolean), true);
        else
            push(nullptr, false);
        return true;
    }
    case OP_getsuper:
    case OP_setsuper:
        superAccess(ins);
        return true;
    case OP_getslot:
    case OP_setslot:
        slotAccess(ins);
        return true;
    case OP_getglobalslot:
    case OP_setglobalslot:
        globalSlotAccess(ins);
        return true;
    case OP_callproperty:
    case OP_callproplex:
    case OP_callpropvoid:
        callProperty(ins);
        return true;
    case OP_callsuper:
    case OP_callsupervoid:
        callSuper(ins);
        return true;
    case OP_callstatic:
        callStatic(ins);
        return true;
    case OP_callmethod: {
        // Dispatch ids are the verifier's own output, never input.
        checkStack(int64_t(ins.operand2) + 1, 1);
        // Each path through this case ends in fail; there is no return, so the case depends on
        // fail not coming back. The tests only choose which error is reported.
        if (ins.operand1 == 0)
            m_v.fail(1072);
        Traits* receiverType = stackEntry(int32_t(ins.operand2) + 1).type;
        if (receiverType)
            m_v.fail(1051, typeName(receiverType));
        m_v.fail(1107);
    }
    case OP_constructsuper:
        constructSuper(ins);
        return true;
    case OP_constructprop:
        constructProperty(ins);
        return true;
    default:
        return false;
    }
}

} // namespace tvmplus
