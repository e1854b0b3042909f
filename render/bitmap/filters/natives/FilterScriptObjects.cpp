// render/bitmap/filters/natives/FilterScriptObjects.cpp: native filter
// records handed back to script as new filter objects.
#include "gen/platform/ShaderFilter.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "render/bitmap/filters/natives/BitmapFilterObject.h"
#include "render/bitmap/filters/natives/FilterObjects.h"
#include "runtime/builtins/classes/DispatchCall.h"

#include <algorithm>
#include <iterator>

namespace tvmplus {

namespace {

// Turns a native filter record into a new script filter object. createScriptObject looks the
// record's kind up in kScriptClasses, constructs the class named there with no arguments, then has
// the row's copy function write the record's fields over the constructor's defaults. Values go
// straight from record to record, already converted, so nothing is clamped or rounded a second
// time; the one exception is a shader, which is assigned through its setter. Both sides are cast
// without a check, so a row's kind, class number and copy function have to agree.
void copyShadow(const SDropShadowFilter& from, SDropShadowFilter& to)
{
    to.color = from.color;
    to.secondColor = from.secondColor;
    to.blurX = from.blurX;
    to.blurY = from.blurY;
    to.quality = from.quality;
    to.strength = from.strength;
    to.angle = from.angle;
    to.distance = from.distance;
    to.inner = from.inner;
    to.knockout = from.knockout;
    to.showObject = from.showObject;
    to.twoSided = from.twoSided;
    to.full = from.full;
}

// Object must be the C++ class behind the script class that was just constructed. A row of
// kScriptClasses that pairs a class number with the wrong Object would write one record's fields
// over another's layout.
template <class Object> typename Object::Record& recordOf(ScriptObject* object)
{
    return *static_cast<Object*>(object)->record();
}

// Drop shadow, glow and bevel share the shadow record; Object says which
// script class holds it.
template <class Object> void copyShadowRecord(const SBitmapFilter& from, ScriptObject* to)
{
    copyShadow(static_cast<const SDropShadowFilter&>(from), recordOf<Object>(to));
}

// Serves gradient glow and gradient bevel alike, as both hold an SGradientFilter. The finished
// ramp is copied with the stops it was built from, so the new object needs no rebuild.
void copyGradient(const SBitmapFilter& from, ScriptObject* to)
{
    const auto& source = static_cast<const SGradientFilter&>(from);
    SGradientFilter& target = recordOf<GradientFilterObject>(to);
    // A gradient record is also a shadow record, so this call fills the inherited part: blur,
    // angle, distance, strength and the flags that make up the type.
    copyShadow(source, target);
    target.gradientCount = source.gradientCount;
    // The arrays are copied at full length, entries past gradientCount included, so the target
    // keeps nothing of its constructor's stops.
    std::copy(std::begin(source.ratios), std::end(source.ratios), target.ratios);
    std::copy(std::begin(source.gradientColors), std::end(source.gradientColors), target.gradientColors);
    std::copy(std::begin(source.ramp), std::end(source.ramp), target.ramp);
}

void copyBlur(const SBitmapFilter& from, ScriptObject* to)
{
    const auto& source = static_cast<const SBlurFilter&>(from);
    SBlurFilter& target = recordOf<BlurFilterObject>(to);
    target.blurX = source.blurX;
    target.blurY = source.blurY;
    target.quality = source.quality;
}

void copyColorMatrix(const SBitmapFilter& from, ScriptObject* to)
{
    const auto& source = static_cast<const SColorMatrixFilter&>(from);
    SColorMatrixFilter& target = recordOf<ColorMatrixFilterObject>(to);
    std::copy(std::begin(source.matrix), std::end(source.matrix), target.matrix);
    // The flag travels with fixedMatrix below. Copying one without the other would leave the flag
    // describing numbers that are not there.
    target.fixedReady = source.fixedReady;
    target.alphaOnly = source.alphaOnly;
    std::copy(std::begin(source.fixedMatrix), std::end(source.fixedMatrix), target.fixedMatrix);
}

void copyConvolution(const SBitmapFilter& from, ScriptObject* to)
{
    const auto& source = static_cast<const SConvolutionFilter&>(from);
    SConvolutionFilter& target = recordOf<ConvolutionFilterObject>(to);
    target.matrixX = source.matrixX;
    target.matrixY = source.matrixY;
    target.matrix = source.matrix;
    target.divisor = source.divisor;
    target.bias = source.bias;
    target.preserveAlpha = source.preserveAlpha;
    target.clamp = source.clamp;
    target.color = source.color;
}

// The map is shared; what is derived from it is measured again.
void copyDisplacementMap(const SBitmapFilter& from, ScriptObject* to)
{
    const auto& source = static_cast<const SDisplacementMapFilter&>(from);
    SDisplacementMapFilter& target = recordOf<DisplacementMapFilterObject>(to);
    target.mapBitmap = source.mapBitmap;
    target.mapPointX = source.mapPointX;
    target.mapPointY = source.mapPointY;
    target.componentX = source.componentX;
    target.componentY = source.componentY;
    target.scaleX = source.scaleX;
    target.scaleY = source.scaleY;
    target.mode = source.mode;
    target.color = source.color;
    target.extremesReady = 0;
}

// A shader record reaches a list only bound to a program, which nothing
// makes yet; its shader is the script object it was prepared with.
void copyShader(const SBitmapFilter& from, ScriptObject* to)
{
    const auto& source = static_cast<const SShaderFilter&>(from);
    SShaderFilter& target = recordOf<ShaderFilterObject>(to);
    target.leftExtension = source.leftExtension;
    target.rightExtension = source.rightExtension;
    target.topExtension = source.topExtension;
    target.bottomExtension = source.bottomExtension;
    // The shader setter raises 2007 for null, so a record without a shader skips the call and the
    // object keeps the null shader it was constructed with.
    if (source.shader) {
        auto* shader = static_cast<ShaderObject*>(const_cast<void*>(source.shader));
        // Unlike the extensions above, this runs the class's own setter through its dispatch id,
        // so an error raised there leaves through createScriptObject.
        callByDispatchId(to->toplevel(), to, platformlib::ShaderFilterDispatch::shader_set, shader->toAtom());
    }
}

struct ScriptFilterClass {
    int32_t kind;
    int32_t classNumber;
    void (*copy)(const SBitmapFilter& from, ScriptObject* to);
};

// Found by kind, so the order of rows does not matter, but a kind may appear once only: the first
// match wins. A new filter kind needs a row here, or createScriptObject answers null for it.
constexpr ScriptFilterClass kScriptClasses[] = {
    { kDropShadowFilter, platformlib::classes::DropShadowFilter, copyShadowRecord<DropShadowFilterObject> },
    { kBlurFilter, platformlib::classes::BlurFilter, copyBlur },
    { kGlowFilter, platformlib::classes::GlowFilter, copyShadowRecord<GlowFilterObject> },
    { kBevelFilter, platformlib::classes::BevelFilter, copyShadowRecord<BevelFilterObject> },
    { kGradientGlowFilter, platformlib::classes::GradientGlowFilter, copyGradient },
    { kConvolutionFilter, platformlib::classes::ConvolutionFilter, copyConvolution },
    { kColorMatrixFilter, platformlib::classes::ColorMatrixFilter, copyColorMatrix },
    { kGradientBevelFilter, platformlib::classes::GradientBevelFilter, copyGradient },
    { kDisplacementMapFilter, platformlib::classes::DisplacementMapFilter, copyDisplacementMap },
    { kShaderFilter, platformlib::classes::ShaderFilter, copyShader },
};

} // namespace

ScriptObject* createScriptObject(PlayerToplevel* toplevel, const SBitmapFilter& record)
{
    const int32_t kind = record.filterType();
    for (const ScriptFilterClass& c : kScriptClasses) {
        if (c.kind != kind)
            continue;
        ClassClosure* type = toplevel->platformClass(c.classNumber);
        // The closure itself stands in the receiver's place, argv[0], and is not counted, hence
        // the 0 passed to construct.
        Atom argv[1] = { type->toAtom() };
        ScriptObject* object = atomPointer<ScriptObject>(type->construct(0, argv));
        // Copying has to follow construction. A drop shadow's constructor stores distance 4, for
        // example, and a record with distance 9 must replace it.
        c.copy(record, object);
        return object;
    }
    // Reached when no row has the record's kind; callers have to expect null.
    return nullptr;
}

} // namespace tvmplus
