// text/classic/tests/DefinitionFontTest.cpp: a field's default format
// takes its face and style from the font its definition names, by id or,
// in a movie of the newer script generation, by the class bound to the
// font in the movie's script domain; an HTML field leaves bold and italic
// to its tags.
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/EFont.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

#include <string>

namespace definitionfont {
namespace {

// The two ids differ because the font and the field are characters of the same movie, looked up
// there by id.
constexpr uint16_t kFontId = 1;
constexpr uint16_t kFieldId = 2;
constexpr uint32_t kVersion = 10;

// Answers the font bound to the class "HeavyFont", as the VM would.
class FontClassBinding final : public timelinetest::QuietBinding {
public:
    CharacterDefinition* findCharacterForClass(ScriptPlayer* movie, const char* className) override
    {
        // Each request is logged with a separator, so the tests see how often and in which order
        // names were asked for, not just whether they were.
        asked += std::string(className) + ";";
        return std::string(className) == "HeavyFont" ? movie->findCharacter(kFontId) : nullptr;
    }
    std::string asked;
};

class DefinitionFontTest : public FrameFixture {
protected:
    // The base comes first because it provides the player. The raw pointer is taken before the
    // move: the player owns the binding from then on, and the pointer serves only to read and
    // clear its log.
    void SetUp() override
    {
        FrameFixture::SetUp();
        auto binding = std::make_unique<FontClassBinding>();
        m_binding = binding.get();
        player()->setVMBinding(std::move(binding));
    }
    // Taken down in the reverse order of use: the field's node before the movie whose character it
    // was made from, then the binding, and the player's fixture last.
    void TearDown() override
    {
        dropField();
        m_movie.reset();
        player()->setVMBinding(nullptr);
        FrameFixture::TearDown();
    }
    void dropField()
    {
        // Runs at the end of each case and again from TearDown, which also covers a case left
        // early by a fatal check; with no node there is nothing to do.
        if (!m_node)
            return;
        m_node->setEditText(nullptr);
        top->removeChild(m_node);
        m_node = nullptr;
    }

    // Fields made by the display code are freed with a plain delete. As the first member it is
    // destroyed last, so it is still in force while TearDown drops the field.
    fieldtest::EditTextDeleterScope m_deleter { [](RichEdit* field) { delete field; } };
    FontClassBinding* m_binding = nullptr;
    std::unique_ptr<ScriptPlayer> m_movie;
    SObject* m_node = nullptr;
};

TEST_F(DefinitionFontTest, TheDefinitionsFontGivesTheFaceAndStyle)
{
    constexpr uint32_t kStyle = ECharFormat::kBold | ECharFormat::kItalic;
    struct Case {
        const char* name;
        bool bold, italic, html, tx3;
        const char* fontClass; // else the font id
        bool found;
        uint32_t style;
        const char* asked;
    };
    // The HTML row has the same bold italic font as the row above but expects no style. In the
    // rows that find no font by class the style is 0 too, although the font in the movie is bold.
    const Case cases[] = {
        { "bold, by id", true, false, false, false, nullptr, true, ECharFormat::kBold, "" },
        { "bold italic, by id", true, true, false, false, nullptr, true, kStyle, "" },
        { "HTML field", true, true, true, false, nullptr, true, 0, "" },
        { "bound class", true, false, false, true, "HeavyFont", true, ECharFormat::kBold, "HeavyFont;" },
        { "class bound to nothing", true, false, false, true, "Other", false, 0, "Other;" },
        // A legacy movie's definition carries no class to look up.
        { "class in a legacy movie", true, false, false, false, "HeavyFont", false, 0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qmvwriter::TagStream tags;
        qmvwriter::FontDefinition font;
        font.id = kFontId;
        font.name = "Heavy";
        font.bold = c.bold;
        font.italic = c.italic;
        // The font is written before the field that refers to it.
        qmvwriter::appendDefineFont2(tags, font);
        qmvwriter::EditTextDefinition field;
        field.id = kFieldId;
        // In twips, 20 to a pixel: 200 by 20 pixels, with text 12 pixels high.
        field.bounds = { 0, 4000, 0, 400 };
        field.html = c.html;
        if (c.fontClass)
            field.fontClass = c.fontClass;
        else
            field.fontId = kFontId;
        field.height = 240;
        qmvwriter::appendDefineEditText(tags, field);
        tags.showFrame();
        // Cleared before loading, so the log covers the whole life of this case's movie;
        // "HeavyFont;" then means exactly one lookup.
        m_binding->asked.clear();
        m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, kVersion, c.tx3));
        // The first frame is run before the field's character is asked for by id.
        m_movie->advanceFrame();
        ASSERT_EQ(m_movie->isTX3(), c.tx3);
        m_node = SObject::create(gc(), m_movie->character(kFieldId));
        top->appendChild(m_node);
        RichEdit* made = ::fieldOfNode(m_node, player());
        ASSERT_NE(made, nullptr);
        const ECharFormat& format = made->currentCharFormat;
        // Also holds where the lookup fails: the format still has a font then, only not one whose
        // face is "Heavy".
        ASSERT_NE(format.font, nullptr);
        EXPECT_EQ(std::string(format.font->faceFor(kVersion).c_str()) == "Heavy", c.found)
            << format.font->faceFor(kVersion).c_str();
        // Masked to bold and italic, so other format flags do not matter here.
        EXPECT_EQ(format.flags & kStyle, c.style);
        EXPECT_EQ(m_binding->asked, c.asked);
        // The node goes before its movie here as well, and both go before the next case loads
        // another.
        dropField();
        m_movie.reset();
    }
}

} // namespace
} // namespace definitionfont
