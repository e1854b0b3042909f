// text/classic/natives/tests/OtherTextClassesTest.cpp: the small classes of
// the text family seen from script: enumeration constants, value classes,
// the inert input-method and HTML-page classes, the text events' clones and
// the refused construction of StaticText.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "gen/platform/TextEvent.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerVMBinding.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/events/natives/TextEventObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/GlyphFont.h"
#include "text/classic/TextRenderSettings.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// These tests construct the text family's classes through the VM, read their properties back as
// script would, and compare values, error numbers and messages. Errors are caught by running the
// call inside raised, which yields the error number, or 0 for none, and leaves the text in
// lastMessage. Most tests need only the toplevel. The font and renderer tests also enter a code
// context frame and, where a movie's fonts or settings matter, tie a movie to the toplevel first,
// because those classes work on behalf of the calling movie. Such links are undone at the end of
// the test that makes them, or die with its locals.
class OtherTextClassesTest : public TextClassFixture {
protected:
    Atom staticOf(int32_t classNumber, const char* name) { return get(type(classNumber)->toAtom(), name); }
    Atom plainObject() { return make0(builtinlib::classes::Object); }
    // Constructs a class of the built-in library, which has its own numbering apart from the
    // platform classes. The argument count is 0 although the array has one element: the element is
    // the receiver, here the class itself, and is not counted.
    Atom make0(int32_t builtinClassNumber)
    {
        ClassClosure* cls = toplevel->builtinClass(builtinClassNumber);
        Atom argv[1] = { cls->toAtom() };
        return cls->construct(0, argv);
    }
};

TEST_F(OtherTextClassesTest, EnumerationConstants)
{
    // Each row names a class, a constant on it and the string expected. Most values are a lower or
    // camel case form of the name, but the IMEConversionMode constant equals its own name exactly.
    const struct {
        int32_t classNumber;
        const char* name;
        const char* value;
    } strings[] = {
        { classes::TextFormatAlign, "START", "start" },
        { classes::TextFormatAlign, "JUSTIFY", "justify" },
        { classes::TextFormatDisplay, "BLOCK", "block" },
        { classes::AntiAliasType, "ADVANCED", "advanced" },
        { classes::GridFitType, "SUBPIXEL", "subpixel" },
        { classes::TextColorType, "DARK_COLOR", "dark" },
        { classes::TextDisplayMode, "DEFAULT", "default" },
        { classes::TextFieldType, "DYNAMIC", "dynamic" },
        { classes::TextFieldAutoSize, "CENTER", "center" },
        { classes::TextInteractionMode, "SELECTION", "selection" },
        { classes::FontStyle, "BOLD_ITALIC", "boldItalic" },
        { classes::FontType, "EMBEDDED_CFF", "embeddedCFF" },
        { classes::IMEConversionMode, "JAPANESE_KATAKANA_HALF", "JAPANESE_KATAKANA_HALF" },
        { classes::IMEEvent, "IME_START_COMPOSITION", "imeStartComposition" },
        { classes::HTMLUncaughtScriptExceptionEvent, "UNCAUGHT_SCRIPT_EXCEPTION", "uncaughtScriptException" },
    };
    for (const auto& c : strings)
        EXPECT_EQ(text(staticOf(c.classNumber, c.name)), c.value) << c.name;
    // These two constants are numbers, so they are checked apart from the string table.
    EXPECT_EQ(numberOf(staticOf(classes::HTMLQMVCapability, "ERROR_INSTALLED_PLAYER_TOO_OLD")), 3222);
    EXPECT_EQ(numberOf(staticOf(classes::HTMLPDFCapability, "ERROR_CANNOT_LOAD_READER")), 3204);
}

TEST_F(OtherTextClassesTest, ValueClassesHoldTheirArguments)
{
    // The six arguments are all different, so two swapped slots would show: names[3] is "ascent"
    // and must read 4.
    const Atom metrics = make(
        classes::TextLineMetrics, { number(1), number(2), number(3), number(4), number(5), number(6) });
    const char* names[] = { "x", "width", "height", "ascent", "descent", "leading" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(numberOf(get(metrics, names[i])), i + 1) << names[i];

    // The outside cutoff is negative and must keep its sign. Both 0.5 and -0.5 are exact in
    // binary, so plain equality is enough.
    const Atom settings = make(classes::CSMSettings, { number(12), number(0.5), number(-0.5) });
    EXPECT_EQ(numberOf(get(settings, "insideCutoff")), 0.5);
    EXPECT_EQ(numberOf(get(settings, "outsideCutoff")), -0.5);
    // All three are required: two fail in the VM's argument check.
    EXPECT_EQ(raised([&] { make(classes::CSMSettings, { number(12), number(0.5) }); }), 1063);

    // Made without arguments, so these are the constructor's defaults: no width yet, scroll bars
    // shown, not full screen.
    const Atom options = make(classes::HTMLWindowCreateOptions);
    EXPECT_TRUE(std::isnan(numberOf(get(options, "width"))));
    EXPECT_EQ(get(options, "scrollBarsVisible"), kTrueAtom);
    EXPECT_EQ(get(options, "fullscreen"), kFalseAtom);

    const Atom item = make(classes::HTMLHistoryItem, { string("u"), string("o"), kTrueAtom, string("t") });
    EXPECT_EQ(text(get(item, "originalUrl")), "o");
    EXPECT_EQ(get(item, "isPost"), kTrueAtom);
    EXPECT_EQ(text(get(item, "title")), "t");
}

TEST_F(OtherTextClassesTest, TheInputMethodAndHtmlPagesAreInert)
{
    // The pattern here is to write a property and read it back: the write raises no error and the
    // value read is the same as if nothing had been written.
    EXPECT_EQ(staticOf(classes::IME, "isSupported"), kFalseAtom);
    set(type(classes::IME)->toAtom(), "enabled", kTrueAtom);
    EXPECT_EQ(staticOf(classes::IME, "enabled"), kFalseAtom);
    set(type(classes::IME)->toAtom(), "conversionMode", string("KOREAN"));
    EXPECT_TRUE(atomIsNull(staticOf(classes::IME, "conversionMode")));

    EXPECT_EQ(staticOf(classes::HTMLLoader, "isSupported"), kFalseAtom);
    EXPECT_EQ(numberOf(staticOf(classes::HTMLLoader, "qmvCapability")), 3221);
    EXPECT_EQ(numberOf(staticOf(classes::HTMLLoader, "pdfCapability")), 3201);
    const Atom loader = make(classes::HTMLLoader);
    set(loader, "width", number(100));
    // The 100 written above is dropped, so the width still reads 0.
    EXPECT_EQ(numberOf(get(loader, "width")), 0);
    set(loader, "userAgent", string("agent"));
    EXPECT_TRUE(atomIsNull(get(loader, "userAgent")));
    EXPECT_EQ(get(loader, "loaded"), kFalseAtom);
    // There is no result to compare; the call only has to return without an error.
    call(loader, "reload");

    const Atom host = make(classes::HTMLHost, { kFalseAtom });
    EXPECT_TRUE(atomIsNull(get(host, "windowRect")));
    // With no window to make, the host answers null instead of raising an error.
    EXPECT_TRUE(atomIsNull(call(host, "createWindow", { kNullObjectAtom })));
}

TEST_F(OtherTextClassesTest, TextEventClonesKeepTheirValues)
{
    Atom event = kNullObjectAtom;
    // The object is made inside raised so that a script error fails the test with its message.
    ASSERT_EQ(raised([&] {
        event = make(classes::TextEvent, { string("link"), kTrueAtom, kFalseAtom, string("event:go") });
    }),
        0)
        << lastMessage;
    // The record is attached from C++ because it is not among the constructor's arguments. The 42
    // is a marker that can reach the copy only if clone carries the record over.
    TextEventObject::NativeData data;
    data.payload[0] = 42;
    atomPointer<TextEventObject>(event)->setNativeData(data);
    Atom copy = kNullObjectAtom;
    ASSERT_EQ(raised([&] { copy = call(event, "clone"); }), 0) << lastMessage;
    EXPECT_EQ(text(get(copy, "text")), "event:go");
    EXPECT_EQ(get(copy, "bubbles"), kTrueAtom);
    const TextEventObject::NativeData* copied = atomPointer<TextEventObject>(copy)->nativeData();
    ASSERT_NE(copied, nullptr) << "the clone carries the text input's record";
    EXPECT_EQ(copied->payload[0], 42);

    // No class of the library implements IIMEClient, so the client given
    // here is null; the other four values travel as TextEvent's do.
    const Atom ime
        = make(classes::IMEEvent, { string("imeComposition"), kFalseAtom, kTrueAtom, string("k") });
    // The client is null in the original, so the copy must accept null as well.
    Atom imeCopy = kNullObjectAtom;
    ASSERT_EQ(raised([&] { imeCopy = call(ime, "clone"); }), 0) << lastMessage;
    EXPECT_TRUE(atomIsNull(get(imeCopy, "imeClient")));
    EXPECT_EQ(text(get(imeCopy, "type")), "imeComposition");
    EXPECT_EQ(text(get(imeCopy, "text")), "k");
    EXPECT_EQ(get(imeCopy, "cancelable"), kTrueAtom);
    // The fifth argument is a plain object, which does not implement the client interface. The
    // error number is ignored here; the message left in lastMessage is checked instead.
    raised([&] {
        make(classes::IMEEvent, { string("x"), kFalseAtom, kFalseAtom, string(""), plainObject() });
    });
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the message begins with this text.
    EXPECT_EQ(lastMessage.rfind("Type Coercion failed", 0), 0u) << "a client must implement IIMEClient";
    EXPECT_EQ(text(call(ime, "toString")).rfind("[IMEEvent type=\"imeComposition\"", 0), 0u)
        << text(call(ime, "toString"));
}

TEST_F(OtherTextClassesTest, AnUncaughtPageExceptionCopiesItsStackTraceOnce)
{
    // A plain object with a stackTrace array plays the part of the value a page threw.
    const Atom exception = plainObject();
    const Atom trace = array({ string("a"), string("b") });
    set(exception, "stackTrace", trace);
    const Atom event = make(classes::HTMLUncaughtScriptExceptionEvent, { exception });
    EXPECT_EQ(get(event, "cancelable"), kTrueAtom);
    // The first read makes the copy. The next checks compare object identity and then content: a
    // different array from the original, with the same "b" at index 1.
    const Atom first = get(event, "stackTrace");
    ASSERT_TRUE(atomIsObject(first));
    EXPECT_NE(first, trace) << "a copy";
    EXPECT_EQ(text(get(first, "1")), "b");
    EXPECT_EQ(get(event, "stackTrace"), first) << "later reads give the same copy";
    set(event, "stackTrace", kNullObjectAtom);
    // A null that was assigned stays null. The getter does not go back to the exception and copy
    // its trace again, although the exception still has one.
    EXPECT_TRUE(atomIsNull(get(event, "stackTrace")));

    // A number has no stackTrace property, so the event reads null rather than failing, and the
    // clone still carries the 3.
    const Atom plain = make(classes::HTMLUncaughtScriptExceptionEvent, { number(3) });
    EXPECT_TRUE(atomIsNull(get(plain, "stackTrace")));
    EXPECT_EQ(numberOf(get(call(plain, "clone"), "exceptionValue")), 3);
}

// A font of no definition knows nothing and has no glyphs; the device's
// fonts come only when asked for, each a regular device font; a class
// without a font definition cannot be registered.
TEST_F(OtherTextClassesTest, AFontWithoutDefinitionKnowsNothingAndDeviceFontsComeWhenAsked)
{
    // The font calls below work for the calling movie, so they need a code context to be called
    // from.
    CodeContextFrameGuard asMovie(core(), toplevel->codeContext());
    Atom font = kNullObjectAtom;
    ASSERT_EQ(raised([&] { font = make(classes::Font); }), 0) << lastMessage;
    EXPECT_TRUE(atomIsNull(get(font, "fontName")));
    EXPECT_TRUE(atomIsNull(get(font, "fontType")));
    // Starts as true, so that the false expected below can only have come from the call.
    Atom glyphs = kTrueAtom;
    EXPECT_EQ(raised([&] { glyphs = call(font, "hasGlyphs", { str("a")->toAtom() }); }), 0) << lastMessage;
    EXPECT_EQ(glyphs, kFalseAtom);
    EXPECT_EQ(raised([&] { call(font, "hasGlyphs", { kNullObjectAtom }); }), 2007);
    const Atom fontClass = type(classes::Font)->toAtom();
    Atom list = kNullObjectAtom;
    EXPECT_EQ(raised([&] { list = call(fontClass, "enumerateFonts", { kFalseAtom }); }), 0) << lastMessage;
    ASSERT_TRUE(atomIsObject(list));
    EXPECT_EQ(numberOf(get(list, "length")), 0);
    EXPECT_EQ(raised([&] { list = call(fontClass, "enumerateFonts", { kTrueAtom }); }), 0) << lastMessage;
    // The count depends on the machine and may be 0, in which case the loop checks nothing. That
    // is why the loop tests the style, type and order of the fonts and no particular name.
    const int32_t devices = int32_t(numberOf(get(list, "length")));
    // An empty string sorts before every other, so the first name always passes the order check.
    std::string previous;
    for (int32_t i = 0; i < devices; ++i) {
        const Atom device = toplevel->getPublicProperty(list, str(std::to_string(i).c_str()));
        EXPECT_EQ(text(get(device, "fontStyle")), "regular");
        EXPECT_EQ(text(get(device, "fontType")), "device");
        std::string name = text(get(device, "fontName"));
        // The cast matters for names outside ASCII: tolower is undefined for negative values,
        // which a plain char can hold.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_LE(previous, name) << "ordered by name, ignoring case";
        previous = name;
    }
    // Two refusals are told apart: a class with no font behind it is error 1508, a null argument
    // is 2007.
    EXPECT_EQ(raised([&] { call(fontClass, "registerFont", { fontClass }); }), 1508);
    EXPECT_EQ(lastMessage, "The value specified for argument font is invalid.");
    EXPECT_EQ(raised([&] { call(fontClass, "registerFont", { kNullObjectAtom }); }), 2007);
}

// An embedded font bound to the Font class: its instances read the
// definition's name, style and type, answer by its code table, register
// under "name style", and the movie's font lookup finds the registered
// class by name and nearest style.
TEST_F(OtherTextClassesTest, ARegisteredFontClassIsFoundByNameAndStyle)
{
    CodeContextFrameGuard asMovie(core(), toplevel->codeContext());
    ScriptPlayer movie(player());
    movie.setURL("app:/fonts.qmv");
    // Ties the movie to the toplevel, so that code called from the frame above counts as this
    // movie's.
    core()->setMovieToplevel(&movie, toplevel);
    // Two glyphs, 16-bit offsets; the offset table's third entry is the
    // code table's start (6), which holds the 8-bit codes 'A' and 'C'.
    static const uint8_t kGlyphData[] = { 6, 0, 6, 0, 6, 0, 'A', 'C' };
    static const uint8_t kName[] = { 4, 'T', 'i', 'l', 'e' };
    // A local object that the movie's symbol table will point to, which is why the test unbinds it
    // at the end.
    CharacterDefinition definition;
    definition.kind = CharacterDefinition::kFont;
    definition.movie = &movie;
    definition.tagCode = 48;
    definition.data = kGlyphData;
    definition.length = int32_t(sizeof kGlyphData);
    definition.font = std::make_shared<FontCharacterData>();
    definition.font->flags = FontCharacterData::kHasLayout | FontCharacterData::kBold;
    // Has to agree with the code table above, which holds two codes.
    definition.font->glyphCount = 2;
    definition.font->nameRecord = kName;
    // From here on, a new Font made by script reads its name, style and type from this definition.
    ASSERT_TRUE(core()->bindSymbolClass(&movie, &definition, str("vexa.text.Font")));

    const Atom font = make(classes::Font);
    EXPECT_EQ(text(get(font, "fontName")), "Tile");
    EXPECT_EQ(text(get(font, "fontStyle")), "bold");
    EXPECT_EQ(text(get(font, "fontType")), "embedded");
    // A string passes only if every character has a glyph. The empty string passes because nothing
    // is missing, and "AB" fails on the B alone. The last case is U+0141, whose low byte is 0x41,
    // the code of 'A': a lookup that cut characters down to 8 bits would wrongly find it.
    const struct {
        const char* text;
        bool has;
    } glyphCases[] = { { "", true }, { "A", true }, { "CA", true }, { "AB", false }, { "\u0141", false } };
    for (const auto& c : glyphCases) {
        // The text is decoded as UTF-8 because U+0141 takes two bytes; strlen counts those bytes,
        // not characters.
        String* probe = core()->internStringUTF8(
            reinterpret_cast<const uint8_t*>(c.text), int32_t(std::strlen(c.text)));
        EXPECT_EQ(call(font, "hasGlyphs", { probe->toAtom() }), c.has ? kTrueAtom : kFalseAtom) << c.text;
    }

    const Atom fontClass = type(classes::Font)->toAtom();
    ASSERT_EQ(raised([&] { call(fontClass, "registerFont", { fontClass }); }), 0) << lastMessage;
    ASSERT_EQ(raised([&] { call(fontClass, "registerFont", { fontClass }); }), 0) << lastMessage;
    EXPECT_EQ(toplevel->registeredFontCount(false), 1u) << "a second registration replaces the first";
    // The font is filed under its name and style joined by a space, not under the name of its
    // class.
    ASSERT_NE(toplevel->registeredFont(false, "Tile bold"), nullptr);
    const Atom listed = call(fontClass, "enumerateFonts", { kFalseAtom });
    EXPECT_EQ(numberOf(get(listed, "length")), 1);

    // The player's font lookup reaches fonts registered by script through this binding, so it has
    // to be in place before the searches below.
    player()->setVMBinding(std::make_unique<PlayerVMBinding>(core()));
    // Style 1 is the bold the font has, and 0 is regular. Asking for regular finds the bold font
    // only when other styles may be tried. The fourth row repeats the first after a miss, showing
    // that a failed search does not spoil a later one, and an unknown name stays unfound even when
    // other styles are allowed.
    const struct {
        const char* name;
        uint32_t style;
        bool tryOtherStyles;
        CharacterDefinition* found;
    } lookups[] = {
        { "Tile", 1, false, &definition },
        { "Tile", 0, true, &definition }, // regular, then bold
        { "Tile", 0, false, nullptr },
        { "Tile", 1, false, &definition },
        { "Other", 1, true, nullptr },
    };
    for (const auto& c : lookups)
        EXPECT_EQ(ScriptPlayer::findFont(&movie, c.name, c.style, false, c.tryOtherStyles), c.found)
            << c.name << " style " << c.style << " others " << c.tryOtherStyles;
    EXPECT_EQ(ScriptPlayer::findFont(&movie, "Tile", 1, true, true), nullptr) << "not a DefineFont4 font";
    // The binding goes first and the definition is unbound next, while both the movie and the
    // definition still exist.
    player()->setVMBinding(nullptr);
    core()->symbolClasses(&movie)->unbindCharacter(&definition);
}

TEST_F(OtherTextClassesTest, ScriptCannotMakeAStaticText)
{
    EXPECT_EQ(raised([&] { make(classes::StaticText); }), 2012);
    EXPECT_EQ(lastMessage, "StaticText class cannot be instantiated.");
}

TEST_F(OtherTextClassesTest, TextRendererTunesTheRootMoviesRenderer)
{
    const Atom renderer = type(classes::TextRenderer)->toAtom();
    // Reads a property of the renderer and converts it to a string through the core, whatever kind
    // of value it holds.
    auto word = [&](const char* name) { return textOf(core()->atomToString(get(renderer, name))); };
    EXPECT_EQ(word("antiAliasType"), "default");
    // Only "on" and "default" have values of their own. "advanced" is a valid word elsewhere in
    // the library but not here, so it is stored as 0 and reads back as "off".
    const struct {
        const char* given;
        const char* read;
    } words[] = { { "on", "on" }, { "advanced", "off" }, { "default", "default" }, { "off", "off" } };
    for (const auto& w : words) {
        set(renderer, "antiAliasType", string(w.given));
        EXPECT_EQ(word("antiAliasType"), w.read) << w.given;
    }
    EXPECT_EQ(raised([&] { set(renderer, "antiAliasType", kNullObjectAtom); }), 2007);
    // The message spells its parameter with a lower-case second "a", unlike the property name
    // antiAliasType, so the search has to use that spelling.
    EXPECT_NE(lastMessage.find("antialiasType"), std::string::npos) << lastMessage;

    // The level starts at 4. Writing 5 raises no error and leaves 4 in place, while 7 is accepted.
    EXPECT_EQ(numberOf(get(renderer, "maxLevel")), 4);
    set(renderer, "maxLevel", intToAtom(5));
    EXPECT_EQ(numberOf(get(renderer, "maxLevel")), 4) << "only 3, 4 and 7 are stored";
    set(renderer, "maxLevel", intToAtom(7));
    EXPECT_EQ(numberOf(get(renderer, "maxLevel")), 7);
    set(renderer, "displayMode", string("lcd"));
    EXPECT_EQ(word("displayMode"), "crt");

    // A font's table, set by the root movie's code: every element a
    // CSMSettings, else nothing changes.
    ScriptPlayer* movie = player()->rootMovie();
    // The table belongs to the root movie, so that movie is tied to the toplevel and the frame
    // below makes its code the caller.
    core()->setMovieToplevel(movie, toplevel);
    CodeContextFrameGuard asMovie(core(), toplevel->codeContext());
    // A reference to the movie's live table, so the lookups below see each change without fetching
    // it again.
    const CSMTable& table = movieTextSettings(*movie).table;
    const Atom settings = make(classes::CSMSettings, { number(12), number(0.75), number(-0.25) });
    EXPECT_EQ(raised([&] {
        // The first element is valid and the second is the number 1. The whole call must fail, so
        // even the valid element may not be stored.
        call(renderer, "setAdvancedAntiAliasingTable",
            { string("Tile"), string("bold"), string("light"), array({ settings, intToAtom(1) }) });
    }),
        2005);
    // Not even an empty entry is left behind for the font.
    EXPECT_EQ(table.find("Tile", CSMFontEntry::kBold), nullptr);
    ASSERT_EQ(raised([&] {
        call(renderer, "setAdvancedAntiAliasingTable",
            { string("Tile"), string("bold"), string("light"), array({ settings }) });
    }),
        0)
        << lastMessage;
    // Kept until the end of the test, where it also serves as the entry two fonts are made to
    // remember.
    const CSMFontEntry* bold = table.find("Tile", CSMFontEntry::kBold);
    ASSERT_NE(bold, nullptr);
    ASSERT_EQ(bold->records.size(), 1u);
    // The values 12, 0.75 and -0.25 are exact in float as well as in double, so narrowing them
    // loses nothing and equality holds.
    EXPECT_EQ(bold->records[0].fontSize, 12.0f);
    EXPECT_EQ(bold->records[0].insideCutoff, 0.75f);
    EXPECT_EQ(bold->records[0].colorType, CSMRecord::kLight);
    // "regular" and "dark" are style 0 and dark; an empty table empties it.
    EXPECT_EQ(raised([&] {
        call(renderer, "setAdvancedAntiAliasingTable",
            { string("Tile"), string("regular"), string("dark"), array({}) });
    }),
        0)
        << lastMessage;
    // An entry with no records differs from no entry: the lookup succeeds and its list is empty.
    ASSERT_NE(table.find("Tile", CSMFontEntry::kNormal), nullptr);
    EXPECT_TRUE(table.find("Tile", CSMFontEntry::kNormal)->records.empty());
    EXPECT_EQ(raised([&] {
        call(renderer, "setAdvancedAntiAliasingTable",
            { kNullObjectAtom, string("bold"), string("dark"), array({}) });
    }),
        2007);
    // The movie's font of that name and style forgets the entry it found,
    // so its next glyph finds the new one; another style keeps its own.
    const auto fontOf = [&](uint16_t id, uint32_t style) {
        // Builds a font character in the movie, enters it in the classic table as "Tile" (4
        // letters) in the given style, and returns its glyph font. The pointer stays valid because
        // the character holds the shared owner.
        CharacterDefinition* font = movie->createCharacter(id);
        font->kind = CharacterDefinition::kFont;
        font->font = std::make_shared<FontCharacterData>();
        font->font->glyphFont = std::make_shared<GlyphFont>();
        // Both fonts start out remembering the bold entry, the italic one too, so that a cleared
        // pointer shows which of them the call touched.
        font->font->glyphFont->settingsEntry = bold;
        movie->fontTables().classic[MovieFontTables::key(style, "Tile", 4)] = font;
        return font->font->glyphFont.get();
    };
    GlyphFont* boldTile = fontOf(40, CSMFontEntry::kBold);
    GlyphFont* italicTile = fontOf(41, CSMFontEntry::kItalic);
    ASSERT_EQ(raised([&] {
        call(renderer, "setAdvancedAntiAliasingTable",
            { string("Tile"), string("bold"), string("dark"), array({ settings }) });
    }),
        0)
        << lastMessage;
    // The call was for bold, so only the bold font loses its remembered entry. The italic font has
    // the same name, but its pointer is unchanged.
    EXPECT_EQ(boldTile->settingsEntry, nullptr);
    EXPECT_EQ(italicTile->settingsEntry, bold);
    // Undoes the link made earlier in this test, so the root movie no longer refers to the
    // toplevel.
    core()->setMovieToplevel(movie, nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
