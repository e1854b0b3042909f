// legacy/objects/text/tests/LegacyStyleSheetTest.cpp: the legacy
// StyleSheet's readers of style text, font families and colours by
// version, and the restyling of the fields that use a sheet.
#include "legacy/objects/text/tests/LegacyTextFixture.h"

#include <string>

namespace legacytexttest::stylesheetnatives {

namespace {

constexpr uint32_t kSheet = kNativeClassStyleSheet;

// These numbers go into the call record as methodId. Number 0, sent with the construct flag, is
// the constructor. The three readers take the text as their one argument, while kRefreshUsers
// takes none.
enum : uint64_t { kRefreshUsers = 100, kParseStyleText = 101, kParseFontFamilies = 102, kParseColour = 103 };

class LegacyStyleSheetTest : public LegacyTextFixture {
protected:
    // Puts code of the given version in charge before the call, because the reader's answer
    // depends on it: "{ }" is null under 7 and an object under 8. That version stays in force
    // after the return.
    ScriptAtom parse(const char* css, int version)
    {
        runAs(version);
        return method(kSheet, kParseStyleText, object(sheet()), { string(css) });
    }
    // Made on first use and then shared by the rest of the test. The constructor call is what
    // turns the plain instance into kind 23.
    LegacyScriptObject* sheet()
    {
        if (!m_sheet) {
            m_sheet = newInstance();
            call(kSheet, 0, {}, object(m_sheet), true);
        }
        return m_sheet;
    }
    // The style object of selector, null when there is none.
    LegacyScriptObject* style(ScriptAtom parsed, const char* selector)
    {
        // A rejected text is a null atom with no object to look into, so it becomes undefined here
        // and ends as nullptr below.
        const ScriptAtom value
            = parsed.isObject() ? get(parsed.objectValue(), selector) : ScriptAtom::undefined();
        return value.isObject() ? value.objectValue() : nullptr;
    }

private:
    // Counted through newInstance, so the sheet outlives the calls that use it.
    LegacyScriptObject* m_sheet = nullptr;
};

TEST_F(LegacyStyleSheetTest, StyleTextBecomesStyleObjects)
{
    EXPECT_EQ(sheet()->kind(), 23);
    for (int version : { 7, 8 }) {
        // Hyphenated names become camel case, font-family to fontFamily. Blanks after the colon
        // are dropped, but those before the '}' stay, hence "serif " with its blank.
        const ScriptAtom parsed = parse("p { color: #FF0000; font-family: serif }", version);
        LegacyScriptObject* p = style(parsed, "p");
        ASSERT_NE(p, nullptr) << version;
        EXPECT_EQ(text(get(p, "color")), "#FF0000");
        EXPECT_EQ(text(get(p, "fontFamily")), "serif ") << "blanks before the '}' belong to the value";
    }

    // The first rule gives p and h1 a fontSize of "12 " in separate objects. The second puts a new
    // object under h1 holding only marginLeft, so nothing is merged and p keeps its size.
    const ScriptAtom two = parse("p, h1 { font-size: 12 }\nh1 { margin-left: 3 }", 8);
    LegacyScriptObject* p = style(two, "p");
    LegacyScriptObject* h1 = style(two, "h1");
    ASSERT_TRUE(p && h1);
    EXPECT_NE(p, h1) << "a style object each";
    EXPECT_EQ(text(get(p, "fontSize")), "12 ");
    EXPECT_TRUE(get(h1, "fontSize").isUndefined()) << "a later rule replaces the style";
    EXPECT_EQ(text(get(h1, "marginLeft")), "3 ");

    // A value ended by a line break, without its semicolon.
    LegacyScriptObject* broken = style(parse("a {\n color: blue\n text-decoration: underline\n}", 7), "a");
    // The line break ends the value just as a semicolon would, and it is not part of it: "blue"
    // has no trailing blank, unlike a value that runs up to a '}' on its own line.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(text(get(broken, "color")), "blue");
    EXPECT_EQ(text(get(broken, "textDecoration")), "underline");

    // Null means the whole text was refused, which differs from an object without styles. A text
    // may end right after "p {" and still give an object, but ending inside a value gives null.
    const struct {
        const char* css;
        int version;
        bool null;
    } cases[] = {
        { "p { color #FF0000 }", 8, true }, // no colon
        { "p { color: red", 8, true }, // the text ends in a value
        { "p q { color: red }", 8, true }, // no descendant selectors
        { "{ }", 7, true },
        { "{ }", 8, false },
        { "p { /* note */ color: red }", 7, true },
        { "p { /* note */ color: red }", 8, false },
        { "", 7, false },
        { "p {", 7, false },
    };
    for (const auto& c : cases) {
        const ScriptAtom parsed = parse(c.css, c.version);
        EXPECT_EQ(parsed.typeCode() == kAtomTypeNull, c.null) << c.css << " version " << c.version;
        if (!c.null) {
            EXPECT_TRUE(parsed.isObject()) << c.css;
        }
    }
    // The last case above leaves version 7 running, so that is the version this call is made
    // under.
    EXPECT_EQ(method(kSheet, kParseStyleText, object(sheet())).typeCode(), kAtomTypeNull) << "no argument";
}

TEST_F(LegacyStyleSheetTest, FamiliesAndColours)
{
    runAs(8);
    // Generic names are matched in either case and mapped, quotes are removed, and the names are
    // joined by a bare comma. In the third case the empty name is dropped and the blank after Face
    // is kept. In the last, text after a closing quote empties the whole list, including the valid
    // serif, and the result is still a string.
    const struct {
        const char* in;
        const char* out;
    } families[] = {
        { "\"Old Face\", mono", "Old Face,_typewriter" },
        { "Sans-Serif,SERIF", "_sans,_serif" },
        { "\"\" , Face ", "Face " },
        { "\"Face\" x, serif", "" },
    };
    for (const auto& c : families)
        EXPECT_EQ(text(method(kSheet, kParseFontFamilies, object(sheet()), { string(c.in) })), c.out) << c.in;

    // A colour is '#' and exactly six hex digits in either case, so five or seven digits, or one
    // trailing blank, give null. The marker -1 can't be mistaken for a colour, which is never
    // negative.
    const struct {
        const char* in;
        double out; // -1: null
    } colours[] = { { "#ff8000", 0xFF8000 }, { "#FF8000", 0xFF8000 }, { "#ff800", -1 }, { "#ff80000", -1 },
        { "ff8000", -1 }, { "#ff800g", -1 }, { "#ff8000 ", -1 } };
    for (const auto& c : colours) {
        const ScriptAtom value = method(kSheet, kParseColour, object(sheet()), { string(c.in) });
        if (c.out < 0)
            EXPECT_EQ(value.typeCode(), kAtomTypeNull) << c.in;
        else
            EXPECT_EQ(player()->valueToNumber(value, false), c.out) << c.in;
    }
}

TEST_F(LegacyStyleSheetTest, RefreshingStylesTheFieldsUsingTheSheet)
{
    playFieldMovie(8);
    SObject* node = child("field");
    ASSERT_NE(node, nullptr);
    LegacyScriptObject* self = keep(player()->clipObject(node));
    call(kNativeClassTextField, 0, {}, object(self), true);
    RichEdit* field = fieldOf(node);
    ASSERT_NE(field, nullptr);
    // A setter's number is its getter's plus one. Html mode and the sheet are both in place before
    // htmlText arrives, so the <p> is read as a tag the sheet can style.
    method(kNativeClassTextField, 32, object(self), { ScriptAtom::boolean(true) }); // html
    method(kNativeClassTextField, 60, object(self), { object(sheet()) });
    ASSERT_TRUE(field->hasStyleSheet());
    method(kNativeClassTextField, 20, object(self), { string("<p>styled</p>") }); // htmlText

    // A style the sheet gained shows once its users are refreshed.
    LegacyScriptObject* styles = keep(newObject());
    sheet()->setMemberByName("_styles", object(styles), 0);
    // The undefined first argument passes over the font, so this format speaks only for the size.
    LegacyScriptObject* big = textFormat({ ScriptAtom::undefined(), number(40) });
    styles->setMemberByName("p", object(big), 0);
    // The style was put straight into _styles after the text was set, so this call is what brings
    // the field up to date.
    method(kSheet, kRefreshUsers, object(sheet()));
    EChar first {};
    ASSERT_TRUE(field->getCharAt(0, &first));
    // Heights are negative and count twenty units to the point: 40 points make -800.
    EXPECT_EQ(field->charFormatAt(first.charFormat)->size, -800);
}

} // namespace

} // namespace legacytexttest::stylesheetnatives
