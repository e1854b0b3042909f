// game/anim/tests/WorkerModelTest.cpp: the worker's body (workerModel) on
// the runs that screens start by label, as the waiter's delivery plays it.
#include "game/anim/tests/BodyFixture.h"

#include <gtest/gtest.h>

namespace tvmplus::animtest {
namespace workermodel {

class WorkerModelTest : public BodyFixture {
protected:
    WorkerModelTest()
        : BodyFixture({}, {})
    {
    }
    // The hand numbers the body's scripts set (front, back).
    std::pair<double, double> hands(MovieClipObject* clip)
    {
        std::pair<double, double> out;
        inGame([&](Toplevel* t) {
            out = { t->core()->atomToNumber(game::get(t, clip->toAtom(), "frontHandFrame")),
                t->core()->atomToNumber(game::get(t, clip->toAtom(), "backHandFrame")) };
        });
        return out;
    }
};

TEST_F(WorkerModelTest, TheDeliveryStartsOnItsPoseAndLoopsKeepingIt)
{
    MovieClipObject* clip = makeBody("workerModel", false);
    ASSERT_NE(clip, nullptr);
    call(clip, "gotoAndPlay", { label("deliverfood") });
    EXPECT_EQ(clip->getCurrentFrame(), 1737);
    EXPECT_EQ(hands(clip), std::make_pair(1.0, 11.0));
    // To 1788, whose jump goes round to "loopdeliverfood" on the pose's
    // next frame, the delivery pose kept.
    for (int frame = 1738; frame <= 1788; ++frame)
        m_session.runFrame();
    EXPECT_EQ(clip->getCurrentFrame(), 1738);
    EXPECT_TRUE(clip->getIsPlaying());
    EXPECT_EQ(hands(clip), std::make_pair(1.0, 11.0));
    EXPECT_EQ(console(), "");
}

} // namespace workermodel
} // namespace tvmplus::animtest
