// net/mediaserver/tests/Zmf0ScriptCodecTest.cpp
//
// Object encoding 0 of script values: the bytes of each kind, strict and
// named arrays, long strings, dates with their zone word, typed objects
// through the alias registry, the refusals of what the u16 fields cannot
// hold, and broken input.
#include <string>

#include "net/mediaserver/Zmf0ScriptReader.h"
#include "net/mediaserver/Zmf0ScriptWriter.h"
#include "player/sharedobjects/BigEndianWriter.h"
#include "runtime/builtins/bytes/tests/SerialisationTestSupport.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/tests/ScopedTimeZone.h"

namespace tvmplus::serialisation_test {
namespace {

// Runs script values through the encoding-0 writer and reader, comparing the output with
// hand-built bytes and feeding such bytes back in. write() and read() set up a new codec on each
// call, so no object table carries over from one call to the next. Tests build expected bytes with
// cat(), one() and two(), and open a MethodFrameGuard on entry() before they touch script values.
// Failures are caught with outcome(), whose errorId of 0 means that nothing was thrown.
class Zmf0ScriptCodecTest : public SerialisationFixture {
protected:
    // The bytes are copied out because the buffer dies with the call. strict only permits marker
    // 10 for arrays; the writer can still choose marker 8.
    Bytes write(Atom value, bool strict)
    {
        BigEndianWriter out;
        Zmf0ScriptWriter writer(toplevel(), out, strict);
        writer.writeValue(value);
        return Bytes(out.data(), out.data() + out.size());
    }
    // Bytes left over after the first value go unnoticed here, so a test that cares about
    // consumption must place a further value behind the one in question.
    Atom read(const Bytes& bytes)
    {
        BigEndianWriter in(bytes.data(), int32_t(bytes.size()));
        Zmf0ScriptReader reader(toplevel(), in);
        return reader.readValue();
    }
    Atom str(const char* text) { return core()->internStringLatin1(text)->toAtom(); }
    static Bytes cat(std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
    // Marker 0 and the big-endian double 1.0, whose top bytes are 3F F0; two() differs only in its
    // top bytes, 40 00.
    static const Bytes& one()
    {
        static const Bytes b { 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 };
        return b;
    }
    static const Bytes& two()
    {
        static const Bytes b { 0x00, 0x40, 0x00, 0, 0, 0, 0, 0, 0 };
        return b;
    }
};

TEST_F(Zmf0ScriptCodecTest, ArraysStrictOrNamed)
{
    MethodFrameGuard frame(entry());
    ArrayObject* pair = newArray({ intToAtom(1), intToAtom(2) });
    EXPECT_EQ(write(pair->toAtom(), true), cat({ { 0x0A, 0, 0, 0, 2 }, one(), two() }));
    // Marker 8 and the length 2, then each index as a name behind a u16 length. An empty name
    // followed by 9 ends the list.
    EXPECT_EQ(write(pair->toAtom(), false),
        cat({ { 0x08, 0, 0, 0, 2, 0, 1, '0' }, one(), { 0, 1, '1' }, two(), { 0, 0, 9 } }));
    // A strict writer writes each hole as undefined; only holes beyond the
    // bound keep the named form, which stores them in a few bytes.
    ArrayObject* holes = newArray({ intToAtom(1) });
    // Index 1 is skipped and the length then set to 4, so slots 1 and 3 are the holes that come
    // out as marker 6.
    holes->setUintProperty(2, intToAtom(2));
    holes->setLengthProperty(4);
    EXPECT_EQ(write(holes->toAtom(), true), cat({ { 0x0A, 0, 0, 0, 4 }, one(), { 6 }, two(), { 6 } }));
    ArrayObject* sparse = newArray({ intToAtom(1) });
    // One element and 4,294,967,294 holes: the strict form would need a byte for each hole, the
    // named form takes none.
    sparse->setLengthProperty(0xFFFFFFFF);
    EXPECT_EQ(write(sparse->toAtom(), true),
        cat({ { 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, '0' }, one(), { 0, 0, 9 } }));
    // A name that is no index makes a strict writer use marker 8 too.
    set(pair->toAtom(), "x", intToAtom(1));
    EXPECT_EQ(write(pair->toAtom(), true)[0], 0x08);
    for (bool strict : { false, true }) {
        // pair still carries "x", so both passes go through marker 8; the joined text shows the
        // indexed elements only.
        const Atom back = read(write(pair->toAtom(), strict));
        EXPECT_EQ(text(back), "1,2") << strict;
    }
}

// Markers 4 and 17 consume their bodies, so what follows reads in step;
// an ECMA array keeps its length, trailing holes included.
TEST_F(Zmf0ScriptCodecTest, EveryMarkerReadsItsBodyAndArraysKeepTheirLength)
{
    MethodFrameGuard frame(entry());
    // [movie clip "mc", 17 + encoding-3 int 5, 1]
    const Atom mixed = read(cat({ { 10, 0, 0, 0, 3, 4, 0, 2, 'm', 'c', 17, 0x04, 0x05 }, one() }));
    // The closing 1 is the check: had marker 4 left "mc" unread, or marker 17 its two bytes, the
    // third element would start at the wrong byte.
    EXPECT_EQ(text(mixed), "mc,5,1");
    const Atom ecma = read(cat({ { 8, 0, 0, 0, 5, 0, 1, '0' }, one(), { 0, 0, 9 } }));
    ASSERT_TRUE(atomIsObject(ecma));
    EXPECT_EQ(atomPointer<ArrayObject>(ecma)->getLengthProperty(), 5u);
    EXPECT_EQ(text(ecma), "1,,,,");
}

TEST_F(Zmf0ScriptCodecTest, ScalarsAndStrings)
{
    MethodFrameGuard frame(entry());
    // The largest length a u16 holds; one byte more must switch to marker 12 with a u32 length, 00
    // 01 00 00.
    const std::string longest(65535, 'a');
    const std::string tooLong(65536, 'a');
    const struct {
        const char* name;
        Atom value;
        Bytes prefix; // the first bytes written
    } kCases[] = {
        { "undefined", kUndefinedAtom, { 6 } },
        { "null", kNullObjectAtom, { 5 } },
        { "true", kTrueAtom, { 1, 1 } },
        { "int", intToAtom(1), one() },
        { "namespace", core()->publicNamespace()->toAtom(), { 13 } },
        { "string", str("hi"), { 2, 0, 2, 'h', 'i' } },
        { "65,535 bytes", core()->newStringLatin1(longest.c_str())->toAtom(), { 2, 0xFF, 0xFF, 'a' } },
        { "65,536 bytes", core()->newStringLatin1(tooLong.c_str())->toAtom(), { 12, 0, 1, 0, 0, 'a' } },
    };
    for (const auto& c : kCases) {
        const Bytes bytes = write(c.value, false);
        // Must stop the test on failure, since the next line would otherwise step past the end of
        // a shorter result.
        ASSERT_GE(bytes.size(), c.prefix.size()) << c.name;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(c.prefix.size())), c.prefix) << c.name;
    }
    EXPECT_EQ(text(read(write(core()->newStringLatin1(tooLong.c_str())->toAtom(), false))), tooLong);
}

TEST_F(Zmf0ScriptCodecTest, DateCarriesUtcMinusLocalMinutes)
{
    MethodFrameGuard frame(entry());
    date_test::ScopedTimeZone zone("XST-1"); // one hour east of UTC, no summer time
    auto* dates = static_cast<DateClass*>(classOf(builtinlib::classes::Date));
    // UTC minus local is -60 minutes here, which is FF C4 as a 16-bit two's complement number.
    EXPECT_EQ(
        write(dates->newDate(0)->toAtom(), false), (Bytes { 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xC4 }));
    auto* back = dynamic_cast<DateObject*>(
        atomPointer<ScriptObject>(read(write(dates->newDate(1234)->toAtom(), false))));
    ASSERT_NE(back, nullptr);
    // The zone word of -60 must not shift the time on its way back.
    EXPECT_EQ(back->time(), 1234);
}

TEST_F(Zmf0ScriptCodecTest, ObjectsReferencesAndTypedObjects)
{
    MethodFrameGuard frame(entry());
    ScriptObject* self = newObject();
    set(self->toAtom(), "self", self->toAtom());
    // Marker 7 refers to table entry 0, the outer object itself, so an object has to enter the
    // table before its members are written.
    EXPECT_EQ(write(self->toAtom(), false), (Bytes { 3, 0, 4, 's', 'e', 'l', 'f', 7, 0, 0, 0, 0, 9 }));
    const Atom back = read(write(self->toAtom(), false));
    EXPECT_EQ(get(back, "self"), back) << "the cycle comes back";

    ClassClosure* point = programClass("Point");
    // Needed before both directions: the alias gives the writer its marker 16 name and leads the
    // reader back to the class.
    toplevel()->registerClassAlias(core()->internStringLatin1("pt"), point);
    ScriptObject* p = newInstance(point);
    set(p->toAtom(), "x", intToAtom(1));
    set(p->toAtom(), "y", intToAtom(2));
    const Bytes bytes = write(p->toAtom(), false);
    // Only the marker and alias are compared, which leaves the order of x and y open.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes { 16, 0, 2, 'p', 't' }));
    const Atom typed = read(bytes);
    EXPECT_EQ(atomPointer<ScriptObject>(typed)->traits(), point->instanceTraits());
    EXPECT_EQ(get(typed, "x"), intToAtom(1));
    EXPECT_EQ(get(typed, "y"), intToAtom(2));
}

TEST_F(Zmf0ScriptCodecTest, WhatTheU16FieldsCannotHoldIsRefused)
{
    MethodFrameGuard frame(entry());
    const std::string longName(65536, 'n');
    ScriptObject* named = newObject();
    set(named->toAtom(), longName.c_str(), intToAtom(1));
    expectError(outcome([&] { return write(named->toAtom(), false).empty() ? kTrueAtom : kFalseAtom; }),
        "RangeError", 2006);
    // The array is object 0; its 65,536th element would be object 65,536.
    ArrayObject* many = newArray();
    // Each element is a new object because a repeated one would become a reference and take no new
    // entry. Element i is object i + 1, so i = 65535 lands on 65,536.
    for (uint32_t i = 0; i < 65536; ++i)
        many->setUintProperty(i, newObject()->toAtom());
    expectError(outcome([&] { return write(many->toAtom(), true).empty() ? kTrueAtom : kFalseAtom; }),
        "RangeError", 2006);
    // Dropping the last element leaves 65,535 as the highest object number, which still fits.
    many->setLengthProperty(65535);
    EXPECT_FALSE(
        outcome([&] { return write(many->toAtom(), true).empty() ? kTrueAtom : kFalseAtom; }).errorId);
}

TEST_F(Zmf0ScriptCodecTest, BrokenInputEndsQuietlyOrAsAStackOverflow)
{
    MethodFrameGuard frame(entry());
    const struct {
        const char* name;
        Bytes bytes;
    } kCases[] = {
        { "empty", {} },
        { "truncated double", { 0, 0x3F } },
        { "string longer than the input", { 2, 0xFF, 0xFF, 'a' } },
        { "strict array of 4 billion", { 10, 0xFF, 0xFF, 0xFF, 0xFF, 6 } },
        { "object without its end", { 3, 0, 1, 'a', 0 } },
        { "reference beyond the table", { 7, 0x12, 0x34 } },
        { "unknown marker", { 0xEE } },
    };
    // Only the absence of an error is checked, not the value returned for the damaged input.
    for (const auto& c : kCases)
        EXPECT_EQ(outcome([&] { return read(c.bytes); }).errorId, 0) << c.name;

    char here = 0;
    // The limit lies 512 KB below a local of this frame, so the nested read has that much stack
    // whatever the test runner has used already.
    core()->setStackLimit(uintptr_t(&here) - 512 * 1024);
    // Sets the limit back to 0 however the test body is left, so that TearDown does not run under
    // it.
    struct Unlimit {
        TvmCore* core;
        ~Unlimit() { core->setStackLimit(0); }
    } unlimit { core() };
    Bytes nested;
    // Each round opens a strict array of one element inside the last. With 200,000 levels in 512
    // KB, under 3 bytes per level, a recursive read must hit the limit and report error 1023
    // instead of crashing.
    for (int i = 0; i < 200000; ++i)
        nested.insert(nested.end(), { 10, 0, 0, 0, 1 });
    EXPECT_EQ(outcome([&] { return read(nested); }).errorId, 1023);
}

} // namespace
} // namespace tvmplus::serialisation_test
