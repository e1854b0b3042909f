// runtime/builtins/bytes/tests/ByteArrayObjectTest.cpp: the ByteArray class:
// construction, index access, the checked setters, toString, shareable, the
// prototype's toJSON and the memory reports.
#include <gtest/gtest.h>

#include "runtime/builtins/bytes/tests/ByteArrayTestSupport.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::bytearray_test {
namespace {

class ByteArrayObjectTest : public ByteArrayFixture { };

TEST_F(ByteArrayObjectTest, IndexStoresGrowTheArrayAndKeepTheLowByte)
{
    ByteArrayObject* ba = newByteArray();
    ba->setUintProperty(5, intToAtom(300));
    EXPECT_EQ(contents(ba), (std::vector<uint8_t> { 0, 0, 0, 0, 0, 0x2C }));
    EXPECT_EQ(ba->getUintProperty(5), intToAtom(0x2C));
    EXPECT_EQ(ba->getUintProperty(9), kUndefinedAtom);

    // The same through names: canonical index text and int atoms are
    // indexes; other names are properties.
    ba->setAtomProperty(str("2"), intToAtom(-1));
    EXPECT_EQ(ba->getAtomProperty(intToAtom(2)), intToAtom(255));
    EXPECT_EQ(ba->getAtomProperty(core()->internStringLatin1("5")->toAtom()), intToAtom(0x2C));
    EXPECT_TRUE(ba->hasAtomProperty(intToAtom(5)));
    EXPECT_FALSE(ba->hasAtomProperty(intToAtom(6)));
    EXPECT_EQ(ba->getLength(), 6u);

    Multiname name(core()->publicNamespace(), core()->internStringLatin1("7"));
    ba->setMultinameProperty(&name, intToAtom(7));
    EXPECT_EQ(ba->getLength(), 8u);
    EXPECT_EQ(ba->getMultinameProperty(&name), intToAtom(7));
    EXPECT_TRUE(ba->hasMultinameProperty(&name));

    const Outcome tooFar = outcome([&] { ba->setUintProperty(0xFFFFFFFF, intToAtom(1)); });
    expectError(tooFar, "MemoryError", 1000);
    EXPECT_EQ(ba->getLength(), 8u);
}

TEST_F(ByteArrayObjectTest, EndianAndObjectEncodingAcceptOnlyTheirValues)
{
    ByteArrayObject* ba = newByteArray();
    EXPECT_EQ(text(ba->getEndian()->toAtom()), "bigEndian");
    ba->setEndian(string("littleEndian"));
    EXPECT_EQ(text(ba->getEndian()->toAtom()), "littleEndian");

    const Outcome upper = outcome([&] { ba->setEndian(string("LITTLEENDIAN")); });
    expectError(upper, "ArgumentError", 2008);
    EXPECT_TRUE(namesOrBare(upper, "type")) << upper.message;
    const Outcome null = outcome([&] { ba->setEndian(nullptr); });
    expectError(null, "TypeError", 2007);
    EXPECT_TRUE(namesOrBare(null, "endian")) << null.message;
    EXPECT_EQ(text(ba->getEndian()->toAtom()), "littleEndian");

    EXPECT_EQ(ba->getObjectEncoding(), 3u);
    ba->setObjectEncoding(0);
    EXPECT_EQ(ba->getObjectEncoding(), 0u);
    const Outcome one = outcome([&] { ba->setObjectEncoding(1); });
    expectError(one, "ArgumentError", 2008);
    EXPECT_TRUE(namesOrBare(one, "objectEncoding")) << one.message;

    // The class's default is stored unchecked and given to later arrays.
    byteArrayClass()->setDefaultObjectEncoding(1);
    EXPECT_EQ(newByteArray()->getObjectEncoding(), 1u);
    byteArrayClass()->setDefaultObjectEncoding(3);
}

TEST_F(ByteArrayObjectTest, ToStringReadsTheByteOrderMarks)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    const Case cases[] = {
        { "UTF-16 little endian", { 0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00 }, "AB" },
        { "UTF-16 big endian, odd byte dropped", { 0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42, 0x00 }, "AB" },
        { "UTF-8 after its mark", { 0xEF, 0xBB, 0xBF, 0x41, 0x42 }, "AB" },
        { "no mark", { 0x41, 0x42 }, "AB" },
        { "empty", {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArrayObject* ba = bytesOf(c.bytes);
        ba->setPosition(1); // plays no part
        const Outcome out = invoke(ba, builtinlib::ByteArrayDispatch::toString);
        EXPECT_EQ(out.errorId, 0) << out.message;
        EXPECT_EQ(text(out.value), c.expected);
    }
    // Two bytes are too few for a mark: FE FF is read as UTF-8.
    ByteArrayObject* two = bytesOf({ 0xFE, 0xFF });
    String* s = two->_toString();
    EXPECT_NE(s->length(), 0);
    EXPECT_NE(text(s->toAtom()), "");
}

TEST_F(ByteArrayObjectTest, ShareableStaysOnOnceSet)
{
    ByteArrayObject* ba = newByteArray();
    EXPECT_FALSE(ba->getShareable());
    ba->setShareable(false);
    EXPECT_FALSE(ba->getShareable());
    ba->setShareable(true);
    ba->setShareable(false);
    EXPECT_TRUE(ba->getShareable());

    ba->store().setNativeBusy(true);
    const Outcome busy = outcome([&] { ba->setShareable(true); });
    expectError(busy, "ArgumentError", 3735);
    ba->store().setNativeBusy(false);
}

// A host may refuse shareable arrays altogether; turning the flag off is
// never refused.
TEST_F(ByteArrayObjectTest, AHostThatRefusesShareableArraysRaises3806)
{
    auto* host = static_cast<library_boot_test::LibraryHostCore*>(core());
    ByteArrayObject* ba = newByteArray();
    host->refuseShareableByteArrays = true;
    const Outcome refused = outcome([&] { ba->setShareable(true); });
    ba->setShareable(false);
    host->refuseShareableByteArrays = false;
    expectError(refused, "ArgumentError", 3806);
    EXPECT_FALSE(ba->getShareable());
}

// The VM's own toplevel has no multi-byte decoder: readMultiByte consumes
// nothing and answers "" (EOFError 2030 still comes first).
TEST_F(ByteArrayObjectTest, MultiByteWithoutADecoderConsumesNothing)
{
    ByteArrayObject* ba = newByteArray();
    ba->setUintProperty(2, intToAtom(0x41));
    ba->setPosition(0);
    const Outcome read = capture([&] { return ba->readMultiByte(3, string("utf-8"))->toAtom(); });
    ASSERT_EQ(read.errorId, 0) << read.message;
    EXPECT_EQ(text(read.value), "");
    EXPECT_EQ(ba->getPosition(), 0u);
    expectError(outcome([&] { ba->readMultiByte(4, string("utf-8")); }), "EOFError", 2030);
}

TEST_F(ByteArrayObjectTest, PrototypeToJSONAnswersByteArray)
{
    ScriptObject* toJSON = prototypeFunction(builtinlib::classes::ByteArray, "toJSON");
    ASSERT_NE(toJSON, nullptr);
    const auto out = call(toJSON, newByteArray()->toAtom(), { str("") });
    EXPECT_EQ(text(out.value), "ByteArray");
    EXPECT_EQ(ownNames(byteArrayClass()->prototypePtr()), std::vector<std::string> {});
}

TEST_F(ByteArrayObjectTest, LengthPositionClearAndMemoryReports)
{
    ByteArrayObject* ba = newByteArray();
    const uint64_t empty = ba->memorySize();
    invoke(ba, builtinlib::ByteArrayDispatch::length_set, { intToAtom(10) });
    EXPECT_EQ(ba->store().getCapacity(), 10u) << "the script setter sizes an empty array exactly";
    EXPECT_EQ(ba->memorySize(), empty + 10);
    ba->setPosition(100);
    EXPECT_EQ(ba->getBytesAvailable(), 0u);
    ba->writeByte(1);
    EXPECT_EQ(ba->getLength(), 101u);

    invoke(ba, builtinlib::ByteArrayDispatch::clear);
    EXPECT_EQ(ba->getLength(), 0u);
    EXPECT_EQ(ba->getPosition(), 0u);
    EXPECT_EQ(ba->memorySize(), empty);
}

// Bytes a shorter length cut off stay in the storage; neither a longer length
// nor a write past the end may show them again.
TEST_F(ByteArrayObjectTest, GrowingWithinTheCapacityShowsZeros)
{
    ByteArrayObject* ba = newByteArray();
    ba->writeInt(-1);
    ba->writeInt(-1);
    ba->setLength(2);
    ba->setLength(8);
    EXPECT_EQ(contents(ba), (std::vector<uint8_t> { 0xFF, 0xFF, 0, 0, 0, 0, 0, 0 }));

    ba->setLength(1);
    ba->setPosition(5);
    ba->writeByte(7);
    EXPECT_EQ(contents(ba), (std::vector<uint8_t> { 0xFF, 0, 0, 0, 0, 7 }));
}

// An empty array has no storage: reads of nothing and a large length given
// back must not touch a null buffer (the sanitizers would report it).
TEST_F(ByteArrayObjectTest, EmptyAndReleasedStorageIsNeverAddressed)
{
    ByteArrayObject* ba = newByteArray();
    ba->setPosition(3);
    EXPECT_EQ(text(ba->readUTFBytes(0)->toAtom()), "");
    EXPECT_EQ(ba->getPosition(), 3u);

    ba->setLength(0x1800000);
    ba->setLength(0);
    EXPECT_EQ(ba->getLength(), 0u);
    EXPECT_EQ(text(ba->readUTFBytes(0)->toAtom()), "");
}

} // namespace
} // namespace tvmplus::bytearray_test
