// text/classic/tests/FontLanguageTest.cpp: the language a field's font
// record names decides where its lines may break: a font of language 0
// (text written without word spaces) breaks only after a space or "-",
// never between two ideographs, while a Latin font's field breaks between
// ideographs as Unicode allows.
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/RichEdit.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "tools/movie/MediaTags.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kFontId = 1;
constexpr uint16_t kFieldId = 2;

class FontLanguageTest : public FrameFixture {
protected:
    void SetUp() override { FrameFixture::SetUp(); }
    void TearDown() override
    {
        if (m_node)
            m_node->setEditText(nullptr);
        m_movie.reset();
        FrameFixture::TearDown();
    }

    // The field of a movie of version whose font record (Shift-JIS flag as
    // asked) names language: a DefineFont2 or DefineFont3, or a DefineFont
    // named by a DefineFontInfo or DefineFontInfo2.
    RichEdit* fieldOf(uint32_t version, uint8_t language, bool shiftJIS, uint16_t recordTag = 48)
    {
        qmvwriter::TagStream tags;
        if (recordTag == 48 || recordTag == 75) {
            qmvwriter::FontDefinition font;
            font.id = kFontId;
            font.name = "Lang";
            font.language = language;
            font.shiftJis = shiftJIS;
            if (recordTag == 48)
                qmvwriter::appendDefineFont2(tags, font);
            else
                qmvwriter::appendDefineFont3(tags, font);
        } else {
            qmvwriter::appendDefineFont(tags, kFontId, {});
            qmvwriter::FontInfo info;
            info.fontId = kFontId;
            info.version = recordTag == 62 ? 2 : 1;
            info.name = "Lang";
            // The flag the field reads in an information record.
            info.flags = shiftJIS ? 0x41 : 0x01;
            info.language = language;
            qmvwriter::appendDefineFontInfo(tags, info);
        }
        qmvwriter::EditTextDefinition field;
        field.id = kFieldId;
        field.bounds = { 0, 4000, 0, 400 };
        field.fontId = kFontId;
        field.height = 240;
        qmvwriter::appendDefineEditText(tags, field);
        tags.showFrame();
        m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, version));
        m_movie->advanceFrame();
        m_node = SObject::create(gc(), m_movie->character(kFieldId));
        top->appendChild(m_node);
        RichEdit* made = ::fieldOfNode(m_node, player());
        if (made)
            made->setHtmlText("\xE4\xB8\x80\xE4\xBA\x8C -x", false);
        return made;
    }

    // The fields made here belong to their nodes.
    fieldtest::EditTextDeleterScope m_deleter { [](RichEdit* field) { delete field; } };
    std::unique_ptr<ScriptPlayer> m_movie;
    SObject* m_node = nullptr;
};

TEST_F(FontLanguageTest, TheFontRecordsLanguageDecidesTheBreaks)
{
    struct Case {
        uint32_t version;
        uint8_t language;
        bool shiftJIS;
        int expected;
        uint16_t recordTag = 48;
    };
    const Case cases[] = {
        { 10, 0, false, 0 },
        { 10, 1, false, 1 },
        { 10, 2, false, 2 },
        { 5, 0, true, 2 }, // before version 6 the Shift-JIS flag decides
        { 5, 3, false, 1 },
        { 10, 0, false, 0, 75 },
        { 5, 0, true, 2, 75 },
        // An information record: the second version's language byte, else
        // the record's Shift-JIS flag, in every version.
        { 10, 0, false, 0, 62 },
        { 10, 2, true, 2, 62 },
        { 10, 0, true, 2, 13 },
        { 10, 0, false, 1, 13 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "version " << c.version << " language " << int(c.language) << " tag " << c.recordTag);
        RichEdit* field = fieldOf(c.version, c.language, c.shiftJIS, c.recordTag);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->fontLanguageCode(), c.expected);
        if (c.version >= 6) {
            // Between the two ideographs; after the space; after the "-".
            EXPECT_EQ(field->isBreakAfter(0), c.expected != 0);
            EXPECT_TRUE(field->isBreakAfter(2));
            EXPECT_TRUE(field->isBreakAfter(3));
        }
        m_node->setEditText(nullptr);
        top->removeChild(m_node);
        m_node = nullptr;
    }
}

} // namespace
