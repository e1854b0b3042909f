// player/display/natives/GraphicsObject.h
//
// GraphicsObject: the native half of vexa.display.Graphics, with its one
// field, the owner link. The class is declared here, beside the Shape and
// Sprite that make it and set the link; its natives are defined above the
// display classes, in render/software/drawing/GraphicsObject.cpp, where the
// drawing natives (GraphicsNatives.h) they convert for live. Only the
// generated platform library, linked above both, calls them.
//
// Invariant: m_owner is null (a Graphics made by script: it has no node,
// and every command is ignored without error) or the Shape or Sprite whose
// graphics getter made this object and keeps it.
#pragma once

#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

class CorePlayer;
class SObject;

namespace graphics {
struct GraphicsFillData;
} // namespace graphics

namespace tvmplus {

class ArrayObject;
class BitmapDataObject;
class DisplayObjectObject;
class GraphicsObject;
class ShaderObject;
class String;

class GraphicsClass final : public ClassClosure {
public:
    using InstanceType = GraphicsObject;
    explicit GraphicsClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class GraphicsObject final : public ScriptObject {
public:
    GraphicsObject(VTable* vtable, ScriptObject* delegate)
        : ScriptObject(vtable, delegate)
    {
    }
    bool gcTrace(VHgc::GC* gc, size_t cursor) override
    {
        ScriptObject::gcTrace(gc, cursor);
        gc->traceObjectPointer(m_owner);
        return false;
    }

    DisplayObjectObject* owner() const { return m_owner; }
    // The Graphics of owner kept in slot, made through the platform class
    // on first use with its owner link set.
    static GraphicsObject* graphicsOf(DisplayObjectObject* owner, GraphicsObject*& slot);

    // --- Natives (declaration order) ----------------------------------------------
    void clear();
    void beginFill(uint32_t color, double alpha);
    void beginGradientFill(String* type, ArrayObject* colors, ArrayObject* alphas, ArrayObject* ratios,
        ScriptObject* matrix, String* spreadMethod, String* interpolationMethod, double focalPointRatio);
    void lineGradientStyle(String* type, ArrayObject* colors, ArrayObject* alphas, ArrayObject* ratios,
        ScriptObject* matrix, String* spreadMethod, String* interpolationMethod, double focalPointRatio);
    void beginBitmapFill(BitmapDataObject* bitmap, ScriptObject* matrix, bool repeat, bool smooth);
    void lineBitmapStyle(BitmapDataObject* bitmap, ScriptObject* matrix, bool repeat, bool smooth);
    // Shader fills have no program to run: they do nothing at all.
    void beginShaderFill(ShaderObject*, ScriptObject*) { }
    void lineShaderStyle(ShaderObject*, ScriptObject*) { }
    void lineStyle(double thickness, uint32_t color, double alpha, bool pixelHinting, String* scaleMode,
        String* caps, String* joints, double miterLimit);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double controlX, double controlY, double anchorX, double anchorY);
    void cubicCurveTo(double controlX1, double controlY1, double controlX2, double controlY2, double anchorX,
        double anchorY);
    void drawRect(double x, double y, double width, double height);
    void drawRoundRect(
        double x, double y, double width, double height, double ellipseWidth, double ellipseHeight);
    void drawRoundRectComplex(double x, double y, double width, double height, double topLeftRadius,
        double topRightRadius, double bottomLeftRadius, double bottomRightRadius);
    void endFill();
    void drawPath(ScriptObject* commands, ScriptObject* data, String* winding);
    void drawTriangles(ScriptObject* vertices, ScriptObject* indices, ScriptObject* uvtData, String* culling);
    void copyFrom(GraphicsObject* sourceGraphics);
    void nativeGetGraphicsData(ScriptObject* result, bool recurse);

private:
    SObject* drawingNode() const;
    // The script object of a fill read back (null when a bitmap fill's
    // pixels cannot be shown by a BitmapData).
    Atom newFillObject(const graphics::GraphicsFillData& fill);
    CorePlayer* player() const;
    void gradient(bool isLine, String* type, ArrayObject* colors, ArrayObject* alphas, ArrayObject* ratios,
        ScriptObject* matrix, String* spreadMethod, String* interpolationMethod, double focalPointRatio);
    void bitmap(bool isLine, BitmapDataObject* bitmap, ScriptObject* matrix, bool repeat, bool smooth);

    DisplayObjectObject* m_owner = nullptr;
};

} // namespace tvmplus
