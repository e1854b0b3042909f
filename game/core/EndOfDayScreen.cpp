// game/core/EndOfDayScreen.cpp: the results that follow every working day.
// The day is read and then committed to the save data while the screen is
// built; the two panels only replay the change: the tally of the day's
// grades, then the score panel, whose points count up into the rank bar and
// which, after a promotion, shows the new rank, title and pay. When the
// curtains have closed (at the panel's end, or early after Skip) the screen
// hands over to the minigame chooser.
#include "gen/game/EndOfDayScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ResultsBackdropAhead.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/core/StreetBackdrop.h"
#include "game/orders/LobbyAhead.h"
#include "game/save/SaveCells.h"
#include "gen/game/FinishDayScreen.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::join;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace endofday {

using Screen = gamelib::EndOfDayScreenSlotsAccess<>;

// The tally panel's frames with a sound of their own while it plays.
constexpr double kDropFrames[] = { 17, 31, 41, 57, 75 };
// Compared for equality with the tally's current frame in updateScreen, so the sound starts on the
// handler run that finds the tally on frame 96 and on no other frame.
constexpr double kGrabFrame = 96;

using game::numberAt;

// Gives null once destroy has cleared gameObj. updateScreen tests the slot before it gets here,
// and destroy clears it last because it still needs the module to unhook the resize listener.
Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Screen(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

// Looked up anew on each call. scorePhase relies on this to read the rank and pay as they stand
// after saveScores, not the figures setupScreen wrote into the panel.
Atom userDataOf(Toplevel* t, ScriptObject* self)
{
    return get(t, moduleOf(self), gamelib::members::GameModule::userData);
}

// Text fields are given a string, so numbers such as the customer count go through the core's
// conversion first.
Atom asText(Toplevel* t, Atom value)
{
    return t->core()->atomToString(value)->toAtom();
}

void setText(Toplevel* t, Atom holder, const char* field, Atom value)
{
    set(t, get(t, holder, field), "text", asText(t, value));
}

Atom withCommas(Toplevel* t, Atom value)
{
    return call(t, definition(t, "quillane.api.utils.StringUtility"),
        gamelib::members::StringUtility::addCommasToNumber, { value });
}

// The third value is the difference to travel, not the end value: going from 200 to 500 passes 200
// and 300. Callers set the exact end value themselves when the time is up, so the final figures do
// not depend on how the curve ends.
double easeOut(Toplevel* t, double time, double from, double change, double duration)
{
    return t->core()->atomToNumber(
        call(t, definition(t, "quillane.api.utils.QuadraticEase"), gamelib::members::QuadraticEase::easeOut,
            { number(t, time), number(t, from), number(t, change), number(t, duration) }));
}

// Returns whatever playSound gives, which can be null or undefined when nothing starts. A caller
// that keeps the result to stop a loop later has to test it first.
Atom play(Toplevel* t, ScriptObject* self, const char* sound, bool loop = false)
{
    return call(t, get(t, moduleOf(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, sound), loop ? kTrueAtom : kFalseAtom });
}

// One tally text clip drawn once into a bitmap at the text scale and
// centred on its holder.
struct TallyText {
    // The screen's own member that keeps the finished bitmap; destroy finds the picture again
    // through it.
    const char* field;
    // The child of the tally clip whose text is drawn. Its text must be set before renderTally
    // runs, because the bitmap is a copy and does not follow later changes.
    const char* source;
    // Size of the text area before scaling; renderTally multiplies it by the text scale to get
    // pixels.
    double width, height;
    // The child of the tally clip that receives the bitmap, so the picture moves with that part of
    // the animation.
    const char* holder;
};
// destroy walks this table by fixed indices, 5, 1, 2, 3, 4, 0. A row added, removed or moved here
// needs that list changed too, or a picture is left undisposed or the wrong one is named.
constexpr TallyText kTallyTexts[] = {
    { gamelib::members::EndOfDayScreen::customersText, "customers_render", 40, 32, "customers" },
    { gamelib::members::EndOfDayScreen::score1Text, "waiting_render", 70, 32, "waiting" },
    { gamelib::members::EndOfDayScreen::score2Text, "grill_render", 70, 32, "grilling" },
    { gamelib::members::EndOfDayScreen::score3Text, "build_render", 70, 32, "building" },
    { gamelib::members::EndOfDayScreen::score4Text, "dough_render", 70, 32, "dough" },
    { gamelib::members::EndOfDayScreen::qualityText, "percent_render", 164, 72, "percent" },
};

// Draws at the text scale and shows the result at its inverse, so the text keeps its size but
// gains pixels. At scale 1.25 a 70 by 32 text gets a bitmap of 88 by 40 pixels, since 87.5 is
// rounded up; shown at 0.8 it is 70.4 by 32 and sits at x -35.2, y -16. The scale has to be set
// before width and height are read, as the centring uses the shown size.
void renderTally(Toplevel* t, Atom me, Atom taco, const TallyText& text, double scale, Atom matrix)
{
    // Rounded up so that a fractional size does not cut off the last column or row. The bitmap is
    // transparent and starts empty, leaving the panel visible around the letters.
    const Atom data = construct(t, "vexa.display.BitmapData",
        { number(t, std::ceil(text.width * scale)), number(t, std::ceil(text.height * scale)), kTrueAtom,
            intToAtom(0) });
    call(t, data, "draw", { get(t, taco, text.source), matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { data, textAtom(t, "auto"), kTrueAtom });
    set(t, bitmap, "scaleX", number(t, 1 / scale));
    set(t, bitmap, "scaleY", number(t, 1 / scale));
    set(t, bitmap, "x", number(t, -numberAt(t, bitmap, "width") / 2));
    set(t, bitmap, "y", number(t, -numberAt(t, bitmap, "height") / 2));
    call(t, get(t, taco, text.holder), "addChild", { bitmap });
    set(t, me, text.field, bitmap);
}

// The look is the name of the module member that holds the avatar's data. The screen's clip must
// already be set, since the avatar goes into its workerholder, and updateLayout must have run,
// since it supplies the x positions the callers pass.
Atom newAvatar(Toplevel* t, ScriptObject* self, const char* look, double x, double y)
{
    const Atom module = moduleOf(self);
    return construct(t, "verodIred.models.Worker",
        { module, get(t, get(t, self->toAtom(), gamelib::members::EndOfDayScreen::clip), "workerholder"),
            get(t, module, look), number(t, x), number(t, y), number(t, Screen(self).workerScale()),
            kFalseAtom, kTrueAtom, kFalseAtom, kFalseAtom });
}

double xFor(Toplevel* t, double narrow, double middle, double wide)
{
    return t->core()->atomToNumber(call(t, definition(t, "quillane.api.utils.CoordUtility"),
        gamelib::members::CoordUtility::getX, { number(t, narrow), number(t, middle), number(t, wide) }));
}

// The score panel once it plays, on its frame f.
void scorePhase(Toplevel* t, ScriptObject* self, double f)
{
    // Runs once per frame event while the panel is past frame 1. The cues are equality tests on
    // the frame number, so a frame the panel rests on meets its test again on each run; the blocks
    // for such frames either move the panel on or guard against repeating.
    Screen screen(self);
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    const Atom sound = get(t, module, gamelib::members::GameModule::soundManager);
    const Atom score = get(t, get(t, me, gamelib::members::EndOfDayScreen::clip), "scoreclip");
    // The cues.
    const double talkFrames[] = { screen.revealTipsTodayFrame(), screen.revealTipsTotalFrame(),
        screen.revealPayFrame(), screen.revealPointsTodayFrame(), screen.revealPointsTotalFrame(),
        screen.revealRankTitleFrame() };
    // The talk bubble frames are tested first, so if one of them equalled the new rank or new pay
    // frame, the bubble sound would win and the other would stay silent.
    if (std::find(std::begin(talkFrames), std::end(talkFrames), f) != std::end(talkFrames))
        play(t, self, "talkbubble.wav");
    else if (f == screen.revealNewRankFrame())
        call(t, sound, gamelib::members::SoundManager::playMusicClip,
            { textAtom(t, "customer_overjoyed.wav") });
    else if (f == screen.revealNewPayFrame())
        play(t, self, "getstar.wav");
    // The reaction to the day's average points per customer; both bounds
    // are exclusive.
    const double average = screen.scoreToday() / screen.customersToday();
    // With 240 points from 3 customers the average is 80, which is not above 80, so the reaction
    // is score_ok; exactly 60 gives score_sad. Both figures are the copies setupScreen took before
    // the save cleared the day.
    const char* reaction = average > 80 ? "score_happy" : average > 60 ? "score_ok" : "score_sad";
    if (f == screen.workerReactPointsFrame())
        call(t, get(t, me, gamelib::members::EndOfDayScreen::worker), gamelib::members::any::playAnimation,
            { textAtom(t, reaction) });
    // The waiter slot stays empty until one is hired, so it is tested here, while the worker is
    // always built by setupScreen.
    if (f == screen.waiterReactPointsFrame() && screen.waiter())
        call(t, screen.waiter()->toAtom(), gamelib::members::any::playAnimation, { textAtom(t, reaction) });
    // The stop frames.
    const Atom points = get(t, score, "totalpoints");
    // The panel waits on this frame while the bar fills: each run advances the timer by one, and
    // the panel moves on through one of the two gotoAndPlay calls below once the timer reaches its
    // length.
    if (f == screen.scoreStopFrame()) {
        // Starts the repeating sound when none is held, so the runs that follow do not stack a new
        // loop on top. If the sound gave no channel, the slot stays empty and the next run tries
        // again.
        if (atomIsNullOrUndefined(get(t, me, gamelib::members::EndOfDayScreen::earnPointsSound)))
            set(t, me, gamelib::members::EndOfDayScreen::earnPointsSound,
                play(t, self, "earnpoints.wav", true));
        // Advanced before it is used, so the last step is eased at the full length. Starting from
        // 0 with a length of 60, the first run eases at 1 and the sixtieth at 60, which also
        // finishes the count.
        screen.setBarTimer(screen.barTimer() + 1);
        const double timer = screen.barTimer(), length = screen.barTimerMax();
        set(t, get(t, points, "bar"), "scaleX",
            number(t,
                easeOut(t, timer, screen.oldBarPercentage(),
                    screen.newBarPercentage() - screen.oldBarPercentage(), length)));
        // Rounded because the eased value is fractional while the counter shows whole points. A
        // total going from 1200 to 1500 starts at 1200 and has 300 to travel.
        const double shown = std::round(easeOut(
            t, timer, screen.oldTotalPoints(), screen.newTotalPoints() - screen.oldTotalPoints(), length));
        setText(t, points, "num_txt", withCommas(t, number(t, shown)));
        // The end values are written outright here, so the bar and counter finish on the stored
        // figures whatever rounding the easing left. After a promotion the bar's end value is 1, a
        // full bar.
        if (timer >= length) {
            set(t, get(t, points, "bar"), "scaleX", number(t, screen.newBarPercentage()));
            setText(t, points, "num_txt", withCommas(t, number(t, screen.newTotalPoints())));
            play(t, self, "pointsbar_finish.wav");
            // The repeating sound is stopped only when it could be played:
            // a sound that failed to start leaves no channel.
            const Atom channel = get(t, me, gamelib::members::EndOfDayScreen::earnPointsSound);
            // The slot is cleared below whether or not there was a channel, so destroy does not
            // stop the same sound a second time.
            if (!atomIsNullOrUndefined(channel))
                call(t, channel, "stop");
            set(t, me, gamelib::members::EndOfDayScreen::earnPointsSound, kNullAtom);
            // A promotion takes the detour through levelup, where the new rank and pay are
            // revealed; otherwise the panel goes straight to the title.
            if (screen.showRankUpgrade()) {
                call(t, score, "gotoAndPlay", { textAtom(t, "levelup") });
                call(t, get(t, me, gamelib::members::EndOfDayScreen::worker),
                    gamelib::members::any::playAnimation, { textAtom(t, "levelup") });
                if (screen.waiter())
                    call(t, screen.waiter()->toAtom(), gamelib::members::any::playAnimation,
                        { textAtom(t, "levelup") });
            } else {
                call(t, score, "gotoAndPlay", { textAtom(t, "showranktitle") });
            }
        }
    } else if (f == screen.revealNewRankFrame()) {
        // setupScreen wrote the old rank here before the save. Reading it again now replaces it
        // with the committed one, for instance 4 with 5, at the moment the reveal plays.
        setText(t, get(t, score, "rank"), "num_txt",
            call(t, userDataOf(t, self), gamelib::members::UserData::getRank));
    } else if (f == screen.rankTitleStopFrame()) {
        // The title frame is reached with and without a promotion. With one, the pay written
        // before the save is out of date and is read again before the raise is shown; without one,
        // the panel goes on to its ending.
        if (screen.showRankUpgrade()) {
            call(t, score, "gotoAndPlay", { textAtom(t, "showpayraise") });
            setText(t, get(t, score, "weeklypay"), "num_txt",
                call(t, userDataOf(t, self), gamelib::members::UserData::getWeeklyWage, { kTrueAtom }));
        } else {
            call(t, score, "gotoAndPlay", { textAtom(t, "ending") });
        }
    } else if (f == screen.endingFrame() && !screen.isClosingScreen()) {
        // Skip may have started the closing already, and the panel can stay on its ending frame
        // for several runs, so the flag is checked before closing is asked for.
        call(t, me, gamelib::members::EndOfDayScreen::startClosingScreen);
    }
}

} // namespace endofday

// Both slots must be filled before setupScreen is called: it reaches the save data, sounds and
// scale through gameObj, and adds its clip to container.
void EndOfDayScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    endofday::Screen screen(self);
    screen.setGameObj(p_gameObj);
    screen.setContainer(p_container);
    call(self->toplevel(), self->toAtom(), gamelib::members::EndOfDayScreen::setupScreen);
}

// The order matters here. Whatever shows today's figures or the standing before today is read
// first, then saveScores commits the day, and what follows sees the new standing. A read of
// today's values moved below the save would find them cleared.
void EndOfDayScreen_setupScreen(ScriptObject* self, MethodEnv* env)
{
    using namespace endofday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    const Atom user = userDataOf(t, self);
    Screen screen(self);
    BodyScope s(env);
    // The screen, and the scale its texts are drawn at.
    const Atom clip = construct(t, "endOfDayMC");
    set(t, me, gamelib::members::EndOfDayScreen::clip, clip);
    call(t, get(t, me, gamelib::members::EndOfDayScreen::container), "addChild", { clip });
    // Caps the size of the tally pictures: an upscale of 1.5 is used as it is, while 3 becomes 2,
    // so the largest text, 164 by 72, never needs more than 328 by 144 pixels.
    const double scale = std::min(2.0, numberAt(t, module, gamelib::members::GameModule::upscaleAmount));
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, scale), number(t, 0), number(t, 0), number(t, scale), number(t, 0), number(t, 0) });
    // The day's grades, drawn once.
    const Atom taco = get(t, clip, "taco");
    // Joins the getter's result and a percent sign into one string, so 87 becomes 87%. The
    // customer count below is a plain number and does not go through it.
    const auto percent = [&](const char* getter) {
        return game::join(t, { call(t, user, getter), textAtom(t, "%") })->toAtom();
    };
    set(t, get(t, get(t, taco, "waiting_render"), "inside_txt"), "text",
        percent(gamelib::members::UserData::getTodayWaitingAverage));
    set(t, get(t, get(t, taco, "build_render"), "inside_txt"), "text",
        percent(gamelib::members::UserData::getTodayBuildAverage));
    set(t, get(t, get(t, taco, "grill_render"), "inside_txt"), "text",
        percent(gamelib::members::UserData::getTodayGrillAverage));
    set(t, get(t, get(t, taco, "dough_render"), "inside_txt"), "text",
        percent(gamelib::members::UserData::getTodayDoughAverage));
    setText(t, get(t, taco, "customers_render"), "inside_txt",
        get(t, user, gamelib::members::UserData::todayCustomers));
    set(t, get(t, get(t, taco, "percent_render"), "inside_txt"), "text",
        percent(gamelib::members::UserData::getTodayTotalAverage));
    // Done after the last of the six texts is written, since a text changed later would not show
    // in its picture.
    for (const TallyText& text : kTallyTexts)
        renderTally(t, me, taco, text, scale, matrix);
    // The badges' tallies of the day.
    const Atom badges = get(t, module, gamelib::members::GameModule::challengeManager);
    call(t, badges, gamelib::members::ChallengeManager::recordTagged,
        { textAtom(t, "piggybank"), intToAtom(1) });
    // Like the panel's figures, the day's average has to be read before the save; afterwards it
    // would no longer describe the day just played.
    game::call(t, badges, gamelib::members::ChallengeManager::recordServiceQuality,
        { call(t, user, gamelib::members::UserData::getTodayTotalAverage) });
    // What the score panel shows, read before the save clears today.
    const Atom score = get(t, clip, "scoreclip");
    setText(t, get(t, score, "todaytips"), "num_txt",
        call(t, user, gamelib::members::UserData::getTipsToday, { kTrueAtom }));
    setText(t, get(t, score, "totaltips"), "num_txt",
        call(t, user, gamelib::members::UserData::getTipsTotal, { kTrueAtom, kTrueAtom }));
    // This is the pay before the save. scorePhase writes it again after a promotion, just before
    // the raise is shown.
    setText(t, get(t, score, "weeklypay"), "num_txt",
        call(t, user, gamelib::members::UserData::getWeeklyWage, { kTrueAtom }));
    const auto numberOf = [&](const char* getter, std::initializer_list<Atom> args) {
        return t->core()->atomToNumber(call(t, user, getter, args));
    };
    // The flag selects the total without today's points or with them. If 1200 points were stored
    // and today brought 300, the pair is 1200 and 1500, and the counter runs between them.
    screen.setOldTotalPoints(numberOf(gamelib::members::UserData::getTotalPoints, { kFalseAtom }));
    screen.setNewTotalPoints(numberOf(gamelib::members::UserData::getTotalPoints, { kTrueAtom }));
    setText(t, get(t, score, "todaypoints"), "num_txt",
        withCommas(t, call(t, user, gamelib::members::UserData::getTodayTotalScore)));
    // The counter starts on the old total, the same value the easing starts from, so the count
    // does not jump when it begins.
    setText(t, get(t, score, "totalpoints"), "num_txt", withCommas(t, number(t, screen.oldTotalPoints())));
    screen.setOldBarPercentage(
        numberOf(gamelib::members::UserData::getCurrentPointPercentage, { kFalseAtom }));
    // How far the bar would fill with today's points included. This is the final value when the
    // rank stays the same; a promotion replaces it with 1 below.
    screen.setNewBarPercentage(
        numberOf(gamelib::members::UserData::getCurrentPointPercentage, { kTrueAtom }));
    // Kept from before the save, because the comparison with the rank that saveScores returns is
    // the test for a promotion.
    screen.setInitialRank(numberOf(gamelib::members::UserData::getRank, {}));
    setText(t, get(t, score, "rank"), "num_txt", call(t, user, gamelib::members::UserData::getRank));
    // Copied together with the customer count, because scorePhase works out the average many
    // frames later, when the save has already cleared today's values.
    screen.setScoreToday(numberOf(gamelib::members::UserData::getTodayTotalScore, {}));
    screen.setCustomersToday(numberAt(t, user, gamelib::members::UserData::todayCustomers));
    // The day is committed; a promotion fills the bar.
    const double rank = t->core()->atomToNumber(call(t, user, gamelib::members::UserData::saveScores));
    // If the rank was 4 and the save returns 5, the upgrade is shown and the bar fills to the end;
    // if it returns 4, the bar stops at the percentage read above.
    screen.setShowRankUpgrade(rank > screen.initialRank());
    if (screen.showRankUpgrade())
        screen.setNewBarPercentage(1);
    // The rank's title, fitted to its box.
    const Atom title = get(t, get(t, score, "ranktitle"), "title_txt");
    set(t, title, "text", asText(t, call(t, user, gamelib::members::UserData::getRankTitle)));
    // The title is read after the save, so it belongs to the committed rank, while the rank number
    // beside it still shows the old one until scorePhase replaces it.
    call(t, definition(t, "quillane.api.utils.StringUtility"),
        gamelib::members::StringUtility::resizeTextToFit,
        { title, call(t, user, gamelib::members::UserData::getRankTitle), intToAtom(5),
            textAtom(t, "center") });
    set(t, get(t, get(t, score, "totalpoints"), "bar"), "scaleX", number(t, screen.oldBarPercentage()));
    set(t, user, gamelib::members::UserData::playedALevel, kTrueAtom);
    set(t, user, gamelib::members::UserData::playedLevelsToday,
        number(t, numberAt(t, user, gamelib::members::UserData::playedLevelsToday) + 1));
    // Holding the panel on frame 1 is more than its starting position: updateScreen takes frame 1
    // as the sign that the tally is still playing, and sends the panel to frame 2 when the tally
    // ends.
    call(t, score, "gotoAndStop", { intToAtom(1) });
    // Laid out now and on each resize, over the lobby's backdrop.
    call(t, me, gamelib::members::EndOfDayScreen::updateLayout);
    // destroy has to remove this with the same event and method; otherwise a later resize would
    // call updateLayout on a screen whose clip is gone.
    call(t, get(t, module, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::EndOfDayScreen::updateLayout) });
    call(t, me, gamelib::members::EndOfDayScreen::initBackdrop);
    call(t, get(t, module, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { textAtom(t, "other") });
    call(t, taco, "gotoAndPlay", { intToAtom(2) });
    // The waiter, once hired, under the worker.
    if (get(t, user, gamelib::members::UserData::didCreateWaiter) == kTrueAtom) {
        // The x and y come from the screen's slots, and updateLayout above has just set the x for
        // the current width. The waiter is built first so that the worker, added to the same
        // holder later, is drawn over it.
        const Atom waiter = newAvatar(
            t, self, gamelib::members::GameModule::waiterData, screen.waiterX(), screen.waiterY());
        set(t, me, gamelib::members::EndOfDayScreen::waiter, waiter);
        call(t, waiter, gamelib::members::any::playAnimation, { textAtom(t, "standoffset") });
        set(t, get(t, clip, "servershadow"), "visible", kTrueAtom);
    } else {
        set(t, get(t, clip, "servershadow"), "visible", kFalseAtom);
    }
    const Atom worker
        = newAvatar(t, self, gamelib::members::any::workerData, screen.workerX(), screen.workerY());
    set(t, me, gamelib::members::EndOfDayScreen::worker, worker);
    call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, "stand") });
    // The screen runs each frame, the day's figures go out, and skip is heard.
    call(t, clip, "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::EndOfDayScreen::updateScreen) });
    call(
        t, get(t, module, gamelib::members::GameModule::apiHelper), gamelib::members::APIHelper::submitStats);
    call(t, get(t, clip, "skip_btn"), "addEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::EndOfDayScreen::clickSkip) });
}

// The day is already saved, so skipping cuts short nothing but the replay. The panels keep running
// behind the closing curtains until updateScreen sees them shut.
void EndOfDayScreen_clickSkip(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    endofday::play(t, self, "buttonclick.wav");
    set(t, get(t, get(t, self->toAtom(), gamelib::members::EndOfDayScreen::clip), "skip_btn"), "visible",
        kFalseAtom);
    call(t, self->toAtom(), gamelib::members::EndOfDayScreen::startClosingScreen);
}

// Runs once from setupScreen, before the avatars exist, and again on each resize. The first run
// therefore leaves just the x slots for newAvatar to use; later runs also move the clips of the
// avatars that are there.
void EndOfDayScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace endofday;
    Toplevel* t = self->toplevel();
    const Atom clip = get(t, self->toAtom(), gamelib::members::EndOfDayScreen::clip);
    Screen screen(self);
    screen.setWorkerX(xFor(t, 76, 50, 37));
    screen.setWaiterX(xFor(t, 115, 121, 117));
    if (ScriptObject* worker = screen.worker())
        set(t, get(t, worker->toAtom(), gamelib::members::any::clip), "x", number(t, screen.workerX()));
    if (ScriptObject* waiter = screen.waiter())
        set(t, get(t, waiter->toAtom(), gamelib::members::any::clip), "x", number(t, screen.waiterX()));
    // Shadows are separate children of the screen's clip and do not follow the avatars, so they
    // are placed from the same slots plus one shared offset: an avatar at x 50 with an offset of 4
    // has its shadow at 54.
    const auto place = [&](const char* name, double x, double y) {
        const Atom shadow = get(t, clip, name);
        set(t, shadow, "x", number(t, x + screen.workerShadowOffsetX()));
        set(t, shadow, "y", number(t, y + screen.workerShadowOffsetY()));
    };
    place("workershadow", screen.workerX(), screen.workerY());
    place("servershadow", screen.waiterX(), screen.waiterY());
    set(t, get(t, clip, "scoreclip"), "x", number(t, xFor(t, 116, 148, 160)));
    set(t, get(t, clip, "skip_btn"), "x", number(t, xFor(t, 519, 564, 587)));
    set(t, get(t, clip, "backdrop_holder"), "x", number(t, xFor(t, -22, -67, -107)));
}

void EndOfDayScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv* env)
{
    using namespace endofday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    // destroy clears both slots, so a frame event that still arrives afterwards ends here instead
    // of working on a removed screen.
    if (!screen.clip() || !screen.gameObj())
        return;
    BodyScope s(env);
    // A failing step is dropped for this frame; the next frame runs it
    // again.
    game::guarded([&] {
        for (ScriptObject* avatar : { screen.worker(), screen.waiter() })
            if (avatar)
                game::call(t, avatar->toAtom(), gamelib::members::verodIred_models_Worker::animateModel,
                    { kNullAtom });
        const Atom clip = screen.clip()->toAtom();
        const Atom taco = get(t, clip, "taco");
        const Atom score = get(t, clip, "scoreclip");
        // Both frames are read once, before anything is started, so the choice below rests on one
        // state. When the panel is sent to frame 2, scorePhase first sees it on the next run.
        const double tacoFrame = numberAt(t, taco, "currentFrame");
        const double scoreFrame = numberAt(t, score, "currentFrame");
        // Frame 1 of the panel means it has not started, so this is the handover from tally to
        // panel. Once the panel has left frame 1 the test fails, and the collection is not
        // repeated while the tally rests on its last frame.
        if (tacoFrame == numberAt(t, taco, "totalFrames") && scoreFrame == 1) {
            call(t, score, "gotoAndPlay", { intToAtom(2) });
            call(t, moduleOf(self), gamelib::members::GameModule::runGarbageCollection);
        } else if (scoreFrame == 1) {
            if (std::find(std::begin(kDropFrames), std::end(kDropFrames), tacoFrame) != std::end(kDropFrames))
                play(t, self, "droptopping.wav");
            else if (tacoFrame == kGrabFrame)
                play(t, self, "grabtopping.wav");
        } else {
            scorePhase(t, self, scoreFrame);
        }
        // The curtains have closed: over to the minigame chooser, which
        // removes this screen.
        const Atom curtains = get(t, clip, "curtains");
        // The curtains are set moving by startClosingScreen alone, from Skip or from the panel's
        // ending frame, so both ways out meet here.
        if (numberAt(t, curtains, "currentFrame") == numberAt(t, curtains, "totalFrames")) {
            // Unhooked before the handover, so the next frame event does not find the curtains
            // still shut and open the chooser again.
            call(t, clip, "removeEventListener",
                { textAtom(t, "enterFrame"), method(t, me, gamelib::members::EndOfDayScreen::updateScreen) });
            call(t, moduleOf(self), gamelib::members::GameModule::showMiniGameScreen, { textAtom(t, "") });
            // Showing the chooser can already have removed this screen, in which case destroy has
            // cleared gameObj. The test keeps the removal from being asked for twice and from
            // going to a null module.
            if (screen.gameObj())
                call(t, moduleOf(self), gamelib::members::GameModule::removeEndOfDayScreen);
        }
    });
}

// Reached from Skip and from the panel's ending frame, possibly both on one screen. The flag lets
// the first call through; without it, the second would send the curtains back to frame 2 and delay
// the handover.
void EndOfDayScreen_startClosingScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    endofday::Screen screen(self);
    if (screen.isClosingScreen())
        return;
    screen.setIsClosingScreen(true);
    const Atom clip = get(t, self->toAtom(), gamelib::members::EndOfDayScreen::clip);
    call(t, get(t, clip, "curtains"), "gotoAndPlay", { intToAtom(2) });
    set(t, get(t, clip, "skip_btn"), "visible", kFalseAtom);
}

// Undoes setupScreen in steps that can fail separately: listeners and sound first, then the
// pictures, the avatars with the backdrop, and finally the clip. The module slot has to outlast
// the listener step, which reaches apiHelper through it.
void EndOfDayScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace endofday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = get(t, me, gamelib::members::EndOfDayScreen::clip);
    // Skip and resize are no longer heard.
    call(t, get(t, clip, "skip_btn"), "removeEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::EndOfDayScreen::clickSkip) });
    call(t, get(t, moduleOf(self), gamelib::members::GameModule::apiHelper), "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::EndOfDayScreen::updateLayout) });
    // The count normally stops its own loop when the bar is full. After a Skip during the count
    // the channel can still be held, and the loop would otherwise play on without its screen.
    const Atom channel = get(t, me, gamelib::members::EndOfDayScreen::earnPointsSound);
    if (!atomIsNullOrUndefined(channel)) {
        call(t, channel, "stop");
        set(t, me, gamelib::members::EndOfDayScreen::earnPointsSound, kNullAtom);
    }
    // Each text picture on its own, so that one failing frees the rest.
    for (const TallyText& text :
        { kTallyTexts[5], kTallyTexts[1], kTallyTexts[2], kTallyTexts[3], kTallyTexts[4], kTallyTexts[0] })
        game::guarded([&] {
            const Atom bitmap = get(t, me, text.field);
            if (atomIsNullOrUndefined(bitmap))
                return;
            // The pixel data is disposed through the bitmap, so this comes before its bitmapData
            // is set to null; then the bitmap leaves its holder and the screen's slot lets go of
            // it.
            call(t, get(t, bitmap, "bitmapData"), "dispose");
            set(t, bitmap, "bitmapData", kNullAtom);
            call(t, get(t, bitmap, "parent"), "removeChild", { bitmap });
            set(t, me, text.field, kNullAtom);
        });
    // The avatars and the backdrop, as one.
    game::guarded([&] {
        call(t, get(t, me, gamelib::members::EndOfDayScreen::worker), gamelib::members::any::destroy);
        set(t, me, gamelib::members::EndOfDayScreen::worker, kNullAtom);
        // Empty when no waiter was hired, so it is tested, unlike the worker.
        const Atom waiter = get(t, me, gamelib::members::EndOfDayScreen::waiter);
        if (!atomIsNullOrUndefined(waiter)) {
            call(t, waiter, gamelib::members::any::destroy);
            set(t, me, gamelib::members::EndOfDayScreen::waiter, kNullAtom);
        }
        const Atom backdrop = get(t, me, gamelib::members::EndOfDayScreen::backdropBitmap);
        if (!atomIsNullOrUndefined(backdrop)) {
            call(t, get(t, backdrop, "bitmapData"), "dispose");
            set(t, backdrop, "bitmapData", kNullAtom);
            call(t, get(t, clip, "backdrop_holder"), "removeChild", { backdrop });
        }
    });
    set(t, me, gamelib::members::EndOfDayScreen::backdropBitmap, kNullAtom);
    // The frame handler stops and the clip leaves the stage.
    call(t, clip, "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::EndOfDayScreen::updateScreen) });
    // The clip may already be off the stage, so its parent is checked before the removal.
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, gamelib::members::EndOfDayScreen::clip, kNullAtom);
    // Cleared last, because moduleOf reads it. From here on updateScreen returns at once, and it
    // can tell after showMiniGameScreen that the screen is gone.
    Screen(self).setGameObj(nullptr);
}

// Any earlier backdrop is freed before the new one is made, so two large bitmaps are not held at
// the same time. Its slot is cleared outside the guarded part, so a failure while freeing does not
// keep the new backdrop from being drawn and shown.
void EndOfDayScreen_initBackdrop(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom holder = get(t, get(t, me, gamelib::members::EndOfDayScreen::clip), "backdrop_holder");
    const Atom old = get(t, me, gamelib::members::EndOfDayScreen::backdropBitmap);
    if (!atomIsNullOrUndefined(old)) {
        game::guarded([&] {
            call(t, get(t, old, "bitmapData"), "dispose");
            set(t, old, "bitmapData", kNullAtom);
            call(t, holder, "removeChild", { old });
        });
        set(t, me, gamelib::members::EndOfDayScreen::backdropBitmap, kNullAtom);
    }
    const Atom bitmap = call(t, me, gamelib::members::EndOfDayScreen::createLobbyBackdropBitmap);
    set(t, me, gamelib::members::EndOfDayScreen::backdropBitmap, bitmap);
    call(t, holder, "addChild", { bitmap });
}

namespace endofday {

// The backdrop's scale: the lobby at the smaller of the screen's cap and
// the display's upscale; its width at that scale.
struct LobbyScale {
    // m is the drawing scale after the cap, lobbyScale is the game data's own factor for the
    // lobby, and width is the bitmap's width in pixels with both applied.
    double m, lobbyScale, width;
};

// With a cap of 2, an upscale of 1.5, a lobby scale of 0.5 and a full width of 1040, m is 1.5 and
// the width is 1040 times 0.75, or 780 pixels. The cap and full width are parameters because the
// closing scene has no results screen to read them from.
LobbyScale lobbyScaleFor(Toplevel* t, Atom module, double drawMaxUpscale, double largestBitmapWidth)
{
    LobbyScale s {};
    s.m = std::min(drawMaxUpscale, numberAt(t, module, gamelib::members::GameModule::upscaleAmount));
    s.lobbyScale
        = numberAt(t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::LOBBY_SCALE);
    s.width = std::ceil(largestBitmapWidth * s.m * s.lobbyScale);
    return s;
}

// What a drawing of the lobby depends on: the looks of the save record,
// the scale and width, and the stage's quality.
std::string lobbyFrom(Toplevel* t, Atom module, const LobbyScale& s)
{
    const auto shown
        = [&](Atom value) { return std::string(StringUtf8Copy(t->core()->atomToString(value)).c_str()); };
    const Atom stage = get(t, module, "stage");
    // drawAhead and createLobbyBackdropBitmap both build their text here, so equal inputs give
    // equal text. Anything new that changes the picture must be added, or a drawing made ahead
    // could be taken although it no longer matches. Without a stage, the quality part stays empty.
    return game::lobbyLooks(t, get(t, module, gamelib::members::GameModule::userData)) + "|"
        + shown(number(t, s.m)) + "|" + shown(number(t, s.lobbyScale)) + "|" + shown(number(t, s.width)) + "|"
        + (atomIsNullOrUndefined(stage) ? std::string() : shown(get(t, stage, "quality")));
}

// The lobby, its wall and floor pieces in its holder, drawn once into a
// bitmap at that scale and shown at the screen's.
Atom paintLobby(Toplevel* t, Atom module, const LobbyScale& s)
{
    const Atom backdrop = construct(t, "nowindowBackdropMC");
    // The pieces are put in before the draw below, because the bitmap is a copy of the clip as it
    // looks at that moment.
    game::dressLobby(t, get(t, backdrop, gamelib::members::any::holder),
        get(t, module, gamelib::members::GameModule::userData), 13, 10);
    // The fill has an alpha of zero, so places the lobby does not cover stay transparent. The
    // height comes from 480 at the same scales but is cut, not rounded up: with m 1.5 and a lobby
    // scale of 0.5 it is 360.
    const Atom data = construct(t, "vexa.display.BitmapData",
        { number(t, s.width), number(t, std::trunc(s.m * 480 * s.lobbyScale)), kTrueAtom,
            number(t, 0x00FFFFFF) });
    // Drawn at m times the lobby scale and then shown at 1 over m, so the lobby scale is what
    // remains on screen. With 1.5 and 0.5 the 780 pixel bitmap is shown 520 wide.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, s.m * s.lobbyScale), number(t, 0), number(t, 0), number(t, s.m * s.lobbyScale),
            number(t, 0), number(t, 0) });
    call(t, data, "draw", { backdrop, matrix, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { data, textAtom(t, "auto"), kTrueAtom });
    set(t, bitmap, "scaleX", number(t, 1 / s.m));
    set(t, bitmap, "scaleY", number(t, 1 / s.m));
    return bitmap;
}

// The closing scene has no results screen yet: it draws at the screen's
// own cap and width, as the class gives them to every results screen.
constexpr double kResultsDrawMaxUpscale = 2;
// This and the cap above have to agree with the class's largestBitmapWidth and
// backdropDrawMaxUpscale. If they differed, the scale or width in the two texts could differ as
// well, and the picture drawn ahead would go unused.
constexpr double kResultsLargestBitmapWidth = 1040;

} // namespace endofday

void game::resultsahead::drawAhead(Toplevel* t, ScriptObject* closingScene)
{
    using namespace endofday;
    gamelib::FinishDayScreenSlotsAccess<> scene(closingScene);
    MovieClipObject* module = scene.gameObj();
    // A scene that already holds a backdrop keeps it, so repeated calls do not paint the lobby
    // again.
    if (!module || scene.aheadBackdrop())
        return;
    const LobbyScale s
        = lobbyScaleFor(t, module->toAtom(), kResultsDrawMaxUpscale, kResultsLargestBitmapWidth);
    const Atom bitmap = paintLobby(t, module->toAtom(), s);
    // The picture is kept together with the text of what it was drawn from, which take later needs
    // to tell whether it still fits.
    game::lobbyahead::keepBackdrop(t, scene, bitmap, lobbyFrom(t, module->toAtom(), s));
}

Atom game::resultsahead::take(Toplevel* t, ScriptObject* closingScene, const std::string& from)
{
    return game::lobbyahead::takeBackdrop(t, gamelib::FinishDayScreenSlotsAccess<>(closingScene), from);
}

// The lobby at the smaller of the two upscales; the one the closing scene
// drew ahead when it was drawn from what it would be drawn from now.
BitmapObject* EndOfDayScreen_createLobbyBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    using namespace endofday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    // Here the cap and width are read from the screen's own members, while drawAhead uses the
    // constants above.
    const LobbyScale s
        = lobbyScaleFor(t, module, numberAt(t, me, gamelib::members::EndOfDayScreen::backdropDrawMaxUpscale),
            numberAt(t, me, gamelib::members::EndOfDayScreen::largestBitmapWidth));
    game::logDebug(t, join(t, { textAtom(t, "Use Bitmap Width: "), number(t, s.width) }));
    Atom bitmap = kNullAtom;
    // The closing scene may no longer be there. Then, or when it gives no fitting picture, bitmap
    // stays null and the lobby is painted now, so the caller gets a backdrop either way.
    const Atom closing = get(t, module, gamelib::members::GameModule::finishDayScreen);
    if (!atomIsNullOrUndefined(closing))
        bitmap = game::resultsahead::take(t, game::objectOf(closing), lobbyFrom(t, module, s));
    if (atomIsNullOrUndefined(bitmap))
        bitmap = paintLobby(t, module, s);
    // How much memory the backdrop takes, for the log.
    const Atom data = get(t, bitmap, "bitmapData");
    // Four bytes per pixel, divided by 1024: a backdrop of 780 by 360 is logged as 1096.875 K.
    const double w = numberAt(t, data, "width"), h = numberAt(t, data, "height");
    game::logDebug(t,
        join(t,
            { textAtom(t, "End Of Day Backdrop: "), number(t, w), textAtom(t, " x "), number(t, h),
                textAtom(t, ", RAM = "), number(t, w * h * 4 / 1024), textAtom(t, " K") }));
    game::logDebug(t,
        join(t,
            { textAtom(t, "Returned Bitmap: "), get(t, bitmap, "width"), textAtom(t, " x "),
                get(t, bitmap, "height") }));
    // The cast checks nothing at run time. It holds because paintLobby builds a Bitmap, and the
    // picture kept for the closing scene comes from paintLobby too.
    return static_cast<BitmapObject*>(game::objectOf(bitmap));
}

// Reads nothing of the screen but its toplevel; the colour alone decides the result.
ScriptObject* EndOfDayScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    return game::objectOf(game::tintTransform(self->toplevel(), p_color));
}

} // namespace tvmplus
