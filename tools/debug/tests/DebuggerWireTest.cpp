// tools/debug/tests/DebuggerWireTest.cpp: the message buffer's growth, the
// framing of sent messages, the command reader's reads past the end, and
// the session's dispatch of commands it answers itself.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/debug/DataRecorder.h"
#include "tools/debug/DebuggerCommandReader.h"
#include "tools/debug/DebuggerMessage.h"
#include "tools/debug/PlayerDebugger.h"

namespace {

std::vector<uint8_t> bytesOf(const DataRecorder& recorder)
{
    return std::vector<uint8_t>(recorder.data(), recorder.data() + recorder.length());
}

TEST(DebuggerWire, RecorderGrowsClearsAndConsumes)
{
    DataRecorder recorder;
    EXPECT_EQ(recorder.capacity(), 1024);
    std::vector<uint8_t> bytes(1000, 7);
    ASSERT_TRUE(recorder.append(bytes.data(), bytes.size()));
    EXPECT_EQ(recorder.capacity(), 1024);
    // 100 more do not fit: 100 + 2 × 1000 + 8192.
    ASSERT_TRUE(recorder.append(bytes.data(), 100));
    EXPECT_EQ(recorder.capacity(), 10292);
    EXPECT_EQ(recorder.length(), 1100);
    EXPECT_EQ(recorder.data()[1099], 7);

    const uint8_t tail[] = { 1, 2, 3 };
    recorder.append(tail, 3);
    recorder.consume(1100);
    EXPECT_EQ(bytesOf(recorder), (std::vector<uint8_t> { 1, 2, 3 }));
    recorder.clear();
    EXPECT_EQ(recorder.length(), 0);
    EXPECT_EQ(recorder.capacity(), 10292);
    EXPECT_EQ(recorder.data()[0], 0);
    // Nothing is appended past the limit.
    EXPECT_FALSE(recorder.append(bytes.data(), size_t(DataRecorder::kMaxCapacity) + 1));
    EXPECT_EQ(recorder.length(), 0);
}

TEST(DebuggerWire, FieldsAreLittleEndianAndStringsEndInZero)
{
    DebuggerMessage message(30);
    message.appendByte(0xAB);
    message.appendUInt16(0x0102);
    message.appendUInt32(0x03040506);
    message.appendUInt64(0x0708090A0B0C0D0Eull);
    message.appendString("hi");
    message.appendString(nullptr);
    message.appendVMString(nullptr);
    EXPECT_EQ(bytesOf(message.payload()),
        (std::vector<uint8_t> { 0xAB, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09,
            0x08, 0x07, 'h', 'i', 0, 0, 0 }));
}

TEST(DebuggerWire, ReadsPastTheEndGiveZeroAndAnAbsentString)
{
    const uint8_t bytes[] = { 25, 0, 0, 0, 1, 2, 'a', 'b' };
    DebuggerCommandReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.readUInt32(), 25u);
    EXPECT_EQ(reader.readUInt16(), 0x0201u);
    std::string text;
    EXPECT_TRUE(reader.readString(text)); // no 0 byte: runs to the end
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(reader.hasError());
    EXPECT_EQ(reader.readUInt64(), 0u);
    EXPECT_FALSE(reader.readString(text));
    EXPECT_EQ(text, "");
}

TEST(DebuggerWire, AnActiveSessionKeepsEachFrameAnInactiveOneDropsThem)
{
    PlayerDebugger session;
    DebuggerMessage message(5);
    message.appendString("trace");
    session.send(message);
    EXPECT_TRUE(session.sentMessages().empty());

    session.setSessionActive(true);
    session.send(message);
    session.send(DebuggerMessage(17));
    ASSERT_EQ(session.sentMessages().size(), 2u);
    EXPECT_EQ(session.sentMessages()[0].type, 5u);
    EXPECT_EQ(session.sentMessages()[0].payload, (std::vector<uint8_t> { 't', 'r', 'a', 'c', 'e', 0 }));
    EXPECT_EQ(session.sentMessages()[1].type, 17u);
    EXPECT_TRUE(session.sentMessages()[1].payload.empty());
}

TEST(DebuggerWire, StopAndContinueWithoutAVmAndShortCommands)
{
    PlayerDebugger session;
    session.setSessionActive(true);
    const uint8_t stop[] = { 16, 0, 0, 0 };
    const uint8_t dumpWithoutVm[] = { 25, 0, 0, 0, 9 };
    const uint8_t unknown[] = { 99, 0 };
    const uint8_t cont[] = { 15, 0, 0, 0 };
    for (const auto& [bytes, length] : { std::pair<const uint8_t*, size_t> { stop, sizeof stop },
             { dumpWithoutVm, sizeof dumpWithoutVm }, { unknown, sizeof unknown }, { nullptr, 0 } })
        session.queueCommand(bytes, length);
    EXPECT_TRUE(session.drainEvents());
    EXPECT_TRUE(session.isHaltPending());
    EXPECT_EQ(session.haltReason(), PlayerDebugger::kHaltStopRequested);
    // Without a VM the dump takes the legacy route, which finds nothing
    // in a session without a player.
    ASSERT_EQ(session.sentMessages().size(), 1u);
    EXPECT_EQ(session.sentMessages()[0].type, uint32_t(PlayerDebugger::kMessageValues));
    EXPECT_TRUE(session.sentMessages()[0].payload.empty());

    // The halt's loop stops at the command that resumes; the rest waits.
    session.queueCommand(cont, sizeof cont);
    session.queueCommand(stop, sizeof stop);
    session.runCommandLoop();
    EXPECT_EQ(session.haltReason(), PlayerDebugger::kHaltNone);
    EXPECT_TRUE(session.drainEvents());
    EXPECT_EQ(session.haltReason(), PlayerDebugger::kHaltStopRequested);
}

TEST(DebuggerWire, AConsoleErrorDropsItsLineEndAndNeedsItsOption)
{
    PlayerDebugger session;
    session.setSessionActive(true);
    session.sendConsoleError("lost\r\n");
    EXPECT_TRUE(session.sentMessages().empty()) << "\"console_errors\" is off";
    session.writeOption("Console_Errors", "ON");
    session.sendConsoleError("lost\r\n");
    session.sendConsoleError("kept\n");
    ASSERT_EQ(session.sentMessages().size(), 2u);
    EXPECT_EQ(session.sentMessages()[0].type, uint32_t(PlayerDebugger::kMessageConsoleError));
    EXPECT_EQ(session.sentMessages()[0].payload, (std::vector<uint8_t> { 'l', 'o', 's', 't', 0 }));
    EXPECT_EQ(session.sentMessages()[1].payload, (std::vector<uint8_t> { 'k', 'e', 'p', 't', '\n', 0 }));
}

} // namespace
