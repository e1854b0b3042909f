// text/classic/natives/tests/TextFormatClassTest.cpp: TextFormat from
// script: nothing specified on a new object, the conversions of its
// setters, the refused align and display values, the constructor's order.
#include <gtest/gtest.h>

#include "gen/platform/TextFormat.h"
#include "text/classic/natives/TextFormatObject.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// Formats are made and changed through script, and null is what a property reads while it is
// unspecified. The tests follow a value from the setter's conversion to the getter, then what
// happens to values a setter does not accept, and finally the constructor, which takes the same
// properties by position. Where a refused value must leave the old one in place, a recognisable
// value is set first.
class TextFormatClassTest : public TextClassFixture {
protected:
    Atom newFormat(std::initializer_list<Atom> args = {})
    {
        return make(platformlib::classes::TextFormat, args);
    }
};

TEST_F(TextFormatClassTest, ANewFormatSpecifiesNothingButDisplay)
{
    const Atom format = newFormat();
    // Numbers, booleans and words alike start as null, so an unspecified size differs from 0 and
    // an unspecified bold from false.
    for (const char* name : { "font", "size", "color", "bold", "italic", "underline", "url", "target",
             "align", "leftMargin", "rightMargin", "indent", "blockIndent", "leading", "bullet", "kerning",
             "letterSpacing", "tabStops" })
        EXPECT_TRUE(atomIsNull(get(format, name))) << name;
    EXPECT_EQ(text(get(format, "display")), "block");
    // An empty Array of tab stops on a new format leaves them unspecified.
    set(format, "tabStops", array({}));
    EXPECT_TRUE(atomIsNull(get(format, "tabStops")));
}

TEST_F(TextFormatClassTest, SettersConvertTheirValues)
{
    const Atom format = newFormat();
    // Sizes, margins and indents are rounded to whole numbers, while letterSpacing keeps its
    // fraction. The color 4294967295 is one less than 2 to the 32nd, so it wraps to -1 as a signed
    // 32-bit value.
    const struct {
        const char* property;
        Atom value;
        double reads;
    } numbers[] = {
        { "size", number(12.6), 13 }, { "size", number(12.5), 12 }, // ties go to the even neighbour
        { "leftMargin", string("7"), 7 }, { "indent", number(-3.4), -3 },
        { "color", number(4294967295.0), -1 }, // ToInt32
        { "letterSpacing", number(1.5), 1.5 }, { "size", string("x"), 0 }, // NaN
    };
    for (const auto& c : numbers) {
        set(format, c.property, c.value);
        EXPECT_EQ(numberOf(get(format, c.property)), c.reads) << c.property;
    }
    set(format, "bold", number(1));
    // The number 1 is converted to a boolean, so the atom read back is true itself and not the
    // number.
    EXPECT_EQ(get(format, "bold"), kTrueAtom);
    set(format, "bold", kUndefinedAtom);
    EXPECT_TRUE(atomIsNull(get(format, "bold"))) << "undefined makes it unspecified";

    set(format, "font", string("Ari<al"));
    // The name is cut at the "<", and what follows is dropped.
    EXPECT_EQ(text(get(format, "font")), "Ari");
    set(format, "font", string(std::string(100, 'f').c_str()));
    // Longer names are cut to 64 characters, without an error.
    EXPECT_EQ(text(get(format, "font")), std::string(64, 'f'));

    set(format, "tabStops", array({ number(1.4), string("3") }));
    // Elements are converted one by one, so 1.4 reads 1 and the string "3" reads as the number 3.
    const Atom stops = get(format, "tabStops");
    EXPECT_EQ(numberOf(get(stops, "length")), 2);
    EXPECT_EQ(numberOf(get(stops, "0")), 1);
    EXPECT_EQ(numberOf(get(stops, "1")), 3);
}

TEST_F(TextFormatClassTest, AlignAndDisplayRefuseWhatTheyDoNotKnow)
{
    const Atom format = newFormat();
    set(format, "align", string("center"));
    EXPECT_EQ(text(get(format, "align")), "center");
    // "LEFT" is refused for its capitals, since the words are matched by case.
    for (const char* refused : { "start", "end", "LEFT" }) {
        EXPECT_EQ(raised([&] { set(format, "align", string(refused)); }), 2008) << refused;
        EXPECT_EQ(lastMessage, "Parameter align must be one of the accepted values.");
        EXPECT_EQ(text(get(format, "align")), "center") << "a refused value changes nothing";
    }
    set(format, "align", kNullObjectAtom);
    // Null clears align, while display further down refuses it.
    EXPECT_TRUE(atomIsNull(get(format, "align")));

    set(format, "display", string("none"));
    EXPECT_EQ(text(get(format, "display")), "none");
    set(format, "display", string("table"));
    // Unlike align, display takes an unknown word without an error and loses its earlier "none".
    EXPECT_TRUE(atomIsNull(get(format, "display"))) << "unrecognised reads null";
    set(format, "display", string("inline"));
    EXPECT_EQ(raised([&] { set(format, "display", kNullObjectAtom); }), 2007);
    EXPECT_EQ(lastMessage, "Parameter display must be non-null.");
    // "inline" is neither the initial "block" nor null, so reading it shows that the refused null
    // left the value alone.
    EXPECT_EQ(text(get(format, "display")), "inline");
}

TEST_F(TextFormatClassTest, TheConstructorSetsWhatIsGivenInOrder)
{
    // The thirteen arguments run from font to leading, with the margins and indent as 1, 2 and 3
    // before the last.
    const Atom format = newFormat({ string("Face"), number(20), kUndefinedAtom, kTrueAtom, kNullObjectAtom,
        kFalseAtom, string("http://a.example/"), string("_blank"), string("right"), number(1), number(2),
        number(3), number(4) });
    EXPECT_EQ(text(get(format, "font")), "Face");
    EXPECT_EQ(numberOf(get(format, "size")), 20);
    EXPECT_TRUE(atomIsNull(get(format, "color"))) << "undefined is skipped";
    EXPECT_EQ(get(format, "bold"), kTrueAtom);
    EXPECT_TRUE(atomIsNull(get(format, "italic")));
    // An explicit false is kept as a value, unlike the null given for italic, which reads as
    // unspecified.
    EXPECT_EQ(get(format, "underline"), kFalseAtom);
    EXPECT_EQ(text(get(format, "url")), "http://a.example/");
    EXPECT_EQ(text(get(format, "target")), "_blank");
    EXPECT_EQ(text(get(format, "align")), "right");
    EXPECT_EQ(numberOf(get(format, "leading")), 4);
    auto* native = atomPointer<TextFormatObject>(format);
    EXPECT_EQ(native->record().player, player());

    // The eight nulls come before align, the ninth argument, so the constructor gets past them and
    // fails with the same error number as the align setter.
    EXPECT_EQ(raised([&] {
        newFormat({ kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom,
            kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, string("start") });
    }),
        2008);
}

} // namespace
} // namespace tvmplus::player_vm_test
