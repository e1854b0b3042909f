// render/software/raster/RColor.cpp
#include "render/software/raster/RColor.h"

#include "player/display/DisplayGeometry.h"
#include "render/software/raster/BitmapFill.h"
#include "render/software/raster/Compositing.h"
#include "render/software/raster/GlyphRunFill.h"
#include "render/software/raster/GradientFill.h"
#include "render/software/raster/RasterTables.h"
#include "render/software/raster/ScanlineRasterizer.h"
#include "render/software/raster/ShaderFill.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

void paintNothing(RColor*, int32_t, int32_t, bool)
{
}
void compositeNothing(RColor*, int32_t, int32_t, IPixel*)
{
}
void fetchNothing(RColor*, int32_t)
{
}

// Solid: the colour over the span, by the fill's compositing byte.
void solidComposite(RColor* fill, int32_t x0, int32_t x1, IPixel* span)
{
    compositeFillPixels(fill, &fill->colour, true, span, x1 - x0);
}

// Erase: clears the destination span, the intermediate span, the colour.
void erasePaint(RColor* fill, int32_t x0, int32_t x1, bool)
{
    ScanlineRasterizer* raster = fill->raster;
    uint8_t* row = raster ? raster->rowPixels() : nullptr;
    // Without a raster or row, or with a reversed or negative span, nothing is cleared.
    if (!row || x1 < x0 || x0 < 0)
        return;
    const uint32_t format = raster->pixelFormat();
    // Format 0 has two bytes per pixel, 1 and 2 have four. Any other format gives length 0, so the
    // memset touches nothing.
    const size_t bytes = format == 0 ? 2 : (format <= 2 ? 4 : 0);
    uint8_t* first = row + size_t(x0) * bytes;
    const size_t length = size_t(x1 - x0) * bytes;
    // A span that would end past the pixel limit is dropped whole, not shortened.
    if (raster->pixelLimit() && first + length > raster->pixelLimit())
        return;
    std::memset(first, 0, length);
}

void eraseComposite(RColor*, int32_t x0, int32_t x1, IPixel* span)
{
    std::fill(span, span + std::max(x1 - x0, 0), IPixel(0));
}

void eraseFetch(RColor* fill, int32_t)
{
    fill->colour = 0;
}

} // namespace

RColor::RColor(bool noClones)
{
    installDefaults();
    if (!noClones) {
        // One slot per raster worker, zeroed by the trailing (), since cloneForThread reads a null
        // slot as "not cloned yet".
        m_cloneSlots = rasterWorkerCount();
        threadClones = new RColor*[size_t(m_cloneSlots)]();
    }
}

RColor::~RColor()
{
    // The cache goes first, while the kind and its record are still there to tell how to free it.
    freeCache();
    freeKindData();
    delete[] threadClones;
}

void RColor::installDefaults()
{
    paintSpan = paintNothing;
    compositeSpan = compositeNothing;
    fetchPixel = fetchNothing;
}

void RColor::setType(uint8_t newKind)
{
    const bool hasRecord = newKind == kSolid || newKind == kGradient || newKind == kBitmap
        || newKind == kPerspectiveBitmap || newKind == kGlyphLcd || newKind == kGlyphGrey
        || newKind == kShader;
    // Setting the same kind again keeps the existing record and bounds. A kind that needs a record
    // but has none goes on, so that it gets one.
    if (newKind == kind && (!hasRecord || kindData))
        return;
    if (newKind == kErase && kind != kErase)
        savedKind = kind;
    // Must run before the kind changes, because the old kind decides which type the record is
    // deleted as.
    freeKindData();
    kind = newKind;
    if (newKind == kSolid)
        kindData = new SolidData();
    else if (newKind == kGradient)
        kindData = new GradientData();
    else if (newKind == kBitmap)
        kindData = new BitmapFillData();
    else if (newKind == kPerspectiveBitmap)
        kindData = new PerspectiveFillData();
    else if (newKind == kGlyphLcd || newKind == kGlyphGrey)
        kindData = new GlyphRunFill();
    else if (newKind == kShader)
        kindData = new ShaderFillData();
}

void RColor::freeKindData()
{
    if (kind == kSolid)
        delete solidData();
    else if (kind == kGradient) {
        freeGradientCache(this);
        delete gradientData();
    } else if (kind == kBitmap) {
        freeBitmapCache(this);
        delete bitmapData();
    } else if (kind == kPerspectiveBitmap) {
        freePerspectiveCache(this);
        delete perspectiveData();
    } else if (kind == kGlyphLcd || kind == kGlyphGrey) {
        delete glyphRun();
    } else if (kind == kShader) {
        delete shaderData();
    }
    kindData = nullptr;
    // The bounds belong to the record's lifetime: a change of kind drops them, and fillBounds
    // allocates them again on demand.
    delete[] bounds;
    bounds = nullptr;
}

void RColor::setSolid(const ColorTransform* cx, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    setType(kSolid);
    // The transform works on straight-alpha channels, so it comes before the premultiplication
    // below.
    if (cx && cx->flags != 0) {
        ColorChannels channels;
        channels.red = uint16_t(red);
        channels.green = uint16_t(green);
        channels.blue = uint16_t(blue);
        channels.alpha = uint16_t(alpha);
        cx->applyToColors(&channels, 1);
        red = channels.red;
        green = channels.green;
        blue = channels.blue;
        alpha = channels.alpha;
    }
    red &= 0xff;
    green &= 0xff;
    blue &= 0xff;
    alpha &= 0xff;
    // Opaque colours need no compositing. Others are premultiplied by (alpha + 1) / 256, which
    // never lifts a channel above alpha: red 255 at alpha 128 gives 32895 >> 8 = 128.
    if (alpha > 254) {
        compositing = 0;
    } else {
        red = ((alpha + 1) * red) >> 8;
        green = ((alpha + 1) * green) >> 8;
        blue = ((alpha + 1) * blue) >> 8;
        compositing = 1;
    }
    colour = makePixel(red, green, blue, alpha);
}

SRECT* RColor::fillBounds()
{
    if (!bounds)
        bounds = new SRECT[2];
    return bounds;
}

void RColor::buildCache(ScanlineRasterizer* target)
{
    // A built cache is kept even if the colour or the target has changed since; freeCache has to
    // come first for either to take effect.
    if (isBuilt())
        return;
    raster = target;
    // The fill is not marked as built here, so a later call with a usable surface still does the
    // full work.
    if (!target || !target->surface()) {
        installDefaults();
        return;
    }
    const RasterTables& tables = rasterTables();
    // Formats above 2 share the last entry of the span table.
    const uint32_t format = std::min<uint32_t>(target->pixelFormat(), 2);
    switch (kind) {
    case kSolid: {
        if (!kindData)
            kindData = new SolidData();
        SolidData* data = solidData();
        paintSpan = tables.fillSpan[format];
        compositeSpan = solidComposite;
        fetchPixel = fetchNothing;
        data->packed = packPixel(colour);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const uint32_t d = kDitherMatrix[i][j];
                // Each cell holds the colour as a 5-5-5 word, red from bit 10, green from bit 5
                // and blue at the bottom, dithered for one position of the 4 by 4 matrix.
                data->dither[i][j] = uint16_t(ditherChannel(pixelRed(colour), d) << 10
                    | ditherChannel(pixelGreen(colour), d) << 5 | ditherChannel(pixelBlue(colour), d));
            }
        }
        break;
    }
    case kGradient:
        buildGradientCache(this, target);
        break;
    case kBitmap:
        buildBitmapCache(this, target);
        break;
    case kPerspectiveBitmap:
        buildPerspectiveCache(this, target);
        break;
    case kGlyphLcd:
    case kGlyphGrey:
        // Glyph runs are translucent: the raster composites them, except a
        // grey run alone over the destination, which paints only where its
        // glyphs are.
        paintSpan = kind == kGlyphGrey ? GlyphRunFill::paintGrey : paintNothing;
        compositeSpan = kind == kGlyphLcd ? GlyphRunFill::compositeLcd : GlyphRunFill::compositeGrey;
        fetchPixel = kind == kGlyphLcd ? GlyphRunFill::fetchLcd : GlyphRunFill::fetchGrey;
        // Raises 0 to 1 but keeps a higher value that was already set.
        compositing = std::max<uint8_t>(compositing, 1);
        if (!kindData)
            kindData = new GlyphRunFill();
        break;
    case kShader:
        buildShaderCache(this, target);
        break;
    case kErase:
        paintSpan = erasePaint;
        compositeSpan = eraseComposite;
        fetchPixel = eraseFetch;
        break;
    default:
        // Clip fills are never painted.
        installDefaults();
        break;
    }
    flags |= kCacheBuilt;
    pixelKey = kNoPixelKey;
}

void RColor::freeCache()
{
    if (isBuilt()) {
        flags &= uint8_t(~kCacheBuilt);
        // The solid data stays: it is this kind's record, refilled by the
        // next build. A gradient gives its ramp back to the player.
        if (kind == kGradient)
            freeGradientCache(this);
        else if (kind == kBitmap)
            freeBitmapCache(this);
        else if (kind == kPerspectiveBitmap)
            freePerspectiveCache(this);
        else if (GlyphRunFill* run = glyphRun())
            run->releaseBitmaps();
        else if (kind == kShader)
            freeShaderCache(this);
    }
    // From here on the work is done for unbuilt fills too, since a blend stack, clones or a raster
    // can be set without a finished cache.
    delete blendStack;
    blendStack = nullptr;
    // Clones hold copies of this fill's record and bounds pointers, so they must not be found
    // again once the cache is gone. Their memory belongs to the bands and is not deleted here.
    forgetClones();
    raster = nullptr;
}

void RColor::forgetClones()
{
    if (threadClones)
        std::fill(threadClones, threadClones + m_cloneSlots, nullptr);
}

bool RColor::outerChainInside() const
{
    // Chains are short (nested masks); a bound keeps a cyclic link from a
    // corrupted node from hanging the scan.
    uintptr_t link = clipLink;
    // Links 0 and 1 are not pointers and end the chain. An empty chain counts as inside, and this
    // fill's own insideCount is not tested.
    for (int guard = 1; link > 1 && guard < 256; ++guard) {
        const RColor* clipFill = reinterpret_cast<const RColor*>(link);
        if (clipFill->insideCount == 0)
            return false;
        link = clipFill->clipLink;
    }
    return true;
}

void RColor::forgetChainClones()
{
    uintptr_t link = clipLink;
    // Clears the clones of the clip fills along the chain, not those of this fill.
    for (int guard = 0; link > 1 && guard < 256; ++guard) {
        RColor* clipFill = reinterpret_cast<RColor*>(link);
        clipFill->forgetClones();
        link = clipFill->clipLink;
    }
}

RColor* RColor::cloneForThread(ScanlineRasterizer* band)
{
    const int32_t slot = band ? band->bandIndex() : -1;
    // Without a band, or with an index outside the slots, the caller gets the shared fill itself.
    if (slot < 0 || slot >= m_cloneSlots)
        return this;
    // Repeated requests from one band get the same clone, so its state lasts from one use to the
    // next.
    if (RColor* made = threadClones[slot])
        return made;
    void* memory = band->tempAllocate(sizeof(RColorThreadClone));
    // Null tells the caller that the band's temporary memory ran out; no slot is filled, so a
    // later call tries again.
    if (!memory)
        return nullptr;
    RColorThreadClone* clone = new (memory) RColorThreadClone();
    // Published before the clip chain is cloned, so a chain that leads back
    // here ends.
    threadClones[slot] = clone;
    // The clone paints through its band's raster, which is where erasePaint, for one, finds its
    // row.
    clone->raster = band;
    clone->kind = kind;
    // The built flag comes along, so the clone uses the cache made for the original and buildCache
    // on it returns at once.
    clone->flags = flags;
    clone->colour = colour;
    clone->layerOrder = layerOrder;
    clone->bounds = bounds;
    clone->paintSpan = paintSpan;
    clone->compositeSpan = compositeSpan;
    clone->fetchPixel = fetchPixel;
    // The record stays owned by the original and is only shared, so it must outlive the clones.
    clone->kindData = kindData;
    // A glyph run's row list and window are per thread.
    if (GlyphRunFill* run = glyphRun())
        clone->kindData = GlyphRunFill::makeThreadView(band, run);
    clone->savedKind = savedKind;
    clone->pixelKey = kNoPixelKey;
    clone->compositing = compositing;
    clone->blendShader = blendShader;
    if (kind == kShader)
        cloneShaderForThread(this, clone, band);
    if (clipLink > 1) {
        RColor* gate = reinterpret_cast<RColor*>(clipLink)->cloneForThread(band);
        // If the clip fill cannot be cloned the link becomes 1, which ends the chain here instead
        // of leading to a fill that other bands share.
        clone->clipLink = gate ? reinterpret_cast<uintptr_t>(gate) : 1;
    } else {
        clone->clipLink = clipLink;
    }
    if (blendStack) {
        void* stackMemory = band->tempAllocate(sizeof(BlendStack));
        clone->blendStack = stackMemory ? BlendStack::shallowCopyInto(stackMemory, *blendStack) : nullptr;
        // A fill with a blend stack is composited in the clone even if its own byte was 0, and
        // also when the stack copy could not be allocated.
        clone->compositing = 1;
    }
    return clone;
}
