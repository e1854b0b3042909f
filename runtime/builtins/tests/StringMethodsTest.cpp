// runtime/builtins/tests/StringMethodsTest.cpp: String's natives and
// script-half methods in a booted library, reached as script code reaches
// them: through the functions of String.prototype and the class object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gen/builtin/String.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/tests/PrototypeTestSupport.h"
#include "runtime/builtins/tests/RecordingFunction.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/GCWeakRef.h"

namespace tvmplus::string_methods_test {
namespace {

using prototype_test::Outcome;
using prototype_test::PrototypeFixture;
using recording_function::RecordingFunction;

// Exercises String in a booted library along two paths. Most tests go through call, which looks a
// method up on String.prototype by name and invokes it with atoms; the tests that look into
// split's pieces call _split on the class object, so that they can choose the character width and
// examine the Strings themselves. elements and unitsOf reduce results to plain texts or units for
// comparison. One test changes the core's compatibility bits and puts them back, and another holds
// its Strings by hand across a garbage collection.
class StringMethodsTest : public PrototypeFixture {
protected:
    void SetUp() override
    {
        PrototypeFixture::SetUp();
        // Without this return a failed boot would go on to use a toplevel that was not set up.
        if (HasFatalFailure())
            return;
        stringClass = builtinlib::String_class(toplevel());
        ASSERT_NE(stringClass, nullptr);
        proto = stringClass->prototypePtr();
    }

    // function.call(receiver, args...).
    Outcome callAtom(Atom function, Atom receiver, std::vector<Atom> args = {})
    {
        // The atom is taken as an object without a check of its kind, so function must be a
        // function object.
        return PrototypeFixture::call(atomPointer<ScriptObject>(function), receiver, std::move(args));
    }
    // String.prototype.<name> called on receiver.
    Outcome call(const char* name, Atom receiver, const std::vector<Atom>& args = {})
    {
        // The lookup goes through the prototype and not the receiver, so name must be a function
        // that String.prototype has.
        return callAtom(proto->getAtomProperty(str(name)), receiver, args);
    }
    Atom num(double d) { return core()->doubleToAtom(d); }
    // The elements of an Array value as texts.
    std::vector<std::string> elements(Atom array)
    {
        std::vector<std::string> out;
        // Only objects are read as Arrays. A null result gives the marker and so never passes for
        // an empty Array.
        if (!atomIsObject(array))
            return { "<not an Array>" };
        ScriptObject* a = atomPointer<ScriptObject>(array);
        for (uint32_t i = 0; i < a->getLengthProperty(); ++i)
            out.push_back(text(core()->atomToString(a->getUintProperty(i))->toAtom()));
        return out;
    }
    FunctionObject* modelFunction()
    {
        // RecordingFunction is constructed from an existing function object;
        // String.prototype.concat serves as one.
        return static_cast<FunctionObject*>(atomPointer<ScriptObject>(proto->getAtomProperty(str("concat"))));
    }

    StringClass* stringClass = nullptr;
    ScriptObject* proto = nullptr;
};

TEST_F(StringMethodsTest, FromCharCodeKeepsTheLow16Bits)
{
    // 0x10041 loses its high bits and becomes 0x41, the same unit as 65. 0x20AC does not fit in 8
    // bits, so the whole result has to be wide.
    const Outcome out = callAtom(stringClass->getAtomProperty(str("fromCharCode")), kUndefinedAtom,
        { intToAtom(65), intToAtom(0x10041), intToAtom(0x20AC) });
    ASSERT_EQ(out.errorId, 0) << out.message;
    String* s = String::fromAtom(out.value);
    ASSERT_EQ(s->length(), 3);
    EXPECT_TRUE(s->isWide());
    EXPECT_EQ(s->charCodeAt(0), 0x41u);
    EXPECT_EQ(s->charCodeAt(1), 0x41u);
    EXPECT_EQ(s->charCodeAt(2), 0x20ACu);
    const Outcome one
        = callAtom(stringClass->getAtomProperty(str("fromCharCode")), kUndefinedAtom, { intToAtom(65) });
    // This compares atoms and not texts, so it holds only if both are the same String object.
    EXPECT_EQ(one.value, str("A")) << "one unit below 0x80 is the canonical string";
}

TEST_F(StringMethodsTest, SearchingCuttingAndCharacters)
{
    const double nan = std::nan("");
    struct Case {
        const char* function;
        const char* receiver;
        std::vector<Atom> args;
        Atom expected;
    };
    // Some rows worked out: a missing argument is searched for as "undefined", found at 1.
    // lastIndexOf from -1 finds nothing, but -0.5 truncates to 0 and finds "a". substring(4, 1)
    // swaps its ends and takes units 1 to 3, "ell"; slice(-4, -1) counts from the end and takes
    // the same units. localeCompare gives the difference of the first unequal units, 'z' - 'a' =
    // 25, or else of the lengths, 2 - 3 = -1.
    const Case cases[] = {
        { "indexOf", "ab", { str("b"), num(-5) }, intToAtom(1) },
        { "indexOf", "xundefined", {}, intToAtom(1) },
        { "lastIndexOf", "ab", { str("a"), num(-1) }, intToAtom(-1) },
        { "lastIndexOf", "ab", { str("a"), num(-0.5) }, intToAtom(0) },
        { "lastIndexOf", "ab", { str("b"), num(nan) }, intToAtom(1) },
        { "substr", "hello", { num(-3) }, str("llo") },
        { "substr", "hello", { num(1), num(-1) }, str("") },
        { "substring", "hello", { num(4), num(1) }, str("ell") },
        { "substring", "hello", { num(nan), num(2) }, str("he") },
        { "slice", "hello", { num(-4), num(-1) }, str("ell") },
        { "charAt", "q", { num(1) }, str("") },
        { "charAt", "q", { num(-1) }, str("") },
        { "charAt", "pq", { num(1.9) }, str("q") },
        { "charCodeAt", "q", { num(1) }, num(nan) },
        { "charCodeAt", "q", { num(-0.5) }, num(113) },
        { "localeCompare", "z", { str("a") }, intToAtom(25) },
        { "localeCompare", "b", { str("a") }, intToAtom(1) },
        { "localeCompare", "xy", { str("xyz") }, intToAtom(-1) },
        { "toUpperCase", "abc", {}, str("ABC") },
        { "concat", "a", { intToAtom(1), kNullObjectAtom }, str("a1null") },
    };
    for (const Case& c : cases) {
        const Outcome out = call(c.function, str(c.receiver), c.args);
        // Stops before the value is looked at if the call threw.
        ASSERT_EQ(out.errorId, 0) << c.function << " on " << c.receiver << ": " << out.message;
        // NaN is unequal even to itself, so it needs a test of its own. Strings are compared by
        // text, since equal texts may be separate objects, and what remains is compared as atoms.
        if (atomKind(c.expected) == kNumberKind && std::isnan(atomDoubleValue(c.expected)))
            EXPECT_TRUE(atomKind(out.value) == kNumberKind && std::isnan(atomDoubleValue(out.value)))
                << c.function;
        else if (atomIsString(c.expected))
            EXPECT_EQ(text(out.value), text(c.expected)) << c.function << " on " << c.receiver;
        else
            EXPECT_EQ(out.value, c.expected) << c.function << " on " << c.receiver;
    }
}

// Positions that are NaN, infinite, huge or just below zero never reach
// past the last character: the units of "" and "q" are all there is to read.
TEST_F(StringMethodsTest, PositionsOutsideAShortStringReadNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 4294967296 is 2 to the power 32: cut down to 32 bits it would become 0 and wrongly read the
    // "q". The values of 0.5 on either side of zero both truncate to position 0, which "q" has and
    // "" has not.
    const double positions[] = { std::nan(""), inf, -inf, 1e300, -1e300, 4294967296.0, -0.5, 0.5, 1, -1 };
    for (const char* receiver : { "", "q" }) {
        const int32_t length = int32_t(std::strlen(receiver));
        for (double p : positions) {
            // Both truncate, NaN counting as 0.
            const double at = std::isnan(p) ? 0 : std::trunc(p);
            // Infinity fails the upper bound and -1 the lower one. A truncated -0.5 is negative
            // zero, which passes the lower bound, so it is inside "q". With length 0 no position
            // is inside.
            const bool inside = at >= 0 && at < length;
            const Outcome code = call("charCodeAt", str(receiver), { num(p) });
            ASSERT_EQ(code.errorId, 0) << code.message;
            // 113 is the code of "q", the only unit there is to read.
            if (inside)
                EXPECT_EQ(core()->atomToNumber(code.value), 113) << receiver << " at " << p;
            else
                EXPECT_TRUE(std::isnan(core()->atomToNumber(code.value)))
                    << "\"" << receiver << "\" at " << p;
            const Outcome character = call("charAt", str(receiver), { num(p) });
            EXPECT_EQ(text(character.value), inside ? "q" : "") << receiver << " at " << p;
            // The three methods treat negative and large positions differently, so only what they
            // share is checked: the piece of a receiver this short is either empty or the whole of
            // it.
            for (const char* cut : { "substr", "slice", "substring" }) {
                const Outcome whole = call(cut, str(receiver), { num(p) });
                const std::string got = text(whole.value);
                EXPECT_TRUE(got.empty() || got == receiver) << cut << " of " << receiver << " at " << p;
                // The position is now the second argument, a count for substr and an end for the
                // other two. However large it is, the result must not be longer than the receiver.
                const Outcome upTo = call(cut, str(receiver), { intToAtom(0), num(p) });
                EXPECT_TRUE(text(upTo.value).size() <= size_t(length)) << cut << " to " << p;
            }
            // The empty text is found at any position, so the answer is the start position itself,
            // brought into the range from 0 to length.
            const Outcome found = call("indexOf", str(receiver), { str(""), num(p) });
            const double index = core()->atomToNumber(found.value);
            EXPECT_TRUE(index >= 0 && index <= length) << "indexOf from " << p;
            const Outcome last = call("lastIndexOf", str(receiver), { str("q"), num(p) });
            // For "" the bound is -1, so nothing may be found; for "q" it allows 0 or -1.
            EXPECT_LE(core()->atomToNumber(last.value), length - 1) << "lastIndexOf from " << p;
        }
    }
}

// Without compatibility bit 13, comparing with null or undefined answers
// whether the receiver is empty; with it, they compare as their texts.
TEST_F(StringMethodsTest, LocaleCompareWithNothing)
{
    // The bits are saved here and restored on the last line. The checks between are EXPECTs, which
    // carry on after a failure, so the restore is still reached.
    const uint32_t bits = core()->currentCompatibilityFlags();
    core()->setDefaultCompatibilityBits(bits & ~(uint32_t(1) << 13));
    // "x" is not empty and answers 0; the empty receiver on the next line answers 1. The missing
    // argument here counts as undefined.
    EXPECT_EQ(call("localeCompare", str("x")).value, intToAtom(0));
    EXPECT_EQ(call("localeCompare", str(""), { kNullObjectAtom }).value, intToAtom(1));
    core()->setDefaultCompatibilityBits(bits | (uint32_t(1) << 13));
    // With the bit set the texts are compared, and their first units already differ: 120 - 117 =
    // 3.
    EXPECT_EQ(call("localeCompare", str("x")).value, intToAtom('x' - 'u')) << "against \"undefined\"";
    core()->setDefaultCompatibilityBits(bits);
}

TEST_F(StringMethodsTest, CallingAndConstructingTheClassConvert)
{
    // Slot 0 is the receiver, so a count of 0 means no argument at all. That gives the empty
    // String, while an undefined that is passed explicitly becomes the text "undefined" below.
    Atom none[1] = { kNullObjectAtom };
    EXPECT_EQ(stringClass->call(0, none), core()->emptyString()->toAtom());
    Atom five[2] = { kNullObjectAtom, intToAtom(5) };
    EXPECT_EQ(text(stringClass->construct(1, five)), "5");
    Atom undefinedArg[2] = { kNullObjectAtom, kUndefinedAtom };
    EXPECT_EQ(text(stringClass->call(1, undefinedArg)), "undefined");
}

TEST_F(StringMethodsTest, SplitOnAString)
{
    // A delimiter at the end leaves an empty last piece.
    EXPECT_EQ(elements(call("split", str("a,b,"), { str(",") }).value),
        (std::vector<std::string> { "a", "b", "" }));
    // An empty receiver still makes one piece, the empty text, and not an empty Array.
    EXPECT_EQ(elements(call("split", str(""), { str(",") }).value), (std::vector<std::string> { "" }));
    // An empty delimiter cuts between all characters and adds no empty pieces at the ends.
    EXPECT_EQ(elements(call("split", str("xy"), { str("") }).value), (std::vector<std::string> { "x", "y" }));
    EXPECT_EQ(
        elements(call("split", str("a,b"), { str(",") }).value), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(elements(call("split", str("a,b,c"), { str(","), intToAtom(2) }).value),
        (std::vector<std::string> { "a", "b" }));
    // A limit of 0 is a real limit and gives no pieces, so the null on the next line must not be
    // converted to 0.
    EXPECT_TRUE(elements(call("split", str("a,b"), { str(","), intToAtom(0) }).value).empty());
    EXPECT_EQ(elements(call("split", str("a,b"), { str(","), kNullObjectAtom }).value).size(), 2u)
        << "null: no limit";
}

// Pieces at the edges, next to each other, overlapping delimiters and
// limits at, below and above the number of pieces.
TEST_F(StringMethodsTest, SplitPiecesAndLimits)
{
    using Pieces = std::vector<std::string>;
    // Occurrences are taken from the left and do not overlap: "aaaa" is cut by "aa" at 0 and at 2,
    // which leaves three empty pieces, while "aaa" is cut at 0 only and keeps its last "a". A
    // delimiter longer than the text cuts nothing, and one equal to it leaves an empty piece on
    // each side.
    const struct {
        const char* text;
        const char* delimiter;
        int32_t limit; // -1: none
        Pieces pieces;
    } kCases[] = {
        { ",a,,b,", ",", -1, { "", "a", "", "b", "" } },
        { "aaaa", "aa", -1, { "", "", "" } },
        { "aaa", "aa", -1, { "", "a" } },
        { "a--b--c", "--", 3, { "a", "b", "c" } },
        { "a--b--c", "--", 2, { "a", "b" } },
        { "a--b--c", "--", 9, { "a", "b", "c" } },
        { "ab", "abc", -1, { "ab" } },
        { "abc", "abc", -1, { "", "" } },
        { "a,b,", ",", 3, { "a", "b", "" } },
        { "a,b,", ",", 2, { "a", "b" } },
        { ",", ",", 1, { "" } },
        { "x\xE9,\xE9", "\xE9", -1, { "x", ",", "" } },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.delimiter + " / " + std::to_string(c.limit));
        std::vector<Atom> args { str(c.delimiter) };
        // A limit of -1 is not passed on, so those rows test a call with the argument left out.
        if (c.limit >= 0)
            args.push_back(intToAtom(c.limit));
        const Atom parts = call("split", str(c.text), args).value;
        EXPECT_EQ(elements(parts), c.pieces);
        ASSERT_TRUE(atomIsObject(parts));
        EXPECT_EQ(atomPointer<ScriptObject>(parts)->getLengthProperty(), c.pieces.size());
    }
}

// The cut at each occurrence, written out over the units: what split makes.
std::vector<std::u16string> cutAtOccurrences(const std::u16string& s, const std::u16string& d, uint32_t limit)
{
    // This comes before the test for an empty text, which would otherwise return one piece even
    // for a limit of 0.
    if (limit == 0)
        return {};
    if (s.empty())
        return { s };
    std::vector<std::u16string> out;
    // d must not be empty: b would then not move on, and with no limit the loop would keep adding
    // empty pieces.
    for (size_t b = 0; out.size() < limit;) {
        const size_t found = s.find(d, b);
        const size_t c = found == std::u16string::npos ? s.size() : found;
        out.push_back(s.substr(b, c - b));
        // If nothing was found, c is the end of the text and b moves past it, which ends the loop.
        // If a delimiter ends the text, b is exactly the size, and one more round adds the empty
        // last piece: ",,," makes four pieces.
        b = c + d.size();
        if (b > s.size())
            break;
    }
    return out;
}

std::u16string unitsOf(const String* s)
{
    std::u16string out;
    // Reading unit by unit gives the same result for 8-bit and 16-bit Strings, so pieces of either
    // width can be compared with one expectation.
    for (int32_t i = 0; i < s->length(); ++i)
        out.push_back(char16_t(s->charCodeAt(i)));
    return out;
}

// Sources and delimiters in both widths (8-bit where the text allows), with
// limits around the number of pieces: the one-unit search in 8-bit text,
// the general one, empty pieces, delimiters at both ends, one-unit pieces
// above 0x7F. Pieces longer than one unit share the source's characters.
TEST_F(StringMethodsTest, SplitAgreesWithCuttingAtEachOccurrence)
{
    const struct {
        std::u16string text;
        std::u16string delimiter;
    } kCases[] = {
        { u",a,,b,", u"," },
        { u",,,", u"," },
        { u"no delimiter", u"," },
        { u"\u00e9,x\u00e9,\u00e9", u"," },
        { u"a\u00e9bc\u00e9\u00e9", u"\u00e9" },
        { u"aaaaa", u"aa" },
        { u"--a--bc----", u"--" },
        { u"\u0100,\u0101\u0102,", u"," },
        { u"a\u0161b\u0161", u"\u0161" },
        { u"aab", u"\u0161" },
    };
    // The first value stands for no limit. The others fall below, at or above the number of
    // pieces, depending on the case.
    const uint32_t kLimits[] = { 0xFFFFFFFF, 0, 1, 2, 3 };
    // The result is null when units above 0xFF are asked for in 8 bits; the loop below skips those
    // combinations.
    auto make = [&](const std::u16string& units, bool wide) {
        return String::createUTF16(
            core(), units.data(), int32_t(units.size()), wide ? String::kWidth16 : String::kWidth8);
    };
    for (const auto& c : kCases) {
        for (const uint32_t limit : kLimits) {
            const std::vector<std::u16string> expected = cutAtOccurrences(c.text, c.delimiter, limit);
            for (const bool wideText : { false, true }) {
                // The two widths vary independently, so an 8-bit text is also searched for a
                // 16-bit delimiter. In the last case that delimiter cannot occur in the text at
                // all.
                for (const bool wideDelimiter : { false, true }) {
                    String* source = make(c.text, wideText);
                    String* delimiter = make(c.delimiter, wideDelimiter);
                    if (!source || !delimiter)
                        continue; // the text needs 16 bits
                    SCOPED_TRACE(testing::Message() << "case " << (&c - kCases) << " limit " << limit
                                                    << " widths " << wideText << wideDelimiter);
                    ArrayObject* parts = stringClass->_split(source, delimiter->toAtom(), limit);
                    // The count has to match before the loop below uses the expected indexes on
                    // the Array.
                    ASSERT_EQ(parts->getLength(), expected.size());
                    for (uint32_t i = 0; i < expected.size(); ++i) {
                        String* piece = String::fromAtom(parts->getUintProperty(i));
                        EXPECT_EQ(unitsOf(piece), expected[i]) << "piece " << i;
                        // Left out are pieces of one unit or none, which need not share
                        // characters, and an uncut text, where the piece may be the source itself.
                        if (piece->length() > 1 && piece != source) {
                            EXPECT_EQ(piece->master(), source) << "piece " << i;
                        }
                    }
                }
            }
        }
    }
}

// A piece outlives its source and the Array: it holds its source's
// characters, while the Array and the other pieces are reclaimed.
TEST_F(StringMethodsTest, ASplitPieceKeepsItsSourceAfterTheRestIsCollected)
{
    // Slots 0 and 1 hold the kept pieces, 8-bit and then 16-bit. Weak references follow in pairs,
    // Array and first piece: slots 2 and 3 for the 8-bit round, 4 and 5 for the 16-bit one.
    void* rooted[6] = {};
    // Makes the array a root, so that the collector finds the kept pieces and the weak reference
    // objects through it.
    VHgc::GCRoot root(core()->gc(), rooted, sizeof rooted);
    String** kept = reinterpret_cast<String**>(&rooted[0]);
    const std::u16string text = u"first piece,second piece,third";
    for (const bool wide : { false, true }) {
        String* source = String::createUTF16(
            core(), text.data(), int32_t(text.size()), wide ? String::kWidth16 : String::kWidth8);
        ArrayObject* parts = stringClass->_split(source, str(","), 0xFFFFFFFF);
        kept[wide] = String::fromAtom(parts->getUintProperty(1));
        // Confirms first that the piece really shares its source's characters; otherwise its
        // survival would say nothing about the source.
        ASSERT_EQ(kept[wide]->master(), source);
        // Storing the pointer in the root's memory does not count as a reference. Without this the
        // piece could still have a count of zero when the zero count table is reaped.
        // releaseCounted below balances it.
        retainCounted(kept[wide]);
        // Weak references let the test see whether the Array and the first piece are gone without
        // keeping them alive.
        rooted[2 + 2 * wide] = VHgc::GC::getWeakRef(parts);
        rooted[3 + 2 * wide] = VHgc::GC::getWeakRef(String::fromAtom(parts->getUintProperty(0)));
    }
    // Neither reap nor collection scans the stack, where the sources and
    // Arrays were left.
    core()->gc()->zeroCountTable().reap(false);
    core()->gc()->collect(false, true);
    core()->gc()->collect(false, true);
    for (const bool wide : { false, true }) {
        SCOPED_TRACE(wide ? "16-bit" : "8-bit");
        // A null peek means the object has been reclaimed.
        EXPECT_EQ(static_cast<VHgc::GCWeakRef*>(rooted[2 + 2 * wide])->peek(), nullptr) << "the Array";
        EXPECT_EQ(static_cast<VHgc::GCWeakRef*>(rooted[3 + 2 * wide])->peek(), nullptr) << "another piece";
        // Nothing but the piece still holds the source, so reading all its units shows that the
        // characters were kept.
        EXPECT_EQ(unitsOf(kept[wide]), u"second piece");
        EXPECT_EQ(kept[wide]->isWide(), wide);
        releaseCounted(kept[wide]);
    }
    // Comes after the last use of the weak references, which are held through this root.
    root.destroy();
}

TEST_F(StringMethodsTest, ReplaceWithAStringPatternIsLiteralAndFirstOnly)
{
    // With a String pattern $& is put in as written, and the second X stays because only the first
    // occurrence is replaced.
    EXPECT_EQ(text(call("replace", str("aXbX"), { str("X"), str("$&") }).value), "a$&bX");
    EXPECT_EQ(text(call("replace", str("aXbX"), { str("Y"), str("-") }).value), "aXbX");

    RecordingFunction replacer(modelFunction());
    // The answer is the same for any arguments, so the result shows where the function was used
    // and calls shows what it was given.
    replacer.answer = [&](const std::vector<Atom>&) { return str("-"); };
    const Outcome out = call("replace", str("aXbX"), { str("X"), replacer.toAtom() });
    ASSERT_EQ(out.errorId, 0) << out.message;
    EXPECT_EQ(text(out.value), "a-bX");
    // One call only, although X occurs twice. The function gets the match, its index and the whole
    // subject, as it does for a RegExp without groups.
    ASSERT_EQ(replacer.calls.size(), 1u);
    EXPECT_EQ(replacer.calls[0], (std::vector<std::string> { "X", "1", "aXbX" }));
    EXPECT_EQ(replacer.receivers[0], replacer.missingReceiver()) << "called with an undefined receiver";
}

} // namespace
} // namespace tvmplus::string_methods_test
