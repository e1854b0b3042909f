// game/workers/HireWaiterScreen.cpp: the scene in which the player hires
// the parlour's waiter: an information panel, then a panel per candidate
// (each premade worker the player is not already, and a custom option). A
// premade choice becomes the waiter and is saved at once; custom resets the
// waiter's look and hands over to the custom editor once the fader is full.
#include "gen/game/HireWaiterScreen.h"
#include "game/core/ScriptCalls.h"
#include "game/workers/SampleLooks.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <string>
#include <string_view>
#include <vector>

namespace tvmplus {

namespace hirescreen {

using game::call;
using game::definition;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// Runs the scene as a small state machine whose state is held in script members of the screen
// object. Construction builds the clip, fills the panels and starts `animateScreen` on each frame;
// a press on the info panel switches `currentMode`, and a press on a candidate goes through
// `clickPanel` to `chooseType`. That records `selectedCharacter` and raises `isClosing`, after
// which the frame handler waits for a full fader and calls `closeHireWaiterScreen` to ask the game
// module for the next screen. `destroy` takes down the listeners, the avatars and the clip.
constexpr const char* kPress = "mouseDown";
// Entry i - 1 is the handler of panel i. Setup and `destroy` both read this table, so each
// listener is removed under the name it was added with.
constexpr const char* kPanelPresses[] = { gamelib::members::HireWaiterScreen::clickPanelOne,
    gamelib::members::HireWaiterScreen::clickPanelTwo, gamelib::members::HireWaiterScreen::clickPanelThree };
// The avatar fields, in the order they are built.
constexpr const char* kAvatars[] = { gamelib::members::any::workerMale, gamelib::members::any::workerFemale,
    gamelib::members::any::workerCustom1, gamelib::members::any::workerCustom2 };

// Null and undefined become an empty string instead of the words "null" or "undefined", so callers
// can compare the result directly.
std::string textOf(Toplevel* t, Atom value)
{
    if (atomIsNullOrUndefined(value))
        return {};
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

// Read afresh on each use, because `destroy` sets the member to null.
Atom clipOf(ScriptObject* self)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::HireWaiterScreen::clip);
}

Atom module(ScriptObject* self)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::HireWaiterScreen::gameObj);
}

// `inside` of panel i (1 to 3).
Atom panel(ScriptObject* self, int i)
{
    Toplevel* t = self->toplevel();
    // Panels count from 1 while `panelNames` counts from 0: panel 2 is found at
    // `characters.slot2.inside` and shows the name at index 1.
    return get(t, get(t, get(t, clipOf(self), "characters"), "slot" + std::to_string(i)), "inside");
}

void playSound(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, module(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, name) });
}

// The handler is looked up by name on this object for adding and for removing alike. Removal takes
// effect only when event, name and target are the same as when it was added.
void listen(ScriptObject* self, Atom target, std::string_view event, std::string_view handler, bool on)
{
    Toplevel* t = self->toplevel();
    call(t, target, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, event), game::method(t, self->toAtom(), handler) });
}

// `mouseEnabled` covers the clip itself and `mouseChildren` what is inside it; with just one of
// them off, the other part would still catch presses.
void takesNoPointer(Toplevel* t, Atom clip)
{
    set(t, clip, "mouseEnabled", kFalseAtom);
    set(t, clip, "mouseChildren", kFalseAtom);
}

// Passes three alternative positions to `getX` and returns its answer as it is; the choice between
// them is made there.
Atom layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return call(t, definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
        { number(t, narrow), number(t, middle), number(t, wide) });
}

// A candidate's avatar in its panel: a still picture that lets presses
// through to the panel.
Atom candidate(ScriptObject* self, const char* field, Atom inside, Atom look, double x, bool flipped)
{
    Toplevel* t = self->toplevel();
    // Just the look, x and the flip differ between candidates; the remaining arguments are the
    // same for all of them. The worker is then stored under `field`, where `destroy` later finds
    // it.
    const Atom worker = game::construct(t, "verodIred.models.Worker",
        { module(self), inside, look, number(t, x), number(t, 51), number(t, 0.52), kFalseAtom,
            flipped ? kTrueAtom : kFalseAtom, kFalseAtom, kFalseAtom });
    set(t, self->toAtom(), field, worker);
    // The clip belongs to the worker, so it can be stopped and closed to the mouse only once the
    // worker has been constructed.
    const Atom model = get(t, worker, gamelib::members::any::clip);
    call(t, model, "stop");
    takesNoPointer(t, model);
    return worker;
}

// A premade candidate chosen: the waiter's look, the save record and the
// clothing flags, before the fade starts.
void hirePremade(ScriptObject* self, const char* key, const char* setup, const char* nameConstant,
    const char* genderConstant)
{
    Toplevel* t = self->toplevel();
    const Atom game = module(self);
    const Atom workerData = definition(t, "verodIred.data.WorkerData");
    const Atom user = get(t, game, gamelib::members::GameModule::userData);
    set(t, self->toAtom(), gamelib::members::HireWaiterScreen::selectedCharacter, textAtom(t, key));
    // This runs the setup on the game's own `waiterData`, so the waiter really changes here,
    // whereas the panels are drawn from sample looks.
    call(t, get(t, game, gamelib::members::GameModule::waiterData), setup);
    // The clothing is fetched under the same key that is stored for the waiter, with the gender
    // read as a constant from the `WorkerData` class. It has to come before `setWaiter`, which
    // takes the list.
    const Atom skus = call(t, get(t, game, gamelib::members::GameModule::clothingData),
        gamelib::members::ClothingData::getSKUsForInventory,
        { textAtom(t, key), get(t, workerData, genderConstant), kTrueAtom });
    call(t, user, gamelib::members::UserData::setWaiter,
        { get(t, workerData, nameConstant), textAtom(t, key), skus });
    call(t, user, gamelib::members::UserData::setNewClothingFlags, { textAtom(t, key), kTrueAtom });
}

} // namespace hirescreen

// The order matters: `gameObj` must be stored before `setupScreen` runs, since that reaches the
// overlay, the user data and the sounds through it. A null argument is stored as a null atom.
void HireWaiterScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    using namespace hirescreen;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::HireWaiterScreen::panelNames, game::construct(t, "Array"));
    set(t, self->toAtom(), gamelib::members::HireWaiterScreen::gameObj,
        p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    call(t, self->toAtom(), gamelib::members::HireWaiterScreen::setupScreen);
}

void HireWaiterScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace hirescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Stored in the member straight after this, because `setupPanelOptions` finds its panels
    // through `clipOf` and not through an argument.
    const Atom clip = game::construct(t, "hireWaiterMC");
    set(t, me, gamelib::members::HireWaiterScreen::clip, clip);
    // A display object takes mouse events even at alpha 0, so without this the fader could swallow
    // presses meant for whatever lies beneath it.
    takesNoPointer(t, get(t, clip, "fader"));
    call(t, me, gamelib::members::HireWaiterScreen::setupPanelOptions);
    // The clip joins the overlay after its panels are filled, so they are never on display with
    // their unfilled contents.
    call(t, get(t, module(self), gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    listen(self, clip, "enterFrame", gamelib::members::any::animateScreen, true);
    // Timeline frames count from 1. The candidates are held on the first one until `clickContinue`
    // plays "show".
    call(t, get(t, clip, "characters"), "gotoAndStop", { number(t, 1) });
    listen(self, get(t, clip, "info"), kPress, gamelib::members::HireWaiterScreen::clickContinue, true);
    call(t, get(t, module(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playMusicClip, { textAtom(t, "customer_happy.wav") });
}

void HireWaiterScreen_setupPanelOptions(ScriptObject* self, MethodEnv*)
{
    using namespace hirescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The result is the key of the character being played, in the same spelling that `hirePremade`
    // stores for the waiter.
    const std::string player
        = textOf(t, get(t, get(t, module(self), "userData"), gamelib::members::UserData::whichCharacter));
    std::vector<std::string_view> names;
    // "zorev" is the key `chooseType` uses for "male" and "zaro" the one for "female", so each
    // test drops the premade worker the player already is. Another value, or an empty one, leaves
    // all three choices.
    if (player == "zorev")
        names = { "female", "custom" };
    else if (player == "zaro")
        names = { "male", "custom" };
    else
        names = { "male", "female", "custom" };
    // The script array repeats `names` in the same order, because `clickPanel` later turns a
    // panel's index back into a choice through it.
    const Atom list = game::construct(t, "Array");
    for (std::string_view name : names)
        call(t, list, "push", { textAtom(t, name) });
    set(t, me, gamelib::members::HireWaiterScreen::panelNames, list);
    // All three panels get a listener, even when the third is about to be hidden; `clickPanel`
    // turns away an index without a name.
    for (int i = 1; i <= 3; ++i)
        listen(self, panel(self, i), kPress, kPanelPresses[i - 1], true);
    const Atom characters = get(t, clipOf(self), "characters");
    if (names.size() <= 2)
        set(t, get(t, characters, "slot3"), "visible", kFalseAtom);
    // These are offsets of `inside` within its slot. With two candidates each pair lies evenly
    // about 80, such as 60 and 100; with three, the outer panels move equally far apart, such as
    // -20 and 20, around a middle one at 0.
    if (names.size() == 2) {
        set(t, panel(self, 1), "x", layoutX(t, 70, 60, 50));
        set(t, panel(self, 2), "x", layoutX(t, 90, 100, 110));
    } else {
        set(t, panel(self, 1), "x", layoutX(t, 0, -20, -40));
        set(t, panel(self, 2), "x", number(t, 0));
        set(t, panel(self, 3), "x", layoutX(t, 0, 20, 40));
    }
    const Atom workerData = definition(t, "verodIred.data.WorkerData");
    // Names fill the panels from the left without gaps. For a player who is "zaro" the list is
    // male, custom, so custom lands in panel 2 and not in panel 3.
    for (size_t i = 0; i < names.size(); ++i) {
        const Atom inside = panel(self, int(i) + 1);
        const Atom name = get(t, inside, "name_txt");
        const Atom custom = get(t, inside, "custom_txt");
        // The custom panel shows `custom_txt` in place of the name field, and it alone holds two
        // avatars: a male and a female sample side by side, one of them flipped.
        if (names[i] == "custom") {
            set(t, name, "text", textAtom(t, "Custom"));
            set(t, name, "visible", kFalseAtom);
            set(t, custom, "visible", kTrueAtom);
            takesNoPointer(t, custom);
            candidate(self, gamelib::members::HireWaiterScreen::workerCustom1, inside,
                game::samplelooks::custom(
                    t, gamelib::members::any::GENDER_MALE, game::samplelooks::kCustomMale),
                79, true);
            candidate(self, gamelib::members::HireWaiterScreen::workerCustom2, inside,
                game::samplelooks::custom(
                    t, gamelib::members::any::GENDER_FEMALE, game::samplelooks::kCustomFemale),
                68, false);
            continue;
        }
        const bool male = names[i] == "male";
        set(t, name, "text",
            get(t, workerData,
                male ? gamelib::members::WorkerData::PREMADE_MALE_NAME
                     : gamelib::members::WorkerData::PREMADE_FEMALE_NAME));
        set(t, name, "visible", kTrueAtom);
        set(t, custom, "visible", kFalseAtom);
        // Hiding a clip does not halt its timeline, so the star inside the hidden label is stopped
        // explicitly.
        call(t, get(t, custom, "newstar"), "stop");
        if (male)
            candidate(self, gamelib::members::HireWaiterScreen::workerMale, inside,
                game::samplelooks::premade(t, gamelib::members::WorkerData::setupPremadeMale), 115, true);
        else
            candidate(self, gamelib::members::HireWaiterScreen::workerFemale, inside,
                game::samplelooks::premade(t, gamelib::members::WorkerData::setupPremadeFemale), 33, false);
    }
}

namespace hirescreen {

// Turns a zero-based panel index into the name of a choice. Once `isClosing` is set, presses are
// ignored, so a second press during the fade cannot hire again or overwrite the first choice.
void clickPanel(ScriptObject* self, int index)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (get(t, me, gamelib::members::HireWaiterScreen::isClosing) == kTrueAtom)
        return;
    // With two names the length is 2, so index 2 is refused while 0 and 1 pass.
    const Atom names = get(t, me, gamelib::members::HireWaiterScreen::panelNames);
    // The third panel answers only when there are three candidates.
    if (t->core()->atomToNumber(get(t, names, "length")) <= index)
        return;
    // The name is converted to a string atom first, since `chooseType` takes a `String`.
    call(t, me, gamelib::members::HireWaiterScreen::chooseType,
        { t->core()->atomToString(get(t, names, std::to_string(index)))->toAtom() });
}

} // namespace hirescreen

// The three panel handlers differ only in the index they pass on, one less than the panel's
// number. The event itself is not read.
void HireWaiterScreen_clickPanelOne(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace hirescreen;
    clickPanel(self, 0);
}

void HireWaiterScreen_clickPanelTwo(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace hirescreen;
    clickPanel(self, 1);
}

void HireWaiterScreen_clickPanelThree(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace hirescreen;
    clickPanel(self, 2);
}

// Applies the choice first and starts closing last, so `selectedCharacter` is already set when the
// closing code reads it.
void HireWaiterScreen_chooseType(ScriptObject* self, String* p_type, MethodEnv*)
{
    using namespace hirescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    playSound(self, "buttonclick.wav");
    // A null type becomes an empty string and, like any name other than "male" or "female", takes
    // the custom branch below.
    const std::string type = p_type ? textOf(t, p_type->toAtom()) : "";
    if (type == "male") {
        // The key, the setup method, the name and the gender must all describe the same premade
        // worker, as `hirePremade` does not check them against each other.
        hirePremade(self, "zorev", gamelib::members::WorkerData::setupPremadeMale,
            gamelib::members::WorkerData::PREMADE_MALE_NAME, gamelib::members::any::GENDER_MALE);
    } else if (type == "female") {
        hirePremade(self, "zaro", gamelib::members::WorkerData::setupPremadeFemale,
            gamelib::members::WorkerData::PREMADE_FEMALE_NAME, gamelib::members::any::GENDER_FEMALE);
    } else {
        set(t, me, gamelib::members::HireWaiterScreen::selectedCharacter, textAtom(t, "custom"));
        // Custom only resets the look held in `waiterData`; `setWaiter` is not called on this
        // path.
        call(t, get(t, module(self), gamelib::members::GameModule::waiterData),
            gamelib::members::WorkerData::setupDefaults);
    }
    call(t, get(t, clipOf(self), "characters"), "gotoAndPlay", { textAtom(t, "hide") });
    call(t, me, gamelib::members::HireWaiterScreen::startClosingScreen);
}

void HireWaiterScreen_clickContinue(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace hirescreen;
    Toplevel* t = self->toplevel();
    const Atom clip = clipOf(self);
    set(t, get(t, clip, "info"), "mouseEnabled", kFalseAtom);
    // Releases the timeline that `setupScreen` stopped on frame 1. The mode set next makes
    // `animateScreen` raise the fader's alpha from the following frame on.
    call(t, get(t, clip, "characters"), "gotoAndPlay", { textAtom(t, "show") });
    set(t, self->toAtom(), gamelib::members::HireWaiterScreen::currentMode, textAtom(t, "character"));
    playSound(self, "buttonclick.wav");
}

// Moves the fader by one step per frame, so the length of a fade depends on the frame rate.
void HireWaiterScreen_animateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace hirescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = clipOf(self);
    // `destroy` clears the clip, so a frame event that still arrives afterwards ends here.
    if (atomIsNullOrUndefined(clip))
        return;
    const Atom fader = get(t, clip, "fader");
    const bool closing = get(t, me, gamelib::members::HireWaiterScreen::isClosing) == kTrueAtom;
    const std::string mode = textOf(t, get(t, me, gamelib::members::HireWaiterScreen::currentMode));
    // Each step starts from the value the fader holds, not from a counter of its own. Closing is
    // tested before the mode, so a fade begun in "info" turns upward once a choice is made. If
    // "character" mode has already filled the fader, no step is taken and the screen closes on the
    // first frame after the choice.
    double alpha = t->core()->atomToNumber(get(t, fader, "alpha"));
    if (closing && alpha < 1)
        alpha += 0.1;
    else if (mode == "info" && alpha > 0)
        alpha -= 0.1;
    else if (mode == "character" && alpha < 1)
        alpha += 0.1;
    set(t, fader, "alpha", number(t, alpha));
    // The display keeps alpha in 256ths, so read back what it holds.
    if (closing && t->core()->atomToNumber(get(t, fader, "alpha")) >= 1)
        call(t, me, gamelib::members::HireWaiterScreen::closeHireWaiterScreen, { kNullAtom });
}

// Raises a flag and nothing more: the fade and the closing follow in `animateScreen`, and
// `clickPanel` stops answering at once.
void HireWaiterScreen_startClosingScreen(ScriptObject* self, MethodEnv*)
{
    using namespace hirescreen;
    set(self->toplevel(), self->toAtom(), gamelib::members::HireWaiterScreen::isClosing, kTrueAtom);
}

void HireWaiterScreen_closeHireWaiterScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace hirescreen;
    Toplevel* t = self->toplevel();
    // Kept in a local, so the calls below still have the module even if one of them leads to
    // `destroy`, which clears `gameObj`.
    const Atom game = module(self);
    // The frame listener goes first; otherwise the next frame would find the fader still full and
    // close the screen a second time.
    listen(self, clipOf(self), "enterFrame", gamelib::members::any::animateScreen, false);
    // A premade choice holds "zorev" or "zaro" here, so only the custom branch of `chooseType`
    // leads to the editor.
    if (textOf(t, get(t, self->toAtom(), gamelib::members::HireWaiterScreen::selectedCharacter)) == "custom")
        call(t, game, gamelib::members::GameModule::showNewCustomWorkerScreen, { number(t, -1), kTrueAtom });
    else
        call(t, game, gamelib::members::GameModule::showUnlockScreen, { kTrueAtom });
    // This comes last, so the next screen has been requested before this one is removed.
    call(t, game, gamelib::members::GameModule::removeNewHireScreen);
}

// Undoes the setup and can be called again: the first run leaves the clip and the avatar fields
// null, and both are tested before use.
void HireWaiterScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace hirescreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = clipOf(self);
    if (!atomIsNullOrUndefined(clip)) {
        // `closeHireWaiterScreen` may have removed this listener already; removing one that is not
        // registered has no effect.
        listen(self, clip, "enterFrame", gamelib::members::any::animateScreen, false);
        listen(self, get(t, clip, "info"), kPress, gamelib::members::HireWaiterScreen::clickContinue, false);
        // All three are removed, hidden or not, to mirror `setupPanelOptions`.
        for (int i = 1; i <= 3; ++i)
            listen(self, panel(self, i), kPress, kPanelPresses[i - 1], false);
    }
    for (const char* field : kAvatars) {
        // Some fields can be empty because not every candidate is built: for a player who is
        // "zorev", `workerMale` is never filled.
        const Atom worker = get(t, me, field);
        if (atomIsNullOrUndefined(worker))
            continue;
        call(t, worker, gamelib::members::any::destroy);
        set(t, me, field, kNullAtom);
    }
    // The clip is taken off the display after the avatars in its panels are destroyed, and only if
    // it has a parent, which it lacks until `setupScreen` adds it to the overlay.
    if (!atomIsNullOrUndefined(clip)) {
        const Atom parent = get(t, clip, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { clip });
    }
    set(t, me, gamelib::members::HireWaiterScreen::clip, kNullAtom);
    set(t, me, gamelib::members::HireWaiterScreen::gameObj, kNullAtom);
}

} // namespace tvmplus
