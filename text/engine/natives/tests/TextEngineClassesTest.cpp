// text/engine/natives/tests/TextEngineClassesTest.cpp: the text engine's
// value classes through the booted platform library, as script reaches
// them: formats and descriptions with their defaults, setter rules and
// locks (a content element's lock included), their font metrics and the
// font-compatibility queries, the justifiers and their engine form, and
// the constant classes.
#include "gen/platform/EastAsianJustifier.h"
#include "gen/platform/ElementFormat.h"
#include "gen/platform/FontDescription.h"
#include "gen/platform/PlatformBlock.h"
#include "gen/platform/SpaceJustifier.h"
#include "gen/platform/TextJustifier.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/display/natives/tests/RaisedError.h"
#include "player/movie/EngineFont.h"
#include "player/movie/tests/TimelineSupport.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/engine/TextLayoutContext.h"
#include "text/engine/natives/ElementFormatObject.h"
#include "text/engine/natives/FontDescriptionObject.h"
#include "text/engine/natives/FontResolution.h"
#include "text/engine/natives/TextJustifierObjects.h"
#include "text/fonts/BreakPolicy.h"
#include "text/fonts/FontFile.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace tvmplus::player_vm_test {
namespace {

using platformlib::ElementFormatDispatch;
using platformlib::FontDescriptionDispatch;
using platformlib::TextJustifierDispatch;
namespace classes = platformlib::classes;

// The setenv call runs while this file's globals are initialised, before a test body starts, and
// its last argument of 1 replaces a value already in the environment. The flag is true when the
// call returned 0; the tests that ask for named device fonts assert it first.
const bool kFontsConfigured = setenv("FONTCONFIG_FILE", VH_FONT_CONFIG, 1) == 0;

// A test reads and sets properties by name through toplevel, as script would, and drops to the
// native object only to see codes that script cannot read.
class TextEngineClassesTest : public RaisingFixture {
protected:
    // The base fixture is constructed before this member, so core() and toplevel are usable here.
    TextEngineClassesTest()
        : frame(core(), toplevel->codeContext())
    {
    }
    // This body runs before the frame member and the base fixture are torn down, so the layout
    // context is destroyed while both still exist. Destroying it per test keeps one test's context
    // from reaching the next.
    ~TextEngineClassesTest() override { TextLayoutContext::destroy(); }

    // Constructs an instance of a platform class by its number. An error raised by the constructor
    // leaves through this call, so tests of refused arguments wrap make in raised.
    Atom make(uint32_t classNumber, std::initializer_list<Atom> args = {})
    {
        ClassClosure* type = platformClass(int32_t(classNumber));
        // Slot 0 is the class itself and the arguments follow it, but the count given to construct
        // leaves slot 0 out: three arguments make a four-entry array and a count of 3.
        std::vector<Atom> argv { type->toAtom() };
        argv.insert(argv.end(), args.begin(), args.end());
        const Atom made = type->construct(int32_t(args.size()), argv.data());
        // The new object is handed to hold here, so tests need to do that themselves only for
        // objects they get from call.
        hold(atomPointer<ScriptObject>(made));
        return made;
    }
    Atom get(Atom object, const char* name) { return toplevel->getPublicProperty(object, str(name)); }
    void set(Atom object, const char* name, Atom value)
    {
        toplevel->setPublicProperty(object, str(name), value);
    }
    Atom num(double value) { return core()->doubleToAtom(value); }
    Atom s(const char* value) { return str(value)->toAtom(); }
    double number(Atom value) { return core()->atomToNumber(value); }
    // Turns a value into text for comparing. Null and undefined both read as "null", so a test
    // that must tell them apart compares the atom itself; an empty string still reads as "".
    static std::string shown(Atom value)
    {
        if (atomIsNullOrUndefined(value))
            return "null";
        return text(value);
    }
    // Calls a method by its dispatch id with no arguments. Unlike make it does not hold the
    // result, so several tests pass what it returns to hold.
    Atom call(Atom object, uint32_t dispatchId)
    {
        return callByDispatchId(toplevel, objectOf(object), dispatchId);
    }
    // The receiver is the class object rather than an instance, which is how the static queries
    // are reached.
    template <class... Args> Atom callStatic(uint32_t classNumber, uint32_t dispatchId, Args... args)
    {
        return callByDispatchId(toplevel, platformClass(int32_t(classNumber)), dispatchId, args...);
    }
    static ScriptObject* objectOf(Atom value) { return atomPointer<ScriptObject>(value); }
    // The id and message of what setting name to value raised.
    int32_t setRaises(Atom object, const char* name, Atom value, std::string* message = nullptr)
    {
        // The setter runs inside the lambda, so its error ends there and the test can go on to
        // check that the old value survived.
        return raised([&] { set(object, name, value); }, message);
    }

    // Declared in the derived class so that it is built after the base fixture and destroyed
    // before it.
    CodeContextFrameGuard frame;
};

// A new format's properties, and the locked description it made itself.
TEST_F(TextEngineClassesTest, ANewFormatHasTheDefaultsAndALockedSerifDescription)
{
    const Atom format = make(classes::ElementFormat);
    const Atom description = get(format, "fontDescription");
    // An assertion, not an expectation, because the reads that follow need an object.
    ASSERT_TRUE(atomIsObject(description));
    EXPECT_EQ(shown(get(description, "fontName")), "_serif");
    // The format locks the description it holds while staying unlocked itself, so the two flags
    // differ from the start.
    EXPECT_EQ(get(description, "locked"), kTrueAtom);
    EXPECT_EQ(get(format, "locked"), kFalseAtom);
    struct Case {
        const char* property;
        const char* text;
    } const strings[] = { { "textRotation", "auto" }, { "dominantBaseline", "roman" },
        { "alignmentBaseline", "useDominantBaseline" }, { "kerning", "on" }, { "locale", "en" },
        { "breakOpportunity", "auto" }, { "digitCase", "default" }, { "digitWidth", "default" },
        { "ligatureLevel", "common" }, { "typographicCase", "default" } };
    for (const Case& c : strings)
        EXPECT_EQ(shown(get(format, c.property)), c.text) << c.property;
    EXPECT_EQ(number(get(format, "fontSize")), 12);
    EXPECT_EQ(number(get(format, "alpha")), 1);
    EXPECT_EQ(number(get(format, "color")), 0);
    // These are read from the description, not the format, although they share the Case type
    // above.
    const Case descriptionDefaults[] = { { "fontWeight", "normal" }, { "fontPosture", "normal" },
        { "fontLookup", "device" }, { "renderingMode", "cff" }, { "cffHinting", "horizontalStem" } };
    for (const Case& c : descriptionDefaults)
        EXPECT_EQ(shown(get(description, c.property)), c.text) << c.property;
}

// Shows three treatments of a number: brought into range, stored as given, or refused with an
// error that leaves the old value.
TEST_F(TextEngineClassesTest, NumberSettersClampAndRefuseAsTheirRulesSay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* property;
        double value;
        // What the getter should return after the set. Alpha is held to 0 through 1, so 2 reads 1
        // and -0.5 reads 0. NaN becomes 0 for alpha, fontSize and both trackings, while a size of
        // 5000 and a tracking of -3 come back unchanged.
        double reads;
    } const cases[] = { { "alpha", 2, 1 }, { "alpha", -0.5, 0 }, { "alpha", nan, 0 }, { "alpha", 0.25, 0.25 },
        { "fontSize", nan, 0 }, { "fontSize", 5000, 5000 }, { "trackingLeft", nan, 0 },
        { "trackingRight", nan, 0 }, { "trackingRight", -3, -3 }, { "color", 0x123456, 0x123456 } };
    const Atom format = make(classes::ElementFormat);
    // The same format takes each case in turn, so a later row overwrites an earlier one for the
    // same property.
    for (const Case& c : cases) {
        set(format, c.property, num(c.value));
        EXPECT_EQ(number(get(format, c.property)), c.reads) << c.property << " " << c.value;
    }
    set(format, "baselineShift", num(nan));
    // baselineShift keeps NaN where the properties above turn it into 0. NaN is unequal to itself,
    // so it needs isnan and cannot be a row in the table.
    EXPECT_TRUE(std::isnan(number(get(format, "baselineShift"))));

    // A negative size is refused and leaves the old one, from the setter
    // and from the constructor alike.
    set(format, "fontSize", num(30));
    std::string message;
    EXPECT_EQ(setRaises(format, "fontSize", num(-1), &message), 2004);
    EXPECT_EQ(message, "Error #2004: One of the parameters is invalid.");
    // The size of 30 was set just before the refused -1, so reading 30 shows that the setter
    // checks before it stores.
    EXPECT_EQ(number(get(format, "fontSize")), 30);
    // The null first argument is accepted as a description, so the 2004 comes from the size.
    EXPECT_EQ(raised([&] { make(classes::ElementFormat, { kNullObjectAtom, num(-1) }); }), 2004);
}

// Covers both directions: an accepted name changes the native code behind the property, and a
// refused one raises and changes nothing.
TEST_F(TextEngineClassesTest, EnumeratedSettersTakeOnlyTheirNames)
{
    const Atom format = make(classes::ElementFormat);
    // The cast relies on the atom having come from make with the ElementFormat class number.
    auto* native = static_cast<ElementFormatObject*>(objectOf(format));
    set(format, "ligatureLevel", s("uncommon"));
    // The level is kept natively as a bit mask: "uncommon" sets the three lowest bits, 1 + 2 + 4 =
    // 7, while the getter still returns the name.
    EXPECT_EQ(native->ligatureMask(), 7);
    EXPECT_EQ(shown(get(format, "ligatureLevel")), "uncommon");
    // The constant is the literal, and the rotation code counts the other
    // way round.
    const Atom rotate90 = get(platformClass(classes::TextRotation)->toAtom(), "ROTATE_90");
    EXPECT_EQ(shown(rotate90), "rotate90");
    set(format, "textRotation", rotate90);
    EXPECT_EQ(native->textRotationCode(), 3);
    set(format, "alignmentBaseline", s("useDominantBaseline"));
    // alignmentBaseline accepts "useDominantBaseline" and codes it as 6. The first row of the
    // table below gives the same string to dominantBaseline, which refuses it.
    EXPECT_EQ(native->alignmentBaselineCode(), 6);

    // Null gives 2007 and an unknown name gives 2008, both naming the parameter; a negative tab
    // position gives 2004, whose message names none. Names are matched with their case, so "Title"
    // is refused.
    struct Case {
        Atom object;
        const char* property;
        Atom value;
        int32_t id;
        const char* message;
    } const cases[] = {
        { format, "dominantBaseline", s("useDominantBaseline"), 2008,
            "Error #2008: Parameter dominantBaseline must be one of the accepted values." },
        { format, "kerning", kNullObjectAtom, 2007, "Error #2007: Parameter kerning must be non-null." },
        { format, "locale", kNullObjectAtom, 2007, "Error #2007: Parameter locale must be non-null." },
        { format, "fontDescription", kNullObjectAtom, 2007,
            "Error #2007: Parameter fontDescription must be non-null." },
        { format, "typographicCase", s("Title"), 2008,
            "Error #2008: Parameter typographicCase must be one of the accepted values." },
        { make(classes::FontDescription), "fontLookup", s("embedded"), 2008,
            "Error #2008: Parameter fontLookup must be one of the accepted values." },
        { make(classes::FontDescription), "fontName", kNullObjectAtom, 2007,
            "Error #2007: Parameter fontName must be non-null." },
        { make(classes::TabStop), "alignment", s("left"), 2008,
            "Error #2008: Parameter alignment must be one of the accepted values." },
        { make(classes::TabStop), "alignment", kNullObjectAtom, 2007,
            "Error #2007: Parameter alignment must be non-null." },
        { make(classes::TabStop), "decimalAlignmentToken", kNullObjectAtom, 2007,
            "Error #2007: Parameter decimalAlignmentToken must be non-null." },
        { make(classes::TabStop), "position", num(-1), 2004,
            "Error #2004: One of the parameters is invalid." },
    };
    for (const Case& c : cases) {
        // Read before the attempt and compared as text, so one check serves string and number
        // properties and also the fontDescription object.
        const std::string before = shown(get(c.object, c.property));
        std::string message;
        EXPECT_EQ(setRaises(c.object, c.property, c.value, &message), c.id) << c.property;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(shown(get(c.object, c.property)), before) << c.property << " changed by a failed set";
    }
    EXPECT_EQ(shown(get(format, "dominantBaseline")), "roman");

    const Atom description = make(classes::FontDescription);
    set(description, "fontLookup", s("embeddedCFF"));
    // The native flag must follow the string, since font resolution chooses between device and
    // embedded fonts by this lookup setting.
    EXPECT_TRUE(static_cast<FontDescriptionObject*>(objectOf(description))->embeddedCFF());
}

// A tab stop's defaults, what its constructor passes through the setters,
// and the NaN position it keeps.
TEST_F(TextEngineClassesTest, TabStopsTakeTheirSettingsThroughTheSetters)
{
    const Atom plain = make(classes::TabStop);
    EXPECT_EQ(shown(get(plain, "alignment")), "start");
    EXPECT_EQ(number(get(plain, "position")), 0);
    // The default token is an empty string and not null, which shown would have printed as "null".
    EXPECT_EQ(shown(get(plain, "decimalAlignmentToken")), "");
    // The constructor takes alignment, position and token in that order.
    const Atom decimal = make(classes::TabStop, { s("decimal"), num(96), s(".") });
    EXPECT_EQ(shown(get(decimal, "alignment")), "decimal");
    EXPECT_EQ(number(get(decimal, "position")), 96);
    EXPECT_EQ(shown(get(decimal, "decimalAlignmentToken")), ".");
    set(decimal, "position", num(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(number(get(decimal, "position"))));
    // "center" is an accepted alignment, so the 2004 can come only from the position of -0.5.
    EXPECT_EQ(raised([&] { make(classes::TabStop, { s("center"), num(-0.5) }); }), 2004);
    // A bad alignment raises the same 2008 as the setter does.
    EXPECT_EQ(raised([&] { make(classes::TabStop, { s("middle") }); }), 2008);
}

// The lock a content element takes when a format is given to it.
TEST_F(TextEngineClassesTest, ALockedFormatRefusesEveryChangeAndItsCloneTakesThem)
{
    // A null description makes the format supply its own, which the clone checks further down read
    // as "_serif".
    const Atom format = make(classes::ElementFormat, { kNullObjectAtom, num(20) });
    auto* native = static_cast<ElementFormatObject*>(objectOf(format));
    // The lock is taken through the native object here, so no content element has to be built. The
    // second call must be harmless, because a format may be shared.
    native->lockInUse();
    native->lockInUse(); // a second element shares it
    EXPECT_EQ(get(format, "locked"), kTrueAtom);
    // Some values would be refused on an unlocked format too: a size of -1 with 2004, a null
    // kerning with 2007. Expecting 2184 for them shows that the lock is tested before the value.
    // Even setting locked to true is refused once the format is locked.
    struct Case {
        const char* property;
        Atom value;
    } const changes[] = { { "fontSize", num(-1) }, { "fontSize", num(30) }, { "alpha", num(0.5) },
        { "color", num(255) }, { "kerning", kNullObjectAtom }, { "textRotation", s("rotate90") },
        { "locale", s("fr") }, { "fontDescription", kNullObjectAtom }, { "baselineShift", num(2) },
        { "locked", kFalseAtom }, { "locked", kTrueAtom } };
    for (const Case& c : changes) {
        std::string message;
        EXPECT_EQ(setRaises(format, c.property, c.value, &message), 2184) << c.property;
        EXPECT_EQ(message,
            "Error #2184: The ElementFormat object is locked and cannot be "
            "modified.");
    }
    EXPECT_EQ(number(get(format, "fontSize")), 20);

    // Cloning is how a locked format is changed: the copy starts unlocked with the same settings.
    const Atom copy = call(format, ElementFormatDispatch::clone);
    hold(objectOf(copy));
    EXPECT_EQ(get(copy, "locked"), kFalseAtom);
    set(copy, "fontSize", num(30));
    EXPECT_EQ(number(get(copy, "fontSize")), 30);
    const Atom ownDescription = get(format, "fontDescription");
    const Atom copyDescription = get(copy, "fontDescription");
    // The clone has its own description object rather than sharing the original's, and that one is
    // locked because a format holds it.
    EXPECT_NE(copyDescription, ownDescription);
    EXPECT_EQ(get(copyDescription, "locked"), kTrueAtom);
    EXPECT_EQ(shown(get(copyDescription, "fontName")), "_serif");

    // A description is locked once a format has it; unlocking it is refused.
    std::string message;
    // The description reports its own error, 2185, distinct from the format's 2184.
    EXPECT_EQ(setRaises(ownDescription, "locked", kFalseAtom, &message), 2185);
    EXPECT_EQ(message,
        "Error #2185: The FontDescription object is locked and cannot be "
        "modified.");
    EXPECT_EQ(setRaises(ownDescription, "fontWeight", s("bold")), 2185);
    // A description that no format holds starts unlocked, and setting locked to false on it is
    // accepted.
    const Atom free = make(classes::FontDescription);
    set(free, "locked", kFalseAtom);
    EXPECT_EQ(get(free, "locked"), kFalseAtom);
    set(free, "fontName", s("A, B"));
    const Atom freeCopy = call(free, FontDescriptionDispatch::clone);
    EXPECT_EQ(shown(get(freeCopy, "fontName")), "A, B");
    // The copy is taken while the original is still unlocked.
    EXPECT_EQ(get(freeCopy, "locked"), kFalseAtom);
    set(free, "locked", kTrueAtom);
    // Setting locked to true from script has the same effect as being taken by a format: the next
    // change raises 2185.
    EXPECT_EQ(setRaises(free, "fontName", s("C")), 2185);
}

// The embedded and device queries take the same three arguments but differ on a null name, and the
// order of their checks decides which error is reported.
TEST_F(TextEngineClassesTest, FontCompatibilityChecksItsArguments)
{
    ASSERT_TRUE(kFontsConfigured);
    constexpr uint32_t kEmbedded = FontDescriptionDispatch::class_isFontCompatible;
    constexpr uint32_t kDevice = FontDescriptionDispatch::class_isDeviceFontCompatible;
    const Atom normal = s("normal");
    // For the embedded query a null name is simply a font that is not there, so it answers false.
    // The device query raises 2007 for the same null.
    EXPECT_EQ(callStatic(classes::FontDescription, kEmbedded, kNullObjectAtom, normal, normal), kFalseAtom);
    // An empty name also answers false, and does so before the weight is looked at; otherwise
    // "heavy" would raise 2008 as it does in the table.
    EXPECT_EQ(callStatic(classes::FontDescription, kEmbedded, s(""), s("heavy"), normal), kFalseAtom);
    // In the second row both style arguments are bad, and the 2007 for the null posture wins over
    // the 2008 for "heavy", so a null posture is found before the weight's name is checked.
    struct Case {
        uint32_t query;
        Atom name;
        Atom weight;
        Atom posture;
        int32_t id;
        const char* message;
    } const cases[] = {
        { kEmbedded, s("Plain"), s("heavy"), normal, 2008,
            "Error #2008: Parameter fontWeight must be one of the accepted values." },
        { kEmbedded, s("Plain"), s("heavy"), kNullObjectAtom, 2007,
            "Error #2007: Parameter fontPosture must be non-null." },
        { kDevice, kNullObjectAtom, normal, normal, 2007,
            "Error #2007: Parameter fontName must be non-null." },
        { kDevice, s("DejaVu Sans"), normal, s("oblique"), 2008,
            "Error #2008: Parameter fontPosture must be one of the accepted values." },
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(raised([&] { callStatic(classes::FontDescription, c.query, c.name, c.weight, c.posture); },
                      &message),
            c.id);
        EXPECT_EQ(message, c.message);
    }
    // No movie embeds anything here.
    EXPECT_EQ(callStatic(classes::FontDescription, kEmbedded, s("DejaVu Sans"), normal, normal), kFalseAtom);
    // The device's fonts, whatever the style asked.
    EXPECT_EQ(callStatic(classes::FontDescription, kDevice, s("DejaVu Sans"), normal, normal), kTrueAtom);
    EXPECT_EQ(
        callStatic(classes::FontDescription, kDevice, s("DejaVu Sans"), s("bold"), s("italic")), kTrueAtom);
    // A family that is not installed answers false here, although resolving a description with
    // that name still ends in a fallback font.
    EXPECT_EQ(callStatic(classes::FontDescription, kDevice, s("No Such Family"), normal, normal), kFalseAtom);
}

// A movie's DefineFont4 fonts: one with a font file the engine opens, in
// bold, and one without.
TEST_F(TextEngineClassesTest, EmbeddedCompactFontsAreCompatibleWhenTheEngineOpensThem)
{
    qmvwriter::TagStream tags;
    qmvwriter::FontFileDefinition opened;
    opened.id = 1;
    opened.name = "Embedded";
    opened.bold = true;
    // The built-in font's bytes serve as the embedded file, so the engine can open it without a
    // font file on disk.
    opened.fontFile.assign(
        fontengine::fontBuiltInData(), fontengine::fontBuiltInData() + fontengine::fontBuiltInLength());
    qmvwriter::appendDefineFont4(tags, opened);
    // fontFile is left unset, so the definition has a name but nothing for the engine to open.
    qmvwriter::FontFileDefinition empty;
    empty.id = 2;
    empty.name = "Empty";
    qmvwriter::appendDefineFont4(tags, empty);
    tags.showFrame();
    // The root movie's own fonts.
    ScriptPlayer* root = player()->rootMovie();
    // The loader is set before the bytes arrive.
    root->setLoader(&timelinetest::quietLoader());
    const timelinetest::Bytes bytes = timelinetest::movieBytes(tags, 10);
    root->streamReceived(bytes.data(), int32_t(bytes.size()), false);
    // Checks that the stream was parsed and the font registered under its name; without that the
    // false answers below would prove nothing.
    ASSERT_NE(ScriptPlayer::findFont(root, "Embedded", 1, true, false), nullptr);

    constexpr uint32_t kEmbedded = FontDescriptionDispatch::class_isFontCompatible;
    // Style is not compared: "Embedded" is defined as bold, yet it answers true for normal weight
    // with italic posture. "Empty" is defined but cannot be opened, and "Other" is not defined at
    // all.
    struct Case {
        const char* name;
        const char* weight;
        const char* posture;
        bool compatible;
    } const cases[] = { { "Embedded", "bold", "normal", true }, { "Embedded", "normal", "italic", true },
        { "Empty", "normal", "normal", false }, { "Other", "normal", "normal", false } };
    for (const Case& c : cases)
        EXPECT_EQ(callStatic(classes::FontDescription, kEmbedded, s(c.name), s(c.weight), s(c.posture)),
            c.compatible ? kTrueAtom : kFalseAtom)
            << c.name << " " << c.weight << " " << c.posture;

    // The embedded lookup passes over the font it cannot open to the one
    // it can; the device lookup knows neither and falls back.
    const Atom description = make(classes::FontDescription, { s("Empty, Embedded"), s("bold") });
    auto* native = static_cast<FontDescriptionObject*>(objectOf(description));
    // The lookup is still the default "device" at this point, so the embedded fonts are not
    // considered and the context's default font is returned.
    EXPECT_EQ(
        resolveFontDescription(toplevel, native), TextLayoutContext::get(toplevel)->defaultFont(toplevel));
    set(description, "fontLookup", s("embeddedCFF"));
    // Character 1 is the id given to the font that has a file. Comparing pointers works because
    // opening it again yields the same instance.
    fontengine::FontInstance* embedded = openFont(root->character(1));
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(resolveFontDescription(toplevel, native), embedded);
    // The lookup has to be set before this line. The new format locks the description, and a later
    // change to it would raise 2185.
    const Atom metrics
        = call(make(classes::ElementFormat, { description }), ElementFormatDispatch::getFontMetrics);
    EXPECT_GT(number(get(get(metrics, "emBox"), "height")), 0);
}

// Two formats differ only in size, 20 against 40, so a value in pixels must double and a ratio
// must stay the same.
TEST_F(TextEngineClassesTest, FontMetricsScaleTheirPixelsWithTheSize)
{
    ASSERT_TRUE(kFontsConfigured);
    // The name list is tried in order: the blank entry and the unknown family are passed over and
    // the third name is used. Both formats share this description, so one already locked can still
    // be given to another format.
    const Atom description = make(classes::FontDescription, { s(" , No Such Family, DejaVu Sans") });
    const Atom small = make(classes::ElementFormat, { description, num(20) });
    const Atom large = make(classes::ElementFormat, { description, num(40) });
    const Atom a = call(small, ElementFormatDispatch::getFontMetrics);
    hold(objectOf(a));
    const Atom b = call(large, ElementFormatDispatch::getFontMetrics);
    hold(objectOf(b));
    EXPECT_GT(number(get(a, "subscriptScale")), 0);
    // Scales and offsets for subscript and superscript are proportions of the size, so they are
    // equal in both formats.
    EXPECT_EQ(number(get(a, "subscriptScale")), number(get(b, "subscriptScale")));
    EXPECT_EQ(number(get(a, "superscriptOffset")), number(get(b, "superscriptOffset")));
    EXPECT_DOUBLE_EQ(number(get(a, "underlineThickness")) * 2, number(get(b, "underlineThickness")));
    const Atom boxA = get(a, "emBox");
    const Atom boxB = get(b, "emBox");
    EXPECT_GT(number(get(boxA, "width")), 0);
    EXPECT_DOUBLE_EQ(number(get(boxA, "width")) * 2, number(get(boxB, "width")));
    // The y axis points down from the baseline, so the top edge has a negative y.
    EXPECT_LT(number(get(boxA, "y")), 0) << "the box's top is above the baseline";

    // A name nothing has: the built-in fallback font still answers.
    const Atom unknown
        = make(classes::ElementFormat, { make(classes::FontDescription, { s("No Such Family") }) });
    const Atom fallback = call(unknown, ElementFormatDispatch::getFontMetrics);
    EXPECT_GT(number(get(get(fallback, "emBox"), "height")), 0);
}

// The choice depends on the language at the front of the locale, compared with its case: "ja-JP",
// "zh" and "ko_KR" get the East Asian kind, while "JA" and "jA" get the space kind. Either "-" or
// "_" may follow the language.
TEST_F(TextEngineClassesTest, JustifiersAreChosenByTheLanguageOfTheLocale)
{
    constexpr uint32_t kForLocale = TextJustifierDispatch::class_getJustifierForLocale;
    struct Case {
        const char* locale;
        bool eastAsian;
        const char* lineJustification;
    } const cases[] = { { "ja-JP", true, "allButLast" }, { "zh", true, "allButLast" },
        { "ko_KR", true, "allButLast" }, { "JA", false, "unjustified" }, { "en-US", false, "unjustified" },
        { "jA", false, "unjustified" } };
    for (const Case& c : cases) {
        const Atom justifier = callStatic(classes::TextJustifier, kForLocale, s(c.locale));
        ScriptObject* object = objectOf(justifier);
        EXPECT_EQ(dynamic_cast<EastAsianJustifierObject*>(object) != nullptr, c.eastAsian) << c.locale;
        // Testing for both types shows that the result is exactly one of them, not merely an
        // object that failed the first cast.
        EXPECT_EQ(dynamic_cast<SpaceJustifierObject*>(object) != nullptr, !c.eastAsian) << c.locale;
        // The locale is kept as it was given, including region and separator.
        EXPECT_EQ(shown(get(justifier, "locale")), c.locale);
        EXPECT_EQ(shown(get(justifier, "lineJustification")), c.lineJustification) << c.locale;
    }
    const Atom japanese = callStatic(classes::TextJustifier, kForLocale, s("ja"));
    EXPECT_EQ(shown(get(japanese, "justificationStyle")), "pushInKinsoku");
    // A locale shorter than two characters is refused with 2004, and here null and undefined get
    // that same error. The SpaceJustifier constructor below differs: it raises 2007 for null.
    for (Atom bad : { s("e"), s(""), kNullObjectAtom, kUndefinedAtom })
        EXPECT_EQ(raised([&] { callStatic(classes::TextJustifier, kForLocale, bad); }), 2004) << shown(bad);

    std::string message;
    // Both arguments are valid, so the 2012 comes from the class itself; justifiers are made
    // through the subclasses or the locale query.
    EXPECT_EQ(raised([&] { make(classes::TextJustifier, { s("en"), s("unjustified") }); }, &message), 2012);
    EXPECT_EQ(message, "Error #2012: TextJustifier class cannot be instantiated.");
    EXPECT_EQ(raised([&] { make(classes::SpaceJustifier, { s("x") }); }), 2004);
    EXPECT_EQ(raised([&] { make(classes::SpaceJustifier, { kNullObjectAtom }); }, &message), 2007);
    EXPECT_EQ(message, "Error #2007: Parameter locale must be non-null.");
    EXPECT_EQ(raised([&] { make(classes::SpaceJustifier, { s("en"), s("justified") }); }, &message), 2008);
    EXPECT_EQ(message, "Error #2008: Parameter lineJustification must be one of the accepted values.");
    // The first two arguments are valid, which leaves the null style as the cause of the 2007.
    EXPECT_EQ(raised(
                  [&] {
                      make(classes::EastAsianJustifier, { s("ja"), s("allButLast"), kNullObjectAtom });
                  },
                  &message),
        2007);
    EXPECT_EQ(message, "Error #2007: Parameter justificationStyle must be non-null.");
}

// The three spacings must keep minimum <= optimum <= maximum, with the minimum not negative. Each
// setter checks its value against its neighbours' current values.
TEST_F(TextEngineClassesTest, SpacingsStayOrderedAndClonesKeepThem)
{
    const Atom justifier = make(classes::SpaceJustifier);
    EXPECT_EQ(number(get(justifier, "minimumSpacing")), 0.5);
    EXPECT_EQ(number(get(justifier, "optimumSpacing")), 1.0);
    EXPECT_EQ(number(get(justifier, "maximumSpacing")), 1.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starting from 0.5, 1.0 and 1.5, a minimum of 1.2 passes the optimum, an optimum of 0.4 or
    // 1.6 leaves its bounds, and a maximum of 0.9 falls under the optimum. NaN is refused as well.
    // The same rule fixes the order of the sets after the loop: an optimum of 2 would be refused
    // while the maximum is still 1.5.
    struct Case {
        const char* property;
        double value;
    } const refused[] = { { "minimumSpacing", 1.2 }, { "minimumSpacing", -0.1 }, { "optimumSpacing", 0.4 },
        { "optimumSpacing", 1.6 }, { "maximumSpacing", 0.9 }, { "minimumSpacing", nan },
        { "optimumSpacing", nan }, { "maximumSpacing", nan } };
    for (const Case& c : refused) {
        const double before = number(get(justifier, c.property));
        EXPECT_EQ(setRaises(justifier, c.property, num(c.value)), 2004) << c.property << " " << c.value;
        EXPECT_EQ(number(get(justifier, c.property)), before) << c.property;
    }
    // Widened from the top down.
    set(justifier, "maximumSpacing", num(3));
    set(justifier, "optimumSpacing", num(2));
    set(justifier, "minimumSpacing", num(1.2));
    set(justifier, "letterSpacing", kTrueAtom);
    set(justifier, "lineJustification", s("allIncludingLast"));

    // The dispatch id belongs to the base TextJustifier, so the call must reach the subclass's own
    // clone for its extra settings to be copied.
    const Atom copy = call(justifier, TextJustifierDispatch::clone);
    hold(objectOf(copy));
    EXPECT_NE(copy, justifier);
    const char* const kept[] = { "minimumSpacing", "optimumSpacing", "maximumSpacing" };
    for (const char* property : kept)
        EXPECT_EQ(number(get(copy, property)), number(get(justifier, property))) << property;
    // Properties beyond the spacings were set away from their defaults first, so a clone that
    // merely made a fresh object would fail here.
    EXPECT_EQ(get(copy, "letterSpacing"), kTrueAtom);
    EXPECT_EQ(shown(get(copy, "lineJustification")), "allIncludingLast");

    const Atom eastAsian
        = make(classes::EastAsianJustifier, { s("ja-JP"), s("allButLast"), s("pushOutOnly") });
    set(eastAsian, "composeTrailingIdeographicSpaces", kTrueAtom);
    // The same base id is used on the other subclass, whose style and ideographic space setting
    // must survive too.
    const Atom eastAsianCopy = call(eastAsian, TextJustifierDispatch::clone);
    EXPECT_EQ(get(eastAsianCopy, "composeTrailingIdeographicSpaces"), kTrueAtom);
    EXPECT_EQ(shown(get(eastAsianCopy, "justificationStyle")), "pushOutOnly");
    EXPECT_EQ(shown(get(eastAsianCopy, "locale")), "ja-JP");
}

// The engine's policy object is built at the first request and then reused, so settings have to be
// in place before that request.
TEST_F(TextEngineClassesTest, TheEngineFormIsMadeOnceFromTheSettings)
{
    const Atom justifier = make(classes::SpaceJustifier, { s("en"), s("allButLast") });
    set(justifier, "maximumSpacing", num(3));
    auto* native = static_cast<SpaceJustifierObject*>(objectOf(justifier));
    fontengine::BreakPolicy* policy = native->engineJustifier();
    ASSERT_NE(policy, nullptr);
    const fontengine::SpacingRule* word = policy->ruleForClass(policy, fontengine::SpaceClassSpace);
    ASSERT_NE(word, nullptr);
    // Spacings become integers with 2048 standing for 1.0: the default 0.5 gives 1024, the default
    // 1.0 gives 2048, and the maximum of 3 set above gives 6144.
    EXPECT_EQ(word->minimum, 1024);
    EXPECT_EQ(word->optimum, 2048);
    EXPECT_EQ(word->maximum, 6144);
    // The engine's code for "allButLast" is 1.
    EXPECT_EQ(fontengine::policyLineJustification(policy), 1);
    // Later settings do not reach a form already made.
    set(justifier, "lineJustification", s("unjustified"));
    // The same pointer comes back, and the policy still reports the code for "allButLast" although
    // the property now says "unjustified".
    EXPECT_EQ(native->engineJustifier(), policy);
    EXPECT_EQ(fontengine::policyLineJustification(policy), 1);

    const Atom eastAsian = make(classes::EastAsianJustifier);
    fontengine::BreakPolicy* eastAsianPolicy
        = static_cast<EastAsianJustifierObject*>(objectOf(eastAsian))->engineJustifier();
    ASSERT_NE(eastAsianPolicy, nullptr);
    // The flag marks a policy made from the East Asian subclass, here with its default arguments.
    EXPECT_EQ(eastAsianPolicy->eastAsian, 1);
}

// Samples one constant from each class, so a misspelt value or a constant placed on the wrong
// class shows up by name.
TEST_F(TextEngineClassesTest, ConstantClassesNameTheAcceptedStrings)
{
    struct Case {
        uint32_t classNumber;
        const char* constant;
        const char* value;
    } const cases[] = { { classes::BreakOpportunity, "ALL", "all" },
        { classes::CFFHinting, "HORIZONTAL_STEM", "horizontalStem" },
        { classes::DigitCase, "OLD_STYLE", "oldStyle" }, { classes::DigitWidth, "TABULAR", "tabular" },
        { classes::FontLookup, "EMBEDDED_CFF", "embeddedCFF" }, { classes::FontPosture, "ITALIC", "italic" },
        { classes::FontWeight, "BOLD", "bold" },
        { classes::JustificationStyle, "PRIORITIZE_LEAST_ADJUSTMENT", "prioritizeLeastAdjustment" },
        { classes::Kerning, "AUTO", "auto" }, { classes::LigatureLevel, "EXOTIC", "exotic" },
        { classes::LineJustification, "ALL_BUT_MANDATORY_BREAK", "allButMandatoryBreak" },
        { classes::RenderingMode, "CFF", "cff" }, { classes::TabAlignment, "DECIMAL", "decimal" },
        { classes::TextBaseline, "USE_DOMINANT_BASELINE", "useDominantBaseline" },
        { classes::TextLineCreationResult, "INSUFFICIENT_WIDTH", "insufficientWidth" },
        { classes::TextLineValidity, "POSSIBLY_INVALID", "possiblyInvalid" },
        { classes::TextRotation, "ROTATE_270", "rotate270" },
        { classes::TypographicCase, "CAPS_AND_SMALL_CAPS", "capsAndSmallCaps" } };
    for (const Case& c : cases) {
        ClassClosure* type = platformClass(int32_t(c.classNumber));
        EXPECT_EQ(shown(get(type->toAtom(), c.constant)), c.value) << c.constant;
        // An instance carries none of them.
        const Atom instance = make(c.classNumber);
        // Reading a constant through an instance must raise. The test accepts any error id and
        // rejects just 0, which means that nothing was raised.
        EXPECT_NE(raised([&] { get(instance, c.constant); }), 0) << c.constant;
    }
    // A missing name on the class itself reads as undefined instead of raising. The atom is
    // compared directly because shown would print null and undefined alike. This agrees with the
    // fontLookup setter, which refuses "embedded".
    EXPECT_EQ(get(platformClass(classes::FontLookup)->toAtom(), "EMBEDDED"), kUndefinedAtom);
}

} // namespace
} // namespace tvmplus::player_vm_test
