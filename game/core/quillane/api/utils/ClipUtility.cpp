// game/core/quillane/api/utils/ClipUtility.cpp: display objects made from
// library symbols by their class names.
#include "gen/game/ClipUtility.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <numbers>

namespace tvmplus {

using namespace game;

void ClipUtility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// An unknown name raises the lookup's ReferenceError; a symbol that is not
// a MovieClip makes the clip null, whose use raises the null-reference error.
MovieClipObject* ClipUtility_getNewMovieClip(
    ClassClosure* self, String* p_symbolName, bool p_mouseEnabled, bool p_mouseChildren, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom made = construct(definition(t, p_symbolName));
    auto* movieClip = static_cast<ClassClosure*>(objectOf(definition(t, "vexa.display.MovieClip")));
    const Atom clip = movieClip->isInstance(made) ? made : kNullAtom;
    set(t, clip, "tabEnabled", kFalseAtom);
    set(t, clip, "mouseEnabled", p_mouseEnabled ? kTrueAtom : kFalseAtom);
    set(t, clip, "mouseChildren", p_mouseChildren ? kTrueAtom : kFalseAtom);
    return static_cast<MovieClipObject*>(objectOf(clip));
}

// A library bitmap comes back as a smoothed Bitmap over it, a clip as
// getNewMovieClip makes it, anything else as it is (what is no display
// object fails the conversion with the type error).
DisplayObjectObject* ClipUtility_getNewDisplayObject(
    ClassClosure* self, String* p_symbolName, bool p_mouseEnabled, bool p_mouseChildren, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const auto isA = [&](Atom value, const char* cls) {
        return static_cast<ClassClosure*>(objectOf(definition(t, cls)))->isInstance(value);
    };
    Atom made = construct(definition(t, p_symbolName));
    if (isA(made, "vexa.display.BitmapData")) {
        made = construct(t, "vexa.display.Bitmap", { made, textAtom(t, "auto"), kTrueAtom });
    } else if (isA(made, "vexa.display.MovieClip")) {
        set(t, made, "tabEnabled", kFalseAtom);
        set(t, made, "mouseEnabled", p_mouseEnabled ? kTrueAtom : kFalseAtom);
        set(t, made, "mouseChildren", p_mouseChildren ? kTrueAtom : kFalseAtom);
    }
    const Atom shown
        = static_cast<ClassClosure*>(objectOf(definition(t, "vexa.display.DisplayObject")))->coerceAtom(made);
    return static_cast<DisplayObjectObject*>(objectOf(shown));
}

namespace cliputility {

using game::numberOf;

} // namespace cliputility

// One step of the clip toward the target; true on arrival. With snap, a
// clip closer than a step lands on the target; without, it overshoots.
bool ClipUtility_tweenToTarget(ClassClosure* self, MovieClipObject* p_clip, double p_targetX,
    double p_targetY, double p_speed, bool p_snap, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = p_clip ? p_clip->toAtom() : kNullAtom;
    const double x = cliputility::numberOf(t, get(t, clip, "x"));
    const double y = cliputility::numberOf(t, get(t, clip, "y"));
    const double dx = p_targetX - x;
    const double dy = p_targetY - y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double heading = std::atan2(dy, dx);
    const bool arrived = distance < p_speed && p_snap;
    const double step = arrived ? distance : p_speed;
    set(t, clip, "x", number(t, x + step * std::cos(heading)));
    set(t, clip, "y", number(t, y + step * std::sin(heading)));
    return arrived
        || (cliputility::numberOf(t, get(t, clip, "x")) == p_targetX
            && cliputility::numberOf(t, get(t, clip, "y")) == p_targetY);
}

// Turns the object about the pivot until its rotation is angle, its place
// travelling on the circle round the pivot.
void ClipUtility_rotateAroundPoint(ClassClosure* self, DisplayObjectObject* p_target, double p_pivotX,
    double p_pivotY, double p_angle, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom target = p_target ? p_target->toAtom() : kNullAtom;
    const double rotation = cliputility::numberOf(t, get(t, target, "rotation"));
    double current = std::fmod(rotation, 360);
    if (current < 0)
        current += 360;
    const double x = cliputility::numberOf(t, get(t, target, "x"));
    const double y = cliputility::numberOf(t, get(t, target, "y"));
    const double base = std::atan2(y - p_pivotY, x - p_pivotX);
    const double radius = std::hypot(x - p_pivotX, y - p_pivotY);
    const double delta = p_angle - current;
    const double heading = delta * std::numbers::pi / 180 + base;
    set(t, target, "rotation", number(t, delta + rotation));
    set(t, target, "x", number(t, radius * std::cos(heading) + p_pivotX));
    set(t, target, "y", number(t, radius * std::sin(heading) + p_pivotY));
}

} // namespace tvmplus
