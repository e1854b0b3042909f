// player/core/tests/LegacyCallsTest.cpp: calls of legacy functions from
// native code, recorded calls, the recursion limit and broadcasts to the
// global listener objects.
#include "player/core/tests/LegacyPlayerFixture.h"

#include "legacy/objects/ActionList.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptFunction.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "tools/debug/PlayerDebugger.h"

#include <vector>

namespace {

// The tests push arguments on the argument stack, make the call and pop its one result from the
// same stack. callFunction() answers false when the call is over on return, as with native
// functions, and true when it has set up a frame for a script body, which doActions() then runs.
class LegacyCallsTest : public LegacyPlayerFixture {
protected:
    TessicStack& stack() { return player()->stack(CorePlayer::kArgumentStack); }
    // Pushes arguments so that the first is on top.
    void push(std::initializer_list<ScriptAtom> arguments)
    {
        // Pushed in reverse: for { 7, 8 } the 8 goes first and the 7 ends on top, where the callee
        // finds its first argument.
        std::vector<ScriptAtom> values(arguments);
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            stack().push(*it);
    }
    // A second-format function record: parameters (register, name), then
    // the body.
    std::vector<uint8_t> record(uint8_t registers, uint16_t flags,
        std::vector<std::pair<uint8_t, std::string>> parameters, std::vector<uint8_t> body)
    {
        // Two-byte numbers are written low byte first. record(2, 0x05, {}, body) with a body of 96
        // 00 00 gives 00 00 02 05 00, then the length 03 00, then the body.
        std::vector<uint8_t> bytes = { uint8_t(parameters.size()), uint8_t(parameters.size() >> 8), registers,
            uint8_t(flags), uint8_t(flags >> 8) };
        for (const auto& [reg, parameterName] : parameters) {
            bytes.push_back(reg);
            bytes.insert(bytes.end(), parameterName.begin(), parameterName.end());
            bytes.push_back(0);
        }
        bytes.push_back(uint8_t(body.size()));
        bytes.push_back(uint8_t(body.size() >> 8));
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
    LegacyScriptFunction* scriptFunction(const std::vector<uint8_t>& bytes, int version = 7)
    {
        // The function is given a pointer into this copy, so the bytes must outlive it. When
        // m_records grows, the inner vectors are moved and keep their buffers, so pointers handed
        // out earlier stay valid.
        m_records.push_back(bytes);
        LegacyScriptFunction* function
            = LegacyScriptFunction::create(player(), nullptr, 0, 0, version, nullptr);
        function->setRecord(m_records.back().data(), int32_t(m_records.back().size()), 2);
        return function;
    }
    // Registers are a window of the register stack that starts at the frame's registerBase. It
    // needs a current context, so call it after callFunction() and before doActions() ends the
    // frame.
    ScriptAtom reg(uint32_t index)
    {
        ActionContext* context = player()->currentActionContext();
        return player()->stack(CorePlayer::kRegisterStack).at(uint32_t(context->registerBase) + index);
    }

    // Static because the native callbacks capture nothing and have no other place to count. Its
    // value carries over from test to test, so each user sets it to 0 first.
    static int s_calls;

private:
    std::vector<std::vector<uint8_t>> m_records;
};

int LegacyCallsTest::s_calls = 0;

TEST_F(LegacyCallsTest, ANativeCallUsesTheArgumentsTheStackHolds)
{
    // Packs two facts into one number, the argument count times 100 plus the first argument: 2 *
    // 100 + 7 = 207.
    LegacyScriptObject* count = nativeFunction([](LegacyNativeCall& call) {
        call.result = ScriptAtom::integer(
            call.argumentCount * 100 + (call.argumentCount ? call.arguments[0].intValue() : 0));
    });
    push({ ScriptAtom::integer(7), ScriptAtom::integer(8) });
    // The call claims 5 arguments but the stack holds 2; the count is cut to 2 rather than reading
    // below the stack.
    EXPECT_FALSE(player()->callFunction(nullptr, nullptr, count, 5, false));
    ASSERT_EQ(stack().depth(), 1u);
    EXPECT_EQ(stack().pop(), ScriptAtom::integer(207));
    // By name: a member of the receiver, or nothing (one undefined result).
    LegacyScriptObject* receiver = newObject();
    receiver->setMemberByName("count", object(count), 0);
    push({ ScriptAtom::integer(1) });
    EXPECT_FALSE(player()->callFunctionByName(receiver, nullptr, "count", 1, false, 0, 0));
    EXPECT_EQ(stack().pop(), ScriptAtom::integer(101));
    push({ ScriptAtom::integer(1), ScriptAtom::integer(2) });
    // The missing function still uses up both arguments and leaves one undefined, so callers can
    // pop a result either way.
    EXPECT_FALSE(player()->callFunctionByName(receiver, nullptr, "missing", 2, false, 0, 0));
    EXPECT_EQ(stack().depth(), 1u);
    EXPECT_EQ(stack().pop(), ScriptAtom::undefined());
}

TEST_F(LegacyCallsTest, CallsRecordedWhileTheDebuggerHoldsThePlayer)
{
    s_calls = 0;
    LegacyScriptObject* counter = nativeFunction([](LegacyNativeCall& call) {
        ++s_calls;
        call.result = call.argumentCount ? call.arguments[0] : ScriptAtom::undefined();
    });
    // While held, the player records a call instead of running it, but still takes the argument
    // and pushes undefined at once, so the caller's stack stays balanced.
    player()->debugger().setHoldsPlayer(true);
    // One call more than the limit; the dropped one has to leave the same single undefined as
    // those recorded.
    for (int i = 0; i < CorePlayer::kMaxPendingCalls + 1; ++i) {
        push({ ScriptAtom::integer(i) });
        EXPECT_FALSE(player()->callFunction(nullptr, nullptr, counter, 1, false));
        ASSERT_EQ(stack().depth(), 1u);
        EXPECT_EQ(stack().pop(), ScriptAtom::undefined());
    }
    EXPECT_EQ(player()->pendingCallCount(), CorePlayer::kMaxPendingCalls) << "the 2049th is dropped";
    EXPECT_EQ(s_calls, 0);
    player()->debugger().setHoldsPlayer(false);
    player()->debugger().setSessionActive(true);
    // The hold has to be lifted first. The counter returns its argument, yet the stack ends empty:
    // nobody waits for these results any more, so they are discarded.
    player()->runPendingCalls();
    EXPECT_EQ(s_calls, CorePlayer::kMaxPendingCalls);
    EXPECT_EQ(player()->pendingCallCount(), 0);
    EXPECT_EQ(stack().depth(), 0u);
}

TEST_F(LegacyCallsTest, AScriptCallBuildsItsFrameRegistersAndMembers)
{
    const std::vector<uint8_t> body = { 0x96, 0x00, 0x00 };
    // Bodies are queued under the function's security context.
    static const int kDomain = 0;
    player()->setCurrentSecurityContext(SecurityContext::create(gc(), &kDomain, 7));
    LegacyScriptObject* receiver = newObject();
    {
        // this in register 1; the arguments object would take register 2,
        // which does not exist, and bit 0x04 forbids the member.
        LegacyScriptFunction* function = scriptFunction(record(2, 0x01 | 0x04, {}, body));
        push({ ScriptAtom::integer(5) });
        ASSERT_TRUE(player()->callFunction(receiver, nullptr, function, 1, false));
        ActionContext* frame = player()->currentActionContext();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(reg(1), object(receiver));
        LegacyScriptObject* activation = frame->activation();
        EXPECT_EQ(activation->findMember(name("arguments")), nullptr);
        EXPECT_EQ(activation->findMember(name("this")), nullptr);
        ASSERT_FALSE(frame->body()->isEmpty());
        EXPECT_EQ(frame->body()->head()->length, 3);
        // Running the queued body ends the frame; the body returns nothing, so the result is
        // undefined.
        player()->doActions(1);
        EXPECT_EQ(player()->currentActionContext(), nullptr);
        EXPECT_EQ(stack().pop(), ScriptAtom::undefined());
    }
    {
        // Parameters: one to register 1, one as a member, one missing; the
        // preload of "this" comes after them and wins register 1.
        LegacyScriptFunction* function
            = scriptFunction(record(3, 0x01, { { 1, "a" }, { 0, "b" }, { 0, "c" } }, body));
        // The first argument goes to register 1 and is then overwritten by "this". Register 0
        // marks a parameter that becomes a member: b gets 2, and c exists but is undefined. The
        // arguments object counts the 2 values passed, not the 3 parameters declared.
        push({ ScriptAtom::integer(1), ScriptAtom::integer(2) });
        ASSERT_TRUE(player()->callFunction(receiver, nullptr, function, 2, false));
        LegacyScriptObject* activation = player()->currentActionContext()->activation();
        EXPECT_EQ(reg(1), object(receiver));
        EXPECT_EQ(get(activation, "b"), ScriptAtom::integer(2));
        ASSERT_NE(activation->findMember(name("c")), nullptr);
        EXPECT_TRUE(get(activation, "c").isUndefined());
        ScriptAtom arguments = get(activation, "arguments");
        ASSERT_TRUE(arguments.isObject());
        EXPECT_EQ(arguments.objectValue()->getLength(), 2);
        player()->doActions(1);
        stack().pop();
    }
    {
        // A record that ends early reads zeros and queues no bytes past it.
        const std::vector<uint8_t> truncated = { 0x01, 0x00, 0x02 };
        // The three bytes give one parameter and two registers, then run out. Flags, the
        // parameter's register and name and the body length all read as zero, and the call still
        // makes a frame and a result.
        LegacyScriptFunction* function = scriptFunction(truncated);
        ASSERT_TRUE(player()->callFunction(receiver, nullptr, function, 0, false));
        player()->doActions(1);
        stack().pop();
    }
}

TEST_F(LegacyCallsTest, ConstructorsSetTheirConstructorMembersByVersion)
{
    LegacyScriptObject* constructor = nativeFunction([](LegacyNativeCall&) {});
    LegacyScriptObject* prototype = newObject();
    constructor->setMemberByName("prototype", object(prototype), 0);
    struct Case {
        int version;
        bool constructorMember;
    };
    // Version 6 code gives the new object a "constructor" member and version 7 code does not;
    // "__constructor__" and the prototype are set in both.
    for (const Case& c : { Case { 6, true }, Case { 7, false } }) {
        SCOPED_TRACE(c.version);
        RunningCode code(player(), c.version);
        // The last argument asks for construction: the result is the new object although the
        // function sets none.
        EXPECT_FALSE(player()->callFunction(nullptr, nullptr, constructor, 0, true));
        const ScriptAtom made = stack().pop();
        ASSERT_TRUE(made.isObject());
        LegacyScriptObject* o = made.objectValue();
        EXPECT_EQ(o->prototype(), prototype);
        EXPECT_EQ(o->findMemberExact(name("constructor")) != nullptr, c.constructorMember);
        EXPECT_EQ(get(o, "__constructor__"), object(constructor));
    }
    // A script constructor leaves the new object at once.
    LegacyScriptFunction* script = scriptFunction(record(0, 0, {}, {}));
    // The object is on the stack before the body has run, so the body's own result must not be
    // pushed as well: the depth stays 1 after doActions().
    ASSERT_TRUE(player()->callFunction(nullptr, nullptr, script, 0, true));
    EXPECT_EQ(stack().depth(), 1u);
    player()->doActions(1);
    EXPECT_EQ(stack().depth(), 1u);
    EXPECT_TRUE(stack().pop().isObject());
}

TEST_F(LegacyCallsTest, TheRecursionLimitStopsEveryLaterCall)
{
    s_calls = 0;
    player()->setRecursionLimit(4);
    LegacyScriptObject* recurse = nativeFunction([](LegacyNativeCall& call) {
        ++s_calls;
        call.player->callFunction(nullptr, nullptr, call.function, 0, false);
        call.player->stack(CorePlayer::kArgumentStack).pop();
    });
    // Each run calls itself once more. The fourth run reaches the limit and sets the exceeded
    // state, so the call it makes is refused and the count stops at 4.
    EXPECT_FALSE(player()->callFunction(nullptr, nullptr, recurse, 0, false));
    stack().pop();
    EXPECT_EQ(s_calls, 4) << "depths 1 to 3, then the call that reaches the limit still runs";
    EXPECT_TRUE(player()->depthExceeded());
    EXPECT_EQ(player()->debugger().lastLimitReported(), 1);
    // The depth is back to 0 while the exceeded state stays set, so it is that state and not the
    // depth that refuses the calls below.
    EXPECT_EQ(player()->nativeCallDepth(), 0);
    // Every later call returns at once, leaving the stack untouched.
    push({ ScriptAtom::integer(1) });
    EXPECT_FALSE(player()->callFunction(nullptr, nullptr, recurse, 1, false));
    // The one entry left is the argument itself, not a result: a refused call neither takes its
    // arguments nor pushes undefined.
    EXPECT_EQ(stack().depth(), 1u);
    EXPECT_EQ(s_calls, 4);
}

TEST_F(LegacyCallsTest, AMemberOfAForeignObjectIsCalledOnlyWhenTheCallerMayReachIt)
{
    s_calls = 0;
    // A domain is told apart by address, not by value: both are 0, yet they are two domains.
    static const int kRootDomain = 0;
    static const int kCallerDomain = 0;
    SecurityContext* root = SecurityContext::create(gc(), &kRootDomain, 10);
    SecurityContext* caller = SecurityContext::create(gc(), &kCallerDomain, 10);
    clip(level0())->setSecurityContext(root);
    LegacyScriptObject* foreign = newObject();
    foreign->setSecurityContext(root);
    // The caller's own function, left on the root movie's object, and one of the root movie's.
    for (auto [name, context] : { std::pair { "mine", caller }, std::pair { "theirs", root } }) {
        // The two functions differ only in their security context and hang on the same foreign
        // object, so the different outcomes below must come from the function's own context.
        LegacyScriptObject* function = nativeFunction([](LegacyNativeCall& call) {
            ++s_calls;
            call.result = ScriptAtom::integer(1);
        });
        function->setSecurityContext(context);
        foreign->setMemberByName(name, object(function), 0);
    }
    player()->setCurrentSecurityContext(caller);
    EXPECT_FALSE(player()->callFunctionByName(foreign, nullptr, "mine", 0, false, 0, 0));
    EXPECT_EQ(stack().pop(), ScriptAtom::integer(1));
    // The refused call looks like a missing member: undefined on the stack, no error, and the
    // counter stays at 1.
    EXPECT_FALSE(player()->callFunctionByName(foreign, nullptr, "theirs", 0, false, 0, 0));
    EXPECT_EQ(stack().pop(), ScriptAtom::undefined());
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(player()->currentSecurityContext(), caller);
    player()->setCurrentSecurityContext(nullptr);
}

TEST_F(LegacyCallsTest, BroadcastsReachTheNamedObjectOfEachDomain)
{
    // Listeners count their calls and answer their "answer" member.
    LegacyScriptObject* broadcast = nativeFunction([](LegacyNativeCall& call) {
        ++s_calls;
        // findMemberByName() is followed without a check, so every listener needs an "answer"
        // member.
        call.result = call.thisValue.objectValue()->findMemberByName("answer")->value;
    });
    s_calls = 0;
    static const int kDomainA = 0;
    static const int kDomainB = 0;
    std::vector<LegacyScriptObject*> listeners;
    // Each domain gets its own chain from global to "a" to "Stage", so the one path "a.Stage"
    // finds a different listener under each global.
    for (const void* domain : { static_cast<const void*>(&kDomainA), static_cast<const void*>(&kDomainB) }) {
        SecurityContext* context = SecurityContext::create(gc(), domain, 8);
        LegacyScriptObject* global = newObject();
        LegacyScriptObject* holder = newObject();
        LegacyScriptObject* listener = newObject();
        listener->setMemberByName("broadcastMessage", object(broadcast), 0);
        listener->setMemberByName("answer", ScriptAtom::boolean(false), 0);
        global->setMemberByName("a", object(holder), 0);
        holder->setMemberByName("Stage", object(listener), 0);
        player()->domains.emplace_back(context, global);
        listeners.push_back(listener);
    }
    EXPECT_FALSE(player()->broadcastToGlobal("a.Stage", "onResize", nullptr, 0, false, false, nullptr));
    EXPECT_EQ(s_calls, 2) << "one listener in each domain";
    listeners[1]->setMemberByName("answer", ScriptAtom::boolean(true), 0);
    // One true answer makes the whole broadcast true, and both listeners still run, which takes
    // the count from 2 to 4.
    EXPECT_TRUE(player()->broadcastToGlobal("a.Stage", "onResize", nullptr, 0, false, false, nullptr));
    EXPECT_EQ(s_calls, 4);
    EXPECT_FALSE(player()->broadcastToGlobal("a.Missing", "onResize", nullptr, 0, false, false, nullptr));
    // The path ends at a boolean rather than an object, so there is nothing to call and the answer
    // is false, as for a missing name.
    EXPECT_FALSE(
        player()->broadcastToGlobal("a.Stage.answer", "onResize", nullptr, 0, false, false, nullptr));
    EXPECT_EQ(s_calls, 4);
    // The broadcasts take every listener's result off the stack themselves.
    EXPECT_EQ(stack().depth(), 0u);
    EXPECT_EQ(player()->currentSecurityContext(), nullptr)
        << "each domain's context only while it is searched";
}

} // namespace
