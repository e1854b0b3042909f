// player/movie/tests/CharacterRecordsTest.cpp: the dictionary as the render
// data's source of shape definitions, on writer movies.
#include "player/movie/CharacterRecords.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/CharacterRecordSource.h"
#include "player/display/ShapeParser.h"
#include "player/movie/tests/TimelineSupport.h"

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

using CharacterRecordsTest = LegacyPlayerFixture;

// A placed shape's request names its defining tag's body from the
// character id to the tag's end, in the movie's own data; the shape reader
// accepts it as it stands.
TEST_F(CharacterRecordsTest, APlacedShapeIsDrawnFromItsDefiningTag)
{
    TagStream tags;
    defineShape(tags, 7, 400);
    place(tags, 7, 1);
    tags.showFrame();
    auto movie = playMovie(player(), tags, 1, 9);
    ASSERT_EQ(characterRecordSource(), &dictionaryRecordOf) << "a movie registers the dictionary";
    SObject* node = childAtDepth(movie->rootObject(), 1);
    ASSERT_TRUE(node && node->character());

    ShapeDrawRequest request;
    ASSERT_TRUE(dictionaryRecordOf(node->character(), &request));
    EXPECT_EQ(request.tagCode, 2);
    EXPECT_EQ(request.data, movie->reader().buffer());
    EXPECT_EQ(request.movieVersion, 9);
    ASSERT_LT(request.start + 1, request.end);
    const uint8_t* body = request.data->data();
    EXPECT_EQ(body[request.start] | body[request.start + 1] << 8, 7) << "the body starts at the id";
    const CharacterDefinition* character = node->character();
    EXPECT_EQ(request.end, int32_t(character->data - body) + character->length);
    ShapeTagLayout layout;
    EXPECT_TRUE(locateShapeBody(request.tagCode, request.data, request.start, request.end, &layout));
    EXPECT_EQ(request.lookup(7), character) << "bitmap fills look up ids in the defining movie";
}

// Characters that are no shape or morph, or none at all, give no request.
TEST_F(CharacterRecordsTest, OtherCharactersGiveNone)
{
    TagStream sprite;
    sprite.showFrame();
    TagStream tags;
    qmvwriter::appendDefineSprite(tags, 3, sprite);
    place(tags, 3, 1);
    tags.showFrame();
    auto movie = playMovie(player(), tags, 1, 10);
    SObject* node = childAtDepth(movie->rootObject(), 1);
    ASSERT_TRUE(node && node->character());
    ShapeDrawRequest request;
    EXPECT_FALSE(dictionaryRecordOf(node->character(), &request));
    EXPECT_FALSE(dictionaryRecordOf(nullptr, &request));
}

} // namespace
