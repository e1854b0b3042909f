// player/movie/tests/IdleTimelineTest.cpp: the frame driver's walk passes
// by the timelines whose advance would do nothing, and every change that
// gives one something to do again brings it back into the walk.
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/tests/TimelineSupport.h"

#include <functional>

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

class WalkingPlayer : public NoticePlayer {
public:
    using NoticePlayer::NoticePlayer;
    void walkTimelines() { runFrameStep(FrameStep::Timelines); }
};

class IdleTimelineTest : public LegacyPlayerFixture {
protected:
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<WalkingPlayer>(gc);
    }
    void walk() { static_cast<WalkingPlayer*>(player())->walkTimelines(); }
    bool markedIdle(const ScriptThread* thread)
    {
        return player()->threadRegistry().threadMarkedIdle(thread->registryIndex());
    }

    // A newer-content movie whose one clip (depth 1) has five frames, placed
    // and shown; the clip's timeline.
    ScriptThread* placeClip()
    {
        TagStream clip;
        for (int i = 0; i < 5; ++i)
            clip.showFrame();
        TagStream tags;
        qmvwriter::appendDefineSprite(tags, 2, clip);
        place(tags, 2, 1);
        tags.showFrame();
        m_movie = loadMovie(player(), movieBytes(tags, 10, true));
        m_movie->setFlag(ScriptThread::kLoop, false);
        m_movie->advanceFrame();
        SObject* node = childAtDepth(m_movie->rootObject(), 1);
        return node ? node->thread() : nullptr;
    }
    void TearDown() override
    {
        m_movie.reset();
        LegacyPlayerFixture::TearDown();
    }
    std::unique_ptr<ScriptPlayer> m_movie;
};

TEST_F(IdleTimelineTest, AStoppedClipSitsOutTheWalkUntilSomethingGivesItWork)
{
    constexpr int32_t kUnchecked = -1;
    struct Case {
        const char* what;
        std::function<void(ScriptThread&, ScriptPlayer&)> change;
        int32_t advanced;
        bool idleAfter;
    };
    const Case cases[] = {
        { "left stopped", [](ScriptThread&, ScriptPlayer&) {}, 0, true },
        { "played again", [](ScriptThread& clip, ScriptPlayer&) { clip.play(); }, 1, false },
        { "given an advance to skip",
            [](ScriptThread& clip, ScriptPlayer&) { clip.setFlag(ScriptThread::kSkipNextAdvance, true); }, 0,
            true },
        { "played, then removed",
            [](ScriptThread& clip, ScriptPlayer&) {
                clip.play();
                clip.setFlag(ScriptThread::kRemovingThread, true);
            },
            0, true },
        // Playing again from no frame: what its advance then reaches is
        // the timeline's own business.
        { "reset", [](ScriptThread& clip, ScriptPlayer&) { clip.reset(); }, kUnchecked, false },
        // Older content hears its enterFrame clip event even when stopped.
        { "its movie's content turned older", [](ScriptThread&, ScriptPlayer& movie) { movie.setTX3(false); },
            0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptThread* clip = placeClip();
        ASSERT_NE(clip, nullptr);
        walk();
        clip->stop();
        walk();
        const int32_t stoppedAt = clip->currentFrame();
        ASSERT_TRUE(markedIdle(clip));
        c.change(*clip, *m_movie);
        if (!c.idleAfter) {
            EXPECT_FALSE(markedIdle(clip)) << "the change alone brings it back";
        }
        walk();
        if (c.advanced != kUnchecked) {
            EXPECT_EQ(clip->currentFrame() - stoppedAt, c.advanced);
        }
        EXPECT_FALSE(clip->hasFlag(ScriptThread::kSkipNextAdvance));
        EXPECT_EQ(markedIdle(clip), c.idleAfter);
    }
}

} // namespace
