// text/classic/tests/LoadedMovieFontsTest.cpp: a field's face is looked up
// in every movie the player holds, after its own, the one that loaded it
// and the root: a font that a sibling movie, a movie that one loaded or a
// level brought is found although a movie below version 9 does not search
// the movies it loaded itself.
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/classic/ECharFormat.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

namespace loadedmoviefonts {
namespace {

constexpr uint16_t kFontId = 1;
constexpr uint16_t kFieldId = 2;
constexpr int kVersion = 8;

class LoadedMovieFontsTest : public FrameFixture {
protected:
    void SetUp() override { FrameFixture::SetUp(); }
    void TearDown() override
    {
        if (m_node)
            m_node->setEditText(nullptr);
        m_movies.clear();
        FrameFixture::TearDown();
    }

    // A movie whose one font is named name (with a field of it when asked).
    ScriptPlayer* movieWith(const char* name, bool withField = false)
    {
        qmvwriter::TagStream tags;
        qmvwriter::FontDefinition font;
        font.id = kFontId;
        font.name = name;
        qmvwriter::appendDefineFont2(tags, font);
        if (withField) {
            qmvwriter::EditTextDefinition field;
            field.id = kFieldId;
            field.bounds = { 0, 4000, 0, 400 };
            field.fontId = kFontId;
            field.height = 240;
            qmvwriter::appendDefineEditText(tags, field);
        }
        tags.showFrame();
        auto movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, kVersion));
        // Each movie's root at a depth of its own.
        movie->setDepth(int32_t(m_movies.size()) + 1);
        movie->advanceFrame();
        m_movies.push_back(std::move(movie));
        return m_movies.back().get();
    }

    RichEdit* fieldOf(ScriptPlayer* movie)
    {
        m_node = SObject::create(gc(), movie->character(kFieldId));
        top->appendChild(m_node);
        return ::fieldOfNode(m_node, player());
    }

    fieldtest::EditTextDeleterScope m_deleter { [](RichEdit* field) { delete field; } };
    std::vector<std::unique_ptr<ScriptPlayer>> m_movies;
    SObject* m_node = nullptr;
};

TEST_F(LoadedMovieFontsTest, AFaceIsFoundInEveryMovieThePlayerHolds)
{
    // The root loaded a movie of version 8, which loaded the field's movie
    // and a sibling; the sibling loaded one more.
    ScriptPlayer* root = player()->rootMovie();
    ASSERT_NE(root, nullptr);
    ScriptPlayer* host = movieWith("Host");
    ScriptPlayer* own = movieWith("Own", true);
    ScriptPlayer* sibling = movieWith("Sibling");
    ScriptPlayer* below = movieWith("Below");
    ScriptPlayer* level = movieWith("Level");
    root->registerChildMovie(host);
    host->registerChildMovie(own);
    host->registerChildMovie(sibling);
    sibling->registerChildMovie(below);
    root->setNextLevel(std::move(m_movies.back()));
    m_movies.pop_back();

    RichEdit* field = fieldOf(own);
    ASSERT_NE(field, nullptr);
    struct Case {
        const char* face;
        ScriptPlayer* holder;
    };
    const Case cases[] = {
        { "Own", own },
        { "Host", host },
        { "Sibling", sibling },
        { "Below", below },
        { "Level", level },
        { "Nowhere", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        ECharFormat format;
        format.set(c.face, 240, 0, 0xFF000000, kVersion);
        CharacterDefinition* found = fontCharacterFor(field, format);
        EXPECT_EQ(found, c.holder ? c.holder->character(kFontId) : nullptr);
        EXPECT_EQ(embeddedFontFor(field, format) != nullptr, c.holder != nullptr);
    }

    // A movie let go leaves the lists, and its fonts with it.
    sibling->unregisterChildMovie(below);
    ECharFormat format;
    format.set("Below", 240, 0, 0xFF000000, kVersion);
    EXPECT_EQ(fontCharacterFor(field, format), nullptr);
    m_movies.push_back(root->takeNextLevel());
}

} // namespace
} // namespace loadedmoviefonts
