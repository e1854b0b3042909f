// text/classic/tests/TimelineFieldsTest.cpp: fields a legacy timeline
// places, as the player's queues and rewinds treat them: a scroll queues one
// "onScroller" on the field's own legacy object until the player consumes
// it, and a rewind that keeps a bound field shows its variable's value now.
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/display/tests/records/FrameFixture.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/tests/TimelineSupport.h"
#include "text/classic/FieldNodeHooks.h"
#include "text/classic/PlayerVariableBindings.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"
#include "text/classic/VariableBindingHost.h"
#include "text/classic/tests/FieldTestSupport.h"
#include "tools/movie/Tags.h"

#include "legacy/objects/LegacyScriptObject.h"
#include <gtest/gtest.h>

namespace {

constexpr uint16_t kTimelineFieldId = 2;

class TimelineFieldsTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        setTextFieldHooks(TextFieldHooks {});
        setTextFieldNodeHooks(TextFieldNodeHooks {});
        installFieldNodeHooks();
        installPlayerVariableBindings();
    }
    void TearDown() override
    {
        m_movie.reset();
        VariableBindingHost::setHost(nullptr);
        setTextFieldHooks(TextFieldHooks {});
        setTextFieldNodeHooks(TextFieldNodeHooks {});
        FrameFixture::TearDown();
    }
    // A movie of the version whose first frame places a field of eight
    // lines bound to "v"; it plays frames frames.
    SObject* play(uint32_t version, int frames)
    {
        qmvwriter::TagStream tags;
        qmvwriter::FontDefinition font;
        font.id = 1;
        font.name = "Fixture";
        qmvwriter::appendDefineFont3(tags, font);
        qmvwriter::EditTextDefinition field;
        field.fontId = 1;
        field.id = kTimelineFieldId;
        field.bounds = { 0, 4000, 0, 700 };
        field.height = 240;
        field.multiline = true;
        field.useOutlines = true;
        field.variable = "v";
        field.initialText = "1\r2\r3\r4\r5\r6\r7\r8";
        qmvwriter::appendDefineEditText(tags, field);
        qmvwriter::Placement place;
        place.depth = 1;
        place.characterId = kTimelineFieldId;
        qmvwriter::appendPlaceObject(tags, place);
        tags.showFrame();
        tags.showFrame();
        m_movie = timelinetest::loadMovie(player(), timelinetest::movieBytes(tags, version));
        m_movie->setFlag(ScriptThread::kLoop, false);
        // The movie's clip belongs to its context, as the set-up of its
        // script gives it; the objects of its instances take it.
        player()->clipObject(m_movie.get())->setSecurityContext(m_movie->securityContext());
        for (int i = 0; i < frames; ++i)
            m_movie->advanceFrame();
        SObject* root = m_movie->rootObject();
        return root ? root->firstChild() : nullptr;
    }
    size_t queuedScrollers()
    {
        size_t count = 0;
        for (ActionRecord* r = player()->actionList(CorePlayer::kNormalQueue)->head(); r; r = r->next)
            count += r->handler == TextFieldHooks::kScrollerKind;
        return count;
    }

    fieldtest::FixtureFont m_font { fieldtest::fixtureCodes(), 10240 };
    fieldtest::FixtureFontScope m_fontScope { &m_font };
    fieldtest::EditTextDeleterScope m_deleter { [](RichEdit* field) { delete field; } };
    std::unique_ptr<ScriptPlayer> m_movie;
};

TEST_F(TimelineFieldsTest, AScrollQueuesOneScrollerOnTheFieldsObjectUntilThePlayerConsumesIt)
{
    SObject* node = play(7, 1);
    ASSERT_NE(node, nullptr);
    RichEdit* field = node->editText();
    ASSERT_NE(field, nullptr) << "made at placement";
    ASSERT_GE(field->getMaxScrollV(), 4);
    ScriptThread* own = node->thread();
    ASSERT_TRUE(own && own->rootObject() == node);
    player()->doActions(0);
    const auto scrollTo = [&](int32_t line) {
        field->setScrollV(line);
        node->invalidate(SObject::kContentChanged);
    };

    scrollTo(2);
    scrollTo(3);
    EXPECT_EQ(queuedScrollers(), 1u) << "one pending at a time";
    const ActionRecord* record = player()->actionList(CorePlayer::kNormalQueue)->tail();
    EXPECT_EQ(record->thread, own);
    EXPECT_EQ(record->code, nullptr);

    player()->doActions(0);
    EXPECT_EQ(queuedScrollers(), 0u);
    EXPECT_FALSE(field->scrollEventSent) << "consumed";
    scrollTo(4);
    EXPECT_EQ(queuedScrollers(), 1u) << "the next scroll queues again";
}

TEST_F(TimelineFieldsTest, ARewindThatKeepsABoundFieldShowsItsVariableNow)
{
    SObject* node = play(7, 2);
    ASSERT_NE(node, nullptr);
    RichEdit* field = node->editText();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(m_movie->currentFrame(), 1);
    // Script stores the variable; the field shows it at the next frame's
    // update, or at once when a rewind keeps it.
    VariableBindingHost::host()->writeText(*field, field->variablePath, "fresh");
    ASSERT_NE(field->getText(0, field->textLength, u'\r'), u"fresh") << "shown at the next update only";

    m_movie->seekToFrame(0);
    EXPECT_EQ(m_movie->currentFrame(), 0);
    EXPECT_EQ(m_movie->rootObject()->firstChild(), node) << "the field stays";
    EXPECT_EQ(node->editText(), field);
    EXPECT_EQ(field->getText(0, field->textLength, u'\r'), u"fresh");
}

} // namespace
