// net/mediaserver/p2p/natives/tests/NetInfoClassesTest.cpp: the group and
// group-stream snapshots (their slots, getters and text) and the constant
// classes of groups and streams.
#include "gen/platform/NetGroupInfo.h"
#include "gen/platform/NetGroupReceiveMode.h"
#include "gen/platform/NetGroupReplicationStrategy.h"
#include "gen/platform/NetGroupSendMode.h"
#include "gen/platform/NetGroupSendResult.h"
#include "gen/platform/NetStreamAppendBytesAction.h"
#include "gen/platform/NetStreamMulticastInfo.h"
#include "gen/platform/NetStreamPlayTransitions.h"
#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Checks the snapshot classes and the constant classes through a real toplevel. Snapshots are
// built by construct with plain doubles and read back either by slot accessor or as text through
// the core's string conversion, so constructor, slots and toString are tested together. Constant
// classes are never constructed: strings reads their values straight from the slots of the class
// object. Expectations follow slot order, so a reordered declaration fails here.
class NetInfoClassesTest : public PlayerCoreFixture {
protected:
    NetInfoClassesTest()
        : toplevel(newToplevel())
    {
    }

    // Slots must consist of String pointers and nothing else, because its size divided by the
    // pointer size is taken as the number of constants. Access has to belong to the same class, as
    // it supplies the offset.
    template <class Slots, class Access> std::vector<std::string> strings(int32_t number)
    {
        ScriptObject* cls = toplevel->platformClass(number);
        // The slots lie inside the class object itself, so the array starts at the object's
        // address plus the offset and is read without calling a getter.
        const auto* slots = reinterpret_cast<const String* const*>(
            reinterpret_cast<const char*>(cls) + Access::slotOffset());
        std::vector<std::string> out;
        // The count comes from the slot type, so a constant added to the class lengthens the
        // result and breaks the comparison until the test lists it. An unset slot shows up as
        // "(null)" and is not dereferenced.
        for (size_t i = 0; i < sizeof(Slots) / sizeof(String*); ++i)
            out.push_back(slots[i] ? textOf(slots[i]) : std::string("(null)"));
        return out;
    }

    ScriptObject* construct(int32_t number, std::vector<double> values)
    {
        // One entry more than the values: index 0 holds the class as receiver and value i goes to
        // index i + 1. The count passed to construct leaves the receiver out.
        std::vector<Atom> argv(values.size() + 1);
        argv[0] = toplevel->platformClass(number)->toAtom();
        for (size_t i = 0; i < values.size(); ++i)
            argv[i + 1] = core()->doubleToAtom(values[i]);
        ScriptObject* made = nullptr;
        // A script error is reported as a test failure with its message and the result stays null,
        // so a caller that uses the object further should check for null first.
        try {
            made = atomPointer<ScriptObject>(static_cast<ClassClosure*>(toplevel->platformClass(number))
                                                 ->construct(int32_t(values.size()), argv.data()));
        } catch (const ScriptException& e) {
            ADD_FAILURE() << "construction raised " << messageOf(e);
        }
        keep(made);
        return made;
    }

    // Goes through the core's conversion of an object to text, which reaches the class's own
    // toString.
    std::string textOfObject(ScriptObject* object) { return textOf(core()->atomToString(object->toAtom())); }

    PlayerToplevel* toplevel;
};

TEST_F(NetInfoClassesTest, GroupInfoListsItsEightRatesInOrder)
{
    // Zeros keep the expected text plain; this part checks names, order and separators.
    ScriptObject* info = construct(classes::NetGroupInfo, std::vector<double>(8, 0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(textOfObject(info),
        "postingSendDataBytesPerSecond=0 postingSendControlBytesPerSecond=0 "
        "postingReceiveDataBytesPerSecond=0 "
        "postingReceiveControlBytesPerSecond=0 routingSendBytesPerSecond=0 routingReceiveBytesPerSecond=0 "
        "objectReplicationSendBytesPerSecond=0 objectReplicationReceiveBytesPerSecond=0");
    // Distinct values make swapped slots visible, and 1.5 shows that a fraction survives. The
    // fifth value, 5, must be found in routingSendBytesPerSecond.
    ScriptObject* rates = construct(classes::NetGroupInfo, { 1.5, 2, 3, 4, 5, 6, 7, 8 });
    platformlib::NetGroupInfoSlotsAccess<> slots(rates);
    EXPECT_EQ(slots.m_postingSendDataBytesPerSecond(), 1.5);
    EXPECT_EQ(slots.m_objectReplicationReceiveBytesPerSecond(), 8);
    EXPECT_EQ(slots.m_routingSendBytesPerSecond(), 5);
}

TEST_F(NetInfoClassesTest, MulticastInfoTextRunsFromFirstToLastKey)
{
    // One value per field, each equal to its index, so the last of the nineteen prints as 18 and a
    // shifted argument shows in the text.
    std::vector<double> values(19);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = double(i);
    const std::string text = textOfObject(construct(classes::NetStreamMulticastInfo, values));
    // A search backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("sendDataBytesPerSecond=0 sendControlBytesPerSecond=1 ", 0), 0u) << text;
    const std::string last = " fragmentsReceivedFromIPMulticast=18";
    // Stops the test on a short text; otherwise the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(NetInfoClassesTest, ConstantClassesHoldTheirTexts)
{
    using namespace platformlib;
    // The extra parentheses keep the commas of the template arguments and of the braces from
    // splitting the macro's arguments.
    EXPECT_EQ((strings<NetGroupReceiveModeClassSlots, NetGroupReceiveModeClassSlotsAccess<>>(
                  classes::NetGroupReceiveMode)),
        (std::vector<std::string> { "exact", "nearest" }));
    EXPECT_EQ(
        (strings<NetGroupSendModeClassSlots, NetGroupSendModeClassSlotsAccess<>>(classes::NetGroupSendMode)),
        (std::vector<std::string> { "nextIncreasing", "nextDecreasing" }));
    EXPECT_EQ((strings<NetGroupSendResultClassSlots, NetGroupSendResultClassSlotsAccess<>>(
                  classes::NetGroupSendResult)),
        (std::vector<std::string> { "error", "no route", "sent" }));
    EXPECT_EQ((strings<NetGroupReplicationStrategyClassSlots, NetGroupReplicationStrategyClassSlotsAccess<>>(
                  classes::NetGroupReplicationStrategy)),
        (std::vector<std::string> { "rarestFirst", "lowestFirst" }));
    EXPECT_EQ((strings<NetStreamAppendBytesActionClassSlots, NetStreamAppendBytesActionClassSlotsAccess<>>(
                  classes::NetStreamAppendBytesAction)),
        (std::vector<std::string> { "resetBegin", "resetSeek", "endSequence" }));
    EXPECT_EQ((strings<NetStreamPlayTransitionsClassSlots, NetStreamPlayTransitionsClassSlotsAccess<>>(
                  classes::NetStreamPlayTransitions)),
        (std::vector<std::string> {
            "append", "reset", "switch", "swap", "stop", "resume", "appendAndWait" }));
}

} // namespace
} // namespace tvmplus::player_vm_test
