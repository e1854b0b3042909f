// render/software/drawing/GraphicsObject.cpp: the natives of Graphics.
// Each turns script values into the plain values of the drawing natives
// and raises what they report; the words a native compares are handed on
// as the accepted literal, "" for any other word, or null for null.
#include "player/display/natives/GraphicsObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/platform/GraphicsBitmapFill.h"
#include "gen/platform/GraphicsEndFill.h"
#include "gen/platform/GraphicsGradientFill.h"
#include "gen/platform/GraphicsPath.h"
#include "gen/platform/GraphicsSolidFill.h"
#include "gen/platform/GraphicsStroke.h"
#include "gen/platform/Matrix.h"
#include "player/core/vm/BitmapDataHooks.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "render/software/drawing/BitmapSource.h"
#include "render/software/drawing/GraphicsNatives.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace tvmplus {

namespace {

// Every word some drawing native tells apart.
constexpr std::initializer_list<const char*> kWords = { "linear", "radial", "pad", "reflect", "repeat",
    "linearRGB", "rgb", "normal", "vertical", "horizontal", "none", "round", "square", "bevel", "miter",
    "evenOdd", "nonZero", "positive", "negative" };

// A new instance of the platform class numbered cls, made with args.
Atom newPlatformObject(PlayerToplevel* top, int32_t cls, std::vector<Atom> args)
{
    args.insert(args.begin(), kNullObjectAtom);
    return top->platformClass(cls)->construct(int32_t(args.size() - 1), args.data());
}

const char* wordOf(String* value)
{
    if (!value)
        return nullptr;
    for (const char* word : kWords)
        if (value->equalsLatin1(word))
            return word;
    return "";
}

std::optional<std::vector<double>> numbersOf(TvmCore* core, ArrayObject* array)
{
    if (!array)
        return std::nullopt;
    std::vector<double> out(array->getLength());
    for (uint32_t i = 0; i < out.size(); ++i)
        out[i] = core->atomToNumber(array->getUintProperty(i));
    return out;
}

// A script vector's elements (the binding checked its type), none for null.
template <typename Vector, typename Element>
std::optional<std::vector<Element>> elementsOf(ScriptObject* vector)
{
    if (!vector)
        return std::nullopt;
    auto* v = static_cast<Vector*>(vector);
    std::vector<Element> out(v->getLength());
    for (uint32_t i = 0; i < out.size(); ++i)
        out[i] = v->element(i);
    return out;
}

std::optional<std::vector<double>> numbersOf(ScriptObject* vector)
{
    return elementsOf<DoubleVectorObject, double>(vector);
}

std::optional<std::vector<int32_t>> intsOf(ScriptObject* vector)
{
    return elementsOf<IntVectorObject, int32_t>(vector);
}

std::optional<graphics::ScriptMatrix> matrixOf(ScriptObject* matrix)
{
    if (!matrix)
        return std::nullopt;
    platformlib::MatrixSlotsAccess<> m(matrix);
    return graphics::ScriptMatrix { m.a(), m.b(), m.c(), m.d(), m.tx(), m.ty() };
}

ScriptObject* newVectorOf(PlayerToplevel* toplevel, uint32_t elementClass, uint32_t length)
{
    auto* vectors = static_cast<VectorClass*>(toplevel->getBuiltinClass(builtinlib::classes::Vector));
    return vectors->newTypedVector(toplevel->getBuiltinClass(elementClass), length);
}

template <typename T> const T* pointerTo(const std::optional<T>& value)
{
    return value ? &*value : nullptr;
}

} // namespace

SObject* GraphicsObject::drawingNode() const
{
    return m_owner ? m_owner->node() : nullptr;
}

CorePlayer* GraphicsObject::player() const
{
    PlayerTvmCore* vm = m_owner ? static_cast<PlayerToplevel*>(toplevel())->playerCore() : nullptr;
    return vm ? vm->player() : nullptr;
}

namespace {

// Raises the error a drawing native reported, if any.
void raise(Toplevel* toplevel, const graphics::GraphicsError& error)
{
    switch (error.id) {
    case 0:
        return;
    case graphics::kNullParameter:
        toplevel->throwNullParameterError(error.parameter);
    case graphics::kNotAcceptedValue:
        toplevel->throwArgumentErrorName(error.id, error.parameter);
    default:
        toplevel->throwArgumentError(error.id);
    }
}

} // namespace

void GraphicsObject::clear()
{
    graphics::clear(drawingNode());
}

void GraphicsObject::beginFill(uint32_t color, double alpha)
{
    graphics::beginFill(drawingNode(), color, alpha);
}

void GraphicsObject::gradient(bool isLine, String* type, ArrayObject* colors, ArrayObject* alphas,
    ArrayObject* ratios, ScriptObject* matrix, String* spreadMethod, String* interpolationMethod,
    double focalPointRatio)
{
    const auto colorValues = numbersOf(core(), colors);
    const auto alphaValues = numbersOf(core(), alphas);
    const auto ratioValues = numbersOf(core(), ratios);
    const auto m = matrixOf(matrix);
    raise(toplevel(),
        graphics::gradientStyle(drawingNode(), player(), isLine, wordOf(type), pointerTo(colorValues),
            pointerTo(alphaValues), pointerTo(ratioValues), pointerTo(m), wordOf(spreadMethod),
            wordOf(interpolationMethod), focalPointRatio));
}

void GraphicsObject::beginGradientFill(String* type, ArrayObject* colors, ArrayObject* alphas,
    ArrayObject* ratios, ScriptObject* matrix, String* spreadMethod, String* interpolationMethod,
    double focalPointRatio)
{
    gradient(false, type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod, focalPointRatio);
}

void GraphicsObject::lineGradientStyle(String* type, ArrayObject* colors, ArrayObject* alphas,
    ArrayObject* ratios, ScriptObject* matrix, String* spreadMethod, String* interpolationMethod,
    double focalPointRatio)
{
    gradient(true, type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod, focalPointRatio);
}

void GraphicsObject::bitmap(
    bool isLine, BitmapDataObject* bitmap, ScriptObject* matrix, bool repeat, bool smooth)
{
    const auto m = matrixOf(matrix);
    raise(toplevel(), graphics::bitmapStyleOf(drawingNode(), isLine, bitmap, pointerTo(m), repeat, smooth));
}

void GraphicsObject::beginBitmapFill(
    BitmapDataObject* bitmapData, ScriptObject* matrix, bool repeat, bool smooth)
{
    bitmap(false, bitmapData, matrix, repeat, smooth);
}

void GraphicsObject::lineBitmapStyle(
    BitmapDataObject* bitmapData, ScriptObject* matrix, bool repeat, bool smooth)
{
    bitmap(true, bitmapData, matrix, repeat, smooth);
}

void GraphicsObject::lineStyle(double thickness, uint32_t color, double alpha, bool pixelHinting,
    String* scaleMode, String* caps, String* joints, double miterLimit)
{
    graphics::lineStyle(drawingNode(), thickness, color, alpha, pixelHinting, wordOf(scaleMode), wordOf(caps),
        wordOf(joints), miterLimit);
}

void GraphicsObject::moveTo(double x, double y)
{
    graphics::moveTo(drawingNode(), x, y);
}

void GraphicsObject::lineTo(double x, double y)
{
    graphics::lineTo(drawingNode(), x, y);
}

void GraphicsObject::curveTo(double controlX, double controlY, double anchorX, double anchorY)
{
    graphics::curveTo(drawingNode(), controlX, controlY, anchorX, anchorY);
}

void GraphicsObject::cubicCurveTo(
    double controlX1, double controlY1, double controlX2, double controlY2, double anchorX, double anchorY)
{
    graphics::cubicCurveTo(drawingNode(), controlX1, controlY1, controlX2, controlY2, anchorX, anchorY);
}

void GraphicsObject::drawRect(double x, double y, double width, double height)
{
    raise(toplevel(), graphics::drawRect(drawingNode(), x, y, width, height));
}

void GraphicsObject::drawRoundRect(
    double x, double y, double width, double height, double ellipseWidth, double ellipseHeight)
{
    raise(
        toplevel(), graphics::drawRoundRect(drawingNode(), x, y, width, height, ellipseWidth, ellipseHeight));
}

void GraphicsObject::drawRoundRectComplex(double x, double y, double width, double height,
    double topLeftRadius, double topRightRadius, double bottomLeftRadius, double bottomRightRadius)
{
    raise(toplevel(),
        graphics::drawRoundRectComplex(drawingNode(), x, y, width, height, topLeftRadius, topRightRadius,
            bottomLeftRadius, bottomRightRadius));
}

void GraphicsObject::endFill()
{
    graphics::endFill(drawingNode());
}

void GraphicsObject::drawPath(ScriptObject* commands, ScriptObject* data, String* winding)
{
    const auto codes = intsOf(commands);
    const auto numbers = numbersOf(data);
    raise(
        toplevel(), graphics::drawPath(drawingNode(), pointerTo(codes), pointerTo(numbers), wordOf(winding)));
}

void GraphicsObject::drawTriangles(
    ScriptObject* vertices, ScriptObject* indices, ScriptObject* uvtData, String* culling)
{
    const auto points = numbersOf(vertices);
    const auto order = intsOf(indices);
    const auto uvt = numbersOf(uvtData);
    raise(toplevel(),
        graphics::drawTriangles(
            drawingNode(), pointerTo(points), pointerTo(order), pointerTo(uvt), wordOf(culling)));
}

void GraphicsObject::copyFrom(GraphicsObject* sourceGraphics)
{
    // A source without owner has no drawing: the copy removes this node's.
    SObject* source = sourceGraphics ? sourceGraphics->drawingNode() : nullptr;
    graphics::copyFrom(drawingNode(), source);
}

Atom GraphicsObject::newFillObject(const graphics::GraphicsFillData& fill)
{
    PlayerToplevel* top = static_cast<PlayerToplevel*>(toplevel());
    TvmCore* vm = core();
    auto matrix = [&]() {
        std::vector<Atom> args;
        for (double element : fill.matrix)
            args.push_back(vm->doubleToAtom(element));
        return newPlatformObject(top, platformlib::classes::Matrix, args);
    };
    switch (fill.kind) {
    case graphics::GraphicsFillData::kSolid:
        return newPlatformObject(top, platformlib::classes::GraphicsSolidFill,
            { vm->uintToAtom(fill.color), vm->doubleToAtom(fill.alpha) });
    case graphics::GraphicsFillData::kGradient: {
        ArrayObject* colors = arrayClassOf(top)->newArray();
        ArrayObject* alphas = arrayClassOf(top)->newArray();
        ArrayObject* ratios = arrayClassOf(top)->newArray();
        for (size_t i = 0; i < fill.colors.size(); ++i) {
            colors->push(vm->uintToAtom(fill.colors[i]));
            alphas->push(vm->doubleToAtom(fill.alphas[i]));
            ratios->push(intToAtom(fill.ratios[i]));
        }
        auto word = [&](const char* text) { return vm->newStringLatin1(text)->toAtom(); };
        return newPlatformObject(top, platformlib::classes::GraphicsGradientFill,
            { word(fill.type), colors->toAtom(), alphas->toAtom(), ratios->toAtom(), matrix(),
                word(fill.spreadMethod), word(fill.interpolationMethod),
                vm->doubleToAtom(fill.focalPointRatio) });
    }
    case graphics::GraphicsFillData::kBitmap: {
        const BitmapDataHooks* hooks = BitmapDataHooks::get();
        ScriptObject* pixels = hooks && hooks->newBitmapDataOver
            ? hooks->newBitmapDataOver(top, player(), fill.bitmap)
            : nullptr;
        if (!pixels)
            return kNullObjectAtom;
        // repeat and smooth keep their defaults.
        return newPlatformObject(
            top, platformlib::classes::GraphicsBitmapFill, { pixels->toAtom(), matrix() });
    }
    }
    return kNullObjectAtom;
}

void GraphicsObject::nativeGetGraphicsData(ScriptObject* result, bool recurse)
{
    if (!result)
        return;
    VHgc::TelemetrySpan span(gc()->telemetry(), ".tx.readGraphicsData");
    PlayerToplevel* top = static_cast<PlayerToplevel*>(toplevel());
    auto append = [&](Atom value) { result->setUintProperty(result->getLengthProperty(), value); };
    for (const graphics::GraphicsDataItem& item :
        graphics::readGraphicsData(drawingNode(), player(), recurse)) {
        switch (item.kind) {
        case graphics::GraphicsDataItem::kFill:
            if (const Atom fill = newFillObject(item.fill); atomIsObject(fill))
                append(fill);
            break;
        case graphics::GraphicsDataItem::kEndFill:
            append(newPlatformObject(top, platformlib::classes::GraphicsEndFill, {}));
            break;
        case graphics::GraphicsDataItem::kStroke: {
            const Atom stroke = newPlatformObject(top, platformlib::classes::GraphicsStroke, {});
            if (item.hasFill) {
                platformlib::GraphicsStrokeSlotsAccess<> access(atomPointer<ScriptObject>(stroke));
                access.setThickness(item.thickness);
                const Atom fill = newFillObject(item.fill);
                access.setFill(atomIsObject(fill) ? atomPointer<ScriptObject>(fill) : nullptr);
            }
            append(stroke);
            break;
        }
        case graphics::GraphicsDataItem::kPath: {
            const Atom winding = core()->newStringLatin1(item.winding.c_str())->toAtom();
            const Atom path = newPlatformObject(
                top, platformlib::classes::GraphicsPath, { kNullObjectAtom, kNullObjectAtom, winding });
            platformlib::GraphicsPathSlotsAccess<> access(atomPointer<ScriptObject>(path));
            auto* codes = static_cast<IntVectorObject*>(
                newVectorOf(top, builtinlib::classes::int_, uint32_t(item.commands.size())));
            auto* numbers = static_cast<DoubleVectorObject*>(
                newVectorOf(top, builtinlib::classes::Number, uint32_t(item.data.size())));
            for (size_t i = 0; i < item.commands.size(); ++i)
                codes->store(uint32_t(i), item.commands[i]);
            for (size_t i = 0; i < item.data.size(); ++i)
                numbers->store(uint32_t(i), item.data[i]);
            access.setCommands(codes);
            access.setData(numbers);
            append(path);
            break;
        }
        }
    }
}

} // namespace tvmplus
