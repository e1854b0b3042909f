// game/stations/tests/BakePlayTest.cpp: the bake station played through the
// host as the main program plays the game's movie, with scripted drags and
// a tap: a tossed dough ball dragged from the track into an oven spot,
// baked to its gauge's target, dragged onto plate 0 and sent off with
// finish_0; the raw, baking and baked pictures and the plate sliding off in
// the frames, every frame equal to the run repainted whole. The day's cycle
// is stood in for by updating the station before each frame.
#include "game/core/tests/GameMovieTest.h"
#include "game/stations/tests/StationPlayFixture.h"
#include "platform/ios/gl/EAGLLayer.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <unistd.h>

namespace tvmplus::gametest {
namespace bakeplay {

// Frames of the script: the drag into the oven, the drag onto the plate
// once the gauge shows the target (4 units a frame on day 1 make 1500 in
// 375 frames), the finish tap and the slide.
constexpr int kOvenDown = 40;
constexpr int kPlateDown = 445;
constexpr int kFinishTap = 465;
constexpr int kLastFrame = 475;
constexpr int kRawFrame = 30;
constexpr int kBakingFrame = 200;
constexpr int kBakedFrame = kPlateDown - 2;
constexpr int kDragFrames = 10;

struct BakeRun {
    std::map<int, std::vector<uint32_t>> frames; // the frames kept, by number
    int32_t width = 0;
    std::string error;
    std::map<int, std::pair<int, int>> doughPixel; // a stage pixel of the cookie's dough
    std::map<int, double> doughFrame; // the cookie's picture at the kept frames
    std::map<int, double> gaugeFrame;
    std::map<int, double> plateX; // the sent plate's x
    double queued = 0; // plates on the build station's queue at the end
};

class BakePlay : public StationPlay {
protected:
    // The day as the bake station asks it, on day 1 without the tutorial.
    Atom openDay()
    {
        const Atom m = module();
        put(m, "training", kFalseAtom);
        put(get(m, "userData"), "currentDay", num(1));
        for (const auto& [field, cls] : { std::pair { "hud", "verodIred.screens.GameHUD" },
                 { "controls", "verodIred.events.GameControls" },
                 { "ticketManager", "verodIred.managers.TicketManager" },
                 { "buildScreen", "verodIred.screens.BuildScreen" },
                 { "bakeScreen", "verodIred.screens.BakeScreen" } })
            put(m, field, game::construct(m_t, cls, { m }));
        return get(m, "bakeScreen");
    }
    static void addDrag(std::string& script, int down, std::pair<int, int> from, std::pair<int, int> to)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%d down %d %d\n", down, from.first, from.second);
        script += line;
        for (int i = 1; i <= kDragFrames; ++i) {
            std::snprintf(line, sizeof line, "%d move %d %d\n", down + i,
                from.first + (to.first - from.first) * i / kDragFrames,
                from.second + (to.second - from.second) * i / kDragFrames);
            script += line;
        }
        std::snprintf(line, sizeof line, "%d up %d %d\n", down + kDragFrames + 1, to.first, to.second);
        script += line;
    }
    static bool kept(int frame)
    {
        return frame % 25 == 0 || frame == kRawFrame
            || (frame >= kPlateDown - 2 && frame <= kPlateDown + kDragFrames + 3) || frame >= kFinishTap;
    }

    BakeRun play(bool whole)
    {
        BakeRun run;
        HostSession session;
        ScriptObject* root = openGame(session, whole, run.error);
        if (!root)
            return run;
        Atom bake = kNullAtom;
        Atom ball = kNullAtom;
        Atom sent = kNullAtom;
        std::string script;
        run.error = inGame(session, root, [&] {
            call(module(), "removeSplashScreen");
            bake = openDay();
            // The dough station's toss: a full ball of regular dough with chips.
            ball = game::construct(m_t, "verodIred.models.Cookie",
                { module(), food("DOUGH_REGULAR"), food("MIXABLE_CHOCOLATECHIPS"), num(100), num(0) });
            call(bake, "addToWaitingCookies", { ball });
            call(get(module(), "hud"), "startTransition", { text("bake"), num(1) });
            // Where the finger goes, with the station at rest.
            const Atom clip = get(bake, "clip");
            const Atom startX = get(clip, "x");
            put(clip, "x", num(0));
            const Atom holder = get(clip, "holder");
            const double track = numberOf(get(clip, "track"), "x");
            addDrag(script, kOvenDown, onStage(holder, track - 22, 241 - 5), onStage(holder, 200, 120 - 5));
            addDrag(script, kPlateDown, onStage(holder, 200, 120), onStage(holder, 100, 220));
            const Atom finish = get(clip, "finish_0");
            const auto tap = onStage(finish, 22, 11);
            char line[64];
            std::snprintf(line, sizeof line, "%d tap %d %d\n", kFinishTap, tap.first, tap.second);
            script += line;
            put(clip, "x", startX);
        });
        if (!run.error.empty())
            return run;
        const std::string path = "/tmp/vh-bake-play-" + std::to_string(getpid()) + ".txt";
        std::ofstream(path) << script;
        const bool loaded = session.loadInput(path);
        std::remove(path.c_str());
        if (!loaded) {
            run.error = session.error();
            return run;
        }
        for (int frame = 3; frame <= kLastFrame; ++frame) {
            run.error = inGame(session, root, [&] {
                call(bake, "updateScreen");
                if (!kept(frame))
                    return;
                run.doughFrame[frame] = numberOf(ball, "doughFrame");
                run.gaugeFrame[frame]
                    = numberOf(get(get(get(bake, "clip"), "meter_7"), "inside"), "currentFrame");
                const Atom leaving = get(bake, "leavingQueue");
                if (numberOf(leaving, "length") > 0) {
                    sent = get(leaving, "0");
                    run.plateX[frame] = numberOf(get(sent, "clip"), "x");
                }
                if (frame == kRawFrame || frame == kBakingFrame || frame == kBakedFrame) {
                    // Beside the mix-in dots, on the dough.
                    const Atom clip = get(ball, "clip");
                    run.doughPixel[frame] = onStage(clip, 28, 0);
                }
            });
            if (!run.error.empty())
                return run;
            session.runFrame();
            if (kept(frame))
                run.frames[frame] = session.layer().presentedImage();
        }
        run.width = session.layer().presentedWidth();
        run.error = inGame(session, root,
            [&] { run.queued = numberOf(get(get(module(), "buildScreen"), "waitingQueue"), "length"); });
        return run;
    }
};

TEST_F(BakePlay, ABallIsBakedPlatedAndSentOnAndEveryFrameEqualsAWholeRepaint)
{
    const BakeRun dirty = play(false);
    ASSERT_EQ(dirty.error, "");
    // Raw on the track, baking in spot 7 (the front row's middle), baked
    // when its gauge turns to the target, then plated and sent on.
    const char* const doneness[] = { "F8E8C8", "F4E0BC", "F0D8B0", "ECD0A4", "E8C898", "E4C08C", "E0B880",
        "DCB074", "D8A868", "D4A05C", "C89050" };
    auto pixel = [&](int frame) {
        const auto [x, y] = dirty.doughPixel.at(frame);
        return dirty.frames.at(frame)[size_t(y) * size_t(dirty.width) + size_t(x)] & 0xFFFFFF;
    };
    EXPECT_EQ(dirty.doughFrame.at(kRawFrame), 1);
    const double baking = dirty.doughFrame.at(kBakingFrame);
    EXPECT_GE(baking, 2);
    EXPECT_LE(baking, 10);
    EXPECT_EQ(dirty.gaugeFrame.at(kBakingFrame), 1);
    EXPECT_EQ(dirty.doughFrame.at(kBakedFrame), 11);
    EXPECT_EQ(dirty.gaugeFrame.at(kBakedFrame), 2);
    for (const auto& [frame, look] :
        { std::pair { kRawFrame, 1.0 }, { kBakingFrame, baking }, { kBakedFrame, 11.0 } })
        EXPECT_EQ(pixel(frame), std::stoul(doneness[int(look) - 1], nullptr, 16)) << "frame " << frame;
    EXPECT_EQ(logged("[Added cookie to Plate]"), 1);
    EXPECT_EQ(dirty.queued, 1);
    ASSERT_GE(dirty.plateX.size(), 4u);
    EXPECT_GT(dirty.plateX.rbegin()->second, dirty.plateX.begin()->second);
    const BakeRun whole = play(true);
    ASSERT_EQ(whole.error, "");
    ASSERT_EQ(whole.frames.size(), dirty.frames.size());
    for (const auto& [frame, image] : dirty.frames) {
        const std::vector<uint32_t>& other = whole.frames.at(frame);
        size_t differing = 0;
        for (size_t p = 0; p < image.size(); ++p)
            differing += image[p] != other[p];
        EXPECT_EQ(differing, 0u) << "frame " << frame;
    }
}

} // namespace bakeplay
} // namespace tvmplus::gametest
