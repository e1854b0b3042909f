// runtime/vm/exec/VerifierValueRules.cpp: the rules of constants, the
// operand stack, registers, conversions, arithmetic, memory access,
// iteration and object creation.
#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/HandlerTable.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/VerifiedCodeWriter.h"
#include "runtime/vm/exec/VerifierRules.h"

namespace tvmplus {

// Verifies the instructions that work on values: constants, stack and register moves, conversions,
// arithmetic, memory access, iteration and object creation. applyValues selects the rule by
// opcode, and the helpers before it hold the shapes that several opcodes share. A rule proves its
// operands are there, reports any coercion or null check, reports the instruction, and then
// updates the types and non-null marks in the frame. Those marks matter later: they decide which
// null checks are reported and what type an addition gets.
void VerifierRules::unary(const DecodedInstruction& ins, Traits* operand, Traits* result)
{
    checkStack(1, 1);
    coerce(stackIndex(1), operand);
    w().emitOp(&s(), ins.pc, ins.opcode, result);
    FrameEntry& top = stackEntry(1);
    top.type = result;
    top.nonNull = top.nonNull || isValueType(result);
}

// A null operand type means the two values are taken as they are. Otherwise both are coerced, the
// left one (depth 2) before the right one, and the writer sees both conversions ahead of the
// operation. The result is non-null when its type is a value type.
void VerifierRules::binary(const DecodedInstruction& ins, Traits* operand, Traits* result)
{
    checkStack(2, 1);
    if (operand) {
        coerce(stackIndex(2), operand);
        coerce(stackIndex(1), operand);
    }
    w().emitOp(&s(), ins.pc, ins.opcode, result);
    pop(2);
    pushValue(result);
}

// Changes a register in place, so no stack check is needed. Registers sit at the start of the
// frame's entries, which is why the register number can serve as the absolute index that coerce
// expects.
void VerifierRules::localArithmetic(const DecodedInstruction& ins, Traits* type)
{
    checkRegister(ins.operand1);
    coerce(int32_t(ins.operand1), type);
    w().emitOpWithOperand(&s(), ins.pc, ins.opcode, ins.operand1, type);
    s().entries[ins.operand1] = { type, true, false };
}

// The address on top is coerced to int and replaced by the loaded value: Number for the two
// floating loads, int for the others. Both are value types, so the result is marked non-null.
void VerifierRules::load(const DecodedInstruction& ins)
{
    Traits* intType = builtin(kBuiltinInt);
    const bool floating = ins.opcode == OP_lf32 || ins.opcode == OP_lf64;
    Traits* result = floating ? builtin(kBuiltinNumber) : intType;
    // May become the signed form of the load below. Rules still go by ins.opcode; the changed
    // opcode is seen by the writer alone. Sign extension of an already extended value changes
    // nothing: a byte 0xFF loads as -1 and is still -1 after the sxi8 that follows.
    uint8_t reported = ins.opcode;
    // A narrow load followed by its sign extension is one signed load; the
    // extension is still verified on its own.
    if (ins.next < m_v.codeEnd()) {
        if (ins.opcode == OP_li8 && *ins.next == OP_sxi8)
            reported = OP_lix8;
        else if (ins.opcode == OP_li16 && *ins.next == OP_sxi16)
            reported = OP_lix16;
    }
    checkStack(1, 1);
    coerce(stackIndex(1), intType);
    w().emitOp(&s(), ins.pc, reported, result);
    stackEntry(1) = { result, true, false };
}

// The address is on top and the value lies below it. The value is coerced to Number for the two
// floating stores and to int for the rest; nothing is pushed.
void VerifierRules::store(const DecodedInstruction& ins)
{
    Traits* intType = builtin(kBuiltinInt);
    const bool floating = ins.opcode == OP_sf32 || ins.opcode == OP_sf64;
    checkStack(2, 0);
    coerce(stackIndex(2), floating ? builtin(kBuiltinNumber) : intType);
    coerce(stackIndex(1), intType);
    w().emitOp(&s(), ins.pc, ins.opcode, nullptr);
    pop(2);
}

// Returns false for an opcode of another group, before any change to the frame, so that apply can
// try the next group.
bool VerifierRules::applyValues(const DecodedInstruction& ins)
{
    FrameState& st = s();
    PoolObject* pool = m_v.m_pool;
    const uint8_t op = ins.opcode;
    Traits* const intType = builtin(kBuiltinInt);
    Traits* const numberType = builtin(kBuiltinNumber);
    Traits* const booleanType = builtin(kBuiltinBoolean);
    Traits* const stringType = builtin(kBuiltinString);
    // Common path of the constants: room check, report with or without an operand, push. A pool
    // index must be checked before this is called, since it is reported here unchecked.
    const auto pushConstant = [&](Traits* type, uint32_t operand, bool withOperand, bool nonNull) {
        checkStack(0, 1);
        if (withOperand)
            w().emitOpWithOperand(&st, ins.pc, op, operand, type);
        else
            w().emitOp(&st, ins.pc, op, type);
        push(type, nonNull);
    };
    // Retypes the top entry in place. A value known to be non-null stays so, and nonNull adds the
    // fact for conversions that cannot give null. reportType false sends the writer a null type
    // although the frame gets the result type.
    const auto convert = [&](Traits* result, bool reportType, bool nonNull) {
        checkStack(1, 1);
        w().emitOp(&st, ins.pc, op, reportType ? result : nullptr);
        FrameEntry& top = stackEntry(1);
        top.type = result;
        top.nonNull = top.nonNull || nonNull;
    };
    switch (op) {
    // --- Constants ---
    case OP_pushnull:
        // Pushed as nullable, like undefined below, so a rule that needs an object still reports
        // its null check.
        pushConstant(builtin(kBuiltinNull), 0, false, false);
        return true;
    case OP_pushundefined:
        pushConstant(builtin(kBuiltinVoid), 0, false, false);
        return true;
    case OP_pushbyte:
        // Sign-extends the byte before it is reported: 0xFF becomes -1 and is passed on as
        // 0xFFFFFFFF.
        pushConstant(intType, uint32_t(int32_t(int8_t(ins.operand1))), true, true);
        return true;
    case OP_pushshort:
        pushConstant(intType, ins.operand1, true, true);
        return true;
    case OP_pushtrue:
    case OP_pushfalse:
        pushConstant(booleanType, 0, false, true);
        return true;
    case OP_pushnan:
        pushConstant(numberType, 0, false, true);
        return true;
    case OP_pushstring:
        checkStringIndex(ins.operand1);
        pushConstant(stringType, ins.operand1, true, true);
        return true;
    case OP_pushint:
        // Each pool has its own count, and index 0 is refused in all of them. The check precedes
        // the push so that a bad index never reaches the writer.
        checkConstantIndex(ins.operand1, pool->intCount());
        pushConstant(intType, ins.operand1, true, true);
        return true;
    case OP_pushuint:
        checkConstantIndex(ins.operand1, pool->uintCount());
        pushConstant(builtin(kBuiltinUint), ins.operand1, true, true);
        return true;
    case OP_pushdouble:
        checkConstantIndex(ins.operand1, pool->doubleCount());
        pushConstant(numberType, ins.operand1, true, true);
        return true;
    case OP_pushnamespace:
        checkConstantIndex(ins.operand1, pool->namespaceCount());
        // A pool entry can be null, and then the pushed value must not count as non-null.
        pushConstant(
            builtin(kBuiltinNamespace), ins.operand1, true, pool->getNamespace(ins.operand1) != nullptr);
        return true;
    // --- Stack and registers ---
    case OP_pop:
        checkStack(1, 0);
        w().emitOp(&st, ins.pc, op, nullptr);
        pop(1);
        return true;
    case OP_dup: {
        // One pop and two pushes in the check describe the net effect: a value must be there, and
        // there must be room for one more.
        checkStack(1, 2);
        const FrameEntry top = stackEntry(1);
        w().emitOp(&st, ins.pc, op, top.type);
        push(top.type, top.nonNull);
        return true;
    }
    case OP_swap: {
        checkStack(2, 2);
        w().emitOp(&st, ins.pc, op, nullptr);
        // A copy, not a reference: the next line overwrites the top entry, and its old content is
        // still needed for the one below.
        const FrameEntry top = stackEntry(1);
        stackEntry(1) = stackEntry(2);
        stackEntry(2) = top;
        return true;
    }
    case OP_getlocal:
    case OP_getlocal0:
    case OP_getlocal1:
    case OP_getlocal2:
    case OP_getlocal3: {
        // The short forms carry the register in the opcode, which relies on getlocal0 to getlocal3
        // being consecutive: getlocal2 - getlocal0 is 2.
        const uint32_t reg = op == OP_getlocal ? ins.operand1 : uint32_t(op - OP_getlocal0);
        checkStack(0, 1);
        checkRegister(reg);
        const FrameEntry value = st.entries[reg];
        if (op == OP_getlocal)
            w().emitOpWithOperand(&st, ins.pc, op, reg, value.type);
        else
            w().emitOp(&st, ins.pc, op, value.type);
        // The register's non-null mark travels with the value, so a value checked in one place
        // need not be checked again after a move through registers.
        push(value.type, value.nonNull);
        return true;
    }
    case OP_setlocal:
    case OP_setlocal0:
    case OP_setlocal1:
    case OP_setlocal2:
    case OP_setlocal3: {
        const uint32_t reg = op == OP_setlocal ? ins.operand1 : uint32_t(op - OP_setlocal0);
        checkStack(1, 0);
        checkRegister(reg);
        const FrameEntry value = stackEntry(1);
        if (op == OP_setlocal)
            w().emitOpWithOperand(&st, ins.pc, op, reg, value.type);
        else
            w().emitOp(&st, ins.pc, op, value.type);
        // The register takes over type and mark from the stack and forgets its own. The entry is
        // rebuilt rather than assigned whole, so the with-scope mark is false.
        st.entries[reg] = { value.type, value.nonNull, false };
        pop(1);
        return true;
    }
    // --- Conversions ---
    case OP_convert_i:
    case OP_coerce_i:
        convert(intType, true, true);
        return true;
    case OP_convert_u:
    case OP_coerce_u:
        convert(builtin(kBuiltinUint), true, true);
        return true;
    case OP_convert_d:
    case OP_coerce_d:
        convert(numberType, true, true);
        return true;
    case OP_convert_b:
    case OP_coerce_b:
        convert(booleanType, true, true);
        return true;
    case OP_coerce_s:
        // A String can be null, so this conversion adds no non-null fact; one that was known
        // before is kept.
        convert(stringType, true, false);
        return true;
    case OP_coerce_o:
        convert(builtin(kBuiltinObject), true, false);
        return true;
    case OP_coerce_a:
        // The value becomes untyped but keeps its non-null mark, since losing the type does not
        // change the value.
        convert(nullptr, false, false);
        return true;
    case OP_convert_s:
    case OP_esc_xelem:
    case OP_esc_xattr:
    case OP_typeof:
        // These give a string for any input, null and undefined included, so the result is
        // non-null, unlike that of coerce_s.
        convert(stringType, false, true);
        return true;
    case OP_convert_o:
    case OP_checkfilter:
        checkStack(1, 1);
        // The value stays the same and keeps its type; what the frame gains is the non-null mark
        // set by nullCheck.
        nullCheck(stackIndex(1));
        w().emitOp(&st, ins.pc, op, nullptr);
        return true;
    case OP_coerce: {
        // The type may come back null for an untyped name; the lines below accept that, and the
        // entry then becomes untyped.
        Traits* type = typeAt(ins.operand1);
        checkStack(1, 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, type);
        FrameEntry& top = stackEntry(1);
        top.type = type;
        top.nonNull = top.nonNull || isValueType(type);
        return true;
    }
    case OP_astype: {
        Traits* type = typeAt(ins.operand1);
        checkStack(1, 1);
        // When the known type already fits, the value is left untouched and the writer hears
        // nothing of the instruction.
        FrameEntry& top = stackEntry(1);
        // An untyped value is never taken as already of the type: its
        // check would be lost.
        if (top.type && Traits::isAssignableAlongBaseChain(top.type, type))
            return true;
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, type);
        // A mismatch gives null, which a machine type such as int cannot represent. The frame
        // therefore holds Object in that case, while the writer was told the named type. The
        // non-null mark is cleared for the same reason.
        top.type = type && type->isMachineType() ? builtin(kBuiltinObject) : type;
        top.nonNull = false;
        return true;
    }
    case OP_astypelate: {
        checkStack(2, 1);
        // The type to test against is a value here, so it is known only if the operand on top has
        // a class type with instance traits. Otherwise the result is untyped.
        Traits* classType = stackEntry(1).type;
        Traits* type = classType ? classType->instanceTraits() : nullptr;
        if (type && type->isMachineType())
            type = builtin(kBuiltinObject);
        w().emitOp(&st, ins.pc, op, type);
        pop(2);
        push(type, false);
        return true;
    }
    // --- Arithmetic ---
    case OP_negate:
    case OP_increment:
    case OP_decrement:
        unary(ins, numberType, numberType);
        return true;
    case OP_bitnot:
    case OP_increment_i:
    case OP_decrement_i:
    case OP_negate_i:
    case OP_sxi1:
    case OP_sxi8:
    case OP_sxi16:
        unary(ins, intType, intType);
        return true;
    case OP_not:
        unary(ins, booleanType, booleanType);
        return true;
    case OP_inclocal:
    case OP_declocal:
        localArithmetic(ins, numberType);
        return true;
    case OP_inclocal_i:
    case OP_declocal_i:
        localArithmetic(ins, intType);
        return true;
    case OP_add: {
        checkStack(2, 1);
        // Copies of both operands, left at depth 2. The result type depends on what is known of
        // them, and neither is coerced.
        const FrameEntry a = stackEntry(2);
        const FrameEntry b = stackEntry(1);
        Traits* result = builtin(kBuiltinObject);
        // A String operand decides the result only if it cannot be null, because null + 1 is the
        // number 1 and not a string. Two numeric types give Number, not int: 2147483647 + 1 does
        // not fit an int. Everything else is Object, which covers strings and numbers alike.
        if ((a.type == stringType && a.nonNull) || (b.type == stringType && b.nonNull))
            result = stringType;
        else if (isNumeric(a.type) && isNumeric(b.type))
            result = numberType;
        w().emitOp(&st, ins.pc, op, result);
        pop(2);
        // An addition gives a number, a string or an object, so the result is non-null even when
        // its type is just Object.
        push(result, true);
        return true;
    }
    case OP_subtract:
    case OP_multiply:
    case OP_divide:
    case OP_modulo:
        binary(ins, numberType, numberType);
        return true;
    case OP_lshift:
    case OP_rshift:
    case OP_bitand:
    case OP_bitor:
    case OP_bitxor:
    case OP_add_i:
    case OP_subtract_i:
    case OP_multiply_i:
        binary(ins, intType, intType);
        return true;
    case OP_urshift:
        // Operands are int but the result is uint, because the shift fills with zeros: -1 >>> 0 is
        // 4294967295.
        binary(ins, intType, builtin(kBuiltinUint));
        return true;
    case OP_lessthan:
    case OP_lessequals:
    case OP_greaterthan:
    case OP_greaterequals: {
        checkStack(2, 1);
        // An int against a String coerces the String to Number. Two numeric types need no
        // conversion, and if either side is untyped nothing is coerced, since the comparison may
        // turn out to be one of strings.
        Traits* a = stackEntry(2).type;
        Traits* b = stackEntry(1).type;
        // One number and one other typed value: the other becomes a number.
        if (isNumeric(a) && b && !isNumeric(b))
            coerce(stackIndex(1), numberType);
        else if (isNumeric(b) && a && !isNumeric(a))
            coerce(stackIndex(2), numberType);
        w().emitOp(&st, ins.pc, op, booleanType);
        pop(2);
        push(booleanType, true);
        return true;
    }
    case OP_equals:
    case OP_strictequals:
    case OP_instanceof:
    case OP_istypelate:
        // The null operand type leaves both values as they are; a coercion here could change the
        // outcome of a strict comparison or a type test.
        binary(ins, nullptr, booleanType);
        return true;
    case OP_istype: {
        Traits* type = typeAt(ins.operand1);
        checkStack(1, 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, type);
        // The tested value is replaced by a Boolean in the same slot, so no pop and push are
        // needed.
        stackEntry(1) = { booleanType, true, false };
        return true;
    }
    case OP_in:
        checkStack(2, 1);
        // The object searched is on top and must not be null. The name below it is not checked.
        nullCheck(stackIndex(1));
        w().emitOp(&st, ins.pc, op, booleanType);
        pop(2);
        push(booleanType, true);
        return true;
    // --- Memory ---
    case OP_li8:
    case OP_li16:
    case OP_li32:
    case OP_lf32:
    case OP_lf64:
        load(ins);
        return true;
    case OP_si8:
    case OP_si16:
    case OP_si32:
    case OP_sf32:
    case OP_sf64:
        store(ins);
        return true;
    // --- Iteration ---
    case OP_hasnext:
    case OP_nextname:
    case OP_nextvalue: {
        checkStack(2, 1);
        // The index on top must already be typed int; it is not converted. hasnext gives the next
        // index as an int, the other two give an untyped value that pushValue leaves nullable.
        requireExactType(intType, 1);
        Traits* result = op == OP_hasnext ? intType : nullptr;
        w().emitOp(&st, ins.pc, op, result);
        pop(2);
        pushValue(result);
        return true;
    }
    // Works on two registers, object and index, and pushes whether there is another property. The
    // registers must differ, since the instruction writes to both of them.
    case OP_hasnext2: {
        checkStack(0, 1);
        checkRegister(ins.operand1);
        checkRegister(ins.operand2);
        if (ins.operand1 == ins.operand2)
            m_v.fail(1124);
        // The index register must be exactly int and keeps that type. An untyped register is
        // refused with 1058.
        Traits* indexType = st.entries[ins.operand2].type;
        if (indexType != intType)
            m_v.fail(1058, typeName(indexType), typeName(intType));
        w().emitOpWithTwoOperands(&st, ins.pc, op, ins.operand1, ins.operand2, booleanType);
        // The instruction may put another object of the prototype chain, or null, into this
        // register, so its old type and non-null mark no longer hold.
        st.entries[ins.operand1] = { nullptr, false, false };
        push(booleanType, true);
        return true;
    }
    // --- Creation ---
    case OP_newobject: {
        // Held in 64 bits so that doubling cannot wrap: 0x80000000 pairs would come out as 0 in 32
        // bits and pass the stack check.
        const int64_t count = ins.operand1;
        checkStack(2 * count, 1);
        // Name and value alternate, with a value on top, so the names are at even depths: for 2
        // pairs at 2 and 4. They must be typed String; the values at 1 and 3 can be of any type.
        for (int64_t k = 1; k <= count; ++k)
            requireExactType(stringType, int32_t(2 * k));
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, builtin(kBuiltinObject));
        pop(2 * count);
        push(builtin(kBuiltinObject), true);
        return true;
    }
    case OP_newarray:
        // The elements can be of any type, so their number is all that is checked.
        checkStack(ins.operand1, 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, builtin(kBuiltinArray));
        pop(ins.operand1);
        push(builtin(kBuiltinArray), true);
        return true;
    case OP_newfunction: {
        // Called for its check that the index names a method; the method itself is not needed
        // here.
        methodAt(ins.operand1);
        checkStack(0, 1);
        Traits* function = builtin(kBuiltinFunction);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, function);
        push(function, true);
        return true;
    }
    case OP_newclass: {
        Traits* ct = classAt(ins.operand1);
        checkStack(1, 1);
        // The base class on the stack is coerced to the Class type and then replaced by the new
        // class. Whether it is the right base is not tested here: VerifierScopeWriter compares it
        // through the scope stack.
        coerce(stackIndex(1), core()->classTraits());
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, ct);
        stackEntry(1) = { ct, true, false };
        return true;
    }
    case OP_newactivation: {
        MethodInfo* method = m_v.m_method;
        // The method must be flagged as needing an activation. A flagged method without activation
        // traits gets a different error, 1107.
        if (!method->hasFlag(MethodInfo::kNeedActivation))
            m_v.fail(1113);
        Traits* activation = method->activationTraits();
        if (!activation)
            m_v.fail(1107);
        // The type is resolved before it is reported and pushed, so the writer and later rules
        // work with resolved traits.
        activation->resolveWithBases(m_v.m_toplevel);
        checkStack(0, 1);
        w().emitOp(&st, ins.pc, op, activation);
        push(activation, true);
        return true;
    }
    case OP_newcatch: {
        // An index past the handlers (or a method without any) names no
        // catch scope: refused as corrupt data.
        HandlerTable* handlers = m_v.m_handlers;
        if (!handlers || ins.operand1 >= handlers->count())
            m_v.fail(1107);
        // The scope's type comes from the handler the operand selects, not from the stack; nothing
        // is popped.
        Traits* scope = handlers->handler(ins.operand1).scopeType;
        checkStack(0, 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, scope);
        push(scope, true);
        return true;
    }
    case OP_applytype:
        // Pops the type arguments and the generic type below them, hence the extra 1. The widening
        // comes before the addition, so the sum cannot wrap.
        checkStack(int64_t(ins.operand1) + 1, 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, nullptr);
        pop(int64_t(ins.operand1) + 1);
        push(nullptr, true);
        return true;
    case OP_construct: {
        const int64_t count = ins.operand1;
        checkStack(count + 1, 1);
        // The constructor lies below its arguments: with 2 arguments it is at depth 3. It has to
        // be read before the pop.
        Traits* ctorType = stackEntry(int32_t(count + 1)).type;
        // An untyped constructor, or one without instance traits, gives an untyped result. The
        // result is marked non-null either way, since construction yields an object.
        Traits* type = ctorType ? ctorType->instanceTraits() : nullptr;
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, nullptr);
        pop(count + 1);
        push(type, true);
        return true;
    }
    case OP_call:
        // Function and receiver lie below the arguments, so a call with 3 arguments pops 5
        // entries. Nothing is known of what the function returns, so the result is untyped and
        // nullable.
        checkStack(int64_t(ins.operand1) + 2, 1);
        w().emitOpWithOperand(&st, ins.pc, op, ins.operand1, nullptr);
        pop(int64_t(ins.operand1) + 2);
        push(nullptr, false);
        return true;
    default:
        return false;
    }
}

} // namespace tvmplus
