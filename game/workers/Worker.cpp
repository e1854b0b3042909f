// game/workers/Worker.cpp: an avatar: one appearance record drawn as a
// workerModel (or a workerMannequin for a dress form). This file builds the
// model, tints its skin and hair, makes and places the face parts, scales
// the body, and tears it all down again; WorkerAnimation.cpp drives it each
// frame. The clothing layers are the clothing layering's (redoClothing and
// its helpers, WorkerHead.cpp, WorkerBody.cpp, WorkerClothing.cpp), called
// here where the model needs them.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "game/save/SaveCells.h"
#include "game/workers/WorkerDressing.h"
#include "game/workers/WorkerParts.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/GameMembers.h"
#include "gen/game/verodIred_models_Worker.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

namespace workerbuild {

using game::call;
using game::get;
using game::number;
using game::removeFromParent;
using game::set;
using game::textAtom;
using workerparts::atomOf;
using workerparts::part;
using workerparts::Slots;

// The part clips cached as bitmaps when shouldCAB is set.
constexpr const char* kCachedParts[] = { "front_acca", "front_forearm", "front_bicep", "neck", "body",
    "back_forearm", "back_bicep", "back_hair", "back_hat", "back_acca" };
// The clips a skin tint goes on, in order.
constexpr const char* kSkinClips[][2]
    = { { "head", "inside.skin" }, { "neck", "skin" }, { "front_bicep", "skin" }, { "back_bicep", "skin" },
          { "front_forearm", "skin" }, { "back_forearm", "skin" }, { "front_hand", "skin" },
          { "back_hand", "skin" }, { "body", "male_skin" }, { "body", "female_skin" } };
// The head contents that move and scale with the head.
constexpr const char* kHeadInsides[] = { "head", "back_hair", "back_beard", "back_hat" };
// The layers whose clothing destroy removes, after the head items.
constexpr const char* kClothedParts[][2] = { { "front_foot", "" }, { "back_foot", "" }, { "body", "" },
    { "front_bicep", "" }, { "front_forearm", "" }, { "back_bicep", "" }, { "back_forearm", "" },
    { "neck", "" }, { "back_acca", "" }, { "front_acca", "" }, { "front_hand", "cuffholder" },
    { "back_hand", "cuffholder" }, { "front_hand", "gloveholder" }, { "back_hand", "gloveholder" } };

// The class object itself, not a record: the eye colour tables and the weight limits are read from
// it.
Atom workerDefinition(Toplevel* t)
{
    return game::definition(t, "verodIred.data.WorkerData");
}

// The clothing layering's call (WorkerHead.cpp, WorkerBody.cpp and
// WorkerClothing.cpp), by name as script calls it.
void clothing(BodyScope&, ScriptObject* self, const char* what, std::initializer_list<Atom> args = {})
{
    call(self->toplevel(), self->toAtom(), what, args);
}

// The kind is the name of a constant on ClothingItem, such as TYPE_HAIR; its value is looked up
// here and passed on.
void redo(BodyScope& s, ScriptObject* self, const char* kind)
{
    Toplevel* t = self->toplevel();
    clothing(s, self, gamelib::members::verodIred_models_Worker::redoClothing,
        { get(t, game::definition(t, "verodIred.data.ClothingItem"), kind) });
}

// The eye and mouth art classes of the record's skin tone.
struct FaceClasses {
    const char* eyes;
    const char* mouth;
};

// The tone picks both names first, then the gender changes the mouth. A medium tone gives eyes
// "med" and mouth "light"; for a female record the mouth becomes "female". A very dark tone gives
// "verydark" twice, and the female mouth is then "darkerfemale".
FaceClasses faceClasses(Toplevel* t, Atom record)
{
    const Atom tone = get(t, record, gamelib::members::WorkerData::skinTone);
    const auto is
        = [&](const char* test) { return t->core()->atomToBoolean(call(t, record, test, { tone })); };
    FaceClasses c { "light", "light" };
    // The first test that holds wins, and a tone that none of them claims stays light.
    if (is(gamelib::members::WorkerData::isMediumSkinTone))
        c = { "med", "light" };
    else if (is(gamelib::members::WorkerData::isDarkSkinTone))
        c = { "dark", "dark" };
    else if (is(gamelib::members::WorkerData::isVeryDarkSkinTone))
        c = { "verydark", "verydark" };
    // The copy is a named local because the view compared below points into its characters.
    const StringUtf8Copy gender(t->core()->atomToString(get(t, record, gamelib::members::any::gender)));
    if (std::string_view(gender.c_str()) == "female")
        c.mouth = std::string_view(c.mouth) == "verydark" ? "darkerfemale" : "female";
    return c;
}

// A face symbol, made as the game makes library clips, stopped on frame 1.
Atom faceClip(Toplevel* t, const std::string& name)
{
    const Atom clip = call(t, game::definition(t, "quillane.api.utils.ClipUtility"),
        gamelib::members::ClipUtility::getNewMovieClip, { textAtom(t, name), kFalseAtom, kFalseAtom });
    call(t, clip, "stop");
    return clip;
}

// Assigning colorTransform replaces the clip's former one, so tinting again doesn't add up with
// the last colour.
void tint(Toplevel* t, Atom clip, Atom transform)
{
    set(t, get(t, clip, "transform"), "colorTransform", transform);
}

// Exactly one of the two body skins is left visible. Anything other than "male" shows the female
// one.
void showGender(Toplevel* t, Atom model, Atom record)
{
    const StringUtf8Copy gender(t->core()->atomToString(get(t, record, gamelib::members::any::gender)));
    const bool male = std::string_view(gender.c_str()) == "male";
    const Atom body = get(t, model, gamelib::members::any::body);
    set(t, get(t, body, "male_skin"), "visible", male ? kTrueAtom : kFalseAtom);
    set(t, get(t, body, "female_skin"), "visible", male ? kFalseAtom : kTrueAtom);
}

using game::numberOf;

// One transform, kept on the worker, colours all the skin clips. Both body skins get it, including
// the hidden one. A dress form has no skin tone and is left alone.
void tintSkin(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    if (slots.isMannequin())
        return;
    const double tone = numberOf(t, atomOf(slots.workerData()), gamelib::members::WorkerData::skinTone);
    ScriptObject* transform = verodIred_models_Worker_createColorTransform(self, tone, false, env);
    slots.setSkinToneTransform(transform);
    for (const auto& clip : kSkinClips)
        tint(t, part(t, atomOf(slots.clip()), clip[0], clip[1]), atomOf(transform));
}

// The whole look from the record: the skin tone's tint, then the head, the
// body and the shoes. The head's rebuild makes the face and colours the hair
// itself, and no later step reads what it leaves, so it is made once: the
// order of skin tone, hair colour, face, body, head again and shoes would
// end in the same model (the second head takes out every head item and
// face part the first made) at twice the cost, and a missing head symbol
// stops the look at the same point.
void dressWhole(BodyScope& s, ScriptObject* self, MethodEnv* env)
{
    // The scope lives until the function returns, so it spans the tint and all three rebuilds.
    workerdress::LookScope look(self->toAtom());
    tintSkin(self, env);
    redo(s, self, gamelib::members::ClothingItem::TYPE_HAIR);
    redo(s, self, gamelib::members::ClothingItem::TYPE_SHIRT);
    redo(s, self, gamelib::members::ClothingItem::TYPE_SHOES);
}

} // namespace workerbuild

using namespace workerbuild;

// Stores every argument before the model is built, because createModel and the methods under it
// take no arguments of their own and read these fields instead. The two clothing vectors must
// exist by then too, since building the model also dresses it.
void verodIred_models_Worker_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_holder, ScriptObject* p_workerData, double p_x, double p_y, double p_scale,
    bool p_backwards, bool p_flipped, bool p_isIntroWorker, bool p_isMannequin, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::verodIred_models_Worker::gameObj, atomOf(p_gameObj));
    set(t, me, gamelib::members::verodIred_models_Worker::holder, atomOf(p_holder));
    set(t, me, gamelib::members::verodIred_models_Worker::workerData, atomOf(p_workerData));
    set(t, me, gamelib::members::verodIred_models_Worker::x, number(t, p_x));
    set(t, me, gamelib::members::verodIred_models_Worker::y, number(t, p_y));
    set(t, me, gamelib::members::verodIred_models_Worker::scale, number(t, p_scale));
    set(t, me, gamelib::members::verodIred_models_Worker::backwards, p_backwards ? kTrueAtom : kFalseAtom);
    set(t, me, gamelib::members::verodIred_models_Worker::flipped, p_flipped ? kTrueAtom : kFalseAtom);
    set(t, me, gamelib::members::verodIred_models_Worker::isIntroWorker,
        p_isIntroWorker ? kTrueAtom : kFalseAtom);
    set(t, me, gamelib::members::verodIred_models_Worker::isMannequin,
        p_isMannequin ? kTrueAtom : kFalseAtom);
    // Both vectors start at length 0 and are typed, one for Bitmap and one for String.
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    auto* bitmap = static_cast<ClassClosure*>(game::objectOf(game::definition(t, "vexa.display.Bitmap")));
    set(t, me, gamelib::members::verodIred_models_Worker::clothingBitmaps,
        vectors->newTypedVector(bitmap, 0)->toAtom());
    set(t, me, gamelib::members::verodIred_models_Worker::clothingBitmapParts,
        vectors->newTypedVector(t->builtinClass(builtinlib::classes::String), 0)->toAtom());
    verodIred_models_Worker_createModel(self, env);
}

// Builds the model, dresses it, poses it and then puts it in its holder. The clip field is filled
// first because dressing finds the parts through it. A flipped worker gets a negative scaleX only:
// at scale 0.5 that is -0.5 across and 0.5 down, a mirror image of the same size.
void verodIred_models_Worker_createModel(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Slots slots(self);
    const bool backwards = slots.backwards();
    const Atom model = game::construct(t, slots.isMannequin() ? "workerMannequin" : "workerModel");
    set(t, me, gamelib::members::verodIred_models_Worker::clip, model);
    if (slots.shouldCAB()) {
        const Atom matrix = game::construct(t, "vexa.geom.Matrix");
        // The cached bitmaps are drawn at 1.6 times the part's size, so a part 100 wide is cached
        // 160 wide and keeps its detail when shown larger. All the parts share this one matrix.
        call(t, matrix, "scale", { number(t, 1.6), number(t, 1.6) });
        for (const char* name : kCachedParts) {
            set(t, get(t, model, name), "cacheAsBitmapMatrix", matrix);
            set(t, get(t, model, name), "cacheAsBitmap", kTrueAtom);
        }
    }
    showGender(t, model, atomOf(slots.workerData()));
    // From behind the hands start on their back frames.
    slots.setLastFrontHandFrame(backwards ? 3 : 1);
    // From behind the two hands differ, 3 for the front one and 4 for the back one; facing forward
    // both are on 1. These stored numbers are read again below, for the hands themselves and for
    // the model's counters.
    slots.setLastBackHandFrame(backwards ? 4 : 1);
    // Dressing needs the clip in its field and the right body skin showing, both of which are done
    // by now.
    dressWhole(s, self, env);
    // Frame 2 of a skin is its back view. Both body skins are moved, so the hidden one faces the
    // same way should the gender change later.
    const double skinFrame = backwards ? 2 : 1;
    const Atom body = get(t, model, gamelib::members::any::body);
    call(t, get(t, body, "male_skin"), "gotoAndStop", { number(t, skinFrame) });
    call(t, get(t, body, "female_skin"), "gotoAndStop", { number(t, skinFrame) });
    call(t, get(t, get(t, model, "neck"), "skin"), "gotoAndStop", { number(t, skinFrame) });
    // A hand and the skin inside it have playheads of their own, so both have to be sent to the
    // same frame.
    for (const char* hand : { "front_hand", "back_hand" }) {
        const double frame
            = std::string_view(hand) == "front_hand" ? slots.lastFrontHandFrame() : slots.lastBackHandFrame();
        const Atom clip = get(t, model, hand);
        call(t, get(t, clip, "skin"), "gotoAndStop", { number(t, frame) });
        call(t, clip, "gotoAndStop", { number(t, frame) });
    }
    call(t, model, "gotoAndPlay", { textAtom(t, backwards ? "turnaround" : "stand") });
    set(t, model, "x", number(t, slots.x()));
    set(t, model, "y", number(t, slots.y()));
    set(t, model, "scaleX", number(t, slots.flipped() ? -slots.scale() : slots.scale()));
    set(t, model, "scaleY", number(t, slots.scale()));
    // Without a holder the model is still built and posed but isn't on display.
    if (slots.holder())
        call(t, slots.holder()->toAtom(), "addChild", { model });
    // The timeline's numbers start equal to the last values applied, so the
    // first step applies nothing but the blink count.
    set(t, model, "eyeFrame", number(t, 0));
    set(t, model, "mouthFrame", number(t, 0));
    set(t, model, "frontShoeFrame", number(t, 1));
    set(t, model, "backShoeFrame", number(t, 1));
    set(t, model, "frontHandFrame", number(t, slots.lastFrontHandFrame()));
    set(t, model, "backHandFrame", number(t, slots.lastBackHandFrame()));
    // These pair with the counters just set on the model, 0 for the face and 1 for the shoes. The
    // hands aren't reset here: the model took over their numbers instead.
    slots.setLastEyeFrame(0);
    slots.setLastMouthFrame(0);
    slots.setLastFrontShoeFrame(1);
    slots.setLastBackShoeFrame(1);
    const Atom helper
        = slots.gameObj() ? get(t, slots.gameObj()->toAtom(), gamelib::members::any::apiHelper) : kNullAtom;
    // A worker without a game, or whose game has no helper, is built all the same but doesn't hear
    // of changes. Otherwise the api holds on to this worker through the listener, which is why
    // destroy takes it off again.
    if (!atomIsNullOrUndefined(helper))
        call(t, get(t, helper, gamelib::members::APIHelper::api), "addEventListener",
            { textAtom(t, "workerChange"),
                game::method(t, me, gamelib::members::verodIred_models_Worker::updateModelLook) });
}

// Redoes the look on the model already standing there, without making a new one: its place, scale
// and holder stay. The gender comes first, as the record may have changed it.
void verodIred_models_Worker_updateModelLook(ScriptObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Slots slots(self);
    game::logInfo(t, game::text(t, "UPDATE MODEL LOOK"));
    showGender(t, atomOf(slots.clip()), atomOf(slots.workerData()));
    dressWhole(s, self, env);
}

// The tint alone isn't enough: the eye and mouth art is chosen by skin tone as well, so the head
// is rebuilt with it.
void verodIred_models_Worker_updateSkinTone(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    tintSkin(self, env);
    redo(s, self, gamelib::members::ClothingItem::TYPE_HAIR);
}

// Works out two colours, one for the hair on the head and one for facial hair, and paints them on
// the layers that exist. Both transforms are also kept on the worker. The hair parts of the eye
// clips take the facial colour, not that of the head.
void verodIred_models_Worker_updateHairColor(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Slots slots(self);
    if (slots.isMannequin())
        return;
    const Atom record = atomOf(slots.workerData());
    // The true marks the colour as one for hair; skin and eye colours pass false to the same
    // method.
    const Atom hair = atomOf(verodIred_models_Worker_createColorTransform(self,
        t->core()->atomToNumber(call(t, record, gamelib::members::WorkerData::getHairColor)), true, env));
    const Atom facial = atomOf(verodIred_models_Worker_createColorTransform(self,
        t->core()->atomToNumber(call(t, record, gamelib::members::WorkerData::getFacialHairColor)), true,
        env));
    set(t, self->toAtom(), gamelib::members::verodIred_models_Worker::hairColorTransform, hair);
    set(t, self->toAtom(), gamelib::members::verodIred_models_Worker::facialHairColorTransform, facial);
    // Each on its own: a layer or child that is missing skips its tint only.
    const struct {
        const char* layer;
        const char* child;
        Atom transform;
    } tints[] = { { gamelib::members::verodIred_models_Worker::hairClip, "hair", hair },
        { gamelib::members::verodIred_models_Worker::backHairClip, "hair", hair },
        { gamelib::members::verodIred_models_Worker::facialHairBaseClip, "", facial },
        { gamelib::members::verodIred_models_Worker::facialHairMouthClip, "", facial },
        { gamelib::members::verodIred_models_Worker::bangsClip, "hair", hair },
        { gamelib::members::verodIred_models_Worker::backBangsClip, "hair", hair },
        { gamelib::members::verodIred_models_Worker::eyeLeftClip, "hair.inside", facial },
        { gamelib::members::verodIred_models_Worker::eyeRightClip, "hair.inside", facial } };
    for (const auto& each : tints) {
        const Atom layer = get(t, self->toAtom(), each.layer);
        // A worker without bangs or a beard, say, has no such layer, so the loop just goes on to
        // the next.
        if (atomIsNullOrUndefined(layer))
            continue;
        s.tryCatch([&] { tint(t, part(t, layer, "", each.child), each.transform); });
    }
}

// Each named flag removes one kind of face part and makes it anew from the record; a part whose
// flag is false keeps its clip. The three unnamed flags have no effect. The layout runs afterwards
// whatever the flags are, since fresh clips stand on frame 1 and at no place of their own yet.
void verodIred_models_Worker_updateFacialParts(
    ScriptObject* self, bool p_eyes, bool p_mouth, bool, bool, bool, bool p_freckles, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Slots slots(self);
    // A dress form has no face, so it returns before the layout as well.
    if (slots.isMannequin())
        return;
    const Atom record = atomOf(slots.workerData());
    const Atom inside = part(t, atomOf(slots.clip()), "head", "inside");
    const FaceClasses classes = faceClasses(t, record);
    // The four eye clips are replaced together, because the tone and the style decide the art of
    // the eyes and the colour of their bases at once.
    if (p_eyes) {
        for (const char* field : { gamelib::members::verodIred_models_Worker::eyeLeftClip,
                 gamelib::members::verodIred_models_Worker::eyeRightClip,
                 gamelib::members::verodIred_models_Worker::eyeBaseLeftClip,
                 gamelib::members::verodIred_models_Worker::eyeBaseRightClip }) {
            // The clip leaves the display list before its field is cleared; the other way round
            // nothing would be left to find it by.
            removeFromParent(t, get(t, me, field));
            set(t, me, field, kNullAtom);
        }
        const double style = numberOf(t, record, gamelib::members::WorkerData::eyeStyle);
        // One style number carries a shape from 1 to 12 and a colour. Style 15 gives shape 3 and
        // colour 2. Taking 1 off before the remainder and adding it after keeps style 12 at shape
        // 12 instead of 0.
        const int shape = int(std::fmod(style - 1, 12)) + 1;
        // Styles 1 to 12 are colour 1 and 13 to 24 colour 2; rounding up is what keeps 12 in the
        // first group.
        const int colour = int(std::ceil(style / 12));
        // The table follows the name chosen for the eye art, so the colour and the art belong to
        // the same tone.
        const char* table = std::string_view(classes.eyes) == "med"
            ? gamelib::members::WorkerData::eyeColorOptionsMedium
            : std::string_view(classes.eyes) == "dark" ? gamelib::members::WorkerData::eyeColorOptionsDark
            : std::string_view(classes.eyes) == "verydark"
            ? gamelib::members::WorkerData::eyeColorOptionsVeryDark
            : gamelib::members::WorkerData::eyeColorOptionsLight;
        // Colours count from 1 but the table from 0, so colour 2 is read at index 1.
        const Atom eyeColour = get(t, get(t, workerDefinition(t), table), std::to_string(colour - 1));
        const Atom whites = atomOf(verodIred_models_Worker_createColorTransform(
            self, t->core()->atomToNumber(eyeColour), false, env));
        // The bases go in before the eyes because addChild puts a clip on top: made in the other
        // order, they would cover the eye art. The eye colour is laid on these bases only.
        for (const auto& [field, side] :
            { std::pair { gamelib::members::verodIred_models_Worker::eyeBaseLeftClip, "L" },
                { gamelib::members::verodIred_models_Worker::eyeBaseRightClip, "R" } }) {
            const Atom base = faceClip(t, std::string("worker_eyes_") + side + "_base");
            tint(t, base, whites);
            call(t, inside, "addChild", { base });
            set(t, me, field, base);
        }
        for (const auto& [field, side] :
            { std::pair { gamelib::members::verodIred_models_Worker::eyeLeftClip, "L" },
                { gamelib::members::verodIred_models_Worker::eyeRightClip, "R" } }) {
            // The name is put together from tone, side and shape: a medium tone with shape 3 gives
            // "worker_eyes_med_L_3" on the left.
            const Atom eye = faceClip(
                t, std::string("worker_eyes_") + classes.eyes + "_" + side + "_" + std::to_string(shape));
            call(t, inside, "addChild", { eye });
            set(t, me, field, eye);
        }
    }
    if (p_mouth) {
        removeFromParent(t, get(t, me, gamelib::members::verodIred_models_Worker::mouthClip));
        // Built in the same way from the mouth class and the record's mouthStyle: a female worker
        // with style 4 gets "worker_mouth_female_4".
        const Atom mouth = faceClip(t,
            std::string("worker_mouth_") + classes.mouth + "_"
                + StringUtf8Copy(
                    t->core()->atomToString(get(t, record, gamelib::members::WorkerData::mouthStyle)))
                      .c_str());
        call(t, inside, "addChild", { mouth });
        set(t, me, gamelib::members::verodIred_models_Worker::mouthClip, mouth);
    }
    if (p_freckles) {
        removeFromParent(t, get(t, me, gamelib::members::verodIred_models_Worker::frecklesClip));
        set(t, me, gamelib::members::verodIred_models_Worker::frecklesClip, kNullAtom);
        const Atom freckles = get(t, record, gamelib::members::WorkerData::freckles);
        // Zero means no freckles. The old clip is already gone and the field stays null.
        if (t->core()->atomToNumber(freckles) > 0) {
            const Atom clip = faceClip(t,
                std::string("worker_freckles_") + StringUtf8Copy(t->core()->atomToString(freckles)).c_str());
            // Freckles go into the head's skin, not beside the eyes and mouth, so the tint on that
            // skin colours them too.
            call(t, get(t, inside, "skin"), "addChild", { clip });
            set(t, me, gamelib::members::verodIred_models_Worker::frecklesClip, clip);
        }
    }
    verodIred_models_Worker_updateFacialLayout(self, env);
}

// Places the face and head from the record without making any clip. Each position is worked out
// from the fixed offsets and not from where the part stands now, so running it again with the same
// record changes nothing. A dress form skips the eyes and mouth but has its head contents placed.
void verodIred_models_Worker_updateFacialLayout(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom record = atomOf(slots.workerData());
    const Atom model = atomOf(slots.clip());
    const auto field = [&](const char* name) { return numberOf(t, record, name); };
    const bool mannequin = slots.isMannequin();
    // The order matters: left, right, base left, base right. The loop below takes even places as
    // left and odd ones as right, so each base moves with its eye.
    const Atom eyes[] = { atomOf(slots.eyeLeftClip()), atomOf(slots.eyeRightClip()),
        atomOf(slots.eyeBaseLeftClip()), atomOf(slots.eyeBaseRightClip()) };
    const Atom mouth = atomOf(slots.mouthClip());
    if (!mannequin) {
        const double spacing = field(gamelib::members::WorkerData::eyeSpacing);
        // Nudge shifts both eyes the same way while spacing parts them. With eyeX 10 and spacing 2
        // the left eye stands at 8 and the right one at 12.
        const double eyeX = slots.eyesOffsetX() + field(gamelib::members::WorkerData::eyeNudge);
        const double eyeY = slots.eyesOffsetY() + field(gamelib::members::WorkerData::eyeHeight);
        for (size_t i = 0; i < 4; ++i) {
            // Left eyes move out to the left, right ones to the right.
            set(t, eyes[i], "x", number(t, i % 2 == 0 ? eyeX - spacing : eyeX + spacing));
            set(t, eyes[i], "y", number(t, eyeY));
        }
        // Scaling alone would pull the mouth towards its clip's corner, so x and y get back what
        // the centre lost. At scale 0.5 that is 16 - 8 = 8 across and 10 - 5 = 5 down; at scale 1
        // it is nothing.
        const double scale = field(gamelib::members::WorkerData::mouthScale);
        set(t, mouth, "scaleX", number(t, scale));
        set(t, mouth, "scaleY", number(t, scale));
        // The mouth scales about the point (16, 10) of its clip.
        set(t, mouth, "x",
            number(t,
                slots.mouthOffsetX() + field(gamelib::members::WorkerData::mouthNudge)
                    + (slots.mouthCenterOffsetX() - slots.mouthCenterOffsetX() * scale)));
        set(t, mouth, "y",
            number(t,
                slots.mouthOffsetY() + field(gamelib::members::WorkerData::mouthHeight)
                    + (slots.mouthCenterOffsetY() - slots.mouthCenterOffsetY() * scale)));
    }
    // All four containers get the same offset and scale, which keeps the back hair, beard and hat
    // in line with the head.
    for (const char* name : kHeadInsides) {
        const Atom inside = part(t, model, name, "inside");
        set(t, inside, "y", number(t, field(gamelib::members::WorkerData::headHeight)));
        set(t, inside, "x", number(t, field(gamelib::members::WorkerData::headForward)));
        set(t, inside, "scaleX", number(t, field(gamelib::members::WorkerData::headScale)));
        set(t, inside, "scaleY", number(t, field(gamelib::members::WorkerData::headScale)));
    }
    if (!mannequin) {
        for (const Atom eye : eyes)
            call(t, eye, "gotoAndStop",
                { get(t, record, gamelib::members::WorkerData::eyeDefaultExpression) });
        call(t, mouth, "gotoAndStop",
            { get(t, record, gamelib::members::WorkerData::mouthDefaultExpression) });
    }
    // The part of the beard around the mouth follows the mouth's expression and place, so the two
    // move together. It takes neither the mouth's scale nor the correction for it.
    if (MovieClipObject* beard = slots.facialHairMouthClip()) {
        call(t, beard->toAtom(), "gotoAndStop",
            { slots.backwards() ? number(t, 23)
                                : get(t, record, gamelib::members::WorkerData::mouthDefaultExpression) });
        set(t, beard->toAtom(), "x",
            number(t, slots.mouthOffsetX() + field(gamelib::members::WorkerData::mouthNudge)));
        set(t, beard->toAtom(), "y",
            number(t, slots.mouthOffsetY() + field(gamelib::members::WorkerData::mouthHeight)));
    }
    // An accessory on the face is moved only when its clothing item has the option to track the
    // eyes. Its front and back clips get the same values, so they stay together.
    if (MovieClipObject* acc = slots.faceAccClip()) {
        const Atom clothing = get(t, slots.gameObj()->toAtom(), gamelib::members::GameModule::clothingData);
        const Atom item = game::definition(t, "verodIred.data.ClothingItem");
        const auto has = [&](const char* option) {
            return t->core()->atomToBoolean(
                call(t, clothing, gamelib::members::ClothingData::clothingHasOption,
                    { get(t, record, gamelib::members::WorkerData::accd), get(t, item, option) }));
        };
        if (has(gamelib::members::ClothingItem::OPTIONS_TRACKEYES)) {
            const Atom back = atomOf(slots.faceAccBackClip());
            set(t, acc->toAtom(), "y", get(t, record, gamelib::members::WorkerData::eyeHeight));
            set(t, back, "y", get(t, record, gamelib::members::WorkerData::eyeHeight));
            // Items with the mask option follow the eyes up and down only; their x is left as it
            // is.
            if (!has(gamelib::members::ClothingItem::OPTIONS_GLASSES_MASK)) {
                set(t, acc->toAtom(), "x", get(t, record, gamelib::members::WorkerData::eyeNudge));
                set(t, back, "x", get(t, record, gamelib::members::WorkerData::eyeNudge));
            }
        }
    }
    // This has to come after the loop that placed the head's contents, since it replaces the x set
    // there. A headForward of 6 was put at 6 above and ends at -6 here.
    if (slots.backwards()) {
        if (!mannequin) {
            for (const Atom eye : eyes)
                set(t, eye, "visible", kFalseAtom);
            set(t, mouth, "visible", kFalseAtom);
        }
        // Seen from behind the head's contents mirror their forward offset.
        for (const char* name : kHeadInsides)
            set(t, part(t, model, name, "inside"), "x",
                number(t, -field(gamelib::members::WorkerData::headForward)));
    }
}

// Scales the body and neck by the record's weight. An error at any step ends the work and is
// logged rather than passed to the caller; what was scaled before it stays so.
void verodIred_models_Worker_updateWeight(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom record = atomOf(slots.workerData());
    const Atom model = atomOf(slots.clip());
    const Atom caught = s.tryCatch([&] {
        const double weight = numberOf(t, record, gamelib::members::WorkerData::weightScale);
        const Atom body = get(t, model, gamelib::members::any::body);
        const Atom neck = get(t, model, gamelib::members::any::neck);
        const Atom neckSkin = get(t, neck, "skin");
        // Calls the given step on each child in turn. The count is read once, which holds because
        // the steps only change properties and neither add nor remove children.
        const auto children = [&](Atom parent, auto each) {
            const int count = int(numberOf(t, parent, "numChildren"));
            for (int i = 0; i < count; ++i)
                each(call(t, parent, "getChildAt", { number(t, i) }));
        };
        // Weight widens the body's children, while their height comes from bodyStretch alone.
        // Scaling the children leaves the scale of the body clip itself untouched.
        children(body, [&](Atom child) {
            set(t, child, "scaleX", number(t, weight));
            set(t, child, "scaleY", get(t, record, gamelib::members::WorkerData::bodyStretch));
        });
        children(neck, [&](Atom child) {
            // Only the neck's skin is also scaled by neckScale: with 1.1 and a weight of 0.9 it
            // comes to 0.99, while whatever else lies on the neck gets the plain 0.9.
            const bool skin = t->core()->equals(child, neckSkin) == kTrueAtom;
            set(t, child, "scaleX",
                number(t,
                    skin ? numberOf(t, record, gamelib::members::WorkerData::neckScale) * weight : weight));
        });
        children(neck, [&](Atom child) {
            set(t, child, "y", get(t, record, gamelib::members::WorkerData::neckStretchOffset));
        });
        // The wider the neck, the further its skin sits to the left.
        const Atom data = workerDefinition(t);
        const double low = numberOf(t, data, gamelib::members::WorkerData::WEIGHT_SCALE_MIN);
        const double high = numberOf(t, data, gamelib::members::WorkerData::WEIGHT_SCALE_MAX);
        // Reads the scaleX set in the loop above, so it can't come earlier. The clamp is needed
        // because neckScale can take the product past the weight limits. A range of 0 puts the
        // skin at x 0.7, 0.5 at -0.7 and 1 at -2.1.
        const double range = std::clamp((numberOf(t, neckSkin, "scaleX") - low) / (high - low), 0.0, 1.0);
        set(t, neckSkin, "x", number(t, 0.7 - 2.8 * range));
    });
    // tryCatch gives undefined when nothing was thrown; anything else is the caught error, which
    // goes into the log line.
    if (caught != kUndefinedAtom)
        game::logError(t, game::join(t, { textAtom(t, "Error updating body weight: "), caught }));
}

// Takes each part off whatever parent it has, which for the freckles is the head's skin, and
// clears the field so that no later step finds a removed clip.
void verodIred_models_Worker_removeFacialParts(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    for (const char* field : { gamelib::members::verodIred_models_Worker::eyeLeftClip,
             gamelib::members::verodIred_models_Worker::eyeRightClip,
             gamelib::members::verodIred_models_Worker::eyeBaseLeftClip,
             gamelib::members::verodIred_models_Worker::eyeBaseRightClip,
             gamelib::members::verodIred_models_Worker::mouthClip,
             gamelib::members::verodIred_models_Worker::frecklesClip }) {
        removeFromParent(t, get(t, me, field));
        set(t, me, field, kNullAtom);
    }
}

// The transform is made by the game's clothing data, so a colour can be worked out only while
// gameObj is set; destroy clears it last for that reason.
ScriptObject* verodIred_models_Worker_createColorTransform(
    ScriptObject* self, double p_color, bool p_hair, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom clothing = get(t, atomOf(slots.gameObj()), gamelib::members::GameModule::clothingData);
    return game::objectOf(call(t, clothing, gamelib::members::ClothingData::createColorTransform,
        { number(t, p_color), p_hair ? kTrueAtom : kFalseAtom }));
}

// Cuts a clothing code at its first colon: "tint_glasses03:DG" becomes "tint_glasses03". A code
// without a colon comes back as the same string, and null as null.
String* verodIred_models_Worker_stripColor(ScriptObject* self, String* p_code, MethodEnv*)
{
    if (!p_code)
        return p_code;
    Toplevel* t = self->toplevel();
    const StringUtf8Copy code(p_code);
    const std::string_view text(code.c_str());
    const size_t colon = text.find(':');
    return colon == std::string_view::npos ? p_code : game::text(t, text.substr(0, colon));
}

// Takes off the listeners first, so that no change of look and no frame reaches a model half taken
// apart, then removes clothing, bitmaps, face and the model itself. An error in one step skips the
// rest of that block, but the fields at the end are cleared in either case.
void verodIred_models_Worker_destroy(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Slots slots(self);
    s.tryCatch([&] {
        const Atom model = atomOf(slots.clip());
        const Atom helper = get(t, atomOf(slots.gameObj()), gamelib::members::any::apiHelper);
        call(t, get(t, helper, gamelib::members::APIHelper::api), "removeEventListener",
            { textAtom(t, "workerChange"),
                game::method(t, me, gamelib::members::verodIred_models_Worker::updateModelLook) });
        call(t, model, "removeEventListener",
            { textAtom(t, "enterFrame"),
                game::method(t, me, gamelib::members::verodIred_models_Worker::animateModel) });
        // The animation is stopped and the model put on frame 1 before its parts are looked up for
        // undressing.
        verodIred_models_Worker_stopAnimation(self, env);
        call(t, model, "gotoAndStop", { number(t, 1) });
        clothing(s, self, gamelib::members::verodIred_models_Worker::removeExistingHeadItems);
        for (const auto& layer : kClothedParts)
            clothing(s, self, gamelib::members::verodIred_models_Worker::removeExistingClothing,
                { part(t, model, layer[0], layer[1]) });
        const Atom bitmaps = atomOf(slots.clothingBitmaps());
        if (!atomIsNullOrUndefined(bitmaps)) {
            // Runs from the end because each splice shortens the vector. With three bitmaps it
            // takes 2, 1, 0; counting upwards, the entry after each removed one would slip into
            // its place and be missed.
            for (int i = int(numberOf(t, bitmaps, "length")) - 1; i >= 0; --i) {
                const Atom bitmap = get(t, bitmaps, std::to_string(i));
                const Atom data = get(t, bitmap, "bitmapData");
                if (!atomIsNullOrUndefined(data)) {
                    // dispose frees the pixels at once instead of leaving them to the garbage
                    // collector. The bitmap's reference is then cleared so that it doesn't point
                    // at disposed data.
                    call(t, data, "dispose");
                    set(t, bitmap, "bitmapData", kNullAtom);
                }
                removeFromParent(t, bitmap);
                call(t, bitmaps, "splice", { number(t, i), number(t, 1) });
            }
            set(t, me, gamelib::members::verodIred_models_Worker::clothingBitmaps, kNullAtom);
            set(t, me, gamelib::members::verodIred_models_Worker::clothingBitmapParts, kNullAtom);
        }
        // This must run while the face fields still hold their clips, and before the model leaves
        // its holder below.
        verodIred_models_Worker_removeFacialParts(self, env);
        if (slots.holder())
            call(t, slots.holder()->toAtom(), "removeChild", { model });
    });
    // These are cleared outside the guarded block, so the worker lets go of the game, the holder
    // and the model even when the teardown was cut short. Inside the block they are still needed.
    for (const char* field : { gamelib::members::verodIred_models_Worker::skinToneTransform,
             gamelib::members::verodIred_models_Worker::hairColorTransform,
             gamelib::members::verodIred_models_Worker::facialHairColorTransform, "holder", "clip",
             gamelib::members::any::gameObj })
        set(t, me, field, kNullAtom);
}

} // namespace tvmplus
