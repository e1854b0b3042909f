// runtime/builtins/tests/E4XParserTest.cpp: XML text to node trees:
// references, skipped declarations, the parser's refusals, end tags under
// both comparisons, NUL characters, and input that has nothing to attach to.
#include "runtime/builtins/xml/E4XParser.h"
#include "runtime/builtins/tests/E4XTestSupport.h"
#include "runtime/builtins/xml/E4XTag.h"

namespace tvmplus::e4x_test {
namespace {

// With this bit set, a NUL at the start of the input is kept as text and parsing goes on; without
// it the input ends there.
constexpr uint32_t kKeepTextAfterNul = 1u << 7;
// With this bit set, an end tag with a different name is an error; without it, some elements
// outside the default namespace accept one.
constexpr uint32_t kStrictEndTags = 1u << 14;

// Each test chooses the compatibility bits it parses under (the booted
// library's default record sets both).
class E4XParserTest : public E4XFixture {
protected:
    void SetUp() override
    {
        E4XFixture::SetUp();
        // The bits are saved before they are cleared, so TearDown can put them back even after a
        // test has set others midway.
        m_savedBits = core()->currentCompatibilityFlags();
        core()->setDefaultCompatibilityBits(0);
    }
    void TearDown() override { core()->setDefaultCompatibilityBits(m_savedBits); }

private:
    uint32_t m_savedBits = 0;
};

TEST_F(E4XParserTest, ReferencesAreReplacedInOnePass)
{
    struct Case {
        const char* text;
        // A counted string, because one expected value is a single NUL, which a plain character
        // pointer could not carry.
        std::u16string expected;
    };
    // 65535, written as ffff, is the largest value that fits one UTF-16 unit and is replaced;
    // 65536 stays as written. So does a reference with a bad digit, and in "&amp&gt;" the missing
    // semicolon leaves the whole run untouched, the well-formed "&gt;" included.
    const Case cases[] = {
        // Decimal and lower-case hexadecimal references and lt are replaced;
        // an upper-case X and an unknown entity stay.
        { "<a>&#65;&#x42;&#X43;&copy;&lt;</a>", u"AB&#X43;&copy;<" },
        { "<a>&#0;</a>", std::u16string(1, u'\0') },
        { "<a>&#65536;&#6x;&amp&gt;</a>", u"&#65536;&#6x;&amp&gt;" },
        { "<a>&quot;&apos;&nbsp;&#xffff;</a>", u"\"'\u00a0\uffff" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        E4XNode* a = parsed(c.text);
        ASSERT_NE(a, nullptr);
        // Text and references together make one child, not a node for each piece.
        ASSERT_EQ(a->numChildren(), 1u);
        // The view may hold one-byte or two-byte characters, so the units are read one at a time
        // through at().
        const TextView v = a->getChildAt(0)->getValue()->view();
        std::u16string got;
        for (int32_t i = 0; i < v.length; ++i)
            got.push_back(char16_t(v.at(i)));
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(E4XParserTest, DeclarationsAreSkippedAndPIsSplit)
{
    xml()->setIgnoreProcessingInstructions(false);
    // Both openings are recognised in either letter case. The ">" inside the bracketed part does
    // not end the doctype, and the entity declared there is not defined for the parser, so "&e;"
    // stays as text.
    EXPECT_EQ(shape(parsed("<?XML version=\"1.0\"?><!doctype a [ <!ENTITY e \"<b>\"> ]><a>&e;</a>")),
        "e{a}[t\"&e;\"]");
    // A name that merely begins with xml is an ordinary instruction. The two spaces after it
    // belong to neither name nor value, and an instruction with nothing after its name has an
    // empty value.
    EXPECT_EQ(shape(parsed("<a><?xml-stylesheet  href=\"s\"?><?xml?></a>")),
        "e{a}[p{xml-stylesheet}\"href=\"s\"\" p{xml}\"\"]");
    xml()->setIgnoreProcessingInstructions(true);
    // The instruction is now dropped, while the CDATA text keeps its markup characters undecoded.
    EXPECT_EQ(shape(parsed("<a><?t v?><![CDATA[<&>]]></a>")), "e{a}[d\"<&>\"]");
}

TEST_F(E4XParserTest, WhitespaceSettings)
{
    EXPECT_EQ(shape(parsed("<a>  x  </a>")), "e{a}[t\"x\"]");
    // The reference counts as text, so a node is made; the space it stands for is then trimmed,
    // which leaves an empty value and not a missing node.
    EXPECT_EQ(shape(parsed("<a>&#32;</a>")), "e{a}[t\"\"]");
    xml()->setIgnoreWhitespace(false);
    EXPECT_EQ(shape(parsed("<a> <b/> </a>")), "e{a}[t\" \" e{b} t\" \"]");
}

TEST_F(E4XParserTest, ResultCodesBecomeTypeErrors)
{
    // Each unfinished construct has its own code. A "<" inside a quoted value counts as an
    // unterminated attribute, 1095, even though the quote is closed later. In the last row the
    // quote is closed and just the tag is cut off, which gives 1090.
    const std::pair<const char*, int32_t> cases[] = {
        { "<a><![CDATA[x", 1091 },
        { "<?xml version", 1092 },
        { "<!DOCTYPE a [ <x>", 1093 },
        { "<a><!-- x", 1094 },
        { "<a b>", 1090 },
        { "<a b=\"x<\"/>", 1095 },
        { "<a b=\"x", 1095 },
        { "<a><?pi x", 1097 },
        { "<", 1090 },
        { "<a b='1'", 1090 },
    };
    for (const auto& [text, id] : cases) {
        // A default namespace puts the nodes under a temporary root, and the error must not depend
        // on that.
        for (bool withDefault : { false, true }) {
            SCOPED_TRACE(std::string(text) + (withDefault ? " with" : " without") + " a default namespace");
            const Outcome out = parse(text, withDefault);
            EXPECT_EQ(out.errorId, id);
            EXPECT_EQ(out.thrown.rfind("TypeError", 0), 0u) << out.thrown;
        }
    }
}

TEST_F(E4XParserTest, EndTagsUnderBothComparisons)
{
    core()->setDefaultCompatibilityBits(kStrictEndTags);
    Outcome out = parse("<a></b>", true);
    EXPECT_EQ(out.errorId, 1085);
    EXPECT_TRUE(namesOrBare(out, "type \"a\" must be terminated by the matching end-tag \"</a>\""))
        << out.message;
    EXPECT_EQ(shape(parsed("<a><b/></a>", true)), "e{parent}[e{a}[e{b}]]");

    core()->setDefaultCompatibilityBits(0);
    // A different name closes an element outside the default namespace.
    EXPECT_EQ(shape(parsed("<p:a xmlns:p=\"u\"></b>")), "e{u:a}");
    // No temporary root is in use here, so d, written after the end tag, lands in u:a beside c.
    EXPECT_EQ(shape(parsed("<p:a xmlns:p=\"u\"><c/></a><d/>")), "e{u:a}[e{c} e{d}]");
    // The looser comparison does not help elements without a namespace: b cannot be closed by
    // another name, nor be left open as in the next line.
    EXPECT_EQ(parse("<a><b></c></a>").errorId, 1085);
    EXPECT_EQ(parse("<a><b>", true).errorId, 1085);
    // The temporary root cannot be closed.
    EXPECT_EQ(parse("<a/></parent>", true).errorId, 1088);
}

TEST_F(E4XParserTest, ALeadingNulEndsTheTextUnlessBit7)
{
    // The length is given because the text starts with NUL; taken as a plain C string it would be
    // empty. The five characters are the NUL and the four of the tag.
    const std::string text("\0<a/>", 5);
    // The temporary root is returned empty; without one, as in the next line, there is no node to
    // return.
    EXPECT_EQ(shape(parsed(text, true)), "e{parent}");
    EXPECT_EQ(parsed(text), nullptr);
    core()->setDefaultCompatibilityBits(kKeepTextAfterNul);
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the expected text, where a plain literal would be cut off.
    EXPECT_EQ(shape(parsed(text, true)), "e{parent}[t\"\0\" e{a}]"s);
}

TEST_F(E4XParserTest, InputWithNothingToAttachTo)
{
    // Comments must be kept, or the last single-comment input would give no node at all.
    xml()->setIgnoreComments(false);
    // None of these has an open element when the text or end tag arrives, and without a default
    // namespace there is no temporary root to take it.
    for (const char* text : { "x<a/>", "<!--c-->x", "</a>", "x</a>" })
        EXPECT_EQ(parse(text).errorId, 1088) << text;
    EXPECT_EQ(shape(parsed("<!--c-->")), "c\"c\"");
    EXPECT_EQ(shape(parsed("<a/><b/>", true)), "e{parent}[e{a} e{b}]");
}

// Prefixes resolve against the declaring elements of the open path, so
// depth costs no walk over every ancestor (this parse would take minutes
// otherwise).
TEST_F(E4XParserTest, DeepDocumentsParse)
{
    constexpr int kDepth = 100000;
    // The prefix p is declared on the outermost element alone, so each nested name and the closing
    // path depend on that one declaration.
    std::string text = "<p:r xmlns:p=\"u\">";
    for (int i = 0; i < kDepth; ++i)
        text += "<p:d a=\"1\">";
    text += "<x xmlns=\"v\"><y/></x>";
    for (int i = 0; i < kDepth; ++i)
        text += "</p:d>";
    text += "</p:r>";
    E4XNode* root = parsed(text);
    ASSERT_NE(root, nullptr);
    const E4XNode* node = root;
    // One step more than kDepth: the first 100,000 steps lead from r to the innermost d, and the
    // last one to x.
    for (int i = 0; i <= kDepth && node; ++i)
        node = node->getChildAt(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(shape(node), "e{v:x}[e{v:y}]");
    // Nine characters are just enough for the name and the start of the attribute, and show that
    // the innermost d still resolves p to "u".
    EXPECT_EQ(shape(node->parent()).substr(0, 9), "e{u:d} @a");
    root->unlinkTree();
}

TEST_F(E4XParserTest, TheTokenizerAlone)
{
    // The input mixes both kinds of quotes, spaces around "=" and a space before the slash.
    String* input = s("<a x='1' y = \"2\" />t</a>");
    E4XParser parser(core(), input);
    E4XTag tag(core()->gc());
    ASSERT_EQ(parser.nextToken(tag), E4XParser::kToken);
    EXPECT_EQ(tag.type, E4XParser::kElementTag);
    EXPECT_TRUE(tag.emptyElement);
    // The cursor carries the position from one nextAttribute call to the next. The pairs come from
    // the tag, so they are read before nextToken fills the same tag again.
    uint32_t cursor = 0;
    String *name = nullptr, *value = nullptr;
    std::string pairs;
    while (E4XParser::nextAttribute(tag, cursor, name, value))
        pairs += textOf(name) + "=" + textOf(value) + ";";
    EXPECT_EQ(pairs, "x=1;y=2;");
    ASSERT_EQ(parser.nextToken(tag), E4XParser::kToken);
    EXPECT_EQ(tag.type, E4XParser::kTextRun);
    ASSERT_EQ(parser.nextToken(tag), E4XParser::kToken);
    // An end tag arrives with its slash but without the angle brackets. The tokenizer does not
    // pair tags: this one is accepted although the a before it was already empty.
    EXPECT_EQ(textOf(tag.text), "/a");
    EXPECT_EQ(parser.nextToken(tag), E4XParser::kEndOfInput);
}

} // namespace
} // namespace tvmplus::e4x_test
