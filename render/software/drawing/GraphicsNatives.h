// render/software/drawing/GraphicsNatives.h
//
// The drawing natives of Graphics: they check and convert script arguments
// and append to the node's drawing buffer (player/display/VectorDrawing.h).
// Coordinates arrive in pixels and are stored in twips, rounded to nearest
// (ties to even); a NaN coordinate counts as 0. An error is reported back
// before anything is appended, for the script binding to raise; a failed
// call leaves the drawing as it was (drawPath and drawTriangles still make
// the node's empty drawing first).
//
// Script values cross as plain C++ values: strings as null-terminated
// texts (null for the script's null), arrays and vectors as pointers to
// vectors (null for null).
//
// A node of null stands for a Graphics that no Shape or Sprite handed out:
// it has nothing to draw into, and every command is ignored without error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CorePlayer;
class SBitmapCore;
class SObject;

namespace graphics {

// The errors the natives raise.
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kNotAcceptedValue = 2008;
constexpr int32_t kInvalidBitmapData = 2015;

// An error to raise: 0 for none, else its number (2004, 2007, 2008, 2015)
// and the parameter it names (2007, 2008).
struct GraphicsError {
    int32_t id = 0;
    const char* parameter = nullptr;
    bool failed() const { return id != 0; }
};

// A script Matrix's six Numbers.
struct ScriptMatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// Pixels to twips: times 20, nearest (ties to even), NaN 0, clamped.
int32_t toTwips(double pixels);

void clear(SObject* node);
void beginFill(SObject* node, uint32_t color, double alpha);
// isLine: lineGradientStyle.
GraphicsError gradientStyle(SObject* node, CorePlayer* player, bool isLine, const char* type,
    const std::vector<double>* colors, const std::vector<double>* alphas, const std::vector<double>* ratios,
    const ScriptMatrix* matrix, const char* spreadMethod, const char* interpolationMethod,
    double focalPointRatio);
// bitmap null is error 2007, one without pixels 2015.
GraphicsError bitmapStyle(
    SObject* node, bool isLine, SBitmapCore* bitmap, const ScriptMatrix* matrix, bool repeat, bool smooth);
void lineStyle(SObject* node, double thickness, uint32_t color, double alpha, bool pixelHinting,
    const char* scaleMode, const char* caps, const char* joints, double miterLimit);
void moveTo(SObject* node, double x, double y);
void lineTo(SObject* node, double x, double y);
void curveTo(SObject* node, double controlX, double controlY, double anchorX, double anchorY);
void cubicCurveTo(SObject* node, double controlX1, double controlY1, double controlX2, double controlY2,
    double anchorX, double anchorY);
void endFill(SObject* node);
// drawRect, drawRoundRect (a NaN ellipseHeight takes ellipseWidth) and
// drawRoundRectComplex: NaN x and y count as 0, any other NaN is error 2004.
GraphicsError drawRect(SObject* node, double x, double y, double width, double height);
GraphicsError drawRoundRect(SObject* node, double x, double y, double width, double height,
    double ellipseWidth, double ellipseHeight);
GraphicsError drawRoundRectComplex(SObject* node, double x, double y, double width, double height,
    double topLeftRadius, double topRightRadius, double bottomLeftRadius, double bottomRightRadius);
// The script half's shapes, as the rounded rectangles they are.
GraphicsError drawCircle(SObject* node, double x, double y, double radius);
GraphicsError drawEllipse(SObject* node, double x, double y, double width, double height);
GraphicsError drawPath(SObject* node, const std::vector<int32_t>* commands, const std::vector<double>* data,
    const char* winding);
GraphicsError drawTriangles(SObject* node, const std::vector<double>* vertices,
    const std::vector<int32_t>* indices, const std::vector<double>* uvtData, const char* culling);
// The node's drawing becomes a copy of source's (none when source is null
// or has none).
void copyFrom(SObject* node, SObject* source);

// A fill as readGraphicsData describes it.
struct GraphicsFillData {
    enum Kind : uint8_t { kSolid, kGradient, kBitmap };
    Kind kind = kSolid;
    // Solid: non-premultiplied 0xRRGGBB and alpha 0..1.
    uint32_t color = 0;
    double alpha = 1;
    // Gradient: "linear" or "radial", "pad", "reflect" or "repeat", "rgb"
    // or "linearRGB"; per stop 0xAARRGGBB, alpha 0..1 and ratio.
    const char* type = "linear";
    const char* spreadMethod = "pad";
    const char* interpolationMethod = "rgb";
    double focalPointRatio = 0;
    std::vector<uint32_t> colors;
    std::vector<double> alphas;
    std::vector<int32_t> ratios;
    // Gradient and bitmap: the fill's matrix in pixels (a, b, c, d, tx, ty).
    double matrix[6] = { 1, 0, 0, 1, 0, 0 };
    // Bitmap: the pixels the fill draws.
    SBitmapCore* bitmap = nullptr;
};

// One element of what readGraphicsData yields, in order.
struct GraphicsDataItem {
    enum Kind : uint8_t { kFill, kPath, kStroke, kEndFill };
    Kind kind = kFill;
    // A fill, or the fill of a stroke that carries one (hasFill).
    GraphicsFillData fill;
    // Stroke: thickness in pixels (0 for a default stroke that ends one)
    // and whether it carries the fill.
    double thickness = 0;
    bool hasFill = false;
    // Path: "evenOdd" or "nonZero", commands 1 move, 2 line, 3 curve, data
    // in pixels.
    std::string winding;
    std::vector<int32_t> commands;
    std::vector<double> data;
};

// The node's drawn graphics as data (and its children's when recurse).
std::vector<GraphicsDataItem> readGraphicsData(SObject* node, CorePlayer* player, bool recurse);

} // namespace graphics
