// runtime/vm/core/CompiledRegExp.h
//
// CompiledRegExp: the owner of one pattern compiled by the regular-expression
// engine (PCRE2, 8-bit code units, UTF mode), with the engine contexts it
// compiles and matches through. Subjects and patterns are UTF-8; callers
// translate script positions with Utf8PositionCache.
//
// No C++ exception ever crosses the engine's frames. Its memory comes from
// FixedMalloc through callbacks that may fail: a failed allocation makes the
// engine give up, and the call that reached it raises the out-of-memory
// abort after the engine has returned. The compile recursion guard likewise
// only tells the engine to stop when the native stack runs low; compile()
// then reports the overflow to the core (error 1023 in a host).
//
// Invariants:
//  1. code() is null until a compilation succeeds; a rejected pattern keeps
//     it null and matches nothing.
//  2. Every engine object of this owner allocates through m_memory, which
//     lives as long as the owner (the owner neither moves nor copies).
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

namespace tvmplus {

class MethodEnv;
class TvmCore;

// The per-matching-loop state: match data made from the pattern on first
// use and released with the state.
class RegExpMatchState {
public:
    RegExpMatchState() = default;
    ~RegExpMatchState();
    RegExpMatchState(const RegExpMatchState&) = delete;
    RegExpMatchState& operator=(const RegExpMatchState&) = delete;

    // The pattern's pairs (groups + 1) after a successful match, and their
    // offsets: pair i is
    // [start(i), end(i)); an unset group has start PCRE2_UNSET.
    int32_t pairCount() const { return m_pairCount; }
    size_t start(int32_t pair) const { return m_ovector[2 * pair]; }
    size_t end(int32_t pair) const { return m_ovector[2 * pair + 1]; }
    bool isSet(int32_t pair) const { return m_ovector[2 * pair] != PCRE2_UNSET; }

private:
    friend class CompiledRegExp;
    int32_t m_pairCount = 0;
    pcre2_match_data* m_data = nullptr;
    const size_t* m_ovector = nullptr;
};

class CompiledRegExp {
public:
    // Options always added at compilation: Unicode properties for \w \d \b,
    // unset back references match empty, \u \U \x as in script, and an empty
    // class [] allowed.
    static constexpr uint32_t kCompileOptions
        = PCRE2_UCP | PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS;

    CompiledRegExp();
    // A borrowed view of owner's program and contexts: matching through it
    // uses them, destroying it releases nothing. It must not outlive owner,
    // and compile() is owner's alone.
    static CompiledRegExp* borrow(const CompiledRegExp& owner);
    ~CompiledRegExp();
    bool isBorrowed() const { return m_borrowed; }
    CompiledRegExp(const CompiledRegExp&) = delete;
    CompiledRegExp& operator=(const CompiledRegExp&) = delete;

    // Compiles UTF-8 pattern text with options | kCompileOptions; true when a
    // program resulted. When the native stack ran low during compilation the
    // core's stack-overflow handling runs (for env) and, should it return,
    // the pattern counts as rejected.
    bool compile(TvmCore* core, MethodEnv* env, const char* pattern, size_t length, uint32_t options);

    // Matches subject[0, length) from byte start; the pattern's pair count
    // (groups + 1), or the engine's negative result (no match, a limit
    // reached, no program).
    int32_t exec(const char* subject, size_t length, size_t start, uint32_t options, RegExpMatchState& state);

    // The text of group (0 for the whole match) of the state's last match
    // with subject, which must still be the text exec matched: its length
    // in bytes, with out set to a NUL-terminated copy from systemAlloc that
    // the caller frees (systemFree); -1, out null, when the engine reports
    // an error (no such group, or one that took no part).
    int32_t copyGroup(const RegExpMatchState& state, int32_t group, char*& out) const;
    // The engine's pattern-information query (PCRE2_INFO_*); its result.
    int32_t patternInfo(uint32_t what, void* where) const;

    const pcre2_code* code() const { return m_code; }

private:
    struct BorrowTag { };
    // No contexts of its own: borrow() fills in the owner's.
    explicit CompiledRegExp(BorrowTag) { }
    // Carried to the engine's memory callbacks; the failed flag survives
    // until the call that reached the engine checks it.
    struct Memory {
        bool failed = false;
    };
    static void* allocate(size_t size, void* memory);
    static void release(void* block, void* memory);
    // Raises the out-of-memory abort when an allocation failed.
    void checkMemory();

    // Set for a borrowed view (borrow): the code and contexts are another
    // owner's, and the destructor frees none of them.
    bool m_borrowed = false;
    Memory m_memory;
    pcre2_code* m_code = nullptr;
    pcre2_general_context* m_general = nullptr;
    pcre2_compile_context* m_compileContext = nullptr;
    pcre2_match_context* m_matchContext = nullptr;
};

} // namespace tvmplus
