// game/workers/WorkerAnimation.cpp: the avatar driven frame by frame. The
// worker timeline's frame scripts set six numbers on the model (eyeFrame,
// mouthFrame, the two hands' and the two shoes' frames); each step copies a
// number that changed onto its clips and counts the blink while the eyes
// rest. A run that holds its numbers costs six reads and the count.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/workers/WorkerParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/verodIred_models_Worker.h"
#include "player/display/natives/ContainerObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace workeranim {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using workerparts::atomOf;

constexpr int32_t kLabelNotFound = 2109;
using workerparts::Slots;

// A timeline number against the last value applied, by loose equality; an
// integer (what the scripts set) is compared without the core.
bool changed(TvmCore* core, Atom value, double last)
{
    if (atomIsInt(value))
        return double(atomIntValue(value)) != last;
    return core->equals(value, core->doubleToAtom(last)) != kTrueAtom;
}

Atom frameAtom(TvmCore* core, double frame)
{
    return core->doubleToAtom(frame);
}

void goTo(MovieClipObject* clip, Atom frame)
{
    clip->gotoAndStop(frame, nullptr);
}

// The four eye clips in their order: eyes, then whites.
void eyesTo(Slots& slots, Atom frame)
{
    for (MovieClipObject* eye :
        { slots.eyeLeftClip(), slots.eyeRightClip(), slots.eyeBaseLeftClip(), slots.eyeBaseRightClip() })
        goTo(eye, frame);
}

MovieClipObject* asClip(ScriptObject* object)
{
    return dynamic_cast<MovieClipObject*>(object);
}

// Every MovieClip among container's own children to frame.
void childClipsTo(ScriptObject* container, Atom frame)
{
    auto* parent = dynamic_cast<ContainerObject*>(container);
    if (!parent)
        return;
    for (int32_t i = 0, n = parent->getNumChildren(); i < n; ++i) {
        if (MovieClipObject* clip = asClip(parent->getChildAt(i)))
            goTo(clip, frame);
    }
}

// A hand: the hand, its skin, then the clips inside each glove layer.
void handTo(Toplevel* t, Atom hand, Atom frame)
{
    MovieClipObject* clip = asClip(game::objectOf(hand));
    goTo(clip, frame);
    goTo(asClip(game::objectOf(get(t, hand, "skin"))), frame);
    auto* gloves = dynamic_cast<ContainerObject*>(game::objectOf(get(t, hand, "gloveholder")));
    for (int32_t i = 0, n = gloves->getNumChildren(); i < n; ++i)
        childClipsTo(gloves->getChildAt(i), frame);
}

// A foot: each child to the frame, and the clips inside every child but
// the first (the foot's own art).
void footTo(Atom foot, Atom frame)
{
    auto* parent = dynamic_cast<ContainerObject*>(game::objectOf(foot));
    for (int32_t i = 0, n = parent->getNumChildren(); i < n; ++i) {
        ScriptObject* child = parent->getChildAt(i);
        if (MovieClipObject* clip = asClip(child))
            goTo(clip, frame);
        if (i >= 1)
            childClipsTo(child, frame);
    }
}

// A label the model's timeline lacks is the player's "label not found"
// error, as a timeline with scenes raises it; without this check the
// player would send a sprite to its first frame instead.
void requireLabel(Toplevel* t, Atom model, String* label)
{
    TvmCore* core = t->core();
    const Atom labels = get(t, model, "currentLabels");
    const int count = int(core->atomToNumber(get(t, labels, "length")));
    for (int i = 0; i < count; ++i) {
        const Atom name = get(t, get(t, labels, std::to_string(i)), "name");
        if (core->equals(name, label ? label->toAtom() : kNullAtom) == kTrueAtom)
            return;
    }
    t->throwArgumentError(
        kLabelNotFound, label, core->atomToString(get(t, get(t, model, "currentScene"), "name")));
}

String* name(TvmCore* core, const char* text)
{
    return core->internStringLatin1(text);
}

} // namespace workeranim

using namespace workeranim;

void verodIred_models_Worker_animateModel(ScriptObject* self, EventObject*, MethodEnv*)
{
    Slots slots(self);
    if (slots.isMannequin())
        return;
    Toplevel* t = self->toplevel();
    TvmCore* core = t->core();
    const Atom model = atomOf(slots.clip());
    // The numbers are the model's own dynamic properties, which are read
    // straight from its table; anything else takes the full lookup.
    ScriptObject* own = slots.clip();
    const auto read = [&](const char* number) {
        String* key = name(core, number);
        Atom value = kUndefinedAtom;
        return own->getOwnDynamicProperty(key->toAtom(), value) ? value : t->getPublicProperty(model, key);
    };
    ScriptObject* record = slots.workerData();
    const auto atRest
        = [&](const char* field) { return t->getPublicProperty(record->toAtom(), name(core, field)); };
    // Eyes, 2. mouth: 0 is the record's resting expression.
    const Atom eyes = read("eyeFrame");
    if (changed(core, eyes, slots.lastEyeFrame())) {
        slots.setLastEyeFrame(core->atomToNumber(eyes));
        eyesTo(slots,
            slots.lastEyeFrame() == 0 ? atRest(gamelib::members::WorkerData::eyeDefaultExpression)
                                      : frameAtom(core, slots.lastEyeFrame()));
    }
    const Atom mouth = read("mouthFrame");
    if (changed(core, mouth, slots.lastMouthFrame())) {
        slots.setLastMouthFrame(core->atomToNumber(mouth));
        const Atom frame = slots.lastMouthFrame() == 0
            ? atRest(gamelib::members::WorkerData::mouthDefaultExpression)
            : frameAtom(core, slots.lastMouthFrame());
        goTo(slots.mouthClip(), frame);
        // From behind the beard's mouth piece keeps its back frame.
        if (MovieClipObject* beard = slots.facialHairMouthClip(); beard && !slots.backwards())
            goTo(beard, frame);
    }
    // Hands.
    const Atom frontHand = read("frontHandFrame");
    if (changed(core, frontHand, slots.lastFrontHandFrame())) {
        slots.setLastFrontHandFrame(core->atomToNumber(frontHand));
        handTo(t, get(t, model, gamelib::members::workerModel::front_hand),
            frameAtom(core, slots.lastFrontHandFrame()));
    }
    const Atom backHand = read("backHandFrame");
    if (changed(core, backHand, slots.lastBackHandFrame())) {
        slots.setLastBackHandFrame(core->atomToNumber(backHand));
        handTo(t, get(t, model, gamelib::members::workerModel::back_hand),
            frameAtom(core, slots.lastBackHandFrame()));
    }
    // Feet, which keep still from behind.
    const Atom frontShoe = read("frontShoeFrame");
    if (changed(core, frontShoe, slots.lastFrontShoeFrame()) && !slots.backwards()) {
        slots.setLastFrontShoeFrame(core->atomToNumber(frontShoe));
        footTo(get(t, model, gamelib::members::workerModel::front_foot),
            frameAtom(core, slots.lastFrontShoeFrame()));
    }
    const Atom backShoe = read("backShoeFrame");
    if (changed(core, backShoe, slots.lastBackShoeFrame()) && !slots.backwards()) {
        slots.setLastBackShoeFrame(core->atomToNumber(backShoe));
        footTo(get(t, model, gamelib::members::workerModel::back_foot),
            frameAtom(core, slots.lastBackShoeFrame()));
    }
    // The blink, counted only while the eyes rest: 2, 3, 3, 2, then rest.
    if (slots.lastEyeFrame() != 0)
        return;
    const double count = slots.blinkTimer() + 1;
    slots.setBlinkTimer(count);
    const double max = slots.blinkTimerMax();
    if (count == max || count == max + 3) {
        eyesTo(slots, intToAtom(2));
    } else if (count == max + 1 || count == max + 2) {
        eyesTo(slots, intToAtom(3));
    } else if (count == max + 4) {
        eyesTo(slots, atRest(gamelib::members::WorkerData::eyeDefaultExpression));
        slots.setBlinkTimer(0);
    }
}

void verodIred_models_Worker_runOwnAnimations(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom model = atomOf(Slots(self).clip());
    if (t->core()->atomToBoolean(call(t, model, "hasEventListener", { textAtom(t, "enterFrame") })))
        return;
    call(t, model, "addEventListener",
        { textAtom(t, "enterFrame"),
            game::method(t, self->toAtom(), gamelib::members::verodIred_models_Worker::animateModel),
            kFalseAtom, number(t, 0), kFalseAtom });
}

void verodIred_models_Worker_playAnimation(ScriptObject* self, String* p_label, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom label = p_label ? p_label->toAtom() : kNullAtom;
    const Atom caught = s.tryCatch([&] {
        const Atom model = atomOf(Slots(self).clip());
        requireLabel(t, model, p_label);
        call(t, model, "gotoAndPlay", { label });
    });
    if (caught != kUndefinedAtom)
        game::logError(t,
            game::join(
                t, { textAtom(t, "Error playing worker animation '"), label, textAtom(t, "': "), caught }));
    set(t, self->toAtom(), gamelib::members::verodIred_models_Worker::lastAnimation, label);
}

void verodIred_models_Worker_stopAnimation(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, atomOf(Slots(self).clip()), "stop");
}

void verodIred_models_Worker_attachClip(ScriptObject* self, MovieClipObject* p_holder, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    set(t, self->toAtom(), gamelib::members::verodIred_models_Worker::holder, atomOf(p_holder));
    MovieClipObject* model = slots.clip();
    if (!model || !p_holder)
        return;
    // A holder that has the model already leaves it where it stacks.
    if (!t->core()->atomToBoolean(call(t, p_holder->toAtom(), "contains", { model->toAtom() })))
        call(t, p_holder->toAtom(), "addChild", { model->toAtom() });
}

void verodIred_models_Worker_detachClip(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    MovieClipObject* model = Slots(self).clip();
    if (!model)
        return;
    const Atom parent = get(t, model->toAtom(), "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { model->toAtom() });
}

} // namespace tvmplus
