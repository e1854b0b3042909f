// legacy/objects/bitmap/LegacyBitmapNatives.h
//
// The legacy native classes built on the bitmap filters' records and the
// bitmap data cores, which lie above the player: the filter classes
// (1101 to 1103, 1107 to 1112), BitmapData (1100), and the movie-clip
// methods (900) and drawing natives (901), whose attached bitmaps and
// bitmap fills take legacy BitmapData. Their rows of the
// native dispatcher table are hooked; installLegacyBitmapNatives registers
// them, with the displacement map's reader of legacy BitmapData objects,
// at start-up.
//
// A legacy filter object (kinds 28 to 36) carries its record as native
// data, released with the object; a legacy BitmapData (kind 27) carries a
// counted core.
#pragma once

#include "legacy/objects/LegacyNativeCall.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>

class BitmapDataCore;
class LegacyScriptObject;
class SBitmapFilter;
class SObject;
class ScriptThread;

void installLegacyBitmapNatives();

void dropShadowFilterNative(LegacyNativeCall& call);
void blurFilterNative(LegacyNativeCall& call);
void glowFilterNative(LegacyNativeCall& call);
void bevelFilterNative(LegacyNativeCall& call);
// Method 0 makes a GradientGlowFilter (kind 32), 1000 a GradientBevelFilter
// (33); the other ids serve both.
void gradientFilterNative(LegacyNativeCall& call);
void convolutionFilterNative(LegacyNativeCall& call);
void colorMatrixFilterNative(LegacyNativeCall& call);
void displacementMapFilterNative(LegacyNativeCall& call);
// Method 1: a copy of any legacy filter object.
void filterCloneNative(LegacyNativeCall& call);
void bitmapDataNative(LegacyNativeCall& call);
// Movie-clip drawing (901): fills, gradients, bitmap fills, line styles,
// segments and the scale-9 grid of the clip this designates.
void drawingNative(LegacyNativeCall& call);
// Movie-clip methods (900): depths, attached and duplicated clips,
// coordinates, hit tests, bounds, the timeline, dragging, masks, attached
// bitmaps and the node's render settings.
void movieClipNative(LegacyNativeCall& call);
// A new clip below parent: from the library symbol of argument 0 (name,
// depth and init object in arguments 1 to 3) or, without fromSymbol, the
// movie's empty clip (name and depth in arguments 0 and 1). The old
// occupant of the depth is removed; the new clip's handle becomes the
// result (not for code of version 5 or older). Null when refused.
SObject* placeLegacyClip(LegacyNativeCall& call, bool fromSymbol, ScriptThread* parent);
// The bounds of this clip (strokes left out with strokeFlag 1) in the space
// of the clip argument 0 names (default: its own) as a new Object of
// "xMin", "xMax", "yMin", "yMax" in pixels; false when nothing was made.
bool getLegacyClipBounds(LegacyNativeCall& call, int strokeFlag);
// The "x" and "y" of argument 0 (both numbers) from this clip's space to
// the stage's, or back with toLocal; false when nothing changed.
bool convertLegacyPoint(LegacyNativeCall& call, bool toLocal);

// The record of a legacy filter object, or null.
SBitmapFilter* legacyFilterRecord(ScriptAtom value);
void releaseNativeFilter(LegacyScriptObject* object, void* data);
void releaseLegacyBitmapData(LegacyScriptObject* object, void* data);

// The call's result becomes a new legacy BitmapData (from the global
// "vexa"."display"."BitmapData") holding its own reference on bitmap;
// undefined when the class or its prototype is missing.
void wrapLegacyBitmapData(LegacyNativeCall& call, BitmapDataCore* bitmap);
// The core of a legacy BitmapData object, or of the bitmap attached to the
// node of a referenced clip, its pending changes committed when commit is
// set; null for any other value.
BitmapDataCore* nativeBitmapOfValue(CorePlayer* player, ScriptAtom value, bool commit = true);
// Arguments 0 to 2 as source bitmap, source rectangle and destination
// point (a missing or bad point reads (0, 0)): 0, or -2 without a bitmap,
// -3 for one without pixels, -4 when argument 1 is no rectangle.
int32_t readBitmapRectPointArguments(
    LegacyNativeCall& call, BitmapDataCore** bitmap, SRECT* rect, SPOINT* point);
