// render/software/drawing/GraphicsBodies.cpp: the script half of Graphics:
// the circle and ellipse as rounded rectangles, and graphics data objects
// replayed as drawing calls and read back from the node's drawing.
#include "player/display/natives/GraphicsObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/Graphics.h"
#include "gen/platform/GraphicsBitmapFill.h"
#include "gen/platform/GraphicsGradientFill.h"
#include "gen/platform/GraphicsPath.h"
#include "gen/platform/GraphicsShaderFill.h"
#include "gen/platform/GraphicsSolidFill.h"
#include "gen/platform/GraphicsStroke.h"
#include "gen/platform/GraphicsTrianglePath.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>

namespace tvmplus {

using platformlib::GraphicsBitmapFillSlotsAccess;
using platformlib::GraphicsGradientFillSlotsAccess;
using platformlib::GraphicsPathSlotsAccess;
using platformlib::GraphicsShaderFillSlotsAccess;
using platformlib::GraphicsSolidFillSlotsAccess;
using platformlib::GraphicsStrokeSlotsAccess;
using platformlib::GraphicsTrianglePathSlotsAccess;

namespace {

// Replays graphics data objects as calls on a Graphics object, and collects a node's drawing back
// into such objects. An item is sorted first by interface into path, fill or stroke, then by
// concrete class, whose slots are read and passed to the matching drawing call. This test guards
// those steps: slots are read only after it has confirmed the class, and it is false for null, so
// a null item matches nothing.
bool isA(MethodEnv* env, ScriptObject* object, int32_t cls)
{
    auto* top = static_cast<PlayerToplevel*>(env->toplevel());
    return object && top->platformClass(cls)->isInstance(object->toAtom());
}

} // namespace

void Graphics_construct(GraphicsObject* self, MethodEnv* env)
{
    callSuperConstructor(env, objectToAtom(self), 0, nullptr);
}

// The corner ellipse is as large as the rectangle, so the four corners meet and no straight side
// is left. Centre (50, 40) with radius 10 gives a 20 by 20 rectangle at (40, 30) with 20 by 20
// corners.
void Graphics_drawCircle(GraphicsObject* self, double p_x, double p_y, double p_radius, MethodEnv*)
{
    self->drawRoundRect(
        p_x - p_radius, p_y - p_radius, 2 * p_radius, 2 * p_radius, 2 * p_radius, 2 * p_radius);
}

// Here the position is the top left corner of the bounding box, not the centre as for a circle. A
// 30 by 10 ellipse is a 30 by 10 rectangle with corners of that same size.
void Graphics_drawEllipse(
    GraphicsObject* self, double p_x, double p_y, double p_width, double p_height, MethodEnv*)
{
    self->drawRoundRect(p_x, p_y, p_width, p_height, p_width, p_height);
}

// Null and a GraphicsEndFill both end the current fill. An object of a class not listed here makes
// no call, so the fill in force stays.
void Graphics_beginFillObject(GraphicsObject* self, ScriptObject* p_fill, MethodEnv* env)
{
    namespace cls = platformlib::classes;
    if (!p_fill || isA(env, p_fill, cls::GraphicsEndFill)) {
        self->endFill();
    } else if (isA(env, p_fill, cls::GraphicsSolidFill)) {
        GraphicsSolidFillSlotsAccess<> fill(p_fill);
        self->beginFill(fill.color(), fill.alpha());
    } else if (isA(env, p_fill, cls::GraphicsGradientFill)) {
        GraphicsGradientFillSlotsAccess<> fill(p_fill);
        self->beginGradientFill(fill.type_(), fill.colors(), fill.alphas(), fill.ratios(), fill.matrix(),
            fill.spreadMethod_(), fill.interpolationMethod_(), fill.focalPointRatio());
    } else if (isA(env, p_fill, cls::GraphicsBitmapFill)) {
        GraphicsBitmapFillSlotsAccess<> fill(p_fill);
        self->beginBitmapFill(fill.bitmapData(), fill.matrix(), fill.repeat(), fill.smooth());
    } else if (isA(env, p_fill, cls::GraphicsShaderFill)) {
        GraphicsShaderFillSlotsAccess<> fill(p_fill);
        self->beginShaderFill(fill.shader(), fill.matrix());
    }
}

// Works in two steps: the line's shape comes from the stroke, its paint from the fill object
// inside the stroke. A fill of a class not listed below makes no call, and the line style stays as
// it was.
void Graphics_beginStrokeObject(GraphicsObject* self, ScriptObject* p_stroke, MethodEnv* env)
{
    namespace cls = platformlib::classes;
    ScriptObject* fillObject = nullptr;
    // A null stroke fails this test too, so it ends the line in the same way as a stroke without
    // fill.
    if (isA(env, p_stroke, cls::GraphicsStroke))
        fillObject = GraphicsStrokeSlotsAccess<>(p_stroke).fill();
    if (!fillObject) {
        // No stroke, or one without fill: the line style ends.
        self->lineStyle(NAN, 0, 1, false, self->core()->newStringLatin1("normal"), nullptr, nullptr, 3);
        return;
    }
    GraphicsStrokeSlotsAccess<> stroke(p_stroke);
    // Passes on everything the stroke itself holds, and leaves colour and alpha to the kind of
    // fill.
    auto style = [&](uint32_t color, double alpha) {
        self->lineStyle(stroke.thickness(), color, alpha, stroke.pixelHinting(), stroke.scaleMode_(),
            stroke.caps_(), stroke.joints_(), stroke.miterLimit());
    };
    if (isA(env, fillObject, cls::GraphicsSolidFill)) {
        GraphicsSolidFillSlotsAccess<> fill(fillObject);
        style(fill.color(), fill.alpha());
    } else if (isA(env, fillObject, cls::GraphicsGradientFill)) {
        GraphicsGradientFillSlotsAccess<> fill(fillObject);
        // A gradient, bitmap or shader only repaints a line that lineStyle has already set up, so
        // this call must come first. Its opaque black is replaced by the next call.
        style(0, 1);
        self->lineGradientStyle(fill.type_(), fill.colors(), fill.alphas(), fill.ratios(), fill.matrix(),
            fill.spreadMethod_(), fill.interpolationMethod_(), fill.focalPointRatio());
    } else if (isA(env, fillObject, cls::GraphicsBitmapFill)) {
        GraphicsBitmapFillSlotsAccess<> fill(fillObject);
        style(0, 1);
        self->lineBitmapStyle(fill.bitmapData(), fill.matrix(), fill.repeat(), fill.smooth());
    } else if (isA(env, fillObject, cls::GraphicsShaderFill)) {
        GraphicsShaderFillSlotsAccess<> fill(fillObject);
        style(0, 1);
        self->lineShaderStyle(fill.shader(), fill.matrix());
    }
}

// Null or an object of another class draws nothing. The vectors go on as they are, null ones
// included; checking them is left to the drawing calls.
void Graphics_drawPathObject(GraphicsObject* self, ScriptObject* p_path, MethodEnv* env)
{
    namespace cls = platformlib::classes;
    if (isA(env, p_path, cls::GraphicsPath)) {
        GraphicsPathSlotsAccess<> path(p_path);
        self->drawPath(path.commands(), path.data(), path.winding_());
    } else if (isA(env, p_path, cls::GraphicsTrianglePath)) {
        GraphicsTrianglePathSlotsAccess<> path(p_path);
        self->drawTriangles(path.vertices(), path.indices(), path.uvtData(), path.culling_());
    }
}

// Items are replayed in vector order, and that order matters: a fill or stroke applies to the
// paths that come after it. For fill, path, end fill, the path is drawn between beginFill and
// endFill.
void Graphics_drawGraphicsData(GraphicsObject* self, ScriptObject* p_graphicsData, MethodEnv* env)
{
    namespace cls = platformlib::classes;
    if (!p_graphicsData)
        return;
    // The cast is unchecked and relies on the caller to pass a vector of objects.
    auto* items = static_cast<ObjectVectorObject*>(p_graphicsData);
    // The length is read each time: a drawing call cannot change the
    // vector, but an out-of-range read must stay impossible all the same.
    for (uint32_t i = 0; i < items->getLength(); ++i) {
        const Atom value = items->getUintProperty(i);
        // Null or non-object elements become a null pointer, which fails the three tests below and
        // is skipped.
        ScriptObject* item = atomIsObject(value) ? atomPointer<ScriptObject>(value) : nullptr;
        // The first interface that matches decides, so an item is replayed once at most.
        if (isA(env, item, cls::IGraphicsPath))
            Graphics_drawPathObject(self, item, env);
        else if (isA(env, item, cls::IGraphicsFill))
            Graphics_beginFillObject(self, item, env);
        else if (isA(env, item, cls::IGraphicsStroke))
            Graphics_beginStrokeObject(self, item, env);
    }
}

// Makes a new vector typed to IGraphicsData on each call and lets the native side append to it.
// Script can change the result without touching a vector from an earlier call.
ScriptObject* Graphics_readGraphicsData(GraphicsObject* self, bool p_recurse, MethodEnv* env)
{
    auto* top = static_cast<PlayerToplevel*>(env->toplevel());
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(builtinlib::classes::Vector));
    ScriptObject* result
        = vectors->newTypedVector(top->platformClass(platformlib::classes::IGraphicsData), 0);
    self->nativeGetGraphicsData(result, p_recurse);
    return result;
}

} // namespace tvmplus
