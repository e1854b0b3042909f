// game/screens/tests/TextInputScreenTest.cpp: the native text entry over
// its overlay: each mode's settings, the quotes made plain, and Return
// closing at once on iOS and once after a delay elsewhere.
#include "game/screens/tests/ScreensFixture.h"
#include "platform/ios/text/CTDeviceTextContext.h"
#include "text/classic/natives/FontObject.h"

#include <string>
#include <vector>

namespace tvmplus::gametest {

namespace {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

// Each test opens a screen with open(), reads its native field through entry(), drives it by
// script calls and judges the closing by what reaches m_closed.
class TextInputScreenTest : public ScreensTest {
protected:
    TextInputScreenTest()
        : ScreensTest(GameStart::kOncePerSuite)
    {
    }
    // A text field whose appendText, as the close function, writes down
    // each text it is given.
    Atom m_closed = kNullAtom;
    // open() overwrites this without destroying the screen before, so a test that opens several
    // calls destroy between them.
    Atom m_screen = kNullAtom;
    // A new m_closed comes with each screen, so text from an earlier close cannot satisfy a later
    // check. appendText adds to what is there instead of replacing it, so a screen that closed
    // twice with "Bo" would leave "BoBo".
    void open(const char* text, bool multiline)
    {
        m_closed = construct(m_t, "vexa.text.TextField");
        m_screen = construct(m_t, "verodIred.screens.TextInputScreen",
            { module(), textAtom(m_t, text), method(m_t, m_closed, "appendText"),
                multiline ? kTrueAtom : kFalseAtom });
    }
    // Read afresh on each call, because the screen's slot changes: after destroy it is null.
    Atom entry() { return get(m_t, m_screen, "stageText"); }
    // The event goes straight to the native field, with 13, the code of Return, as both character
    // code and key code.
    void pressReturn()
    {
        call(m_t, entry(), "dispatchEvent",
            { construct(m_t, "vexa.events.KeyboardEvent",
                { textAtom(m_t, "keyUp"), kTrueAtom, kFalseAtom, number(m_t, 13), number(m_t, 13) }) });
    }
};

TEST_F(TextInputScreenTest, EachModeSetsItsLimitsAlignmentAndCapitals)
{
    EXPECT_EQ(inMovie([&] {
        set(m_t, module(), "upscaleAmount", number(m_t, 1.5));
        // One row per mode, so the limit, alignment and capitals that belong together are checked
        // together.
        const struct {
            bool multiline;
            double maxChars;
            const char *align, *capitals;
        } cases[] = { { false, 24, "left", "word" }, { true, 128, "center", "sentence" } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.multiline);
            open("Ada", c.multiline);
            EXPECT_EQ(num(entry(), "maxChars"), c.maxChars);
            EXPECT_EQ(txt(entry(), "textAlign"), c.align);
            EXPECT_EQ(txt(entry(), "autoCapitalize"), c.capitals);
            EXPECT_EQ(num(entry(), "fontSize"), 27);
            EXPECT_EQ(txt(entry(), "text"), "Ada");
            // A native text field shows only while it has a stage, so a null here would mean an
            // entry the player cannot see.
            EXPECT_FALSE(atomIsNullOrUndefined(get(m_t, entry(), "stage")));
            const std::string allowed = txt(entry(), "restrict");
            // One line checks both modes: the full stop must be in the multiline set and must be
            // missing from the single-line set.
            EXPECT_EQ(allowed.find('.') != std::string::npos, c.multiline);
            // The u with diaeresis is two bytes in UTF-8, so it is searched for as a string and
            // not as a char.
            EXPECT_NE(allowed.find("\u00FC"), std::string::npos);
            call(m_t, m_screen, "destroy");
            EXPECT_TRUE(atomIsNull(entry()));
        }
    }),
        "");
}

TEST_F(TextInputScreenTest, TypographicQuotesComeBackPlain)
{
    EXPECT_EQ(inMovie([&] {
        open("", false);
        // Single and double quotes, opening and closing, and a text without any, which must come
        // back unchanged.
        const struct {
            const char *in, *out;
        } cases[] = { { "Zumpa\u2019s \u201Cbest\u201D", "Zumpa's \"best\"" }, { "\u2018a\u2019", "'a'" },
            { "plain text", "plain text" } };
        for (const auto& c : cases)
            EXPECT_EQ(txt(call(m_t, m_screen, "replaceSmartQuotes", { textAtom(m_t, c.in) })), c.out) << c.in;
        // A tap on the overlay hands the field's text over, quotes made plain.
        set(m_t, entry(), "text", textAtom(m_t, "Bo\u2019s"));
        // The handler is called directly, with null in place of the tap event.
        call(m_t, m_screen, "clickScreen", { kNullAtom });
        EXPECT_EQ(txt(m_closed, "text"), "Bo's");
    }),
        "");
}

// On iOS Return closes at once; elsewhere after 500 ms, and three Returns
// close once.
TEST_F(TextInputScreenTest, ReturnClosesAtOnceOnIOSAndOnceAfterADelayElsewhere)
{
    EXPECT_EQ(inMovie([&] {
        set(m_t, module(), "isIOS", kTrueAtom);
        open("Ada", false);
        pressReturn();
        // No frame runs between the key and this check, so the closing must have happened inside
        // the key's own handler.
        EXPECT_EQ(txt(m_closed, "text"), "Ada");
        call(m_t, m_screen, "destroy");
        set(m_t, module(), "isIOS", kFalseAtom);
        open("Bo", false);
        for (int i = 0; i < 3; ++i)
            pressReturn();
        // Still inside the same movie call: three Returns have been sent and none may have closed
        // the screen yet.
        EXPECT_EQ(txt(m_closed, "text"), "");
    }),
        "");
    // The wait is limited to 120 frames, so a screen that never closes fails the test and does not
    // hang it.
    const int frames = runUntil([&] { return txt(m_closed, "text") != ""; }, 120);
    ASSERT_GT(frames, 0);
    // Further frames give a second or third close time to arrive; it would show as "BoBo" below.
    runFrames(60);
    EXPECT_EQ(inMovie([&] {
        EXPECT_EQ(txt(m_closed, "text"), "Bo");
        EXPECT_TRUE(atomIsNull(get(m_t, m_screen, "closeTimer")));
        call(m_t, m_screen, "destroy");
    }),
        "");
}

// The device's families decide the entry's: "ZumpaYo Regular" first, then
// "ZumpaYo", then "ZumpaYo-Regular", and "ZumpaYo Regular" when none is
// there.
TEST_F(TextInputScreenTest, TheFontIsTheFirstPreferredFamilyTheDeviceLists)
{
    // Static, so the lambda can read it without a capture; assigning to it changes what the lister
    // returns next.
    static std::vector<std::string> listed;
    FontClass::setDeviceFamilyLister([] { return listed; });
    // The second row lists "ZumpaYo" first and still expects "ZumpaYo Regular": the order of
    // preference decides, not the device's order.
    const struct {
        std::vector<std::string> families;
        const char* family;
    } cases[] = {
        { { "DejaVu Sans", "ZumpaYo" }, "ZumpaYo" },
        { { "ZumpaYo", "ZumpaYo Regular" }, "ZumpaYo Regular" },
        { { "ZumpaYo-Regular" }, "ZumpaYo-Regular" },
        { { "ZumpaYo-Regular", "ZumpaYo" }, "ZumpaYo" },
        { { "DejaVu Sans" }, "ZumpaYo Regular" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        // Set before open(), so the new entry finds this row's families.
        listed = c.families;
        EXPECT_EQ(inMovie([&] {
            open("", false);
            EXPECT_EQ(txt(entry(), "fontFamily"), c.family);
            call(m_t, m_screen, "destroy");
        }),
            "");
    }
    ::installPlatformTextRenderer();
}

// Each mode's set, by its length as the entry's restrict syntax spells it.
TEST_F(TextInputScreenTest, EachModeAdmitsItsCharacterSet)
{
    EXPECT_EQ(inMovie([&] {
        for (const bool multiline : { false, true }) {
            SCOPED_TRACE(multiline);
            open("", multiline);
            const std::string allowed = txt(entry(), "restrict");
            int characters = 0;
            // Counts every byte that does not continue a UTF-8 sequence (10xxxxxx), so a two-byte
            // letter counts once. A range is counted as written: "a-z" would be three.
            for (const char byte : allowed)
                characters += (uint8_t(byte) & 0xC0) != 0x80;
            EXPECT_EQ(characters, multiline ? 87 : 67);
            call(m_t, m_screen, "destroy");
        }
    }),
        "");
}

} // namespace

} // namespace tvmplus::gametest
