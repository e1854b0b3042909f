// player/core/tests/LegacyStringsTest.cpp: the 16-bit strings of the older
// script generation, the weak string table, names and variable paths, and
// values as text.
#include "legacy/objects/tests/LegacyFixture.h"

#include "player/core/StringHashTable.h"
#include "player/core/base/NumberText.h"
#include "player/core/legacy/StringBuilder16.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/base/BoundVariableLink.h"
#include "text/classic/base/HostCodePage.h"

#include <cstdlib>
#include <iterator>
#include <string>

namespace {

class LegacyStringsTest : public LegacyFixture {
protected:
    StringRep16* make(const char* text, int version = 10)
    {
        return StringRep16::fromCString(player(), text, version);
    }
    static std::u16string units(const StringRep16* s)
    {
        return std::u16string(s->getChars(), size_t(s->length()));
    }
    std::string valueText(ScriptAtom value)
    {
        char* text = player()->valueToNewCString(value);
        std::string result(text);
        VHgc::systemFree(text);
        return result;
    }
};

TEST_F(LegacyStringsTest, ConcatenationFlattensAtTheFirstRead)
{
    StringRep16* s = make("a");
    StringRep16::append(player(), s, make("b"));
    StringRep16::append(player(), s, make("c"));
    EXPECT_EQ(s->length(), 3);
    EXPECT_TRUE(s->isConcatenation());
    EXPECT_EQ(units(s), u"abc");
    EXPECT_FALSE(s->isConcatenation());
    gc()->collect();
    EXPECT_EQ(units(s), u"abc") << "the flattened buffer is the string's";

    StringRep16* empty = player()->emptyString16();
    StringRep16* handle = empty;
    StringRep16::append(player(), handle, make("x"));
    EXPECT_EQ(units(handle), u"x");
    StringRep16::append(player(), handle, empty);
    EXPECT_EQ(units(handle), u"x");
}

TEST_F(LegacyStringsTest, CodePageTextComparesApartAboveAscii)
{
    EXPECT_EQ(StringRep16::compare(make("abc", 5), make("abc", 10)), 0);
    EXPECT_EQ(StringRep16::compare(make("\xe9", 5), make("\xc3\xa9", 10)), 1);
    EXPECT_EQ(units(make("\xe9", 5)), u"\u00e9");
    EXPECT_LT(StringRep16::compare(make("abc"), make("abd")), 0);
    EXPECT_EQ(StringRep16::compare(make("a"), player()->emptyString16()), -1);
    EXPECT_EQ(StringRep16::compare(player()->emptyString16(), make("a")), 1);

    // The same rules against terminated UTF-16 text.
    StringRep16* abc = make("abc");
    StringRep16* accented = make("\xe9", 5); // code-page text
    const struct {
        const char* what;
        const StringRep16* string;
        const char16_t* units;
        bool codePage;
        int32_t expected;
    } cases[] = {
        { "equal", abc, u"abc", false, 0 },
        { "less", abc, u"abd", false, 'c' - 'd' },
        { "no text", abc, nullptr, false, -1 },
        { "empty text", abc, u"", false, -1 },
        { "empty string", player()->emptyString16(), u"a", false, 1 },
        { "both empty", player()->emptyString16(), u"", false, 0 },
        { "code pages differ above ASCII", accented, u"\u00e9", false, 1 },
        { "same code page", accented, u"\u00e9", true, 0 },
        { "own buffer", abc, abc->getChars(), true, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.string->compareWithChars(c.units, c.codePage), c.expected) << c.what;
}

TEST_F(LegacyStringsTest, SubstringsRegionsAndScans)
{
    StringRep16* abc = make("abc");
    struct {
        int32_t start, end;
        const char16_t* expected;
    } const substrings[]
        = { { 1, -1, u"bc" }, { 2, 2, u"" }, { 1, 9, u"bc" }, { 3, -1, u"" }, { -1, 2, u"" } };
    for (const auto& c : substrings)
        EXPECT_EQ(units(StringRep16::substring(player(), abc, c.start, c.end)), c.expected)
            << c.start << "," << c.end;
    EXPECT_EQ(StringRep16::substring(player(), abc, 2, 2), player()->emptyString16());
    EXPECT_TRUE(StringRep16::substring(player(), make("abc", 5), 1, -1)->isCodePage());

    StringRep16* word = make("ab:cd");
    EXPECT_TRUE(StringRep16::regionEquals(word, 3, -1, make("cd")));
    EXPECT_FALSE(StringRep16::regionEquals(word, 3, -1, make("c")));
    EXPECT_TRUE(StringRep16::regionEquals(word, 9, -1, player()->emptyString16()));
    EXPECT_FALSE(StringRep16::regionEquals(word, 9, -1, make("a")));
    EXPECT_FALSE(StringRep16::regionEquals(word, 3, 99, make("cd"))) << "a range past the text";
    EXPECT_TRUE(StringRep16::regionEquals(make("x\xe9", 5), 1, -1, make("\xe9", 5)));
    EXPECT_FALSE(StringRep16::regionEquals(make("x\xe9", 5), 1, -1, make("\xc3\xa9", 10)));

    EXPECT_EQ(StringRep16::indexOfCharAfter(word, u':', 0), 2);
    EXPECT_EQ(StringRep16::indexOfCharAfter(word, u':', 1), 1);
    EXPECT_EQ(StringRep16::indexOfCharAfter(make("abcd:"), u':', 0), -1);
}

TEST_F(LegacyStringsTest, CaseCopiesMapAsciiByTableAndTheRestByUnicode)
{
    StringRep16* mixed = make("Ab\xc3\xa9Z"); // "Ab" U+00E9 "Z"
    EXPECT_EQ(units(mixed->toUpperCaseCopy()), u"AB\u00c9Z");
    EXPECT_EQ(units(mixed->toLowerCaseCopy()), u"ab\u00e9z");
    EXPECT_TRUE(make("Ab", 5)->toLowerCaseCopy()->isCodePage());
    EXPECT_EQ(units(mixed), u"Ab\u00e9Z") << "the original is unchanged";
}

TEST_F(LegacyStringsTest, Utf8FormIsMadeOnceAndCopied)
{
    StringRep16* s = make("a");
    StringRep16::append(player(), s, make("\xc3\xa9"));
    char* first = s->toUtf8();
    gc()->collect();
    char* second = s->toUtf8();
    EXPECT_STREQ(first, "a\xc3\xa9");
    EXPECT_STREQ(second, first);
    EXPECT_NE(first, second) << "each caller gets its own copy";
    std::free(first);
    std::free(second);
    EXPECT_EQ(player()->emptyString16()->toUtf8(), nullptr);
}

TEST_F(LegacyStringsTest, BuilderGrowsByDoublingOrToWhatIsNeeded)
{
    StringBuilder16 builder(4);
    for (char16_t c : u"abc")
        if (c)
            builder.appendChar(c);
    EXPECT_EQ(builder.capacity(), 4);
    builder.appendChar(u'd');
    EXPECT_EQ(builder.capacity(), 8);
    builder.appendChars(u"0123456789", 10);
    EXPECT_EQ(builder.capacity(), 10 + 16);
    builder.appendString(make("!"));
    EXPECT_EQ(std::u16string(builder.items(), size_t(builder.count())), u"abcd0123456789!");
}

TEST_F(LegacyStringsTest, OldMoviesReadDoubleByteText)
{
    setHostCodePage(1);
    StringRep16* s = make("a\x82\xa0", 5);
    setHostCodePage(0);
    EXPECT_TRUE(s->isCodePage());
    EXPECT_EQ(units(s), u"a\u82a0");
    char* bytes = s->toMultiByte();
    EXPECT_STREQ(bytes, "a\x82\xa0");
    std::free(bytes);
}

TEST_F(LegacyStringsTest, InternedNames)
{
    EXPECT_EQ(name("length").word, name("length").word);
    StringRep16* twelve = name("12").stringValue();
    EXPECT_TRUE(twelve->hasIndex());
    EXPECT_EQ(twelve->indexValue(), 12);
    EXPECT_EQ(player()->findEventHandlerName(name("onLoadInit")), 25);
    EXPECT_EQ(player()->findEventHandlerName(name("onKeyDown")), 6);
    EXPECT_EQ(player()->findEventHandlerName(name("onNothing")), -1);
    // Only the names clip events call are clip handlers.
    EXPECT_EQ(player()->clipHandlerIndex(name("onLoadInit")), -1);
    EXPECT_EQ(player()->clipHandlerIndex(name("onChanged")), -1);
    EXPECT_EQ(player()->clipHandlerIndex(name("onConstruct")), 18);
    EXPECT_EQ(player()->clipHandlerIndex(name("onDragOut")), 16);
    EXPECT_STREQ(CorePlayer::propertyNameByIndex(21), "_ymouse");
    EXPECT_EQ(CorePlayer::propertyNameByIndex(22), nullptr);
}

TEST_F(LegacyStringsTest, TheConversionsNamesAreHeldFromTheStart)
{
    gc()->collect();
    const uint32_t held = player()->internedStringCount();
    for (const char* text : { "movieclip", "callee", "caller", "super", "scroll", "hitArea", "maxscroll",
             "_listeners", "deleteStream", "closeStream", "$version", "_parent" })
        name(text);
    EXPECT_EQ(player()->internedStringCount(), held) << "each was in the table already";
}

// Names nothing holds leave the table at the next collection; the table
// never passes four fifths used or deleted.
TEST_F(LegacyStringsTest, StringTableIsWeakAndNeverCrowded)
{
    const uint32_t before = player()->internedStringCount();
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 500; ++i)
            player()->internString(("transient" + std::to_string(round * 500 + i)).c_str());
        EXPECT_LE(uint64_t(player()->internedStringCount() + player()->deletedStringSlots()) * 5,
            uint64_t(player()->stringSlotCount()) * 4);
        gc()->collect();
    }
    EXPECT_LT(player()->internedStringCount(), before + 1000);
    EXPECT_EQ(name("length").word, player()->names().length.word) << "held names stay";
}

// A made-up name is the one name its text has: a script's text of it
// before (or the lower-case twin of its capitals) is found, not added
// again, and one made where collections left deleted slots is found by its
// text. Texts that only look alike (a leading zero) stay apart.
TEST_F(LegacyStringsTest, AMadeUpNameIsTheOneNameOfItsText)
{
    struct Case {
        const char* first; // interned before the name is made, or none
        int32_t number;
        bool added; // whether making the name adds a string
    };
    const Case cases[] = {
        { "instance5000", 5000, false },
        { "instance05001", 5001, true },
        { "Instance5002", 5002, false },
        { "instance6000", 5003, true },
        { nullptr, 6000, false },
        { nullptr, 6001, true },
        { "instance99999999999", 6002, true },
    };
    // The first texts are held, so no collection takes them before the name.
    ScriptAtom held[std::size(cases)] = {};
    VHgc::GCRoot root(gc(), held, sizeof held);
    for (const Case& c : cases) {
        if (c.first)
            held[&c - cases] = player()->internString(c.first);
        const uint32_t before = player()->internedStringCount();
        const ScriptAtom made = player()->internInstanceName(c.number);
        EXPECT_EQ(player()->internedStringCount(), before + (c.added ? 1 : 0)) << c.number;
        const std::string text = "instance" + std::to_string(c.number);
        EXPECT_EQ(player()->internString(text.c_str()).word, made.word) << c.number;
        EXPECT_EQ(player()->internedStringCount(), before + (c.added ? 1 : 0)) << c.number;
    }
    for (int32_t round = 0; round < 4; ++round) {
        for (int32_t i = 0; i < 2000; ++i)
            player()->internInstanceName(10000 + round * 4000 + i);
        gc()->collect();
        ASSERT_GT(player()->deletedStringSlots(), 0u);
        for (int32_t i = 2000; i < 4000; ++i) {
            const int32_t number = 10000 + round * 4000 + i;
            const ScriptAtom made = player()->internInstanceName(number);
            const uint32_t count = player()->internedStringCount();
            EXPECT_EQ(player()->internString(("instance" + std::to_string(number)).c_str()).word, made.word);
            ASSERT_EQ(player()->internedStringCount(), count) << number;
        }
    }
}

// A name given as text is the name of its decoded units, whichever way
// the table takes it (short ASCII straight from the bytes, the rest
// decoded first), at either side of the 64-byte edge and of version 6.
TEST_F(LegacyStringsTest, ANameFromTextIsTheNameOfItsDecodedUnits)
{
    const std::string edge(64, 'q');
    const std::string past(65, 'q');
    const std::string late = std::string(63, 'q') + "\xC3\xA9";
    for (const std::string& text : { std::string("bg"), std::string("instance12"), std::string(""), edge,
             past, late, std::string("caf\xC3\xA9"),
             std::string("a\xE9"
                         "b") }) {
        for (int version : { 5, 6, 10 }) {
            StringRep16* decoded = make(text.c_str(), version);
            const ScriptAtom byUnits = player()->internString16(decoded->getChars(), decoded->length());
            EXPECT_EQ(player()->internStringForVersion(text.c_str(), version).word, byUnits.word)
                << text.size() << " bytes, version " << version;
        }
    }
}

TEST_F(LegacyStringsTest, LevelNames)
{
    struct Case {
        const char* text;
        int32_t strict;
        int32_t lenient;
    };
    const Case cases[] = {
        { "_level3", 3, 3 },
        { "_level3/", 3, 3 },
        { "_level3/x", -1, 3 },
        { "_level3x", -1, 3 },
        { "_level1.2.3", -1, 1 },
        { "_vexa2", 2, 2 },
        { "_LEVEL4", -1, -1 }, // the root movie is case-sensitive
        { "level3", -1, -1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(player()->parseLevelName16(string(c.text), false), c.strict) << c.text;
        EXPECT_EQ(player()->parseLevelName16(string(c.text), true), c.lenient) << c.text;
    }
    player()->setRootMovieVersion(6);
    EXPECT_EQ(player()->parseLevelName16(string("_LEVEL4"), false), 4);
}

TEST_F(LegacyStringsTest, CanonicalVariablePaths)
{
    TestClip root;
    TestClip clipA;
    clipA.path = "/a";
    TestClip inLevel2;
    inLevel2.path = "_level2/x";
    inLevel2.level = 2;
    struct Case {
        ScriptThread* movie;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        { &root, "a.b.c", "_level0/a/b:c" },
        { &root, "_root.x", "_level0:x" },
        { &root, "_global.v", "_global:v" },
        { &clipA, "../x", "_level0:x" },
        { &clipA, "_parent.x", "_level0:x" },
        { &clipA, "b:v", "_level0/a/b:v" },
        { &clipA, "/c/d:v", "_level0/c/d:v" },
        { &root, "_level2/q", "_level2:q" },
        { &inLevel2, "v", "_level2/x:v" },
        { &inLevel2, "../w", "_level2:w" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(player()->canonicalVariablePath(c.movie, c.path), c.expected) << c.path;
}

TEST_F(LegacyStringsTest, ValuesAsText)
{
    player()->setRootMovieVersion(7);
    EXPECT_EQ(valueText(ScriptAtom::undefined()), "undefined");
    player()->setRootMovieVersion(6);
    EXPECT_EQ(valueText(ScriptAtom::undefined()), "");
    EXPECT_EQ(valueText(number(1e-6)), "1e-6");
    EXPECT_EQ(valueText(number(0.00001)), "0.00001");
    EXPECT_EQ(valueText(number(9999999999999998.0)), "1e+16");
    EXPECT_EQ(valueText(string("text")), "text");
    EXPECT_EQ(text(number(1.0 / 3)), "0.333333333333333") << "16-bit texts print numbers the same way";
}

// The registry sees only the link part of a field.
struct TestField : BoundVariableLink { };

TEST(VariableBindingTest, FieldsBoundToOnePathFormOneChain)
{
    StringHashTable registry(16, StringHashTable::kOwnsKeys);
    TestField first;
    TestField second;
    TestField third;
    CorePlayer::bindVariable(registry, "_level0:v", &first);
    CorePlayer::bindVariable(registry, "_level0:v", &second);
    CorePlayer::bindVariable(registry, "_level0:w", &third);
    void* head = nullptr;
    ASSERT_TRUE(registry.lookup("_level0:v", &head));
    EXPECT_EQ(head, &second) << "the newest heads the chain";
    EXPECT_EQ(second.nextBound, &first);
    CorePlayer::unbindVariable(registry, "_level0:v", &second);
    ASSERT_TRUE(registry.lookup("_level0:v", &head));
    EXPECT_EQ(head, &first);
    CorePlayer::unbindVariable(registry, "_level0:v", &first);
    EXPECT_FALSE(registry.lookup("_level0:v", &head));
    EXPECT_EQ(registry.count(), 1);
    CorePlayer::unbindVariable(registry, "_level0:none", &third);
    EXPECT_EQ(registry.count(), 1);
}

} // namespace
