// text/classic/natives/tests/TextFieldFontsTest.cpp: TextField's
// isFontCompatible over a movie's embedded fonts: a classic DefineFont3 font
// suits fields, a DefineFont4 font the font engine opens does not, and
// names, styles and missing fonts are answered as given.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "player/core/vm/PlayerCodeContext.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/FontCharacter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/natives/tests/TextClassFixture.h"

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Fonts are put straight into a movie's font tables and the question is then asked as a script
// would ask it. The movie is bound to the test's toplevel before the first question. Each case
// pairs a name and style with the boolean expected, and also requires that asking raises no error.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A path that cannot be opened gives an empty vector, not an error, because the stream iterator
// starts at its end; callers have to check for emptiness.
std::vector<uint8_t> fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A font character of movie under name and style in one of its tables.
std::unique_ptr<CharacterDefinition> fontIn(
    ScriptPlayer& movie, uint16_t tag, const char* name, uint32_t style, const std::vector<uint8_t>& data)
{
    auto font = std::make_unique<CharacterDefinition>();
    font->kind = CharacterDefinition::kFont;
    font->movie = &movie;
    font->tagCode = tag;
    // Only a pointer into the caller's vector is handed over, so the vector has to outlive the
    // font's use. Empty data becomes null with length 0.
    font->data = data.empty() ? nullptr : data.data();
    font->length = int32_t(data.size());
    font->font = std::make_shared<FontCharacterData>();
    font->font->font4 = tag == 91;
    MovieFontTables& tables = movie.fontTables();
    // The table gets a bare pointer while the caller gets the ownership, so the returned font must
    // be kept for as long as names are looked up. Tag 91 picks the same table here as the font4
    // flag above.
    MovieFontTables::enter(tag == 91 ? tables.font4 : tables.classic,
        MovieFontTables::key(style, name, std::strlen(name)), font.get());
    return font;
}

class TextFieldFontsTest : public TextClassFixture {
protected:
    bool compatible(Atom name, Atom style)
    {
        const Atom answer = call(type(classes::TextField)->toAtom(), "isFontCompatible", { name, style });
        // A non-boolean answer fails the test here but still returns false, so the case goes on to
        // its own comparison.
        EXPECT_TRUE(answer == kTrueAtom || answer == kFalseAtom);
        return answer == kTrueAtom;
    }
    Atom word(const char* text) { return str(text)->toAtom(); }
};

TEST_F(TextFieldFontsTest, ClassicFontsSuitFieldsAndOpenedCompactOnesDoNot)
{
    const std::vector<uint8_t> fontFile = fileBytes(kDejaVuSans);
    ASSERT_FALSE(fontFile.empty()) << kDejaVuSans;
    const std::vector<uint8_t> noFile;
    const std::vector<uint8_t> notAFont { 1, 2, 3, 4, 5, 6, 7, 8 };
    CodeContextFrameGuard asMovie(core(), toplevel->codeContext());
    ScriptPlayer movie(player());
    movie.setURL("app:/fonts.qmv");
    core()->setMovieToplevel(&movie, toplevel);
    // Entered under style 1, which the "bold" case finds; the other two are under style 0, found
    // with "regular" and with a null style.
    const auto classic = fontIn(movie, 75, "Plain", 1, noFile);
    const auto compact = fontIn(movie, 91, "Compact", 0, fontFile);
    // The tag alone does not decide: this font and the one above share tag 91 and differ in their
    // bytes, and they answer true and false.
    const auto broken = fontIn(movie, 91, "Broken", 0, notAFont);

    const struct {
        const char* name;
        Atom font;
        Atom style;
        bool compatible;
    } cases[] = {
        { "a DefineFont3 font", word("Plain"), word("bold"), true },
        { "a DefineFont4 font the engine opens", word("Compact"), word("regular"), false },
        { "a DefineFont4 font the engine cannot open", word("Broken"), kNullObjectAtom, true },
        { "no such font", word("Missing"), word("bold"), false },
        { "an empty name", word(""), word("bold"), false },
        { "a null name", kNullObjectAtom, word("bold"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts afresh for each case, so an earlier true cannot carry over.
        bool answer = false;
        ASSERT_EQ(raised([&] { answer = compatible(c.font, c.style); }), 0) << lastMessage;
        EXPECT_EQ(answer, c.compatible);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
