// player/core/tests/BoundFieldTableTest.cpp: the player's table of text
// fields bound to variables: an assignment by script marks the fields of
// the variable's path, and they pull the value in once, on the frame's
// update or when the change is flushed first.
#include "legacy/objects/tests/LegacyFixture.h"
#include "player/core/StringHashTable.h"
#include "text/classic/base/BoundVariableLink.h"

#include <string>

namespace {

// What the player asked of a field.
struct RecordingField : BoundVariableLink {
    // Counts the calls rather than reading any value, so a test can tell one update from two and a
    // mark from an update.
    int marks = 0;
    int updates = 0;
    int deletions = 0;
    bool forgotten = false;
    std::string text = "shown";
    void markVariableChanged() override { ++marks; }
    void updateFromBoundVariable() override { ++updates; }
    void variableDeleted() override { ++deletions; }
    std::string boundText() override { return text; }
    void forgetBinding() override { forgotten = true; }
};

class BoundFieldTableTest : public LegacyFixture {
protected:
    // Puts the clip at level 0, then binds two fields to one variable and a third to another, so
    // each test can see both sharing and separation.
    void SetUp() override
    {
        LegacyFixture::SetUp();
        root.version = 6;
        player()->clips.push_back(&root);
        // A clip's object has the clip prototype, as the player's have.
        player()->clipObject(&root)->setMember(name("__proto__"), ScriptAtom::object(newObject()), 0);
        // The order matters: the later binding goes to the head of the chain, so the second field
        // is the one that reads are answered from.
        CorePlayer::bindVariable(player()->editTextTable(), "_level0:v", &first);
        CorePlayer::bindVariable(player()->editTextTable(), "_level0:v", &second);
        CorePlayer::bindVariable(player()->editTextTable(), "_level0:w", &other);
    }
    // The table points at the fields, which are members of this fixture, so it is emptied before
    // they are destroyed and while the player can still be used.
    void TearDown() override
    {
        player()->releaseBoundTextFields();
        LegacyFixture::TearDown();
    }
    // Sets the variable by name on the root clip, so the player has to work out the path and find
    // the bound fields itself.
    void assign(const char* variable, const char* value)
    {
        player()->setVariableFromStrings(&root, variable, value);
    }

    TestClip root;
    RecordingField first;
    RecordingField second;
    RecordingField other;
};

TEST_F(BoundFieldTableTest, AnAssignmentReachesTheVariablesFieldsOnceOnTheNextUpdate)
{
    EXPECT_FALSE(player()->editTextTableEmpty());
    // This text is the table's key; an assignment could not find its fields if it differed from
    // the path they were bound with.
    EXPECT_EQ(player()->memberPathText(&root, name("v")), "_level0:v");
    assign("v", "one");
    assign("v", "two");
    // Marks are not merged: two assignments give two marks, and only the later update happens
    // once.
    EXPECT_EQ(first.marks, 2);
    EXPECT_EQ(second.marks, 2);
    EXPECT_EQ(other.marks, 0) << "another variable's field";
    EXPECT_EQ(first.updates, 0) << "nothing before the frame's update";

    player()->updateTextFieldVariables();
    EXPECT_EQ(first.updates, 1) << "one update for both assignments";
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(other.updates, 0);
    player()->updateTextFieldVariables();
    EXPECT_EQ(first.updates, 1) << "nothing pending";
}

TEST_F(BoundFieldTableTest, AFlushedChangeIsNotAppliedAgain)
{
    assign("w", "x");
    // The flush applies the pending change to the field at once and clears it, so neither the
    // second flush nor the frame's update repeats it.
    player()->flushVariableBinding("_LEVEL0:W");
    EXPECT_EQ(other.updates, 1) << "paths compare without case";
    player()->flushVariableBinding("_level0:w");
    player()->updateTextFieldVariables();
    EXPECT_EQ(other.updates, 1);
    // A flush touches only a path that has changed, even though two fields are bound to this one.
    player()->flushVariableBinding("_level0:v");
    EXPECT_EQ(first.updates, 0) << "no change pending for v";
}

TEST_F(BoundFieldTableTest, ADeletedVariableEmptiesItsFields)
{
    // Deletion is reported to the fields directly, without the mark and later update of an
    // assignment.
    player()->clearBoundTextFields("_level0:v");
    EXPECT_EQ(first.deletions, 1);
    EXPECT_EQ(second.deletions, 1);
    EXPECT_EQ(other.deletions, 0);
    EXPECT_EQ(first.marks, 0) << "nothing to read back";
}

TEST_F(BoundFieldTableTest, ReadsGetTheFirstFieldsTextAndReleaseEmptiesTheTable)
{
    second.text = "typed";
    // A path with no field gives null, so the pointer is checked before its text is compared.
    ASSERT_NE(player()->boundFieldText("_level0:v"), nullptr);
    EXPECT_STREQ(player()->boundFieldText("_level0:v"), "typed") << "the newest binding heads the chain";
    EXPECT_EQ(player()->boundFieldText("_level0:none"), nullptr);

    // Leaves a change pending on purpose, to show that releasing the table drops it as well.
    assign("v", "x");
    player()->releaseBoundTextFields();
    EXPECT_TRUE(player()->editTextTableEmpty());
    EXPECT_TRUE(first.forgotten && second.forgotten && other.forgotten);
    player()->updateTextFieldVariables();
    EXPECT_EQ(first.updates, 0) << "pending changes go with the table";
}

} // namespace
