// text/classic/natives/tests/StyleSheetClassTest.cpp: StyleSheet from
// script: CSS into styles, styles into TextFormats, copies handed out, and a
// field that shows its HTML through a sheet.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

class StyleSheetClassTest : public TextClassFixture {
protected:
    Atom sheetFrom(const char* css)
    {
        const Atom sheet = make(classes::StyleSheet);
        call(sheet, "parseCSS", { string(css) });
        return sheet;
    }
    Atom object(std::initializer_list<std::pair<const char*, const char*>> properties)
    {
        const Atom o = make(builtinlib::classes::Object);
        for (const auto& [name, value] : properties)
            set(o, name, string(value));
        return o;
    }
    // styleNames in sorted order: the list follows the object's for-in
    // order, which its table's hashing decides.
    std::vector<std::string> names(Atom sheet)
    {
        const Atom list = get(sheet, "styleNames");
        std::vector<std::string> out;
        for (uint32_t i = 0; i < uint32_t(numberOf(get(list, "length"))); ++i)
            out.push_back(text(atomPointer<ScriptObject>(list)->getUintProperty(i)));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(StyleSheetClassTest, CssRulesBecomeStylesByLowerCaseName)
{
    const Atom sheet = sheetFrom("p{color:#FF0000}\nH1 { font-size: 12px; font-weight: bold; }");
    EXPECT_EQ(names(sheet), (std::vector<std::string> { "h1", "p" }));
    const Atom p = call(sheet, "getStyle", { string("P") });
    EXPECT_EQ(text(get(p, "color")), "#FF0000");
    const Atom format = call(sheet, "transform", { p });
    EXPECT_EQ(numberOf(get(format, "color")), 0xFF0000);
    const Atom h1 = call(sheet, "transform", { call(sheet, "getStyle", { string("h1") }) });
    EXPECT_EQ(numberOf(get(h1, "size")), 12);
    EXPECT_EQ(get(h1, "bold"), kTrueAtom);
    EXPECT_EQ(call(sheet, "getStyle", { string("none") }), kNullObjectAtom);
}

TEST_F(StyleSheetClassTest, TwoSelectorsGiveTwoObjects)
{
    const Atom sheet = sheetFrom("a, b { color: #000001; }");
    EXPECT_EQ(names(sheet), (std::vector<std::string> { "a", "b" }));
    call(sheet, "setStyle", { string("a"), object({ { "color", "#000002" } }) });
    EXPECT_EQ(text(get(call(sheet, "getStyle", { string("b") }), "color")), "#000001");
}

TEST_F(StyleSheetClassTest, BadCssLeavesTheSheetUnchanged)
{
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += std::string(i ? "," : "") + "s" + std::to_string(i);
    seventeen += "{color:#000003;}";
    for (const std::string& css : { seventeen, std::string("p q { color: #000003; }"),
             std::string("p { color: #000003"), std::string("p") }) {
        SCOPED_TRACE(css);
        const Atom sheet = sheetFrom("x { color: #000001; }");
        call(sheet, "parseCSS", { string(css.c_str()) });
        EXPECT_EQ(names(sheet), (std::vector<std::string> { "x" }));
    }
}

TEST_F(StyleSheetClassTest, TransformReadsOnlyItsProperties)
{
    const Atom sheet = make(classes::StyleSheet);
    const Atom empty = call(sheet, "transform", { make(builtinlib::classes::Object) });
    EXPECT_EQ(get(empty, "kerning"), kFalseAtom) << "kerning is always assigned";
    for (const char* property : { "font", "size", "color", "bold", "italic", "underline", "align",
             "leftMargin", "rightMargin", "indent", "leading", "letterSpacing" })
        EXPECT_TRUE(atomIsNull(get(empty, property))) << property;
    EXPECT_EQ(call(sheet, "transform", { kNullObjectAtom }), kNullObjectAtom);

    const Atom zero = call(sheet, "transform", { object({ { "fontSize", "0" } }) });
    EXPECT_EQ(get(zero, "size"), kNullObjectAtom);
    const Atom spaced = call(sheet, "transform", { object({ { "fontSize ", "12" } }) });
    EXPECT_EQ(get(spaced, "size"), kNullObjectAtom) << "a name with a trailing space is no property";
    const Atom mixed = call(sheet, "transform",
        { object({ { "textDecoration", "underline" }, { "marginLeft", "7px" }, { "kerning", "true" },
            { "fontFamily", "X, sans-serif" }, { "letterSpacing", "1.5" }, { "display", "inline" } }) });
    EXPECT_EQ(get(mixed, "underline"), kTrueAtom);
    EXPECT_EQ(numberOf(get(mixed, "leftMargin")), 7);
    EXPECT_EQ(get(mixed, "kerning"), kTrueAtom);
    EXPECT_EQ(text(get(mixed, "font")), "X,_sans");
    EXPECT_EQ(numberOf(get(mixed, "letterSpacing")), 1.5);
    EXPECT_EQ(text(get(mixed, "display")), "inline");
}

TEST_F(StyleSheetClassTest, AnAlignValueWithATrailingSpaceIsRefused)
{
    // The style is stored with its space before transform refuses it.
    const Atom sheet = make(classes::StyleSheet);
    EXPECT_EQ(raised([&] { call(sheet, "parseCSS", { string("p { text-align: center ; }") }); }), 2008);
    const Atom style = call(sheet, "getStyle", { string("p") });
    EXPECT_EQ(text(get(style, "textAlign")), "center ");
    EXPECT_EQ(raised([&] { call(sheet, "transform", { style }); }), 2008);
}

TEST_F(StyleSheetClassTest, GetStyleHandsOutACopy)
{
    const Atom sheet = make(classes::StyleSheet);
    const Atom given = object({ { "color", "#010203" } });
    call(sheet, "setStyle", { string("p"), given });
    const Atom first = call(sheet, "getStyle", { string("P") });
    EXPECT_NE(first, given);
    set(first, "color", string("#FFFFFF"));
    EXPECT_EQ(text(get(call(sheet, "getStyle", { string("p") }), "color")), "#010203");
    EXPECT_EQ(raised([&] { call(sheet, "getStyle", { kNullObjectAtom }); }), 1009);
    call(sheet, "clear");
    EXPECT_TRUE(names(sheet).empty());
}

TEST_F(StyleSheetClassTest, AFieldShowsItsHtmlThroughTheSheet)
{
    const Atom sheet = sheetFrom(".title { font-weight: bold; } p { font-style: italic; }");
    const Atom field = make(classes::TextField);
    call(DisplayObjectObject::of(core()->stage())->toAtom(), "addChild", { field });
    set(field, "styleSheet", sheet);
    EXPECT_EQ(get(field, "styleSheet"), sheet);
    set(field, "htmlText", string("<p class=\"Title\">a</p>"));
    RichEdit& edit = atomPointer<TextFieldObject>(field)->field();
    EChar c {};
    ASSERT_TRUE(edit.getCharAt(0, &c));
    const uint32_t flags = edit.charFormatAt(c.charFormat)->flags;
    EXPECT_TRUE(flags & ECharFormat::kBold);
    EXPECT_TRUE(flags & ECharFormat::kItalic);
    // Changing the sheet imports the field's text again.
    call(sheet, "setStyle", { string(".title"), object({ { "fontWeight", "normal" } }) });
    ASSERT_TRUE(edit.getCharAt(0, &c));
    EXPECT_FALSE(edit.charFormatAt(c.charFormat)->flags & ECharFormat::kBold);
    // A field with a sheet refuses the format and replacement methods.
    for (auto work : std::initializer_list<std::function<void()>> {
             [&] {
                 call(field, "replaceText", { number(0), number(0), string("x") });
             },
             [&] { call(field, "replaceSelectedText", { string("x") }); },
             [&] { call(field, "setTextFormat", { make(classes::TextFormat) }); },
             [&] { set(field, "defaultTextFormat", make(classes::TextFormat)); } })
        EXPECT_EQ(raised(work), 2009);
    set(field, "text", string("<b>b</b>"));
    EXPECT_EQ(text(get(field, "text")), "b") << "text is HTML too";
    set(field, "styleSheet", kNullObjectAtom);
    EXPECT_EQ(get(field, "styleSheet"), kNullObjectAtom);
}

} // namespace
} // namespace tvmplus::player_vm_test
