// player/movie/tests/DictionaryTest.cpp: the character dictionary and the
// definition tags on writer movies: first definitions win, freed records
// keep drawing, extras without their character, scene data, device text
// and where a bitmap's bytes start.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/DisplayList.h"
#include "player/movie/tests/TimelineSupport.h"

namespace {

using namespace timelinetest;
using qmvwriter::HeaderRule;
using qmvwriter::TagStream;

// Builds small movies tag by tag, plays them through a ScriptPlayer and looks at the character
// records and display objects that result. Tags take effect in stream order as frames are played,
// so each test depends on where a definition, a free or an extra stands relative to the others and
// on how many frames have run. The player and its main display list are shared by the movies
// within a test, so loops over several cases reset the flags they check.
class DictionaryTest : public LegacyPlayerFixture {
protected:
    // The frame count says how far the movie is played before it is returned; tags behind a later
    // ShowFrame have not taken effect by then.
    std::unique_ptr<ScriptPlayer> play(const TagStream& tags, int frames = 1, uint32_t version = 10)
    {
        return playMovie(player(), tags, frames, version);
    }
};

TEST_F(DictionaryTest, TheFirstDefinitionOfAnIdWins)
{
    TagStream tags;
    // The two definitions differ only in xmax, 100 against 900, so the bounds tell which one was
    // kept.
    defineShape(tags, 1, 100);
    defineShape(tags, 1, 900);
    place(tags, 1, 1);
    tags.showFrame();
    auto movie = play(tags);
    ASSERT_NE(movie->character(1), nullptr);
    EXPECT_EQ(movie->character(1)->bounds.xmax, 100);
    EXPECT_EQ(movie->character(1)->kind, CharacterDefinition::kShape);
    EXPECT_EQ(movie->character(1)->tagCode, 2);
    SObject* shape = childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->character()->bounds.xmax, 100);
}

// After FreeCharacter the placed instance keeps the freed record; a new
// definition of the id serves the placements that follow.
TEST_F(DictionaryTest, FreedRecordsKeepDrawing)
{
    TagStream tags;
    defineShape(tags, 1, 100);
    place(tags, 1, 1);
    tags.showFrame();
    // The free has to stand between the two definitions. Without it the second would be ignored as
    // a repeat of id 1.
    qmvwriter::appendFreeCharacter(tags, 1);
    defineShape(tags, 1, 500);
    place(tags, 1, 2);
    tags.showFrame();
    // Both frames must play, as the free and the second definition come after the first ShowFrame.
    auto movie = play(tags, 2);
    SObject* early = childAtDepth(movie->rootObject(), 1);
    SObject* late = childAtDepth(movie->rootObject(), 2);
    ASSERT_TRUE(early && late);
    // The old record is marked with the freed id but keeps its bounds, so the object at depth 1
    // still has something to draw from.
    EXPECT_EQ(early->character()->id, CharacterDefinition::kFreedId);
    EXPECT_EQ(early->character()->bounds.xmax, 100);
    EXPECT_EQ(late->character()->id, 1);
    EXPECT_EQ(late->character()->bounds.xmax, 500);
    EXPECT_EQ(movie->character(1), late->character());
    EXPECT_EQ(movie->freedCharacterCount(), 1u);
}

// Extras for a character not yet defined, and a second JPEGTables, change
// nothing.
TEST_F(DictionaryTest, ExtrasBeforeTheirCharacterAndASecondTableDoNothing)
{
    TagStream tags;
    qmvwriter::appendDefineScalingGrid(tags, 1, { 10, 90, 10, 90 });
    qmvwriter::ColorTransform dim;
    dim.redMult = 128;
    qmvwriter::appendDefineButtonCxform(tags, 2, dim);
    const uint8_t firstTables[] = { 0xFF, 0xD8, 0xFF, 0xD9 };
    const uint8_t secondTables[] = { 0xFF, 0xD8, 0x00, 0x00, 0xFF, 0xD9 };
    // The tables differ in length (4 and 6) and in their third byte, which is how the checks below
    // see that the first set stayed.
    qmvwriter::appendJpegTables(tags, firstTables);
    qmvwriter::appendJpegTables(tags, secondTables);
    defineShape(tags, 1);
    const uint8_t noRecords[] = { 0 };
    qmvwriter::appendDefineButton2(tags, 2, false, noRecords);
    tags.showFrame();
    // The same extras again, now behind the definitions of 1 and 2, so this time they attach.
    qmvwriter::appendDefineScalingGrid(tags, 1, { 20, 80, 20, 80 });
    qmvwriter::appendDefineButtonCxform(tags, 2, dim);
    // An identity transform follows the dimming one. If it replaced the first, the value checked
    // below would be 0.
    qmvwriter::appendDefineButtonCxform(tags, 2, qmvwriter::ColorTransform {});
    tags.showFrame();

    // One frame only: the early extras have been read and the later ones not yet, so both pointers
    // must still be null.
    auto movie = play(tags, 1);
    EXPECT_EQ(movie->character(1)->scalingGrid, nullptr);
    EXPECT_EQ(movie->character(2)->buttonCxform, nullptr);
    EXPECT_EQ(movie->character(2)->kind, CharacterDefinition::kButton);
    ASSERT_EQ(movie->jpegTablesLength(), 4);
    EXPECT_EQ(movie->jpegTables()[2], 0xFF);
    movie->advanceFrame();
    ASSERT_NE(movie->character(1)->scalingGrid, nullptr);
    ASSERT_NE(movie->character(2)->buttonCxform, nullptr);
    EXPECT_NE(movie->character(2)->buttonCxform[0], 0) << "the first cxform tag wins";
    EXPECT_FALSE(player()->abortFlag());
}

TEST_F(DictionaryTest, SceneData)
{
    struct Case {
        const char* what;
        qmvwriter::SceneData data;
        bool aborts;
        std::vector<int32_t> sceneFrames;
    };
    const std::vector<Case> cases = {
        { "one scene at frame 0", { { { 0, "Scene 1" } }, { { 1, "middle" } } }, false, { 4 } },
        { "two scenes", { { { 0, "a" }, { 3, "b" } }, {} }, false, { 3, 1 } },
        { "no scene", { {}, { { 0, "first" } } }, false, {} },
        { "a scene before the one before it", { { { 3, "a" }, { 1, "b" } }, {} }, true, {} },
    };
    // A scene runs to the start of the next one and the last runs to the end of the movie. With
    // four frames, scenes at 0 and 3 give 3 and 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player()->setAbortFlag(false);
        TagStream tags;
        qmvwriter::appendSceneAndFrameLabelData(tags, c.data);
        for (int i = 0; i < 4; ++i)
            tags.showFrame();
        auto movie = play(tags);
        EXPECT_EQ(player()->abortFlag(), c.aborts);
        const SceneData* scenes = movie->sceneData();
        // A label without any scene leaves no scene data behind, just as an aborted tag does,
        // though only the latter sets the abort flag.
        if (c.aborts || c.sceneFrames.empty()) {
            EXPECT_EQ(scenes, nullptr);
            continue;
        }
        ASSERT_NE(scenes, nullptr);
        std::vector<int32_t> frames;
        for (const auto& scene : scenes->scenes)
            frames.push_back(scene.frameCount);
        EXPECT_EQ(frames, c.sceneFrames);
        EXPECT_EQ(scenes->scenes[0].name, c.data.scenes[0].second);
        EXPECT_EQ(scenes->labels.size(), c.data.labels.size());
    }
    // A count larger than the bytes that remain.
    player()->setAbortFlag(false);
    TagStream tags;
    // The first byte announces 100 scenes while three bytes follow it.
    const uint8_t impossible[] = { 0x64, 0, 'a', 0 };
    tags.appendRaw(86, impossible);
    tags.showFrame();
    play(tags);
    EXPECT_TRUE(player()->abortFlag());
}

TEST_F(DictionaryTest, EditTextWithoutOutlinesMarksDeviceText)
{
    for (const bool outlines : { true, false }) {
        SCOPED_TRACE(outlines ? "outlines" : "device fonts");
        // The mark is on the shared display list, so the pass before must not leave it set.
        player()->mainDisplayList()->showsDeviceText = false;
        TagStream tags;
        qmvwriter::EditTextDefinition text;
        text.id = 3;
        text.bounds = { 0, 2000, 0, 400 };
        text.useOutlines = outlines;
        qmvwriter::appendDefineEditText(tags, text);
        tags.showFrame();
        auto movie = play(tags);
        ASSERT_NE(movie->character(3), nullptr);
        EXPECT_EQ(movie->character(3)->kind, CharacterDefinition::kEditText);
        EXPECT_EQ(movie->character(3)->bounds.xmax, 2000);
        // No placement tag is in the stream: defining the text is enough to set the mark.
        EXPECT_EQ(player()->mainDisplayList()->showsDeviceText, !outlines);
    }
}

// A bitmap's bytes start at its tag's first header byte, behind a short
// header as behind a long one, and never reach into the tag before.
TEST_F(DictionaryTest, BitmapBytesStartAtTheirTag)
{
    for (const HeaderRule rule : { HeaderRule::Short, HeaderRule::Long }) {
        SCOPED_TRACE(rule == HeaderRule::Short ? "short header" : "long header");
        TagStream tags;
        defineShape(tags, 1);
        const uint8_t bitmap[] = { 9, 0, 5, 1, 0, 1, 0, 0xAA, 0xBB };
        // A 9-byte body would fit a short header, so the rule forces the long form in the second
        // pass. A start computed with the wrong header size would miss the tag by 4 bytes and, if
        // too early, land in the shape's tag.
        tags.appendRaw(20, bitmap, rule);
        tags.showFrame();
        auto movie = play(tags);
        const CharacterDefinition* record = movie->character(9);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, CharacterDefinition::kBitmap);
        const int header = rule == HeaderRule::Short ? 2 : 6;
        // The record's length includes the header: 2 + 9 = 11 or 6 + 9 = 15.
        ASSERT_EQ(record->length, header + int32_t(sizeof bitmap));
        const uint16_t word = uint16_t(record->data[0] | record->data[1] << 8);
        // The code is in the upper ten bits. The lower six differ between the passes, 9 in the
        // short form and 63 in the long one, so they are shifted away.
        EXPECT_EQ(word >> 6, 20) << "the data starts with the tag's own header";
        EXPECT_EQ(record->data[header], 9);
        EXPECT_EQ(record->data[record->length - 1], 0xBB);
    }
}

} // namespace
