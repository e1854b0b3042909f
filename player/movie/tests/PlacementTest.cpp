// player/movie/tests/PlacementTest.cpp: the placement tags and the display
// instances they make, on writer movies: defaults, moves, the depth rules
// by version, sprites' first frames, removals and the rebuild of a
// backward seek.
#include "player/core/legacy/PlayerMovieFactories.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/PlaceInfo.h"
#include "player/movie/tests/TimelineSupport.h"
#include "tools/movie/BitWriter.h"
#include "tools/movie/Records.h"

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

class PlacementTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<ScriptPlayer> play(const TagStream& tags, int frames = 1, uint32_t version = 10)
    {
        return playMovie(player(), tags, frames, version);
    }
};

// PlaceObject whose tag ends after its matrix takes the identity colour
// transform; with one after it, that one.
TEST_F(PlacementTest, PlaceObjectWithoutAColourTransformTakesTheIdentity)
{
    TagStream tags;
    defineShape(tags, 1);
    place(tags, 1, 1, 1);
    qmvwriter::Placement tinted;
    tinted.version = 1;
    tinted.characterId = 1;
    tinted.depth = 2;
    tinted.matrix = qmvwriter::Matrix { 0x10000, 0, 0, 0x10000, 40, 60 };
    qmvwriter::ColorTransform half;
    half.redMult = 128;
    tinted.colorTransform = half;
    qmvwriter::appendPlaceObject(tags, tinted);
    tags.showFrame();
    auto movie = play(tags);
    SObject* plain = childAtDepth(movie->rootObject(), 1);
    SObject* tintedNode = childAtDepth(movie->rootObject(), 2);
    ASSERT_TRUE(plain && tintedNode);
    EXPECT_EQ(plain->colorTransform(), ColorTransform {});
    EXPECT_EQ(tintedNode->colorTransform().redMultiplier, 128);
    EXPECT_EQ(tintedNode->matrix.tx, 40);
    EXPECT_EQ(tintedNode->matrix.ty, 60);
    EXPECT_FALSE(player()->abortFlag());
}

// A move changes only its flagged fields; at an empty depth or on a node
// script took over it does nothing; a character of another kind is kept
// out while the other fields apply.
TEST_F(PlacementTest, AMoveChangesOnlyFlaggedFields)
{
    TagStream sprite;
    sprite.showFrame();
    TagStream tags;
    defineShape(tags, 1);
    qmvwriter::appendDefineSprite(tags, 2, sprite);
    qmvwriter::Placement first;
    first.characterId = 1;
    first.depth = 1;
    first.matrix = qmvwriter::Matrix { 0x10000, 0, 0, 0x10000, 100, 100 };
    qmvwriter::ColorTransform half;
    half.greenMult = 128;
    first.colorTransform = half;
    first.ratio = 7;
    qmvwriter::appendPlaceObject(tags, first);
    place(tags, 1, 2);
    tags.showFrame();
    qmvwriter::Placement move;
    move.move = true;
    move.depth = 1;
    move.characterId = 2; // a sprite for a shape: kept out
    move.matrix = qmvwriter::Matrix { 0x10000, 0, 0, 0x10000, 300, 0 };
    qmvwriter::appendPlaceObject(tags, move);
    move.depth = 5; // nothing there
    qmvwriter::appendPlaceObject(tags, move);
    move.depth = 2; // taken over by script
    move.characterId.reset();
    qmvwriter::appendPlaceObject(tags, move);
    tags.showFrame();

    auto movie = play(tags, 1);
    SObject* moved = childAtDepth(movie->rootObject(), 1);
    SObject* locked = childAtDepth(movie->rootObject(), 2);
    ASSERT_TRUE(moved && locked);
    locked->addFlags(SObject::kScriptTransform);
    const MATRIX lockedMatrix = locked->matrix;
    movie->advanceFrame();
    EXPECT_EQ(moved->matrix.tx, 300);
    EXPECT_EQ(moved->characterType(), CharacterDefinition::kShape);
    EXPECT_EQ(moved->colorTransform().greenMultiplier, 128);
    EXPECT_EQ(moved->ratio(), 7);
    EXPECT_EQ(locked->matrix, lockedMatrix);
    EXPECT_EQ(childDepths(movie->rootObject()), std::vector<int32_t>({ 1, 2 }));
}

// Version 6 and later refuses a second instance at a depth; version 5
// keeps both, the new one first.
TEST_F(PlacementTest, ASecondInstanceAtADepthByVersion)
{
    for (const uint32_t version : { 5u, 6u }) {
        SCOPED_TRACE(version);
        TagStream tags;
        defineShape(tags, 1, 100);
        defineShape(tags, 2, 200);
        place(tags, 1, 1);
        place(tags, 2, 1);
        tags.showFrame();
        auto movie = play(tags, 1, version);
        const SObject* root = movie->rootObject();
        ASSERT_NE(root, nullptr);
        if (version == 6) {
            EXPECT_EQ(childDepths(root), std::vector<int32_t>({ 1 }));
            EXPECT_EQ(root->firstChild()->character()->id, 1);
        } else {
            EXPECT_EQ(childDepths(root), std::vector<int32_t>({ 1, 1 }));
            EXPECT_EQ(root->firstChild()->character()->id, 2);
        }
    }
}

// A placed sprite shows its frame 0 before the placing tag returns: its
// children are there when the next tag of the parent runs.
TEST_F(PlacementTest, APlacedSpriteRunsItsFirstFrameAtOnce)
{
    TagStream sprite;
    place(sprite, 1, 4);
    sprite.showFrame();
    place(sprite, 1, 5);
    sprite.showFrame();
    TagStream tags;
    defineShape(tags, 1);
    qmvwriter::appendDefineSprite(tags, 2, sprite);
    place(tags, 2, 1);
    tags.showFrame();
    tags.showFrame();
    auto movie = loadMovie(player(), movieBytes(tags));
    // FileAttributes, DefineShape, DefineSprite, then the placement.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(movie->processTag(), ScriptThread::kTagDone);
    ASSERT_EQ(movie->currentFrame(), -1);
    movie->seek(-1, false);
    ASSERT_EQ(movie->processTag(), ScriptThread::kTagDone);
    SObject* clip = childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->thread(), nullptr);
    EXPECT_EQ(clip->thread()->currentFrame(), 0);
    EXPECT_EQ(childDepths(clip), std::vector<int32_t>({ 4 }));
    EXPECT_EQ(clip->characterType(), CharacterDefinition::kSprite);
    EXPECT_TRUE(clip->hasTextName()) << "sprites get an instance name";
    clip->thread()->advanceFrame();
    EXPECT_EQ(clip->thread()->currentFrame(), 1);
    EXPECT_EQ(childDepths(clip), std::vector<int32_t>({ 4, 5 }));
}

// A sprite that places itself would nest one level deeper with every frame
// it shows: the inner placement is refused.
TEST_F(PlacementTest, ASpriteIsNeverPlacedInsideItself)
{
    TagStream sprite;
    place(sprite, 2, 1);
    sprite.showFrame();
    TagStream tags;
    qmvwriter::appendDefineSprite(tags, 2, sprite);
    place(tags, 2, 1);
    tags.showFrame();
    tags.showFrame();
    auto movie = play(tags, 2);
    SObject* clip = childAtDepth(movie->rootObject(), 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(childDepths(clip).empty());
    EXPECT_FALSE(player()->abortFlag());
}

TEST_F(PlacementTest, RemovalsTakeOnlyWhatIsThere)
{
    TagStream tags;
    defineShape(tags, 1);
    place(tags, 1, 1);
    place(tags, 1, 2);
    tags.showFrame();
    qmvwriter::appendRemoveObject2(tags, 7); // empty depth
    qmvwriter::appendRemoveObject(tags, 1, 1);
    tags.showFrame();
    qmvwriter::appendRemoveObject2(tags, 2);
    tags.showFrame();
    auto movie = play(tags, 1);
    EXPECT_EQ(childDepths(movie->rootObject()), std::vector<int32_t>({ 1, 2 }));
    movie->advanceFrame();
    EXPECT_EQ(childDepths(movie->rootObject()), std::vector<int32_t>({ 2 }));
    movie->advanceFrame();
    EXPECT_TRUE(childDepths(movie->rootObject()).empty());
    EXPECT_FALSE(player()->abortFlag());
}

// Going back to frame 1 removes the depth-3 child frame 5 placed; a child
// script added stays, and an instance both frames have keeps its node.
TEST_F(PlacementTest, GoingBackRebuildsTheChildren)
{
    TagStream tags;
    defineShape(tags, 1);
    place(tags, 1, 1);
    tags.showFrame();
    for (int i = 0; i < 3; ++i)
        tags.showFrame();
    place(tags, 1, 3);
    tags.showFrame();
    auto movie = play(tags, 5);
    ASSERT_EQ(movie->currentFrame(), 4);
    SObject* root = movie->rootObject();
    ASSERT_EQ(childDepths(root), std::vector<int32_t>({ 1, 3 }));
    SObject* kept = childAtDepth(root, 1);
    SObject* added = SObject::create(gc(), movie->character(1));
    player()->insertChild(added, root, 2, false);
    movie->seekToFrame(0);
    EXPECT_EQ(movie->currentFrame(), 0);
    EXPECT_EQ(childAtDepth(root, 3), nullptr);
    EXPECT_EQ(childAtDepth(root, 1), kept) << "the same instance survives the rewind";
    bool scriptChildStays = false;
    for (SObject* child = root->firstChild(); child; child = child->nextSibling())
        scriptChildStays |= child == added;
    EXPECT_TRUE(scriptChildStays);
    EXPECT_EQ(childDepths(root).size(), 2u);
}

// The player's own placement, as script-made display objects and the
// timeline's root use it.
TEST_F(PlacementTest, PlacementByTheCore)
{
    TagStream tags;
    defineShape(tags, 1);
    tags.showFrame();
    auto movie = play(tags);
    SObject* root = movie->rootObject();
    PlaceInfo info;
    info.character = movie->character(1);
    info.depth = 9;
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kCreatedByScript;
    SObject* made = player()->placeObject(root, info);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->hasFlag(SObject::kScriptCreated));
    EXPECT_TRUE(made->hasFlag(SObject::kVisible));
    EXPECT_EQ(player()->removeObjectAtDepth(root, 8, nullptr), nullptr);
    EXPECT_EQ(player()->removeObjectAtDepth(root, 9, nullptr), made);
    EXPECT_TRUE(childDepths(root).empty());
    // No character is the inconsistency of an exhausted heap.
    EXPECT_EQ(player()->placeObject(root, PlaceInfo {}), nullptr);
    EXPECT_TRUE(player()->abortFlag());
}

// A duplicate takes the source's character and placement at its own depth;
// a new movie for a clip takes the clip's depth, name and matrix.
TEST_F(PlacementTest, DuplicatesAndMoviesInAClipsPlace)
{
    TagStream sprite;
    place(sprite, 1, 1);
    sprite.showFrame();
    TagStream tags;
    defineShape(tags, 1);
    qmvwriter::appendDefineSprite(tags, 2, sprite);
    qmvwriter::Placement p;
    p.characterId = 2;
    p.depth = 3;
    p.matrix = qmvwriter::Matrix { 0x10000, 0, 0, 0x10000, 80, 20 };
    p.name = "clip";
    qmvwriter::appendPlaceObject(tags, p);
    tags.showFrame();
    auto movie = play(tags, 1, 6);
    SObject* root = movie->rootObject();
    SObject* clip = childAtDepth(root, 3);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(player()->duplicateClip(clip, name("copy"), -1), nullptr);
    EXPECT_EQ(player()->duplicateClip(clip, name("copy"), 2130706429), nullptr);
    EXPECT_EQ(player()->duplicateClip(root, name("copy"), 5), nullptr) << "the root of its own movie";
    SObject* copy = player()->duplicateClip(clip, name("copy"), 7);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->character(), clip->character());
    EXPECT_EQ(copy->matrix.tx, 80);
    EXPECT_EQ(copy->name(), name("copy"));
    EXPECT_TRUE(copy->hasFlag(SObject::kScriptCreated));
    EXPECT_EQ(childDepths(copy), std::vector<int32_t>({ 1 })) << "its timeline shows its first frame";
    EXPECT_EQ(childDepths(root), std::vector<int32_t>({ 3, 7 }));

    ScriptPlayer* loaded = player()->movieFactories().newMovieForClip(clip);
    ASSERT_NE(loaded, nullptr);
    SObject* stand = childAtDepth(root, 3);
    ASSERT_NE(stand, nullptr);
    EXPECT_NE(stand, clip);
    EXPECT_EQ(loaded->rootObject(), stand);
    EXPECT_EQ(stand->name(), name("clip"));
    EXPECT_EQ(stand->matrix.tx, 80);
    EXPECT_EQ(stand->characterType(), CharacterDefinition::kMovieRoot);
}

// A bitmap placement (85) wraps its bitmap in a shape of the placed size;
// in a loaded image's movie the shape carries the image's kind, which
// makes the bitmap what the Loader shows.
TEST_F(PlacementTest, ABitmapPlacementWrapsTheBitmapAndNamesALoadedImagesKind)
{
    TagStream tags;
    qmvwriter::LosslessBitmap bitmap;
    bitmap.id = 1;
    bitmap.width = 2;
    bitmap.height = 1;
    bitmap.pixels.assign(2, qmvwriter::Rgba { 255, 0, 0, 255 });
    qmvwriter::appendDefineBitsLossless(tags, bitmap);
    qmvwriter::BitWriter placement;
    placement.u16(1);
    placement.u16(4);
    qmvwriter::writeRect(placement, { 0, 40, 0, 20 });
    tags.appendRaw(85, placement.take());
    tags.showFrame();
    const struct {
        int32_t contentKind;
        int32_t imageFormat;
    } cases[] = { { 0, 0 }, { 16, 16 }, { 2, 2 }, { 1, 0 } };
    for (const auto& c : cases) {
        auto movie = loadMovie(player(), movieBytes(tags));
        movie->setContentKind(c.contentKind);
        movie->setFlag(ScriptThread::kLoop, false);
        movie->advanceFrame();
        SObject* node = childAtDepth(movie->rootObject(), 4);
        ASSERT_NE(node, nullptr) << c.contentKind;
        EXPECT_EQ(node->characterType(), CharacterDefinition::kBitmapShape);
        EXPECT_EQ(node->character()->bitmapFill, movie->findCharacter(1));
        EXPECT_EQ(node->character()->bounds.xmax, 40);
        EXPECT_EQ(node->character()->imageFormat, c.imageFormat) << c.contentKind;
    }
}

} // namespace
