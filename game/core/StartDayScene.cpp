// game/core/StartDayScene.cpp: the scene that opens every working day. The
// street slides in from the right with a blurred edge, the day's ribbon
// comes in, the worker and a few customers (the first of today's lineup
// among them) go about the street to the opening music and a passing
// train; on the timeline's last frame the street slides out to the left and
// the shift begins.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "game/core/StreetBackdrop.h"
#include "game/save/SaveCells.h"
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

void removeFromParent(Toplevel* t, Atom clip)
{
    if (atomIsNullOrUndefined(clip))
        return;
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
}

// The street's edges: it enters from the visible right edge and leaves to
// one visible width left of the origin.
void placeEdges(Toplevel* t, ScriptObject* self)
{
    const Atom module = moduleOf(self);
    const double left = numberAt(t, module, "OFFSCREEN_LEFT"), right = numberAt(t, module, "OFFSCREEN_RIGHT");
    Scene scene(self);
    scene.setClipStartX(right);
    scene.setClipEndX(0 - (right - left));
}

double xFor(Toplevel* t, double narrow, double middle, double wide)
{
    return t->core()->atomToNumber(call(t, definition(t, "quillane.api.utils.CoordUtility"), "getX",
        { number(t, narrow), number(t, middle), number(t, wide) }));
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
    call(t, self->toAtom(), "setupCustomerModel",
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
    for (const char* list : { "usedModels", "usedAnimations", "avoidIDs" })
        set(t, self->toAtom(), list, construct(t, "Array"));
    startday::Scene(self).setGameObj(p_gameObj);
    call(t, self->toAtom(), "setupScreen");
}

void StartDayScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    Scene scene(self);
    // 1-3: the street clip, off the right edge, in a container of its own.
    placeEdges(t, self);
    const Atom clip = construct(t, "startDayMC");
    set(t, clip, "scaleX", number(t, scene.clipScale()));
    set(t, clip, "scaleY", number(t, scene.clipScale()));
    set(t, clip, "x", number(t, scene.clipStartX()));
    set(t, clip, "y", number(t, scene.clipY()));
    set(t, me, "clip", clip);
    const Atom master = construct(t, "vexa.display.MovieClip");
    set(t, me, "masterClip", master);
    call(t, get(t, module, "gameOverlay"), "addChild", { master });
    call(t, master, "addChild", { clip });
    // 4-5: the blur that leads it in, and the day's ribbon.
    const Atom blur = construct(t, "blurLeftEdgeMC");
    set(t, blur, "x", number(t, numberAt(t, clip, "x") + numberAt(t, module, "OFFSCREEN_LEFT")));
    set(t, me, "blurClip", blur);
    call(t, master, "addChild", { blur });
    const Atom ribbon = construct(t, "outside_dayribbon");
    set(t, ribbon, "x", number(t, scene.bannerStartX()));
    set(t, ribbon, "y", intToAtom(287));
    set(t, me, "bannerClip", ribbon);
    call(t, master, "addChild", { ribbon });
    set(t, get(t, ribbon, "num_txt"), "text",
        t->core()->atomToString(call(t, get(t, module, "userData"), "getDay"))->toAtom());
    // 6-9
    call(t, clip, "play");
    call(t, clip, "addEventListener", { textAtom(t, "mouseDown"), method(t, me, "clickScreen") });
    call(t, clip, "addEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    call(t, me, "updateLayout", { kNullAtom });
    call(t, get(t, module, "apiHelper"), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, "updateLayout") });
    call(t, get(t, module, "soundManager"), "switchMusic", { textAtom(t, "none") });
    // 10: the player's worker in the street.
    const Atom worker = construct(t, "verodIred.models.Worker",
        { module, get(t, clip, "workerholder"), get(t, module, "workerData"), intToAtom(0), intToAtom(0),
            number(t, 0.22), kFalseAtom, kFalseAtom, kFalseAtom, kFalseAtom });
    set(t, me, "worker", worker);
    call(t, worker, "playAnimation", { textAtom(t, "startday") });
    // 11-12
    call(t, me, "initBackdrop");
    call(t, me, "setupCustomers");
    set(t, get(t, module, "stage"), "frameRate", intToAtom(30));
}

void StartDayScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    Scene scene(self);
    placeEdges(t, self);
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
    if (get(t, startday::moduleOf(self), "isCheatMode") != kTrueAtom)
        return;
    const Atom clip = get(t, self->toAtom(), "clip");
    call(t, clip, "gotoAndPlay", { number(t, startday::numberAt(t, clip, "totalFrames") - 2) });
}

void StartDayScreen_screenFinished(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = startday::moduleOf(self);
    call(t, get(t, me, "clip"), "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    call(t, module, "startGame");
    call(t, module, "removeStartDayScreen");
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
    const Atom sound = get(t, module, "soundManager");
    // 1: the avatar's layered parts follow its body (once it animates).
    if (ScriptObject* worker = scene.worker()) {
        BodyScope s(env);
        game::call(t, worker->toAtom(), "animateModel", { kNullAtom });
    }
    // 2-3: the music, then the train.
    const double frame = numberAt(t, clip, "currentFrame");
    const bool last = frame == numberAt(t, clip, "totalFrames");
    if (!scene.didPlayMusic() && frame >= kMusicFrame) {
        call(t, sound, "playMusicClip", { textAtom(t, "startofday.wav") });
        scene.setDidPlayMusic(true);
    }
    if (frame == kTrainFrame)
        call(t, sound, "playSound", { textAtom(t, "trainpassingby.wav") });
    // 4: the ribbon comes in, and leaves on the last frame.
    const Atom ribbon = get(t, me, "bannerClip");
    const double ribbonTo = last ? scene.bannerStartX() : scene.bannerTargetX();
    double ribbonX = numberAt(t, ribbon, "x");
    if (ribbonX != ribbonTo) {
        ribbonX += last ? (ribbonTo - ribbonX) / 3 : (ribbonTo - ribbonX) * 0.25;
        if (std::fabs(ribbonTo - ribbonX) <= 1)
            ribbonX = ribbonTo;
        set(t, ribbon, "x", number(t, ribbonX));
    }
    // 5: the first customer reaches the door.
    if (frame == kFirstStandsFrame || frame == kFirstOverjoyedFrame)
        call(t, get(t, clip, "customerfirst"), "gotoAndPlay",
            { textAtom(t, frame == kFirstStandsFrame ? "stand" : "outsideoverjoyed") });
    // 6: the street comes in behind the left blur and leaves behind the
    // right one.
    game::slideStreet(t, self, module, last);
}

void StartDayScreen_destroy(ScriptObject* self, MethodEnv* env)
{
    using namespace startday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    const Atom clip = get(t, me, "clip");
    BodyScope s(env);
    // 1: the listeners; the frame handler too, so that a scene replaced
    // before its end stops.
    call(t, get(t, module, "apiHelper"), "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, "updateLayout") });
    call(t, clip, "removeEventListener", { textAtom(t, "mouseDown"), method(t, me, "clickScreen") });
    call(t, clip, "removeEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    // 2
    s.tryCatch([&] {
        const Atom subway = get(t, clip, "subway");
        if (!atomIsNullOrUndefined(subway))
            call(t, subway, "stop");
    });
    // 3: the pictures and their pixels.
    const Atom logoBitmap = get(t, me, "specialLogoBitmap");
    if (!atomIsNullOrUndefined(logoBitmap)) {
        removeFromParent(t, logoBitmap);
        set(t, logoBitmap, "bitmapData", kNullAtom);
        set(t, me, "specialLogoBitmap", kNullAtom);
    }
    const Atom logo = get(t, me, "specialLogo");
    if (!atomIsNullOrUndefined(logo)) {
        call(t, logo, "dispose");
        set(t, me, "specialLogo", kNullAtom);
    }
    const struct {
        const char* bitmap;
        const char* data;
    } pictures[] = { { "backdropBitmap", "backdropBMP" }, { "middleBitmap", "middleBMP" },
        { "foregroundBitmap", "foregroundBMP" } };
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
    // 4: the worker and the dressed customers.
    const Atom worker = get(t, me, "worker");
    if (!atomIsNullOrUndefined(worker)) {
        call(t, worker, "destroy");
        set(t, me, "worker", kNullAtom);
    }
    const Atom used = get(t, me, "usedModels");
    for (int32_t i = 0, n = t->core()->atomToInt32(get(t, used, "length")); i < n; ++i)
        call(t, me, "destroyCustomerModel",
            { get(
                t, clip, StringUtf8Copy(t->core()->atomToString(get(t, used, std::to_string(i)))).c_str()) });
    // 5: the clips.
    call(t, clip, "stop");
    removeFromParent(t, clip);
    set(t, me, "clip", kNullAtom);
    for (const char* field : { "bannerClip", "blurClip", "masterClip" }) {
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
    const Atom customers = get(t, module, "customerData");
    const Atom avoid = get(t, me, "avoidIDs");
    // 1-2: locked specials and Santa stay off the street.
    const Atom unlocked = get(t, get(t, module, "userData"), "customersUnlocked");
    const double unlockedCount = numberAt(t, unlocked, "length");
    for (const char* name : kSpecials) {
        const Atom id = call(t, customers, "getCustomerIndex", { textAtom(t, name) });
        const double index = t->core()->atomToNumber(id);
        const bool isUnlocked = index < unlockedCount
            && t->core()->equals(get(t, unlocked, std::to_string(int64_t(index))), intToAtom(1)) == kTrueAtom;
        if (!isUnlocked)
            push(t, avoid, id);
    }
    push(t, avoid, call(t, customers, "getCustomerIndex", { textAtom(t, "Santa") }));
    // 3: today's first customer walks to the door.
    const Atom clip = get(t, me, "clip");
    const Atom first = get(t, get(t, get(t, module, "customerManager"), "customerLineup"), "0");
    const Atom firstModel = get(t, clip, "customerfirst");
    call(t, me, "buildCustomerModel", { firstModel, call(t, customers, "getCustomerClipName", { first }) });
    push(t, avoid, first);
    push(t, get(t, me, "usedModels"), textAtom(t, "customerfirst"));
    push(t, get(t, me, "usedAnimations"), textAtom(t, "walk"));
    call(t, firstModel, "gotoAndPlay", { textAtom(t, "walk") });
    // 4-6: who else is about.
    const double mode = std::ceil(random(t) * 6);
    const double r = random(t);
    if (get(t, module, "isSmallScreen") == kTrueAtom) {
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
    const Atom clip = get(t, me, "clip");
    const Atom model = get(t, clip, StringUtf8Copy(p_modelname).c_str());
    if (!p_shouldUse) {
        set(t, model, "visible", kFalseAtom);
        call(t, model, "stop");
        call(t, clip, "removeChild", { model });
        return;
    }
    const Atom customers = get(t, moduleOf(self), "customerData");
    const Atom avoid = get(t, me, "avoidIDs");
    // 1: ids run from 1; a draw of exactly 0 would give 0, which no
    // customer has, so it is drawn again as -1 is.
    const double total = t->core()->atomToNumber(call(t, customers, "getCustomerTotal"));
    double id = -1;
    while (id < 1 || contains(t, avoid, number(t, id)))
        id = std::ceil(random(t) * (total - 1));
    // 2-4
    const Atom idAtom = number(t, id);
    const Atom clipName = call(t, customers, "getCustomerClipName", { idAtom });
    std::string animation = p_startingAnimation ? StringUtf8Copy(p_startingAnimation).c_str() : "null";
    if (call(t, customers, "isHuge", { idAtom }) == kTrueAtom
        && (has(animation, "drink") || has(animation, "phone")))
        animation = "stand1_1";
    call(t, me, "buildCustomerModel", { model, clipName });
    call(t, model, "gotoAndPlay", { textAtom(t, animation) });
    // 5: the prop that goes with the pose.
    BodyScope s(env);
    const Atom failed = s.tryCatch([&] {
        if (has(animation, "paper"))
            call(t, get(t, model, "book"), "gotoAndStop", { intToAtom(1) });
        else if (has(animation, "coffee"))
            call(t, get(t, model, "mug"), "gotoAndStop", { intToAtom(2) });
    });
    if (failed != kUndefinedAtom)
        game::logError(t, text(t, "Error setting paper/mug for model."));
    // 6
    push(t, get(t, me, "usedModels"), p_modelname->toAtom());
    push(t, get(t, me, "usedAnimations"), textAtom(t, animation));
    push(t, avoid, idAtom);
}

void StartDayScreen_buildCustomerModel(
    ScriptObject* self, MovieClipObject* p_model, String* p_clipname, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, get(t, startday::moduleOf(self), "customerData"), "buildCustomer",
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
