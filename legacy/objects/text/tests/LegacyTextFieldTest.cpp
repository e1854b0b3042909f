// legacy/objects/text/tests/LegacyTextFieldTest.cpp: the legacy TextField
// natives on a movie's field: scrolling, colours, modes, formats of ranges
// and of the default, text replacement, style-sheet refusal, and fields
// made on a clip.
#include "legacy/objects/text/tests/LegacyTextFixture.h"

#include "legacy/objects/TessicStack.h"
#include "text/classic/ECharFormat.h"

#include <string>

namespace legacytexttest::fieldnatives {

namespace {

constexpr uint32_t kField = kNativeClassTextField;
constexpr uint32_t kFormat = kNativeClassTextFormat;

// The property numbers are getters, and write() adds one to reach the setter: kText 15 is written
// through 16. The numbers from 101 to 200 are methods and are passed unchanged. The last two
// belong to kFormat, where the same numbers mean other things: 3 is kMaxScroll for a field but the
// size for a format.
enum : uint64_t {
    kScroll = 1,
    kMaxScroll = 3,
    kBorderColor = 5,
    kAutoSize = 13,
    kText = 15,
    kType = 17,
    kEmbedFonts = 29,
    kSelectable = 43,
    kBottomScroll = 47,
    kStyleSheet = 59,
    kGetTextFormat = 101,
    kSetTextFormat = 102,
    kGetNewTextFormat = 104,
    kSetNewTextFormat = 105,
    kGetDepth = 106,
    kReplaceText = 107,
    kCreateTextField = 200,
    kFormatSize = 3,
    kFormatBold = 11,
};

// Tests call SetUpField first, since the helpers below use the self and field it fills in.
class LegacyTextFieldTest : public LegacyTextFixture {
protected:
    // The version's movie with its field bound to a TextField object that
    // draws the fixture face at size points.
    void SetUpField(uint32_t version, int size = 10)
    {
        playFieldMovie(version);
        exportFace();
        node = child("field");
        ASSERT_NE(node, nullptr);
        self = keep(player()->clipObject(node));
        ASSERT_NE(self, nullptr);
        // The constructor call makes the clip's object kind 2. The natives leave an object of
        // another kind alone, so this has to come before the property writes below.
        call(kField, 0, {}, object(self), true);
        ASSERT_EQ(self->kind(), 2);
        field = fieldOf(node);
        ASSERT_NE(field, nullptr);
        // With embedded fonts on, the field draws with the "Face" that exportFace gave the root
        // movie. The default format is set before there is any text, so text set later takes it:
        // after SetUpField(8, 12) the characters read back as 12 points.
        write(kField, self, kEmbedFonts, ScriptAtom::boolean(true));
        method(kField, kSetNewTextFormat, object(self),
            { object(textFormat({ string("Face"), number(size) })) });
    }
    void setText(const char* text) { write(kField, self, kText, string(text)); }
    double numberOf(ScriptAtom value) { return player()->valueToNumber(value, false); }
    // The range has zero, one or two numbers: the whole text, one character, or begin and end. The
    // pointer is null when the native gives no object, and otherwise belongs to the returned
    // format object.
    TextFormatRecord* formatOf(std::vector<ScriptAtom> range)
    {
        const ScriptAtom made = method(kField, kGetTextFormat, object(self), std::move(range));
        return made.isObject() ? recordOf(made.objectValue()) : nullptr;
    }
    // EXPECT is used because an ASSERT needs a function returning void. The character holds only
    // an index, which the field turns into the format itself.
    const ECharFormat& charFormatAt(int64_t index)
    {
        EChar c {};
        EXPECT_TRUE(field->getCharAt(index, &c));
        return *field->charFormatAt(c.charFormat);
    }

    // Three faces of the same field: its display node, its script object and its text engine. All
    // are null until SetUpField has run.
    SObject* node = nullptr;
    LegacyScriptObject* self = nullptr;
    RichEdit* field = nullptr;
};

TEST_F(LegacyTextFieldTest, ScrollingHoldsToTheLines)
{
    SetUpField(8);
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += std::to_string(i) + (i < 30 ? "\r" : "");
    setText(lines.c_str());
    const double most = numberOf(read(kField, self, kMaxScroll));
    ASSERT_GT(most, 1) << "more lines than the field shows";
    // Scroll counts lines from 1, so 0 is raised to 1.
    for (double first : { 0.0, 1.0 }) {
        write(kField, self, kScroll, number(first));
        EXPECT_EQ(numberOf(read(kField, self, kScroll)), 1) << first;
    }
    // Ten lines past the end is held to maxScroll. On that last page bottomScroll names the final
    // line, 30.
    write(kField, self, kScroll, number(most + 10));
    EXPECT_EQ(numberOf(read(kField, self, kScroll)), most) << "the last page";
    EXPECT_EQ(numberOf(read(kField, self, kBottomScroll)), 30);
    write(kField, self, kMaxScroll + 1, number(1));
    EXPECT_EQ(numberOf(read(kField, self, kMaxScroll)), most) << "read-only";
}

TEST_F(LegacyTextFieldTest, ColoursModesAndFlagsReadBack)
{
    SetUpField(8);
    // The script sees the 24-bit colour, while the field stores it with a full alpha byte on top:
    // 0x123456 becomes 0xFF123456.
    write(kField, self, kBorderColor, number(0x123456));
    EXPECT_EQ(numberOf(read(kField, self, kBorderColor)), 0x123456);
    EXPECT_EQ(field->borderColor, 0xFF123456u) << "drawn opaque";

    // The values are written to one field in this order. "middle" follows "right", so reading
    // "none" shows that an unknown name resets the property instead of keeping the old value. The
    // booleans are shorthands: true for "left", false for "none".
    const struct {
        ScriptAtom value;
        const char* reads;
    } sizes[] = {
        { ScriptAtom::boolean(true), "left" },
        { string("CENTER"), "center" },
        { ScriptAtom::boolean(false), "none" },
        { string("right"), "right" },
        { string("middle"), "none" },
    };
    for (const auto& c : sizes) {
        write(kField, self, kAutoSize, c.value);
        EXPECT_EQ(text(read(kField, self, kAutoSize)), c.reads);
    }

    // Type names are taken in either case and read back in lower case.
    write(kField, self, kType, string("input"));
    EXPECT_EQ(text(read(kField, self, kType)), "input");
    write(kField, self, kType, string("DYNAMIC"));
    EXPECT_EQ(text(read(kField, self, kType)), "dynamic");
    write(kField, self, kType, string("static"));
    EXPECT_EQ(text(read(kField, self, kType)), "dynamic") << "no such type";

    // The field stores the opposite sense, so selectable = false sets the kNoSelect bit.
    write(kField, self, kSelectable, ScriptAtom::boolean(false));
    EXPECT_TRUE(field->flags & RichEdit::kNoSelect);
    EXPECT_FALSE(player()->valueToBoolean(read(kField, self, kSelectable)));

    // Anything but a field of kind 2 is left alone.
    LegacyScriptObject* plain = newInstance();
    EXPECT_TRUE(method(kField, kBorderColor, object(plain)).isUndefined());
}

TEST_F(LegacyTextFieldTest, RenderSettingsTakeExactNamesAndTheirLimitsFromVersion9)
{
    SetUpField(8);
    // In this block the getters are even and the setters odd: 300 reads what 301 writes, 302 what
    // 303 writes, and so on up to 307. Unlike autoSize and type, these names must match in case,
    // and a text that doesn't match keeps the old value.
    method(kField, 301, object(self), { string("subpixel") });
    EXPECT_EQ(text(method(kField, 300, object(self))), "subpixel");
    method(kField, 301, object(self), { string("PIXEL") });
    EXPECT_EQ(text(method(kField, 300, object(self))), "subpixel") << "exact texts only";
    method(kField, 303, object(self), { string("advanced") });
    EXPECT_EQ(text(method(kField, 302, object(self))), "advanced");
    method(kField, 303, object(self), { string("Normal") });
    EXPECT_EQ(text(method(kField, 302, object(self))), "advanced");
    method(kField, 305, object(self), { number(300) });
    EXPECT_EQ(numberOf(method(kField, 304, object(self))), 300) << "a version-8 field keeps it";
    const ScriptAtom filters = method(kField, 308, object(self));
    ASSERT_TRUE(filters.isObject());
    EXPECT_EQ(filters.objectValue()->getLength(), 0) << "no filters: an empty array";

    // Playing another movie drops the first one, so node, self and field no longer describe the
    // field on stage. The rest of the test works with its own newer and newerSelf.
    playFieldMovie(9);
    SObject* newer = child("field");
    ASSERT_NE(newer, nullptr);
    LegacyScriptObject* newerSelf = keep(player()->clipObject(newer));
    call(kField, 0, {}, object(newerSelf), true);
    // From version 9 the two numbers are held to their limits: 300 comes back as 200, and -500
    // below comes back as -400.
    method(kField, 305, object(newerSelf), { number(300) });
    EXPECT_EQ(numberOf(method(kField, 304, object(newerSelf))), 200);
    method(kField, 307, object(newerSelf), { number(-500) });
    EXPECT_EQ(numberOf(method(kField, 306, object(newerSelf))), -400);
}

TEST_F(LegacyTextFieldTest, FormatsOfRangesAndOfTheDefault)
{
    // The natives look up the global TextFormat class to make the formats they return. Without it
    // getTextFormat gives undefined, as the end of this test shows.
    defineTextFormatClass();
    SetUpField(8, 12);
    setText("abcdefgh");
    LegacyScriptObject* bold = textFormat();
    // Only the bold bit is set in this format, so applying it leaves the font and the 12-point
    // size of character 3 as they were.
    write(kFormat, bold, kFormatBold, ScriptAtom::boolean(true));
    method(kField, kSetTextFormat, object(self), { number(3), object(bold) });

    TextFormatRecord* third = formatOf({ number(3) });
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->has(TextFormatRecord::kBold) && third->bold) << "exactly character 3";
    TextFormatRecord* second = formatOf({ number(2) });
    ASSERT_NE(second, nullptr);
    // A set bit with a false value means "known to be not bold". An unset bit, as in the
    // whole-text format below, means the characters disagree.
    EXPECT_TRUE(second->has(TextFormatRecord::kBold) && !second->bold);
    TextFormatRecord* all = formatOf({});
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->has(TextFormatRecord::kBold)) << "runs differ in bold";
    ASSERT_TRUE(all->has(TextFormatRecord::kSize));
    EXPECT_EQ(all->size, 12) << "the common size";
    // A begin after the end still gives a format object, but one with no bit set.
    TextFormatRecord* backwards = formatOf({ number(5), number(2) });
    ASSERT_NE(backwards, nullptr);
    EXPECT_EQ(backwards->mask, 0u);

    // Sizes held to one to 127 points in version-8 content.
    const struct {
        double points;
        int32_t height;
    } sizes[] = { { 200, -2540 }, { 0, -20 }, { -4, -20 } };
    for (const auto& c : sizes) {
        LegacyScriptObject* sized = textFormat();
        write(kFormat, sized, kFormatSize, number(c.points));
        // From 0 to 8 covers all of "abcdefgh". After the last pass the text stands at -20, which
        // the default-format check below relies on.
        method(kField, kSetTextFormat, object(self), { number(0), number(8), object(sized) });
        EXPECT_EQ(charFormatAt(0).size, c.height) << c.points;
    }

    // -1, -1 names the default format, as the default setter does; the
    // text keeps its formats.
    LegacyScriptObject* big = textFormat({ ScriptAtom::undefined(), number(30) });
    method(kField, kSetTextFormat, object(self), { number(-1), number(-1), object(big) });
    // The default is now 30 points, so -600, while the characters stay at the -20 left by the
    // loop.
    EXPECT_EQ(field->currentCharFormat.size, -600);
    EXPECT_EQ(charFormatAt(0).size, -20);
    const ScriptAtom fromDefault = method(kField, kGetNewTextFormat, object(self));
    ASSERT_TRUE(fromDefault.isObject());
    EXPECT_EQ(recordOf(fromDefault.objectValue())->size, 30);
    EXPECT_EQ(fromDefault.objectValue()->kind(), 18);

    // Without the global class there is no format to give.
    player()->getGlobalObject(true)->deleteMember(name("TextFormat"));
    EXPECT_TRUE(method(kField, kGetTextFormat, object(self)).isUndefined());
}

TEST_F(LegacyTextFieldTest, ReplacementKeepsItsRangeAndStyledFieldsRefuseEdits)
{
    SetUpField(8);
    setText("abcdef");
    // The end, 1, lies before the begin, 2, so the call does nothing. A negative begin is ignored
    // in the same way.
    method(kField, kReplaceText, object(self), { number(2), number(1), string("XY") });
    EXPECT_EQ(text(read(kField, self, kText)), "abcdef") << "end before begin";
    method(kField, kReplaceText, object(self), { number(-1), number(2), string("XY") });
    EXPECT_EQ(text(read(kField, self, kText)), "abcdef");
    // The end is exclusive: 1 to 3 takes out "bc", and "XY" goes between "a" and "def".
    method(kField, kReplaceText, object(self), { number(1), number(3), string("XY") });
    EXPECT_EQ(text(read(kField, self, kText)), "aXYdef");

    // Kind 23 is what the setter looks for, so a plain object given that kind serves as a sheet
    // without running the StyleSheet constructor.
    LegacyScriptObject* sheet = newInstance();
    sheet->setKind(23);
    write(kField, self, kStyleSheet, object(sheet));
    ASSERT_TRUE(field->hasStyleSheet());
    EXPECT_EQ(read(kField, self, kStyleSheet).objectValue(), sheet);
    // Read after the sheet is attached, so the comparison below covers only the refused edits and
    // not what attaching may have done to the text.
    const std::string styled = text(read(kField, self, kText));
    method(kField, kReplaceText, object(self), { number(0), number(1), string("Z") });
    method(kField, kSetTextFormat, object(self), { object(textFormat({ string("Face"), number(30) })) });
    EXPECT_EQ(text(read(kField, self, kText)), styled) << "a styled field takes no edits";
    // Still SetUpField's 10 points. Had the 30-point format been taken, this would be -600.
    EXPECT_EQ(charFormatAt(0).size, -200);

    // Writing something that is not a sheet detaches the old one, and the property then reads
    // undefined.
    write(kField, self, kStyleSheet, number(1));
    EXPECT_FALSE(field->hasStyleSheet());
    EXPECT_TRUE(read(kField, self, kStyleSheet).isUndefined());
}

TEST_F(LegacyTextFieldTest, TheDeviceFontListLeavesOutHiddenFamilies)
{
    SetUpField(8);
    LegacyScriptObject* clip = keep(player()->clipObject(movieRoot()));
    // Here the object is a clip and not a text field.
    const ScriptAtom fonts = method(kField, 201, object(clip));
    ASSERT_TRUE(fonts.isObject());
    LegacyScriptObject* list = fonts.objectValue();
    // Holds for whatever fonts the machine has, an empty list included. Names that are empty or
    // begin with a dot must not appear.
    for (int32_t i = 0; i < list->getLength(); ++i) {
        ScriptAtom family = ScriptAtom::undefined();
        list->getElementAt(i, &family);
        const std::string name = text(family);
        EXPECT_FALSE(name.empty() || name[0] == '.') << name;
    }
    EXPECT_EQ(player()->stack(CorePlayer::kArgumentStack).depth(), 0u) << "the stack is left as it was";
}

TEST_F(LegacyTextFieldTest, AClipMakesFieldsAnsweringThemFromVersion8)
{
    for (uint32_t version : { 7u, 8u }) {
        playFieldMovie(version);
        LegacyScriptObject* clip = keep(player()->clipObject(movieRoot()));
        ASSERT_NE(clip, nullptr);
        // The arguments are name, depth, x, y, width and height, with position and size in pixels.
        const ScriptAtom made = method(kField, kCreateTextField, object(clip),
            { name("made"), number(0), number(5), number(6), number(100), number(40) });
        SObject* madeNode = child("made");
        ASSERT_NE(madeNode, nullptr) << version;
        // Depths given by scripts start at 0x4000 on the display list, so depth 0 lands there, and
        // getDepth takes the offset off again to answer 0. The matrix counts twenty units to the
        // pixel: x 5 gives 100 and y 6 gives 120.
        EXPECT_EQ(madeNode->depth, 0x4000);
        EXPECT_EQ(madeNode->matrix.tx, 100);
        EXPECT_EQ(madeNode->matrix.ty, 120);
        RichEdit* madeField = fieldOf(madeNode);
        ASSERT_NE(madeField, nullptr);
        EXPECT_TRUE(madeField->flags & RichEdit::kReadOnly) << "dynamic";
        // Version 7 makes the field just the same but returns undefined, so there is no object to
        // follow further.
        if (version == 7) {
            EXPECT_TRUE(made.isUndefined());
            continue;
        }
        LegacyScriptObject* madeObject = keep(player()->toLegacyObject(made));
        ASSERT_EQ(madeObject, player()->clipObject(madeNode)) << "the new field's object";
        // Makes the new object a TextField, as SetUpField does for the placed one, before a field
        // method is called on it.
        call(kField, 0, {}, made, true);
        EXPECT_EQ(numberOf(method(kField, kGetDepth, object(madeObject))), 0);
    }
}

} // namespace

} // namespace legacytexttest::fieldnatives
