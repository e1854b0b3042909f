// text/classic/natives/tests/FontEnumerationTest.cpp: Font.enumerateFonts
// lists the calling movie's embedded fonts and, depth first, those of the
// movies registered with it (its loaded child movies), while they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/natives/FontObject.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// A DefineFont2 font with layout named by nameRecord (length byte, name),
// entered in movie's classic table as regular.
std::unique_ptr<CharacterDefinition> namedFont(ScriptPlayer& movie, const uint8_t* nameRecord)
{
    // Static because the definition keeps a pointer to these bytes after the function returns.
    static const uint8_t kGlyphData[] = { 4, 0, 4, 0, 'A' };
    auto font = std::make_unique<CharacterDefinition>();
    font->kind = CharacterDefinition::kFont;
    font->movie = &movie;
    font->tagCode = 48;
    font->data = kGlyphData;
    font->length = int32_t(sizeof kGlyphData);
    font->font = std::make_shared<FontCharacterData>();
    font->font->flags = FontCharacterData::kHasLayout;
    font->font->glyphCount = 1;
    // The name is not copied here, so the caller's record has to outlive the font; the tests pass
    // static arrays.
    font->font->nameRecord = nameRecord;
    // The key is built from style 0 and the name without its length byte: the record { 3, 'O',
    // 'w', 'n' } gives "Own" with length 3. The table receives a bare pointer while the caller
    // keeps ownership, so the returned definition must be held for as long as the movie's fonts
    // are looked up.
    MovieFontTables::enter(movie.fontTables().classic,
        MovieFontTables::key(0, reinterpret_cast<const char*>(nameRecord + 1), nameRecord[0]), font.get());
    return font;
}

class FontEnumerationTest : public TextClassFixture {
protected:
    using TextClassFixture::TextClassFixture;
    // Calls the static method on the Font class object and returns the font names in the order
    // script sees them. Device fonts are left out unless the caller passes true.
    std::vector<std::string> enumerated(Atom withDevices = kFalseAtom)
    {
        const Atom listed = call(type(classes::Font)->toAtom(), "enumerateFonts", { withDevices });
        std::vector<std::string> names;
        const int32_t count = int32_t(numberOf(get(listed, "length")));
        // List elements are read as properties named by their index: "0", "1" and so on.
        for (int32_t i = 0; i < count; ++i)
            names.push_back(text(get(get(listed, std::to_string(i).c_str()), "fontName")));
        return names;
    }
};

TEST_F(FontEnumerationTest, LoadedChildMoviesAddTheirFontsWhileRegistered)
{
    static const uint8_t kOwn[] = { 3, 'O', 'w', 'n' };
    static const uint8_t kChild[] = { 5, 'C', 'h', 'i', 'l', 'd' };
    static const uint8_t kGrand[] = { 5, 'G', 'r', 'a', 'n', 'd' };
    // Enumeration starts from the calling movie. This frame makes the toplevel's code the caller,
    // and setMovieToplevel below ties that toplevel to the test's movie.
    CodeContextFrameGuard asMovie(core(), toplevel->codeContext());
    ScriptPlayer movie(player());
    movie.setURL("app:/fonts.qmv");
    core()->setMovieToplevel(&movie, toplevel);
    // Held by pointer so that the test can destroy the child midway.
    auto child = std::make_unique<ScriptPlayer>(player());
    auto grandchild = std::make_unique<ScriptPlayer>(player());
    const auto own = namedFont(movie, kOwn);
    const auto childFont = namedFont(*child, kChild);
    const auto grandFont = namedFont(*grandchild, kGrand);

    ASSERT_EQ(raised([&] { EXPECT_EQ(enumerated(), (std::vector<std::string> { "Own" })); }), 0)
        << lastMessage;
    // The grandchild is registered with the child, not with the movie, so its font can be found
    // only by walking down two levels.
    movie.registerChildMovie(child.get());
    child->registerChildMovie(grandchild.get());
    // Sorted by name, whatever the walk's order.
    ASSERT_EQ(raised([&] {
        EXPECT_EQ(enumerated(), (std::vector<std::string> { "Child", "Grand", "Own" }));
    }),
        0)
        << lastMessage;
    // Destroying the child takes it out of the movie's walk. The grandchild and its font are still
    // alive, but nothing leads to them any more, so "Grand" disappears along with "Child".
    child.reset();
    ASSERT_EQ(raised([&] { EXPECT_EQ(enumerated(), (std::vector<std::string> { "Own" })); }), 0)
        << lastMessage;
}

// A player of the process's platform globals, whose configuration the
// test sets.
CTGlobals* testGlobals()
{
    // The root is declared first, so it is set up before the globals and destroyed after them.
    // Both are made on the first call and then shared by every later one, so a changed
    // configuration outlasts the test that changed it.
    static TemporaryHostRoot root;
    static CTGlobals globals;
    return &globals;
}

class FontEnumerationConfiguredTest : public FontEnumerationTest {
protected:
    FontEnumerationConfiguredTest()
        : FontEnumerationTest(true, [](VHgc::GC* gc) { return new CorePlayer(testGlobals(), gc); })
    {
    }
};

// The device's families come in as regular device fonts, sorted with the
// movie's ignoring case; the configuration's "DisableDeviceFontEnumeration"
// hides them from content other than the application's.
TEST_F(FontEnumerationConfiguredTest, DeviceFamiliesAreHiddenOnlyFromOtherThanApplicationContent)
{
    static const uint8_t kOwn[] = { 3, 'O', 'w', 'n' };
    CodeContextFrameGuard asMovie(core(), toplevel->codeContext());
    ScriptPlayer movie(player());
    movie.setURL("app:/fonts.qmv");
    core()->setMovieToplevel(&movie, toplevel);
    const auto own = namedFont(movie, kOwn);
    // A fixed list keeps the result independent of the fonts installed on the machine. It is
    // deliberately unsorted, and its two spellings of Arial show that names differing only in case
    // are both kept. Ignoring case, "Own" falls between "arial" and "zeta Sans"; in plain byte
    // order it would come before "arial".
    FontClass::setDeviceFamilyLister([] {
        return std::vector<std::string> { "zeta Sans", "Arial", "arial" };
    });
    SecurityContext* security = toplevel->currentSecurityContext();
    const int32_t sandbox = security->sandboxType();
    // A reference into the live configuration, so each assignment in the loop below affects the
    // next call.
    bool& disabled = player()->globals()->config().disableDeviceFontEnumeration;
    const bool wasDisabled = disabled;
    // With the setting off, sandbox 1 sees the device fonts; with it on, sandbox 1 sees only the
    // movie's font, while sandbox 4 still sees them all.
    struct Case {
        bool disable;
        int32_t sandbox;
        std::vector<std::string> expected;
    } const cases[] = {
        { false, 1, { "Arial", "arial", "Own", "zeta Sans" } },
        { true, 1, { "Own" } },
        { true, 4, { "Arial", "arial", "Own", "zeta Sans" } },
    };
    for (const Case& c : cases) {
        disabled = c.disable;
        security->setSandboxType(c.sandbox);
        ASSERT_EQ(raised([&] { EXPECT_EQ(enumerated(kTrueAtom), c.expected) << c.disable << c.sandbox; }), 0)
            << lastMessage;
    }
    // The last case left sandbox 4 in force, so device fonts are still listed and element 0 is
    // "Arial".
    const Atom listed = call(type(classes::Font)->toAtom(), "enumerateFonts", { kTrueAtom });
    const Atom device = get(listed, "0");
    EXPECT_EQ(text(get(device, "fontStyle")), "regular");
    EXPECT_EQ(text(get(device, "fontType")), "device");
    // The configuration is shared static state and the lister is set on the class, so both are put
    // back for later tests.
    disabled = wasDisabled;
    security->setSandboxType(sandbox);
    FontClass::setDeviceFamilyLister(nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
