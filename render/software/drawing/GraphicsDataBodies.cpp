// render/software/drawing/GraphicsDataBodies.cpp: the bodies of the
// graphics data classes (GraphicsData.decl): constructors that store their
// arguments, the validating properties, and GraphicsPath's builders.
//
// Constructors store before they validate: a rejected word stays in the
// object the failed constructor was building (GraphicsPath alone checks its
// winding before storing it).
#include "runtime/vm/core/ScriptObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/GraphicsBitmapFill.h"
#include "gen/platform/GraphicsEndFill.h"
#include "gen/platform/GraphicsGradientFill.h"
#include "gen/platform/GraphicsPath.h"
#include "gen/platform/GraphicsPathCommand.h"
#include "gen/platform/GraphicsShaderFill.h"
#include "gen/platform/GraphicsSolidFill.h"
#include "gen/platform/GraphicsStroke.h"
#include "gen/platform/GraphicsTrianglePath.h"
#include "gen/platform/Matrix.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/exec/BodyScope.h"

#include <initializer_list>

namespace tvmplus {

using platformlib::GraphicsBitmapFillSlotsAccess;
using platformlib::GraphicsGradientFillSlotsAccess;
using platformlib::GraphicsPathCommandClassSlotsAccess;
using platformlib::GraphicsPathSlotsAccess;
using platformlib::GraphicsShaderFillSlotsAccess;
using platformlib::GraphicsSolidFillSlotsAccess;
using platformlib::GraphicsStrokeSlotsAccess;
using platformlib::GraphicsTrianglePathSlotsAccess;

namespace {

// Fills in and checks the script objects that describe fills, strokes and paths for later drawing.
// Constructors and setters share one word check that throws ArgumentError 2008 with the property's
// name, and the setters go through one template that checks before it stores. The path builders
// share a helper that keeps the command and data vectors in step. Numbers, matrices and vectors
// are stored without range checks here, so the drawing calls have to cope with them.
constexpr int32_t kNotAcceptedValue = 2008;

// The accepted words of each validating property.
constexpr std::initializer_list<const char*> kGradientTypes = { "linear", "radial" };
// Four words are accepted here, "none" among them, while a gradient's type has just two.
constexpr std::initializer_list<const char*> kSpreadMethods = { "none", "pad", "reflect", "repeat" };
constexpr std::initializer_list<const char*> kInterpolationMethods = { "linearRGB", "rgb" };
constexpr std::initializer_list<const char*> kWindings = { "evenOdd", "nonZero" };
constexpr std::initializer_list<const char*> kCullings = { "none", "positive", "negative" };
constexpr std::initializer_list<const char*> kScaleModes = { "normal", "none", "vertical", "horizontal" };
// There is no "none" here, unlike in the caps list: caps may be set to "none", joints may not.
constexpr std::initializer_list<const char*> kJoints = { "round", "bevel", "miter" };
constexpr std::initializer_list<const char*> kCaps = { "round", "none", "square" };

// ArgumentError 2008 naming property unless value is one of words. A null
// value is the text "null", which no property accepts.
void requireWord(
    MethodEnv* env, String* value, std::initializer_list<const char*> words, const char* property)
{
    for (const char* word : words)
        if (value && value->equalsLatin1(word))
            return;
    // Reached when no word matched. Callers carry on straight after the check, setWord with its
    // store, so this call must leave by throwing.
    env->toplevel()->throwArgumentErrorName(kNotAcceptedValue, property);
}

// Turns an untyped argument into a Matrix or a null pointer. Null and undefined are caught first,
// because atomPointer needs an atom that holds an object.
ScriptObject* asMatrix(BodyScope& s, Atom value)
{
    const Atom coerced = platformlib::Matrix_class(s.toplevel())->coerceAtom(value);
    return atomIsNullOrUndefined(coerced) ? nullptr : atomPointer<ScriptObject>(coerced);
}

// GraphicsPath's vectors, made empty when null.
ScriptObject* newVector(BodyScope& s, uint32_t vectorClass)
{
    // The single slot is the receiver's, which the argument count of 0 leaves out.
    Atom argv[1] = { kNullObjectAtom };
    return atomPointer<ScriptObject>(s.toplevel()->builtinClass(vectorClass)->construct(0, argv));
}

// Pushes code onto commands and values onto data, making either when null.
// NaN and infinities go in as they are; drawing the path deals with them.
void pushPath(ScriptObject* self, MethodEnv* env, int32_t code, std::initializer_list<double> values)
{
    BodyScope s(env);
    GraphicsPathSlotsAccess<> path(self);
    // Each vector is tested by itself, so a path built with data but no commands keeps its data
    // and gains a new command vector.
    if (!path.commands())
        path.setCommands(newVector(s, builtinlib::classes::Vector_int));
    if (!path.data())
        path.setData(newVector(s, builtinlib::classes::Vector_double));
    // One code goes onto commands, then its numbers onto data in argument order. Drawing takes as
    // many numbers as the code calls for, so a code pushed with the wrong count would shift
    // everything after it. lineTo(5, 7) adds one code and the numbers 5, 7.
    s.call(path.commands()->toAtom(), "push", { s.atom(code) });
    for (double v : values)
        s.call(path.data()->toAtom(), "push", { s.atom(v) });
}

// A validating setter: checks value, then stores it through store.
template <class Access>
void setWord(ScriptObject* self, String* value, MethodEnv* env, std::initializer_list<const char*> words,
    const char* property, void (Access::*store)(String*))
{
    // Entered before the check, so that an error is thrown with the method's frame in place.
    MethodFrameGuard frame(env);
    // Checking comes before storing: a setter given a refused word throws and the property keeps
    // its old value, unlike in most of the constructors.
    requireWord(env, value, words, property);
    (Access(self).*store)(value);
}

// Reads the codes from the static slots of the script class GraphicsPathCommand, so no second copy
// of their values has to be kept right here.
GraphicsPathCommandClassSlotsAccess<> commandCodes(MethodEnv* env)
{
    return GraphicsPathCommandClassSlotsAccess<>(platformlib::GraphicsPathCommand_class(env->toplevel()));
}

} // namespace

// --- GraphicsBitmapFill ------------------------------------------------------

void GraphicsBitmapFill_construct(ScriptObject* self, BitmapDataObject* p_bitmapData, ScriptObject* p_matrix,
    bool p_repeat, bool p_smooth, MethodEnv* env)
{
    // Nothing is checked. A null bitmap is stored as it is, and becomes an error only when the
    // fill is used for drawing.
    MethodFrameGuard frame(env);
    GraphicsBitmapFillSlotsAccess<> fields(self);
    fields.setBitmapData(p_bitmapData);
    fields.setMatrix(p_matrix);
    fields.setRepeat(p_repeat);
    fields.setSmooth(p_smooth);
}

// --- GraphicsEndFill ---------------------------------------------------------

void GraphicsEndFill_construct(ScriptObject*, MethodEnv* env)
{
    // The object has nothing to store: its class alone tells beginFillObject to end the fill.
    MethodFrameGuard frame(env);
}

// --- GraphicsGradientFill ----------------------------------------------------

void GraphicsGradientFill_construct(ScriptObject* self, String* p_type, ArrayObject* p_colors,
    ArrayObject* p_alphas, ArrayObject* p_ratios, Atom p_matrix, Atom p_spreadMethod,
    String* p_interpolationMethod, double p_focalPointRatio, MethodEnv* env)
{
    // A BodyScope rather than a plain frame, because two of the arguments arrive as untyped atoms
    // and need it for their conversion.
    BodyScope s(env);
    GraphicsGradientFillSlotsAccess<> fields(self);
    fields.setType_(p_type);
    fields.setColors(p_colors);
    fields.setAlphas(p_alphas);
    fields.setRatios(p_ratios);
    // This conversion can throw. By then type, colours, alphas and ratios are already stored,
    // while the later fields are not.
    fields.setMatrix(asMatrix(s, p_matrix));
    // Converted once and read back from the field for the check below, so a conversion that runs
    // script does not run twice.
    fields.setSpreadMethod_(s.to<String*>(p_spreadMethod));
    fields.setInterpolationMethod_(p_interpolationMethod);
    fields.setFocalPointRatio(p_focalPointRatio);
    // The first refused word decides the error. With the type "conic" and a bad spread method the
    // error names "type", and both words stay in the object.
    requireWord(env, fields.type_(), kGradientTypes, "type");
    requireWord(env, fields.spreadMethod_(), kSpreadMethods, "spreadMethod");
    requireWord(env, fields.interpolationMethod_(), kInterpolationMethods, "interpolationMethod");
}

// The member pointer does two jobs: it names the slot to write, and its type tells setWord which
// slot access to open on self.
void GraphicsGradientFill_set_type(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kGradientTypes, "type", &GraphicsGradientFillSlotsAccess<>::setType_);
}

// Takes a String, whereas the constructor takes this word as an untyped value and converts it
// first.
void GraphicsGradientFill_set_spreadMethod(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kSpreadMethods, "spreadMethod",
        &GraphicsGradientFillSlotsAccess<>::setSpreadMethod_);
}

// Uses the constructor's word list, so both accept the same words.
void GraphicsGradientFill_set_interpolationMethod(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kInterpolationMethods, "interpolationMethod",
        &GraphicsGradientFillSlotsAccess<>::setInterpolationMethod_);
}

// --- GraphicsSolidFill, GraphicsShaderFill -------------------------------------

void GraphicsSolidFill_construct(ScriptObject* self, uint32_t p_color, double p_alpha, MethodEnv* env)
{
    // Colour and alpha are kept as given: an alpha of 2.5 is stored as 2.5 and reads back as such.
    MethodFrameGuard frame(env);
    GraphicsSolidFillSlotsAccess<> fields(self);
    fields.setColor(p_color);
    fields.setAlpha(p_alpha);
}

// Neither argument is checked, so a null shader or matrix is stored and handed on when the fill
// begins.
void GraphicsShaderFill_construct(
    ScriptObject* self, ShaderObject* p_shader, ScriptObject* p_matrix, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    GraphicsShaderFillSlotsAccess<> fields(self);
    fields.setShader(p_shader);
    fields.setMatrix(p_matrix);
}

// --- GraphicsPath ------------------------------------------------------------

void GraphicsPath_construct(
    ScriptObject* self, ScriptObject* p_commands, ScriptObject* p_data, String* p_winding, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    GraphicsPathSlotsAccess<> fields(self);
    // The vectors are kept by reference, so script that still holds them can change the path. Null
    // is stored as null until a builder method first needs a vector.
    fields.setCommands(p_commands);
    fields.setData(p_data);
    // When this throws, the vectors above are already in the object but the winding slot has not
    // been written.
    requireWord(env, p_winding, kWindings, "winding");
    fields.setWinding_(p_winding);
}

// Like the constructor, checks before it stores, so a refused word never reaches the winding slot.
void GraphicsPath_set_winding(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kWindings, "winding", &GraphicsPathSlotsAccess<>::setWinding_);
}

// Adds one code and two numbers, and leaves what the path already holds untouched.
void GraphicsPath_moveTo(ScriptObject* self, double p_x, double p_y, MethodEnv* env)
{
    pushPath(self, env, commandCodes(env).MOVE_TO(), { p_x, p_y });
}

void GraphicsPath_lineTo(ScriptObject* self, double p_x, double p_y, MethodEnv* env)
{
    pushPath(self, env, commandCodes(env).LINE_TO(), { p_x, p_y });
}

// Four numbers, control point before anchor. The order is part of the format: swapped pairs would
// still draw, but as another curve.
void GraphicsPath_curveTo(ScriptObject* self, double p_controlX, double p_controlY, double p_anchorX,
    double p_anchorY, MethodEnv* env)
{
    pushPath(self, env, commandCodes(env).CURVE_TO(), { p_controlX, p_controlY, p_anchorX, p_anchorY });
}

// Six numbers: both control points in order, then the anchor.
void GraphicsPath_cubicCurveTo(ScriptObject* self, double p_controlX1, double p_controlY1, double p_controlX2,
    double p_controlY2, double p_anchorX, double p_anchorY, MethodEnv* env)
{
    pushPath(self, env, commandCodes(env).CUBIC_CURVE_TO(),
        { p_controlX1, p_controlY1, p_controlX2, p_controlY2, p_anchorX, p_anchorY });
}

// The wide forms take four numbers, the first two unused, so that every
// command of a path can be rewritten in place as a curve.
void GraphicsPath_wideMoveTo(ScriptObject* self, double p_x, double p_y, MethodEnv* env)
{
    // The zeros only hold places: wideMoveTo(3, 4) adds 0, 0, 3, 4. The point sits where a curve
    // has its anchor, and the zeros where it has its control point.
    pushPath(self, env, commandCodes(env).WIDE_MOVE_TO(), { 0, 0, p_x, p_y });
}

void GraphicsPath_wideLineTo(ScriptObject* self, double p_x, double p_y, MethodEnv* env)
{
    // The two zeros must be pushed as well, or drawing would take numbers of the next command for
    // this one.
    pushPath(self, env, commandCodes(env).WIDE_LINE_TO(), { 0, 0, p_x, p_y });
}

// --- GraphicsTrianglePath ------------------------------------------------------

void GraphicsTrianglePath_construct(ScriptObject* self, ScriptObject* p_vertices, ScriptObject* p_indices,
    ScriptObject* p_uvtData, String* p_culling, MethodEnv* env)
{
    MethodFrameGuard frame(env);
    GraphicsTrianglePathSlotsAccess<> fields(self);
    // The three vectors are stored without comparing their lengths, and null ones stay null, since
    // a triangle path has no builder methods to create them.
    fields.setVertices(p_vertices);
    fields.setIndices(p_indices);
    fields.setUvtData(p_uvtData);
    fields.setCulling_(p_culling);
    // Runs last, so after a refused word all four arguments are in the object.
    requireWord(env, p_culling, kCullings, "culling");
}

// A refused word leaves the earlier culling in place, whereas the constructor has stored its word
// by the time it checks.
void GraphicsTrianglePath_set_culling(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kCullings, "culling", &GraphicsTrianglePathSlotsAccess<>::setCulling_);
}

// --- GraphicsStroke ----------------------------------------------------------

void GraphicsStroke_construct(ScriptObject* self, double p_thickness, bool p_pixelHinting,
    String* p_scaleMode, String* p_caps, String* p_joints, double p_miterLimit, ScriptObject* p_fill,
    MethodEnv* env)
{
    MethodFrameGuard frame(env);
    GraphicsStrokeSlotsAccess<> fields(self);
    // Thickness and miter limit are stored without a range check; a NaN thickness is kept.
    fields.setThickness(p_thickness);
    fields.setPixelHinting(p_pixelHinting);
    fields.setCaps_(p_caps);
    fields.setJoints_(p_joints);
    fields.setMiterLimit(p_miterLimit);
    fields.setScaleMode_(p_scaleMode);
    // The fill's class is not checked here. Graphics_beginStrokeObject sorts it out when the
    // stroke is drawn, and takes a null fill as the end of the line style.
    fields.setFill(p_fill);
    // The checks run in the order scale mode, caps, joints, after everything is stored. If caps
    // and joints are both wrong, the error names "caps".
    requireWord(env, p_scaleMode, kScaleModes, "scaleMode");
    requireWord(env, p_caps, kCaps, "caps");
    requireWord(env, p_joints, kJoints, "joints");
}

// "square" is a cap but no joint, so the cap list must be the one passed here.
void GraphicsStroke_set_caps(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kCaps, "caps", &GraphicsStrokeSlotsAccess<>::setCaps_);
}

// "bevel" and "miter" are accepted here and refused for caps; "round" is good for both.
void GraphicsStroke_set_joints(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kJoints, "joints", &GraphicsStrokeSlotsAccess<>::setJoints_);
}

// Changes the stored word alone. A line already drawn from this stroke keeps its style, because
// the stroke is read when it is replayed.
void GraphicsStroke_set_scaleMode(ScriptObject* self, String* p_value, MethodEnv* env)
{
    setWord(self, p_value, env, kScaleModes, "scaleMode", &GraphicsStrokeSlotsAccess<>::setScaleMode_);
}

} // namespace tvmplus
