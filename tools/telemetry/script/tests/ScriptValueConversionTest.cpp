// tools/telemetry/script/tests/ScriptValueConversionTest.cpp
//
// Script values to telemetry values and back: shared objects, arrays with
// holes and named properties, dictionaries by content version, values
// without a form on the wire.
#include "tools/telemetry/script/ScriptValueConversion.h"
#include "runtime/builtins/bytes/tests/SerialisationTestSupport.h"
#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/DateObject.h"
#include "tools/telemetry/TlmDictionary.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"
#include "tools/telemetry/script/ForwardConversionCache.h"
#include "tools/telemetry/tests/TlmTestSupport.h"

#include <cmath>

namespace tvmplus::serialisation_test {
namespace {

constexpr int32_t kCurrentVersion = 43;

class ScriptValueConversionTest : public SerialisationFixture {
protected:
    // box encoded by a connection's codec.
    static Bytes encoded(const TlmValueBox& box)
    {
        TlmCodec codec;
        codec.stream.writeBox(box);
        return bytesOf(codec.stream);
    }
    // bytes decoded by another connection's codec, in out (whose objects'
    // traits the codec keeps).
    void decoded(const Bytes& bytes, TlmValueBox& out)
    {
        m_reader.stream.write(bytes.data(), uint32_t(bytes.size()));
        m_reader.stream.setReadPosition(0);
        ASSERT_TRUE(out.readFrom(m_reader.stream));
    }

private:
    TlmCodec m_reader;
};

TEST_F(ScriptValueConversionTest, AnObjectTwiceGoesOnceThenByReferenceAndComesBackAsOne)
{
    MethodFrameGuard frame(entry());
    ScriptObject* shared = newObject();
    set(shared->toAtom(), "a", intToAtom(1));
    ArrayObject* array = newArray({ shared->toAtom(), shared->toAtom() });
    TlmValueBox box;
    toTelemetryValue(toplevel(), kCurrentVersion, array->toAtom(), box);
    const Bytes bytes = encoded(box);
    // The list is the stream's object 0, the shared object its object 1.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), hex("0A 02"));

    TlmValueBox wire;
    decoded(bytes, wire);
    const Atom back = fromTelemetryValue(wire, toplevel());
    ASSERT_TRUE(atomIsObject(back));
    auto* backArray = atomPointer<ArrayObject>(back);
    const Atom first = backArray->getUintProperty(0);
    EXPECT_EQ(first, backArray->getUintProperty(1));
    EXPECT_EQ(get(first, "a"), intToAtom(1));
}

TEST_F(ScriptValueConversionTest, AnArrayWithAHoleSendsItsLeadingRunDenseAndTheRestByName)
{
    MethodFrameGuard frame(entry());
    ArrayObject* array = newArray();
    array->setUintProperty(0, intToAtom(1));
    array->setUintProperty(1, intToAtom(2));
    array->setUintProperty(3, intToAtom(4));
    set(array->toAtom(), "label", core()->internStringLatin1("x")->toAtom());
    TlmValueBox box;
    toTelemetryValue(toplevel(), kCurrentVersion, array->toAtom(), box);
    ASSERT_EQ(box.type(), 9);
    auto* list = static_cast<TlmValueList*>(box.value());
    EXPECT_EQ(list->denseCount(), 2);
    std::vector<std::string> names;
    while (const char* key = list->nextNamedKey()) {
        names.emplace_back(key);
        TlmMemoryStream skipped(nullptr);
        list->copyNamedValueTo(skipped);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "3", "label" }));

    // Back from the wire: the same elements and property, the hole kept.
    TlmValueBox wire;
    decoded(encoded(box), wire);
    const Atom back = fromTelemetryValue(wire, toplevel());
    auto* backArray = atomPointer<ArrayObject>(back);
    EXPECT_EQ(backArray->getUintProperty(1), intToAtom(2));
    EXPECT_FALSE(backArray->hasUintProperty(2));
    EXPECT_EQ(core()->atomToNumber(get(back, "3")), 4.0);
    EXPECT_EQ(textOf(core()->atomToString(get(back, "label"))), "x");
}

TEST_F(ScriptValueConversionTest, ADictionaryHasItsOwnFormOnlyAboveVersionNine)
{
    MethodFrameGuard frame(entry());
    Atom argv[2] = { kNullObjectAtom, kFalseAtom };
    auto* dictionary
        = atomPointer<ScriptObject>(classOf(builtinlib::classes::Dictionary)->construct(1, argv));
    dictionary->setAtomProperty(intToAtom(5), core()->internStringLatin1("five")->toAtom());
    struct Case {
        int32_t version;
        int32_t type;
    };
    for (const Case& c : { Case { 10, 17 }, Case { 9, 10 } }) {
        TlmValueBox box;
        toTelemetryValue(toplevel(), c.version, dictionary->toAtom(), box);
        ASSERT_EQ(box.type(), c.type) << c.version;
        if (c.type != 17)
            continue;
        std::vector<std::string> keys;
        static_cast<TlmDictionary*>(box.value())
            ->visitEntries([&](const TlmValueBox& key, const TlmValueBox&) {
                ASSERT_EQ(key.type(), 6);
                keys.emplace_back(key.string());
            });
        EXPECT_EQ(keys, std::vector<std::string> { "5" });
    }
}

TEST_F(ScriptValueConversionTest, ScalarsAndValuesWithoutAWireForm)
{
    MethodFrameGuard frame(entry());
    Atom argv[1] = { kNullObjectAtom };
    const Atom function = classOf(builtinlib::classes::Function)->construct(0, argv);
    struct Case {
        const char* what;
        Atom value;
        int32_t type;
    };
    const Case kCases[] = {
        { "undefined", kUndefinedAtom, 1 },
        { "null", kNullObjectAtom, 1 },
        { "function", function, 1 },
        { "false", kFalseAtom, 2 },
        { "true", kTrueAtom, 3 },
        { "int", intToAtom(-7), 4 },
        { "int beyond 32 bits", core()->doubleToAtom(1099511627776.0), 5 },
        { "number", core()->doubleToAtom(0.5), 5 },
        { "string", core()->internStringLatin1("s")->toAtom(), 6 },
    };
    for (const Case& c : kCases) {
        TlmValueBox box;
        toTelemetryValue(toplevel(), kCurrentVersion, c.value, box);
        EXPECT_EQ(box.type(), c.type) << c.what;
    }
    // An array of a function then a number: the function ends the dense
    // part and is left out of the named one.
    ArrayObject* array = newArray({ function, intToAtom(1) });
    TlmValueBox box;
    toTelemetryValue(toplevel(), kCurrentVersion, array->toAtom(), box);
    auto* list = static_cast<TlmValueList*>(box.value());
    EXPECT_EQ(list->denseCount(), 0);
    ASSERT_NE(list->nextNamedKey(), nullptr);
}

TEST_F(ScriptValueConversionTest, ADateBeyondTheTimeRangeComesBackInvalid)
{
    MethodFrameGuard frame(entry());
    struct Case {
        double sent;
        double time;
    };
    for (const Case& c : { Case { NAN, NAN }, Case { 9e15, NAN }, Case { -0.0, 0.0 }, Case { 1.75, 1.0 } }) {
        TlmValueBox box;
        box.setValue(8, new TlmDate(c.sent));
        const Atom back = fromTelemetryValue(box, toplevel());
        const double time = atomPointer<DateObject>(back)->time();
        if (std::isnan(c.time)) {
            EXPECT_TRUE(std::isnan(time)) << c.sent;
        } else {
            EXPECT_EQ(time, c.time) << c.sent;
            EXPECT_FALSE(std::signbit(time)) << c.sent;
        }
    }
}

TEST_F(ScriptValueConversionTest, AVectorOfAnUnaliasedClassIsUntypedOnTheWire)
{
    MethodFrameGuard frame(entry());
    auto* vectors = static_cast<BaseVectorClass*>(classOf(builtinlib::classes::Vector_object));
    BaseVectorObject* vector = vectors->newVectorObject(2, true);
    vector->setUintProperty(0, intToAtom(7));
    vector->setUintProperty(1, core()->internStringLatin1("s")->toAtom());
    TlmValueBox box;
    toTelemetryValue(toplevel(), kCurrentVersion, vector->toAtom(), box);
    ASSERT_EQ(box.type(), 16);
    EXPECT_FALSE(static_cast<TlmObjectVector*>(box.value())->elementType);
    // Marker, two elements, fixed, the type name "*", then the elements.
    EXPECT_EQ(encoded(box), hex("10 05 01 03 2A 04 07 06 03 73"));

    TlmValueBox wire;
    decoded(encoded(box), wire);
    auto* back = atomPointer<BaseVectorObject>(fromTelemetryValue(wire, toplevel()));
    ASSERT_EQ(back->elementCount(), 2u);
    EXPECT_TRUE(back->isFixed());
    EXPECT_EQ(back->getUintProperty(0), intToAtom(7));
}

TEST(DupCStringTest, CopiesTheText)
{
    for (const char* text : { "", "abc" }) {
        char* copy = dupCString(text);
        EXPECT_STREQ(copy, text);
        delete[] copy;
    }
}

} // namespace
} // namespace tvmplus::serialisation_test
