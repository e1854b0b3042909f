// runtime/builtins/bytes/tests/Zmf3Test.cpp
//
// Object encoding 3: the bytes the writer gives for each kind of value,
// what the reader makes of streams (good and broken), classes through
// their aliases, and the handles IExternalizable objects are given.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "runtime/builtins/bytes/ByteArrayStream.h"
#include "runtime/builtins/bytes/Zmf3Reader.h"
#include "runtime/builtins/bytes/Zmf3Writer.h"
#include "runtime/builtins/bytes/tests/SerialisationTestSupport.h"
#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/exec/FunctionObjects.h"

namespace tvmplus::serialisation_test {
namespace {

// A stream that is no byte store: the reader reads it through available and
// read, not in place.
class VectorInput final : public DataInput {
public:
    VectorInput(Toplevel* toplevel, Bytes bytes)
        : m_toplevel(toplevel)
        , m_bytes(std::move(bytes))
    {
    }
    Toplevel* toplevel() const override { return m_toplevel; }
    uint32_t available() override { return uint32_t(m_bytes.size() - m_position); }
    void read(void* dst, uint32_t count) override
    {
        checkAvailable(count);
        std::memcpy(dst, m_bytes.data() + m_position, count);
        m_position += count;
    }
    size_t position() const { return m_position; }

private:
    Toplevel* m_toplevel;
    Bytes m_bytes;
    size_t m_position = 0;
};

// The order the repeat tests write n values in: three rounds over them,
// the middle one backwards, the others each in its own shuffle.
std::vector<int> threeRoundsOf(int n)
{
    std::vector<int> order;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < n; ++i)
            order.push_back(round == 1 ? n - 1 - i : (i * 7 + round) % n);
    return order;
}

// A U29 below 2^21, in the one to three bytes the writer gives it.
void appendU29(Bytes& out, uint32_t v)
{
    if (v >= 0x4000)
        out.push_back(uint8_t((v >> 14) | 0x80));
    if (v >= 0x80)
        out.push_back(uint8_t(((v >> 7) & 0x7F) | 0x80));
    out.push_back(uint8_t(v & 0x7F));
}

// A dense array of the values numbered in order, each written after its
// marker: the first time by writeFirst (given the value and the index it
// gets, counted from firstIndex), every later time as a reference to that
// index.
Bytes arrayOfRepeats(const std::vector<int>& order, int values, uint8_t marker, int firstIndex,
    const std::function<void(int value, int index, Bytes& out)>& writeFirst)
{
    Bytes expected = { 0x09 };
    appendU29(expected, uint32_t(order.size()) << 1 | 1);
    expected.push_back(0x01);
    std::vector<int> indexOf(size_t(values), -1);
    int next = firstIndex;
    for (const int i : order) {
        expected.push_back(marker);
        if (indexOf[size_t(i)] >= 0) {
            appendU29(expected, uint32_t(indexOf[size_t(i)]) << 1);
            continue;
        }
        indexOf[size_t(i)] = next;
        writeFirst(i, next++, expected);
    }
    return expected;
}

class Zmf3Test : public SerialisationFixture {
protected:
    Atom number(double d) { return core()->doubleToAtom(d); }
    String* string(const char* text) { return core()->internStringLatin1(text); }
    Atom str(const char* text) { return string(text)->toAtom(); }
    // A function value: Object.prototype.hasOwnProperty.
    Atom someFunction()
    {
        return get(classOf(builtinlib::classes::Object)->prototypePtr()->toAtom(), "hasOwnProperty");
    }
    // The same bytes read twice, in place from a byte array's store and byte
    // by byte from another stream, with where each read stopped.
    struct BothReads {
        Outcome fromStore;
        Outcome fromStream;
        uint32_t storePosition;
        size_t streamPosition;
    };
    BothReads readBothWays(const Bytes& bytes, int32_t endian = DataIOBase::kBigEndian)
    {
        ByteArrayObject* ba = newByteArray(bytes);
        Zmf3Reader inPlace(toplevel(), ba->stream());
        inPlace.setEndian(endian);
        BothReads reads;
        reads.fromStore = outcome([&] { return inPlace.readAtom(); });
        VectorInput other(toplevel(), bytes);
        Zmf3Reader byteByByte(toplevel(), other);
        byteByByte.setEndian(endian);
        reads.fromStream = outcome([&] { return byteByByte.readAtom(); });
        reads.storePosition = ba->getPosition();
        reads.streamPosition = other.position();
        return reads;
    }
};

// A vector of any element type goes out with the type name "*" and comes
// back as a vector of any type again.
TEST_F(Zmf3Test, VectorOfAnyTypeKeepsItsType)
{
    MethodFrameGuard frame(entry());
    auto* vectors = static_cast<VectorClass*>(classOf(builtinlib::classes::Vector));
    auto* any = static_cast<BaseVectorObject*>(vectors->newTypedVector(nullptr, 1));
    any->setUintProperty(0, intToAtom(7));
    const Bytes bytes = encode(any->toAtom());
    EXPECT_EQ(bytes, (Bytes { 0x10, 0x03, 0x00, 0x03, '*', 0x04, 0x07 }));
    const Atom back = decode(bytes);
    ASSERT_TRUE(atomIsObject(back));
    auto* read = static_cast<BaseVectorObject*>(atomPointer<ScriptObject>(back));
    EXPECT_EQ(read->vectorClass(), any->vectorClass());
    EXPECT_EQ(read->getUintProperty(0), intToAtom(7));
    // Vector.<Object> stays apart: its element class has no alias.
    ScriptObject* objects = vectors->newTypedVector(classOf(builtinlib::classes::Object), 0);
    EXPECT_EQ(encode(objects->toAtom()), (Bytes { 0x10, 0x01, 0x00, 0x01 }));
}

TEST_F(Zmf3Test, U29TakesOneToFourBytes)
{
    MethodFrameGuard frame(entry());
    const struct {
        uint32_t value;
        Bytes bytes;
    } kCases[] = {
        { 127, { 0x7F } },
        { 128, { 0x81, 0x00 } },
        { 16383, { 0xFF, 0x7F } },
        { 16384, { 0x81, 0x80, 0x00 } },
        { 0x200000, { 0x80, 0xC0, 0x80, 0x00 } },
        { 0x1FFFFFFF, { 0xFF, 0xFF, 0xFF, 0xFF } },
    };
    for (const auto& c : kCases) {
        ByteArrayObject* ba = newByteArray();
        Zmf3Writer writer(toplevel(), ba->stream());
        writer.writeU29(c.value);
        EXPECT_EQ(contents(ba), c.bytes) << c.value;
        ba->setPosition(0);
        Zmf3Reader reader(toplevel(), ba->stream());
        EXPECT_EQ(reader.readU29(), c.value);
    }
    ByteArrayObject* ba = newByteArray();
    Zmf3Writer writer(toplevel(), ba->stream());
    expectError(outcome([&] {
        writer.writeU29(0x20000000);
        return kUndefinedAtom;
    }),
        "RangeError", 2006);
}

TEST_F(Zmf3Test, WriterBytesOfEachKind)
{
    MethodFrameGuard frame(entry());
    ScriptObject* self = newObject();
    set(self->toAtom(), "self", self->toAtom());
    ArrayObject* withNamed = newArray({ intToAtom(1), intToAtom(2) });
    set(withNamed->toAtom(), "x", intToAtom(3));
    ArrayObject* holeAtZero = newArray();
    holeAtZero->setUintProperty(1, intToAtom(5));
    ArrayObject* functionInside = newArray({ intToAtom(1), someFunction(), intToAtom(3) });
    ArrayObject* twoObjects = newArray({ newObject()->toAtom(), newObject()->toAtom() });
    Atom dictArgv[1] = { kNullObjectAtom };
    ScriptObject* dictionary
        = atomPointer<ScriptObject>(classOf(builtinlib::classes::Dictionary)->construct(0, dictArgv));
    dictionary->setAtomProperty(intToAtom(5), str("a"));
    auto* dates = static_cast<DateClass*>(classOf(builtinlib::classes::Date));

    const struct {
        const char* name;
        Atom value;
        Bytes bytes;
    } kCases[] = {
        { "integer 0x0FFFFFFF", intToAtom(0x0FFFFFFF), { 0x04, 0xBF, 0xFF, 0xFF, 0xFF } },
        { "integer -1", intToAtom(-1), { 0x04, 0xFF, 0xFF, 0xFF, 0xFF } },
        { "integer 0x10000000 as a double", intToAtom(0x10000000),
            { 0x05, 0x41, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } },
        { "double 0.5", number(0.5), { 0x05, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0 } },
        { "undefined, null, false, true", kUndefinedAtom, { 0x00 } },
        { "null", kNullObjectAtom, { 0x01 } },
        { "false", kFalseAtom, { 0x02 } },
        { "true", kTrueAtom, { 0x03 } },
        { "empty string", core()->emptyString()->toAtom(), { 0x06, 0x01 } },
        { "a function is undefined", someFunction(), { 0x00 } },
        { "array with a named member", withNamed->toAtom(),
            { 0x09, 0x05, 0x03, 0x78, 0x04, 0x03, 0x01, 0x04, 0x01, 0x04, 0x02 } },
        { "element 0 missing: all named", holeAtZero->toAtom(),
            { 0x09, 0x01, 0x03, 0x31, 0x04, 0x05, 0x01 } },
        { "function at index 1 of 3", functionInside->toAtom(),
            { 0x09, 0x03, 0x03, 0x32, 0x04, 0x03, 0x01, 0x04, 0x01 } },
        { "self reference", self->toAtom(),
            { 0x0A, 0x0B, 0x01, 0x09, 's', 'e', 'l', 'f', 0x0A, 0x00, 0x01 } },
        { "second object of a class", twoObjects->toAtom(),
            { 0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x01, 0x0A, 0x01, 0x01 } },
        { "dictionary integer key as a string", dictionary->toAtom(),
            { 0x11, 0x03, 0x00, 0x06, 0x03, 0x35, 0x06, 0x03, 0x61 } },
        { "byte array", newByteArray({ 1, 2, 3 })->toAtom(), { 0x0C, 0x07, 1, 2, 3 } },
        { "date", dates->newDate(1.0)->toAtom(), { 0x08, 0x01, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : kCases)
        EXPECT_EQ(encode(c.value), c.bytes) << c.name;
}

TEST_F(Zmf3Test, RepeatedStringIsAReference)
{
    MethodFrameGuard frame(entry());
    ByteArrayObject* ba = newByteArray();
    Zmf3Writer writer(toplevel(), ba->stream());
    writer.writeAtom(str("xyz"));
    writer.writeAtom(core()->newStringLatin1("xyz")->toAtom());
    EXPECT_EQ(contents(ba), (Bytes { 0x06, 0x07, 0x78, 0x79, 0x7A, 0x06, 0x00 }));
}

// A string's body is its UTF-8 bytes whatever its width and however it was
// made (7-bit text is written from where it is, other text converted).
TEST_F(Zmf3Test, StringBodiesAreUtf8OfEveryWidth)
{
    MethodFrameGuard frame(entry());
    const char16_t wide[] = { u'a', 0x00E9, 0x65E5, 0xD83D, 0xDE00 };
    String* whole = core()->newStringLatin1("xx-plain-xx");
    const struct {
        const char* name;
        String* text;
        Bytes bytes;
    } kCases[] = {
        { "interned ASCII", string("abc"), { 0x06, 0x07, 'a', 'b', 'c' } },
        { "8-bit ASCII made from bytes", core()->newStringLatin1Len("Zq~\x7F", 4),
            { 0x06, 0x09, 'Z', 'q', '~', 0x7F } },
        { "ASCII part of a longer text", whole->substring(3, 8), { 0x06, 0x0B, 'p', 'l', 'a', 'i', 'n' } },
        { "Latin-1 above 0x7F", core()->newStringLatin1("caf\xE9"),
            { 0x06, 0x0B, 'c', 'a', 'f', 0xC3, 0xA9 } },
        { "16-bit units and a surrogate pair", core()->newStringUTF16(wide, 5),
            { 0x06, 0x15, 'a', 0xC3, 0xA9, 0xE6, 0x97, 0xA5, 0xF0, 0x9F, 0x98, 0x80 } },
    };
    for (const auto& c : kCases)
        EXPECT_EQ(encode(c.text->toAtom()), c.bytes) << c.name;
}

// More strings than the writer keeps at hand, repeated in another order:
// each first time is its text, each later one the index it was given.
TEST_F(Zmf3Test, ManyRepeatedStringsReferToTheirFirstIndex)
{
    MethodFrameGuard frame(entry());
    constexpr int kStrings = 300;
    const std::vector<int> order = threeRoundsOf(kStrings);
    // Each string goes into the array as it is made: the array's count holds
    // it (a native vector would not).
    ArrayObject* values = newArray();
    for (const int i : order) {
        // Copied into the string: a Latin-1 literal would be borrowed.
        const std::string text = "s" + std::to_string(i);
        values->push(core()
                         ->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()))
                         ->toAtom());
    }

    const Bytes expected = arrayOfRepeats(order, kStrings, 0x06, 0, [](int i, int, Bytes& out) {
        const std::string text = "s" + std::to_string(i);
        appendU29(out, uint32_t(text.size()) << 1 | 1);
        out.insert(out.end(), text.begin(), text.end());
    });
    EXPECT_EQ(encode(values->toAtom()), expected);
}

// Past the first table sizes of the writer's object table: each object
// met again is a reference to the index it was first written at (the
// array itself is object 0).
TEST_F(Zmf3Test, ManyRepeatedObjectsReferToTheirFirstIndex)
{
    MethodFrameGuard frame(entry());
    constexpr int kObjects = 300;
    const std::vector<int> order = threeRoundsOf(kObjects);
    std::vector<ScriptObject*> objects;
    ArrayObject* made = newArray();
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(newObject());
        made->push(objects.back()->toAtom()); // the array's count holds it
    }
    ArrayObject* values = newArray();
    for (const int i : order)
        values->push(objects[size_t(i)]->toAtom());

    // The first plain object describes the class inline; the others refer
    // to description 0. No members, then the end mark.
    const Bytes expected = arrayOfRepeats(order, kObjects, 0x0A, 1, [](int, int index, Bytes& out) {
        const Bytes body = index == 1 ? Bytes { 0x0B, 0x01, 0x01 } : Bytes { 0x01, 0x01 };
        out.insert(out.end(), body.begin(), body.end());
    });
    EXPECT_EQ(encode(values->toAtom()), expected);
}

// A writer whose extension hook changes an object's members when it meets
// the trigger value, then lets the value be written as usual.
class ChangingWriter final : public Zmf3Writer {
public:
    using Change = std::function<void()>;
    ChangingWriter(Toplevel* toplevel, DataOutput& target, Atom trigger, Change change)
        : Zmf3Writer(toplevel, target)
        , m_trigger(trigger)
        , m_change(std::move(change))
    {
    }
    bool writeExtension(Atom value) override
    {
        if (value == m_trigger && m_change)
            m_change();
        return false;
    }

private:
    Atom m_trigger;
    Change m_change;
};

// A plain object's dynamic members are read straight from its table; they
// must be what the object's own enumeration gives, in its order, also when
// writing a member's value changes the table (growth, removals before and
// after the position, a first enumeration that gives the table its cache,
// new values, an enumeration that leaves the cache halfway before a growth
// or removals) and whether the table had its enumeration cache or not.
TEST_F(Zmf3Test, DynamicMembersFromTheTableMatchTheObjectsEnumeration)
{
    MethodFrameGuard frame(entry());
    constexpr int kMembers = 8;
    const Atom trigger = intToAtom(1000);
    // Members m0..m7 (the trigger's value at one of them), an integer key, a
    // function, an empty name, a not-enumerable one and a deleted one.
    // Made names are copied into their strings (a Latin-1 literal is
    // borrowed, and these texts are temporaries).
    auto name = [&](const std::string& text) {
        return core()->internString(
            core()->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
    };
    auto member = [&](int i) { return name("m" + std::to_string(i)); };
    auto make = [&](int triggerAt) {
        ScriptObject* o = newObject();
        for (int i = 0; i < kMembers; ++i)
            o->setAtomProperty(member(i)->toAtom(), i == triggerAt ? trigger : intToAtom(i));
        o->setUintProperty(7, str("seven"));
        set(o->toAtom(), "f", someFunction());
        set(o->toAtom(), "", intToAtom(-1));
        set(o->toAtom(), "hidden", intToAtom(-2));
        o->setPropertyIsEnumerable(str("hidden"), false);
        set(o->toAtom(), "gone", intToAtom(-3));
        o->deleteAtomProperty(str("gone"));
        return o;
    };
    const struct {
        const char* name;
        std::function<void(ScriptObject*)> change;
    } kChanges[] = {
        { "nothing", [](ScriptObject*) {} },
        { "grows",
            [&](ScriptObject* o) {
                for (int i = 0; i < 40; ++i)
                    o->setAtomProperty(name("n" + std::to_string(i))->toAtom(), intToAtom(100 + i));
            } },
        { "removes the others",
            [&](ScriptObject* o) {
                for (int i = 0; i < kMembers; ++i)
                    if (o->getAtomProperty(member(i)->toAtom()) != trigger)
                        o->deleteAtomProperty(member(i)->toAtom());
            } },
        { "removes its own member",
            [&](ScriptObject* o) {
                for (int i = 0; i < kMembers; ++i)
                    if (o->getAtomProperty(member(i)->toAtom()) == trigger)
                        o->deleteAtomProperty(member(i)->toAtom());
            } },
        { "enumerates it",
            [](ScriptObject* o) {
                for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i)) { }
            } },
        { "enumerates it halfway",
            [](ScriptObject* o) {
                int32_t i = o->nextNameIndex(0);
                for (int n = 0; n < 3 && i > 0; ++n)
                    i = o->nextNameIndex(i);
            } },
        { "enumerates it halfway, then grows",
            [&](ScriptObject* o) {
                int32_t i = o->nextNameIndex(0);
                for (int n = 0; n < 3 && i > 0; ++n)
                    i = o->nextNameIndex(i);
                for (int n = 0; n < 40; ++n)
                    o->setAtomProperty(name("n" + std::to_string(n))->toAtom(), intToAtom(100 + n));
            } },
        { "enumerates it halfway, then removes the others",
            [&](ScriptObject* o) {
                int32_t i = o->nextNameIndex(0);
                for (int n = 0; n < 3 && i > 0; ++n)
                    i = o->nextNameIndex(i);
                for (int m = 0; m < kMembers; ++m)
                    if (o->getAtomProperty(member(m)->toAtom()) != trigger)
                        o->deleteAtomProperty(member(m)->toAtom());
            } },
        { "gives new values",
            [&](ScriptObject* o) {
                for (int i = 0; i < kMembers; ++i)
                    o->setAtomProperty(member(i)->toAtom(), intToAtom(2000 + i));
            } },
    };
    // The form the object's enumeration gives (marker, inline dynamic class
    // without sealed names, the empty alias; the members; the end mark).
    auto throughEnumeration = [&](ScriptObject* o, const std::function<void()>& change) {
        ByteArrayObject* ba = newByteArray();
        ChangingWriter writer(toplevel(), ba->stream(), trigger, change);
        const uint8_t head[] = { 0x0A, 0x0B, 0x01 };
        writer.write(head, sizeof head);
        for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i)) {
            const Atom value = o->nextValue(i);
            if (atomIsObject(value) && isFunctionObject(atomPointer<ScriptObject>(value)))
                continue;
            String* text = core()->atomToString(o->nextName(i));
            if (text->length() == 0)
                continue;
            writer.writeString(text);
            writer.writeAtom(value);
        }
        const uint8_t end = 0x01;
        writer.write(&end, 1);
        return contents(ba);
    };
    auto written = [&](ScriptObject* o, const std::function<void()>& change) {
        ByteArrayObject* ba = newByteArray();
        ChangingWriter writer(toplevel(), ba->stream(), trigger, change);
        writer.writeAtom(o->toAtom());
        return contents(ba);
    };
    for (const auto& c : kChanges) {
        for (int at = 0; at < kMembers; ++at) {
            for (const bool cached : { false, true }) {
                SCOPED_TRACE(
                    testing::Message() << c.name << ", trigger at m" << at << (cached ? ", cached" : ""));
                ScriptObject* expectedObject = make(at);
                ScriptObject* writtenObject = make(at);
                if (cached) {
                    for (ScriptObject* o : { expectedObject, writtenObject })
                        o->nextNameIndex(0);
                }
                const Bytes expected = throughEnumeration(expectedObject, [&] { c.change(expectedObject); });
                EXPECT_EQ(written(writtenObject, [&] { c.change(writtenObject); }), expected);
            }
        }
    }
}

TEST_F(Zmf3Test, WriterRefusals)
{
    MethodFrameGuard frame(entry());
    // No alias for an externalizable class: refused before any of the object.
    expectError(outcome([&] {
        return encode(newInstance(programClass("Ext"))->toAtom()).empty() ? kTrueAtom : kFalseAtom;
    }),
        "ArgumentError", 2004);
    expectError(outcome([&] {
        encode(core()->publicNamespace()->toAtom());
        return kUndefinedAtom;
    }),
        "ArgumentError", 2004);
}

TEST_F(Zmf3Test, ReaderValues)
{
    MethodFrameGuard frame(entry());
    EXPECT_EQ(decode({ 0x04, 0xFF, 0xFF, 0xFF, 0xFF }), intToAtom(-1));
    EXPECT_EQ(decode({ 0x04, 0xBF, 0xFF, 0xFF, 0xFF }), intToAtom(0x0FFFFFFF));
    // "" takes no string-table slot: the reference 00 is "a".
    const Atom strings = decode({ 0x09, 0x07, 0x01, 0x06, 0x01, 0x06, 0x03, 0x61, 0x06, 0x00 });
    EXPECT_EQ(text(strings), ",a,a");
    const struct {
        double written;
        double read;
    } kDates[] = { { 1e300, NAN }, { NAN, NAN }, { -0.5, 0.0 }, { 1234.9, 1234.0 } };
    for (const auto& c : kDates) {
        ByteArrayObject* ba = newByteArray({ 0x08, 0x01 });
        ba->setPosition(2);
        ba->stream().writeDouble(c.written);
        ba->setPosition(0);
        auto* date = dynamic_cast<DateObject*>(atomPointer<ScriptObject>(ba->readObject()));
        ASSERT_NE(date, nullptr);
        if (std::isnan(c.read)) {
            EXPECT_TRUE(std::isnan(date->time())) << c.written;
        } else {
            EXPECT_EQ(date->time(), c.read) << c.written;
            EXPECT_FALSE(std::signbit(date->time())) << c.written;
        }
    }
}

TEST_F(Zmf3Test, BrokenStreamsAreErrors)
{
    MethodFrameGuard frame(entry());
    const struct {
        const char* name;
        Bytes bytes;
        const char* errorClass;
        int32_t id;
    } kCases[] = {
        { "marker 20", { 0x14 }, "RangeError", 2006 },
        { "XML reference before any object", { 0x0B, 0x02 }, "RangeError", 2006 },
        { "string reference before any string", { 0x06, 0x02 }, "RangeError", 2006 },
        { "class reference before any class", { 0x0A, 0x01 }, "RangeError", 2006 },
        { "marker 18", { 0x12 }, "ArgumentError", 2004 },
        { "marker 19", { 0x13 }, "ArgumentError", 2004 },
        { "number key in a dictionary", { 0x11, 0x03, 0x00, 0x05, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x04, 0x01 },
            "ArgumentError", 2004 },
        { "empty input", {}, "EOFError", 2030 },
        { "string longer than the input", { 0x06, 0x09, 0x61 }, "EOFError", 2030 },
        // Counts that would size a huge table from five bytes.
        { "2 GiB string", { 0x06, 0xFF, 0xFF, 0xFF, 0xFF }, "EOFError", 2030 },
        { "huge array", { 0x09, 0xFF, 0xFF, 0xFF, 0xFF }, "EOFError", 2030 },
        { "huge byte array", { 0x0C, 0xFF, 0xFF, 0xFF, 0xFF }, "EOFError", 2030 },
        { "huge int vector", { 0x0D, 0xFF, 0xFF, 0xFF, 0x7F, 0x00 }, "EOFError", 2030 },
        { "huge object vector", { 0x10, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x01 }, "EOFError", 2030 },
        { "huge dictionary", { 0x11, 0xFF, 0xFF, 0xFF, 0x7F, 0x00 }, "EOFError", 2030 },
        { "huge member count", { 0x0A, 0xFF, 0xFF, 0xFF, 0xF3, 0x01 }, "EOFError", 2030 },
        { "truncated double", { 0x05, 0x3F }, "EOFError", 2030 },
        { "externalizable Object", { 0x0A, 0x07, 0x01 }, "ArgumentError", 2173 },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        expectError(outcome([&] { return decode(c.bytes); }), c.errorClass, c.id);
    }
}

// A member name is the interned string of its UTF-8 text, whatever the
// text and the stream: the same string internString gives a string made
// from the bytes, owning its text (the store's bytes overwritten after the
// read change nothing), for names new to the core and names it knows, and
// for texts that are no plain ASCII (bytes above 0x7F, a zero byte,
// broken sequences).
TEST_F(Zmf3Test, MemberNamesAreTheInternedStringsOfTheirText)
{
    MethodFrameGuard frame(entry());
    const Bytes kNames[] = {
        { 'x' },
        { 'n', 'a', 'm', 'e', ' ', 'n', 'e', 'v', 'e', 'r', ' ', 'i', 'n', 't', 'e', 'r', 'n', 'e', 'd' },
        { 'h', 'a', 's', 'O', 'w', 'n', 'P', 'r', 'o', 'p', 'e', 'r', 't', 'y' },
        { 0x7F, '~', ' ' },
        { 'c', 'a', 'f', 0xC3, 0xA9 },
        { 0xE6, 0x97, 0xA5, 'q' },
        { 0xF0, 0x9F, 0x8D, 0xA6 },
        { 'a', 0x00, 'b' },
        { 'b', 'a', 'd', 0xFF },
        { 'c', 'u', 't', 0xC3 },
    };
    for (const bool inPlace : { true, false }) {
        for (const Bytes& name : kNames) {
            SCOPED_TRACE(testing::PrintToString(name) + (inPlace ? " in place" : " from another stream"));
            // A plain Object with the name twice: new text, then a reference.
            Bytes bytes = { 0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01 };
            appendU29(bytes, uint32_t(name.size()) << 1 | 1);
            bytes.insert(bytes.end(), name.begin(), name.end());
            bytes.insert(bytes.end(), { 0x04, 0x02, 0x01, 0x0A, 0x01, 0x00, 0x04, 0x03, 0x01 });
            ByteArrayObject* ba = newByteArray(bytes);
            VectorInput other(toplevel(), bytes);
            Zmf3Reader reader(toplevel(), inPlace ? ba->stream() : static_cast<DataInput&>(other));
            const Atom read = reader.readAtom();
            ba->setPosition(0);
            for (uint32_t i = 0; i < uint32_t(bytes.size()); ++i)
                ba->writeByte('#');
            core()->gc()->collect();
            String* expected = core()->internString(core()->newStringUTF8(name.data(), int32_t(name.size())));
            ASSERT_TRUE(atomIsObject(read));
            for (const uint32_t i : { 0u, 1u }) {
                auto* object = atomPointer<ScriptObject>(atomPointer<ScriptObject>(read)->getUintProperty(i));
                const int32_t k = object->nextNameIndex(0);
                ASSERT_GT(k, 0);
                EXPECT_EQ(object->nextName(k), expected->toAtom()) << text(object->nextName(k));
                EXPECT_EQ(text(object->nextValue(k)), i == 0 ? "2" : "3");
                EXPECT_EQ(object->nextNameIndex(k), 0);
            }
        }
    }
}

// A store is read in place, any other stream byte by byte: both give the
// same values, the same errors and leave the same bytes consumed, also for
// values cut at every byte near the end, in either byte order the reader
// may be set to (readExternal can change it).
TEST_F(Zmf3Test, StoresAndOtherStreamsReadAlike)
{
    MethodFrameGuard frame(entry());
    const Bytes kCases[] = {
        { 0x09, 0x09, 0x01, 0x00, 0x01, 0x02, 0x03 },
        { 0x00 },
        { 0x04, 0x40 },
        { 0x04 },
        { 0x05 },
        { 0x09 },
        { 0x0A },
        { 0x06, 0x00 },
        // Values inside an array, which an in-place reader takes whole from
        // one look at the store (its first value goes step by step).
        { 0x09, 0x03, 0x01, 0x06, 0x00 },
        { 0x09, 0x05, 0x01, 0x06, 0x03, 'x', 0x06, 0x02 },
        { 0x09, 0x03, 0x01, 0x04, 0x40 },
        { 0x09, 0x03, 0x01, 0x04, 0x81 },
        { 0x09, 0x03, 0x01, 0x05, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18 },
        { 0x09, 0x03, 0x01, 0x05, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D },
        { 0x09, 0x03, 0x01, 0x03 },
        // An object, then a reference to it; an array referring to itself.
        { 0x09, 0x05, 0x01, 0x0A, 0x0B, 0x01, 0x03, 'k', 0x04, 0x01, 0x01, 0x0A, 0x02 },
        { 0x09, 0x03, 0x01, 0x09, 0x00 },
        { 0x04, 0x7F },
        { 0x04, 0x81, 0x00 },
        { 0x04, 0xFF, 0xFF, 0x7F },
        { 0x04, 0x80, 0xC0, 0x80, 0x00 },
        { 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }, // -1, a byte left over
        { 0x04, 0x81 },
        { 0x04, 0x81, 0x80 },
        { 0x04, 0x81, 0x80, 0x80 },
        { 0x05, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18 },
        { 0x05, 0x40, 0x09, 0x21 },
        { 0x06, 0x07, 'a', 0xC3, 0xA9 },
        { 0x06, 0x07, 'a', 0xC3 },
        { 0x09, 0x05, 0x01, 0x06, 0x03, 'x', 0x06, 0x00 },
        { 0x0D, 0x05, 0x00, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE },
        { 0x0D, 0x05, 0x00, 0, 0, 0, 1, 0xFF },
        { 0x0A, 0x0B, 0x01, 0x05, 'k', 0x04, 0x05, 0x01 },
        { 0x0A, 0x0B, 0x01, 0x05, 'k' },
        { 0x0A, 0x0B, 0x01, 0x05 },
        // A value's text met again as a member name, and cut after it.
        { 0x09, 0x05, 0x01, 0x06, 0x03, 'k', 0x0A, 0x0B, 0x01, 0x00, 0x06, 0x00, 0x01 },
        { 0x09, 0x05, 0x01, 0x06, 0x03, 'k', 0x0A, 0x0B, 0x01, 0x00 },
        { 0x09, 0x05, 0x01, 0x06, 0x03, 'k', 0x0A, 0x0B, 0x01, 0x02 },
        // ASCII with a NUL and a DEL in it.
        { 0x06, 0x07, 'a', 0x00, 0x7F },
    };
    std::vector<Bytes> cases(std::begin(kCases), std::end(kCases));
    // ASCII text around the length that still fits a string's own
    // allocation, one-byte and two-byte lengths, whole and cut short.
    for (const uint32_t length : { 63u, 64u, 65u }) {
        const uint32_t u = length << 1 | 1;
        Bytes body = u < 0x80 ? Bytes { 0x06, uint8_t(u) }
                              : Bytes { 0x06, uint8_t(0x80 | u >> 7), uint8_t(u & 0x7F) };
        for (uint32_t i = 0; i < length; ++i)
            body.push_back(uint8_t('!' + i % 90));
        cases.push_back(body);
        body.pop_back();
        cases.push_back(body);
    }
    for (const Bytes& bytes : cases) {
        for (const int32_t endian : { DataIOBase::kBigEndian, DataIOBase::kLittleEndian }) {
            SCOPED_TRACE(testing::PrintToString(bytes) + (endian ? " little endian" : " big endian"));
            const auto [fromStore, fromStream, storePosition, streamPosition] = readBothWays(bytes, endian);
            EXPECT_EQ(fromStore.errorId, fromStream.errorId);
            EXPECT_EQ(fromStore.errorClassName, fromStream.errorClassName);
            // An array that holds itself is told by its first element's identity.
            if (atomIsObject(fromStore.value) && atomIsObject(fromStream.value)
                && atomPointer<ScriptObject>(fromStore.value)->getUintProperty(0) == fromStore.value) {
                EXPECT_EQ(atomPointer<ScriptObject>(fromStream.value)->getUintProperty(0), fromStream.value);
            } else {
                EXPECT_EQ(text(fromStore.value), text(fromStream.value));
            }
            EXPECT_EQ(storePosition, streamPosition);
        }
    }
}

// The values a reader in place takes from one look at the store (an array's
// run of scalars, a member's name with its value) are those the same bytes
// give read step by step from another stream, for every kind of element or
// member, and for the stream cut at every byte: the same error, and the same
// bytes consumed before it.
TEST_F(Zmf3Test, ValuesTakenInPlaceAreThoseReadStepByStep)
{
    MethodFrameGuard frame(entry());
    // The kinds of element and member value, scalars and others mixed, so
    // that runs and single looks start and stop at each of them.
    const std::vector<Atom> kValues = { kUndefinedAtom, kNullObjectAtom, kFalseAtom, kTrueAtom, intToAtom(0),
        intToAtom(127), intToAtom(128), intToAtom(-1), number(0.5), number(-1e300), str("k0"), str("w"),
        core()->emptyString()->toAtom(), intToAtom(7), newArray({ intToAtom(1), str("w") })->toAtom(),
        number(2.25), str("k0") };
    ArrayObject* run = newArray(kValues);
    // Objects of one shape, each member a kind of value: from the second
    // object on the names are references to names already read.
    ArrayObject* objects = newArray();
    for (uint32_t o = 0; o < 3; ++o) {
        ScriptObject* object = newObject();
        for (size_t k = 0; k < kValues.size(); ++k) {
            // Made names own their text (set's are taken as lasting).
            const std::string name = "k" + std::to_string(k);
            toplevel()->setPublicProperty(object->toAtom(),
                core()->internStringLatin1Len(name.data(), int32_t(name.size())),
                kValues[(k + o) % kValues.size()]);
        }
        objects->setUintProperty(o, object->toAtom());
    }
    // A member whose name is text read before as a value (no interned name
    // yet), then its value.
    ScriptObject* named = newObject();
    set(named->toAtom(), "w", intToAtom(3));
    set(named->toAtom(), "k0", number(1.5));
    const Atom kStreams[]
        = { run->toAtom(), objects->toAtom(), newArray({ str("w"), named->toAtom() })->toAtom() };

    // A value's text: members by name (sorted, as tables of other sizes
    // enumerate otherwise), elements in order, strings quoted.
    std::function<std::string(Atom, int)> describe = [&](Atom a, int depth) -> std::string {
        if (atomIsString(a))
            return '"' + text(a) + '"';
        if (!atomIsObject(a) || depth > 4)
            return text(a);
        auto* o = atomPointer<ScriptObject>(a);
        std::vector<std::string> parts;
        if (auto* array = dynamic_cast<ArrayObject*>(o)) {
            for (uint32_t i = 0; i < array->getLength(); ++i)
                parts.push_back(describe(array->getUintProperty(i), depth + 1));
        } else {
            for (int32_t k = o->nextNameIndex(0); k > 0; k = o->nextNameIndex(k))
                parts.push_back(text(o->nextName(k)) + ":" + describe(o->nextValue(k), depth + 1));
            std::sort(parts.begin(), parts.end());
        }
        std::string out = "[";
        for (const std::string& part : parts)
            out += part + ",";
        return out + "]";
    };
    for (const Atom value : kStreams) {
        const Bytes whole = encode(value);
        {
            SCOPED_TRACE("whole");
            EXPECT_EQ(describe(decode(whole), 0), describe(value, 0));
        }
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(describe(value, 0) + " cut at " + std::to_string(cut));
            const Bytes bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
            const auto [fromStore, fromStream, storePosition, streamPosition] = readBothWays(bytes);
            EXPECT_EQ(fromStore.errorId, fromStream.errorId);
            EXPECT_EQ(describe(fromStore.value, 0), describe(fromStream.value, 0));
            EXPECT_EQ(storePosition, streamPosition);
        }
    }
}

// A numeric vector is written as its elements' big-endian bytes and reads
// back element for element, bit for bit (-0, NaN payloads, the ends of each
// range, more elements than one chunk), with its fixed flag, the same in place
// and from another stream, for either byte order the reader is set to; cut
// at any byte it is an EOFError with the same bytes consumed both ways.
TEST_F(Zmf3Test, NumericVectorsWriteTheirBytesAndReadBackBitForBit)
{
    MethodFrameGuard frame(entry());
    const double kDoubles[] = { 0.0, -0.0, 1.5, -1e300, 5e-324, std::numeric_limits<double>::infinity(),
        std::bit_cast<double>(uint64_t(0x7FF8000000000123)),
        std::bit_cast<double>(uint64_t(0xFFF0000000000001)), 4294967296.0, -2147483648.0 };
    const int32_t kInts[] = { 0, 1, -1, INT32_MIN, INT32_MAX, 0x10000000, -0x10000001 };
    const uint32_t kUints[] = { 0, 1, 0x7FFFFFFF, 0x80000000, UINT32_MAX, 0x10000000 };
    auto make = [&](uint32_t classNumber, uint32_t n) {
        return static_cast<BaseVectorClass*>(classOf(classNumber))->newVectorObject(n, false);
    };
    // Held by an Array the stack keeps, so no collection takes them.
    ArrayObject* vectors = newArray();
    for (const bool fixed : { false, true }) {
        auto* doubles = static_cast<DoubleVectorObject*>(make(builtinlib::classes::Vector_double, 10));
        auto* ints = static_cast<IntVectorObject*>(make(builtinlib::classes::Vector_int, 7));
        auto* uints = static_cast<UIntVectorObject*>(make(builtinlib::classes::Vector_uint, 6));
        for (uint32_t i = 0; i < 10; ++i)
            doubles->store(i, kDoubles[i]);
        for (uint32_t i = 0; i < 7; ++i)
            ints->store(i, kInts[i]);
        for (uint32_t i = 0; i < 6; ++i)
            uints->store(i, kUints[i]);
        for (BaseVectorObject* v : { static_cast<BaseVectorObject*>(doubles),
                 static_cast<BaseVectorObject*>(ints), static_cast<BaseVectorObject*>(uints) }) {
            v->setFixedFlag(fixed);
            vectors->push(v->toAtom());
        }
    }
    vectors->push(make(builtinlib::classes::Vector_double, 0)->toAtom());
    // Longer than the writer's chunk of elements, and not a whole number of them.
    auto* longDoubles = static_cast<DoubleVectorObject*>(make(builtinlib::classes::Vector_double, 150));
    auto* longInts = static_cast<IntVectorObject*>(make(builtinlib::classes::Vector_int, 150));
    for (uint32_t i = 0; i < 150; ++i) {
        longDoubles->store(i, double(i) * -0.37);
        longInts->store(i, int32_t(i * 0x01020305u));
    }
    vectors->push(longDoubles->toAtom());
    vectors->push(longInts->toAtom());
    // An element's bits: a double's whole word, an int's or uint's 32.
    auto elementBits = [](BaseVectorObject* v, uint32_t i) -> uint64_t {
        if (auto* d = dynamic_cast<DoubleVectorObject*>(v))
            return std::bit_cast<uint64_t>(d->element(i));
        if (auto* n = dynamic_cast<IntVectorObject*>(v))
            return uint32_t(n->element(i));
        return static_cast<UIntVectorObject*>(v)->element(i);
    };
    // The bytes a vector is written as: marker, U29 count, fixed byte, then
    // each element big endian.
    auto expectedBytes = [&](BaseVectorObject* v) {
        Bytes out;
        uint32_t width = 4;
        if (dynamic_cast<DoubleVectorObject*>(v)) {
            out.push_back(0x0F);
            width = 8;
        } else {
            out.push_back(dynamic_cast<IntVectorObject*>(v) ? 0x0D : 0x0E);
        }
        appendU29(out, v->elementCount() << 1 | 1);
        out.push_back(v->isFixed() ? 1 : 0);
        for (uint32_t i = 0; i < v->elementCount(); ++i) {
            const uint64_t bits = elementBits(v, i);
            for (uint32_t b = width; b-- > 0;)
                out.push_back(uint8_t(bits >> (8 * b)));
        }
        return out;
    };
    // Each element's bits, with the vector's class, length and flag.
    auto describe = [&](Atom a) -> std::string {
        if (!atomIsObject(a))
            return "not a vector";
        auto* v = dynamic_cast<BaseVectorObject*>(atomPointer<ScriptObject>(a));
        if (!v)
            return "not a vector";
        std::string out = std::to_string(uintptr_t(v->vectorClass())) + (v->isFixed() ? " fixed" : " open");
        for (uint32_t i = 0; i < v->elementCount(); ++i) {
            const uint64_t bits = elementBits(v, i);
            out += " " + std::to_string(bits);
        }
        return out;
    };
    for (uint32_t k = 0; k < vectors->getLength(); ++k) {
        auto* v = atomPointer<BaseVectorObject>(vectors->getUintProperty(k));
        const Bytes whole = encode(v->toAtom());
        EXPECT_EQ(whole, expectedBytes(v));
        for (const int32_t endian : { DataIOBase::kBigEndian, DataIOBase::kLittleEndian }) {
            for (size_t cut = 0; cut <= whole.size(); ++cut) {
                SCOPED_TRACE(describe(v->toAtom()) + (endian ? " little endian" : " big endian") + " cut at "
                    + std::to_string(cut));
                const Bytes bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
                const auto [fromStore, fromStream, storePosition, streamPosition]
                    = readBothWays(bytes, endian);
                if (cut == whole.size()) {
                    EXPECT_EQ(fromStore.errorId, 0);
                    // The writer's byte order is big endian; read so, every
                    // element is the one written.
                    if (endian == DataIOBase::kBigEndian) {
                        EXPECT_EQ(describe(fromStore.value), describe(v->toAtom()));
                    }
                } else {
                    expectError(fromStore, "EOFError", 2030);
                }
                EXPECT_EQ(fromStore.errorId, fromStream.errorId);
                EXPECT_EQ(describe(fromStore.value), describe(fromStream.value));
                EXPECT_EQ(storePosition, streamPosition);
            }
        }
    }
}

TEST_F(Zmf3Test, DeepNestingIsAStackOverflowError)
{
    MethodFrameGuard frame(entry());
    char here = 0;
    core()->setStackLimit(uintptr_t(&here) - 512 * 1024);
    struct Unlimit {
        TvmCore* core;
        ~Unlimit() { core->setStackLimit(0); }
    } unlimit { core() };
    // 200,000 arrays, each the only element of the one before.
    Bytes nested;
    for (int i = 0; i < 200000; ++i)
        nested.insert(nested.end(), { 0x09, 0x03, 0x01 });
    nested.push_back(0x01);
    EXPECT_EQ(outcome([&] { return decode(nested); }).errorId, 1023);

    ArrayObject* outer = newArray();
    ArrayObject* inner = outer;
    for (int i = 0; i < 200000; ++i) {
        ArrayObject* next = newArray();
        inner->setUintProperty(0, next->toAtom());
        inner = next;
    }
    EXPECT_EQ(
        outcome([&] { return encode(outer->toAtom()).empty() ? kTrueAtom : kFalseAtom; }).errorId, 1023);
}

TEST_F(Zmf3Test, UnknownAliasReadsAsAPlainObject)
{
    MethodFrameGuard frame(entry());
    // Class "qq", sealed member a = 1.
    const Atom read = decode({ 0x0A, 0x13, 0x05, 0x71, 0x71, 0x03, 0x61, 0x04, 0x01 });
    ASSERT_TRUE(atomIsObject(read));
    EXPECT_EQ(
        atomPointer<ScriptObject>(read)->traits(), classOf(builtinlib::classes::Object)->instanceTraits());
    EXPECT_EQ(get(read, "a"), intToAtom(1));
}

TEST_F(Zmf3Test, MemberTheClassLostIsSkippedWithOneConsoleLine)
{
    MethodFrameGuard frame(entry());
    toplevel()->registerClassAlias(string("pt"), programClass("Point"));
    // Class "pt" with sealed x, y and z (Point has no z): 1, 2, 3.
    const Atom read = decode({ 0x0A, 0x33, 0x05, 0x70, 0x74, 0x03, 0x78, 0x03, 0x79, 0x03, 0x7A, 0x04, 0x01,
        0x04, 0x02, 0x04, 0x03 });
    ASSERT_TRUE(atomIsObject(read));
    EXPECT_EQ(atomPointer<ScriptObject>(read)->traits(), programClass("Point")->instanceTraits());
    EXPECT_EQ(get(read, "x"), intToAtom(1));
    EXPECT_EQ(get(read, "y"), intToAtom(2));
    const std::string console = consoleText();
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    EXPECT_NE(console.find("ReferenceError"), std::string::npos) << console;
}

TEST_F(Zmf3Test, SealedClassRoundTripTakesOnlySerialisedMembers)
{
    MethodFrameGuard frame(entry());
    ClassClosure* point = programClass("Point");
    toplevel()->registerClassAlias(string("pt"), point);
    ScriptObject* p = newInstance(point);
    set(p->toAtom(), "x", intToAtom(1));
    set(p->toAtom(), "y", str("two"));
    set(p->toAtom(), "secret", intToAtom(9));
    const Bytes bytes = encode(p->toAtom());
    // Three sealed members (x, y and the accessor pair), not dynamic.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[1], 0x33);
    const Atom read = decode(bytes);
    EXPECT_EQ(atomPointer<ScriptObject>(read)->traits(), point->instanceTraits());
    EXPECT_EQ(get(read, "x"), intToAtom(1));
    EXPECT_EQ(text(get(read, "y")), "two");
    EXPECT_EQ(get(read, "secret"), kUndefinedAtom);
    EXPECT_EQ(consoleText(), "");
}

// An accessor pair overridden below its declaring class is named at each
// level that declares it: Spot's "both", then Point's x, y and "both".
TEST_F(Zmf3Test, OverriddenAccessorIsNamedAtEachLevel)
{
    MethodFrameGuard frame(entry());
    ClassClosure* spot = programClass("Spot");
    toplevel()->registerClassAlias(string("spot"), spot);
    ScriptObject* s = newInstance(spot);
    set(s->toAtom(), "x", intToAtom(1));
    set(s->toAtom(), "both", intToAtom(4)); // Spot's setter sets y
    const Bytes bytes = encode(s->toAtom());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[1], 0x43) << "four sealed names, not dynamic";
    const Atom read = decode(bytes);
    EXPECT_EQ(atomPointer<ScriptObject>(read)->traits(), spot->instanceTraits());
    EXPECT_EQ(get(read, "x"), intToAtom(1));
    EXPECT_EQ(get(read, "y"), intToAtom(4));
    EXPECT_EQ(consoleText(), "");
}

TEST_F(Zmf3Test, DynamicClassCarriesSealedAndDynamicMembers)
{
    MethodFrameGuard frame(entry());
    ClassClosure* bag = programClass("Bag");
    toplevel()->registerClassAlias(string("bag"), bag);
    ScriptObject* b = newInstance(bag);
    set(b->toAtom(), "label", str("l"));
    set(b->toAtom(), "extra", intToAtom(4));
    set(b->toAtom(), "f", someFunction());
    const Bytes bytes = encode(b->toAtom());
    EXPECT_EQ(bytes,
        (Bytes { 0x0A, 0x1B, 0x07, 'b', 'a', 'g', 0x0B, 'l', 'a', 'b', 'e', 'l', 0x06, 0x03, 'l', 0x0B, 'e',
            'x', 't', 'r', 'a', 0x04, 0x04, 0x01 }));
    const Atom read = decode(bytes);
    EXPECT_EQ(atomPointer<ScriptObject>(read)->traits(), bag->instanceTraits());
    EXPECT_EQ(text(get(read, "label")), "l");
    EXPECT_EQ(get(read, "extra"), intToAtom(4));
}

// Objects of one description are presized for the dynamic members the last
// one had; more or fewer than that still read whole.
TEST_F(Zmf3Test, DynamicMembersReadWholeWhateverTheLastObjectHad)
{
    MethodFrameGuard frame(entry());
    const int counts[] = { 2, 40, 0, 3 };
    // An array of four anonymous objects sharing one description (dynamic,
    // no sealed names), each with its own member names.
    Bytes bytes = { 0x09, 0x09, 0x01 };
    int name = 0;
    for (size_t o = 0; o < std::size(counts); ++o) {
        bytes.push_back(0x0A);
        if (o == 0) {
            bytes.push_back(0x0B);
            bytes.push_back(0x01);
        } else {
            bytes.push_back(0x01);
        }
        for (int k = 0; k < counts[o]; ++k, ++name) {
            const std::string text = "m" + std::to_string(name);
            bytes.push_back(uint8_t(text.size() << 1 | 1));
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0x04);
            bytes.push_back(uint8_t(name & 0x7F));
        }
        bytes.push_back(0x01);
    }
    const Atom read = decode(bytes);
    ASSERT_TRUE(atomIsObject(read));
    name = 0;
    for (size_t o = 0; o < std::size(counts); ++o) {
        const Atom object = atomPointer<ScriptObject>(read)->getUintProperty(uint32_t(o));
        ASSERT_TRUE(atomIsObject(object)) << o;
        int members = 0;
        for (int32_t i = atomPointer<ScriptObject>(object)->nextNameIndex(0); i != 0;
             i = atomPointer<ScriptObject>(object)->nextNameIndex(i))
            ++members;
        EXPECT_EQ(members, counts[o]) << o;
        for (int k = 0; k < counts[o]; ++k, ++name) {
            const std::string text = "m" + std::to_string(name);
            EXPECT_EQ(get(object, text.c_str()), intToAtom(name & 0x7F)) << text;
        }
    }
}

// A description with many names, referred to again when the input is
// nearly spent: the table is sized by the bytes left, and the short
// input is EOFError 2030.
TEST_F(Zmf3Test, ReusedDescriptionNearTheEndIsAnEOFError)
{
    MethodFrameGuard frame(entry());
    constexpr int kNames = 120;
    // [ qq{n0..n119}, <reference to that description, then nothing> ]
    Bytes bytes = { 0x09, 0x05, 0x01, 0x0A };
    const uint32_t u = uint32_t(kNames) << 4 | 0x03;
    bytes.push_back(uint8_t(0x80 | (u >> 7)));
    bytes.push_back(uint8_t(u & 0x7F));
    bytes.insert(bytes.end(), { 0x05, 'q', 'q' });
    for (int k = 0; k < kNames; ++k) {
        const std::string text = "n" + std::to_string(k);
        bytes.push_back(uint8_t(text.size() << 1 | 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    for (int k = 0; k < kNames; ++k)
        bytes.insert(bytes.end(), { 0x04, 0x01 });
    bytes.insert(bytes.end(), { 0x0A, 0x01, 0x04 });
    expectError(outcome([&] { return decode(bytes); }), "EOFError", 2030);
    // The same prefix with the second object complete reads whole.
    bytes.pop_back();
    for (int k = 0; k < kNames; ++k)
        bytes.insert(bytes.end(), { 0x04, 0x02 });
    const Atom read = decode(bytes);
    ASSERT_TRUE(atomIsObject(read));
    const Atom second = atomPointer<ScriptObject>(read)->getUintProperty(1);
    EXPECT_EQ(get(second, "n0"), intToAtom(2));
    EXPECT_EQ(get(second, "n119"), intToAtom(2));
}

// Streams of objects as the reader meets them: descriptions new and
// referred to, member names first met as values and values first met as
// names, names shared by classes that bind them differently (a slot, an
// accessor, a getter alone, a constant, a method, nothing on a sealed
// class, a dynamic member) and more (class, name) pairs than the reader
// keeps bindings for. Each object must end as assigning its members one by
// one through setPublicProperty makes it, with one console line per refused
// member, and every dynamic key interned.
TEST_F(Zmf3Test, MembersEndAsAssignmentByNameMakesThem)
{
    MethodFrameGuard frame(entry());
    toplevel()->registerClassAlias(string("pt"), programClass("Point"));
    toplevel()->registerClassAlias(string("bag"), programClass("Bag"));
    // Made texts are copied (a Latin-1 literal would be borrowed).
    auto named = [&](const std::string& text) {
        return core()->internStringLatin1Len(text.data(), int32_t(text.size()));
    };
    struct Description {
        const char* alias;
        bool dynamic;
        std::vector<std::string> sealed;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 90; ++i)
        many.push_back("m" + std::to_string(i));
    const Description kPoint { "pt", false, { "x", "both", "only", "k", "sum", "zz", "y" } };
    const Description kBag { "bag", true, { "label" } };
    const Description kPlain { "", true, {} };
    const Description kUnknown { "qq", false, { "x", "sum", "label" } };
    const struct {
        const Description* description;
        std::vector<std::string> dynamic;
    } kObjects[] = {
        { &kPlain, { "y", "label", "x" } },
        { &kPoint, {} },
        { &kBag, { "x", "both", "only", "k", "sum", "7" } },
        { &kPlain, { "x", "both", "only", "k", "sum", "label", "7" } },
        { &kUnknown, {} },
        { &kPlain, many },
        { &kPoint, {} },
        { &kBag, { "sum", "x", "label" } },
        { &kPlain, { "label", "sum", "x", "m3", "y" } },
        { &kUnknown, {} },
        { &kPoint, {} },
    };

    // The stream, strings and descriptions entered and referred to as the
    // writer does.
    Bytes bytes;
    std::vector<std::string> strings;
    std::vector<const Description*> described;
    auto u29 = [&](uint32_t v) { appendU29(bytes, v); };
    auto putString = [&](const std::string& text) {
        const auto known = std::find(strings.begin(), strings.end(), text);
        if (text.empty()) {
            bytes.push_back(0x01);
        } else if (known != strings.end()) {
            u29(uint32_t(known - strings.begin()) << 1);
        } else {
            u29(uint32_t(text.size()) << 1 | 1);
            bytes.insert(bytes.end(), text.begin(), text.end());
            strings.push_back(text);
        }
    };
    // Every third member is a string, the name of a member met later, so
    // that names and values share table entries both ways.
    ArrayObject* expected = newArray();
    uint32_t errors = 0;
    int member = 0;
    auto putValue = [&](Atom object, const std::string& name) {
        Atom value;
        if (member % 3 == 0) {
            const std::string text = member % 2 ? "label" : "m" + std::to_string(member % 90);
            bytes.push_back(0x06);
            putString(text);
            value = named(text)->toAtom();
        } else {
            bytes.push_back(0x04);
            u29(uint32_t(member));
            value = intToAtom(member);
        }
        ++member;
        try {
            toplevel()->setPublicProperty(object, named(name), value);
        } catch (const ScriptException&) {
            ++errors;
        }
    };
    bytes = { 0x09 };
    u29(uint32_t(std::size(kObjects)) << 1 | 1);
    bytes.push_back(0x01);
    for (const auto& o : kObjects) {
        const Description& d = *o.description;
        bytes.push_back(0x0A);
        const auto known = std::find(described.begin(), described.end(), &d);
        if (known != described.end()) {
            u29(uint32_t(known - described.begin()) << 2 | 1);
        } else {
            u29(uint32_t(d.sealed.size()) << 4 | (d.dynamic ? 8 : 0) | 3);
            putString(d.alias);
            for (const std::string& name : d.sealed)
                putString(name);
            described.push_back(&d);
        }
        ClassClosure* cls = toplevel()->getClassByAliasOrObject(named(d.alias));
        const Atom object = newInstance(cls)->toAtom();
        expected->push(object);
        for (const std::string& name : d.sealed)
            putValue(object, name);
        if (d.dynamic) {
            for (const std::string& name : o.dynamic) {
                putString(name);
                putValue(object, name);
            }
            putString("");
        }
    }

    const Atom read = decode(bytes);
    ASSERT_TRUE(atomIsObject(read));
    const std::string console = consoleText();
    EXPECT_EQ(uint32_t(std::count(console.begin(), console.end(), '\n')), errors) << console;
    std::vector<std::string> names = { "x", "y", "both", "only", "k", "sum", "zz", "label", "7" };
    names.insert(names.end(), many.begin(), many.end());
    for (uint32_t i = 0; i < std::size(kObjects); ++i) {
        SCOPED_TRACE(i);
        const Atom got = atomPointer<ScriptObject>(read)->getUintProperty(i);
        const Atom want = expected->getUintProperty(i);
        ASSERT_TRUE(atomIsObject(got));
        auto* gotObject = atomPointer<ScriptObject>(got);
        auto* wantObject = atomPointer<ScriptObject>(want);
        EXPECT_EQ(gotObject->traits(), wantObject->traits());
        for (const std::string& name : names) {
            const Outcome g = outcome([&] { return toplevel()->getPublicProperty(got, named(name)); });
            const Outcome w = outcome([&] { return toplevel()->getPublicProperty(want, named(name)); });
            EXPECT_EQ(text(g.value), text(w.value)) << name;
            EXPECT_EQ(g.errorId, w.errorId) << name;
        }
        int gotMembers = 0;
        int wantMembers = 0;
        for (int32_t k = gotObject->nextNameIndex(0); k != 0; k = gotObject->nextNameIndex(k)) {
            ++gotMembers;
            const Atom key = gotObject->nextName(k);
            EXPECT_TRUE(!atomIsString(key) || String::fromAtom(key)->isInterned()) << text(key);
        }
        for (int32_t k = wantObject->nextNameIndex(0); k != 0; k = wantObject->nextNameIndex(k))
            ++wantMembers;
        EXPECT_EQ(gotMembers, wantMembers);
    }
}

// A plain Object's members (dynamic ones, or the sealed names of a class
// read as a plain Object) go into its table under the keys assignment by
// name gives them: an index name below 2^28 as an int key, any other name
// as itself, a repeated name keeping its last value.
TEST_F(Zmf3Test, PlainObjectMembersTakeTheKeysAssignmentGives)
{
    MethodFrameGuard frame(entry());
    const std::vector<std::string> kNames = { "a", "0", "7", "01", "-1", "1.5", "268435455", "268435456",
        "4294967294", "4294967295", "constructor", "hasOwnProperty", "toString", "valueOf", "__proto__",
        "prototype", "length", "a", "7" };
    // Made texts are copied (a Latin-1 literal would be borrowed).
    auto named = [&](const std::string& text) {
        return core()->internStringLatin1Len(text.data(), int32_t(text.size()));
    };
    auto members = [](ScriptObject* o) {
        std::vector<std::pair<Atom, Atom>> pairs;
        for (int32_t k = o->nextNameIndex(0); k > 0; k = o->nextNameIndex(k))
            pairs.emplace_back(o->nextName(k), o->nextValue(k));
        // Tables of other sizes enumerate in other orders.
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    for (const bool sealed : { false, true }) {
        SCOPED_TRACE(sealed ? "sealed names of an unknown class" : "dynamic members");
        Bytes bytes = { 0x0A };
        std::vector<std::string> strings;
        auto putString = [&](const std::string& text) {
            const auto known = std::find(strings.begin(), strings.end(), text);
            if (known != strings.end()) {
                appendU29(bytes, uint32_t(known - strings.begin()) << 1);
                return;
            }
            appendU29(bytes, uint32_t(text.size()) << 1 | 1);
            bytes.insert(bytes.end(), text.begin(), text.end());
            strings.push_back(text);
        };
        if (sealed) {
            appendU29(bytes, uint32_t(kNames.size()) << 4 | 3);
            putString("qq");
            for (const std::string& name : kNames)
                putString(name);
        } else {
            bytes.insert(bytes.end(), { 0x0B, 0x01 });
        }
        ScriptObject* expected = newObject();
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (!sealed)
                putString(kNames[i]);
            bytes.push_back(0x04);
            appendU29(bytes, uint32_t(i));
            toplevel()->setPublicProperty(expected->toAtom(), named(kNames[i]), intToAtom(int32_t(i)));
        }
        if (!sealed)
            bytes.push_back(0x01);
        const Atom read = decode(bytes);
        ASSERT_TRUE(atomIsObject(read));
        EXPECT_EQ(members(atomPointer<ScriptObject>(read)), members(expected));
    }
}

// An array's dense elements are stored by index after its named members,
// which may have set its length or some of its elements already.
TEST_F(Zmf3Test, DenseElementsAreStoredByIndexAfterTheNamedPart)
{
    MethodFrameGuard frame(entry());
    const std::vector<std::vector<std::pair<std::string, int>>> kNamedParts = {
        {},
        { { "length", 2 } },
        { { "length", 9 } },
        { { "0", 50 } },
        { { "1", 51 } },
        { { "3", 53 } },
        { { "x", 1 }, { "2", 52 } },
    };
    for (const auto& namedPart : kNamedParts) {
        for (const uint32_t dense : { 0u, 1u, 3u }) {
            SCOPED_TRACE(std::to_string(namedPart.size()) + " named, first "
                + (namedPart.empty() ? std::string("-") : namedPart[0].first) + ", " + std::to_string(dense)
                + " dense");
            Bytes bytes = { 0x09 };
            appendU29(bytes, dense << 1 | 1);
            ArrayObject* expected = newArray();
            for (const auto& [name, value] : namedPart) {
                appendU29(bytes, uint32_t(name.size()) << 1 | 1);
                bytes.insert(bytes.end(), name.begin(), name.end());
                bytes.push_back(0x04);
                appendU29(bytes, uint32_t(value));
                toplevel()->setPublicProperty(expected->toAtom(),
                    core()->internStringLatin1Len(name.data(), int32_t(name.size())), intToAtom(value));
            }
            bytes.push_back(0x01);
            for (uint32_t i = 0; i < dense; ++i) {
                bytes.push_back(0x04);
                appendU29(bytes, 10 + i);
                expected->setUintProperty(i, intToAtom(int32_t(10 + i)));
            }
            auto* array = dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(decode(bytes)));
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(array->getLength(), expected->getLength());
            for (uint32_t i = 0; i < 10; ++i)
                EXPECT_EQ(array->getUintProperty(i), expected->getUintProperty(i)) << i;
        }
    }
}

// An array's named part is what its enumeration gives past the dense part,
// however its table came to hold nothing or something; writing it leaves
// an array that never had a table without one.
TEST_F(Zmf3Test, ArraysWriteTheirNamedPartWhateverTheirTableHolds)
{
    MethodFrameGuard frame(entry());
    ArrayObject* plain = newArray({ intToAtom(1) });
    ArrayObject* deletedMember = newArray({ intToAtom(1) });
    set(deletedMember->toAtom(), "x", intToAtom(3));
    deletedMember->deleteAtomProperty(str("x"));
    ArrayObject* holeInside = newArray({ intToAtom(1), intToAtom(2), intToAtom(3) });
    holeInside->deleteUintProperty(1);
    ArrayObject* sparse = newArray();
    sparse->setUintProperty(100, intToAtom(5));
    ArrayObject* inner = newArray();
    const struct {
        const char* name;
        ArrayObject* array;
        Bytes bytes;
    } kCases[] = {
        { "never given a table", plain, { 0x09, 0x03, 0x01, 0x04, 0x01 } },
        { "its one named member deleted", deletedMember, { 0x09, 0x03, 0x01, 0x04, 0x01 } },
        { "a hole inside the dense list", holeInside,
            { 0x09, 0x03, 0x03, 0x32, 0x04, 0x03, 0x01, 0x04, 0x01 } },
        { "sparse", sparse, { 0x09, 0x01, 0x07, 0x31, 0x30, 0x30, 0x04, 0x05, 0x01 } },
        { "a string twice", newArray({ str("ab"), str("ab") }),
            { 0x09, 0x05, 0x01, 0x06, 0x05, 0x61, 0x62, 0x06, 0x00 } },
        { "an array twice", newArray({ inner->toAtom(), inner->toAtom() }),
            { 0x09, 0x05, 0x01, 0x09, 0x01, 0x01, 0x09, 0x02 } },
    };
    for (const auto& c : kCases)
        EXPECT_EQ(encode(c.array->toAtom()), c.bytes) << c.name;
    EXPECT_FALSE(plain->mayHaveDynamicPairs());
    EXPECT_FALSE(inner->mayHaveDynamicPairs());
}

// Each dynamic member is its name's body, then its value: the first time a
// name is met its text, later the name's index, whatever kind of value
// follows it.
TEST_F(Zmf3Test, MembersAreEachNameThenItsValue)
{
    MethodFrameGuard frame(entry());
    const double kHalf = 0.5;
    const struct {
        const char* name;
        Atom value;
        Bytes bytes; // the value's, with its marker
    } kMembers[] = {
        { "u", kUndefinedAtom, { 0x00 } },
        { "t", kTrueAtom, { 0x03 } },
        { "f", kFalseAtom, { 0x02 } },
        { "n", kNullObjectAtom, { 0x01 } },
        { "i", intToAtom(5), { 0x04, 0x05 } },
        { "big", intToAtom(0x10000000), { 0x05, 0x41, 0xB0, 0, 0, 0, 0, 0, 0 } },
        { "d", number(kHalf), { 0x05, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0 } },
        { "e", core()->emptyString()->toAtom(), { 0x06, 0x01 } },
        // Strings (no bytes given): the text of a name, and new text.
        { "s", str("u"), {} },
        { "w", str("word"), {} },
    };
    auto make = [&] {
        ScriptObject* o = newObject();
        for (const auto& m : kMembers)
            set(o->toAtom(), m.name, m.value);
        return o;
    };
    ArrayObject* pair = newArray({ make()->toAtom(), make()->toAtom() });
    // Both objects enumerate their members in one order (the same table
    // grown the same way): strings are numbered in the order they are met.
    auto* first = atomPointer<ScriptObject>(pair->getUintProperty(0));
    std::vector<std::string> order;
    for (int32_t k = first->nextNameIndex(0); k > 0; k = first->nextNameIndex(k))
        order.push_back(text(first->nextName(k)));
    ASSERT_EQ(order.size(), std::size(kMembers));
    Bytes expected = { 0x09, 0x05, 0x01 };
    std::vector<std::string> strings;
    auto putString = [&](const std::string& t) {
        const auto known = std::find(strings.begin(), strings.end(), t);
        if (known != strings.end()) {
            appendU29(expected, uint32_t(known - strings.begin()) << 1);
            return;
        }
        appendU29(expected, uint32_t(t.size()) << 1 | 1);
        expected.insert(expected.end(), t.begin(), t.end());
        strings.push_back(t);
    };
    for (int object = 0; object < 2; ++object) {
        expected.push_back(0x0A);
        if (object == 0)
            expected.insert(expected.end(), { 0x0B, 0x01 });
        else
            expected.push_back(0x01);
        for (const std::string& name : order) {
            putString(name);
            const auto& m = *std::find_if(
                std::begin(kMembers), std::end(kMembers), [&](const auto& c) { return name == c.name; });
            if (m.bytes.empty()) {
                expected.push_back(0x06);
                putString(text(m.value));
            } else {
                expected.insert(expected.end(), m.bytes.begin(), m.bytes.end());
            }
        }
        expected.push_back(0x01);
    }
    EXPECT_EQ(encode(pair->toAtom()), expected);
}

// A reader whose extension hook notes every marker it is asked about and
// produces nothing.
class RecordingReader final : public Zmf3Reader {
public:
    RecordingReader(Toplevel* toplevel, DataInput& source)
        : Zmf3Reader(toplevel, source)
    {
    }
    bool readExtension(uint8_t marker, Atom&) override
    {
        markers.push_back(marker);
        return false;
    }
    Bytes markers;
};

// The hook of a reader's subclass is asked before each value, whatever its
// kind and wherever it stands, read in place or from another stream; the
// values are what the reader alone makes of the stream.
TEST_F(Zmf3Test, ExtensionHookIsAskedForEveryMarker)
{
    MethodFrameGuard frame(entry());
    const Bytes kDouble = { 0x3F, 0xF8, 0, 0, 0, 0, 0, 0 }; // 1.5
    Bytes bytes = { 0x09, 0x25, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x05 };
    Bytes markers = { 0x09, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05 };
    auto add = [&](std::initializer_list<uint8_t> more, std::initializer_list<uint8_t> seen) {
        bytes.insert(bytes.end(), more);
        markers.insert(markers.end(), seen);
    };
    bytes.insert(bytes.end(), kDouble.begin(), kDouble.end());
    add({ 0x06, 0x03, 'a', 0x06, 0x00, 0x08, 0x01 }, { 0x06, 0x06, 0x08 });
    bytes.insert(bytes.end(), kDouble.begin(), kDouble.end());
    add({ 0x09, 0x03, 0x01, 0x04, 0x01 }, { 0x09, 0x04 });
    add({ 0x0A, 0x0B, 0x01, 0x03, 'k', 0x04, 0x02, 0x01 }, { 0x0A, 0x04 });
    add({ 0x0C, 0x03, 0xAB }, { 0x0C });
    add({ 0x0D, 0x03, 0x00, 0, 0, 0, 1, 0x0E, 0x03, 0x00, 0, 0, 0, 2, 0x0F, 0x03, 0x00 },
        { 0x0D, 0x0E, 0x0F });
    bytes.insert(bytes.end(), kDouble.begin(), kDouble.end());
    add({ 0x10, 0x03, 0x00, 0x03, '*', 0x04, 0x03 }, { 0x10, 0x04 });
    add({ 0x11, 0x03, 0x00, 0x06, 0x03, 'd', 0x04, 0x04 }, { 0x11, 0x06, 0x04 });
    add({ 0x0B, 0x09, '<', 'a', '/', '>' }, { 0x0B });
    const Atom plain = decode(bytes);
    ASSERT_TRUE(atomIsObject(plain));
    for (const bool inPlace : { true, false }) {
        SCOPED_TRACE(inPlace ? "in place" : "from another stream");
        ByteArrayObject* ba = newByteArray(bytes);
        VectorInput other(toplevel(), bytes);
        RecordingReader reader(toplevel(), inPlace ? ba->stream() : static_cast<DataInput&>(other));
        const Atom read = reader.readAtom();
        EXPECT_EQ(reader.markers, markers);
        ASSERT_TRUE(atomIsObject(read));
        EXPECT_EQ(text(read), text(plain));
        EXPECT_EQ(atomPointer<ScriptObject>(read)->getLengthProperty(), 18u);
    }
}

// A reader that runs a full collection before some of the values it reads.
class CollectingReader final : public Zmf3Reader {
public:
    CollectingReader(Toplevel* toplevel, DataInput& source, uint32_t collectFrom)
        : Zmf3Reader(toplevel, source)
        , m_collectFrom(collectFrom)
    {
    }
    bool readExtension(uint8_t, Atom&) override
    {
        if (++m_markers >= m_collectFrom || m_markers % 25 == 0)
            toplevel()->core()->gc()->collect();
        return false;
    }

private:
    uint32_t m_markers = 0;
    uint32_t m_collectFrom;
};

// Values a refused member dropped are held by the reader's tables alone,
// past their first sizes; a later reference to each must still find it.
TEST_F(Zmf3Test, ValuesOnlyTheTablesHoldSurviveCollections)
{
    MethodFrameGuard frame(entry());
    toplevel()->registerClassAlias(string("pt"), programClass("Point"));
    // [ 100 empty objects, "s0".."s99", pt{zz: {v: 1}}, pt{zz: "lost"},
    //   [ <object 102>, <string 103> ] ]
    Bytes bytes = { 0x09, 0x83, 0x17, 0x01 };
    for (int i = 0; i < 100; ++i) {
        const Bytes object = i == 0 ? Bytes { 0x0A, 0x0B, 0x01, 0x01 } : Bytes { 0x0A, 0x01, 0x01 };
        bytes.insert(bytes.end(), object.begin(), object.end());
    }
    for (int i = 0; i < 100; ++i) {
        const std::string text = "s" + std::to_string(i);
        bytes.push_back(0x06);
        bytes.push_back(uint8_t(text.size() << 1 | 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    const Bytes tail = { 0x0A, 0x13, 0x05, 'p', 't', 0x05, 'z', 'z', 0x0A, 0x01, 0x03, 'v', 0x04, 0x01, 0x01,
        0x0A, 0x05, 0x06, 0x09, 'l', 'o', 's', 't', 0x09, 0x05, 0x01, 0x0A, 0x81, 0x4C, 0x06, 0x81, 0x4E };
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    ByteArrayObject* ba = newByteArray(bytes);
    CollectingReader reader(toplevel(), ba->stream(), 195);
    const Atom read = reader.readAtom();
    EXPECT_EQ(ba->getPosition(), bytes.size());
    ASSERT_TRUE(atomIsObject(read));
    const Atom last = atomPointer<ScriptObject>(read)->getUintProperty(202);
    ASSERT_TRUE(atomIsObject(last));
    const Atom dropped = atomPointer<ScriptObject>(last)->getUintProperty(0);
    ASSERT_TRUE(atomIsObject(dropped));
    EXPECT_EQ(get(dropped, "v"), intToAtom(1));
    EXPECT_EQ(text(atomPointer<ScriptObject>(last)->getUintProperty(1)), "lost");
    EXPECT_EQ(text(atomPointer<ScriptObject>(read)->getUintProperty(199)), "s99");
    const std::string console = consoleText();
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 2) << console;
}

// A reader whose marker 0x20 is followed by an object index: it takes that
// object by reference while it may still be being read, notes the members
// it has then ("name=value" in name order) and gives null.
class PeekingReader final : public Zmf3Reader {
public:
    PeekingReader(Toplevel* toplevel, DataInput& source, ArrayObject* seen, std::vector<std::string>& notes)
        : Zmf3Reader(toplevel, source)
        , m_seen(seen)
        , m_notes(notes)
    {
    }
    bool readExtension(uint8_t marker, Atom& value) override
    {
        if (marker != 0x20)
            return false;
        const Atom object = objectAt(readU29());
        m_seen->push(object);
        m_notes.push_back(membersOf(toplevel()->core(), atomPointer<ScriptObject>(object)));
        value = kNullObjectAtom;
        return true;
    }
    static std::string membersOf(TvmCore* core, ScriptObject* o)
    {
        std::vector<std::string> members;
        for (int32_t k = o->nextNameIndex(0); k > 0; k = o->nextNameIndex(k)) {
            const Atom v = o->nextValue(k);
            members.push_back(textOf(core->atomToString(o->nextName(k))) + "="
                + (atomIsObject(v) ? std::string("object") : textOf(core->atomToString(v))));
        }
        std::sort(members.begin(), members.end());
        std::string joined;
        for (const std::string& m : members)
            joined += (joined.empty() ? "" : ",") + m;
        return joined;
    }

private:
    ArrayObject* m_seen;
    std::vector<std::string>& m_notes;
};

// An object taken by reference while it is being read has every member read
// before the reference, whatever the nesting, and gains the later ones; an
// error cutting it short leaves it the members read before the error.
TEST_F(Zmf3Test, ObjectsTakenWhileReadHaveTheMembersReadSoFar)
{
    MethodFrameGuard frame(entry());
    const struct {
        const char* name;
        Bytes bytes;
        int32_t errorId;
        std::vector<std::string> notes; // at each reference
        std::vector<std::string> after; // each object taken, once read
    } kCases[] = {
        { "inside its own members",
            { 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x03, 'p', 0x20, 0x00, 0x03, 'c', 0x04, 0x03, 0x01 },
            0, { "a=1" }, { "a=1,c=3,p=null" } },
        { "the outer object from an inner one, then the inner one",
            { 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x0B, 'i', 'n', 'n', 'e', 'r', 0x0A, 0x01, 0x03, 'x',
                0x04, 0x02, 0x03, 'p', 0x20, 0x00, 0x03, 'q', 0x20, 0x01, 0x03, 'y', 0x04, 0x04, 0x01, 0x03,
                'c', 0x04, 0x03, 0x01 },
            0, { "a=1", "p=null,x=2" }, { "a=1,c=3,inner=object", "p=null,q=null,x=2,y=4" } },
        { "cut short after the reference",
            { 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x03, 'p', 0x20, 0x00, 0x03, 'b', 0x04, 0x02, 0x03,
                'c', 0x05, 0x3F },
            2030, { "a=1" }, { "a=1,b=2,p=null" } },
        { "an inner object cut short",
            { 0x0A, 0x0B, 0x01, 0x03, 'a', 0x04, 0x01, 0x03, 'i', 0x0A, 0x01, 0x03, 'p', 0x20, 0x00, 0x03,
                'x', 0x04, 0x02, 0x03, 'y', 0x0A },
            2030, { "a=1" }, { "a=1" } },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ByteArrayObject* ba = newByteArray(c.bytes);
        ArrayObject* seen = newArray();
        std::vector<std::string> notes;
        PeekingReader reader(toplevel(), ba->stream(), seen, notes);
        const Outcome out = outcome([&] { return reader.readAtom(); });
        EXPECT_EQ(out.errorId, c.errorId) << out.thrown;
        EXPECT_EQ(notes, c.notes);
        std::vector<std::string> after;
        for (uint32_t i = 0; i < seen->getLength(); ++i)
            after.push_back(
                PeekingReader::membersOf(core(), atomPointer<ScriptObject>(seen->getUintProperty(i))));
        EXPECT_EQ(after, c.after);
    }
}

// Numbers read into a plain Object are held by nothing but the reader until
// the object takes them; collections meanwhile must leave them.
TEST_F(Zmf3Test, PlainMembersSurviveCollectionsBeforeTheObjectTakesThem)
{
    MethodFrameGuard frame(entry());
    Bytes bytes = { 0x0A, 0x0B, 0x01 };
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "n" + std::to_string(i);
        bytes.push_back(uint8_t(name.size() << 1 | 1));
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0x05);
        const double value = i + 0.5;
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int b = 7; b >= 0; --b)
            bytes.push_back(uint8_t(bits >> (8 * b)));
    }
    bytes.push_back(0x01);
    ByteArrayObject* ba = newByteArray(bytes);
    CollectingReader reader(toplevel(), ba->stream(), 1);
    const Atom read = reader.readAtom();
    ASSERT_TRUE(atomIsObject(read));
    for (int i = 0; i < 40; ++i) {
        const std::string name = "n" + std::to_string(i);
        const Atom value = toplevel()->getPublicProperty(
            read, core()->internStringLatin1Len(name.data(), int32_t(name.size())));
        ASSERT_TRUE(atomIsDouble(value)) << name;
        EXPECT_EQ(atomDoubleValue(value), i + 0.5) << name;
    }
}

TEST_F(Zmf3Test, AliasRegistry)
{
    MethodFrameGuard frame(entry());
    ClassClosure* point = programClass("Point");
    ClassClosure* bag = programClass("Bag");
    expectError(outcome([&] {
        toplevel()->registerClassAlias(nullptr, nullptr);
        return kUndefinedAtom;
    }),
        "TypeError", 2007);
    EXPECT_TRUE(namesOrBare(outcome([&] {
        toplevel()->registerClassAlias(nullptr, nullptr);
        return kUndefinedAtom;
    }),
        "classObject"));
    const Outcome empty = outcome([&] {
        toplevel()->registerClassAlias(core()->emptyString(), point);
        return kUndefinedAtom;
    });
    expectError(empty, "ArgumentError", 2085);
    EXPECT_TRUE(namesOrBare(empty, "aliasName"));
    const Outcome unknown = outcome([&] { return toplevel()->getClassByAlias(string("nope"))->toAtom(); });
    expectError(unknown, "ReferenceError", 1014);
    EXPECT_TRUE(namesOrBare(unknown, "nope"));

    toplevel()->registerClassAlias(string("a"), point);
    EXPECT_EQ(toplevel()->getClassByAlias(string("a")), point);
    EXPECT_EQ(textOf(toplevel()->getAliasByTraits(point->instanceTraits())), "a");
    // The same alias for another class: the first loses its alias.
    toplevel()->registerClassAlias(string("a"), bag);
    EXPECT_EQ(toplevel()->getClassByAlias(string("a")), bag);
    EXPECT_EQ(textOf(toplevel()->getAliasByTraits(point->instanceTraits())), "");
    const Bytes bytes = encode(newInstance(point)->toAtom());
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[2], 0x01) << "the class name is empty";
    // A second alias for one class: written under the last, both read back.
    toplevel()->registerClassAlias(string("b"), bag);
    EXPECT_EQ(textOf(toplevel()->getAliasByTraits(bag->instanceTraits())), "b");
    EXPECT_EQ(toplevel()->getClassByAlias(string("a")), bag);
    EXPECT_EQ(toplevel()->getClassByAliasOrObject(string("zz")), classOf(builtinlib::classes::Object));
}

TEST_F(Zmf3Test, ExternalizableObjectsWriteAndReadThemselves)
{
    MethodFrameGuard frame(entry());
    ClassClosure* ext = programClass("Ext");
    toplevel()->registerClassAlias(string("ext"), ext);
    ScriptObject* e = newInstance(ext);
    set(e->toAtom(), "value", intToAtom(42));
    const Bytes bytes = encode(e->toAtom());
    EXPECT_EQ(bytes, (Bytes { 0x0A, 0x07, 0x07, 'e', 'x', 't', 0, 0, 0, 42 }));
    const Atom read = decode(bytes);
    EXPECT_EQ(atomPointer<ScriptObject>(read)->traits(), ext->instanceTraits());
    EXPECT_EQ(get(read, "value"), intToAtom(42));

    // The handle writeExternal kept is cut off from the writer.
    const Atom kept = global("keptOutput");
    ASSERT_TRUE(atomIsObject(kept));
    const Outcome late = outcome([&] {
        Atom argv[2] = { kept, intToAtom(1) };
        return atomPointer<ScriptObject>(get(kept, "writeInt"))->call(1, argv);
    });
    expectError(late, "TypeError", 2007);
    EXPECT_TRUE(namesOrBare(late, "[INTERNAL ERROR m_out]"));
}

TEST_F(Zmf3Test, EndianSetInWriteExternalHoldsForTheStream)
{
    MethodFrameGuard frame(entry());
    toplevel()->registerClassAlias(string("le"), programClass("LittleExt"));
    // The array's second element, a double, follows in little endian too.
    ArrayObject* two = newArray({ newInstance(programClass("LittleExt"))->toAtom(), number(0.5) });
    const Bytes bytes = encode(two->toAtom());
    EXPECT_EQ(bytes,
        (Bytes { 0x09, 0x05, 0x01, 0x0A, 0x07, 0x05, 'l', 'e', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x05, 0, 0, 0, 0,
            0, 0, 0xE0, 0x3F }));
}

} // namespace
} // namespace tvmplus::serialisation_test
