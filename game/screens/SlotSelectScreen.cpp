// game/screens/SlotSelectScreen.cpp: the three save slots after Play: a
// summary or "Empty Slot" each, continue, delete after a confirmation, and
// for a new game the worker choice (the premade male, the premade female or
// a custom worker made in the editor). A choice closes the screen once its
// tray's hide animation ends, and hands over to the next screen.
#include "gen/game/SlotSelectScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "game/screens/ScreenGuards.h"
#include "game/workers/SampleLooks.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <iterator>
#include <string>
#include <string_view>

namespace tvmplus {

using namespace game;

// The slot screen's own helpers, named apart from the other screens'.
namespace slotscreen {

// This one event type serves all the buttons of the screen, through listen, for adding as well as
// for removing.
constexpr const char* kPress = "mouseDown";

// A slot's buttons (under its `inside`) and the method answering each.
struct Press {
    // The path is relative to a slot's `inside` and may go down several levels, with dots between
    // the names. The handler must search with the same path when it asks slotOf which slot was
    // pressed.
    std::string_view path;
    std::string_view method;
};
constexpr Press kSlotPresses[] = {
    { "new_btn", gamelib::members::SlotSelectScreen::clickNewSlot },
    { "select_btn", gamelib::members::SlotSelectScreen::clickExistingSlot },
    { "delete_btn", gamelib::members::SlotSelectScreen::clickDeleteSlot },
    { "confirmMC.yes_btn", gamelib::members::SlotSelectScreen::clickDeleteYes },
    { "confirmMC.no_btn", gamelib::members::SlotSelectScreen::clickDeleteNo },
};
// Indexed by choice number minus 1, so the order is fixed: choice 1 is the premade male, 2 the
// premade female and 3 the custom worker.
constexpr std::string_view kChoicePresses[] = { gamelib::members::SlotSelectScreen::clickPremadeMale,
    gamelib::members::SlotSelectScreen::clickPremadeFemale,
    gamelib::members::SlotSelectScreen::clickCustomWorker };

// Follows a dotted path one child at a time: "confirmMC.yes_btn" first fetches confirmMC and then
// yes_btn inside it. A name without a dot takes one step, and an empty path returns the starting
// object.
Atom at(Toplevel* t, Atom from, std::string_view path)
{
    while (!path.empty()) {
        const size_t dot = path.find('.');
        from = get(t, from, path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return from;
}

Atom clipOf(ScriptObject* self)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::SlotSelectScreen::clip);
}

// The game module is reached through the gameObj field, so the helpers for user data and sound
// stop working once destroy has cleared it.
Atom module(ScriptObject* self)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::SlotSelectScreen::gameObj);
}

Atom userData(ScriptObject* self)
{
    return get(self->toplevel(), module(self), "userData");
}

// `inside` of slot or choice i (1 to 3) of a tray ("slots", "characters").
Atom inside(ScriptObject* self, const char* tray, int i)
{
    Toplevel* t = self->toplevel();
    // Both trays name their three children slot1 to slot3, so the characters tray is walked in the
    // same way as the slots tray.
    return get(t, get(t, get(t, clipOf(self), tray), "slot" + std::to_string(i)), "inside");
}

void playSound(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, module(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, name) });
}

// Adding and removing share this one path, so the event type and the bound handler are the same in
// both, which a removal needs in order to match.
void listen(ScriptObject* self, Atom target, std::string_view handler, bool on)
{
    Toplevel* t = self->toplevel();
    call(t, target, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, kPress), method(t, self->toAtom(), handler) });
}

double layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    // The three candidate positions go to CoordUtility, which returns the x to use; callers list
    // theirs in the order narrow, middle, wide.
    return numberOf(t,
        call(t, definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
            { number(t, narrow), number(t, middle), number(t, wide) }));
}

void show(Toplevel* t, Atom clip, bool visible)
{
    set(t, clip, "visible", visible ? kTrueAtom : kFalseAtom);
}

// Pass false for children when the clip is a text field such as name_txt: mouseChildren belongs to
// display containers, and a text field has no such property.
void takesNoPointer(Toplevel* t, Atom clip, bool children = true)
{
    set(t, clip, "mouseEnabled", kFalseAtom);
    if (children)
        set(t, clip, "mouseChildren", kFalseAtom);
}

// The slot (1 to 3) whose button at that path is the press's target; 0
// when none is.
int slotOf(ScriptObject* self, MouseEventObject* event, std::string_view path)
{
    if (!event)
        return 0;
    Toplevel* t = self->toplevel();
    // currentTarget is the button carrying the listener, so comparing it with the same button of
    // each slot identifies the slot. A press on the third slot's delete_btn, searched with
    // "delete_btn", returns 3; searched with another path it would return 0.
    const Atom target = get(t, event->toAtom(), "currentTarget");
    for (int i = 1; i <= 3; ++i)
        if (at(t, inside(self, "slots", i), path) == target)
            return i;
    return 0;
}

// A tray is showing while it is past its rest frame and before its last.
bool isShowing(Toplevel* t, Atom tray)
{
    // In a tray of 30 frames, frame 1 and frame 30 count as not showing and frames 2 to 29 as
    // showing. This keeps the hide animation from being played on a tray that was never opened or
    // has already gone.
    const double frame = numberOf(t, get(t, tray, "currentFrame"));
    return frame > 1 && frame < numberOf(t, get(t, tray, "totalFrames"));
}

void playTray(Toplevel* t, Atom tray, const char* label)
{
    call(t, tray, "gotoAndPlay", { textAtom(t, label) });
}

bool isTrue(Toplevel* t, Atom object, std::string_view name)
{
    return get(t, object, name) == kTrueAtom;
}

// The avatar fields, in the order they are built.
constexpr const char* kAvatars[] = { gamelib::members::any::workerMale, gamelib::members::any::workerFemale,
    gamelib::members::any::workerCustom1, gamelib::members::any::workerCustom2 };

// A premade worker chosen: its slot is written and the screen closes.
void choosePremade(ScriptObject* self, const char* character, const char* nameConstant)
{
    // selectedSlot must already hold the number stored by clickNewSlot. The save slot is created
    // before the closing starts, so the user data is ready when closeSlotSelectScreen reads the
    // current day.
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    playSound(self, "buttonclick.wav");
    set(t, me, gamelib::members::SlotSelectScreen::selectedCharacter, textAtom(t, character));
    call(t, userData(self), gamelib::members::UserData::createNewSlot,
        { get(t, me, gamelib::members::SlotSelectScreen::selectedSlot),
            get(t, definition(t, "verodIred.data.WorkerData"), nameConstant), textAtom(t, character) });
    // startClosingScreen does not move a tray itself. The hide has to be started here, or
    // animateScreen would wait for a last frame that never comes.
    playTray(t, get(t, clipOf(self), "characters"), "hide");
    call(t, me, gamelib::members::SlotSelectScreen::startClosingScreen);
}

} // namespace slotscreen

void SlotSelectScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    // The module is stored before setupScreen runs, because the setup needs it for the overlay,
    // the sounds and the saved labels.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::SlotSelectScreen::gameObj,
        p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    call(t, self->toAtom(), gamelib::members::SlotSelectScreen::setupScreen);
}

// Prepares both trays completely while they rest, then adds the clip to the game's overlay and
// lets showSlots bring in the first tray. destroy removes the same listeners, so a button added
// here needs its removal there.
void SlotSelectScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = construct(t, "slotSelectMC");
    set(t, me, gamelib::members::SlotSelectScreen::clip, clip);
    for (int i = 1; i <= 3; ++i) {
        const Atom inside = slotscreen::inside(self, "slots", i);
        for (const slotscreen::Press& press : slotscreen::kSlotPresses) {
            // Listeners go on all five buttons of each slot whether or not it holds a save;
            // getSlotData later decides which of them can be seen. Leaving them out of the tab
            // order keeps keyboard focus off them.
            const Atom button = slotscreen::at(t, inside, press.path);
            slotscreen::listen(self, button, press.method, true);
            set(t, button, "tabEnabled", kFalseAtom);
        }
        // The summary and the name ignore the mouse, so they do not catch presses meant for the
        // slot's buttons.
        slotscreen::takesNoPointer(t, get(t, inside, "textclip"));
        slotscreen::takesNoPointer(t, get(t, inside, "name_txt"), false);
        slotscreen::show(t, get(t, inside, "confirmMC"), false);
        // The middle slot keeps its place while the outer two move by mirrored amounts: slot 1
        // gets 0, -20 or -40 and slot 3 gets 0, 20 or 40.
        if (i != 2)
            set(t, inside, "x", number(t, slotscreen::layoutX(t, 0, i == 1 ? -20 : 20, i == 1 ? -40 : 40)));
    }
    const Atom workerData = definition(t, "verodIred.data.WorkerData");
    for (int i = 1; i <= 3; ++i) {
        const Atom inside = slotscreen::inside(self, "characters", i);
        const Atom name = get(t, inside, "name_txt");
        const Atom custom = get(t, inside, "custom_txt");
        slotscreen::takesNoPointer(t, custom, false);
        // Choices 1 and 2 show a worker's name, and their hidden custom label has its star stopped
        // so that it does not run unseen. Choice 3 shows the custom label instead and hides the
        // plain name.
        if (i < 3) {
            set(t, name, "text",
                get(t, workerData,
                    i == 1 ? gamelib::members::WorkerData::PREMADE_MALE_NAME
                           : gamelib::members::WorkerData::PREMADE_FEMALE_NAME));
            slotscreen::show(t, name, true);
            slotscreen::show(t, custom, false);
            call(t, get(t, custom, "newstar"), "stop");
        } else {
            set(t, name, "text", textAtom(t, "Custom"));
            slotscreen::show(t, name, false);
            slotscreen::show(t, custom, true);
        }
        slotscreen::listen(self, inside, slotscreen::kChoicePresses[i - 1], true);
        if (i != 2)
            set(t, inside, "x", number(t, slotscreen::layoutX(t, 0, i == 1 ? -20 : 20, i == 1 ? -40 : 40)));
    }
    // Both trays are parked on frame 1, the frame isShowing treats as rest, so the first showSlots
    // does not play a hide on the characters tray.
    call(t, get(t, clip, "slots"), "gotoAndStop", { number(t, 1) });
    call(t, get(t, clip, "characters"), "gotoAndStop", { number(t, 1) });
    slotscreen::show(t, get(t, clip, "waiting"), false);
    const Atom back = get(t, clip, "back_btn");
    slotscreen::listen(self, back, gamelib::members::SlotSelectScreen::clickBack, true);
    set(t, back, "x", number(t, slotscreen::layoutX(t, 46, 1, -16)));
    const Atom mute = get(t, clip, gamelib::members::miniGameScreenMC::mute_btn);
    slotscreen::listen(self, mute, gamelib::members::SlotSelectScreen::clickMute, true);
    set(t, mute, "x", number(t, slotscreen::layoutX(t, 452, 496, 515)));
    call(t, me, gamelib::members::SlotSelectScreen::updateMuteButton);
    // The frame handler is attached for the whole life of the screen, but animateScreen returns at
    // once until startClosingScreen sets isClosing.
    call(t, clip, "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::SlotSelectScreen::animateScreen) });
    call(
        t, get(t, slotscreen::module(self), gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    call(t, me, gamelib::members::SlotSelectScreen::showSlots);
}

void SlotSelectScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = slotscreen::clipOf(self);
    // The workers go first, and before the clip is tested. Their fields are null when the player
    // never reached the worker choice, so each one is checked.
    for (const char* field : slotscreen::kAvatars) {
        const Atom worker = get(t, me, field);
        if (atomIsNullOrUndefined(worker))
            continue;
        call(t, worker, gamelib::members::any::destroy);
        set(t, me, field, kNullAtom);
    }
    if (atomIsNullOrUndefined(clip))
        return;
    // closeSlotSelectScreen may have removed this listener already; removing one that is not
    // registered does nothing.
    call(t, clip, "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::SlotSelectScreen::animateScreen) });
    slotscreen::listen(self, get(t, clip, "back_btn"), gamelib::members::SlotSelectScreen::clickBack, false);
    slotscreen::listen(self, get(t, clip, gamelib::members::miniGameScreenMC::mute_btn),
        gamelib::members::SlotSelectScreen::clickMute, false);
    // The buttons are found again through the clip, so this has to happen before the clip field is
    // cleared below.
    for (int i = 1; i <= 3; ++i) {
        const Atom inside = slotscreen::inside(self, "slots", i);
        for (const slotscreen::Press& press : slotscreen::kSlotPresses)
            slotscreen::listen(self, slotscreen::at(t, inside, press.path), press.method, false);
        const Atom choice = slotscreen::inside(self, "characters", i);
        call(t, slotscreen::at(t, choice, "custom_txt.newstar"), "stop");
        slotscreen::listen(self, choice, slotscreen::kChoicePresses[i - 1], false);
    }
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, gamelib::members::SlotSelectScreen::clip, kNullAtom);
    set(t, me, gamelib::members::SlotSelectScreen::gameObj, kNullAtom);
}

void SlotSelectScreen_clickBack(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom game = slotscreen::module(self);
    // The splash screen is asked for before this screen is removed, and the module is held in a
    // local variable, so nothing is read from the screen after its removal.
    call(t, game, gamelib::members::GameModule::showSplashScreen, { kTrueAtom });
    call(t, game, gamelib::members::GameModule::removeSlotSelectScreen);
}

void SlotSelectScreen_clickMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sounds = get(t, slotscreen::module(self), gamelib::members::GameModule::soundManager);
    // One button drives both sound and music, and only the sound state decides. If music alone was
    // muted, the first press finds sound on and mutes both; the next press unmutes both.
    const bool muted = slotscreen::isTrue(t, sounds, gamelib::members::SoundManager::isMute);
    call(t, sounds,
        muted ? gamelib::members::SoundManager::unmuteSound : gamelib::members::SoundManager::muteSound);
    call(t, sounds,
        muted ? gamelib::members::SoundManager::unmuteMusic : gamelib::members::SoundManager::muteMusic);
    call(t, self->toAtom(), gamelib::members::SlotSelectScreen::updateMuteButton);
    slotscreen::playSound(self, "buttonclick.wav");
}

void SlotSelectScreen_updateMuteButton(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Reads the sound flag only, the same one clickMute decides by, so frame 2 means that the next
    // press will unmute.
    const bool muted
        = slotscreen::isTrue(t, get(t, slotscreen::module(self), gamelib::members::GameModule::soundManager),
            gamelib::members::SoundManager::isMute);
    call(t, get(t, slotscreen::clipOf(self), gamelib::members::miniGameScreenMC::mute_btn), "gotoAndStop",
        { number(t, muted ? 2 : 1) });
}

void SlotSelectScreen_clickNewSlot(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // 0 means the press came from no known slot. It is logged and dropped before any field
    // changes, so a stray event cannot select slot 0.
    const int slot = slotscreen::slotOf(self, p_event, "new_btn");
    if (!slot) {
        logError(t, text(t, "UNKNOWN SLOT"));
        return;
    }
    slotscreen::playSound(self, "buttonclick.wav");
    set(t, self->toAtom(), gamelib::members::SlotSelectScreen::isNewSlot, kTrueAtom);
    set(t, self->toAtom(), gamelib::members::SlotSelectScreen::selectedSlot, number(t, slot));
    // The slot number and the new-slot mark are in place before the worker choice appears, since
    // the choice handlers and the closing step read them. Nothing has been written to the save
    // yet.
    call(t, self->toAtom(), gamelib::members::SlotSelectScreen::showCharacter);
}

void SlotSelectScreen_clickExistingSlot(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const int slot = slotscreen::slotOf(self, p_event, "select_btn");
    if (!slot) {
        logError(t, text(t, "UNKNOWN SLOT"));
        return;
    }
    slotscreen::playSound(self, "dropticket.wav");
    // The save is loaded at the press, so the data is there when the closing step calls setupGame
    // after the animation. currentMode is still "slots", which makes animateScreen follow the tray
    // hidden here.
    call(t, slotscreen::userData(self), gamelib::members::UserData::loadData, { number(t, slot) });
    set(t, self->toAtom(), gamelib::members::SlotSelectScreen::isNewSlot, kFalseAtom);
    slotscreen::playTray(t, get(t, slotscreen::clipOf(self), "slots"), "hide");
    call(t, self->toAtom(), gamelib::members::SlotSelectScreen::startClosingScreen);
}

void SlotSelectScreen_clickDeleteSlot(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const int slot = slotscreen::slotOf(self, p_event, "delete_btn");
    // Only the confirmation appears here; the save is erased in clickDeleteYes. A press that
    // matches no slot is ignored without a log line.
    if (slot)
        slotscreen::show(t, get(t, slotscreen::inside(self, "slots", slot), "confirmMC"), true);
}

void SlotSelectScreen_clickDeleteYes(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The yes button lies one level deeper than the others, so the search uses the same dotted
    // path under which it was registered.
    const int slot = slotscreen::slotOf(self, p_event, "confirmMC.yes_btn");
    if (!slot) {
        const Atom target = p_event ? get(t, p_event->toAtom(), "currentTarget") : kNullAtom;
        logError(t, join(t, { textAtom(t, "Unknown slot to delete: "), target }));
        return;
    }
    slotscreen::playSound(self, "droptopping.wav");
    call(t, slotscreen::userData(self), gamelib::members::UserData::eraseSlot, { number(t, slot) });
    // Showing the slots again rereads all the labels, so the erased slot turns into "Empty Slot",
    // and it also closes the confirmation.
    call(t, self->toAtom(), gamelib::members::SlotSelectScreen::showSlots);
}

void SlotSelectScreen_clickDeleteNo(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // All three confirmations are hidden, so there is no need to find out which slot was pressed,
    // and any other confirmation left open closes too.
    for (int i = 1; i <= 3; ++i)
        slotscreen::show(t, get(t, slotscreen::inside(self, "slots", i), "confirmMC"), false);
    slotscreen::playSound(self, "buttonclick.wav");
}

void SlotSelectScreen_animateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Runs every frame but works only during closing. The clip test covers a frame event that
    // arrives after destroy has cleared the field.
    if (!slotscreen::isTrue(t, me, gamelib::members::SlotSelectScreen::isClosing)
        || atomIsNullOrUndefined(slotscreen::clipOf(self)))
        return;
    const StringUtf8Copy mode(
        t->core()->atomToString(get(t, me, gamelib::members::SlotSelectScreen::currentMode)));
    // Only the tray of the current mode is followed: "character" means the characters tray and any
    // other mode the slots tray. showSlots and showCharacter must therefore set the mode before a
    // choice can close the screen.
    const Atom tray = get(
        t, slotscreen::clipOf(self), std::string_view(mode.c_str()) == "character" ? "characters" : "slots");
    const double frame = numberOf(t, get(t, tray, "currentFrame"));
    const double last = numberOf(t, get(t, tray, "totalFrames"));
    // With 40 frames, "waiting" appears at frame 39 and the screen closes at frame 40. The
    // one-frame lead lets the waiting sign be drawn before the next screen is set up.
    if (frame == last - 1)
        slotscreen::show(t, get(t, slotscreen::clipOf(self), "waiting"), true);
    if (frame == last)
        call(t, me, gamelib::members::SlotSelectScreen::closeSlotSelectScreen, { kNullAtom });
}

void SlotSelectScreen_clickPremadeMale(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    slotscreen::choosePremade(self, "zorev", gamelib::members::WorkerData::PREMADE_MALE_NAME);
}

void SlotSelectScreen_clickPremadeFemale(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    slotscreen::choosePremade(self, "zaro", gamelib::members::WorkerData::PREMADE_FEMALE_NAME);
}

void SlotSelectScreen_clickCustomWorker(ScriptObject* self, MouseEventObject*, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    slotscreen::playSound(self, "buttonclick.wav");
    set(t, self->toAtom(), gamelib::members::SlotSelectScreen::selectedCharacter, textAtom(t, "custom"));
    // Resets the worker data to its defaults before the editor opens. Unlike the premade choices,
    // no save slot is created here; the slot number is passed to the editor screen when this one
    // closes.
    call(t, get(t, slotscreen::module(self), gamelib::members::any::workerData),
        gamelib::members::WorkerData::setupDefaults);
    slotscreen::playTray(t, get(t, slotscreen::clipOf(self), "characters"), "hide");
    call(t, self->toAtom(), gamelib::members::SlotSelectScreen::startClosingScreen);
}

void SlotSelectScreen_showSlots(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::SlotSelectScreen::currentMode, textAtom(t, "slots"));
    for (int i = 1; i <= 3; ++i)
        slotscreen::show(t, get(t, slotscreen::inside(self, "slots", i), "confirmMC"), false);
    // The labels are filled before the tray starts to move, so it slides in with its current
    // contents.
    call(t, me, gamelib::members::SlotSelectScreen::getSlotData);
    const Atom characters = get(t, slotscreen::clipOf(self), "characters");
    if (slotscreen::isShowing(t, characters))
        slotscreen::playTray(t, characters, "hide");
    slotscreen::playSound(self, "trayslide.wav");
    slotscreen::playTray(t, get(t, slotscreen::clipOf(self), "slots"), "show");
}

void SlotSelectScreen_getSlotData(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom strings = definition(t, "quillane.api.utils.StringUtility");
    for (int i = 1; i <= 3; ++i) {
        const Atom inside = slotscreen::inside(self, "slots", i);
        const Atom labels = call(
            t, slotscreen::userData(self), gamelib::members::UserData::loadLabelsForSlot, { number(t, i) });
        const Atom textclip = get(t, inside, "textclip");
        // Missing labels mark an empty slot. The old summary texts are left as they are, because
        // the textclip holding them is hidden below; only the name needs the new text.
        const bool saved = !atomIsNullOrUndefined(labels);
        if (saved) {
            set(t, get(t, inside, "name_txt"), "text", get(t, labels, "name"));
            set(t, get(t, textclip, "points_txt"), "text",
                call(t, strings, gamelib::members::StringUtility::addCommasToNumber,
                    { get(t, labels, gamelib::members::Challenge::score) }));
            set(t, get(t, textclip, "title_txt"), "text", get(t, labels, "title"));
            set(t, get(t, textclip, "tips_txt"), "text",
                call(t, strings, gamelib::members::StringUtility::convertCentsToDollars,
                    { get(t, labels, "tips"), kTrueAtom }));
            set(t, get(t, textclip, "rank_txt"), "text", get(t, labels, gamelib::members::any::rank));
        } else {
            set(t, get(t, inside, "name_txt"), "text", textAtom(t, "Empty Slot"));
        }
        slotscreen::show(t, textclip, saved);
        // An empty slot offers only "new", a saved one only "select" and "delete", so a new game
        // cannot be started over an existing save without deleting it first.
        slotscreen::show(t, get(t, inside, "new_btn"), !saved);
        slotscreen::show(t, get(t, inside, "select_btn"), saved);
        slotscreen::show(t, get(t, inside, "delete_btn"), saved);
    }
}

void SlotSelectScreen_showCharacter(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::SlotSelectScreen::currentMode, textAtom(t, "character"));
    // Four avatars share three choices: the custom choice holds both a male and a female sample,
    // side by side at x 79 and 68. The row order must follow kAvatars, because each worker is
    // stored by its index.
    const struct {
        int choice;
        Atom record;
        double x;
        bool mirrored;
    } avatars[] = {
        { 1, game::samplelooks::premade(t, gamelib::members::WorkerData::setupPremadeMale), 115, true },
        { 2, game::samplelooks::premade(t, gamelib::members::WorkerData::setupPremadeFemale), 33, false },
        { 3, game::samplelooks::custom(t, gamelib::members::any::GENDER_MALE, game::samplelooks::kCustomMale),
            79, true },
        { 3,
            game::samplelooks::custom(
                t, gamelib::members::any::GENDER_FEMALE, game::samplelooks::kCustomFemale),
            68, false },
    };
    for (size_t k = 0; k < std::size(avatars); ++k) {
        const auto& avatar = avatars[k];
        const Atom worker = construct(t, "verodIred.models.Worker",
            { slotscreen::module(self), slotscreen::inside(self, "characters", avatar.choice), avatar.record,
                number(t, avatar.x), number(t, 51), number(t, 0.52), kFalseAtom,
                avatar.mirrored ? kTrueAtom : kFalseAtom });
        set(t, me, slotscreen::kAvatars[k], worker);
        // The avatars stand still and ignore the mouse, so a press goes to the choice clip, which
        // carries the listener.
        call(t, worker, gamelib::members::any::stopAnimation);
        slotscreen::takesNoPointer(t, get(t, worker, gamelib::members::any::clip));
    }
    const Atom slotTray = get(t, slotscreen::clipOf(self), "slots");
    // The slots tray is hidden only if it is really out, and the characters tray is then played
    // in; from here on animateScreen follows the latter.
    if (slotscreen::isShowing(t, slotTray))
        slotscreen::playTray(t, slotTray, "hide");
    slotscreen::playTray(t, get(t, slotscreen::clipOf(self), "characters"), "show");
}

void SlotSelectScreen_startClosingScreen(ScriptObject* self, MethodEnv*)
{
    // Locks the screen while the tray plays out: the back button disappears and the whole clip
    // stops taking the pointer, so no second choice can be made before the closing step. The
    // caller has already started the hide; animateScreen does the rest.
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::SlotSelectScreen::isClosing, kTrueAtom);
    const Atom clip = slotscreen::clipOf(self);
    slotscreen::show(t, get(t, clip, "back_btn"), false);
    slotscreen::takesNoPointer(t, clip);
}

void SlotSelectScreen_closeSlotSelectScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom game = slotscreen::module(self);
    // The frame listener goes first. The tray is now on its last frame, and further frame events
    // there would run this closing step again.
    call(t, slotscreen::clipOf(self), "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::SlotSelectScreen::animateScreen) });
    // An existing save goes straight to setupGame. For a new one, "custom" opens the worker editor
    // with the chosen slot, and a premade worker gets the intro when the current day is 1 and
    // setupGame otherwise.
    if (slotscreen::isTrue(t, me, gamelib::members::SlotSelectScreen::isNewSlot)) {
        const StringUtf8Copy character(
            t->core()->atomToString(get(t, me, gamelib::members::SlotSelectScreen::selectedCharacter)));
        if (std::string_view(character.c_str()) == "custom")
            call(t, game, gamelib::members::GameModule::showNewCustomWorkerScreen,
                { get(t, me, gamelib::members::SlotSelectScreen::selectedSlot), kFalseAtom });
        else if (numberOf(t, get(t, slotscreen::userData(self), gamelib::members::UserData::currentDay)) == 1)
            call(t, game, gamelib::members::GameModule::showIntroScreen);
        else
            call(t, game, gamelib::members::GameModule::setupGame);
    } else {
        call(t, game, gamelib::members::GameModule::setupGame);
    }
    // The removal comes last, because the branches above still read the chosen slot, the character
    // and the user data from this screen.
    call(t, game, gamelib::members::GameModule::removeSlotSelectScreen);
}

} // namespace tvmplus
