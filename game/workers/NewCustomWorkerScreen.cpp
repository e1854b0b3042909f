// game/workers/NewCustomWorkerScreen.cpp: the frame in which a custom worker
// is made before it exists (a new slot's chef, or a waiter being hired): the
// character editor in create mode slides in from the right; Start checks the
// name, makes the slot or hires the waiter and slides the frame out to the
// left into the next screen; Back returns at once and saves nothing.
#include "gen/game/NewCustomWorkerScreen.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>
#include <string_view>

namespace tvmplus {

namespace customworker {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// The buttons answer the press itself, not the release. setupScreen and destroy share this one
// name because a listener comes off only under the event type it was added with.
constexpr const char* kPress = "mouseDown";
// Pairs a child of the screen's clip with the name of the method on the screen that answers it.
struct Button {
    const char* name;
    const char* handler;
};
// One table serves both the adding in setupScreen and the removing in destroy, so a button listed
// here is heard and later released. Its x is set apart from this, in setupScreen.
constexpr Button kButtons[] = { { "start_btn", gamelib::members::NewCustomWorkerScreen::clickStart },
    { "back_btn", gamelib::members::NewCustomWorkerScreen::clickBack },
    { "mute_btn", gamelib::members::NewCustomWorkerScreen::clickMute } };
// The frame's height while it is clipped to the visible stage.
constexpr double kFrameHeight = 320;

Atom field(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), self->toAtom(), name);
}
void setField(ScriptObject* self, std::string_view name, Atom value)
{
    set(self->toplevel(), self->toAtom(), name, value);
}
using game::present;
// destroy sets gameObj to null, so a handler that may run late has to test what this returns, as
// clickBack does.
Atom module(ScriptObject* self)
{
    return field(self, gamelib::members::NewCustomWorkerScreen::gameObj);
}
double moduleNumber(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return t->core()->atomToNumber(get(t, module(self), name));
}
// The child of the clip that slides, fetched afresh on each call. The clip itself stays at x 0 and
// the buttons are looked up on it, not here; x and scrollRect change on this child only.
Atom inside(ScriptObject* self)
{
    return get(self->toplevel(), field(self, gamelib::members::NewCustomWorkerScreen::clip), "inside");
}
double insideX(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return t->core()->atomToNumber(get(t, inside(self), "x"));
}
void moveInside(ScriptObject* self, double x)
{
    set(self->toplevel(), inside(self), "x", number(self->toplevel(), x));
}
// Clips the frame to the visible stage while it slides; the rectangle
// starts at OFFSCREEN_LEFT, so x OFFSCREEN_LEFT with it shows the frame
// where x 0 does without.
void clipToStage(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const double left = moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT);
    const double right = moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT);
    set(t, inside(self), "scrollRect",
        construct(t, "vexa.geom.Rectangle",
            { number(t, left), number(t, 0), number(t, right - left), number(t, kFrameHeight) }));
}
void unclip(ScriptObject* self)
{
    set(self->toplevel(), inside(self), "scrollRect", kNullAtom);
}
// The scrollRect doubles as the record of whether the frame is shifted by OFFSCREEN_LEFT.
// clipToStage sets only the rectangle, so a caller that clips must also shift x, or the picture
// moves sideways.
bool isClipped(ScriptObject* self)
{
    return present(get(self->toplevel(), inside(self), "scrollRect"));
}
// Adding and removing go through the same lines, so a removal matches when it gets the same
// target, event and handler name. An absent target is passed over.
void listen(ScriptObject* self, Atom target, std::string_view event, std::string_view handler, bool on)
{
    Toplevel* t = self->toplevel();
    if (!present(target))
        return;
    call(t, target, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, event), game::method(t, self->toAtom(), handler) });
}
// Hands the three candidate positions to CoordUtility.getX in this fixed order and returns its
// answer.
Atom layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return call(t, game::definition(t, "quillane.api.utils.CoordUtility"),
        gamelib::members::CoordUtility::getX, { number(t, narrow), number(t, middle), number(t, wide) });
}
// Null and undefined give an empty string here, where a plain string conversion would give the
// words "null" or "undefined". The characters are copied into the result before the temporary that
// owns them goes.
std::string textOf(Toplevel* t, Atom value)
{
    if (atomIsNullOrUndefined(value))
        return {};
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

} // namespace customworker

// The three fields must be stored before setupScreen runs: it reads gameObj for the overlay and
// the measures, and selectedSlot and isWaiter for the editor. A null game is kept as the null
// atom.
void NewCustomWorkerScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, double p_selectedSlot, bool p_isWaiter, MethodEnv* env)
{
    using namespace customworker;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    setField(
        self, gamelib::members::NewCustomWorkerScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    setField(self, gamelib::members::NewCustomWorkerScreen::selectedSlot, number(t, p_selectedSlot));
    setField(self, gamelib::members::NewCustomWorkerScreen::isWaiter, p_isWaiter ? kTrueAtom : kFalseAtom);
    call(t, self->toAtom(), gamelib::members::NewCustomWorkerScreen::setupScreen);
}

// Builds the clip, puts the frame at its starting place, wires the buttons and opens the editor.
// The clip is stored in its field early because inside, and with it each helper that moves or
// clips the frame, reaches it through that field.
void NewCustomWorkerScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The screen's clip, over the game.
    const Atom clip = construct(t, "newCustomWorkerMC");
    setField(self, gamelib::members::NewCustomWorkerScreen::clip, clip);
    call(t, get(t, module(self), gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    set(t, clip, "x", number(t, 0));
    // The frame starts a widest screen to the right of its place.
    const double left = moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT);
    // With OFFSCREEN_LEFT at -100 and maxScreenWidth at 700, for instance, x becomes 700, then 600
    // once the clipping shift is added. The target below is -100, so the frame still travels the
    // full 700.
    moveInside(self, moduleNumber(self, gamelib::members::GameModule::maxScreenWidth));
    clipToStage(self);
    moveInside(self, insideX(self) + left);
    setField(self, gamelib::members::NewCustomWorkerScreen::targetX, number(t, left));
    // The buttons, placed for the screen's width.
    for (const Button& button : kButtons)
        listen(self, get(t, clip, button.name), kPress, button.handler, true);
    set(t, get(t, clip, "start_btn"), "x", layoutX(t, 519, 564, 587));
    set(t, get(t, clip, "back_btn"), "x", layoutX(t, 46, 1, -16));
    set(t, get(t, clip, "mute_btn"), "x", layoutX(t, 452, 496, 515));
    call(t, me, gamelib::members::NewCustomWorkerScreen::updateMuteButton);
    // The editor opens for a first worker.
    const Atom params = construct(t, "Object");
    set(t, params, gamelib::members::any::selectedSlot,
        field(self, gamelib::members::NewCustomWorkerScreen::selectedSlot));
    set(t, params, gamelib::members::CharacterEditorScreen::firsttime, kTrueAtom);
    set(t, params, gamelib::members::CharacterEditorScreen::firstwaiter,
        field(self, gamelib::members::NewCustomWorkerScreen::isWaiter));
    // The editor gets the sliding child as its container, so it moves with the frame. The
    // parameters are filled in beforehand because they go in with the constructor call.
    const Atom editor
        = construct(t, "verodIred.screens.CharacterEditorScreen", { module(self), inside(self), params });
    setField(self, gamelib::members::NewCustomWorkerScreen::editor, editor);
    call(t, editor, gamelib::members::any::addToContainer, { number(t, 0) });
    // Listening for frames comes last, so the first updateScreen finds the clip, the target and
    // the editor in place.
    listen(self, clip, "enterFrame", gamelib::members::any::updateScreen, true);
}

// Runs once a frame: it steps the editor, then moves the frame half of the remaining way to
// targetX. When the gap is 1 or less it finishes, either by settling the frame in place or by
// handing over to the next screen.
void NewCustomWorkerScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    if (!present(field(self, gamelib::members::NewCustomWorkerScreen::clip)))
        return;
    // The editor runs.
    const Atom editor = field(self, gamelib::members::NewCustomWorkerScreen::editor);
    // This stands before the animation test, so the editor is stepped also while the frame is at
    // rest.
    if (present(editor))
        call(t, editor, gamelib::members::any::updateScreen, { kNullAtom });
    // Sliding out wins over sliding in. When Start is pressed during the entrance isAnimatingIn
    // may still be true, and the branch that settles the frame at 0 must not run then.
    const bool out = field(self, gamelib::members::NewCustomWorkerScreen::isAnimatingOut) == kTrueAtom;
    if (!out && field(self, gamelib::members::NewCustomWorkerScreen::isAnimatingIn) != kTrueAtom)
        return;
    // The gap is measured before this frame's move.
    const double gap = t->core()->atomToNumber(field(self, gamelib::members::NewCustomWorkerScreen::targetX))
        - insideX(self);
    // Each frame halves the gap: 700, 350, 175 and so on. After ten halvings it is about 0.68, so
    // the eleventh frame passes the test below.
    moveInside(self, insideX(self) + gap * 0.5);
    if (std::fabs(gap) > 1)
        return;
    if (out) {
        if (textOf(t, field(self, gamelib::members::NewCustomWorkerScreen::action)) != "continue")
            return;
        // The game is held in a local, so the calls below don't depend on the gameObj field, which
        // destroy clears. isWaiter is read before the screen is removed for the same reason.
        const Atom game = module(self);
        if (field(self, gamelib::members::NewCustomWorkerScreen::isWaiter) == kTrueAtom)
            call(t, game, gamelib::members::GameModule::showUnlockScreen, { kTrueAtom });
        else
            call(t, game, gamelib::members::GameModule::showIntroScreen);
        call(t, game, gamelib::members::GameModule::removeNewCustomWorkerScreen);
        // The screen has just been removed, so nothing below may touch its frame.
        return;
    }
    // The jump from about OFFSCREEN_LEFT to 0 and the removal of the clipping belong to the same
    // frame; one without the other would show the picture shifted.
    moveInside(self, 0);
    setField(self, gamelib::members::NewCustomWorkerScreen::isAnimatingIn, kFalseAtom);
    unclip(self);
}

// All tests come before the first change, so a refused name leaves the screen as it was and the
// player can type again. Once the name passes, the worker is stored, input is shut off and the
// slide out begins.
void NewCustomWorkerScreen_clickStart(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom editor = field(self, gamelib::members::NewCustomWorkerScreen::editor);
    if (!present(editor))
        return;
    // The typed name; the default counts as none.
    const Atom typed = get(
        t, get(t, get(t, get(t, editor, gamelib::members::any::clip), "createpanel"), "name_txt"), "text");
    Atom name = t->core()->atomToString(typed)->toAtom();
    // A default name is turned into an empty one, so the blank test below refuses both in the same
    // way.
    if (call(t, editor, gamelib::members::CharacterEditorScreen::isDefaultName, { name }) == kTrueAtom)
        name = textAtom(t, "");
    // Spaces are dropped only for the test; the name goes on as typed.
    const std::string text = textOf(t, name);
    // Both "" and "   " have no character other than a space and bring up the warning. " Al " is
    // accepted, and its spaces are kept.
    if (text.find_first_not_of(' ') == std::string::npos) {
        call(t, editor, gamelib::members::CharacterEditorScreen::showNameWarning);
        return;
    }
    call(t, get(t, editor, gamelib::members::any::workerData), gamelib::members::WorkerData::restoreHat);
    // The new worker, or waiter, is kept.
    const Atom game = module(self);
    const Atom user = get(t, game, gamelib::members::GameModule::userData);
    const Atom kind = textAtom(t, "custom");
    // The editor's own firstwaiter decides here, which setupScreen filled from isWaiter.
    // updateScreen and clickBack go by isWaiter itself, so the two have to agree.
    if (get(t, editor, gamelib::members::CharacterEditorScreen::firstwaiter) == kTrueAtom) {
        const Atom waiter = get(t, game, gamelib::members::GameModule::waiterData);
        // The clothing list is chosen by the gender and the accd of the game's waiterData, and
        // then stored with the waiter's name.
        const Atom items = call(t, get(t, game, gamelib::members::GameModule::clothingData),
            gamelib::members::ClothingData::getSKUsForInventory,
            { kind, get(t, waiter, gamelib::members::any::gender), kTrueAtom,
                get(t, waiter, gamelib::members::WorkerData::accd) });
        call(t, user, gamelib::members::UserData::setWaiter, { name, kind, items });
        call(t, user, gamelib::members::UserData::setNewClothingFlags, { kind, kTrueAtom });
    } else {
        call(t, user, gamelib::members::UserData::createNewSlot,
            { field(self, gamelib::members::NewCustomWorkerScreen::selectedSlot), name, kind });
    }
    // The screen takes no more presses and slides out.
    setField(self, gamelib::members::NewCustomWorkerScreen::action, textAtom(t, "continue"));
    // Both switches are needed: mouseEnabled covers the clip itself, mouseChildren the buttons in
    // it. With the buttons still live, a second press during the slide would store the worker
    // twice.
    const Atom clip = field(self, gamelib::members::NewCustomWorkerScreen::clip);
    set(t, clip, "mouseEnabled", kFalseAtom);
    set(t, clip, "mouseChildren", kFalseAtom);
    setField(self, gamelib::members::NewCustomWorkerScreen::isAnimatingOut, kTrueAtom);
    // The flag and the new target are set within one handler, so no frame runs that would slide
    // out towards the old target. The action is already set, which updateScreen needs at the end.
    call(t, me, gamelib::members::NewCustomWorkerScreen::startClosingScreen);
}

// Turns the target to the left side. With OFFSCREEN_LEFT at -100 and maxScreenWidth at 700, a
// frame at rest goes from 0 to -100 as it is clipped, and its target is -800: again a way of 700.
void NewCustomWorkerScreen_startClosingScreen(ScriptObject* self, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    const double left = moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT);
    // A start taken while the frame still slides in finds it clipped and
    // already shifted; shifting it again would make it jump.
    if (!isClipped(self)) {
        clipToStage(self);
        moveInside(self, insideX(self) + left);
    }
    setField(self, gamelib::members::NewCustomWorkerScreen::targetX,
        number(t, -moduleNumber(self, gamelib::members::GameModule::maxScreenWidth) + left));
}

// Leaves without the slide: the earlier screen is shown and this one removed in the same call. The
// game is held in a local for both calls.
void NewCustomWorkerScreen_clickBack(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    const Atom game = module(self);
    if (!present(game))
        return;
    call(t, game,
        field(self, gamelib::members::NewCustomWorkerScreen::isWaiter) == kTrueAtom
            ? gamelib::members::any::showNewHireScreen
            : gamelib::members::GameModule::showSlotSelectScreen);
    call(t, game, gamelib::members::GameModule::removeNewCustomWorkerScreen);
}

// Sounds and music are switched together by one flag.
void NewCustomWorkerScreen_clickMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    const Atom sounds = get(t, module(self), gamelib::members::GameModule::soundManager);
    // The state is read once, before either switch. Reading it again between the two calls could
    // send the music the opposite way.
    const bool muted = get(t, sounds, gamelib::members::SoundManager::isMute) == kTrueAtom;
    call(t, sounds,
        muted ? gamelib::members::SoundManager::unmuteSound : gamelib::members::SoundManager::muteSound);
    call(t, sounds,
        muted ? gamelib::members::SoundManager::unmuteMusic : gamelib::members::SoundManager::muteMusic);
    call(t, self->toAtom(), gamelib::members::NewCustomWorkerScreen::updateMuteButton);
    // The click is played after the switch, so it is asked for under the new state.
    call(t, sounds, gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
}

// Frame 2 of the button stands for muted and frame 1 for sound on. setupScreen calls this as well,
// so the button starts out matching the sound manager.
void NewCustomWorkerScreen_updateMuteButton(ScriptObject* self, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    const bool muted = get(t, get(t, module(self), gamelib::members::GameModule::soundManager),
                           gamelib::members::SoundManager::isMute)
        == kTrueAtom;
    call(t,
        get(t, field(self, gamelib::members::NewCustomWorkerScreen::clip),
            gamelib::members::miniGameScreenMC::mute_btn),
        "gotoAndStop", { number(t, muted ? 2 : 1) });
}

// Takes the screen down in the reverse of its building. Each part is tested first and its field
// cleared after, so a second call finds no clip and no editor and passes over them.
void NewCustomWorkerScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace customworker;
    Toplevel* t = self->toplevel();
    const Atom clip = field(self, gamelib::members::NewCustomWorkerScreen::clip);
    // The frame handler stops.
    if (present(clip)) {
        listen(self, clip, "enterFrame", gamelib::members::any::updateScreen, false);
        // unclip reaches the frame through the clip field, so it has to come before that field is
        // cleared below.
        unclip(self);
    }
    // The editor goes.
    const Atom editor = field(self, gamelib::members::NewCustomWorkerScreen::editor);
    if (present(editor)) {
        call(t, editor, gamelib::members::any::destroy);
        setField(self, gamelib::members::NewCustomWorkerScreen::editor, kNullAtom);
    }
    // The buttons are no longer heard and the clip leaves the stage.
    if (present(clip)) {
        for (const Button& button : kButtons)
            listen(self, get(t, clip, button.name), kPress, button.handler, false);
        const Atom parent = get(t, clip, "parent");
        // The clip may already be off the display list, and then there is no parent to remove it
        // from.
        if (present(parent))
            call(t, parent, "removeChild", { clip });
        setField(self, gamelib::members::NewCustomWorkerScreen::clip, kNullAtom);
    }
    setField(self, gamelib::members::NewCustomWorkerScreen::gameObj, kNullAtom);
}

} // namespace tvmplus
