// render/bitmap/bitmapdata/BitmapDataObject.h
//
// BitmapDataObject: the native half of vexa.display.BitmapData, a thin
// script object over a BitmapDataCore. Every native checks in one order:
// the receiver has a core (with pixels where the member needs them), its
// object arguments are not null, then their values; it then runs one core
// operation and marks the changed rectangle.
//
// Invariants:
//  1. The object holds exactly one reference on its core, from attachCore
//     until it is destroyed or another core replaces it; the core is then
//     script owned and its memory reported to the collector.
//  2. A disposed object keeps its empty core, so every member that needs
//     pixels raises 2015 and a second dispose does not.
#pragma once

#include "player/display/DisplayGeometry.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdint>

class BitmapDataCore;
struct BitmapReference;
struct SurfaceRect;

namespace tvmplus {

class ArrayObject;
class BitmapDataObject;
class BitmapFilterObject;
class ByteArrayObject;
class PlayerToplevel;
class UIntVectorObject;
class ObjectVectorObject;

class BitmapDataClass final : public ClassClosure {
public:
    using InstanceType = BitmapDataObject;
    explicit BitmapDataClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class BitmapDataObject : public EventDispatcherObject {
public:
    BitmapDataObject(VTable* vtable, ScriptObject* delegate);
    ~BitmapDataObject() override;
    uint64_t memorySize() const override;
    void visitOwnedBuffers(OwnedBufferVisitor& visitor) const override;

    // --- Natives (declaration order) ----------------------------------------------
    void ctor(int32_t width, int32_t height, bool transparent, uint32_t fillColor);
    BitmapDataObject* clone();
    int32_t getWidth();
    int32_t getHeight();
    bool getTransparent();
    uint32_t getPixel(int32_t x, int32_t y);
    uint32_t getPixel32(int32_t x, int32_t y);
    void setPixel(int32_t x, int32_t y, uint32_t color);
    void setPixel32(int32_t x, int32_t y, uint32_t color);
    void colorTransform(ScriptObject* rect, ScriptObject* colorTransform);
    Atom compare(BitmapDataObject* otherBitmapData);
    void copyChannel(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
        uint32_t sourceChannel, uint32_t destChannel);
    void dispose();
    ByteArrayObject* getPixels(ScriptObject* rect);
    void copyPixelsToByteArray(ScriptObject* rect, ByteArrayObject* data);
    ScriptObject* getVector(ScriptObject* rect);
    void merge(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
        uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier, uint32_t alphaMultiplier);
    void paletteMap(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
        ArrayObject* redArray, ArrayObject* greenArray, ArrayObject* blueArray, ArrayObject* alphaArray);
    void setPixels(ScriptObject* rect, ByteArrayObject* inputByteArray);
    void setVector(ScriptObject* rect, ScriptObject* imputVector);
    uint32_t threshold(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
        String* operationStr, uint32_t thresholdValue, uint32_t color, uint32_t mask, bool copySource);
    void lock();
    void unlock(ScriptObject* changeRect);
    ScriptObject* histogram(ScriptObject* hRect);
    void copyPixels(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
        BitmapDataObject* alphaBitmapData, ScriptObject* alphaPoint, bool mergeAlpha);
    // copyPixels, answering the rectangle it wrote (empty when none).
    SurfaceRect copyPixelsWritten(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
        ScriptObject* destPoint, BitmapDataObject* alphaBitmapData, ScriptObject* alphaPoint,
        bool mergeAlpha);
    void fillRect(ScriptObject* rect, uint32_t color);
    void floodFill(int32_t x, int32_t y, uint32_t color);
    void scroll(int32_t x, int32_t y);
    ScriptObject* getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor);
    int32_t pixelDissolve(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
        ScriptObject* destPoint, int32_t randomSeed, int32_t numPixels, uint32_t fillColor);
    bool hitTest(ScriptObject* firstPoint, uint32_t firstAlphaThreshold, Atom secondObject,
        ScriptObject* secondBitmapDataPoint, uint32_t secondAlphaThreshold);
    void noise(int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions, bool grayScale);
    void perlinNoise(double baseX, double baseY, uint32_t numOctaves, int32_t randomSeed, bool stitch,
        bool fractalNoise, uint32_t channelOptions, bool grayScale, ArrayObject* offsets);
    void draw(ScriptObject* source, ScriptObject* matrix, ScriptObject* colorTransform, String* blendMode,
        ScriptObject* clipRect, bool smoothing);
    void drawWithQuality(ScriptObject* source, ScriptObject* matrix, ScriptObject* colorTransform,
        String* blendMode, ScriptObject* clipRect, bool smoothing, String* quality);
    void applyFilter(BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
        BitmapFilterObject* filterObject);
    ScriptObject* generateFilterRect(ScriptObject* sourceRect, BitmapFilterObject* filterObject);
    ByteArrayObject* encode(ScriptObject* rect, Atom compressor, ByteArrayObject* byteArray);

    // --- For other subsystems -----------------------------------------------------
    // A new script BitmapData over core, holding one more reference of it.
    static BitmapDataObject* wrapCore(PlayerToplevel* toplevel, BitmapDataCore* core);
    // new BitmapData(width, height, transparent, fillColor), then its
    // copyPixels(sourceBitmapData, sourceRect, destPoint): the same pixels
    // and errors, but the fill leaves out what the copy overwrites.
    static BitmapDataObject* newWithCopy(PlayerToplevel* toplevel, int32_t width, int32_t height,
        bool transparent, uint32_t fillColor, BitmapDataObject* sourceBitmapData, ScriptObject* sourceRect,
        ScriptObject* destPoint);
    // The same with the rectangle's edges and the point as whole numbers, as
    // copyPixels converts its Rectangle and Point; no Rectangle or Point is
    // made. sourceBitmapData null raises as copyPixels does.
    static BitmapDataObject* newWithCopy(PlayerToplevel* toplevel, int32_t width, int32_t height,
        bool transparent, uint32_t fillColor, BitmapDataObject* sourceBitmapData, const SRECT& sourceRect,
        SPOINT destPoint);
    // A plain BitmapData over core, a new core holding one reference, which
    // the object takes: no 1 x 1 core is made first as the constructor's
    // arguments would.
    static BitmapDataObject* newOverNewCore(PlayerToplevel* toplevel, BitmapDataCore* core);
    // Replaces the object's core (dropping its reference of the old one).
    void attachCore(BitmapDataCore* core);
    BitmapDataCore* bitmapCore() const { return m_core; }
    // The telemetry stream's number of the object, taken when it was made
    // while the stream recorded; 0 otherwise.
    uint32_t telemetryId() const { return m_telemetryId; }
    // Whether the object has no pixels any more (disposed, or never had
    // them): what a bitmap fill refuses with 2015.
    bool isDisposed() const;
    // The core with pixels of its own, after a commit; 2015 without.
    BitmapDataCore* requireCore(bool commit);
    // A registered reference of the core for node (a bitmap fill); null
    // for a disposed object.
    BitmapReference* newBitmapReference(SObject* node);

private:
    PlayerToplevel* playerToplevel();
    // setPixel keeps the stored alpha, setPixel32 takes the colour's.
    void storeScriptPixel(int32_t x, int32_t y, uint32_t color, bool keepAlpha);
    // draw and drawWithQuality: quality null for draw.
    void drawSource(ScriptObject* source, ScriptObject* matrix, ScriptObject* colorTransform,
        String* blendMode, ScriptObject* clipRect, bool smoothing, String* quality, bool withQuality);
    // The next constructor run on this thread takes this core (newOverNewCore).
    static thread_local BitmapDataCore* t_adoptedCore;
    // Numbers the object and reports it with its size, once, while the
    // stream records; the constructor does, unless the object is made to
    // take another core at once (wrapCore, clone), which then does.
    void reportCreation();
    static thread_local bool t_creationReportedByMaker;

    BitmapDataCore* m_core = nullptr;
    uint32_t m_telemetryId = 0;
};

} // namespace tvmplus
