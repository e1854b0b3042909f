// game/symbols/TrainingOverlay.cpp: the tutorial overlay's frame scripts. Frame
// 1 stops the timeline; frames 16, 18, 23 and 33 set the two points of the
// drag their step asks for (the cookie into the oven, the cookie onto a
// plate, the darid onto the cookies, the ticket to serving) on the drag
// demonstration, which the game module's animation reads every frame. An x
// given as three numbers is authored for the narrowest, middle and widest
// screen ("dynamic"); "none" takes the number as it stands.
#include "gen/game/GameMembers.h"
#include "gen/parlourart/trainingMC.h"
#include "gen/platform/MovieClip.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotPropertySupport.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "runtime/vm/exec/VTable.h"

#include <initializer_list>
#include <iterator>

namespace tvmplus {

namespace trainingframes {

// A coordinate of the drag: one number, or three for the screen widths.
struct Coordinate {
    double values[3];
    bool perWidth;
};

struct Point {
    Coordinate x;
    double y;
    const char* style;
};

struct Drag {
    Point start, end;
};

constexpr Drag kOven { { { { 30, 6, -11 }, true }, 232, "dynamic" }, { { { 199 }, false }, 114, "none" } };
constexpr Drag kPlate { { { { 199 }, false }, 114, "none" },
    { { { 136, 118, 106 }, true }, 220, "dynamic" } };
constexpr Drag kDarid { { { { 55, 25, -15 }, true }, 114, "dynamic" }, { { { 240 }, false }, 130, "none" } };
constexpr Drag kServe { { { { 434, 478, 503 }, true }, 154, "dynamic" },
    { { { 94, 68, 50 }, true }, 176, "dynamic" } };

String* name(TvmCore* core, const char* text)
{
    return core->internStringLatin1(text);
}

Atom coordinate(Toplevel* t, const Coordinate& c)
{
    if (!c.perWidth)
        return t->core()->doubleToAtom(c.values[0]);
    ArrayObject* list = arrayClassOf(t)->newArray(3);
    for (const double value : c.values)
        list->push(t->core()->doubleToAtom(value));
    return list->toAtom();
}

// The points go onto the frame's dragger; a frame without one sets nothing.
Atom setDrag(MovieClipObject* self, const Drag& drag)
{
    Toplevel* t = self->toplevel();
    TvmCore* core = t->core();
    const Atom dragger = t->getPublicProperty(self->toAtom(), name(core, "dragger"));
    if (atomIsNullOrUndefined(dragger))
        return kUndefinedAtom;
    const auto put
        = [&](const char* key, Atom value) { t->setPublicProperty(dragger, name(core, key), value); };
    put(gamelib::members::any::startX, coordinate(t, drag.start.x));
    put(gamelib::members::any::startY, core->doubleToAtom(drag.start.y));
    put("startOffsetStyle", core->newStringLatin1(drag.start.style)->toAtom());
    put(gamelib::members::HotshotEnemy::endX, coordinate(t, drag.end.x));
    put(gamelib::members::any::endY, core->doubleToAtom(drag.end.y));
    put("endOffsetStyle", core->newStringLatin1(drag.end.style)->toAtom());
    return kUndefinedAtom;
}

struct FrameScript {
    int32_t frame;
    uint32_t dispatchId;
};

constexpr FrameScript kScripts[] = {
    { 1, parlourartlib::trainingMCDispatch::frame1 },
    { 16, parlourartlib::trainingMCDispatch::frame16 },
    { 18, parlourartlib::trainingMCDispatch::frame18 },
    { 23, parlourartlib::trainingMCDispatch::frame23 },
    { 33, parlourartlib::trainingMCDispatch::frame33 },
};

} // namespace trainingframes

// The MovieClip constructor, then every frame's method bound to the clip in
// one addFrameScript call; the arguments stay on the stack, where the
// collector sees the bound methods until the clip's table holds them.
void trainingMC_construct(MovieClipObject* self, MethodEnv* env)
{
    using trainingframes::kScripts;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Atom args[1 + 2 * std::size(kScripts)];
    args[0] = self->toAtom();
    for (size_t i = 0; i < std::size(kScripts); ++i) {
        args[1 + 2 * i] = intToAtom(kScripts[i].frame - 1);
        args[2 + 2 * i] = methodClosureOf(self->vtable()->methodEnv(kScripts[i].dispatchId), self->toAtom());
    }
    callDispatchedMethod(self->vtable(), platformlib::MovieClipDispatch::addFrameScript,
        int32_t(2 * std::size(kScripts)), args);
}

Atom trainingMC_frame1(MovieClipObject* self, MethodEnv*)
{
    callByDispatchId(self->toplevel(), self, platformlib::MovieClipDispatch::stop);
    return kUndefinedAtom;
}

Atom trainingMC_frame16(MovieClipObject* self, MethodEnv*)
{
    return trainingframes::setDrag(self, trainingframes::kOven);
}

Atom trainingMC_frame18(MovieClipObject* self, MethodEnv*)
{
    return trainingframes::setDrag(self, trainingframes::kPlate);
}

Atom trainingMC_frame23(MovieClipObject* self, MethodEnv*)
{
    return trainingframes::setDrag(self, trainingframes::kDarid);
}

Atom trainingMC_frame33(MovieClipObject* self, MethodEnv*)
{
    return trainingframes::setDrag(self, trainingframes::kServe);
}

} // namespace tvmplus
