// runtime/vm/core/tests/StringTest.cpp
#include <cmath>
#include <string>

#include "runtime/vm/core/tests/CoreFixture.h"

namespace tvmplus {
namespace {

class StringTest : public CoreFixture { };

// Without an explicit width the factories differ at U+00FF: the UTF-8 path makes it 16-bit, while
// Latin-1 and UTF-16 keep it in 8 bits. Width 0 demands 8-bit units and yields null when the text
// does not fit; width 1 forces 16-bit units even for ASCII.
TEST_F(StringTest, WidthChoiceFromUtf8AndUtf16)
{
    struct Case {
        const char* name;
        String* s;
        bool isNull;
        bool wide;
        std::u16string units;
    };
    // A hex escape is used because C++ does not allow a surrogate to be written as a universal
    // character name.
    const std::u16string loneHigh(1, u'\xD800');
    const Case cases[] = {
        { "utf-8 U+00FF is 16-bit", utf8("\xC3\xBF"), false, true, u"\u00FF" },
        { "utf-8 U+00FE is 8-bit", utf8("\xC3\xBE"), false, false, u"\u00FE" },
        { "latin-1 U+00FF is 8-bit", String::createLatin1(core(), "\xFF"), false, false, u"\u00FF" },
        { "utf-16 U+00FF is 8-bit", String::createUTF16(core(), u"\u00FF", 1), false, false, u"\u00FF" },
        { "utf-16 U+0100 is 16-bit", String::createUTF16(core(), u"\u0100", 1), false, true, u"\u0100" },
        { "utf-16 lone high, strict", String::createUTF16(core(), loneHigh.data(), 1, -1, false, true), true,
            false, u"" },
        { "utf-16 lone high, lenient", String::createUTF16(core(), loneHigh.data(), 1, -1, false, false),
            false, true, loneHigh },
        { "utf-16 wide text, width 0", String::createUTF16(core(), u"\u0100", 1, 0), true, false, u"" },
        { "utf-16 forced wide", String::createUTF16(core(), u"ab", 2, 1), false, true, u"ab" },
        { "utf-8 overlong, lenient", utf8(std::string("\xC0\x80", 2)), false, false, u"\u00C0\u0080" },
        { "utf-8 overlong, strict", utf8(std::string("\xC0\x80", 2), -1, true), true, false, u"" },
        { "utf-8 wide text, width 0", utf8("\xE2\x82\xAC", 0), true, false, u"" },
        { "utf-8 forced wide", utf8("ab", 1), false, true, u"ab" },
        { "utf-8 pair", utf8("\xF0\x9F\x98\x80"), false, true, u"\U0001F600" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This has to be an ASSERT: a string that is unexpectedly null would otherwise be
        // dereferenced a few lines below.
        ASSERT_EQ(c.s == nullptr, c.isNull);
        if (c.isNull)
            continue;
        EXPECT_EQ(c.s->isWide(), c.wide);
        EXPECT_EQ(unitsOf(c.s), c.units);
    }
}

// The flag is a promise, not a guess: true means the units were seen to be ASCII, while false may
// also mean that nobody has looked yet.
TEST_F(StringTest, SevenBitIsSetOnlyWhenKnown)
{
    EXPECT_TRUE(utf8("plain ascii")->isSevenBit());
    EXPECT_FALSE(utf8("caf\xC3\xA9")->isSevenBit());
    EXPECT_TRUE(String::createUTF16(core(), u"abc", 3)->isSevenBit());
    EXPECT_FALSE(String::createUTF16(core(), u"ab\u00E9", 3)->isSevenBit());
    // The last argument asks for a static string. A literal suits it because its characters last
    // as long as the program.
    String* s = String::createUTF8(core(), reinterpret_cast<const uint8_t*>("static"), 6, -1, true);
    EXPECT_TRUE(s->isStatic());
    EXPECT_TRUE(s->isSevenBit());
}

// These checks compare pointers, not text: empty and single ASCII texts must come back as the
// core's own shared objects, whichever factory is used.
TEST_F(StringTest, CanonicalEmptyAndOneCharacterStrings)
{
    EXPECT_EQ(String::createLatin1(core(), ""), core()->emptyString());
    EXPECT_EQ(utf8(""), core()->emptyString());
    EXPECT_EQ(String::createUTF16(core(), u"", 0), core()->emptyString());
    EXPECT_EQ(String::createLatin1(core(), "q"), core()->charString('q'));
    EXPECT_EQ(utf8("q"), core()->charString('q'));
    EXPECT_EQ(String::createUTF16(core(), u"q", 1), core()->charString('q'));
    EXPECT_NE(String::createLatin1(core(), "\xE9"), nullptr);
    // 0x69 is 0xE9 with its top bit cleared, so this comparison would catch a character lookup
    // that kept only the low seven bits.
    EXPECT_NE(utf8("\xC3\xA9"), core()->charString(0x69)) << "one unit above 0x7F is an ordinary string";
    EXPECT_EQ(String::createUTF16(core(), u"q", 1, 1)->isWide(), true)
        << "no canonical strings on the 16-bit path";
}

TEST_F(StringTest, UnitsTheDecoderLeavesUnwrittenAreZero)
{
    // Under the long-forms compatibility bit, a five-byte form that the scan
    // counted as five units decodes as one.
    core()->setDefaultCompatibilityBits(1u << 15);
    String* s = utf8(std::string("\xF8\x88\x80\x80\x80", 5));
    ASSERT_NE(s, nullptr);
    // The length comes from the scan, not from what the decoder wrote, so it stays 5. The
    // remaining units must therefore be filled, or leftover memory would show up as characters.
    ASSERT_EQ(s->length(), 5);
    ASSERT_FALSE(s->isWide());
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(s->charCodeAt(i), 0u) << i;
    // The bits are state of the core and change how later UTF-8 text is decoded. With them
    // cleared, the same five bytes come back as one unit per byte.
    core()->setDefaultCompatibilityBits(0);
    EXPECT_EQ(unitsOf(utf8(std::string("\xF8\x88\x80\x80\x80", 5))), u"\u00F8\u0088\u0080\u0080\u0080");
}

TEST_F(StringTest, HashesAgreeAcrossWidthsAndWithRawText)
{
    struct Case {
        const char* text;
        int32_t hash;
    };
    for (const Case& c : { Case { "a", 97 }, Case { "ab", 1650 }, Case { "xyz", 32746 }, Case { "0", 48 },
             Case { "10", 800 } }) {
        SCOPED_TRACE(c.text);
        const std::string t(c.text);
        EXPECT_EQ(latin1(c.text)->hashCode(), c.hash);
        EXPECT_EQ(wide(std::u16string(t.begin(), t.end()))->hashCode(), c.hash);
        // The length -1 means that the text runs to its terminator. This route hashes raw
        // characters without making a string, so it must agree with hashCode of a string of either
        // width.
        EXPECT_EQ(String::hashLatin1(c.text, -1), c.hash);
    }
    // A number hashes like its decimal digits: 48 and 800 are also the values of the "0" and "10"
    // rows above.
    EXPECT_EQ(String::hashUint(0), 48);
    EXPECT_EQ(String::hashUint(10), 800);
}

TEST_F(StringTest, CompareRegionAndEquality)
{
    // The first differing units decide, receiver minus argument: 122 - 97 = 25. When one text is a
    // prefix of the other, only the sign of the length difference comes back, as the next two
    // checks show.
    EXPECT_EQ(latin1("z")->compareRegion(latin1("a")), 25);
    EXPECT_EQ(latin1("xyz")->compareRegion(latin1("xy")), 1);
    EXPECT_EQ(latin1("xy")->compareRegion(latin1("xyz")), -1);
    EXPECT_EQ(latin1("")->compareRegion(latin1("")), -1) << "distinct empty strings";
    String* e = latin1("");
    EXPECT_EQ(e->compareRegion(e), 0) << "the same object";
    EXPECT_EQ(latin1("q::rst")->compareRegion(latin1("rst"), 3, 0), 0);
    EXPECT_TRUE(latin1("abc")->equals(wide(u"abc")));
    EXPECT_FALSE(latin1("abc")->equals(wide(u"abd")));
    EXPECT_TRUE(String::equalsNullable(nullptr, nullptr));
    EXPECT_FALSE(String::equalsNullable(latin1("a"), nullptr));
    EXPECT_TRUE(wide(u"\u00E9t\u00E9")->equalsLatin1("\xE9t\xE9"));
    EXPECT_TRUE(latin1("abc")->equalsUTF16(u"abc", 3));
    // A pattern that runs past the end of the string does not match, even though the units that
    // are there agree.
    EXPECT_FALSE(latin1("tr")->matchesLatin1("true", -1, 0));
    EXPECT_TRUE(latin1("xTRUE")->matchesLatin1IgnoreCase("true", -1, 1));
    EXPECT_FALSE(latin1("abc")->matchesLatin1(nullptr, 0, 0));
    // A negative start finds nothing, not even the empty string, while a start past the end is
    // clamped to the length, here 3.
    EXPECT_EQ(latin1("abc")->lastIndexOf(latin1(""), -1), -1);
    EXPECT_EQ(latin1("abc")->lastIndexOf(latin1(""), 10), 3);
    EXPECT_EQ(latin1("abc")->indexOf(static_cast<const String*>(nullptr)), -1);
}

TEST_F(StringTest, SubstringSubstrSlice)
{
    String* hello = latin1("hello");
    // A negative start is clamped to 0. In the next check an end before the start gives the empty
    // string; the two are not swapped.
    EXPECT_EQ(textOf(hello->substring(-5, 2)), "he");
    EXPECT_EQ(hello->substring(3, 1), core()->emptyString());
    // A cut of the whole string returns the receiver itself and a one-unit ASCII cut returns the
    // shared character string, so neither allocates a dependent string.
    EXPECT_EQ(hello->substring(0, 5), hello);
    EXPECT_EQ(hello->substring(1, 2), core()->charString('e'));
    EXPECT_EQ(textOf(latin1("wxyz")->substr(1, -1)), "xyz");
    // Negative positions count from the end: 5 - 3 = 2 and 5 - 1 = 4, which selects units 2 and 3.
    EXPECT_EQ(textOf(hello->slice(-3, -1)), "ll");

    // A cut of a cut points into the root master.
    String* ell = hello->substring(1, 4);
    ASSERT_TRUE(ell->isDependent());
    EXPECT_EQ(ell->master(), hello);
    String* ll = ell->substring(1, 3);
    // The cut begins at unit 1 of ell, which is unit 2 of hello. Pointing straight at hello keeps
    // masters from forming a chain and leaves ell free to die on its own.
    EXPECT_EQ(ll->master(), hello);
    EXPECT_EQ(textOf(ll), "ll");
    String* w = wide(u"\u0100bcd");
    EXPECT_EQ(unitsOf(w->substring(0, 2)), u"\u0100b");
    EXPECT_TRUE(w->substring(1, 3)->isWide()) << "a dependent string has its master's width";
}

// Array indexes go up to 4294967294, but integer atoms stop at 268435455, so a string can be the
// first without being the second. The two answers are remembered in separate flags.
TEST_F(StringTest, ArrayIndexAndIntAtomParsesAndTheirCaches)
{
    struct Case {
        const char* text;
        bool isIndex;
        uint32_t value;
        uint32_t flagsSet;
    };
    const Case cases[] = {
        { "0", true, 0, String::kArrayIndexCachedFlag },
        { "4294967294", true, 4294967294u, String::kNotIntAtomFlag | String::kArrayIndexCachedFlag },
        { "4294967295", false, 0, String::kNotIntAtomFlag | String::kNotArrayIndexFlag },
        { "01", false, 0, String::kNotIntAtomFlag | String::kNotArrayIndexFlag },
        { "", false, 0, String::kNotIntAtomFlag | String::kNotArrayIndexFlag },
        { "12345678901", false, 0, String::kNotIntAtomFlag | String::kNotArrayIndexFlag },
        { "-1", false, 0, String::kNotIntAtomFlag | String::kNotArrayIndexFlag },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String* s = latin1(c.text);
        // Different starting values, 99 here and 77 for the second call, show that each call
        // really stores its result, including the one answered from the cache.
        uint32_t value = 99;
        EXPECT_EQ(s->toArrayIndex(value), c.isIndex);
        if (c.isIndex) {
            EXPECT_EQ(value, c.value);
        }
        // Only the listed bits are required, so a row does not fail when the parse records
        // something more.
        EXPECT_EQ(s->flags() & c.flagsSet, c.flagsSet);
        // The cached answer is the same.
        uint32_t again = 77;
        EXPECT_EQ(s->toArrayIndex(again), c.isIndex);
        if (c.isIndex) {
            EXPECT_EQ(again, c.value);
        }
    }
    String* small = latin1("268435455");
    EXPECT_EQ(small->toIntAtom(), uintToAtom(268435455));
    // Asks again on purpose: the second answer may come from what the first call remembered and
    // has to be the same atom.
    EXPECT_EQ(small->toIntAtom(), uintToAtom(268435455));
    String* big = latin1("268435456");
    // Zero is the answer for text that is no integer atom. That refusal must not be taken for a
    // refusal as an array index, which is checked next.
    EXPECT_EQ(big->toIntAtom(), 0u);
    uint32_t value = 0;
    EXPECT_TRUE(big->toArrayIndex(value)) << "still an array index";
    EXPECT_EQ(value, 268435456u);

    // A dependent string never caches a success: its second word is its master.
    String* digits = latin1("x123")->substring(1, 4);
    ASSERT_TRUE(digits->isDependent());
    EXPECT_TRUE(digits->toArrayIndex(value));
    EXPECT_EQ(value, 123u);
    EXPECT_EQ(digits->flags() & String::kArrayIndexCachedFlag, 0u);
    // Had the parsed 123 been stored in the string, it would have overwritten the master pointer;
    // reading the master's text shows that it is intact.
    EXPECT_EQ(textOf(digits->master()), "x123");
    EXPECT_EQ(digits->toIntAtom(), uintToAtom(123));
}

// Mapping works by unit and may change the width: U+00FF has its capital at U+0178, which does not
// fit in 8 bits, so an 8-bit source gives a 16-bit result. When no unit changes, the source is
// returned instead of a copy.
TEST_F(StringTest, CaseMapping)
{
    String* y = String::createLatin1(core(), "\xFF", 1, -1, false);
    String* upper = y->toUpperCase();
    EXPECT_TRUE(upper->isWide());
    EXPECT_EQ(unitsOf(upper), u"\u0178");
    EXPECT_EQ(y->toLowerCase(), y) << "nothing changed: the source itself";
    String* micro = String::createLatin1(core(), "\xB5", 1, -1, false);
    // Unicode gives the micro sign a capital outside Latin-1, U+039C, but here the character is
    // left alone and the same object comes back.
    EXPECT_EQ(micro->toUpperCase(), micro);
    EXPECT_EQ(unitsOf(wide(u"\u03C2")->toUpperCase()), u"\u03A3");
    String* mixed = latin1("Mixed Case 9");
    EXPECT_EQ(textOf(mixed->toUpperCase()), "MIXED CASE 9");
    EXPECT_EQ(textOf(mixed->toLowerCase()), "mixed case 9");
    EXPECT_FALSE(mixed->toUpperCase()->isWide());
    EXPECT_EQ(core()->emptyString()->toUpperCase(), core()->emptyString());
}

// An append may write into the spare room behind a string only if that string ends where the used
// part of the buffer ends. The result is then a dependent string over the same characters, and the
// shorter string keeps its own length, so it never sees the new units.
TEST_F(StringTest, InPlaceAppendSharesTheBufferOnlyWhenNoOtherStringSeesIt)
{
    String* pq = latin1("pq", 8);
    // Everything below relies on this room; without it the first append would copy and the sharing
    // checks would mean nothing.
    ASSERT_GE(pq->spareCapacity(), 8);
    String* pqr = String::appendString(pq, core()->charString('r'));
    EXPECT_TRUE(pqr->isDependent()) << "written in place";
    EXPECT_EQ(pqr->master(), pq);
    EXPECT_EQ(pqr->chars(), pq->chars());
    EXPECT_EQ(textOf(pqr), "pqr");

    // Position 2 of the buffer already holds the r that pqr can see. Writing s there would turn
    // pqr into "pqs", so this append has to take a new buffer.
    String* pqs = String::appendString(pq, core()->charString('s'));
    EXPECT_TRUE(pqs->isDynamic()) << "pq's room is taken by pqr: copy";
    EXPECT_NE(pqs->chars(), pq->chars());
    EXPECT_EQ(textOf(pqs), "pqs");
    EXPECT_EQ(textOf(pqr), "pqr") << "the first result is untouched";
    EXPECT_EQ(textOf(pq), "pq");

    // The newest result keeps growing in place.
    String* pqrt = String::appendString(pqr, latin1("t"));
    EXPECT_EQ(pqrt->master(), pq);
    EXPECT_EQ(textOf(pqrt), "pqrt");
    EXPECT_EQ(textOf(String::appendString(pqr, latin1("u"))), "pqru") << "older result: copied";
    EXPECT_EQ(textOf(pqrt), "pqrt");
}

TEST_F(StringTest, ConcatenationWidensAndCopiesWithRoom)
{
    String* a = latin1("ab");
    // An 8-bit buffer cannot take U+0100, so the result is a new 16-bit buffer into which the
    // units of a are widened.
    String* w = String::concatStrings(a, wide(u"\u0100"));
    EXPECT_TRUE(w->isWide());
    EXPECT_EQ(unitsOf(w), u"ab\u0100");
    // Three units are in use, so the check asks for a buffer of at least 32 units in all.
    EXPECT_GE(w->spareCapacity(), 32 - 3) << "a copy leaves room to grow";
    // Appending 8-bit units to a 16-bit string widens them in place.
    String* w2 = String::appendString(w, latin1("cd"));
    EXPECT_EQ(w2->master(), w);
    EXPECT_EQ(unitsOf(w2), u"ab\u0100cd");
    // With a null or empty side there is nothing to join, and the other operand itself is
    // returned, not a copy.
    EXPECT_EQ(String::concatStrings(nullptr, a), a);
    EXPECT_EQ(String::concatStrings(core()->emptyString(), a), a);
    EXPECT_EQ(String::appendString(a, nullptr), a);
    EXPECT_EQ(String::appendString(core()->emptyString(), core()->charString('x')), core()->charString('x'));
    // The core's concatenation differs from String::concatStrings on null: it contributes the text
    // "null" instead of being skipped.
    EXPECT_EQ(textOf(core()->concatStrings(nullptr, a)), "nullab");
}

TEST_F(StringTest, SubstringsOfAnInPlaceResultKeepSevenBitHonest)
{
    // The master is seven-bit, but a non-ASCII unit was appended after its
    // end: a cut reaching that unit must not claim seven-bit.
    String* owner = String::createUTF8(core(), reinterpret_cast<const uint8_t*>("pq"), 2);
    // Starts with text known to be seven-bit and with spare room, so that the next append lands in
    // this string's own buffer.
    String* grown = String::createDynamic(gc(), "pq", 2, 0, true, 8);
    ASSERT_TRUE(grown->isSevenBit());
    String* withE = String::appendString(grown, String::createLatin1(core(), "\xE9", 1));
    ASSERT_TRUE(withE->isDependent());
    EXPECT_FALSE(withE->isSevenBit());
    // The cut covers units 1 and 2, that is q and U+00E9. The second lies beyond the two units
    // that the master's flag speaks for, so taking the flag from the master would be wrong.
    EXPECT_FALSE(withE->substring(1, 3)->isSevenBit());
    EXPECT_TRUE(grown->substring(0, 2) == grown);
    EXPECT_TRUE(owner->isSevenBit());
}

// A static string refers to characters it does not own. It must copy them before that memory goes
// away, and makeIndependentIfIn does so only for strings whose text lies in the given range.
TEST_F(StringTest, StorageKindsChangeOnlyToDynamic)
{
    static const char kText[] = "static text here";
    String* st = String::createLatin1(core(), kText, -1, -1, true);
    ASSERT_TRUE(st->isStatic());
    st->makeIndependentIfIn(kText + 100, 10);
    EXPECT_TRUE(st->isStatic()) << "outside the range";
    st->makeIndependentIfIn(kText, sizeof kText);
    EXPECT_TRUE(st->isDynamic());
    // The address must have changed: a string that merely called itself dynamic while still
    // reading kText would pass the check above.
    EXPECT_NE(st->chars(), static_cast<const void*>(kText));
    EXPECT_EQ(textOf(st), kText);

    // The master has 70 units. The small cut has 8, which is 62 fewer, and gets its own copy; the
    // large one has 58, only 12 fewer, and stays dependent.
    String* master = latin1("0123456789012345678901234567890123456789012345678901234567890123456789");
    String* small = master->substring(2, 10);
    String* large = master->substring(2, 60);
    small->detachIfSmall();
    large->detachIfSmall();
    EXPECT_TRUE(small->isDynamic());
    // Dropping the master is the point of detaching: a dependent string counts its master, so a
    // short cut would otherwise keep the whole long text alive.
    EXPECT_EQ(small->master(), nullptr);
    EXPECT_EQ(textOf(small), "23456789");
    EXPECT_TRUE(large->isDependent()) << "within 40 units of the master's length";
}

// Surrounding spaces are skipped and hexadecimal is accepted, but the whole text must be a number:
// "12abc" is NaN, not 12. NaN never equals itself, hence isnan instead of EXPECT_EQ.
TEST_F(StringTest, NumberValueOfText)
{
    EXPECT_EQ(latin1("  12.5 ")->toNumber(), 12.5);
    EXPECT_EQ(wide(u"0x10")->toNumber(), 16);
    EXPECT_TRUE(std::isnan(latin1("12abc")->toNumber()));
    EXPECT_EQ(core()->emptyString()->toNumber(), 0);
}

TEST_F(StringTest, CopyToAnotherCore)
{
    std::unique_ptr<VHgc::GC> otherGC = CollectorForTests::makeGC();
    {
        // The inner scope ends the second core before its collector, which was declared first and
        // so outlives it.
        TestHostCore other(otherGC.get());
        String* w = wide(u"\u0100z")->copyToCore(&other);
        // The copy must belong to the other core's collector, so nothing in that core depends on
        // the collector that owns the source.
        EXPECT_EQ(VHgc::GC::getGC(w), otherGC.get());
        EXPECT_EQ(unitsOf(w), u"\u0100z");
        String* n = latin1("plain")->copyToCore(&other);
        EXPECT_FALSE(n->isWide());
        EXPECT_EQ(textOf(n), "plain");
    }
}

// The factories copy: a caller may build the text in a buffer that dies at
// once (the sanitizers catch a string still reading it).
TEST_F(StringTest, FactoriesCopyTheCallersText)
{
    String* made = nullptr;
    {
        std::string local = "member" + std::to_string(42);
        made = core()->newStringLatin1(local.c_str());
        // Overwrites the text with the same number of x characters before the buffer dies, so a
        // string still reading it would show "xxxxxxxx" even without a sanitizer.
        local.assign(local.size(), 'x');
    }
    EXPECT_EQ(textOf(made), "member42");
}

} // namespace
} // namespace tvmplus
