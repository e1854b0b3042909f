// legacy/objects/LegacyGeometry.h
//
// Geometry between legacy values and the display side: the makers that
// hand rectangles, points, matrices and colour transforms back to script
// as instances of the script classes under "vexa"."geom" of the legacy
// global object, and the readers that take those shapes apart again.
// Readers never fail loudly: a value of the wrong shape answers false and
// leaves the output alone.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
class SObject;
struct LegacyNativeCall;

// Kinds of the native classes built on these records.
enum : uint8_t {
    kKindBitmapData = 27,
    kKindFirstFilter = 28,
    kKindLastFilter = 36,
    kKindColorTransform = 37,
    kKindTransform = 38,
};

// --- Makers: the call's result becomes a new instance of the class ----------------
// When the class is missing or no object, the result is left as it was.
void newLegacyRectangle(LegacyNativeCall& call, double x, double y, double width, double height);
void newLegacyPoint(LegacyNativeCall& call, double x, double y);
// a to d as reals (float form as is, fixed form / 65536), tx and ty in
// pixels.
void newLegacyMatrix(LegacyNativeCall& call, const MATRIX& matrix);
// A Transform bound to the clip value (its constructor's one argument).
void newLegacyTransform(LegacyNativeCall& call, ScriptAtom clip);
// Multipliers divided by 256.
void newLegacyColorTransform(LegacyNativeCall& call, const ColorTransform& transform);
// Constructs the class at the dotted path under the global object with
// count numbers into the call's result.
void constructLegacyGeometry(
    LegacyNativeCall& call, const char* const* path, const double* values, int count);
void pushLegacyNumber(CorePlayer* player, double number);
// A new legacy Array of count numbers.
ScriptAtom newLegacyNumberArray(CorePlayer* player, const float* floats, int32_t count);

// --- Readers ------------------------------------------------------------------------
// "x", "y", "width", "height" (each through the number conversion):
// x min = x, x max = x + width, truncated; false at the first missing one.
bool valueToRect(CorePlayer* player, ScriptAtom value, SRECT* out);
// "x" and "y" as integers.
bool readPoint(CorePlayer* player, ScriptAtom value, SPOINT* out);
// The eight numbers of a legacy ColorTransform (kind 37): red multiplier,
// red offset, green ..., alpha offset.
bool readColorTransform(CorePlayer* player, ScriptAtom value, double (&out)[8]);
// "a", "b", "c", "d", "tx", "ty" (translation pixels to twips) through the
// matrix's set-from-components in the player's form.
bool readMatrix(CorePlayer* player, ScriptAtom value, MATRIX* out);
// readMatrix, answering 1 or 0.
int readLegacyMatrixArgument(CorePlayer* player, ScriptAtom value, MATRIX* out);
// An object value becomes a new object holding only the listed members
// (null-terminated) it has, as numbers; other values stay.
void snapshotNumericMembers(CorePlayer* player, ScriptAtom& value, const char* const* names);
void snapshotRectArgument(CorePlayer* player, ScriptAtom& value);
void snapshotPointArgument(CorePlayer* player, ScriptAtom& value);
void snapshotMatrixArgument(CorePlayer* player, ScriptAtom& value);

// After a write to a node's matrix, colour transform or grid: the node is
// redrawn, and content above version 8 has taken over its transform.
void markNodeTransformChanged(SObject* node);

// A node's scale-9 grid from the call's one argument, a rectangle in
// pixels (twips on the node); an empty, unreadable or inverted one clears
// the grid. The result is whether the grid was taken (false without
// exactly one object argument).
void setNodeGridRect(SObject* node, LegacyNativeCall& call);

// Release functions: a block of the general allocator; a Transform's
// binding, which the collector traces and nothing frees.
void releasePlainNativeData(LegacyScriptObject* object, void* data);
void releaseTransformBinding(LegacyScriptObject* object, void* data);

// A double truncated toward zero into 32 bits; NaN gives 0, out-of-range
// values the nearest bound.
int32_t truncateToInt32Saturated(double value);

// The slot becomes a new legacy Array of the first count elements of the
// object it holds (count -1 or 0: all of them; never more than it has,
// nor more than 2^20), each object element
// converted to its number. Answers the count used; -1, leaving the slot,
// when it holds no object.
int32_t copyNumberArrayArgument(CorePlayer* player, ScriptAtom& slot, int32_t count);
