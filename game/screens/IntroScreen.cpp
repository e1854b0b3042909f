// game/screens/IntroScreen.cpp: the opening cut-scene of a new slot. The
// timeline plays once; at fixed frames the player's avatar is put into a
// panel in a still pose, some panels first changing its clothes, and the
// music follows the scenes. Skip jumps to the last two frames, which set
// the first day up as a full viewing does.
#include "gen/game/IntroScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "game/screens/ScreenFields.h"
#include "game/screens/ScreenGuards.h"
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
#include <span>
#include <string>
#include <string_view>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::method;
using game::number;
using game::numberOf;
using game::set;
using game::textAtom;

// The intro's own helpers, named apart from the other screens'.
namespace introscene {

constexpr const char* kPress = "mouseDown";
constexpr const char* kPremadeMale = "zorev";
constexpr const char* kPremadeFemale = "zaro";

// The avatar fields, in the order they are made, refreshed and destroyed.
constexpr const char* kAvatars[] = { gamelib::members::IntroScreen::worker,
    gamelib::members::any::workerFlipped, gamelib::members::any::workerTurned };

// One clothing slot set for the scene; for the premade female the second
// value when there is one.
struct Wear {
    const char* slot;
    const char* value;
    const char* female = nullptr;
};

// The scene's clothes by the player's character: null keeps the slot as
// the player wears it.
struct Outfit {
    const char* slot;
    const char* male;
    const char* female;
    const char* custom;
};
constexpr Outfit kOutfits[] = {
    { gamelib::members::WorkerData::shirt, "tint_buttondown_vediru:W-W-LM", "tint_blouse_sleeveless:FG",
        "tint_shortplaid:B-W" },
    { gamelib::members::WorkerData::pants, "tint_pants_1:DR", "tint_zevivuskirt:C-O-K", "tint_pants_1:BR" },
    { gamelib::members::WorkerData::jacket, "", "", "" },
    { gamelib::members::WorkerData::shoes, "tint_shoes1:LW-K-G", "tint_shoes_wingtips:FG-DB-K",
        "tint_shoes1:W-GR-GR" },
    { gamelib::members::WorkerData::acca, "tint_suspenders_bowtie:LM-GO-DR", "", "" },
    { gamelib::members::WorkerData::accb, "", "tint_belt_zevivu:K", "tint_belt_1:MO-GR" },
    { gamelib::members::WorkerData::accc, nullptr, "tint_studdedbracelet:FG-O", "" },
    { gamelib::members::WorkerData::accd, "", "", nullptr },
    { gamelib::members::WorkerData::hat, "", "hairclip_lilypad", "" },
};

// How a panel changes the clothes before its avatar is placed: not at all;
// on the record the three avatars share, refreshing only the one placed;
// or on a fresh copy that all three take and are refreshed with.
enum class Change { None, Shared, Fresh };

struct Panel {
    double frame;
    Change change;
    std::span<const Wear> wear;
    const char* avatar;
    const char* panel;
    double scaleX, scaleY, x, y;
    const char* label;
};

constexpr Wear kTown[] = { { gamelib::members::WorkerData::hat, "hat_onionjenny" },
    { gamelib::members::WorkerData::acca, "tint_backpack:K-LM" } };
constexpr Wear kTownShirt[] = { { gamelib::members::WorkerData::hat, "hat_onionjenny" },
    { gamelib::members::WorkerData::acca, "tint_backpack:K-LM" },
    { gamelib::members::WorkerData::shirt, "tint_tshirt_oniontown:W-V" } };
constexpr Wear kNoBackpack[] = { { gamelib::members::WorkerData::acca, "" } };
constexpr Wear kBareHead[] = { { gamelib::members::WorkerData::acca, "" },
    { gamelib::members::WorkerData::hat, "", "hairclip_lilypad" } };
constexpr Wear kEarmuffs[]
    = { { gamelib::members::WorkerData::hat, "tint_earmuffs:R-DR", "tint_earmuffs:FG-K" } };
constexpr Wear kHatOff[] = { { gamelib::members::WorkerData::hat, "", "hairclip_lilypad" } };

// Tested in this order; the first equal frame wins.
const Panel kPanels[] = {
    { 210, Change::None, {}, gamelib::members::any::workerFlipped, "frame2", -1.295, 1.295, 477, 95,
        "intro1" },
    { 300, Change::Shared, kTown, gamelib::members::IntroScreen::worker, "frame3", 1.048, 1.048, 197.9, 70.55,
        "intro2" },
    { 390, Change::Fresh, kTownShirt, gamelib::members::IntroScreen::worker, "frame4", 0.795, 0.795, 302.8,
        83.4, "intro3" },
    { 480, Change::None, {}, gamelib::members::any::workerTurned, "frame5", -1.165, 1.165, 629, 135,
        "intro4" },
    { 570, Change::None, {}, gamelib::members::any::workerFlipped, "frame6", -1.048, 1.048, 382, 147,
        "intro5" },
    { 660, Change::None, {}, gamelib::members::IntroScreen::worker, "frame7", 0.788, 0.788, 483, 89.1,
        "intro6" },
    { 750, Change::Shared, kNoBackpack, gamelib::members::any::workerTurned, "frame8", 0.788, 0.788, 264, 54,
        "intro7" },
    { 840, Change::Fresh, kBareHead, gamelib::members::IntroScreen::worker, "frame9", 1.517, 1.517, 232, 77,
        "intro8" },
    { 930, Change::Shared, kEarmuffs, gamelib::members::IntroScreen::worker, "frame10", 2.004, 2.004, 224.35,
        37.35, "intro9" },
    { 1310, Change::None, {}, gamelib::members::IntroScreen::worker, "frame13", 1.517, 1.517, 229.45, 78,
        "intro11" },
    { 1441, Change::Shared, kHatOff, gamelib::members::IntroScreen::worker, "frame14", 0.794, 0.794, 299, 49,
        "intro12" },
    { 1619, Change::None, {}, gamelib::members::IntroScreen::worker, "frame16", 1.196, 1.196, 216, 116.75,
        "intro13" },
    { 1709, Change::None, {}, gamelib::members::any::workerFlipped, "frame17", -1.196, 1.196, 358.2, 106.45,
        "intro14" },
    { 1890, Change::None, {}, gamelib::members::any::workerFlipped, "frame19", -1.465, 1.465, 461.25, 46.6,
        "intro15" },
};

struct Cue {
    double frame;
    const char* track;
};
constexpr Cue kCues[] = { { 300, "other" }, { 660, "grill" }, { 930, "order" }, { 1441, "grill" },
    { 1619, "build" }, { 1799, "grill" } };

// The numbers an avatar remembers of its last animation step; zero makes
// the next step apply every part frame to the new pose.
constexpr const char* kLastFrames[] = { gamelib::members::verodIred_models_Worker::lastBackHandFrame,
    gamelib::members::verodIred_models_Worker::lastFrontHandFrame,
    gamelib::members::verodIred_models_Worker::lastBackShoeFrame,
    gamelib::members::verodIred_models_Worker::lastFrontShoeFrame,
    gamelib::members::verodIred_models_Worker::lastEyeFrame,
    gamelib::members::verodIred_models_Worker::lastMouthFrame };

using game::screenfields::field;
using game::screenfields::layoutX;
using game::screenfields::module;
using game::screenfields::overlayChild;
using game::screenfields::playSound;
using game::screenfields::poseInHolder;
using game::screenfields::show;
using game::screenfields::switchMusic;

void listenForPress(ScriptObject* self, Atom target, std::string_view handler, bool on)
{
    Toplevel* t = self->toplevel();
    call(t, target, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, kPress), method(t, self->toAtom(), handler) });
}

// The player's character: a premade key ("zorev", "zaro") or any other
// value for a custom worker.
std::string characterOf(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom which = get(t, get(t, module(self), "userData"), gamelib::members::UserData::whichCharacter);
    if (atomIsNullOrUndefined(which))
        return {};
    const StringUtf8Copy copy(t->core()->atomToString(which));
    return std::string(copy.c_str(), size_t(copy.length()));
}

bool isPremadeFemale(ScriptObject* self)
{
    return characterOf(self) == kPremadeFemale;
}

// A copy of the record that shares nothing with it.
Atom copyOf(Toplevel* t, Atom record)
{
    return construct(
        t, "verodIred.data.WorkerData", { call(t, record, gamelib::members::WorkerData::getDataToSave) });
}

void wear(Toplevel* t, Atom record, std::span<const Wear> clothes, bool female)
{
    for (const Wear& w : clothes)
        set(t, record, w.slot, textAtom(t, female && w.female ? w.female : w.value));
}

// The avatar's look rebuilt from its record, and its pose applied afresh at
// the next animation step.
void refresh(BodyScope& s, Atom avatar)
{
    Toplevel* t = s.toplevel();
    call(t, avatar, gamelib::members::verodIred_models_Worker::updateModelLook, { kNullAtom });
    for (const char* name : kLastFrames)
        set(t, avatar, name, number(t, 0));
}

// The avatar into the panel's holder, in the panel's still pose.
void place(BodyScope& s, ScriptObject* self, const Panel& row)
{
    Toplevel* t = s.toplevel();
    const Atom avatar = field(self, row.avatar);
    poseInHolder(t, avatar,
        get(t, get(t, field(self, gamelib::members::IntroScreen::clip), row.panel), "holder"),
        { row.scaleX, row.scaleY, row.x, row.y, row.label }, "intro");
}

void changeClothes(BodyScope& s, ScriptObject* self, const Panel& row)
{
    Toplevel* t = s.toplevel();
    const bool female = isPremadeFemale(self);
    const Atom placed = field(self, row.avatar);
    if (row.change == Change::Shared) {
        wear(t, get(t, placed, gamelib::members::any::workerData), row.wear, female);
        refresh(s, placed);
        return;
    }
    const Atom record = copyOf(
        t, get(t, field(self, gamelib::members::IntroScreen::worker), gamelib::members::any::workerData));
    wear(t, record, row.wear, female);
    for (const char* name : kAvatars)
        set(t, field(self, name), gamelib::members::any::workerData, record);
    for (const char* name : kAvatars)
        refresh(s, field(self, name));
}

void listenForFrames(ScriptObject* self, bool on)
{
    Toplevel* t = self->toplevel();
    call(t, field(self, gamelib::members::IntroScreen::clip), on ? "addEventListener" : "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, self->toAtom(), gamelib::members::IntroScreen::checkFrame) });
}

} // namespace introscene

void IntroScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::IntroScreen::gameObj,
        p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    call(t, self->toAtom(), gamelib::members::IntroScreen::setupScreen);
}

void IntroScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom game = introscene::module(self);
    // The overlay on the stage, the timeline in its holder.
    const auto [overlay, clip] = game::screenfields::openOverlay<gamelib::members::IntroScreen>(
        self, get(t, game, gamelib::members::GameModule::gameStage), "intro_holder");
    // The scene's clothes on a copy of the player's look.
    const Atom record = introscene::copyOf(t, get(t, game, gamelib::members::GameModule::workerData));
    const std::string character = introscene::characterOf(self);
    for (const introscene::Outfit& outfit : introscene::kOutfits) {
        const char* value = character == introscene::kPremadeMale ? outfit.male
            : character == introscene::kPremadeFemale             ? outfit.female
                                                                  : outfit.custom;
        if (value)
            set(t, record, outfit.slot, textAtom(t, value));
    }
    // Facing front, mirrored, and from the back, all hidden until placed.
    const bool facings[][2] = { { false, false }, { false, true }, { true, false } };
    for (size_t i = 0; i < std::size(introscene::kAvatars); ++i) {
        const Atom avatar = construct(t, "verodIred.models.Worker",
            { game, clip, record, number(t, 0), number(t, 0), number(t, 1),
                facings[i][0] ? kTrueAtom : kFalseAtom, facings[i][1] ? kTrueAtom : kFalseAtom, kTrueAtom,
                kFalseAtom });
        set(t, me, introscene::kAvatars[i], avatar);
        introscene::show(t, get(t, avatar, gamelib::members::any::clip), false);
    }
    // The sign hidden, the layout, the buttons, and the timeline from frame 1.
    introscene::show(t, get(t, overlay, "waiting"), false);
    call(t, me, gamelib::members::IntroScreen::updateLayout, { kNullAtom });
    call(t, get(t, game, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::IntroScreen::updateLayout) });
    introscene::listenForPress(self, get(t, overlay, gamelib::members::miniGameScreenMC::mute_btn),
        gamelib::members::IntroScreen::clickMute, true);
    call(t, me, gamelib::members::IntroScreen::updateMuteButton);
    introscene::listenForFrames(self, true);
    call(t, clip, "gotoAndPlay", { number(t, 1) });
    introscene::listenForPress(
        self, get(t, overlay, "skip_btn"), gamelib::members::IntroScreen::clickSkip, true);
    introscene::switchMusic(self, "build");
}

void IntroScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::screenfields::placeOverlayButtons(self);
    const Atom clip = introscene::field(self, gamelib::members::IntroScreen::clip);
    if (!atomIsNullOrUndefined(clip))
        game::screenfields::placeTimeline(t, clip);
}

// After a mute the click plays at volume 0.
void IntroScreen_clickMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::screenfields::flipMute(self);
    call(t, self->toAtom(), gamelib::members::IntroScreen::updateMuteButton);
    introscene::playSound(self, "buttonclick.wav");
}

void IntroScreen_updateMuteButton(ScriptObject* self, MethodEnv*)
{
    game::screenfields::showMuteState(self);
}

// The last two frames still run, so the day is set up as after a full
// viewing; the skipped panels, clothes and cues never happen.
void IntroScreen_clickSkip(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    introscene::playSound(self, "buttonclick.wav");
    const Atom clip = introscene::field(self, gamelib::members::IntroScreen::clip);
    call(t, clip, "gotoAndPlay", { number(t, numberOf(t, get(t, clip, "totalFrames")) - 2) });
    introscene::show(t, introscene::overlayChild(self, "skip_btn"), false);
}

void IntroScreen_checkFrame(ScriptObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom clip = introscene::field(self, gamelib::members::IntroScreen::clip);
    const double frame = numberOf(t, get(t, clip, "currentFrame"));
    for (const introscene::Panel& row : introscene::kPanels) {
        if (row.frame != frame)
            continue;
        if (row.change != introscene::Change::None)
            introscene::changeClothes(s, self, row);
        introscene::place(s, self, row);
        break;
    }
    const double total = numberOf(t, get(t, clip, "totalFrames"));
    if (frame >= total - 10)
        introscene::show(t, introscene::overlayChild(self, "skip_btn"), false);
    if (frame == total - 1)
        introscene::show(t, introscene::overlayChild(self, "waiting"), true);
    if (frame == total) {
        call(t, clip, "stop");
        introscene::listenForFrames(self, false);
        // The day exists before the scene is taken down.
        const Atom game = introscene::module(self);
        call(t, game, gamelib::members::GameModule::setupGame);
        call(t, game, gamelib::members::GameModule::removeIntroScreen);
        return;
    }
    for (const introscene::Cue& cue : introscene::kCues)
        if (cue.frame == frame)
            introscene::switchMusic(self, cue.track);
}

void IntroScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom game = introscene::module(self);
    const Atom overlay = introscene::field(self, gamelib::members::IntroScreen::overlayClip);
    if (!atomIsNullOrUndefined(game))
        call(t, get(t, game, gamelib::members::GameModule::apiHelper), "removeEventListener",
            { textAtom(t, "screenResized"), method(t, me, gamelib::members::IntroScreen::updateLayout) });
    if (!atomIsNullOrUndefined(overlay)) {
        introscene::listenForPress(
            self, get(t, overlay, "skip_btn"), gamelib::members::IntroScreen::clickSkip, false);
        introscene::listenForPress(self, get(t, overlay, gamelib::members::miniGameScreenMC::mute_btn),
            gamelib::members::IntroScreen::clickMute, false);
    }
    // The avatars go in the order worker, workerTurned, workerFlipped.
    for (const char* name : { gamelib::members::IntroScreen::worker, gamelib::members::any::workerTurned,
             gamelib::members::any::workerFlipped }) {
        const Atom avatar = get(t, me, name);
        if (!atomIsNullOrUndefined(avatar))
            call(t, avatar, gamelib::members::any::destroy);
        set(t, me, name, kNullAtom);
    }
    // An error removing the frame listener does not stop the tear-down.
    const Atom clip = introscene::field(self, gamelib::members::IntroScreen::clip);
    if (!atomIsNullOrUndefined(clip)) {
        call(t, clip, "stop");
        game::guarded([&] { introscene::listenForFrames(self, false); });
        const Atom parent = get(t, clip, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { clip });
        set(t, me, gamelib::members::IntroScreen::clip, kNullAtom);
    }
    if (!atomIsNullOrUndefined(overlay)) {
        const Atom parent = get(t, overlay, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { overlay });
        set(t, me, gamelib::members::IntroScreen::overlayClip, kNullAtom);
    }
    set(t, me, gamelib::members::IntroScreen::gameObj, kNullAtom);
}

} // namespace tvmplus
