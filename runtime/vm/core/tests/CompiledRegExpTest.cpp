// runtime/vm/core/tests/CompiledRegExpTest.cpp
//
// The engine owner: compilation with the fixed options, matching with the
// pattern's full pair count, rejection without a program, and the compile
// recursion guard stopping the engine instead of unwinding through it.
#include <cstring>

#include "runtime/gc/SystemAlloc.h"
#include "runtime/vm/core/CompiledRegExp.h"
#include "runtime/vm/core/CompiledRegExpHolder.h"
#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class CompiledRegExpTest : public CoreFixture {
protected:
    bool compile(CompiledRegExp& re, const char* pattern, uint32_t options = PCRE2_UTF)
    {
        return re.compile(core(), nullptr, pattern, std::strlen(pattern), options);
    }
};

TEST_F(CompiledRegExpTest, MatchReportsEveryPairOfThePattern)
{
    CompiledRegExp re;
    ASSERT_TRUE(compile(re, "(a)|(b)(c)?"));
    RegExpMatchState state;
    const char* subject = "xxa";
    EXPECT_EQ(re.exec(subject, 3, 0, PCRE2_NO_UTF_CHECK, state), 4) << "three groups + the match";
    EXPECT_EQ(state.start(0), 2u);
    EXPECT_EQ(state.end(0), 3u);
    EXPECT_TRUE(state.isSet(1));
    EXPECT_FALSE(state.isSet(2));
    EXPECT_FALSE(state.isSet(3)) << "groups after the last that took part are unset";
    EXPECT_EQ(re.exec(subject, 3, 3, PCRE2_NO_UTF_CHECK, state), PCRE2_ERROR_NOMATCH);
}

// Groups are copied out as NUL-terminated text the caller frees; a group
// that took no part is the engine's error. A borrowed view matches with the
// owner's program and frees nothing of it.
TEST_F(CompiledRegExpTest, CopyGroupAndABorrowedView)
{
    CompiledRegExp re;
    ASSERT_TRUE(compile(re, "(a+)|(b)"));
    RegExpMatchState state;
    const char* subject = "xaay";
    ASSERT_EQ(re.exec(subject, 4, 0, PCRE2_NO_UTF_CHECK, state), 3);
    char* text = nullptr;
    EXPECT_EQ(re.copyGroup(state, 1, text), 2);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "aa");
    VHgc::systemFree(text);
    EXPECT_EQ(re.copyGroup(state, 2, text), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(re.copyGroup(state, 7, text), -1);

    EXPECT_FALSE(re.isBorrowed());
    CompiledRegExp* view = CompiledRegExp::borrow(re);
    EXPECT_TRUE(view->isBorrowed());
    EXPECT_EQ(view->code(), re.code());
    {
        RegExpMatchState viewState;
        EXPECT_EQ(view->exec("b", 1, 0, PCRE2_NO_UTF_CHECK, viewState), 3);
    }
    delete view; // the owner's program stays
    EXPECT_EQ(re.exec(subject, 4, 0, PCRE2_NO_UTF_CHECK, state), 3);
}

TEST_F(CompiledRegExpTest, FixedOptionsApply)
{
    CompiledRegExp re;
    // \u escapes need the script's \u handling; \w sees Unicode letters.
    ASSERT_TRUE(compile(re, "\\u0041\\w"));
    RegExpMatchState state;
    const char* subject = "A\xC3\xA9"; // "Aé"
    EXPECT_EQ(re.exec(subject, std::strlen(subject), 0, 0, state), 1);
    EXPECT_EQ(state.end(0), 3u);
    CompiledRegExp empty;
    EXPECT_TRUE(compile(empty, "a[]|b")) << "an empty class is allowed";
}

TEST_F(CompiledRegExpTest, RejectedPatternHasNoProgramAndNeverMatches)
{
    CompiledRegExp re;
    EXPECT_FALSE(compile(re, "a("));
    EXPECT_EQ(re.code(), nullptr);
    RegExpMatchState state;
    EXPECT_LT(re.exec("a(", 2, 0, 0, state), 0);
    uint32_t captures = 0;
    EXPECT_LT(re.patternInfo(PCRE2_INFO_CAPTURECOUNT, &captures), 0);
    EXPECT_EQ(core()->stackOverflows, 0);
}

TEST_F(CompiledRegExpTest, StackGuardStopsTheEngineAndReportsTheOverflow)
{
    CompiledRegExp re;
    core()->setStackLimit(UINTPTR_MAX); // every frame lies below it
    EXPECT_FALSE(compile(re, "((a))"));
    core()->setStackLimit(0);
    EXPECT_EQ(core()->stackOverflows, 1);
    EXPECT_EQ(re.code(), nullptr);
    EXPECT_TRUE(compile(re, "((a))")) << "the same owner compiles once the stack is fine";
    EXPECT_EQ(core()->stackOverflows, 1);
}

// Collections here scan no stack: the unreferenced holder is swept, and its
// destructor frees the engine's objects through the VM's allocator (the
// sanitizers watch for a double or wild free).
TEST_F(CompiledRegExpTest, SweptHolderFreesItsProgram)
{
    CompiledRegExpHolder* holder = CompiledRegExpHolder::create(gc());
    ASSERT_TRUE(compile(holder->program(), "(a+)b"));
    RegExpMatchState state;
    EXPECT_EQ(holder->program().exec("aab", 3, 0, 0, state), 2);
    collect();
}

} // namespace
} // namespace tvmplus
