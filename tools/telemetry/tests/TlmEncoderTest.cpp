// tools/telemetry/tests/TlmEncoderTest.cpp: the encoder's bytes for numbers,
// strings, lists and objects, reference numbering, and the buffered
// output's sizes and overflow.
#include "tools/telemetry/tests/TlmTestSupport.h"

#include "tools/telemetry/TlmBufferedOutput.h"
#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmValueList.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(TlmEncoder, IntegersUseTheShortFormWithinTwentyNineBits)
{
    struct Case {
        std::function<void(TlmOutput&)> write;
        const char* bytes;
    };
    const Case cases[] = {
        { [](TlmOutput& o) { o.writeInt(268435455); }, "04 BF FF FF FF" },
        { [](TlmOutput& o) { o.writeInt(268435456); }, "05 41 B0 00 00 00 00 00 00" },
        { [](TlmOutput& o) { o.writeInt(-1); }, "04 FF FF FF FF" },
        { [](TlmOutput& o) { o.writeInt(-268435456); }, "04 C0 80 80 00" },
        { [](TlmOutput& o) { o.writeInt(128); }, "04 81 00" },
        { [](TlmOutput& o) { o.writeInt(16384); }, "04 81 80 00" },
        { [](TlmOutput& o) { o.writeUint(0x0FFFFFFF); }, "04 BF FF FF FF" },
        { [](TlmOutput& o) { o.writeUint(0x10000000); }, "05 41 B0 00 00 00 00 00 00" },
        { [](TlmOutput& o) { o.writeInt64(-268435457); }, "05 C1 B0 00 00 01 00 00 00" },
        { [](TlmOutput& o) { o.writeUint64(1); }, "04 01" },
        { [](TlmOutput& o) { o.writeBoolean(true); }, "03" },
        { [](TlmOutput& o) { o.writeString(nullptr); }, "01" },
    };
    for (const Case& c : cases) {
        TlmCodec codec;
        c.write(codec.stream);
        EXPECT_EQ(bytesOf(codec.stream), hex(c.bytes)) << c.bytes;
        EXPECT_EQ(codec.stream.count, 1);
    }
}

TEST(TlmEncoder, StringsAreSentOnceThenByIndexAndTheEmptyStringIsNeverEntered)
{
    TlmCodec codec;
    codec.stream.writeString("");
    codec.stream.writeString("ab");
    codec.stream.writeString("cd");
    codec.stream.writeString("cd");
    codec.stream.writeString("ab");
    EXPECT_EQ(bytesOf(codec.stream), hex("06 01  06 05 61 62  06 05 63 64  06 02  06 00"));

    // A literal name: sent in full once, then found by its address, in the
    // same numbering as every other string.
    static const char kName[] = ".gc.Collect";
    codec.stream.clear();
    codec.stream.writeStableString(kName);
    codec.stream.writeStableString(kName);
    codec.stream.writeString(".gc.Collect");
    EXPECT_EQ(bytesOf(codec.stream), hex("06 17 2E 67 63 2E 43 6F 6C 6C 65 63 74  06 04  06 04"));
    EXPECT_EQ(codec.stream.count, 3);
}

TEST(TlmEncoder, AValueListHoldsReferencesAndWritesItsValuesAnew)
{
    TlmCodec codec;
    auto* list = new TlmValueList(&codec.context, true);
    TlmRef hold(list);
    list->retain();
    list->dense().writeInt(1);
    list->dense().writeInt(2);
    list->named().writeString("a");
    list->named().writeInt(3);
    EXPECT_EQ(list->denseCount(), 2);

    codec.stream.writeValueList(list);
    EXPECT_EQ(bytesOf(codec.stream), hex("09 05 03 61 04 03 01 04 01 04 02"));
    // In a later top-level value (object references end with each one on
    // the stream) "a" is a reference to string 0.
    codec.stream.clear();
    codec.writeRefs.clearObjects();
    codec.stream.writeValueList(list);
    EXPECT_EQ(bytesOf(codec.stream), hex("09 05 00 04 03 01 04 01 04 02"));
}

class PointObject final : public TlmObject {
public:
    explicit PointObject(bool transient)
        : m_transient(transient)
    {
    }
    TlmClass* classDescriptor() override { return &s_class; }
    void writeSealedMembers(TlmOutput& output) override
    {
        output.writeInt(1);
        output.writeInt(2);
    }
    bool isTransient() const override { return m_transient; }
    static TlmStaticClass s_class;

private:
    bool m_transient;
};
TlmStaticClass PointObject::s_class(".pt", { "x", "y" }, true);

TEST(TlmEncoder, TransientObjectsAreWrittenWholeButStillNumbered)
{
    TlmCodec codec;
    PointObject shared(false);
    shared.retain();
    auto* list = new TlmValueList(&codec.context, true);
    TlmRef hold(list);
    list->retain();
    list->dense().writeObject(&shared);
    list->dense().writeObject(&shared);
    codec.stream.writeValueList(list);
    // The list is object 0, the shared point 1 (inline once, then 0A 02);
    // the dynamic class ends its members with the empty name.
    EXPECT_EQ(bytesOf(codec.stream), hex("09 05 01  0A 2B 07 2E 70 74 03 78 03 79 04 01 04 02 01  0A 02"));

    codec.stream.clear();
    PointObject a(true), b(true);
    codec.stream.writeObject(&a);
    codec.stream.writeObject(&b);
    // Traits by reference; the transient objects took indices 0 and 1 of
    // their top-level values, so each is whole.
    EXPECT_EQ(bytesOf(codec.stream), hex("0A 01 04 01 04 02 01  0A 01 04 01 04 02 01"));
}

class CollectingSink final : public TlmSink {
public:
    void send(const uint8_t* bytes, uint32_t length) override { sends.emplace_back(bytes, bytes + length); }
    std::vector<Bytes> sends;
};

TEST(TlmBufferedOutput, LengthIsClampedAndLargeWritesBypassTheBuffer)
{
    TlmCodec codec;
    CollectingSink sink;
    TlmBufferedOutput output(&codec.context, 1024, sink);
    EXPECT_EQ(output.capacity(), 1024u);
    output.setBufferLength(10);
    EXPECT_EQ(output.capacity(), 256u);
    EXPECT_EQ(output.requestedLength(), 10u);
    output.setBufferLength(5000000);
    EXPECT_EQ(output.capacity(), 1048576u);
    output.setBufferLength(256);

    // A byte array larger than the buffer: the header goes first, then the
    // bytes straight through.
    Bytes big(300, 0x5A);
    TlmMemoryStream borrowed(big.data(), uint32_t(big.size()));
    output.writeByteArray(&borrowed);
    ASSERT_EQ(sink.sends.size(), 2u);
    EXPECT_EQ(sink.sends[0], hex("0C 84 59"));
    EXPECT_EQ(sink.sends[1], big);
    EXPECT_EQ(output.pending(), 0u);
}

} // namespace
