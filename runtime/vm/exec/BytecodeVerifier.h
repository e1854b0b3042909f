// runtime/vm/exec/BytecodeVerifier.h
//
// BytecodeVerifier: proves, before a bytecode method first runs, that its
// body is well formed and type-consistent, and tells a chain of code writers
// (VerifiedCodeWriter.h) about every instruction it accepts, with the types
// it proved and the early-bound forms it found.
//
// Two passes. The typecheck pass finds the blocks and iterates their entry
// states to a fixed point through a work list kept in code order; it writes
// nothing. The writing pass walks every block once in code order from its
// final entry state and reports to the caller's chain behind the scope
// writer (VerifierScopeWriter.h), which records the scope types of the
// activations, classes and functions the code creates.
//
// Every refusal is a VerifyError raised through the Toplevel (fail). Unless
// tracing is on, a failing method is first verified once more with the
// trace on, so its trace reaches the console once.
//
// Invariants:
//  1. Entry states only widen (types move up their base chains towards
//     untyped, not-null marks only clear), so the first pass ends.
//  2. A block state is on the work list at most once (its queued flag).
//  3. Nothing reads the code outside [code start, code end): every operand
//     is decoded against the end.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/vm/exec/BlockStateMap.h"
#include "runtime/vm/exec/FrameState.h"

namespace tvmplus {

class HandlerTable;
class MethodInfo;
class Multiname;
class PoolEnv;
class PoolObject;
class ResolvedSignature;
class ScopeTraitsChain;
class TextWriter;
class Toplevel;
class Traits;
class TvmCore;
class VerifiedCodeWriter;
struct DecodedInstruction;

class BytecodeVerifier {
public:
    BytecodeVerifier(MethodInfo* method, ResolvedSignature* signature, Toplevel* toplevel, PoolEnv* poolEnv,
        bool secondaryRun = false);
    ~BytecodeVerifier();
    BytecodeVerifier(const BytecodeVerifier&) = delete;
    BytecodeVerifier& operator=(const BytecodeVerifier&) = delete;

    // Verifies the method, telling writer (the head of the caller's chain)
    // about the writing pass; raises the VerifyError of the first refusal.
    void run(VerifiedCodeWriter& writer);

    // --- What writers may ask ---------------------------------------------------
    const uint8_t* codeStart() const { return m_codeStart; }
    const uint8_t* codeEnd() const { return m_codeStart + m_codeLength; }
    const uint8_t* tryStart() const { return m_tryStart; }
    const uint8_t* tryEnd() const { return m_tryEnd; }
    bool hasStateAt(const uint8_t* pc) const { return stateAt(pc) != nullptr; }
    FrameState* stateAt(const uint8_t* pc) const { return m_blocks ? m_blocks->find(pc) : nullptr; }
    uint32_t blockCount() const { return m_blocks ? m_blocks->count() : 0; }
    bool handlerEdgesSeen() const { return m_handlerEdgesSeen; }
    MethodInfo* method() const { return m_method; }
    Toplevel* toplevel() const { return m_toplevel; }
    PoolEnv* poolEnv() const { return m_poolEnv; }
    bool isTracing() const { return m_trace; }

    // Raises VerifyError id with up to three message arguments (after the
    // traced re-run, see above).
    [[noreturn]] void fail(int32_t id, std::string a1 = {}, std::string a2 = {}, std::string a3 = {});

    // The type two paths give one entry (nearest common base class; untyped
    // when either is; the null type yields to a reference type).
    Traits* mergeTypes(Traits* a, Traits* b) const;

private:
    friend class VerifierRules;

    // --- Passes (BytecodeVerifier.cpp) ---------------------------------------------
    void runPasses(VerifiedCodeWriter& writer);
    void readBodyHeader();
    void checkFrameLimits();
    void parseHandlers();
    void initEntryState();
    void loadBlockState(FrameState* block);
    const uint8_t* walkBlock(const uint8_t* start);
    void followHandlerEdges(const uint8_t* pc);
    void decode(const uint8_t* pc, DecodedInstruction& out);
    // Offsets from the code start; from is -1 for the entry into a body
    // that starts with a label.
    void branchTo(int64_t from, int64_t to, bool handlerEdge);
    bool mergeInto(FrameState* target);
    void enqueue(FrameState* state);
    FrameState* newState();
    void freeState(FrameState* state);
    void rerunWithTrace();

    // --- Trace (BytecodeVerifierTrace.cpp) -------------------------------------------
    void printState(const char* label, int64_t offset, const FrameState* state);
    void printEntry(const FrameEntry& entry);
    void printOuterScope();

public:
    // "[" the chain's types "]" ("*!" for a level without a type); the
    // scope writer's class-scope and function-scope lines use it too.
    static void printScopeTypes(TextWriter& out, const ScopeTraitsChain* chain);
    // A type's name in traces, "*" for untyped.
    static void printType(TextWriter& out, const Traits* type);
    TvmCore* core() const { return m_core; }

private:
    void printInstruction(const uint8_t* pc, const uint8_t* next);
    void printDashes();
    int64_t offsetOf(const uint8_t* pc) const { return pc - m_codeStart; }

    MethodInfo* m_method;
    ResolvedSignature* m_signature;
    PoolObject* m_pool;
    TvmCore* m_core;
    Toplevel* m_toplevel;
    PoolEnv* m_poolEnv;
    VerifiedCodeWriter* m_writer = nullptr;
    const uint8_t* m_codeStart = nullptr;
    int32_t m_codeLength = 0;
    const uint8_t* m_tryStart = nullptr;
    const uint8_t* m_tryEnd = nullptr;
    HandlerTable* m_handlers = nullptr;
    FrameState* m_worklist = nullptr;
    BlockStateMap* m_blocks = nullptr;
    FrameState* m_state = nullptr;
    uint64_t m_stateBytes = 0; // what the frame states made so far take
    bool m_emitPass = false;
    bool m_handlerEdgesSeen = false;
    bool m_trace;
    bool m_secondaryRun;
};

} // namespace tvmplus
