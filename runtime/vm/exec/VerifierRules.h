// runtime/vm/exec/VerifierRules.h
//
// The verifier's opcode rules: for one decoded instruction, what it checks,
// how it changes the current frame state and what it tells the writer.
// Several rules bind names and calls at verification time and report a more
// specific instruction than the one in the code (getslot for a getproperty
// of a slot, callmethod for a call of a known method, convert_i for int(x));
// the code itself is never changed.
//
// Reports are made with the state as it is before the instruction's effect;
// slot operands are reported as 0-based slot indices.
//
// Internal to the verifier (BytecodeVerifier.cpp and the VerifierRules*.cpp
// files).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/FrameState.h"

namespace tvmplus {

class Multiname;
class ResolvedSignature;
class ScopeTraitsChain;
class VerifiedCodeWriter;

struct DecodedInstruction {
    const uint8_t* pc;
    const uint8_t* next;
    uint8_t opcode;
    uint8_t imm8; // the byte right after the opcode (0 past the end)
    uint32_t operand1; // first u30 (or pushbyte's byte, debug's name index)
    uint32_t operand2; // second u30 (debug's extra)
    int32_t offset; // the s24 of a branch, lookupswitch's default
    uint32_t caseCount; // lookupswitch: case offsets after the default
    const uint8_t* cases;
};

class VerifierRules {
public:
    explicit VerifierRules(BytecodeVerifier& verifier);

    // Applies the instruction's rule; true when it ends the block.
    bool apply(const DecodedInstruction& ins);

private:
    // --- Frame access and checks (VerifierRules.cpp) -----------------------------
    FrameState& s() { return *m_v.m_state; }
    VerifiedCodeWriter& w() { return *m_v.m_writer; }
    TvmCore* core() const { return m_v.m_core; }
    const ResolvedSignature& signature() const { return *m_v.m_signature; }
    Traits* builtin(int32_t code) const;
    bool isValueType(const Traits* t) const;
    bool isNumeric(const Traits* t) const;
    std::string typeName(const Traits* t) const;
    std::string methodName(const MethodInfo* m) const;

    void checkStack(int64_t pops, int64_t pushes);
    void checkRegister(uint32_t index);
    void checkStringIndex(uint32_t index);
    void checkConstantIndex(uint32_t index, uint32_t count);
    const Multiname* multinameAt(uint32_t index);
    MethodInfo* methodAt(uint32_t index);
    Traits* classAt(uint32_t index);
    Traits* typeAt(uint32_t index);
    // Absolute index of the stack entry depth places below the top (1 =
    // the top).
    int32_t stackIndex(int32_t depth) { return s().stackStart + s().stackCount - depth; }
    FrameEntry& stackEntry(int32_t depth) { return s().entries[stackIndex(depth)]; }
    void requireExactType(Traits* type, int32_t depth);
    void push(Traits* type, bool nonNull);
    void pushValue(Traits* type) { push(type, isValueType(type)); }
    void pop(int64_t count) { s().stackCount -= int32_t(count); }
    void nullCheck(int32_t index);
    void coerce(int32_t index, Traits* type);
    const ScopeTraitsChain* declaringScope() const;
    int32_t outerScopeCount() const;
    void branch(const DecodedInstruction& ins, int64_t fromOrigin, int32_t offset);

    // --- Rule groups ---------------------------------------------------------------------
    bool applyControl(const DecodedInstruction& ins); // VerifierRules.cpp
    bool applyValues(const DecodedInstruction& ins); // VerifierValueRules.cpp
    bool applyNames(const DecodedInstruction& ins); // VerifierNameRules.cpp
    void pushScope(const DecodedInstruction& ins, bool with);
    void unary(const DecodedInstruction& ins, Traits* operand, Traits* result);
    void binary(const DecodedInstruction& ins, Traits* operand, Traits* result);
    void load(const DecodedInstruction& ins);
    void store(const DecodedInstruction& ins);
    void localArithmetic(const DecodedInstruction& ins, Traits* type);

    // --- Names, properties and calls (VerifierNameRules.cpp) ---------------------------
    int32_t runtimeParts(const Multiname* name, int32_t aboveCount);
    void refuseAttribute(const DecodedInstruction& ins, const Multiname* name);
    void findProperty(const DecodedInstruction& ins, uint8_t opcode);
    bool findInScopes(const DecodedInstruction& ins, const Multiname* name, uint8_t opcode);
    void findDefinition(const DecodedInstruction& ins);
    void getProperty(const DecodedInstruction& ins, uint32_t nameIndex, const Multiname* name);
    void setProperty(const DecodedInstruction& ins);
    void superAccess(const DecodedInstruction& ins);
    void slotAccess(const DecodedInstruction& ins);
    void globalSlotAccess(const DecodedInstruction& ins);
    void callProperty(const DecodedInstruction& ins);
    bool earlyCall(
        const DecodedInstruction& ins, Traits* receiverType, uint32_t dispatchId, const Multiname* name);
    // Replaces method and dispatchId by the receiver's "_" form of the
    // called name when the arguments allow it; false when they stay.
    bool integerForm(const DecodedInstruction& ins, Traits* receiverType, const Multiname* name,
        MethodInfo** method, uint32_t* dispatchId);
    bool callAsConversion(const DecodedInstruction& ins, Traits* slotType);
    void callSuper(const DecodedInstruction& ins);
    void callStatic(const DecodedInstruction& ins);
    void constructSuper(const DecodedInstruction& ins);
    void constructProperty(const DecodedInstruction& ins);
    void coerceArguments(MethodInfo* method, uint32_t argc);
    Traits* superType();
    Traits* slotTypeChecked(Traits* objectType, uint32_t slotId);
    Traits* globalType(int32_t missingError);
    Traits* typedVectorElement(const Traits* objectType, const Multiname* name, int32_t indexDepth);

    BytecodeVerifier& m_v;
};

} // namespace tvmplus
