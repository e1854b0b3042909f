// player/movie/tests/TimelineTest.cpp: tag dispatch and the timeline on
// writer movies: consumed codes, handlers that overrun their tag, corrupt
// headers, looping, waiting for data, silent backward seeks, root names
// and frame labels.
#include "legacy/objects/ActionList.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/ScriptThreadTags.h"
#include "player/movie/tests/TimelineSupport.h"

#include <set>

namespace {

using namespace timelinetest;
using qmvwriter::HeaderRule;
using qmvwriter::TagStream;

class TimelineTest : public LegacyPlayerFixture {
protected:
    size_t queuedActions() { return player()->actionList(CorePlayer::kNormalQueue)->count(); }
    void clearActions() { player()->actionList(CorePlayer::kNormalQueue)->clear(); }
    // frames frames, each with one DoAction block.
    static TagStream framesWithActions(int frames)
    {
        TagStream tags;
        const uint8_t action[] = { 0x00 };
        for (int i = 0; i < frames; ++i) {
            qmvwriter::appendDoAction(tags, action);
            tags.showFrame();
        }
        return tags;
    }
};

// Every code of the dispatch table goes to the group the timeline gives it;
// the consumed codes have no handler at all.
TEST_F(TimelineTest, TheTableSendsEachCodeToItsGroup)
{
    const std::set<uint16_t> definitions
        = { 0, 2, 3, 6, 7, 8, 10, 11, 13, 14, 17, 20, 21, 22, 23, 32, 33, 34, 35, 36, 37, 39, 46, 48, 56, 57,
              60, 62, 63, 64, 65, 69, 71, 73, 74, 75, 78, 83, 84, 85, 86, 87, 90, 91, 93, 1022 };
    const std::set<uint16_t> controls
        = { 1, 4, 5, 9, 12, 15, 18, 19, 26, 28, 43, 45, 59, 61, 66, 70, 72, 76, 82, 89, 94 };
    const std::set<uint16_t> consumed = { 67, 68, 80, 81, 254 };
    for (uint16_t code = 0; code < 1024; ++code) {
        SCOPED_TRACE(code);
        const ThreadTagHandlers::Entry entry = ThreadTagHandlers::entryFor(code);
        const TagGroup expected = definitions.count(code) ? TagGroup::Definition
            : controls.count(code)                        ? TagGroup::Control
            : consumed.count(code)                        ? TagGroup::Consumed
                                                          : TagGroup::None;
        EXPECT_EQ(entry.group, expected);
        if (expected == TagGroup::Consumed || expected == TagGroup::None) {
            EXPECT_EQ(entry.handler, nullptr);
        }
    }
}

// DoInitAction queues its sprite's actions on the init queue once per
// sprite definition, however often the timeline passes the tag; a tag for
// a character that is no sprite, or for none, queues nothing.
TEST_F(TimelineTest, DoInitActionQueuesItsSpritesActionsOnce)
{
    TagStream tags;
    defineShape(tags, 1);
    TagStream inner;
    inner.showFrame();
    qmvwriter::appendDefineSprite(tags, 2, inner);
    const uint8_t forSprite[] = { 2, 0, 0x00 };
    const uint8_t forShape[] = { 1, 0, 0x00 };
    const uint8_t forNone[] = { 9, 0, 0x00 };
    for (const auto& body : { std::span<const uint8_t>(forSprite), std::span<const uint8_t>(forShape),
             std::span<const uint8_t>(forNone) })
        tags.appendRaw(59, body);
    tags.showFrame();
    tags.appendRaw(59, forSprite);
    tags.showFrame();
    ActionList* init = player()->actionList(CorePlayer::kInitQueue);
    init->clear();
    auto movie = loadMovie(player(), movieBytes(tags));
    // Round the two frames twice: the second tag and the replays add none.
    for (int i = 0; i < 4; ++i)
        movie->advanceFrame();
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(init->count(), 1u);
    EXPECT_EQ(queuedActions(), 0u);
    init->clear();
}

// The consumed codes (and a code no table names) change nothing: the movie
// plays through them with its dictionary and children as they were.
TEST_F(TimelineTest, ConsumedCodesDoNothing)
{
    TagStream tags;
    defineShape(tags, 1);
    const uint8_t body[] = { 1, 0, 1, 0, 0, 0 };
    for (uint16_t code : { 67, 68, 80, 81, 254, 300 })
        tags.appendRaw(code, body);
    tags.showFrame();
    tags.showFrame();
    auto movie = loadMovie(player(), movieBytes(tags));
    movie->setFlag(ScriptThread::kLoop, false);
    for (int i = 0; i < 3; ++i)
        movie->advanceFrame();
    EXPECT_FALSE(player()->abortFlag());
    EXPECT_EQ(movie->currentFrame(), 1);
    EXPECT_EQ(movie->status(), 0);
    EXPECT_TRUE(childDepths(movie->rootObject()).empty());
    EXPECT_NE(movie->character(1), nullptr);
}

// A handler whose record runs past its tag aborts the player; every later
// timeline call answers -5.
TEST_F(TimelineTest, AHandlerOverrunningItsTagAbortsThePlayer)
{
    TagStream tags;
    // A DefineShape of only an id and the start of a RECT of 31-bit fields.
    const uint8_t shortShape[] = { 1, 0, 0xF8 };
    tags.appendRaw(2, shortShape);
    tags.showFrame();
    tags.showFrame();
    auto movie = loadMovie(player(), movieBytes(tags));
    movie->advanceFrame();
    EXPECT_TRUE(player()->abortFlag());
    EXPECT_FALSE(movie->isPlaying());
    EXPECT_EQ(movie->status(), ScriptThread::kAborting);
    EXPECT_EQ(movie->seek(1, false), ScriptThread::kAborting);
    EXPECT_EQ(movie->runTagsToFrame(1), ScriptThread::kAborting);
    EXPECT_EQ(movie->processTag(), ScriptThread::kAborting);
}

// A long header with a negative length is a corrupt tag: -1, the player
// aborts and the timeline stops.
TEST_F(TimelineTest, ACorruptHeaderStopsTheTimeline)
{
    TagStream tags;
    tags.showFrame();
    Bytes bytes = movieBytes(tags);
    // The End tag becomes a long header whose length is negative.
    ASSERT_GE(bytes.size(), 2u);
    bytes.erase(bytes.end() - 2, bytes.end());
    for (uint8_t b : { 0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF })
        bytes.push_back(b);
    bytes[4] = uint8_t(bytes.size());
    bytes[5] = uint8_t(bytes.size() >> 8);
    auto movie = loadMovie(player(), bytes);
    EXPECT_EQ(movie->runTagsToFrame(0), ScriptThread::kTagDone);
    EXPECT_EQ(movie->processTag(), ScriptThread::kCorrupt);
    EXPECT_TRUE(player()->abortFlag());
    movie->advanceFrame();
    EXPECT_FALSE(movie->isPlaying());
}

// A tag block measures to its End tag, or to its last whole tag when a tag
// or header runs past its bytes; a negative long length is corrupt: 0, and
// the player aborts. Each case's bytes are exactly its length, so a read
// past them would be caught.
TEST_F(TimelineTest, TagBlocksMeasureToTheirLastWholeTag)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t measured;
        bool aborts;
    };
    // Headers: code << 6 | length, little-endian; length 63 brings a 32-bit one.
    const Bytes showFrame = { 0x40, 0x00 };
    const Bytes action = { 0x03, 0x03, 0x96, 0x00, 0x00 }; // code 12, three bytes
    const Bytes longAction = { 0x3F, 0x03, 0x04, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04 };
    const Bytes end = { 0x00, 0x00 };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const Case cases[] = {
        { "empty", {}, 0, false },
        { "only End", end, 0, false },
        { "tags then End", join({ action, showFrame, end }), 7, false },
        { "a long header", join({ longAction, showFrame, end }), 12, false },
        { "bytes after End", join({ showFrame, end, action }), 2, false },
        { "no End", join({ action, showFrame }), 7, false },
        { "a tag cut short", join({ showFrame, Bytes(action.begin(), action.end() - 1) }), 2, false },
        { "a header cut short", join({ showFrame, { 0x40 } }), 2, false },
        { "a long length cut short", join({ showFrame, { 0x3F, 0x03, 0x04, 0x00 } }), 2, false },
        { "a long length past the block", join({ showFrame, { 0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0x7F }, end }), 2,
            false },
        { "a negative long length", join({ showFrame, { 0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF }, end }), 0,
            true },
    };
    ScriptThread thread(player());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player()->setAbortFlag(false);
        auto bytes = std::make_unique<uint8_t[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
        EXPECT_EQ(thread.measureTagBlock(bytes.get(), int32_t(c.bytes.size())), c.measured);
        EXPECT_EQ(player()->abortFlag(), c.aborts);
    }
    EXPECT_EQ(thread.measureTagBlock(nullptr, 8), 0) << "no bytes";
    EXPECT_EQ(thread.measureTagBlock(showFrame.data(), -1), 0) << "a negative length";
    player()->setAbortFlag(false);
}

// With loop set the End tag takes the timeline back to frame 0 and it goes
// on playing; without, it stops on its last frame.
TEST_F(TimelineTest, ItLoopsFromItsEndOrStopsOnItsLastFrame)
{
    for (const bool loop : { true, false }) {
        SCOPED_TRACE(loop ? "loop" : "no loop");
        TagStream tags;
        for (int i = 0; i < 3; ++i)
            tags.showFrame();
        auto movie = loadMovie(player(), movieBytes(tags));
        movie->setFlag(ScriptThread::kLoop, loop);
        std::vector<int32_t> frames;
        for (int i = 0; i < 5; ++i) {
            movie->advanceFrame();
            frames.push_back(movie->currentFrame());
        }
        EXPECT_EQ(
            frames, loop ? std::vector<int32_t>({ 0, 1, 2, 0, 1 }) : std::vector<int32_t>({ 0, 1, 2, 2, 2 }));
        EXPECT_EQ(movie->isPlaying(), loop);
    }
}

// Data that ends inside a tag leaves the timeline on its frame without a
// report until the rest arrives; the movie's root never passes its last
// loaded frame.
TEST_F(TimelineTest, ATimelineWaitsForDataOnItsFrame)
{
    TagStream tags;
    const Bytes padding(100, 7);
    for (int i = 0; i < 4; ++i) {
        qmvwriter::appendDefineBinaryData(tags, uint16_t(i + 1), padding);
        tags.showFrame();
    }
    const Bytes bytes = movieBytes(tags);
    // Cut inside frame 2's binary-data tag: the last two frames take 112
    // bytes (a long header) and a ShowFrame each, then the End tag.
    const size_t cut = bytes.size() - 2 - 2 * 114 + 20;
    auto movie = loadMovie(player(), bytes, cut);
    ASSERT_EQ(movie->framesLoaded(), 1);
    for (int i = 0; i < 6; ++i) {
        movie->advanceFrame();
        EXPECT_LE(movie->currentFrame(), movie->framesLoaded());
    }
    EXPECT_EQ(movie->currentFrame(), 1);
    EXPECT_TRUE(movie->isPlaying());
    EXPECT_FALSE(player()->abortFlag());
    // A stopped timeline sent to a frame not yet there remembers it.
    movie->seekToFrame(3);
    EXPECT_TRUE(movie->hasFlag(ScriptThread::kWaitingForData));
    EXPECT_EQ(movie->wantedFrame(), 3);
    deliverRest(*movie, bytes, cut);
    EXPECT_FALSE(movie->hasFlag(ScriptThread::kWaitingForData));
    EXPECT_EQ(movie->currentFrame(), 3);
}

// A backward seek replays the timeline silently: only the goal frame's
// action block is queued. A seek to the current frame runs no tag.
TEST_F(TimelineTest, SeeksRunOnlyTheGoalFramesActions)
{
    auto movie = loadMovie(player(), movieBytes(framesWithActions(4)));
    for (int i = 0; i < 4; ++i)
        movie->advanceFrame();
    ASSERT_EQ(movie->currentFrame(), 3);
    EXPECT_EQ(queuedActions(), 4u);
    clearActions();
    movie->seekToFrame(1);
    EXPECT_EQ(movie->currentFrame(), 1);
    EXPECT_EQ(queuedActions(), 1u) << "frame 0 replays silently";
    EXPECT_FALSE(movie->isPlaying());
    clearActions();
    movie->seekToFrame(1);
    EXPECT_EQ(queuedActions(), 0u);
    EXPECT_EQ(movie->seek(1, false), ScriptThread::kTagDone);
    EXPECT_EQ(queuedActions(), 0u);
    movie->seekToFrame(3);
    EXPECT_EQ(queuedActions(), 1u) << "frame 2 is skipped silently";
}

// The roots a player places for TX3 movies are named root1, root2, ...
TEST_F(TimelineTest, TX3RootsAreNumbered)
{
    TagStream tags;
    tags.showFrame();
    auto first = loadMovie(player(), movieBytes(tags, 10, true));
    auto second = loadMovie(player(), movieBytes(tags, 10, true));
    // Each at a level of its own: one depth holds one version-10 instance.
    first->setDepth(1);
    second->setDepth(2);
    first->advanceFrame();
    second->advanceFrame();
    ASSERT_TRUE(first->rootObject() && second->rootObject());
    EXPECT_EQ(first->rootObject()->name(), name("root1"));
    EXPECT_EQ(second->rootObject()->name(), name("root2"));
    EXPECT_EQ(first->rootObject()->characterType(), CharacterDefinition::kMovieRoot);
    EXPECT_TRUE(first->hasFlag(ScriptThread::kRootCreated));
}

TEST_F(TimelineTest, LabelsAreFoundByNameAndFrame)
{
    TagStream tags;
    tags.showFrame();
    qmvwriter::appendFrameLabel(tags, "intro");
    tags.showFrame();
    qmvwriter::appendFrameLabel(tags, "Outro");
    tags.showFrame();
    auto movie = loadMovie(player(), movieBytes(tags));
    EXPECT_EQ(movie->findLabel("intro", 0, false), 1);
    EXPECT_EQ(movie->findLabel("OUTRO", 0, false), 2);
    EXPECT_EQ(movie->findLabel("OUTRO", 0, true), -1);
    EXPECT_EQ(movie->findLabel("intro", 2, false), -1) << "not at or after frame 2";
    EXPECT_EQ(movie->findLabel("none", 0, false), -1);
    EXPECT_STREQ(movie->labelAtFrame(1), "intro");
    EXPECT_STREQ(movie->labelAtFrame(2), "Outro");
    EXPECT_EQ(movie->labelAtFrame(0), nullptr);
    EXPECT_EQ(movie->labelAtFrame(7), nullptr);
    // The scan leaves the timeline where it was.
    movie->advanceFrame();
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 1);
    EXPECT_STREQ(movie->currentLabel(), "intro");
}

// gotoRootFrame seeks the level-0 movie; runFrameActions queues one frame's
// blocks from a reader of its own.
TEST_F(TimelineTest, ThePlayerGoesToFramesOfItsRootMovie)
{
    const Bytes bytes = movieBytes(framesWithActions(3));
    ScriptPlayer* root = player()->rootMovie();
    root->setSecurityContext(SecurityContext::create(gc(), root, 10));
    root->streamReceived(bytes.data(), int32_t(bytes.size()), false);
    player()->gotoRootFrame(2);
    EXPECT_EQ(root->currentFrame(), 2);
    EXPECT_FALSE(root->isPlaying());
    EXPECT_FALSE(player()->abortFlag());
    player()->runFrameActions(root, 1);
    EXPECT_EQ(root->currentFrame(), 2);
    EXPECT_FALSE(player()->abortFlag());
}

} // namespace
