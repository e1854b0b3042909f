// net/access/bridge/tests/NetScriptObjectTest.cpp
//
// The net script-object bridge: construction needs calling code; invoke
// reaches the peer's native method with the values converted, or nothing
// without a peer; callbacks and status events on behalf of the peer.
#include "net/access/bridge/tests/BridgeFixture.h"

#include <cstdlib>

#include "legacy/objects/LegacyMemberRecord.h"
#include "runtime/gc/OutOfMemoryAbort.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::player_vm_test {
namespace {

// Adds nothing to the shared fixture but a suite name. Most tests give an object a spy peer, act
// on it, and then read what was recorded: native calls in g_calls, dispatched event names in log,
// and the latest event in m_lastEvent.
class NetScriptObjectTest : public BridgeFixture { };

TEST_F(NetScriptObjectTest, ConstructionWithoutCallingCodeRaises2000)
{
    // Dropping the fixture's calling code must come before construct, which is then expected to
    // throw. The failure after the call catches the case where it returns normally.
    m_code.reset();
    // The only slot is the receiver, so the argument count passed below is 0.
    Atom argv[1] = { sharedObjectClass()->toAtom() };
    try {
        sharedObjectClass()->construct(0, argv);
        ADD_FAILURE() << "made without calling code";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2000);
        EXPECT_EQ(messageOf(e), "Error #2000: No active security context.");
    }
}

TEST_F(NetScriptObjectTest, EachObjectsLegacyConstructorMakesAPeerOfItsOwn)
{
    // Constructed by name from the global object, the peer is a new
    // object each time, never the global object itself.
    NetScriptObject* first = newNetConnection();
    NetScriptObject* second = newNetConnection();
    ASSERT_NE(first->peer(), nullptr);
    ASSERT_NE(second->peer(), nullptr);
    // The peers must differ from each other and from the global object, yet share one prototype:
    // separate state, common methods.
    EXPECT_NE(first->peer(), second->peer());
    EXPECT_NE(first->peer(), player()->getGlobalObject(true));
    EXPECT_EQ(first->peer()->kind(), kKindNetConnection);
    EXPECT_EQ(first->peer()->prototype(), second->peer()->prototype());
}

TEST_F(NetScriptObjectTest, WithoutAPeerInvokeAnswersUndefinedAndCallsNothing)
{
    // An object without a peer reports class id -1. Its invoke still accepts a method number and
    // values, but the empty call list shows that no native method ran.
    NetScriptObject* object = peerless();
    EXPECT_EQ(object->peer(), nullptr);
    EXPECT_EQ(object->legacyClassId(), -1);
    Atom values[1] = { intToAtom(1) };
    EXPECT_EQ(object->invoke(4, values, 1), kUndefinedAtom);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(NetScriptObjectTest, InvokeCallsThePeersMethodWithTheValuesConverted)
{
    NetScriptObject* object = withSpyPeer();
    // An integer, a string and null each take their own path through the conversion, and the spy
    // records the legacy form of each as text.
    Atom values[3] = { intToAtom(-7), str("two")->toAtom(), kNullObjectAtom };
    // The spy answers its argument count.
    EXPECT_EQ(object->invoke(9, values, 3), intToAtom(3));
    // The size is asserted first because the lines below index the list, which would be undefined
    // on an empty vector.
    ASSERT_EQ(g_calls.size(), 1u);
    // The method number arrives unchanged, and the receiver is the peer, not the script object
    // that was asked.
    EXPECT_EQ(g_calls[0].method, 9u);
    EXPECT_EQ(g_calls[0].arguments, (std::vector<std::string> { "-7", "two", "null" }));
    EXPECT_EQ(g_calls[0].self, object->peer());
}

TEST_F(NetScriptObjectTest, APreparedLastArgumentGoesAsItIsAndPeerMembersAreSet)
{
    NetScriptObject* object = withSpyPeer();
    // The last slot is what the prepared argument replaces. The count stays 2, so the first call
    // passes 1 and "prepared" and drops "replaced". An undefined prepared value means there is
    // none, and the slot is converted like the others.
    Atom values[2] = { intToAtom(1), str("replaced")->toAtom() };
    object->invokeWithPreparedLastArgument(3, values, 2, legacyText("prepared"));
    object->invokeWithPreparedLastArgument(3, values, 2, ScriptAtom::undefined());
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].arguments, (std::vector<std::string> { "1", "prepared" }));
    EXPECT_EQ(g_calls[1].arguments, (std::vector<std::string> { "1", "replaced" })) << "undefined: converted";

    object->setPeerMember("client", str("c")->toAtom());
    // The member is read from the peer itself, which shows that the value was converted and stored
    // on the legacy side.
    LegacyMemberRecord* member = object->peer()->findMemberByName("client");
    ASSERT_TRUE(member);
    EXPECT_EQ(legacyToText(member->value), "c");
    peerless()->setPeerMember("client", intToAtom(1)); // nothing without a peer
}

TEST_F(NetScriptObjectTest, InvokeWithArgsArrayPassesTheElements)
{
    NetScriptObject* object = withSpyPeer();
    // The spy answers how many arguments it got, so 0 confirms that the array itself was not
    // passed as an argument.
    EXPECT_EQ(object->invokeWithArgsArray(1, newArray()), intToAtom(0));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].arguments.empty()) << "an empty array passes no argument";

    // Past 500 elements the values are gathered in scratch memory: the
    // call is the same.
    ArrayObject* many = newArray();
    // 501 is the first size past the limit. Each element equals its index, so a first text of "0"
    // and a last of "500" show that the ends are in place and the size check shows that none was
    // dropped.
    for (uint32_t i = 0; i < 501; ++i)
        many->setUintProperty(i, intToAtom(int32_t(i)));
    EXPECT_EQ(object->invokeWithArgsArray(2, many), intToAtom(501));
    ASSERT_EQ(g_calls.size(), 2u);
    ASSERT_EQ(g_calls[1].arguments.size(), 501u);
    EXPECT_EQ(g_calls[1].arguments.front(), "0");
    EXPECT_EQ(g_calls[1].arguments.back(), "500");
}

using NetScriptObjectDeathTest = NetScriptObjectTest;

TEST_F(NetScriptObjectDeathTest, AnArgumentArrayOf2To29ElementsAbortsTheAllocation)
{
    // The threadsafe style runs the test binary again for the child instead of going on from a
    // plain fork, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NetScriptObject* object = withSpyPeer();
    ArrayObject* huge = newArray();
    // Setting the length alone claims 536870912 elements without the test storing any.
    huge->setLength(1u << 29);
    // The abort leaves the heap aborting: seen in a process of its own.
    EXPECT_EXIT(
        {
            try {
                object->invokeWithArgsArray(1, huge);
            } catch (const VHgc::OutOfMemoryAbort&) {
                // _Exit ends the child at once, without destructors or exit handlers that might
                // touch the aborting heap. Code 3 tells the caught abort from a crash or another
                // exit.
                std::_Exit(3);
            }
        },
        testing::ExitedWithCode(3), "");
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(NetScriptObjectTest, ACallbackTheTargetLacksAnswersFalseAndDispatchesNothing)
{
    NetScriptObject* object = withSpyPeer();
    watchAsyncErrors(object);
    // The slot starts at 5 so that undefined afterwards proves it was written, even though the
    // callback was not found.
    ScriptAtom result = ScriptAtom::integer(5);
    EXPECT_FALSE(object->invokeBridgeCallback("onMissing", nullptr, 0, nullptr, &result));
    EXPECT_TRUE(result.isUndefined()) << "the result slot starts undefined";
    EXPECT_EQ(log, "");
}

TEST_F(NetScriptObjectTest, ACallbackRunsWithTheArgumentsConvertedAndAnswers)
{
    NetScriptObject* object = withSpyPeer();
    ScriptObject* client = newObject();
    // The callback fills this list by reference. Its argv holds the receiver in slot 0 and argc
    // leaves that slot out, so the arguments are argv[1] up to and including argv[argc].
    std::vector<Atom> seen;
    set(client, "onResult", function([&](int32_t argc, Atom* argv) {
        EXPECT_EQ(argv[0], client->toAtom()) << "the target is the receiver";
        seen.assign(argv + 1, argv + 1 + argc);
        return str("done")->toAtom();
    }));
    ScriptAtom args[2] = { ScriptAtom::integer(4), legacyText("x") };
    ScriptAtom result;
    EXPECT_TRUE(object->invokeBridgeCallback("onResult", args, 2, client, &result));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], intToAtom(4));
    EXPECT_EQ(text(seen[1]), "x");
    // The script string that the callback returned comes back converted to a legacy value in the
    // result slot.
    EXPECT_EQ(legacyToText(result), "done");
}

TEST_F(NetScriptObjectTest, ACallbackThatThrowsAnswersFalseWithOneAsyncError)
{
    NetScriptObject* object = withSpyPeer();
    ScriptObject* client = newObject();
    set(client, "onBad", function([&](int32_t, Atom*) -> Atom { toplevel->throwError(1000); }));
    // The listener has to be in place before the call, since the event is sent while the
    // callback's failure is handled. The null result pointer shows that a caller may ignore the
    // answer.
    watchAsyncErrors(object);
    EXPECT_FALSE(object->invokeBridgeCallback("onBad", nullptr, 0, client, nullptr));
    EXPECT_EQ(log, "asyncError;") << "exactly one event";
    ASSERT_TRUE(m_lastEvent);
    // The event's id is the caught error's; its text is 2095's.
    EXPECT_EQ(get(m_lastEvent, "errorID"), intToAtom(1000));
    const std::string message = text(get(m_lastEvent, "text"));
    EXPECT_NE(message.find("NetConnection was unable to invoke callback onBad."), std::string::npos)
        << message;
    EXPECT_TRUE(atomIsObject(get(m_lastEvent, "error")));
}

TEST_F(NetScriptObjectTest, StatusInfoThatIsNoObjectDispatchesNothing)
{
    NetScriptObject* object = withSpyPeer();
    watch(object, "netStatus");
    // Null and a number are both refused before any event is made, so the log stays empty after
    // two tries.
    for (ScriptAtom info : { ScriptAtom::null(), ScriptAtom::integer(3) }) {
        EXPECT_FALSE(
            object->dispatchNetStatus(nullptr, nullptr, nullptr, nullptr, &info, nullptr, nullptr, false));
    }
    EXPECT_EQ(log, "");

    LegacyScriptObject* legacy = player()->newLegacyObject(0);
    legacy->setStringByName("code", "A.B");
    const ScriptAtom info = ScriptAtom::object(legacy);
    // The final flag sets whether the event can be cancelled: true here, false in the test that
    // builds the info itself.
    object->dispatchNetStatus(nullptr, nullptr, nullptr, nullptr, &info, nullptr, nullptr, true);
    EXPECT_EQ(log, "netStatus;");
    ASSERT_TRUE(m_lastEvent);
    EXPECT_TRUE(m_lastEvent->getCancelable());
    // The legacy info object reaches the listener as a script object, so its code reads as an
    // ordinary property.
    EXPECT_EQ(text(get(atomPointer<ScriptObject>(get(m_lastEvent, "info")), "code")), "A.B");
}

TEST_F(NetScriptObjectTest, StatusWithoutInfoBuildsItInOrderUpToTheFirstNullName)
{
    NetScriptObject* object = withSpyPeer();
    watch(object, "netStatus");
    // Names and values run in parallel, so x pairs with 1 and y with 2. The null name ends the
    // list, and the pairs of 3 and 4 are left out.
    const char* names[] = { "x", "y", nullptr, "z" };
    Atom values[] = { intToAtom(1), intToAtom(2), intToAtom(3), intToAtom(4) };
    // The four strings become code, level, description and details in that order. Passing null for
    // the info object is what makes the call build one from them.
    object->dispatchNetStatus(str("NetConnection.Connect.Success"), str("status"), str("d"), str("e"),
        nullptr, names, values, false);
    ASSERT_TRUE(m_lastEvent);
    EXPECT_FALSE(m_lastEvent->getBubbles());
    EXPECT_FALSE(m_lastEvent->getCancelable());
    auto* info = atomPointer<ScriptObject>(get(m_lastEvent, "info"));
    // Enumeration order is the table's own; the properties are these.
    EXPECT_EQ(
        sortedNames(info), "code=NetConnection.Connect.Success,description=d,details=e,level=status,x=1,y=2")
        << "the extras end at the first null name";
}

TEST_F(NetScriptObjectTest, AStatusListenerThatThrowsIsReportedAndAnswersFalse)
{
    NetScriptObject* object = withSpyPeer();
    object->addEventListener(str("netStatus"),
        hold(eventFunction([&](int32_t, Atom*) -> Atom { toplevel->throwError(1000); })), false, 0, false);
    // The listener's error must not escape to the caller of dispatchNetStatus. It shows only as
    // the false answer.
    EXPECT_FALSE(object->dispatchNetStatus(
        str("c"), str("status"), nullptr, nullptr, nullptr, nullptr, nullptr, false));
}

TEST_F(NetScriptObjectTest, ANetConnectionMakesItsPeerThroughTheLegacyConstructor)
{
    NetScriptObject* connection = newNetConnection();
    ASSERT_NE(connection->peer(), nullptr);
    // A constructed connection has a real class id, in contrast to the -1 of an object without a
    // peer.
    EXPECT_EQ(connection->legacyClassId(), 2100);
    EXPECT_EQ(connection->peer()->kind(), kKindNetConnection);
}

} // namespace
} // namespace tvmplus::player_vm_test
