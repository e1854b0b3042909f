// tools/telemetry/tests/TlmDecoderTest.cpp: reading values back, the
// receive ring's framing (split commands, skipped values, growth, a broken
// ring), the size and depth bounds, and the freeing of decoded cycles.
#include "tools/telemetry/tests/TlmTestSupport.h"

#include "tools/telemetry/TlmDictionary.h"
#include "tools/telemetry/TlmGenericObject.h"
#include "tools/telemetry/TlmReadClass.h"
#include "tools/telemetry/TlmRequest.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"

#include <gtest/gtest.h>

namespace {

struct Decoder {
    explicit Decoder(const Bytes& bytes) { codec.stream.write(bytes.data(), uint32_t(bytes.size())); }
    TlmCodec codec;
    TlmInput& in() { return codec.stream; }
};

// A ring over the stream's tables, with ".request" registered as the
// stream registers it.
struct Ring {
    explicit Ring(uint32_t capacity = 1024)
        : ring(&codec.context, capacity, nullptr)
    {
        codec.registry.registerClass(&TlmRequest::requestClass());
    }
    TlmCodec codec;
    TlmRingInput ring;
};

TEST(TlmDecoder, ScalarsAndTheirMarkers)
{
    EXPECT_EQ(Decoder(hex("04 FF FF FF FF")).in().readInt(), -1);
    EXPECT_EQ(Decoder(hex("04 FF FF FF FF")).in().readUint(), 0x1FFFFFFFu);
    EXPECT_EQ(Decoder(hex("05 C1 E0 00 00 00 00 00 00")).in().readUint(), 0u);
    EXPECT_EQ(Decoder(hex("05 41 F0 00 00 00 00 00 00")).in().readInt(), INT32_MAX);
    EXPECT_EQ(Decoder(hex("05 7F F8 00 00 00 00 00 00")).in().readInt(), 0);

    Decoder truncated(hex("05 41 F0"));
    EXPECT_EQ(truncated.in().readDouble(), -1.0);
    EXPECT_EQ(truncated.in().error(), TlmInput::kTruncated);

    Decoder wrong(hex("06 01"));
    wrong.in().readInt();
    EXPECT_EQ(wrong.in().error(), TlmInput::kMalformed);
    // Sticky: nothing reads until it is cleared.
    EXPECT_FALSE(wrong.in().readString().has_value());
    wrong.in().clearError();

    // A uint vector sent as marker 13, and an int vector as 14.
    Decoder vectors(hex("0D 03 00 00 00 00 07  0E 03 01 FF FF FF FF"));
    TlmUintVector* u = vectors.in().readUintVector();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->elements, std::vector<uint32_t> { 7 });
    TlmIntVector* i = vectors.in().readIntVector();
    ASSERT_NE(i, nullptr);
    EXPECT_TRUE(i->fixed);
    EXPECT_EQ(i->elements, std::vector<int32_t> { -1 });
}

TEST(TlmDecoder, AnObjectOfAnUnknownDynamicClassIsGeneric)
{
    Decoder d(hex("0A 0B 01 01"));
    TlmObject* object = d.in().readObject();
    ASSERT_NE(object, nullptr);
    auto* generic = dynamic_cast<TlmGenericObject*>(object);
    ASSERT_NE(generic, nullptr);
    EXPECT_STREQ(object->classDescriptor()->className(), "");
    EXPECT_TRUE(object->classDescriptor()->isDynamic());
    EXPECT_EQ(generic->sealedCount(), 0u);
    EXPECT_EQ(generic->dynamicCount(), 0u);
    EXPECT_EQ(d.in().error(), 0);
}

TEST(TlmDecoder, DeclaredSizesAreCheckedBeforeAnythingIsMade)
{
    // Each claims more than the bytes that follow: not enough data (the
    // ring retries later), never an allocation of the claimed size.
    const char* cases[] = {
        "11 FF FF FF FF 00", // dictionary of 2^27 entries
        "0D 8F FF FF 7F 00", // int vector
        "0F 8F FF FF 7F 00", // double vector
        "10 8F FF FF 7F 00", // object vector
        "0C 8F FF FF 7F", // byte array
        "06 8F FF FF 7F", // string
        "0A 8F FF FF 73 01", // traits of many members
    };
    for (const char* c : cases) {
        Decoder d(hex(c));
        TlmValueBox box;
        EXPECT_FALSE(box.readFrom(d.in())) << c;
        EXPECT_EQ(d.in().error(), TlmInput::kTruncated) << c;
    }
}

TEST(TlmDecoder, NestingPastTheBoundIsMalformed)
{
    // Arrays of one element each, one inside the other.
    auto nested = [](size_t depth) {
        Bytes bytes;
        for (size_t i = 0; i < depth; ++i)
            bytes.insert(bytes.end(), { 0x09, 0x03, 0x01 });
        bytes.push_back(0x01);
        return bytes;
    };
    Decoder within(nested(TlmInput::kMaxNesting));
    TlmValueBox box;
    EXPECT_TRUE(box.readFrom(within.in()));
    EXPECT_EQ(box.type(), 9);

    Decoder deep(nested(100000));
    TlmValueBox deepBox;
    EXPECT_FALSE(deepBox.readFrom(deep.in()));
    EXPECT_EQ(deep.in().error(), TlmInput::kMalformed);
}

TEST(TlmDecoder, AnArrayAndItsNamedPartComeBack)
{
    TlmCodec codec;
    auto* list = new TlmValueList(&codec.context, true);
    TlmRef hold(list);
    list->retain();
    list->dense().writeInt(1);
    list->dense().writeString("two");
    list->named().writeString("a");
    list->named().writeDouble(3.5);
    codec.stream.writeValueList(list);

    TlmValueBox box;
    ASSERT_TRUE(box.readFrom(codec.stream));
    EXPECT_EQ(formatTelemetryValue(box), "[1 two]");
    auto* back = static_cast<TlmValueList*>(box.value());
    const char* key = back->nextNamedKey();
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, "a");
    TlmCodec out;
    back->copyNamedValueTo(out.stream);
    EXPECT_EQ(bytesOf(out.stream), hex("05 40 0C 00 00 00 00 00 00"));
    EXPECT_EQ(back->nextNamedKey(), nullptr);
}

TEST(TlmRing, ACommandSplitAcrossReceivesIsReadAfterTheSecond)
{
    // The host's first request, ".metric.enable" [".rend"] id 1, then the
    // same again whose strings are all references.
    const Bytes first
        = hex("0A 33 11 2E 72 65 71 75 65 73 74 0D 6D 65 74 68 6F 64 0D 70 61 72 61 6D 73 05 69 64"
              " 06 1D 2E 6D 65 74 72 69 63 2E 65 6E 61 62 6C 65 09 03 01 06 0B 2E 72 65 6E 64 04 01");
    const Bytes again = hex("0A 01 06 08 09 03 01 06 0A 04 02");
    Ring r;
    r.ring.append(first.data(), 20);
    TlmObject* object = nullptr;
    EXPECT_FALSE(r.ring.readMessage(object));
    EXPECT_EQ(r.ring.error(), 0);
    r.ring.append(first.data() + 20, uint32_t(first.size() - 20));
    r.ring.append(again.data(), uint32_t(again.size()));

    for (int id : { 1, 2 }) {
        ASSERT_TRUE(r.ring.readMessage(object));
        TlmRef hold(object);
        auto* request = dynamic_cast<TlmRequest*>(object);
        ASSERT_NE(request, nullptr);
        EXPECT_STREQ(request->method(), ".metric.enable");
        EXPECT_TRUE(request->hasId());
        EXPECT_EQ(request->id(), id);
        ASSERT_NE(request->params(), nullptr);
        auto name = request->params()->denseInput().readString();
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(*name, ".rend");
    }
    EXPECT_FALSE(r.ring.readMessage(object));
}

TEST(TlmRing, OtherTopLevelValuesAreSkippedAndBadMarkersBreakTheRingForGood)
{
    Ring r;
    const Bytes bytes = hex("06 05 61 62  04 07  0A 0B 01 01");
    r.ring.append(bytes.data(), uint32_t(bytes.size()));
    TlmObject* object = nullptr;
    ASSERT_TRUE(r.ring.readMessage(object));
    object->release();

    for (uint8_t marker : { 18, 0x7F, 0xFF }) {
        Ring broken;
        const Bytes bad = { marker, 0x0A, 0x0B, 0x01, 0x01 };
        broken.ring.append(bad.data(), uint32_t(bad.size()));
        EXPECT_FALSE(broken.ring.readMessage(object));
        EXPECT_TRUE(broken.ring.isBroken());
        const Bytes good = hex("0A 0B 01 01");
        broken.ring.append(good.data(), uint32_t(good.size()));
        EXPECT_FALSE(broken.ring.readMessage(object));
    }
}

TEST(TlmRing, ARingFullOfOneCommandGrowsWithoutLosingAByte)
{
    Ring r(64);
    // An object with one dynamic member holding a string of 100 bytes.
    Bytes command = hex("0A 0B 01 03 73 06 81 49");
    for (int i = 0; i < 100; ++i)
        command.push_back(uint8_t('a' + i % 26));
    command.push_back(0x01);
    r.ring.append(command.data(), 64);
    TlmObject* object = nullptr;
    EXPECT_FALSE(r.ring.readMessage(object));
    EXPECT_EQ(r.ring.capacity(), 128u);
    r.ring.append(command.data() + 64, uint32_t(command.size() - 64));
    ASSERT_TRUE(r.ring.readMessage(object));
    TlmRef hold(object);
    auto* generic = dynamic_cast<TlmGenericObject*>(object);
    ASSERT_NE(generic, nullptr);
    ASSERT_EQ(generic->dynamicCount(), 1u);
    EXPECT_EQ(std::string(generic->dynamicValue(0).string()).substr(0, 4), "abcd");
    EXPECT_EQ(std::strlen(generic->dynamicValue(0).string()), 100u);
}

TEST(TlmRing, AReferenceBackToAValueStillBeingReadBreaksTheRing)
{
    // An object whose dynamic member "p" is an array holding the object;
    // then, deeper, arrays around a reference to the outermost.
    const char* cases[] = { "0A 0B 01 03 70 09 03 01 0A 00 01", "09 03 01 09 03 01 09 03 01 09 00" };
    for (const char* c : cases) {
        Ring r;
        const Bytes bytes = hex(c);
        r.ring.append(bytes.data(), uint32_t(bytes.size()));
        TlmObject* object = nullptr;
        EXPECT_FALSE(r.ring.readMessage(object)) << c;
        EXPECT_TRUE(r.ring.isBroken()) << c;
    }
    // A reference to a value read before is no cycle.
    Ring r;
    const Bytes shared = hex("0A 0B 01 03 61 09 01 01 03 62 09 02 01");
    r.ring.append(shared.data(), uint32_t(shared.size()));
    TlmObject* object = nullptr;
    ASSERT_TRUE(r.ring.readMessage(object));
    TlmRef hold(object);
    auto* generic = dynamic_cast<TlmGenericObject*>(object);
    ASSERT_NE(generic, nullptr);
    ASSERT_EQ(generic->dynamicCount(), 2u);
    EXPECT_EQ(generic->dynamicValue(0).value(), generic->dynamicValue(1).value());
}

} // namespace
