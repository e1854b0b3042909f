// platform/linux/tests/LegacyDateProgramTest.cpp: the legacy Date end to
// end. The main program reads a save slot whose member is a ZMF0 Date and
// writes it again with the local zone's offset at that date; and, since
// only legacy bytecode would call the Date's methods, a session calls
// them the way that code would: through TXnative of the main program's
// legacy global object.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/ProgramRun.h"
#include "player/core/legacy/StringRep16.h"

#include "runtime/gc/platform/tests/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace legacydateprogram {

using ZoneScope = tvmplus::ScopedTimeZone;

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string u16(int value)
{
    return { char((value >> 8) & 0xFF), char(value & 0xFF) };
}

std::string u32(uint32_t value)
{
    return u16(int(value >> 16)) + u16(int(value & 0xFFFF));
}

// A ZMF0 member: its name, its value's bytes and the local flag 0.
std::string zmf0Member(const std::string& name, const std::string& value)
{
    return u16(int(name.size())) + name + value + char(0);
}

// A Date of time 0 whose zone word is zone.
std::string zmf0Date(int zone)
{
    return char(0x0B) + std::string(8, '\0') + u16(zone & 0xFFFF);
}

std::string zmf0Number(double value)
{
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    std::string bytes(1, char(0x00));
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char((bits >> shift) & 0xFF);
    return bytes;
}

// The slot "d1" holding members in ZMF0.
std::string slotBytes(const std::string& members)
{
    const std::string body = "TCSO" + u16(4) + u32(0) + u16(2) + "d1" + u32(0) + members;
    return u16(0xBF) + u32(uint32_t(body.size())) + body;
}

TEST(LegacyDateProgramTest, ASavedDateIsWrittenAgainWithTheLocalOffset)
{
    ZoneScope zone("Asia/Kolkata");
    const std::string home = "/tmp/vh-legacy-date-" + std::to_string(getpid());
    std::filesystem::remove_all(home);
    const std::string arguments = "--frames 2 --png-every 0 " + std::string(VH_SAVE_DATE_MOVIE);
    // The first run makes the slot, so that its place is known.
    const ProgramRun first = runProgramAt(VH_PARLOUR, arguments, home);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("HostSaveDate time undefined\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("HostSaveDate flush flushed\n"), std::string::npos) << first.output;
    std::string slot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home + "/parlour/Documents"))
        if (entry.path().filename() == "d1.sol")
            slot = entry.path().string();
    ASSERT_FALSE(slot.empty()) << first.output;

    // A save written elsewhere: a Date at the epoch with a zone word of 0.
    std::ofstream(slot, std::ios::binary | std::ios::trunc)
        << slotBytes(zmf0Member("when", zmf0Date(0)) + zmf0Member("runs", zmf0Number(1)));
    const ProgramRun second = runProgramAt(VH_PARLOUR, arguments, home);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("HostSaveDate time 0\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("HostSaveDate runs 1\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("HostSaveDate flush flushed\n"), std::string::npos) << second.output;
    // Five and a half hours east: UTC minus local time is -330 minutes.
    // (The store writes the members in the data object's property order,
    // which follows its hash table, not the order they were set in.)
    const std::string runs = zmf0Member("runs", zmf0Number(2));
    const std::string when = zmf0Member("when", zmf0Date(-330));
    const std::string written = bytesOf(slot);
    EXPECT_TRUE(written == slotBytes(runs + when) || written == slotBytes(when + runs))
        << testing::PrintToString(written);
    std::filesystem::remove_all(home);
}

class LegacyDateSessionTest : public ::testing::Test {
protected:
    CorePlayer* player() { return m_session.player(); }
    LegacyScriptObject* global() { return player()->getGlobalObject(true); }
    ScriptAtom member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? record->value.resolved() : ScriptAtom::undefined();
    }
    ScriptAtom number(double value) { return player()->newNumberAtom(value); }
    // function on receiver (none: null) with arguments; its result.
    ScriptAtom call(ScriptAtom function, std::vector<ScriptAtom> arguments,
        LegacyScriptObject* receiver = nullptr, bool construct = false)
    {
        EXPECT_TRUE(function.isObject());
        TessicStack& stack = player()->stack(CorePlayer::kArgumentStack);
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            stack.push(*it);
        player()->callFunctionAndRun(receiver, nullptr, ScriptAtom::undefined(), int32_t(arguments.size()),
            construct, function.objectValue(), 0, 0);
        return stack.pop();
    }
    // The Date method of id, as legacy code makes it: TXnative(103, id).
    ScriptAtom dateMethod(LegacyScriptObject* date, double id, std::vector<ScriptAtom> arguments = {})
    {
        const ScriptAtom method = call(member(global(), "TXnative"), { number(103), number(id) });
        return call(method, arguments, date);
    }
    std::string text(ScriptAtom value) { return std::string(player()->valueToString16(value)->utf8()); }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }

    ZoneScope m_zone { "Asia/Kolkata" };
    HostSession m_session;
};

TEST_F(LegacyDateSessionTest, TheCalendarAndTextFormThroughTheMainProgramsGlobalObject)
{
    ASSERT_TRUE(m_session.open(VH_DEMO_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    const ScriptAtom made = call(member(global(), "Date"), { number(0) }, nullptr, true);
    ASSERT_TRUE(made.isObject());
    LegacyScriptObject* date = made.objectValue();
    EXPECT_EQ(text(dateMethod(date, 19)), "Thu Jan 1 05:30:00 GMT+0530 1970");
    EXPECT_EQ(numberOf(dateMethod(date, 5)), 5);
    EXPECT_EQ(numberOf(dateMethod(date, 133)), 0);
    EXPECT_EQ(numberOf(dateMethod(date, 18)), -330);
    // 31 January 2024 noon, local; then February: the 29th (a leap year).
    const ScriptAtom fields
        = call(member(global(), "Date"), { number(2024), number(0), number(31), number(12) }, nullptr, true);
    ASSERT_TRUE(fields.isObject());
    EXPECT_EQ(numberOf(dateMethod(fields.objectValue(), 16)), 1706682600000.0);
    dateMethod(fields.objectValue(), 10, { number(1) });
    EXPECT_EQ(text(dateMethod(fields.objectValue(), 19)), "Thu Feb 29 12:00:00 GMT+0530 2024");

    // The frames still paint as their whole repaints do.
    for (int frame = 2; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        m_session.runFrame();
        std::vector<uint32_t> whole;
        ASSERT_TRUE(m_session.paintWholeBeside(whole)) << m_session.error();
        const std::vector<uint32_t> painted = m_session.layer().presentedImage();
        ASSERT_EQ(whole.size(), painted.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differing += (whole[i] & 0xFFFFFFu) != (painted[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace legacydateprogram
