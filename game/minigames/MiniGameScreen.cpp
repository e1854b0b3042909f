// game/minigames/MiniGameScreen.cpp: the screen after a working day. Its
// timeline plays the show and stops where the player must choose; every
// frame the screen reads the label the timeline stands on and acts: starts
// the chosen game, decides what follows a play, cues Verovev. A ticket buys
// one play; the prize a won play reports is stored and shown here.
#include "gen/game/MiniGameScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string_view>

namespace tvmplus {

namespace minigamescreen {

using Screen = gamelib::MiniGameScreenSlotsAccess<>;
using namespace game::minigames;
using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// A game's place in this list is its number throughout: it selects the day's game, the prize set,
// the count of prizes and the count of plays. Changing the order would attach stored counts to
// other games. The names are also the frame labels of the title's logo.
constexpr std::string_view kGames[]
    = { "hotshot", "skeeball", "fashion", "slider", "chili", "mess", "pitching" };
// The class of each game, in the order of kGames.
constexpr std::string_view kClasses[] = { "MiniGameHotshot", "MiniGameSkeeball", "MiniGameFashion",
    "MiniGameSlider", "MiniGameVevazUveru", "MiniGameMess", "MiniGamePitching" };

Atom screenClip(ScriptObject* self)
{
    return atomOf(Screen(self).clip());
}
Atom module(ScriptObject* self)
{
    return atomOf(static_cast<ScriptObject*>(Screen(self).gameObj()));
}
// Reads one field of the main game object, such as its user data or sound manager. Without that
// object the answer is null, and MiniGameScreen_destroy clears it, so anything that needs these
// fields must run before that point.
Atom moduleField(ScriptObject* self, std::string_view name)
{
    const Atom m = module(self);
    return isNull(m) ? kNullAtom : get(self->toplevel(), m, name);
}
// Finds a clip by the names on the way down from the screen's own clip, so it is of use only after
// MiniGameScreen_setupScreen has made that clip.
Atom part(ScriptObject* self, std::initializer_list<std::string_view> path)
{
    return childAt(self->toplevel(), screenClip(self), path);
}
Atom text(Toplevel* t, std::string_view value)
{
    return textAtom(t, value);
}
// String(value), as the script writes a number into a field.
Atom textOfValue(Toplevel* t, Atom value)
{
    return game::join(t, { value })->toAtom();
}
// Reads the label anew at each call, which suits the click handlers. MiniGameScreen_updateScreen
// reads it once and compares with sameText instead. The string test comes first, since a clip may
// stand before any label and have none.
bool isLabel(Toplevel* t, Atom clip, std::string_view label)
{
    const Atom current = get(t, clip, "currentLabel");
    return atomIsString(current) && t->core()->equals(current, textAtom(t, label)) == kTrueAtom;
}
bool sameText(Toplevel* t, Atom value, std::string_view wanted)
{
    return atomIsString(value) && t->core()->equals(value, textAtom(t, wanted)) == kTrueAtom;
}

// Asked of the user data each time and not kept here, so a question after a ticket is spent or won
// sees the new total.
double ticketsTotal(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return numberOf(t,
        call(t, moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::getTicketsTotal, { kFalseAtom }));
}
// The panel doesn't follow the total by itself. Whoever changes the number of tickets has to call
// this afterwards, as MiniGameScreen_startMiniGame does.
void showTickets(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    set(t, part(self, { "ticketpanel", "num_txt" }), "text", textOfValue(t, number(t, ticketsTotal(self))));
}

// Gives -1 for a forced type that isn't in the list. MiniGameScreen_updateStars then shows no
// stars.
double gameIndex(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Screen screen(self);
    return numberOf(t, call(t, atomOf(screen.possibleGames()), "indexOf", { atomOf(screen.whichGame()) }));
}

// A sound manager call with the effect's usual arguments: once, full
// volume, centred, from the start, not music.
Atom playEffect(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound,
        { text(t, name), kFalseAtom, number(t, -1), number(t, 0), number(t, 0), kFalseAtom });
}
// Returns what the sound manager gives back for the clip. MiniGameScreen_setupScreen keeps that
// for the two looping clips, because the fading and the final stop need it.
Atom playMusic(ScriptObject* self, std::string_view name, bool loop, double volume)
{
    Toplevel* t = self->toplevel();
    return call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playMusicClip,
        { text(t, name), boolAtom(loop), number(t, volume), number(t, 0), number(t, 0) });
}

// Replaces the whole transform, with the pan at 0. A null channel is passed over, so the callers
// can fade both clips without testing whether they are there.
void setVolume(Toplevel* t, Atom channel, double volume)
{
    if (isNull(channel))
        return;
    set(t, channel, "soundTransform",
        game::construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) }));
}

// The listeners setupScreen adds and destroy takes off, by object path.
struct Listener {
    std::initializer_list<std::string_view> path;
    const char* method;
};

// Adding and removing share this one table, with the method's name passed in how. A button added
// to the table is thereby taken off again in MiniGameScreen_destroy too.
void buttons(ScriptObject* self, const char* how)
{
    Toplevel* t = self->toplevel();
    const Listener listeners[]
        = { { { "buttonholder", "skip_btn" }, gamelib::members::MiniGameScreen::clickSkip },
              { { "buttonholder", "play_btn" }, gamelib::members::MiniGameScreen::clickPlay },
              { { "mute_btn" }, gamelib::members::MiniGameScreen::clickMute } };
    for (const Listener& each : listeners) {
        const Atom button = part(self, each.path);
        if (!isNull(button))
            call(t, button, how, { text(t, "mouseDown"), game::method(t, self->toAtom(), each.method) });
    }
}

// The title's way back after a play: to the title while a ticket is left,
// else out.
void titleOrFadeOut(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    // Both branches send the timeline elsewhere. Left on the deciding label, it would have the
    // next frame decide again.
    if (ticketsTotal(self) > 0) {
        gotoAndPlay(t, screenClip(self), "showtitle");
        call(t, self->toAtom(), gamelib::members::MiniGameScreen::playVerovevAnimation,
            { text(t, "shorterintro") });
    } else {
        gotoAndPlay(t, screenClip(self), "fadeout");
    }
}

// The picture of the prize in the panel's thumb, the last one taken out.
void replaceThumb(ScriptObject* self, Atom picture)
{
    Toplevel* t = self->toplevel();
    const Atom thumb = part(self, { "prizepanel", "furnipanel", "thumb" });
    // A failed removal is logged and the new picture is still added, since the adding stands
    // outside the guard. Each call adds one picture, so taking out one at most is enough to keep a
    // single one.
    game::guarded(
        [&] {
            if (numberAt(t, thumb, "numChildren") >= 1)
                call(t, thumb, "removeChildAt", { number(t, 0) });
        },
        [&](const ScriptException&) { game::logError(t, game::text(t, "Error removing thumb.")); });
    call(t, thumb, "addChild", { picture });
}

// The three panels share one place, and the callers set exactly one flag. All three are written
// each time, so the panel of an earlier prize disappears.
void showPanels(ScriptObject* self, bool item, bool tickets, bool tips)
{
    Toplevel* t = self->toplevel();
    setFlag(t, part(self, { "prizepanel", "furnipanel" }), "visible", item);
    setFlag(t, part(self, { "prizepanel", "ticketpanel" }), "visible", tickets);
    setFlag(t, part(self, { "prizepanel", "tipspanel" }), "visible", tips);
}

// Cents as the panel shows money: dollars with thousands commas, two digits of cents.
Atom moneyText(Toplevel* t, double cents)
{
    // 123456 cents split into 1234 dollars and 56 cents and read "$1,234.56". 1205 cents leave a
    // rest of 5, which the padding turns into "05" for "$12.05"; without it the text would be
    // "$12.5".
    const double dollars = std::floor(cents / 100);
    const double rest = cents - 100 * dollars;
    Atom centsText = textOfValue(t, number(t, rest));
    if (atomPointer<String>(centsText)->length() <= 1)
        centsText = game::join(t, { text(t, "0"), centsText })->toAtom();
    const Atom dollarsText = call(t, game::definition(t, "quillane.api.utils.StringUtility"),
        gamelib::members::StringUtility::addCommasToNumber, { number(t, dollars) });
    return game::join(t, { text(t, "$"), dollarsText, text(t, "."), centsText })->toAtom();
}

} // namespace minigamescreen

void MiniGameScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, String* p_forceGame, MethodEnv* env)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Screen screen(self);
    // Game i uses prize set i. MiniGame_setupPrizes reads its set through this list, so it needs
    // an entry for each game.
    constexpr double sets[] = { 0, 1, 2, 3, 4, 5, 6 };
    screen.setPossibleGames(game::texts(t, kGames));
    screen.setPrizeSets(game::numbers(t, sets));
    screen.setGameObj(p_gameObj);
    // No type given (the settings' menu left at none) plays the day's game.
    screen.setForceGame(p_forceGame ? p_forceGame : game::text(t, ""));
    // Comes last because the setup reads the fields above: the game object for every manager, and
    // the list and the forced type to pick the game.
    call(t, self->toAtom(), gamelib::members::MiniGameScreen::setupScreen);
}

void MiniGameScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    // The clip is stored before anything else, since part looks up buttons and panels through that
    // field.
    const Atom clip = game::construct(t, "miniGameScreenMC");
    screen.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    call(t, moduleField(self, gamelib::members::GameModule::gameOverlay), "addChild", { clip });

    const Atom user = moduleField(self, gamelib::members::GameModule::userData);
    if (screen.forceGame() && screen.forceGame()->length() == 0) {
        // Each day has its game and the seven repeat: day 9 gives 9 mod 7 = 2, "fashion". fmod
        // keeps the sign, so a day of -1 stays -1 and becomes 6 when 7 is added below. A day that
        // is no number takes the first game.
        double index = std::fmod(numberOf(t, call(t, user, gamelib::members::UserData::getDay)), 7);
        if (!std::isfinite(index))
            index = 0;
        const Atom type = get(t, atomOf(screen.possibleGames()), indexKey(index < 0 ? index + 7 : index));
        // The cast to a string holds because the list was filled from kGames and the index lies
        // between 0 and 6.
        screen.setWhichGame(atomPointer<String>(type));
    } else {
        screen.setWhichGame(screen.forceGame());
    }
    // A forced type outside the seven has no title of its own; the Mess
    // game it plays stands under the title's first frame.
    game::guarded([&] { call(t, part(self, { "logo" }), "gotoAndStop", { atomOf(screen.whichGame()) }); },
        [&](const ScriptException& e) { game::logError(t, game::join(t, { game::errorMessage(t, e) })); });

    // The listener is called directly once to place things for the present size, with null for the
    // event, which it doesn't read.
    call(t, me, gamelib::members::MiniGameScreen::updateLayout, { kNullAtom });
    call(t, moduleField(self, gamelib::members::GameModule::apiHelper), "addEventListener",
        { text(t, "screenResized"), game::method(t, me, gamelib::members::MiniGameScreen::updateLayout) });
    showTickets(self);
    buttons(self, "addEventListener");
    call(t, me, gamelib::members::MiniGameScreen::updateMuteButton);
    call(t, me, gamelib::members::MiniGameScreen::updateStars);
    // The model must exist before the first animation is asked for, since
    // MiniGameScreen_playVerovevAnimation does nothing without one.
    call(t, me, gamelib::members::MiniGameScreen::setupVerovev, { kTrueAtom });
    gotoAndPlay(t, clip, "intro");
    call(t, me, gamelib::members::MiniGameScreen::playVerovevAnimation, { text(t, "intro") });
    // Replaces the intro started just above. With the button holder hidden, a player without a
    // ticket can press neither play nor skip.
    if (ticketsTotal(self) <= 0) {
        gotoAndStop(t, part(self, { "logo" }), "notickets");
        gotoAndPlay(t, clip, "notickets");
        call(t, me, gamelib::members::MiniGameScreen::playVerovevAnimation, { text(t, "notickets") });
        setFlag(t, part(self, { "buttonholder" }), "visible", false);
    }

    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { text(t, "none") });
    // The theme plays once and its channel isn't kept. The two loops that follow are stored in
    // fields, because MiniGameScreen_updateScreen fades one against the other and
    // MiniGameScreen_destroy stops them.
    playMusic(self, "minigame_theme", false, -1);
    set(t, me, gamelib::members::MiniGameScreen::minigameMusic, playMusic(self, "minigame_music", true, 0));
    set(t, me, gamelib::members::MiniGameScreen::minigameFiller, playMusic(self, "minigame_fill", true, -1));

    // From here on the screen is driven frame by frame. The listener is added after the clip, the
    // model and the music fields are set, as the frame handler uses all of them.
    call(t, clip, "addEventListener",
        { text(t, "enterFrame"), game::method(t, me, gamelib::members::MiniGameScreen::updateScreen) });

    const Atom training = part(self, { "trainingclip" });
    // The hint appears the first time only: it is marked as seen as soon as it is shown, not when
    // the player acts on it. Either click on the title hides it.
    if (call(t, user, gamelib::members::UserData::hasTrained, { text(t, "minigame") }) == kTrueAtom) {
        setFlag(t, training, "visible", false);
    } else {
        setFlag(t, training, "visible", true);
        call(t, user, gamelib::members::UserData::setTrained, { text(t, "minigame") });
    }
}

// Runs once during setup and again on each screenResized event. It sets just the x positions and
// leaves y as the clip has it.
void MiniGameScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom coords = game::definition(t, "quillane.api.utils.CoordUtility");
    // Each place lists three x values, and getX returns the one to use. The play and skip buttons
    // move apart evenly: from the first value to the second, play goes 45 to the right (519 to
    // 564) and skip 45 to the left (-39 to -84), so a change to one calls for the same change to
    // the other.
    const struct {
        std::initializer_list<std::string_view> path;
        double narrow, middle, wide;
    } places[] = { { { "buttonholder", "play_btn" }, 519, 564, 587 },
        { { "buttonholder", "skip_btn" }, -39, -84, -107 }, { { "verovev_holder" }, -57, -90, -120 },
        { { "mute_btn" }, 449, 497, 516 }, { { "stars" }, 15, 40, 40 } };
    for (const auto& each : places) {
        const Atom x = call(t, coords, gamelib::members::CoordUtility::getX,
            { number(t, each.narrow), number(t, each.middle), number(t, each.wide) });
        set(t, part(self, each.path), "x", x);
    }
}

// Runs on every frame in a fixed order: the running game, the music, the cues and at last the
// label that decides what comes next. The click handlers and MiniGameScreen_finishMiniGame merely
// leave their results in fields and move the timeline; the consequences are drawn here when the
// timeline arrives.
void MiniGameScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    if (screen.miniGame()) {
        // A fault of the game's frame must not stop the show around it.
        game::guarded([&] { call(t, atomOf(screen.miniGame()), gamelib::members::any::updateScreen); });
    }

    const Atom music = get(t, me, gamelib::members::MiniGameScreen::minigameMusic);
    const Atom filler = get(t, me, gamelib::members::MiniGameScreen::minigameFiller);
    if (get(t, moduleField(self, gamelib::members::GameModule::soundManager),
            gamelib::members::SoundManager::isMusicMute)
        == kTrueAtom) {
        setVolume(t, music, 0);
        setVolume(t, filler, 0);
        // A value between the two ends makes sure that one of the fading branches runs after
        // unmuting, whichever way the music should go, and sets both channels again. Had it stayed
        // at 0 or 1, neither branch might run and both channels would remain silent.
        screen.setMusicVolume(0.1);
    } else {
        // The volume stays within 0 to 1: twenty steps of 0.05 do not add
        // up to exactly 1, and the filler plays at the rest.
        const double volume = screen.musicVolume();
        // The two clips are crossfaded. At a volume of 0.3 and a speed of 0.05 the next frame
        // plays the music at 0.35 and the filler at 0.65. Once the volume reaches its end, neither
        // branch runs and no more transforms are made.
        if (screen.shouldPlayMusic() && volume < 1) {
            screen.setMusicVolume(std::fmin(1, volume + screen.musicVolumeSpeed()));
            setVolume(t, music, screen.musicVolume());
            setVolume(t, filler, 1 - screen.musicVolume());
        } else if (!screen.shouldPlayMusic() && volume > 0) {
            screen.setMusicVolume(std::fmax(0, volume - screen.musicVolumeSpeed()));
            setVolume(t, music, screen.musicVolume());
            setVolume(t, filler, 1 - screen.musicVolume());
        }
    }

    const Atom clip = screenClip(self);
    // The timeline rests on this label for as long as the player thinks, so without the flag the
    // applause would start again with every frame. No method of this screen clears the flag, so a
    // return to the title stays quiet.
    if (isLabel(t, clip, "waiting") && !screen.didPlayApplause()) {
        playEffect(self, "applause.wav");
        screen.setDidPlayApplause(true);
    }

    // These cues go by exact frame number, so inserting or removing frames in the screen's
    // timeline means changing them. A frame that is jumped over gives no cue. They move the holder
    // the model stands in; the model's own animations are started elsewhere.
    const double frame = numberAt(t, clip, "currentFrame");
    const struct {
        double frame;
        const char* label;
    } cues[] = { { 64, "slidein" }, { 83, "showbubble" }, { 135, "bubbleout" }, { 341, "slidein" },
        { 398, "slideout" } };
    for (const auto& cue : cues)
        if (frame == cue.frame)
            gotoAndPlay(t, part(self, { "verovev_holder" }), cue.label);

    // One reading of the label serves the four cases below: a reading
    // looks it up among the timeline's labels, and no case is tested
    // after another has acted.
    const Atom label = get(t, clip, "currentLabel");
    if (sameText(t, label, "decideplay")) {
        // The click was noted while the title was still waiting and takes effect only now, when
        // the title has finished leaving.
        if (screen.clickedPlay()) {
            gotoAndPlay(t, clip, "showgame");
            call(t, me, gamelib::members::MiniGameScreen::startMiniGame);
        } else {
            gotoAndPlay(t, clip, "fadeout");
        }
    } else if (sameText(t, label, "decideprize")) {
        // The game is taken down before its prize is looked at. This works because
        // MiniGameScreen_finishMiniGame has copied the prize into this screen's fields.
        call(t, me, gamelib::members::MiniGameScreen::removeMiniGame);
        showTickets(self);
        // A null SKU means nothing was won, so the prize panel is skipped.
        if (!screen.wonPrizeSKU()) {
            titleOrFadeOut(self);
            // The spent ticket and the count of plays are kept here when
            // no prize is there to save them.
            call(t, moduleField(self, gamelib::members::GameModule::userData),
                gamelib::members::UserData::saveData, { kTrueAtom });
        } else {
            gotoAndPlay(t, clip, "showprize");
            // Pays the prize out as well as showing it, so it must run once for each play. The
            // jump to "showprize" just before takes the timeline off this label.
            call(t, me, gamelib::members::MiniGameScreen::startShowingPrize);
        }
    } else if (sameText(t, label, "deciderepeat")) {
        titleOrFadeOut(self);
    } else if (sameText(t, label, "end")) {
        // The next day starts and takes this screen down.
        call(t, module(self), gamelib::members::GameModule::setupGame);
    }
}

// Accepts a click only while the title waits. The jump to "hidetitle" leaves that label, so a
// second click finds nothing to do. The game isn't started here but at the label "decideplay".
void MiniGameScreen_clickPlay(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    if (!isLabel(t, screenClip(self), "waiting"))
        return;
    Screen(self).setClickedPlay(true);
    gotoAndPlay(t, screenClip(self), "hidetitle");
    setFlag(t, part(self, { "trainingclip" }), "visible", false);
}

void MiniGameScreen_clickSkip(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    if (!isLabel(t, screenClip(self), "waiting"))
        return;
    // Has to be written even though false looks like the resting state: after an earlier play the
    // field still holds true, and a skip would start another game.
    Screen(self).setClickedPlay(false);
    gotoAndPlay(t, screenClip(self), "hidetitle");
    setFlag(t, part(self, { "trainingclip" }), "visible", false);
}

void MiniGameScreen_clickMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom sound = moduleField(self, gamelib::members::GameModule::soundManager);
    // One flag, isMute, decides for sound and music together, so the two are switched in step even
    // if they differed before.
    if (get(t, sound, gamelib::members::SoundManager::isMute) == kTrueAtom) {
        call(t, sound, gamelib::members::SoundManager::unmuteSound);
        call(t, sound, gamelib::members::SoundManager::unmuteMusic);
    } else {
        call(t, sound, gamelib::members::SoundManager::muteSound);
        call(t, sound, gamelib::members::SoundManager::muteMusic);
    }
    call(t, self->toAtom(), gamelib::members::MiniGameScreen::updateMuteButton);
    // Asked for after the switch, so that it falls under the new setting and can be heard when the
    // sound has just been turned on.
    playEffect(self, "buttonclick.wav");
}

void MiniGameScreen_updateMuteButton(ScriptObject* self, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const bool muted = get(t, moduleField(self, gamelib::members::GameModule::soundManager),
                           gamelib::members::SoundManager::isMute)
        == kTrueAtom;
    // Frame 2 of the button is the muted picture and frame 1 the other. The state is read from the
    // sound manager, so the button is also right when the screen opens with the sound already off.
    gotoAndStop(t, part(self, { "mute_btn" }), muted ? 2 : 1);
}

void MiniGameScreen_startMiniGame(ScriptObject* self, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    // Clears the SKU and amount of the last play before the new game exists, so an old prize can't
    // be paid twice. The clothing flag and mode keep their values until
    // MiniGameScreen_finishMiniGame overwrites them.
    screen.setWonPrizeSKU(nullptr);
    screen.setWonPrizeAmount(0);
    const Atom user = moduleField(self, gamelib::members::GameModule::userData);
    // The ticket is spent and the play counted before the game is made, so a play that is broken
    // off still costs its ticket. The panel is refreshed right after.
    call(t, user, gamelib::members::UserData::useTicket, { number(t, 1) });
    showTickets(self);
    call(t, user, gamelib::members::UserData::recordMinigamePlayed, { number(t, gameIndex(self)) });
    // These are the values for a type that matches none of the names: a forced "abc" plays the
    // Mess game and passes "mess" to it, while whichGame keeps the forced text.
    std::string_view cls = "MiniGameMess";
    std::string_view type = "mess";
    for (size_t i = 0; i < std::size(kGames); ++i) {
        if (sameText(t, atomOf(screen.whichGame()), kGames[i])) {
            cls = kClasses[i];
            type = kGames[i];
        }
    }
    // The new game receives this screen, the clip to draw in and its type. Through the screen it
    // finds the list of games, the prize sets and the save record.
    const Atom game = game::construct(t, std::string("verodIred.screens.") + std::string(cls),
        { self->toAtom(), part(self, { "holder" }), text(t, type) });
    set(t, self->toAtom(), gamelib::members::MiniGameScreen::miniGame, game);
    // Only sets the direction; the frame handler brings the music up step by step.
    screen.setShouldPlayMusic(true);
}

// Called both after a play and from MiniGameScreen_destroy. The field is cleared at the end, so a
// second call returns at once and the game is destroyed a single time.
void MiniGameScreen_removeMiniGame(ScriptObject* self, MethodEnv*)
{
    using namespace minigamescreen;
    Screen screen(self);
    if (!screen.miniGame())
        return;
    call(self->toplevel(), atomOf(screen.miniGame()), gamelib::members::any::destroy);
    screen.setMiniGame(nullptr);
}

// With true it builds the model and puts it on the stage, with false it empties the model and lets
// go of it. Building doesn't look for an older model, so a second one calls for false in between.
void MiniGameScreen_setupVerovev(ScriptObject* self, bool p_isSetup, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    if (!p_isSetup) {
        if (screen.verovevModel()) {
            call(t, self->toAtom(), gamelib::members::MiniGameScreen::destroyCustomerModel,
                { atomOf(screen.verovevModel()) });
            screen.setVerovevModel(nullptr);
        }
        return;
    }
    const Atom model = game::construct(t, "customermodel_verovevmodel");
    screen.setVerovevModel(static_cast<MovieClipObject*>(game::objectOf(model)));
    call(t, moduleField(self, gamelib::members::GameModule::customerData),
        gamelib::members::any::buildCustomer,
        { text(t, "Verovev"), model, kFalseAtom, kFalseAtom, kNullAtom });
    call(t, part(self, { "verovev_holder", "holder" }), "addChild", { model });
    gotoAndStop(t, model, 1);
    // The holder rests on frame 2 until one of the frame cues plays it, for example "slidein" at
    // frame 64.
    gotoAndStop(t, part(self, { "verovev_holder" }), 2);
}

// Plays a label of the model's own timeline, not of the holder around it. Without a model the call
// does nothing, as after MiniGameScreen_setupVerovev with false.
void MiniGameScreen_playVerovevAnimation(ScriptObject* self, String* p_label, MethodEnv*)
{
    using namespace minigamescreen;
    Screen screen(self);
    if (screen.verovevModel())
        call(self->toplevel(), atomOf(screen.verovevModel()), "gotoAndPlay", { atomOf(p_label) });
}

void MiniGameScreen_destroyCustomerModel(ScriptObject* self, MovieClipObject* p_whichClip, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom which = atomOf(p_whichClip);
    // One guard covers all the holders in this list, so the first that fails, such as an empty
    // one, ends the loop and leaves the rest as they are. The order therefore matters when
    // something is missing.
    game::guarded(
        [&] {
            call(t, which, "stop");
            for (const char* holder :
                { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe", "fronthand", "backhand",
                    "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" })
                call(t, get(t, which, holder), "removeChildAt", { number(t, 0) });
        },
        [&](const ScriptException&) {
            game::logError(t, game::text(t, "Error removing parts of customer"));
        });
    // Each of the two hair holders has its own guard and logs nothing, so an empty one keeps
    // neither the other from being cleared nor the caller from going on.
    for (const char* holder : { "hair", "back_hair" })
        game::guarded([&] { call(t, get(t, which, holder), "removeChildAt", { number(t, 0) }); });
}

void MiniGameScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    // The clip doubles as the sign that the screen is still up. It is cleared at the end, so a
    // second call stops here.
    if (!screen.clip())
        return;
    // The game and the model go first, while the clip and the game object are still set, because
    // their removal can reach for both.
    call(t, me, gamelib::members::MiniGameScreen::removeMiniGame);
    call(t, me, gamelib::members::MiniGameScreen::setupVerovev, { kFalseAtom });
    const Atom clip = screenClip(self);
    call(t, clip, "stop");
    // Must name the same event and method as in the setup. If it stayed, the frame handler would
    // go on running against a screen whose fields are empty.
    call(t, clip, "removeEventListener",
        { text(t, "enterFrame"), game::method(t, me, gamelib::members::MiniGameScreen::updateScreen) });
    buttons(self, "removeEventListener");
    call(t, moduleField(self, gamelib::members::GameModule::apiHelper), "removeEventListener",
        { text(t, "screenResized"), game::method(t, me, gamelib::members::MiniGameScreen::updateLayout) });
    for (const char* channel : { gamelib::members::MiniGameScreen::minigameMusic,
             gamelib::members::MiniGameScreen::minigameFiller }) {
        const Atom playing = get(t, me, channel);
        if (!isNull(playing)) {
            // The looping clips don't end by themselves. Each is stopped before its field is
            // emptied, as the field is the screen's only hold on it.
            call(t, playing, "stop");
            set(t, me, channel, kNullAtom);
        }
    }
    call(t, module(self), gamelib::members::GameModule::runGarbageCollection);
    call(t, moduleField(self, gamelib::members::GameModule::gameOverlay), "removeChild", { clip });
    // Cleared last, since part, module and moduleField in the steps above all read through these
    // two fields.
    screen.setClip(nullptr);
    screen.setGameObj(nullptr);
}

// Takes the result of a play and keeps it; a null SKU stands for no prize. Nothing is paid out and
// the game isn't removed yet: both wait until the timeline gets from "finishgame" to
// "decideprize".
void MiniGameScreen_finishMiniGame(
    ScriptObject* self, String* p_sku, double p_amount, bool p_isClothing, String* p_clothingMode, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    screen.setWonPrizeSKU(p_sku);
    screen.setWonPrizeAmount(p_amount);
    screen.setWonPrizeIsClothing(p_isClothing);
    screen.setWonPrizeClothingMode(p_clothingMode);
    playEffect(self, "applause.wav");
    gotoAndPlay(t, screenClip(self), "finishgame");
    // Turns the fade around, so the filler comes back while the music goes down.
    screen.setShouldPlayMusic(false);
    // The null test comes first, so a play without a prize asks nothing of the catalogue. A rare
    // prize counts once towards the challenges tagged "rareprize".
    if (p_sku
        && call(t, moduleField(self, gamelib::members::GameModule::gameData),
               gamelib::members::GameData::isRarePrize, { atomOf(p_sku) })
            == kTrueAtom)
        call(t, moduleField(self, gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::recordTagged, { text(t, "rareprize"), number(t, 1) });
}

// Pays first and shows afterwards, so the numbers on the panel include what was just won. A prize
// is one of three kinds, told apart by its SKU: "tips", tickets, or else an item, which is
// clothing or furniture by the flag the game reported.
void MiniGameScreen_startShowingPrize(ScriptObject* self, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const Atom user = moduleField(self, gamelib::members::GameModule::userData);
    const Atom catalogue = moduleField(self, gamelib::members::GameModule::gameData);
    const Atom clothes = moduleField(self, gamelib::members::GameModule::clothingData);
    const Atom gender
        = get(t, moduleField(self, gamelib::members::GameModule::workerData), gamelib::members::any::gender);
    // The rare badge follows the prize as the game reported it: the gender
    // suffix and a recolouring name no prize of a set.
    const Atom reported = atomOf(screen.wonPrizeSKU());
    const bool tips = sameText(t, reported, "tips");
    const bool tickets = sameText(t, reported, gamelib::members::any::tickets);
    if (tips) {
        call(t, user, gamelib::members::UserData::earnMinigameTips, { number(t, screen.wonPrizeAmount()) });
    } else if (tickets) {
        call(
            t, user, gamelib::members::UserData::earnMinigameTickets, { number(t, screen.wonPrizeAmount()) });
    } else {
        const Atom index = number(t, gameIndex(self));
        if (screen.wonPrizeIsClothing()) {
            Atom sku = reported;
            // A SKU "hat" with mode "gender" and a worker of gender "female" becomes "hat_female",
            // the form under which the clothing is listed.
            if (sameText(t, atomOf(screen.wonPrizeClothingMode()), "gender"))
                sku = game::join(t, { sku, text(t, "_"), gender })->toAtom();
            // Must be asked before the item is given, or the prize itself would count as already
            // owned. The answer may be another SKU and is stored back in the field, so that the
            // payout and the panel both use it.
            sku = call(t, user, gamelib::members::UserData::adjustClothingIfAlreadyOwned, { sku });
            set(t, self->toAtom(), gamelib::members::MiniGameScreen::wonPrizeSKU, sku);
            call(t, user, gamelib::members::UserData::earnMinigameClothing,
                { atomOf(screen.wonPrizeSKU()), index, kFalseAtom });
        } else {
            call(t, user, gamelib::members::UserData::earnMinigameFurniture, { reported, index, kFalseAtom });
        }
    }
    const bool rare = call(t, catalogue, gamelib::members::GameData::isRarePrize, { reported }) == kTrueAtom;
    setFlag(t, part(self, { "prizepanel", "rarelabel" }), "visible", rare);

    // Read again from the field and not taken from reported, because for clothing it may have
    // changed above.
    const Atom sku = atomOf(screen.wonPrizeSKU());
    if (tips) {
        showPanels(self, false, false, true);
        set(t, part(self, { "prizepanel", "tipspanel", "tips_txt" }), "text",
            moneyText(t, screen.wonPrizeAmount()));
    } else if (tickets) {
        showPanels(self, false, true, false);
        set(t, part(self, { "prizepanel", "ticketpanel", "tickets_txt" }), "text",
            textOfValue(t, number(t, screen.wonPrizeAmount())));
    } else {
        showPanels(self, true, false, false);
        // Clothing and furniture live in separate catalogues, so the flag must choose the same one
        // here as it did for the payout.
        const Atom item = screen.wonPrizeIsClothing()
            ? call(t, clothes, gamelib::members::ClothingData::getItemFromSKU, { sku })
            : call(t, catalogue, gamelib::members::GameData::getFurniFromTag, { sku });
        set(t, part(self, { "prizepanel", "furnipanel", "title_txt" }), "text", get(t, item, "title"));
        for (const char* field : { "info_txt", "effect_txt" })
            set(t, part(self, { "prizepanel", "furnipanel", field }), "text", text(t, ""));
        bool owned = false;
        // The amount is read after the prize was given, so the first piece of its kind shows 1. It
        // is shown only for furniture that isn't rare; clothing and rare prizes hide both the
        // number and its label.
        if (!screen.wonPrizeIsClothing()) {
            const Atom amount = call(t, user, gamelib::members::UserData::getFurniAmount,
                { get(t, item, gamelib::members::any::tag), kTrueAtom });
            set(t, part(self, { "prizepanel", "furnipanel", "own_txt" }), "text", textOfValue(t, amount));
            owned = !rare;
        }
        setFlag(t, part(self, { "prizepanel", "furnipanel", "own_txt" }), "visible", owned);
        setFlag(t, part(self, { "prizepanel", "furnipanel", "own_label" }), "visible", owned);
        replaceThumb(self,
            screen.wonPrizeIsClothing()
                ? call(t, clothes, gamelib::members::ClothingData::generateClothingThumb,
                    { sku, gender, number(t, 50), number(t, 50), number(t, 100), number(t, 100) })
                : call(t, self->toAtom(), gamelib::members::MiniGameScreen::createFurniThumbnail, { item }));
    }
    // Drawn again at the end, so the stars follow the count as it stands after the payout.
    call(t, self->toAtom(), gamelib::members::MiniGameScreen::updateStars);
}

// Shows the count of prizes as one row of fourteen stars in bronze, silver or gold, with three
// bonus marks beside it. A completed row is shown full until the next prize begins the next medal.
void MiniGameScreen_updateStars(ScriptObject* self, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom counts = get(
        t, moduleField(self, gamelib::members::GameModule::userData), gamelib::members::any::minigamePrizes);
    const double index = gameIndex(self);
    double n = index < 0 || isNull(counts) ? 0 : numberOf(t, get(t, counts, indexKey(index)));
    // NaN would pass the test for 0 below and spoil the row and the stars, so it counts as no
    // prizes.
    if (std::isnan(n))
        n = 0;
    // Three rows of fourteen are all there is to show, so more than 42 prizes look like 42.
    n = std::fmin(n, 42);
    double row = 0;
    double stars = 0;
    if (n != 0) {
        // The 1 is taken off so that a full row stays in its own medal: 14 prizes give row 0 with
        // 14 stars, 15 give row 1 with one star, and 42 give row 2 with 14. Zero is kept out,
        // since it would give row -1.
        row = std::floor((n - 1) / 14);
        stars = n - 14 * row;
        game::logDebug(
            t, game::join(t, { text(t, "Num Prizes: "), number(t, n), text(t, ", Set = "), number(t, row) }));
        game::logDebug(t, game::join(t, { text(t, "Stars to show: "), number(t, stars) }));
    }
    if (row > 2) {
        stars = 14;
        row = 2;
    }
    stars = std::fmin(stars, 14);
    const Atom starRow = part(self, { "stars" });
    setFlag(t, starRow, "visible", true);
    const char* const medals[] = { "bronze", "silver", "gold" };
    const char* medal = medals[row >= 2 ? 2 : row >= 1 ? 1 : 0];
    game::logDebug(t,
        game::join(t,
            { text(t, "Earned "), number(t, n), text(t, " prizes.  Show "), number(t, stars), text(t, " "),
                text(t, medal), text(t, " Stars.") }));
    // Every star is set each time, including those not earned, because a new row has to clear the
    // one before: at 15 prizes the first star turns silver and the other thirteen go back to
    // "unearned".
    for (int i = 0; i < 14; ++i)
        gotoAndStop(t, get(t, starRow, "star" + std::to_string(i)), i < stars ? medal : "unearned");
    const bool full = stars == 14;
    // A bonus is earned once its row is full or a later row has begun. 20 prizes (row 1, 6 stars)
    // light bronze alone; 28 (row 1, 14 stars) light bronze and silver. These are the big prizes
    // of MiniGame_decidePrize.
    const bool earned[] = { row > 0 || (row == 0 && full), row > 1 || (row == 1 && full), row == 2 && full };
    for (int j = 0; j < 3; ++j)
        gotoAndStop(t, get(t, starRow, "bonus" + std::to_string(j)), earned[j] ? medals[j] : "unearned");
}

void MiniGameScreen_setTitle(ScriptObject*, String*, MethodEnv*)
{
    using namespace minigamescreen;
}

// Hands the catalogue the item's tag, not the item, with the same four measures as the clothing
// picture in MiniGameScreen_startShowingPrize, so both kinds are made for the thumb alike.
MovieClipObject* MiniGameScreen_createFurniThumbnail(ScriptObject* self, ScriptObject* p_furni, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const Atom thumb = call(t, moduleField(self, gamelib::members::GameModule::gameData),
        gamelib::members::GameData::generateFurniThumb,
        { get(t, atomOf(p_furni), gamelib::members::any::tag), number(t, 50), number(t, 50), number(t, 100),
            number(t, 100) });
    return static_cast<MovieClipObject*>(game::objectOf(thumb));
}

ScriptObject* MiniGameScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    using namespace minigamescreen;
    Toplevel* t = self->toplevel();
    const uint32_t color = doubleToUint32(p_color);
    // Each byte of the colour becomes a multiplier between 0 and 1: 0xFF8000 gives 1 for red, 128
    // / 255 or about 0.5 for green and 0 for blue. Alpha is multiplied by 1 and the four offsets
    // are 0, so white leaves a picture as it is and black darkens it fully. Bits above the lower
    // 24 are ignored.
    const Atom transform = game::construct(t, "vexa.geom.ColorTransform",
        { number(t, double((color >> 16) & 0xFF) / 255), number(t, double((color >> 8) & 0xFF) / 255),
            number(t, double(color & 0xFF) / 255), number(t, 1), number(t, 0), number(t, 0), number(t, 0),
            number(t, 0) });
    return game::objectOf(transform);
}

} // namespace tvmplus
