// game/anim/FrameScripts.cpp: the routines the generated frame bodies call.
#include "game/anim/FrameScripts.h"

#include "gen/errors/ErrorIds.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/MovieClip.h"
#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/MethodClosure.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

namespace tvmplus::anim {

namespace {

String* name(ScriptObject* self, const char* text)
{
    return self->core()->internStringLatin1(text);
}

// Poses holder i of the posing order by its cell; a hand-flag cell's frame
// is chosen by frontHandClosed, read just before its pose.
void applyCell(MovieClipObject* self, const Body& body, const Poses& poses, size_t i)
{
    int32_t frame = poses.frames[i];
    if (frame == kUntouched)
        return;
    if (frame == kHandFlag) {
        const Atom flag = self->toplevel()->getPublicProperty(self->toAtom(), name(self, "frontHandClosed"));
        frame = self->core()->atomToBoolean(flag) ? 6 : 1;
    }
    pose(self, body.holders[i], frame);
}

// Poses the row's holders in the posing order, or in the row's own.
void applyPoses(MovieClipObject* self, const Body& body, const Poses& poses)
{
    if (poses.order[0] == 0) {
        for (size_t i = 0; i < body.holders.size(); ++i)
            applyCell(self, body, poses, i);
        return;
    }
    for (const int8_t place : poses.order) {
        if (place <= 0 || size_t(place) > body.holders.size())
            break;
        applyCell(self, body, poses, size_t(place - 1));
    }
}

void setNumbers(MovieClipObject* self, const NumberSet& set, const Numbers& numbers)
{
    Toplevel* toplevel = self->toplevel();
    for (size_t i = 0; i < set.names.size(); ++i) {
        if (numbers.values[i] != kUnset)
            toplevel->setPublicProperty(
                self->toAtom(), name(self, set.names[i]), intToAtom(numbers.values[i]));
    }
}

void jumpTo(MovieClipObject* self, const char* label)
{
    // While the script runs the clip holds the goto, and carries it out
    // when the script returns.
    callByDispatchId(self->toplevel(), self, platformlib::MovieClipDispatch::gotoAndPlay,
        name(self, label)->toAtom(), kNullAtom);
}

void stopHere(MovieClipObject* self)
{
    callByDispatchId(self->toplevel(), self, platformlib::MovieClipDispatch::stop);
}

} // namespace

void constructWithFrameScripts(
    MovieClipObject* self, MethodEnv* env, std::span<const FrameMethod> methods, std::span<Atom> args)
{
    // The MovieClip constructor binds the holders the first frame places.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // The class's table kept as it is: hundreds of scripts for a body,
    // each of which would otherwise be a closure with a weak reference.
    if (self->addOwnFrameScripts(methods))
        return;
    // Else each frame method read from the instance, bound to it (the
    // instance's table of bound methods is made for them all), and one
    // addFrameScript call of every pair.
    args[0] = self->toAtom();
    MethodClosure::expectBindings(self->toplevel(), self->toAtom(), uint32_t(methods.size()));
    for (size_t i = 0; i < methods.size(); ++i) {
        args[1 + 2 * i] = intToAtom(methods[i].index);
        args[2 + 2 * i] = methodClosureOf(self->vtable()->methodEnv(methods[i].dispatchId), self->toAtom());
    }
    callDispatchedMethod(self->vtable(), platformlib::MovieClipDispatch::addFrameScript,
        int32_t(2 * methods.size()), args.data());
}

void pose(MovieClipObject* self, HolderRead holder, int32_t frame)
{
    PlayerToplevel* toplevel = static_cast<PlayerToplevel*>(self->toplevel());
    // The holder's slot.
    MovieClipObject* clip = holder(self);
    if (!clip)
        toplevel->throwTypeError(errors::kError1009);
    // Its first child (RangeError 2006 when it has none).
    const Atom child = callByDispatchId(
        toplevel, clip, platformlib::DisplayObjectContainerDispatch::getChildAt, intToAtom(0));
    // MovieClip(child): TypeError 1034 for a shape or a sprite.
    Atom argv[2] = { kNullAtom, child };
    const Atom art = toplevel->platformClass(platformlib::classes::MovieClip)->coerce(1, argv);
    // A null child has no timeline to move.
    if (atomIsNull(art))
        toplevel->throwTypeError(errors::kError1009);
    if (art == kUndefinedAtom)
        toplevel->throwTypeError(errors::kError1010);
    // To the pose's frame, stopped.
    callByDispatchId(toplevel, atomPointer<ScriptObject>(art), platformlib::MovieClipDispatch::gotoAndStop,
        intToAtom(frame), kNullAtom);
}

Atom poseScript(MovieClipObject* self, const Body& body, const Poses& poses)
{
    dropScriptErrors([&] { applyPoses(self, body, poses); });
    return kUndefinedAtom;
}

Atom handFlagPoseScript(MovieClipObject* self, const Body& body, const Poses& poses)
{
    dropScriptErrors([&] { applyPoses(self, body, poses); });
    return kUndefinedAtom;
}

Atom loopJump(MovieClipObject* self, const char* label)
{
    jumpTo(self, label);
    return kUndefinedAtom;
}

Atom stopScript(MovieClipObject* self)
{
    stopHere(self);
    return kUndefinedAtom;
}

Atom poseThenJump(MovieClipObject* self, const Body& body, const Poses& poses, const char* label)
{
    dropScriptErrors([&] { applyPoses(self, body, poses); });
    jumpTo(self, label);
    return kUndefinedAtom;
}

Atom poseThenStop(MovieClipObject* self, const Body& body, const Poses& poses)
{
    dropScriptErrors([&] { applyPoses(self, body, poses); });
    stopHere(self);
    return kUndefinedAtom;
}

Atom numberScript(MovieClipObject* self, const NumberSet& set, const Numbers& numbers)
{
    setNumbers(self, set, numbers);
    return kUndefinedAtom;
}

Atom numbersThenJump(MovieClipObject* self, const NumberSet& set, const Numbers& numbers, const char* label)
{
    setNumbers(self, set, numbers);
    jumpTo(self, label);
    return kUndefinedAtom;
}

Atom numbersThenStop(MovieClipObject* self, const NumberSet& set, const Numbers& numbers)
{
    setNumbers(self, set, numbers);
    stopHere(self);
    return kUndefinedAtom;
}

Atom emptyScript(MovieClipObject*)
{
    return kUndefinedAtom;
}

Atom poseTracingErrors(MovieClipObject* self, const Body& body, const Poses& poses, const char* text)
{
    catchScriptErrors([&] { applyPoses(self, body, poses); },
        [&] {
            const Atom line = name(self, text)->toAtom();
            PackageFunctions::trace(self->toplevel(), &line, 1);
        });
    return kUndefinedAtom;
}

} // namespace tvmplus::anim
