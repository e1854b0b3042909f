// game/core/tests/EndOfDayScreenTest.cpp: the day's results played in the
// game's movie over a new save slot: the texts and the lobby drawn at the
// display's scale, the day committed while the screen is built, the score
// panel's two paths (a promotion and none) with their cues, the reaction to
// the day's average, and the curtains after Skip handing over to the
// minigame even when the count-up's sound cannot play; and the day's save
// killed at each of its write steps.
#include "game/core/tests/DayEndFixture.h"
#include "platform/ios/ProcessorCount.h"
#include "player/sharedobjects/SharedObjectFile.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace endofdaytest {
namespace {

using namespace tvmplus;

class EndOfDayScreenTest : public tvmplus::gametest::DayEndFixture {
protected:
    Atom screen() { return get(module(), "endOfDayScreen"); }
    Atom panel() { return get(get(screen(), "clip"), "scoreclip"); }
    Atom user() { return get(module(), "userData"); }
    std::string panelText(const char* child)
    {
        return textOf(get(get(get(panel(), child), "num_txt"), "text"));
    }
    // A day of two customers with these points each.
    void playDay(double points)
    {
        for (int i = 0; i < 2; ++i)
            call(user(), "addToDailyScore", { num(90), num(80), num(70), num(60), num(points), num(150) });
        put(user(), "todayCustomers", num(2));
    }
    // Runs the screen's frames until it hands over (or the limit), noting
    // the first score-panel frame of each call and each frame label passed.
    void runScreen(int limit, const std::function<void(double)>& each = {})
    {
        for (int i = 0; i < limit && !m_handedOver; ++i) {
            m_calls.clear();
            frame([&] {
                if (atomIsNull(screen())) {
                    m_handedOver = true;
                    m_miniGameShown = !atomIsNull(get(module(), "miniGameScreen"));
                    return;
                }
                const double at = numberOf(panel(), "currentFrame");
                for (const std::string& call : m_calls)
                    m_firstFrameOf.emplace(call, at);
                const Atom label = get(panel(), "currentLabel");
                if (!atomIsNullOrUndefined(label))
                    m_labels.insert(textOf(label));
                m_framesSeen.insert(at);
                if (each)
                    each(at);
            });
        }
    }

    std::map<std::string, double> m_firstFrameOf;
    std::set<std::string> m_labels;
    std::set<double> m_framesSeen;
    bool m_handedOver = false;
    bool m_miniGameShown = false;
};

TEST_F(EndOfDayScreenTest, TheDayIsSavedAndDrawnAtTheDisplaysScale)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        playDay(100);
        put(module(), "upscaleAmount", num(2));
        EXPECT_EQ(numberOf(user(), "currentDay"), 1);
        call(module(), "showEndOfDayScreen");
        // The day is committed during set-up: the next day, its points in
        // the total, today cleared; what the panel shows was read before.
        EXPECT_EQ(numberOf(user(), "currentDay"), 2);
        EXPECT_EQ(numberOf(user(), "totalScore"), 200);
        EXPECT_EQ(numberOf(user(), "todayScore"), 0);
        EXPECT_EQ(panelText("todaypoints"), "200");
        EXPECT_EQ(panelText("totalpoints"), "0");
        EXPECT_EQ(numberOf(screen(), "newTotalPoints"), 200);
        // The text bitmaps at upscale 2, centred on their holders.
        const struct {
            const char* field;
            double width, height;
        } texts[] = { { "customersText", 80, 64 }, { "score1Text", 140, 64 }, { "score2Text", 140, 64 },
            { "score3Text", 140, 64 }, { "score4Text", 140, 64 }, { "qualityText", 328, 144 } };
        for (const auto& each : texts) {
            const Atom bitmap = get(screen(), each.field);
            EXPECT_EQ(numberOf(get(bitmap, "bitmapData"), "width"), each.width) << each.field;
            EXPECT_EQ(numberOf(get(bitmap, "bitmapData"), "height"), each.height) << each.field;
            EXPECT_EQ(numberOf(bitmap, "x"), -each.width / 4) << each.field;
        }
        const Atom lobby = get(get(screen(), "backdropBitmap"), "bitmapData");
        EXPECT_EQ(numberOf(lobby, "width"), 1387);
        EXPECT_EQ(numberOf(lobby, "height"), 640);
        EXPECT_TRUE(logged("End Of Day Backdrop: 1387 x 640, RAM = 3467.5 K"));
        // Without a waiter only the worker stands there.
        EXPECT_EQ(get(get(get(screen(), "clip"), "servershadow"), "visible"), kFalseAtom);
        EXPECT_EQ(textOf(get(get(screen(), "worker"), "lastAnimation")), "stand");
        EXPECT_TRUE(called("sound.switchMusic other"));
        EXPECT_EQ(get(user(), "playedALevel"), kTrueAtom);
    }),
        "");
    // A second run reads the saved day back.
    ASSERT_EQ(inMovie([&] {
        const Atom again = game::construct(m_t, "verodIred.data.UserData", { module() });
        call(again, "loadData", { num(1) });
        EXPECT_EQ(numberOf(again, "currentDay"), 2);
        EXPECT_EQ(numberOf(again, "totalScore"), 200);
    }),
        "");
}

TEST_F(EndOfDayScreenTest, APromotionFillsTheBarAndShowsTheNewRankTitleAndPay)
{
    std::string payBefore, payAfter, rankBefore;
    double rankShown = 0, oldRank = 0;
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        put(user(), "didCreateWaiter", kTrueAtom);
        oldRank = numberOf(user(), "myRank");
        // Points enough for two limits still promote once.
        const double limit = m_t->core()->atomToNumber(call(user(), "getNextRankLimit"));
        playDay(limit * 2);
        payBefore = textOf(call(user(), "getWeeklyWage", { kTrueAtom }));
        call(module(), "showEndOfDayScreen");
        EXPECT_EQ(numberOf(user(), "myRank"), oldRank + 1);
        EXPECT_EQ(get(screen(), "showRankUpgrade"), kTrueAtom);
        EXPECT_EQ(numberOf(screen(), "newBarPercentage"), 1);
        rankBefore = panelText("rank");
        EXPECT_EQ(textOf(get(get(get(panel(), "ranktitle"), "title_txt"), "text")),
            textOf(call(user(), "getRankTitle")));
        EXPECT_EQ(get(get(get(screen(), "clip"), "servershadow"), "visible"), kTrueAtom);
    }),
        "");
    std::string workerLevelUp, waiterLevelUp;
    runScreen(400, [&](double at) {
        if (at == 163) {
            workerLevelUp = textOf(get(get(screen(), "worker"), "lastAnimation"));
            waiterLevelUp = textOf(get(get(screen(), "waiter"), "lastAnimation"));
        }
        if (at == 164)
            rankShown = m_t->core()->atomToNumber(get(get(get(panel(), "rank"), "num_txt"), "text"));
        if (at == 188)
            payAfter = panelText("weeklypay");
        if (at == 192)
            payAfter = panelText("weeklypay");
    });
    EXPECT_TRUE(m_handedOver);
    EXPECT_EQ(rankBefore, std::to_string(int(oldRank)));
    EXPECT_EQ(rankShown, oldRank + 1);
    EXPECT_EQ(workerLevelUp, "levelup");
    EXPECT_EQ(waiterLevelUp, "levelup");
    EXPECT_TRUE(m_labels.count("levelup") && m_labels.count("showpayraise"));
    EXPECT_EQ(m_firstFrameOf["sound.playMusicClip customer_overjoyed.wav"], 164);
    EXPECT_EQ(m_firstFrameOf["sound.playSound talkbubble.wav"], 31);
    EXPECT_EQ(m_firstFrameOf["sound.playSound getstar.wav"], 191);
    EXPECT_EQ(m_firstFrameOf["sound.playSound earnpoints.wav"], 161);
    // Frames are read after the step: the count-up's end has already sent
    // the panel on to "levelup".
    EXPECT_EQ(m_firstFrameOf["sound.playSound pointsbar_finish.wav"], 162);
    EXPECT_NE(payAfter, payBefore);
    EXPECT_TRUE(m_miniGameShown);
    ASSERT_EQ(
        inMovie([&] { EXPECT_EQ(payAfter, textOf(call(user(), "getWeeklyWage", { kTrueAtom }))); }), "");
}

// Here, as in the promotion's test, the repeating count-up sound cannot
// play (the sound stand-in answers no channel): the count-up still ends and
// the screen goes on to its ending.
TEST_F(EndOfDayScreenTest, WithoutAPromotionTheRankTitleThenTheEnding)
{
    std::string payBefore;
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        playDay(50);
        call(module(), "showEndOfDayScreen");
        EXPECT_EQ(get(screen(), "showRankUpgrade"), kFalseAtom);
        payBefore = panelText("weeklypay");
    }),
        "");
    std::string payLater;
    int painted = 0;
    for (int i = 0; i < 4 && !m_handedOver; ++i) {
        runScreen(60, [&](double at) {
            if (at == 230)
                payLater = panelText("weeklypay");
        });
        painted += paintedAsWhole();
    }
    runScreen(400, [&](double at) {
        if (at == 230)
            payLater = panelText("weeklypay");
    });
    EXPECT_EQ(painted, 4);
    EXPECT_TRUE(m_handedOver);
    EXPECT_TRUE(m_miniGameShown);
    EXPECT_TRUE(m_labels.count("showranktitle") && m_labels.count("ending"));
    EXPECT_FALSE(m_labels.count("levelup") || m_labels.count("showpayraise"));
    EXPECT_EQ(payLater, payBefore);
    // The path passes the cues; at 189 it goes on to "ending" (191), past
    // the raised pay's frame.
    for (double cue : { 164.0, 177.0, 188.0, 191.0, 240.0 })
        EXPECT_TRUE(m_framesSeen.count(cue)) << cue;
    EXPECT_FALSE(m_framesSeen.count(190));
}

TEST_F(EndOfDayScreenTest, TheAverageChoosesTheReactionWithExclusiveBounds)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        playDay(50);
        call(module(), "showEndOfDayScreen");
    }),
        "");
    const struct {
        double points;
        const char* reaction;
    } cases[] = { { 162, "score_happy" }, { 160, "score_ok" }, { 122, "score_ok" }, { 120, "score_sad" } };
    for (const auto& each : cases) {
        std::string seen;
        ASSERT_EQ(inMovie([&] {
            put(screen(), "scoreToday", num(each.points));
            put(screen(), "customersToday", num(2));
            call(get(get(screen(), "clip"), "taco"), "gotoAndStop", { num(100) });
            call(panel(), "gotoAndPlay", { num(130) });
        }),
            "");
        frame([&] { seen = textOf(get(get(screen(), "worker"), "lastAnimation")); });
        EXPECT_EQ(seen, each.reaction) << each.points;
    }
}

// Skip during the count-up closes the curtains while the numbers go on;
// the screen hands over once they have closed.
TEST_F(EndOfDayScreenTest, SkipClosesTheCurtainsWhileTheNumbersCount)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        playDay(100);
        call(module(), "showEndOfDayScreen");
    }),
        "");
    double timerAtSkip = -1, timerLater = -1;
    bool curtainsStarted = false;
    runScreen(400, [&](double at) {
        if (at == 161 && timerAtSkip < 0 && numberOf(screen(), "barTimer") == 10) {
            timerAtSkip = numberOf(screen(), "barTimer");
            call(screen(), "clickSkip", { kNullAtom });
            curtainsStarted = numberOf(get(get(screen(), "clip"), "curtains"), "currentFrame") == 2;
            EXPECT_TRUE(called("sound.playSound buttonclick.wav"));
            EXPECT_EQ(get(get(get(screen(), "clip"), "skip_btn"), "visible"), kFalseAtom);
        } else if (timerAtSkip >= 0 && timerLater < 0 && !atomIsNull(screen())) {
            timerLater = numberOf(screen(), "barTimer");
        }
    });
    EXPECT_TRUE(curtainsStarted);
    EXPECT_GT(timerLater, timerAtSkip);
    EXPECT_TRUE(m_handedOver);
    EXPECT_TRUE(m_miniGameShown);
}

// A forked process has no painting threads but the one that forked: the
// player is made to paint on that one alone.
class EndOfDaySaveTest : public EndOfDayScreenTest {
protected:
    void SetUp() override
    {
        setProcessorCountForTesting(1);
        EndOfDayScreenTest::SetUp();
    }
    void TearDown() override
    {
        EndOfDayScreenTest::TearDown();
        setProcessorCountForTesting(0);
    }
};

// The process killed at each write step of the day's results in turn (a
// kill the game cannot catch): slot 1 is the day before or the day saved,
// whole, and loads as one of them with the slot's furniture.
TEST_F(EndOfDaySaveTest, KilledAtAnyWriteStepTheSlotIsTheDayBeforeOrTheDaySaved)
{
    ASSERT_EQ(inMovie([&] {
        newSlot();
        standSound();
        playDay(100);
    }),
        "");
    namespace fs = std::filesystem;
    fs::path slot;
    for (const auto& entry : fs::recursive_directory_iterator(m_root))
        if (entry.path().extension() == ".sol") {
            EXPECT_TRUE(slot.empty()) << "a second slot file " << entry.path();
            slot = entry.path();
        }
    ASSERT_FALSE(slot.empty());
    const auto slotBytes = [&] {
        std::ifstream in(slot, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = slotBytes();
    ASSERT_FALSE(before.empty());
    // Kill number n comes at the n-th write step reached, over all the
    // flushes the results make; the first run that reaches fewer steps
    // wrote the whole day.
    static int s_stepsLeft;
    std::vector<std::string> killed;
    std::string saved;
    for (int kill = 0; kill < 64 && saved.empty(); ++kill) {
        s_stepsLeft = kill;
        std::ofstream(slot, std::ios::binary | std::ios::trunc) << before;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SharedObjectFile::setWriteStepHook([](SharedObjectFile::WriteStep) {
                if (s_stepsLeft-- == 0)
                    std::raise(SIGKILL);
            });
            const bool clean = inMovie([&] { call(module(), "showEndOfDayScreen"); }).empty();
            std::_Exit(clean ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ASSERT_EQ(WTERMSIG(status), SIGKILL) << "at step " << kill;
            killed.push_back(slotBytes());
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "at step " << kill;
        saved = slotBytes();
    }
    ASSERT_FALSE(saved.empty());
    ASSERT_NE(saved, before);
    // A whole write has six steps.
    ASSERT_GE(killed.size(), 6u);
    for (size_t i = 0; i < killed.size(); ++i)
        EXPECT_TRUE(killed[i] == before || killed[i] == saved) << "killed at step " << i;
    // The two files as they were written (one reading each, as a run
    // loading them would): day 1 with no score and the wall not yet a day
    // old, then day 2 with the day's 200 points and the furniture's first
    // entry ["wall1", 0, 1, 1, 1].
    using namespace std::string_literals;
    const std::string wall = "inventory\x09\x05\x01\x09\x0b\x01\x06\x0bwall1\x04\x00\x04\x01\x04\x01\x04"s;
    // The members' order in the file follows the record's table, which
    // other changes may reorder: each member is looked for alone.
    const struct {
        const std::string& bytes;
        std::string day, score;
        char age;
    } files[] = { { before, "\007day\x04\x01"s, "\x0bscore\x04\x00"s, '\x00' },
        { saved, "\007day\x04\x02"s, "\x0bscore\x04\x81\x48"s, '\x01' } };
    for (const auto& file : files) {
        EXPECT_NE(file.bytes.find(file.day), std::string::npos) << file.bytes.size();
        EXPECT_NE(file.bytes.find(file.score), std::string::npos) << file.bytes.size();
        EXPECT_NE(file.bytes.find(wall + file.age), std::string::npos) << file.bytes.size();
    }
}

} // namespace
} // namespace endofdaytest
