// game/core/StartDayScene.cpp: the scene that opens every working day. The
// street slides in from the right with a blurred edge, the day's ribbon
// comes in, the worker and a few customers (the first of today's lineup
// among them) go about the street to the opening music and a passing
// train; on the timeline's last frame the street slides out to the left and
// the shift begins.
#include "game/core/DayStreetScene.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/core/StreetBackdrop.h"
#include "game/orders/LobbyAhead.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/StartDayScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <string>
#include <string_view>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::method;
using game::number;
using game::removeFromParent;
using game::set;
using game::text;
using game::textAtom;

namespace startday {

using Scene = gamelib::StartDayScreenSlotsAccess<>;

// The frames of the scene's timeline the handler acts on.
constexpr double kMusicFrame = 3;
constexpr double kFirstStandsFrame = 66;
constexpr double kFirstOverjoyedFrame = 72;
constexpr double kTrainFrame = 75;
// A frame of the scene's still part, where the day's lobby backdrops are
// drawn ahead of the frame that starts the shift (which would draw them too,
// beside its collection).
constexpr double kBackdropsAheadFrame = 40;
// The still frame after it: the day's set-up and the backdrops' bitmaps have
// made a collection near, which is better run here than at the shift's
// start, where the order screen asks for a full one of its own.
constexpr double kCollectAheadFrame = kBackdropsAheadFrame + 1;

using game::numberAt;

Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Scene(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

double random(Toplevel* t)
{
    return t->core()->atomToNumber(call(t, definition(t, "Math"), "random"));
}

void push(Toplevel* t, Atom list, Atom value)
{
    call(t, list, "push", { value });
}

bool contains(Toplevel* t, Atom list, Atom value)
{
    return t->core()->atomToNumber(call(t, list, "indexOf", { value })) >= 0;
}

// The street's edges: it enters from the visible right edge and leaves to
// one visible width left of the origin.
double xFor(Toplevel* t, double narrow, double middle, double wide)
{
    return t->core()->atomToNumber(call(t, definition(t, "quillane.api.utils.CoordUtility"),
        gamelib::members::CoordUtility::getX, { number(t, narrow), number(t, middle), number(t, wide) }));
}

// One placeholder's animation in each of the six street modes; null: the
// placeholder is not used.
constexpr const char* kPlaceholders[] = { "customerwalking", "customercrossing", "customerentry",
    "customerpillar", "customertrash", "customersteps" };
constexpr const char* kModes[6][6] = {
    { "walk", "walk", nullptr, "standphone1_1", "drinkcoffee3", "look" },
    { "walk", "walk", nullptr, "chewgum2", "readpaper2", "happy5" },
    { "walk", "walk", nullptr, "stand2_1", "standphone2_1", nullptr },
    { nullptr, "walk", "readpaper1", "standphone1_1", "chewgum2", "drinkcoffee2" },
    { "walk", nullptr, nullptr, "chewgum2", "takephoneorder", "happy3" },
    { nullptr, "walk", nullptr, nullptr, "stand2_1", nullptr },
};
// Special customers who walk the street only once unlocked.
constexpr const char* kSpecials[] = { "Zumpa Bartolo", "Vivuvuro", "Skip", "Vadezi", "Verudu", "Amy" };

void setupModel(Toplevel* t, ScriptObject* self, const char* name, const char* animation)
{
    call(t, self->toAtom(), gamelib::members::StartDayScreen::setupCustomerModel,
        { textAtom(t, name), animation ? kTrueAtom : kFalseAtom,
            textAtom(t, animation ? animation : "stand1_1") });
}

bool has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace startday

void StartDayScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    for (const char* list : { gamelib::members::StartDayScreen::usedModels,
             gamelib::members::StartDayScreen::usedAnimations, gamelib::members::StartDayScreen::avoidIDs })
        set(t, self->toAtom(), list, construct(t, "Array"));
    startday::Scene(self).setGameObj(p_gameObj);
    call(t, self->toAtom(), gamelib::members::StartDayScreen::setupScreen);
}

void StartDayScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    Scene scene(self);
    // The street clip, off the right edge, in a container of its own, led
    // in by the blur; then the day's ribbon.
    const auto [clip, master]
        = game::enterStreet<gamelib::members::StartDayScreen>(t, scene, me, module, "startDayMC");
    const Atom ribbon = construct(t, "outside_dayribbon");
    set(t, ribbon, "x", number(t, scene.bannerStartX()));
    set(t, ribbon, "y", intToAtom(287));
    set(t, me, gamelib::members::StartDayScreen::bannerClip, ribbon);
    call(t, master, "addChild", { ribbon });
    set(t, get(t, ribbon, "num_txt"), "text",
        t->core()
            ->atomToString(call(t, get(t, module, gamelib::members::GameModule::userData),
                gamelib::members::UserData::getDay))
            ->toAtom());
    // It plays, heard for taps, frames and the screen's size, to silence.
    call(t, clip, "play");
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::StartDayScreen::clickScreen) });
    call(t, clip, "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::StartDayScreen::updateScreen) });
    call(t, me, gamelib::members::StartDayScreen::updateLayout, { kNullAtom });
    call(t, get(t, module, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::StartDayScreen::updateLayout) });
    call(t, get(t, module, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { textAtom(t, "none") });
    // The player's worker in the street.
    const Atom worker = construct(t, "verodIred.models.Worker",
        { module, get(t, clip, "workerholder"), get(t, module, gamelib::members::GameModule::workerData),
            intToAtom(0), intToAtom(0), number(t, 0.22), kFalseAtom, kFalseAtom, kFalseAtom, kFalseAtom });
    set(t, me, gamelib::members::StartDayScreen::worker, worker);
    call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, "startday") });
    // The backdrop and the passers-by, and the scene's pace.
    call(t, me, gamelib::members::StartDayScreen::initBackdrop);
    call(t, me, gamelib::members::StartDayScreen::setupCustomers);
    set(t, get(t, module, "stage"), "frameRate", intToAtom(30));
}

void StartDayScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    Scene scene(self);
    game::placeStreetEdges(t, scene, moduleOf(self));
    scene.setBannerStartX(xFor(t, 480, 524, 587));
    scene.setBannerTargetX(xFor(t, 332, 376, 438));
    if (MovieClipObject* ribbon = scene.bannerClip())
        if (numberAt(t, ribbon->toAtom(), "x") > scene.bannerStartX())
            set(t, ribbon->toAtom(), "x", number(t, scene.bannerStartX()));
}

// Only in cheat mode: the exit starts two frames later.
void StartDayScreen_clickScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (get(t, startday::moduleOf(self), gamelib::members::GameModule::isCheatMode) != kTrueAtom)
        return;
    const Atom clip = get(t, self->toAtom(), gamelib::members::StartDayScreen::clip);
    call(t, clip, "gotoAndPlay", { number(t, startday::numberAt(t, clip, "totalFrames") - 2) });
}

void StartDayScreen_screenFinished(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = startday::moduleOf(self);
    call(t, get(t, me, gamelib::members::StartDayScreen::clip), "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::StartDayScreen::updateScreen) });
    call(t, module, gamelib::members::GameModule::startGame);
    call(t, module, gamelib::members::GameModule::removeStartDayScreen);
}

void StartDayScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv* env)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Scene scene(self);
    // A scene destroyed before its end hears no more frames.
    if (!scene.clip() || !scene.gameObj())
        return;
    const Atom module = moduleOf(self);
    const Atom clip = scene.clip()->toAtom();
    const Atom sound = get(t, module, gamelib::members::GameModule::soundManager);
    // The avatar's layered parts follow its body (once it animates).
    if (ScriptObject* worker = scene.worker()) {
        BodyScope s(env);
        game::call(
            t, worker->toAtom(), gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
    }
    // The music, then the train.
    const double frame = numberAt(t, clip, "currentFrame");
    const bool last = frame == numberAt(t, clip, "totalFrames");
    if (!scene.didPlayMusic() && frame >= kMusicFrame) {
        call(t, sound, gamelib::members::SoundManager::playMusicClip, { textAtom(t, "startofday.wav") });
        scene.setDidPlayMusic(true);
    }
    if (frame == kTrainFrame)
        call(t, sound, gamelib::members::SoundManager::playSound, { textAtom(t, "trainpassingby.wav") });
    // A backdrop that fails here is drawn again at the shift's start, which
    // meets the failure where it always did.
    if (frame == kBackdropsAheadFrame)
        game::guarded([&] { game::lobbyahead::drawBackdropsAhead(t, module); });
    if (frame == kCollectAheadFrame)
        call(t, definition(t, "vexa.system.System"), "pauseForGCIfCollectionImminent", { number(t, 0.1) });
    // The ribbon comes in, and leaves on the last frame.
    const Atom ribbon = get(t, me, gamelib::members::StartDayScreen::bannerClip);
    const double ribbonTo = last ? scene.bannerStartX() : scene.bannerTargetX();
    double ribbonX = numberAt(t, ribbon, "x");
    if (ribbonX != ribbonTo) {
        ribbonX += last ? (ribbonTo - ribbonX) / 3 : (ribbonTo - ribbonX) * 0.25;
        if (std::fabs(ribbonTo - ribbonX) <= 1)
            ribbonX = ribbonTo;
        set(t, ribbon, "x", number(t, ribbonX));
    }
    // The first customer reaches the door.
    if (frame == kFirstStandsFrame || frame == kFirstOverjoyedFrame)
        call(t, get(t, clip, "customerfirst"), "gotoAndPlay",
            { textAtom(t, frame == kFirstStandsFrame ? "stand" : "outsideoverjoyed") });
    // The street comes in behind the left blur and leaves behind the
    // right one.
    game::slideStreet(t, self, module, last);
}

void StartDayScreen_destroy(ScriptObject* self, MethodEnv* env)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    const Atom clip = get(t, me, gamelib::members::StartDayScreen::clip);
    BodyScope s(env);
    // The listeners; the frame handler too, so that a scene replaced
    // before its end stops.
    call(t, get(t, module, gamelib::members::GameModule::apiHelper), "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::StartDayScreen::updateLayout) });
    call(t, clip, "removeEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::StartDayScreen::clickScreen) });
    call(t, clip, "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::StartDayScreen::updateScreen) });
    // The train stopped, if the street has one.
    s.tryCatch([&] {
        const Atom subway = get(t, clip, "subway");
        if (!atomIsNullOrUndefined(subway))
            call(t, subway, "stop");
    });
    // The pictures and their pixels.
    const Atom logoBitmap = get(t, me, gamelib::members::StartDayScreen::specialLogoBitmap);
    if (!atomIsNullOrUndefined(logoBitmap)) {
        removeFromParent(t, logoBitmap);
        set(t, logoBitmap, "bitmapData", kNullAtom);
        set(t, me, gamelib::members::StartDayScreen::specialLogoBitmap, kNullAtom);
    }
    const Atom logo = get(t, me, gamelib::members::StartDayScreen::specialLogo);
    if (!atomIsNullOrUndefined(logo)) {
        call(t, logo, "dispose");
        set(t, me, gamelib::members::StartDayScreen::specialLogo, kNullAtom);
    }
    const struct {
        const char* bitmap;
        const char* data;
    } pictures[] = { { gamelib::members::any::backdropBitmap, gamelib::members::any::backdropBMP },
        { gamelib::members::StartDayScreen::middleBitmap, gamelib::members::StartDayScreen::middleBMP },
        { gamelib::members::any::foregroundBitmap, gamelib::members::any::foregroundBMP } };
    for (const auto& picture : pictures) {
        const Atom bitmap = get(t, me, picture.bitmap);
        if (!atomIsNullOrUndefined(bitmap)) {
            set(t, bitmap, "bitmapData", kNullAtom);
            removeFromParent(t, bitmap);
            set(t, me, picture.bitmap, kNullAtom);
        }
        const Atom data = get(t, me, picture.data);
        if (!atomIsNullOrUndefined(data)) {
            call(t, data, "dispose");
            set(t, me, picture.data, kNullAtom);
        }
    }
    // The worker and the dressed customers.
    const Atom worker = get(t, me, gamelib::members::StartDayScreen::worker);
    if (!atomIsNullOrUndefined(worker)) {
        call(t, worker, gamelib::members::any::destroy);
        set(t, me, gamelib::members::StartDayScreen::worker, kNullAtom);
    }
    const Atom used = get(t, me, gamelib::members::StartDayScreen::usedModels);
    for (int32_t i = 0, n = t->core()->atomToInt32(get(t, used, "length")); i < n; ++i)
        call(t, me, gamelib::members::StartDayScreen::destroyCustomerModel,
            { get(
                t, clip, StringUtf8Copy(t->core()->atomToString(get(t, used, std::to_string(i)))).c_str()) });
    // The clips.
    call(t, clip, "stop");
    removeFromParent(t, clip);
    set(t, me, gamelib::members::StartDayScreen::clip, kNullAtom);
    for (const char* field : { gamelib::members::StartDayScreen::bannerClip, gamelib::members::any::blurClip,
             gamelib::members::any::masterClip }) {
        removeFromParent(t, get(t, me, field));
        set(t, me, field, kNullAtom);
    }
    Scene(self).setGameObj(nullptr);
}

void StartDayScreen_setupCustomers(ScriptObject* self, MethodEnv*)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    const Atom customers = get(t, module, gamelib::members::GameModule::customerData);
    const Atom avoid = get(t, me, gamelib::members::StartDayScreen::avoidIDs);
    // Locked specials and Santa stay off the street.
    const Atom unlocked = get(t, get(t, module, gamelib::members::GameModule::userData),
        gamelib::members::UserData::customersUnlocked);
    const double unlockedCount = numberAt(t, unlocked, "length");
    for (const char* name : kSpecials) {
        const Atom id = call(t, customers, gamelib::members::any::getCustomerIndex, { textAtom(t, name) });
        const double index = t->core()->atomToNumber(id);
        const bool isUnlocked = index < unlockedCount
            && t->core()->equals(get(t, unlocked, std::to_string(int64_t(index))), intToAtom(1)) == kTrueAtom;
        if (!isUnlocked)
            push(t, avoid, id);
    }
    push(t, avoid, call(t, customers, gamelib::members::any::getCustomerIndex, { textAtom(t, "Santa") }));
    // Today's first customer walks to the door.
    const Atom clip = get(t, me, gamelib::members::StartDayScreen::clip);
    const Atom first = get(t,
        get(t, get(t, module, gamelib::members::GameModule::customerManager),
            gamelib::members::CustomerManager::customerLineup),
        "0");
    const Atom firstModel = get(t, clip, "customerfirst");
    call(t, me, gamelib::members::StartDayScreen::buildCustomerModel,
        { firstModel, call(t, customers, gamelib::members::any::getCustomerClipName, { first }) });
    push(t, avoid, first);
    push(t, get(t, me, gamelib::members::StartDayScreen::usedModels), textAtom(t, "customerfirst"));
    push(t, get(t, me, gamelib::members::StartDayScreen::usedAnimations), textAtom(t, "walk"));
    call(t, firstModel, "gotoAndPlay", { textAtom(t, "walk") });
    // Who else is about.
    const double mode = std::ceil(random(t) * 6);
    const double r = random(t);
    if (get(t, module, gamelib::members::GameModule::isSmallScreen) == kTrueAtom) {
        const char* entry = r < 0.2 ? "standphone2_1"
            : r < 0.4               ? "chewgum2"
            : r < 0.6               ? "drinkcoffee3"
            : r < 0.8               ? "readpaper2"
                                    : "stand2_1";
        for (const char* name : kPlaceholders)
            setupModel(t, self, name, std::string_view(name) == "customerentry" ? entry : nullptr);
    } else if (mode >= 1 && mode <= 6) {
        for (int i = 0; i < 6; ++i)
            setupModel(t, self, kPlaceholders[i], kModes[int(mode) - 1][i]);
    }
    game::logDebug(t, game::join(t, { textAtom(t, "---- Which Animation Mode: "), number(t, mode) }));
}

void StartDayScreen_setupCustomerModel(
    ScriptObject* self, String* p_modelname, bool p_shouldUse, String* p_startingAnimation, MethodEnv* env)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = get(t, me, gamelib::members::StartDayScreen::clip);
    const Atom model = get(t, clip, StringUtf8Copy(p_modelname).c_str());
    if (!p_shouldUse) {
        set(t, model, "visible", kFalseAtom);
        call(t, model, "stop");
        call(t, clip, "removeChild", { model });
        return;
    }
    const Atom customers = get(t, moduleOf(self), gamelib::members::GameModule::customerData);
    const Atom avoid = get(t, me, gamelib::members::StartDayScreen::avoidIDs);
    // Ids run from 1; a draw of exactly 0 would give 0, which no
    // customer has, so it is drawn again as -1 is.
    const double total
        = t->core()->atomToNumber(call(t, customers, gamelib::members::CustomerData::getCustomerTotal));
    double id = -1;
    while (id < 1 || contains(t, avoid, number(t, id)))
        id = std::ceil(random(t) * (total - 1));
    // The customer's clip, a pose a huge customer can hold, and the pose.
    const Atom idAtom = number(t, id);
    const Atom clipName = call(t, customers, gamelib::members::any::getCustomerClipName, { idAtom });
    std::string animation = p_startingAnimation ? StringUtf8Copy(p_startingAnimation).c_str() : "null";
    if (call(t, customers, gamelib::members::any::isHuge, { idAtom }) == kTrueAtom
        && (has(animation, "drink") || has(animation, "phone")))
        animation = "stand1_1";
    call(t, me, gamelib::members::StartDayScreen::buildCustomerModel, { model, clipName });
    call(t, model, "gotoAndPlay", { textAtom(t, animation) });
    // The prop that goes with the pose.
    BodyScope s(env);
    const Atom failed = s.tryCatch([&] {
        if (has(animation, "paper"))
            call(t, get(t, model, "book"), "gotoAndStop", { intToAtom(1) });
        else if (has(animation, "coffee"))
            call(t, get(t, model, "mug"), "gotoAndStop", { intToAtom(2) });
    });
    if (failed != kUndefinedAtom)
        game::logError(t, text(t, "Error setting paper/mug for model."));
    // What is taken, so the next passer-by differs.
    push(t, get(t, me, gamelib::members::StartDayScreen::usedModels), p_modelname->toAtom());
    push(t, get(t, me, gamelib::members::StartDayScreen::usedAnimations), textAtom(t, animation));
    push(t, avoid, idAtom);
}

void StartDayScreen_buildCustomerModel(
    ScriptObject* self, MovieClipObject* p_model, String* p_clipname, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, startday::moduleOf(self), gamelib::members::GameModule::customerData),
        gamelib::members::any::buildCustomer,
        { p_clipname ? p_clipname->toAtom() : kNullAtom, p_model ? p_model->toAtom() : kNullAtom, kFalseAtom,
            kFalseAtom, kNullAtom });
}

void StartDayScreen_destroyCustomerModel(ScriptObject* self, MovieClipObject* p_model, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom model = p_model ? p_model->toAtom() : kNullAtom;
    call(t, model, "gotoAndStop", { intToAtom(1) });
    BodyScope s(env);
    const Atom failed = s.tryCatch([&] {
        for (const char* part :
            { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe", "fronthand", "backhand",
                "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" })
            call(t, get(t, model, part), "removeChildAt", { intToAtom(0) });
    });
    if (failed != kUndefinedAtom)
        game::logError(t, text(t, "Error removing parts of customer"));
    for (const char* part : { "hair", "back_hair", "handextra", "handextratop" })
        s.tryCatch([&] { call(t, get(t, model, part), "removeChildAt", { intToAtom(0) }); });
}

void StartDayScreen_initBackdrop(ScriptObject* self, MethodEnv*)
{
    game::drawOpeningStreet(self->toplevel(), self);
}

ScriptObject* StartDayScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    return game::objectOf(game::tintTransform(self->toplevel(), p_color));
}

} // namespace tvmplus
