// runtime/vm/core/CompiledRegExp.cpp
#include "runtime/vm/core/CompiledRegExp.h"

#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// What the compile recursion guard reports back to compile().
struct CompileGuard {
    uintptr_t stackLimit;
    bool overflowed;
};

// Called by the engine at each nesting level while compiling: stops the
// compilation once the native stack lies below the core's limit. Runs
// inside the engine's frames, so it only records; compile() reacts.
int compileRecursionGuard(uint32_t, void* data)
{
    auto* guard = static_cast<CompileGuard*>(data);
    if (uintptr_t(__builtin_frame_address(0)) < guard->stackLimit) {
        guard->overflowed = true;
        return 1;
    }
    return 0;
}

} // namespace

RegExpMatchState::~RegExpMatchState()
{
    pcre2_match_data_free(m_data);
}

void* CompiledRegExp::allocate(size_t size, void* memory)
{
    void* block = VHgc::FixedMalloc::instance()->alloc(size, VHgc::FixedMalloc::kCanFail);
    if (!block)
        static_cast<Memory*>(memory)->failed = true;
    return block;
}

void CompiledRegExp::release(void* block, void*)
{
    VHgc::FixedMalloc::instance()->free(block);
}

CompiledRegExp::CompiledRegExp()
{
    m_general = pcre2_general_context_create(&allocate, &release, &m_memory);
    checkMemory();
    m_compileContext = pcre2_compile_context_create(m_general);
    checkMemory();
    m_matchContext = pcre2_match_context_create(m_general);
    checkMemory();
}

CompiledRegExp* CompiledRegExp::borrow(const CompiledRegExp& owner)
{
    auto* view = new CompiledRegExp(BorrowTag {});
    view->m_borrowed = true;
    view->m_code = owner.m_code;
    view->m_general = owner.m_general;
    view->m_compileContext = owner.m_compileContext;
    view->m_matchContext = owner.m_matchContext;
    return view;
}

CompiledRegExp::~CompiledRegExp()
{
    if (m_borrowed)
        return;
    pcre2_code_free(m_code);
    pcre2_compile_context_free(m_compileContext);
    pcre2_match_context_free(m_matchContext);
    pcre2_general_context_free(m_general);
}

void CompiledRegExp::checkMemory()
{
    if (m_memory.failed) [[unlikely]] {
        m_memory.failed = false;
        VHgc::GCHeap::instance()->abortOutOfMemory();
    }
}

bool CompiledRegExp::compile(
    TvmCore* core, MethodEnv* env, const char* pattern, size_t length, uint32_t options)
{
    pcre2_code_free(m_code);
    m_code = nullptr;
    CompileGuard guard { core->stackLimit(), false };
    pcre2_set_compile_recursion_guard(m_compileContext, &compileRecursionGuard, &guard);
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), length, options | kCompileOptions, &error,
        &errorOffset, m_compileContext);
    pcre2_set_compile_recursion_guard(m_compileContext, nullptr, nullptr);
    checkMemory();
    if (guard.overflowed) {
        pcre2_code_free(m_code);
        m_code = nullptr;
        core->handleStackOverflow(env);
        return false;
    }
    return m_code != nullptr;
}

int32_t CompiledRegExp::exec(
    const char* subject, size_t length, size_t start, uint32_t options, RegExpMatchState& state)
{
    if (!m_code)
        return PCRE2_ERROR_NOMATCH;
    if (!state.m_data) {
        state.m_data = pcre2_match_data_create_from_pattern(m_code, m_general);
        checkMemory();
    }
    const int rc = pcre2_match(
        m_code, reinterpret_cast<PCRE2_SPTR>(subject), length, start, options, state.m_data, m_matchContext);
    checkMemory();
    if (rc < 0)
        return rc;
    state.m_ovector = pcre2_get_ovector_pointer(state.m_data);
    // Every pair of the pattern (groups + 1), not only up to the last group
    // that took part: the engine marks the pairs after it unset.
    state.m_pairCount = int32_t(pcre2_get_ovector_count(state.m_data));
    return state.m_pairCount;
}

int32_t CompiledRegExp::copyGroup(const RegExpMatchState& state, int32_t group, char*& out) const
{
    out = nullptr;
    if (!state.m_data || group < 0)
        return -1;
    PCRE2_SIZE length = 0;
    if (pcre2_substring_length_bynumber(state.m_data, uint32_t(group), &length) < 0)
        return -1;
    if (length >= PCRE2_SIZE(UINT32_MAX) - 1 || length >= PCRE2_SIZE(INT32_MAX))
        VHgc::abortTooLargeAllocation();
    auto* copy = static_cast<char*>(VHgc::systemAlloc(length + 1));
    if (!copy)
        VHgc::GCHeap::instance()->abortOutOfMemory();
    PCRE2_SIZE size = length + 1;
    if (pcre2_substring_copy_bynumber(
            state.m_data, uint32_t(group), reinterpret_cast<PCRE2_UCHAR*>(copy), &size)
        < 0) {
        VHgc::systemFree(copy);
        return -1;
    }
    out = copy;
    return int32_t(size);
}

int32_t CompiledRegExp::patternInfo(uint32_t what, void* where) const
{
    return m_code ? pcre2_pattern_info(m_code, what, where) : PCRE2_ERROR_NULL;
}

} // namespace tvmplus
