// text/classic/tests/FocusRestoreTest.cpp: a field the timeline makes again
// while a seek runs its tags (the focused field at the same depth, bound to
// the same variable) gets back the selection and scroll the display list
// remembered, and the focus; any other field keeps its own. And the
// focused field's range as older content's Selection reads and sets it.
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/display/DisplayList.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/classic/FieldDrawing.h"
#include "text/classic/PlayerVariableBindings.h"
#include "text/classic/RichEdit.h"
#include "text/classic/VariableBindingHost.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "tools/movie/Tags.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kFocusFieldId = 2;
constexpr int32_t kDepth = 5;

class FocusRestoreTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        installPlayerVariableBindings();
        qmvwriter::TagStream tags;
        qmvwriter::FontDefinition font;
        font.id = 1;
        font.name = "Fixture";
        qmvwriter::appendDefineFont3(tags, font);
        qmvwriter::EditTextDefinition field;
        field.fontId = 1;
        field.id = kFocusFieldId;
        field.bounds = { 0, 4000, 0, 700 };
        field.height = 240;
        field.multiline = true;
        field.useOutlines = true;
        field.variable = "v";
        field.initialText = "1\r2\r3\r4\r5\r6\r7\r8";
        qmvwriter::appendDefineEditText(tags, field);
        tags.showFrame();
        m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, 6));
        m_movie->advanceFrame();
        top->setThread(m_movie.get());
    }
    void TearDown() override
    {
        for (SObject* node : m_nodes)
            node->setEditText(nullptr);
        top->setThread(nullptr);
        VariableBindingHost::setHost(nullptr);
        m_movie.reset();
        FrameFixture::TearDown();
    }
    // A node of the field at depth, placed as the timeline places it.
    RichEdit* placeField(int32_t depth)
    {
        SObject* node = SObject::create(gc(), m_movie->character(kFocusFieldId));
        node->depth = depth;
        top->appendChild(node);
        m_nodes.push_back(node);
        return ::fieldOfNode(node, player());
    }

    // Lines of the fixture's font, so that the field has lines to scroll.
    fieldtest::FixtureFont m_font { fieldtest::fixtureCodes(), 10240 };
    fieldtest::FixtureFontScope m_fontScope { &m_font };
    fieldtest::EditTextDeleterScope m_deleter { [](RichEdit* field) { delete field; } };
    std::unique_ptr<ScriptPlayer> m_movie;
    std::vector<SObject*> m_nodes;
};

TEST_F(FocusRestoreTest, AFieldMadeAgainAtTheFocusedDepthGetsItsSelectionAndScrollBack)
{
    RichEdit* first = placeField(kDepth);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->variablePath.empty()) << "bound through the player";
    ASSERT_GE(first->getMaxScrollV(), 2);
    DisplayList* list = player()->mainDisplayList();
    ASSERT_NE(list, nullptr);
    first->setSelection(2, 5, true, false, true, true);
    first->scrollV = 2;
    list->setTextFocus(m_nodes.back());
    player()->snapshotFocusedText(list);
    ASSERT_TRUE(list->rememberedTextFocus().valid);

    // Another depth is another field: it keeps its own state.
    RichEdit* elsewhere = placeField(kDepth + 1);
    EXPECT_EQ(elsewhere->selectionBegin, 0);
    EXPECT_EQ(elsewhere->scrollV, 0);

    RichEdit* again = placeField(kDepth);
    EXPECT_EQ(again->selectionBegin, 2);
    EXPECT_EQ(again->selectionEnd, 5);
    EXPECT_EQ(again->scrollV, 2);
    EXPECT_EQ(list->textFocus(), m_nodes.back()) << "the focus follows the field";

    player()->forgetFocusedText(list);
    RichEdit* later = placeField(kDepth);
    EXPECT_EQ(later->scrollV, 0) << "once the seek is over nothing is restored";
}

// Older content reads the focused field's selection through Selection:
// begin and end come ordered even when the caret precedes the anchor, and
// set selection writes it back.
TEST_F(FocusRestoreTest, SelectionReadsTheFocusedFieldsRange)
{
    installFieldDrawing();
    RichEdit* field = placeField(kDepth);
    ASSERT_NE(field, nullptr);
    DisplayList* list = player()->mainDisplayList();
    const auto selection = [&](uint32_t id, std::vector<ScriptAtom> arguments = {}) {
        LegacyNativeCall call;
        call.player = player();
        call.argumentCount = int32_t(arguments.size());
        call.arguments = arguments.data();
        call.methodId = id;
        findNativeDispatcher(600)(call);
        return player()->valueToNumber(call.result, false);
    };
    EXPECT_EQ(selection(0), -1) << "no focused field";
    list->setTextFocus(m_nodes.back());
    field->setSelection(5, 2, true, false, true, true); // the caret before the anchor
    EXPECT_EQ(selection(0), 2);
    EXPECT_EQ(selection(1), 5);
    EXPECT_EQ(selection(2), 2);
    selection(5, { player()->numberAtom(1), player()->numberAtom(3) });
    EXPECT_EQ(field->selectionBegin, 1);
    EXPECT_EQ(field->selectionEnd, 3);
    list->setTextFocus(nullptr);
}

} // namespace
