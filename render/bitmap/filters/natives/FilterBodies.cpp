// render/bitmap/filters/natives/FilterBodies.cpp: the compiled members of
// the filter classes. Constructors and clone() only go through the
// properties (by dispatch, as script code does), so an argument takes the
// setter's conversion and a subclass's override runs; clone() reads each
// property of the constructor's signature, in the signature's order, and
// constructs the same class with them.
#include "gen/platform/BevelFilter.h"
#include "gen/platform/BitmapFilter.h"
#include "gen/platform/BlurFilter.h"
#include "gen/platform/ColorMatrixFilter.h"
#include "gen/platform/ConvolutionFilter.h"
#include "gen/platform/DisplacementMapFilter.h"
#include "gen/platform/DropShadowFilter.h"
#include "gen/platform/GlowFilter.h"
#include "gen/platform/GradientBevelFilter.h"
#include "gen/platform/GradientGlowFilter.h"
#include "gen/platform/ShaderFilter.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace tvmplus {

namespace {

using Assignment = std::pair<uint32_t, Atom>;

// The BitmapFilter constructor, then each setter with its value in order.
void construct(BodyScope& s, ScriptObject* self, std::initializer_list<Assignment> assignments)
{
    // The base constructor runs before any setter, so setters meet an object whose base part is
    // set up. An empty list makes this call the whole effect, which the constructors with optional
    // objects rely on.
    callSuperConstructor(s.env(), self->toAtom(), 0, nullptr);
    // Setters run one by one in list order. An overriding setter can therefore run while the
    // properties later in the list still hold their initial values, and if one raises, those after
    // it are not assigned.
    for (const Assignment& a : assignments)
        callByDispatchId(s.toplevel(), self, a.first, a.second);
}

// new type(getter values...) with the getters read in order.
BitmapFilterObject* cloneThrough(
    BodyScope& s, ScriptObject* self, ClassClosure* type, std::initializer_list<uint32_t> getters)
{
    // Slot 0 holds the class itself as the receiver and the arguments follow it. For BlurFilter's
    // three getters argv has four entries.
    std::vector<Atom> argv { type->toAtom() };
    // Position is the only link between a getter and a constructor parameter: the first getter's
    // value becomes the first argument. A new constructor parameter needs its getter at the same
    // place in the clone list.
    for (uint32_t getter : getters)
        argv.push_back(callByDispatchId(s.toplevel(), self, getter));
    // The count leaves out the receiver: three getters give a count of 3 with four atoms in argv.
    // Construction goes through the class, so the new object's own constructor and setters convert
    // the values again.
    const Atom made = type->construct(int32_t(getters.size()), argv.data());
    // The cast is unchecked and holds because each caller passes one of the filter classes. The
    // class is the caller's fixed choice, not that of self, so a script subclass that does not
    // override clone() gets back an object of the built-in class.
    return static_cast<BitmapFilterObject*>(atomPointer<ScriptObject>(made));
}

} // namespace

// --- BitmapFilter -----------------------------------------------------------------------------

void BitmapFilter_construct(BitmapFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// The base class has no properties to copy, so its clone is null. Callers must expect that, while
// the clones below construct a real object.
BitmapFilterObject* BitmapFilter_clone(BitmapFilterObject*, MethodEnv* env)
{
    BodyScope s(env);
    return nullptr;
}

// --- DropShadowFilter -------------------------------------------------------------------------

void DropShadowFilter_construct(DropShadowFilterObject* self, double p_distance, double p_angle,
    uint32_t p_color, double p_alpha, double p_blurX, double p_blurY, double p_strength, int32_t p_quality,
    bool p_inner, bool p_knockout, bool p_hideObject, MethodEnv* env)
{
    // The scope is opened before anything else and lives to the end of the body, so the atoms and
    // the dispatched calls below are all made within it.
    BodyScope s(env);
    using D = platformlib::DropShadowFilterDispatch;
    // The atoms in the list are made before construct is entered, thus before the base constructor
    // runs. Quality is assigned before strength although the signature has them the other way
    // round; the assignment order does not have to follow the signature, because each value is
    // paired with its setter's id.
    construct(s, self,
        { { D::distance_set, s.atom(p_distance) }, { D::angle_set, s.atom(p_angle) },
            { D::color_set, s.atom(p_color) }, { D::alpha_set, s.atom(p_alpha) },
            { D::blurX_set, s.atom(p_blurX) }, { D::blurY_set, s.atom(p_blurY) },
            { D::quality_set, s.atom(p_quality) }, { D::strength_set, s.atom(p_strength) },
            { D::inner_set, s.atom(p_inner) }, { D::knockout_set, s.atom(p_knockout) },
            { D::hideObject_set, s.atom(p_hideObject) } });
}

// Reads go through the getters by dispatch, so a subclass that overrides one decides what the
// clone receives.
BitmapFilterObject* DropShadowFilter_clone(DropShadowFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::DropShadowFilterDispatch;
    // Here the signature's order is binding, unlike in the constructor's list: counting from 0,
    // strength is argument 6 and quality argument 7. Swapping the two would still compile and
    // would silently exchange the values.
    return cloneThrough(s, self, platformlib::DropShadowFilter_class(s.toplevel()),
        { D::distance_get, D::angle_get, D::color_get, D::alpha_get, D::blurX_get, D::blurY_get,
            D::strength_get, D::quality_get, D::inner_get, D::knockout_get, D::hideObject_get });
}

// --- GlowFilter -------------------------------------------------------------------------------

void GlowFilter_construct(GlowFilterObject* self, uint32_t p_color, double p_alpha, double p_blurX,
    double p_blurY, double p_strength, int32_t p_quality, bool p_inner, bool p_knockout, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::GlowFilterDispatch;
    // The same scheme as the drop shadow without distance, angle and hideObject. Each value is
    // paired with its setter's id, so a reordered list changes only when a setter runs, not which
    // value it gets.
    construct(s, self,
        { { D::color_set, s.atom(p_color) }, { D::alpha_set, s.atom(p_alpha) },
            { D::blurX_set, s.atom(p_blurX) }, { D::blurY_set, s.atom(p_blurY) },
            { D::quality_set, s.atom(p_quality) }, { D::strength_set, s.atom(p_strength) },
            { D::inner_set, s.atom(p_inner) }, { D::knockout_set, s.atom(p_knockout) } });
}

BitmapFilterObject* GlowFilter_clone(GlowFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::GlowFilterDispatch;
    // Eight getters for eight parameters; strength is argument 4 and quality argument 5, the
    // reverse of the order in which the constructor assigns them.
    return cloneThrough(s, self, platformlib::GlowFilter_class(s.toplevel()),
        { D::color_get, D::alpha_get, D::blurX_get, D::blurY_get, D::strength_get, D::quality_get,
            D::inner_get, D::knockout_get });
}

// --- BevelFilter ------------------------------------------------------------------------------

void BevelFilter_construct(BevelFilterObject* self, double p_distance, double p_angle,
    uint32_t p_highlightColor, double p_highlightAlpha, uint32_t p_shadowColor, double p_shadowAlpha,
    double p_blurX, double p_blurY, double p_strength, int32_t p_quality, String* p_type, bool p_knockout,
    MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::BevelFilterDispatch;
    // Highlight and shadow each bring a color and an alpha, assigned through separate setters. The
    // type travels as a string, and accepting or refusing its value is left to type_set.
    construct(s, self,
        { { D::distance_set, s.atom(p_distance) }, { D::angle_set, s.atom(p_angle) },
            { D::highlightColor_set, s.atom(p_highlightColor) },
            { D::highlightAlpha_set, s.atom(p_highlightAlpha) },
            { D::shadowColor_set, s.atom(p_shadowColor) }, { D::shadowAlpha_set, s.atom(p_shadowAlpha) },
            { D::blurX_set, s.atom(p_blurX) }, { D::blurY_set, s.atom(p_blurY) },
            { D::quality_set, s.atom(p_quality) }, { D::strength_set, s.atom(p_strength) },
            { D::type_set, s.atom(p_type) }, { D::knockout_set, s.atom(p_knockout) } });
}

BitmapFilterObject* BevelFilter_clone(BevelFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::BevelFilterDispatch;
    // Twelve getters in signature order. The color and alpha pairs stay interleaved: arguments 2
    // and 3 are the highlight's, 4 and 5 the shadow's.
    return cloneThrough(s, self, platformlib::BevelFilter_class(s.toplevel()),
        { D::distance_get, D::angle_get, D::highlightColor_get, D::highlightAlpha_get, D::shadowColor_get,
            D::shadowAlpha_get, D::blurX_get, D::blurY_get, D::strength_get, D::quality_get, D::type_get,
            D::knockout_get });
}

// --- GradientBevelFilter and GradientGlowFilter -------------------------------------------------

namespace {

// The stops are assigned only when given: colors fixes their number,
// alphas fills that many, ratios can only shorten them.
template <class D>
void constructGradient(BodyScope& s, ScriptObject* self, double distance, double angle, ArrayObject* colors,
    ArrayObject* alphas, ArrayObject* ratios, double blurX, double blurY, double strength, int32_t quality,
    String* type, bool knockout)
{
    // Only the two leading properties go through construct, because the arrays after them may be
    // null and a fixed list cannot leave an entry out.
    construct(s, self, { { D::distance_set, s.atom(distance) }, { D::angle_set, s.atom(angle) } });
    Toplevel* toplevel = s.toplevel();
    // The three tests are independent: alphas given without colors still reach their setter. A
    // null array makes no call at all, so the stops stay as the object had them, instead of the
    // setter being handed null.
    if (colors)
        callByDispatchId(toplevel, self, D::colors_set, colors->toAtom());
    if (alphas)
        callByDispatchId(toplevel, self, D::alphas_set, alphas->toAtom());
    if (ratios)
        callByDispatchId(toplevel, self, D::ratios_set, ratios->toAtom());
    // These atoms are made only after the array setters have returned, whereas the distance and
    // angle atoms were made before the base constructor ran.
    const Assignment rest[] = { { D::blurX_set, s.atom(blurX) }, { D::blurY_set, s.atom(blurY) },
        { D::quality_set, s.atom(quality) }, { D::strength_set, s.atom(strength) },
        { D::type_set, s.atom(type) }, { D::knockout_set, s.atom(knockout) } };
    // A loop of its own instead of a second call to construct, which would run the base
    // constructor again on the same object.
    for (const Assignment& a : rest)
        callByDispatchId(toplevel, self, a.first, a.second);
}

// One list serves both gradient classes. D supplies the dispatch ids and type the class to build,
// and the two must belong to the same filter, since ids are looked up on self.
template <class D> BitmapFilterObject* cloneGradient(BodyScope& s, ScriptObject* self, ClassClosure* type)
{
    // Colors, alphas and ratios are read as three separate arrays and passed as arguments 2 to 4.
    // The new object's constructor then assigns them in that same order, which keeps the stop
    // count right.
    return cloneThrough(s, self, type,
        { D::distance_get, D::angle_get, D::colors_get, D::alphas_get, D::ratios_get, D::blurX_get,
            D::blurY_get, D::strength_get, D::quality_get, D::type_get, D::knockout_get });
}

} // namespace

void GradientBevelFilter_construct(GradientBevelFilterObject* self, double p_distance, double p_angle,
    ArrayObject* p_colors, ArrayObject* p_alphas, ArrayObject* p_ratios, double p_blurX, double p_blurY,
    double p_strength, int32_t p_quality, String* p_type, bool p_knockout, MethodEnv* env)
{
    BodyScope s(env);
    // The dispatch table is the only thing that sets this constructor apart from the gradient
    // glow's; a change to the assignment order belongs in the template, where it reaches both.
    constructGradient<platformlib::GradientBevelFilterDispatch>(s, self, p_distance, p_angle, p_colors,
        p_alphas, p_ratios, p_blurX, p_blurY, p_strength, p_quality, p_type, p_knockout);
}

BitmapFilterObject* GradientBevelFilter_clone(GradientBevelFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The dispatch table and the class must be changed together; nothing in cloneGradient compares
    // them.
    return cloneGradient<platformlib::GradientBevelFilterDispatch>(
        s, self, platformlib::GradientBevelFilter_class(s.toplevel()));
}

void GradientGlowFilter_construct(GradientGlowFilterObject* self, double p_distance, double p_angle,
    ArrayObject* p_colors, ArrayObject* p_alphas, ArrayObject* p_ratios, double p_blurX, double p_blurY,
    double p_strength, int32_t p_quality, String* p_type, bool p_knockout, MethodEnv* env)
{
    BodyScope s(env);
    // The arrays are passed on as they came, null included; the template decides which setters to
    // call.
    constructGradient<platformlib::GradientGlowFilterDispatch>(s, self, p_distance, p_angle, p_colors,
        p_alphas, p_ratios, p_blurX, p_blurY, p_strength, p_quality, p_type, p_knockout);
}

BitmapFilterObject* GradientGlowFilter_clone(GradientGlowFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // Both gradient constructors take the same eleven parameters in the same order, which is what
    // lets them share the getter list.
    return cloneGradient<platformlib::GradientGlowFilterDispatch>(
        s, self, platformlib::GradientGlowFilter_class(s.toplevel()));
}

// --- BlurFilter -------------------------------------------------------------------------------

void BlurFilter_construct(
    BlurFilterObject* self, double p_blurX, double p_blurY, int32_t p_quality, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::BlurFilterDispatch;
    // All three values are plain numbers that always exist, so no setter has to be left out and
    // construct does the whole job.
    construct(s, self,
        { { D::blurX_set, s.atom(p_blurX) }, { D::blurY_set, s.atom(p_blurY) },
            { D::quality_set, s.atom(p_quality) } });
}

BitmapFilterObject* BlurFilter_clone(BlurFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::BlurFilterDispatch;
    // The blur's assignment order and signature order agree: blurX, blurY, quality.
    return cloneThrough(
        s, self, platformlib::BlurFilter_class(s.toplevel()), { D::blurX_get, D::blurY_get, D::quality_get });
}

// --- ColorMatrixFilter ------------------------------------------------------------------------

void ColorMatrixFilter_construct(ColorMatrixFilterObject* self, ArrayObject* p_matrix, MethodEnv* env)
{
    BodyScope s(env);
    // The empty list runs the base constructor alone; the matrix is assigned separately because it
    // may be null.
    construct(s, self, {});
    // Without a matrix the record keeps its identity.
    if (p_matrix)
        callByDispatchId(
            s.toplevel(), self, platformlib::ColorMatrixFilterDispatch::matrix_set, p_matrix->toAtom());
}

BitmapFilterObject* ColorMatrixFilter_clone(ColorMatrixFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // The braces make a list of one getter, so argv holds the class and the matrix, with a count
    // of 1.
    return cloneThrough(s, self, platformlib::ColorMatrixFilter_class(s.toplevel()),
        { platformlib::ColorMatrixFilterDispatch::matrix_get });
}

// --- ConvolutionFilter ------------------------------------------------------------------------

void ConvolutionFilter_construct(ConvolutionFilterObject* self, double p_matrixX, double p_matrixY,
    ArrayObject* p_matrix, double p_divisor, double p_bias, bool p_preserveAlpha, bool p_clamp,
    uint32_t p_color, double p_alpha, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::ConvolutionFilterDispatch;
    // Both dimensions are assigned before the matrix, so matrix_set runs on an object that already
    // has its columns and rows. Keep that order when adding properties.
    construct(s, self, { { D::matrixX_set, s.atom(p_matrixX) }, { D::matrixY_set, s.atom(p_matrixY) } });
    Toplevel* toplevel = s.toplevel();
    if (p_matrix)
        callByDispatchId(toplevel, self, D::matrix_set, p_matrix->toAtom());
    // The divisor follows the matrix, so the value passed by the caller is the last one assigned,
    // whatever matrix_set may do to it.
    const Assignment rest[] = { { D::divisor_set, s.atom(p_divisor) }, { D::bias_set, s.atom(p_bias) },
        { D::preserveAlpha_set, s.atom(p_preserveAlpha) }, { D::clamp_set, s.atom(p_clamp) },
        { D::color_set, s.atom(p_color) }, { D::alpha_set, s.atom(p_alpha) } };
    for (const Assignment& a : rest)
        callByDispatchId(toplevel, self, a.first, a.second);
}

BitmapFilterObject* ConvolutionFilter_clone(ConvolutionFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::ConvolutionFilterDispatch;
    // Nine getters in signature order. The new constructor again assigns both dimensions ahead of
    // the matrix, so the array meets the same sizes as in the original.
    return cloneThrough(s, self, platformlib::ConvolutionFilter_class(s.toplevel()),
        { D::matrixX_get, D::matrixY_get, D::matrix_get, D::divisor_get, D::bias_get, D::preserveAlpha_get,
            D::clamp_get, D::color_get, D::alpha_get });
}

// --- DisplacementMapFilter --------------------------------------------------------------------

void DisplacementMapFilter_construct(DisplacementMapFilterObject* self, BitmapDataObject* p_mapBitmap,
    ScriptObject* p_mapPoint, uint32_t p_componentX, uint32_t p_componentY, double p_scaleX, double p_scaleY,
    String* p_mode, uint32_t p_color, double p_alpha, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::DisplacementMapFilterDispatch;
    // The base constructor must run even when both objects below are null, so it is called on its
    // own first.
    construct(s, self, {});
    Toplevel* toplevel = s.toplevel();
    // A null map or point skips its setter and leaves the property as it was after the base
    // constructor. The two tests do not depend on each other.
    if (p_mapBitmap)
        callByDispatchId(toplevel, self, D::mapBitmap_set, p_mapBitmap->toAtom());
    if (p_mapPoint)
        callByDispatchId(toplevel, self, D::mapPoint_set, p_mapPoint->toAtom());
    // These seven have a value in every call, so they are assigned unconditionally, after the map
    // and its point.
    const Assignment rest[] = { { D::componentX_set, s.atom(p_componentX) },
        { D::componentY_set, s.atom(p_componentY) }, { D::scaleX_set, s.atom(p_scaleX) },
        { D::scaleY_set, s.atom(p_scaleY) }, { D::mode_set, s.atom(p_mode) },
        { D::color_set, s.atom(p_color) }, { D::alpha_set, s.atom(p_alpha) } };
    for (const Assignment& a : rest)
        callByDispatchId(toplevel, self, a.first, a.second);
}

BitmapFilterObject* DisplacementMapFilter_clone(DisplacementMapFilterObject* self, MethodEnv* env)
{
    BodyScope s(env);
    using D = platformlib::DisplacementMapFilterDispatch;
    // The first two getters may answer null; the new constructor's own tests then skip those
    // setters, so a filter without a map can be cloned too.
    return cloneThrough(s, self, platformlib::DisplacementMapFilter_class(s.toplevel()),
        { D::mapBitmap_get, D::mapPoint_get, D::componentX_get, D::componentY_get, D::scaleX_get,
            D::scaleY_get, D::mode_get, D::color_get, D::alpha_get });
}

// --- ShaderFilter -----------------------------------------------------------------------------

void ShaderFilter_construct(ShaderFilterObject* self, ShaderObject* p_shader, MethodEnv* env)
{
    BodyScope s(env);
    construct(s, self, {});
    // Without a shader the filter is still constructed, just with no shader assigned.
    if (p_shader)
        callByDispatchId(
            s.toplevel(), self, platformlib::ShaderFilterDispatch::shader_set, p_shader->toAtom());
}

namespace {

// Each extension is one edge of the _extendBy rectangle: read it, move
// that edge through the rectangle's own accessor, write it back, so the
// other three stay and a negative edge is refused by _extendBy.
enum class Edge { kLeft, kTop, kRight, kBottom };
// Indexed by Edge, so the names must keep the enum's order: Edge::kRight is 2 and picks "right". A
// new or moved enumerator needs the same change here.
constexpr const char* kEdgeNames[] = { "left", "top", "right", "bottom" };

int32_t getExtension(ShaderFilterObject* self, Edge edge, MethodEnv* env)
{
    BodyScope s(env);
    const Atom r = callByDispatchId(s.toplevel(), self, platformlib::ShaderFilterDispatch::get_extendBy_);
    // The edge is looked up by name on the returned object, so the rectangle computes it itself.
    // The result is an integer: a fractional edge set through the rectangle loses its fraction
    // here.
    return s.core()->atomToInt32(s.get(r, kEdgeNames[int(edge)]));
}

void setExtension(ShaderFilterObject* self, Edge edge, int32_t value, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    const Atom r = callByDispatchId(toplevel, self, platformlib::ShaderFilterDispatch::get_extendBy_);
    // Every int32_t is exact as a double. With left 0 and right 10, setting left to 4 leaves right
    // at 10 and shrinks the width to 6; assigning x instead would shift the whole rectangle.
    s.set(r, kEdgeNames[int(edge)], double(value));
    // The line above changed only the rectangle it was given. The filter takes the new edge
    // through this setter, which gets all four edges at once, so leaving the call out would also
    // leave out its check.
    callByDispatchId(toplevel, self, platformlib::ShaderFilterDispatch::set_extendBy_, r);
}

} // namespace

// The eight accessors from here on pass env straight through and open no scope themselves; the
// helper does that.
int32_t ShaderFilter_get_leftExtension(ShaderFilterObject* self, MethodEnv* env)
{
    return getExtension(self, Edge::kLeft, env);
}

void ShaderFilter_set_leftExtension(ShaderFilterObject* self, int32_t p_v, MethodEnv* env)
{
    setExtension(self, Edge::kLeft, p_v, env);
}

int32_t ShaderFilter_get_topExtension(ShaderFilterObject* self, MethodEnv* env)
{
    return getExtension(self, Edge::kTop, env);
}

void ShaderFilter_set_topExtension(ShaderFilterObject* self, int32_t p_v, MethodEnv* env)
{
    setExtension(self, Edge::kTop, p_v, env);
}

int32_t ShaderFilter_get_rightExtension(ShaderFilterObject* self, MethodEnv* env)
{
    // This is the edge's coordinate, not the width: a rectangle with left 4 and width 6 answers
    // 10.
    return getExtension(self, Edge::kRight, env);
}

void ShaderFilter_set_rightExtension(ShaderFilterObject* self, int32_t p_v, MethodEnv* env)
{
    setExtension(self, Edge::kRight, p_v, env);
}

int32_t ShaderFilter_get_bottomExtension(ShaderFilterObject* self, MethodEnv* env)
{
    return getExtension(self, Edge::kBottom, env);
}

// Moves the bottom edge only, so the height changes while top stays: with top 2, a value of 9
// gives a height of 7.
void ShaderFilter_set_bottomExtension(ShaderFilterObject* self, int32_t p_v, MethodEnv* env)
{
    setExtension(self, Edge::kBottom, p_v, env);
}

} // namespace tvmplus
