// text/fonts/TrueTypeScaler.cpp
#include "text/fonts/TrueTypeScaler.h"

#include "text/fonts/TrueTypeGlyphFit.h"
#include "text/fonts/TrueTypeHintDriver.h"

#include "text/fonts/FixedPoint.h"
#include "text/fonts/FontInstance.h"
#include "text/fonts/GlyphScaler.h"

#include <cstring>

namespace fontengine {

// Drives a glyph from request to sink. ttGetOutline and ttGetBitmap each pick a sink and go
// through drawGlyph, which sets up the size, runs the load and may run it again with darkening
// reversed. A load walks the glyph and its components with a fixed pool of elements, merges
// finished children into their parent, then darkens, transforms and emits the root. The steps
// share TTScalerState, which ttScalerOpen creates and ttScalerClose frees; its size is rebuilt
// when request.newTransformation is set. Results -19 and -20 ask ttRunGlyphLoad for another
// attempt rather than report a failure.
size_t ttKeyMemorySize()
{
    return sizeof(TTKeyRecord);
}

namespace {

// The pool's slot: the record as this build packs it. The 512000-byte
// limit is reckoned with kTTElementBytes per element, so whether a font is
// accepted does not depend on the packing.
constexpr uint64_t kElementSlot = (sizeof(TTElement) + 7) & ~size_t(7);

// Callers pass their own __LINE__ as location, which tells failure points of the same kind apart.
void failTrueType(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleTrueType, location));
}

// Masking works because 8 is a power of two: 13 becomes 16, and 16 stays.
uint64_t align8(uint64_t n)
{
    return (n + 7) & ~uint64_t(7);
}

uint32_t largerOf(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

// The table-range service behind the loader's fetch and release.
FontTable* tableFor(FontInstance* font, uint32_t tag)
{
    struct Entry {
        uint32_t tag;
        FontTable* (*reader)(FontInstance*);
    };
    // A tag outside this list has no reader; the function then returns null and fetchRange notes
    // 0x1408.
    static constexpr Entry kReaders[] = { { fontTag("cvt "), fontGetCvtTable },
        { fontTag("fpgm"), fontGetFpgmTable }, { fontTag("glyf"), fontGetGlyfTable },
        { fontTag("hdmx"), fontGetHdmxTable }, { fontTag("loca"), fontGetLocaTable },
        { fontTag("maxp"), fontGetMaxpTable }, { fontTag("prep"), fontGetPrepTable } };
    for (const Entry& e : kReaders)
        if (e.tag == tag)
            return e.reader(font);
    return nullptr;
}

const uint8_t* fetchRange(void* client, uint32_t tag, uint32_t offset, uint32_t length)
{
    auto* tt = static_cast<TTScalerState*>(client);
    FontTable* table = tableFor(tt->loader.font, tag);
    if (!table) {
        tt->loaderCode = 0x1408;
        return nullptr;
    }
    // Nodes are reused and not freed before ttScalerClose, so the list grows only to the largest
    // number of ranges held at once.
    TTRangeNode* node = tt->ranges;
    while (node && node->used)
        node = node->next;
    if (!node) {
        FontStatus status = 0;
        node = static_cast<TTRangeNode*>(
            fontAllocZeroed(tt->allocator, &status, sizeof(TTRangeNode), FontModuleTrueType));
        if (!node)
            return nullptr;
        node->next = tt->ranges;
        tt->ranges = node;
    }
    FontStatus status = 0;
    node->span = {};
    node->span.offset = offset;
    node->span.length = length;
    table->lockSpan(table, &status, &node->span);
    // A short range counts as a failure and is unlocked at once. The node is still marked unused
    // here, so the next fetch can take it again.
    if (!node->span.data || node->span.length < int64_t(length)) {
        table->unlockSpan(table, &node->span);
        return nullptr;
    }
    node->table = table;
    node->tag = tag;
    node->used = 1;
    return node->span.data;
}

void releaseRange(void* client, const uint8_t* range)
{
    auto* tt = static_cast<TTScalerState*>(client);
    // The data pointer is the only way back to the lock. One that matches no used node is ignored.
    for (TTRangeNode* node = tt->ranges; node; node = node->next) {
        if (node->used && node->span.data == range) {
            node->table->unlockSpan(node->table, &node->span);
            node->used = 0;
            return;
        }
    }
}

TTElement* element(TTScalerState* tt, int32_t index)
{
    return &tt->elements[index];
}

// Hands out the first free slot, cleared and in state 3, not yet loaded. loadElement turns that
// into 0 for finished, or 2 for a composite whose components are still being read. A parent of -1
// marks the root, and a scanType of 0xFFFF means that none has been set. Returns -1 when the pool
// is used up.
int32_t takeElement(TTScalerState* tt)
{
    for (uint32_t i = 0; i < tt->elementCount; ++i) {
        if (tt->elementFree[i]) {
            tt->elementFree[i] = 0;
            TTElement* e = &tt->elements[i];
            std::memset(e, 0, sizeof(*e));
            e->tag = kTTElementTag;
            e->state = 3;
            e->parent = -1;
            e->box = { 0x7FFF, 0x7FFF, -32768, -32768 };
            e->transform = { kFixedOne, 0, 0, kFixedOne };
            e->scanType = 0xFFFF;
            e->scaled = 1;
            return int32_t(i);
        }
    }
    return -1;
}

void freeElement(TTScalerState* tt, int32_t index)
{
    ttReleaseGlyph(&tt->loader, &tt->elements[index].window);
    tt->elementFree[index] = 1;
}

bool isIdentity(const FixedMatrix& m)
{
    return m.a == kFixedOne && m.d == kFixedOne && m.b == 0 && m.c == 0;
}

// Font units into 26.6 pixels with the size's scales, glyph by glyph (a
// composite's offsets are scaled on their own, as its points are).
void scalePoints(TTScalerState* tt, TTZone* zone)
{
    // The scaled originals have to be complete, phantom points included, before they are copied to
    // the current arrays.
    ttScaleOutline(zone, tt->size, 0);
    ttScalePhantomPoints(zone, tt->size, 0);
    ttCopyOriginalToCurrent(zone);
}

// Loads the element's glyph record and metrics, and for a simple glyph its
// points, scaled into 26.6 with their phantom points.
int32_t loadElement(TTScalerState* tt, int32_t index)
{
    TTElement* e = element(tt, index);
    // A child works in the room behind its parent's points. The root starts from a copy of
    // tt->zone, counts included, which is why ttDriveGlyph writes the final counts back.
    if (e->parent >= 0)
        ttSubZone(&e->zone, &element(tt, e->parent)->zone);
    else
        e->zone = tt->zone;
    int32_t composite = 0, simple = 0, contours = 0;
    TTBox box;
    int32_t code = ttLoadGlyph(
        &tt->loader, e->glyph, &e->window, &composite, &simple, &contours, &box, tt->maxp.numGlyphs);
    if (code)
        return code;
    e->box = box;
    int32_t advance = 0, lsb = 0, height = 0, tsb = 0;
    ttGetHorizontalMetrics(&tt->loader, e->glyph, &advance, &lsb);
    if ((code = ttGetVerticalMetrics(&tt->loader, e->glyph, box, &height, &tsb)))
        return code;
    TTZone& zone = e->zone;
    if (composite) {
        e->state = 2;
        // The composite's phantom points, scaled; the zone's room after the
        // points belongs to the components meanwhile.
        zone.pointCount = 0;
        ttSetPhantomPoints(&zone, box, lsb, tsb, advance, height);
        scalePoints(tt, &zone);
        // With no points yet, the phantom points lie at the start of the arrays, where the first
        // component will overwrite them. They wait in the element until ttDriveGlyph puts them
        // behind the merged points.
        for (uint32_t i = 0; i < kPhantomPoints; ++i) {
            e->phantomX[i] = zone.x[i];
            e->phantomY[i] = zone.y[i];
            e->phantomUX[i] = zone.ux[i];
            e->phantomUY[i] = zone.uy[i];
        }
        return 0;
    }
    // Element 0 is the root, because the walk takes it first from an empty pool. Its counts tell
    // the parser what has been merged into the root so far.
    const uint32_t loadedPoints = e->parent >= 0 ? element(tt, 0)->zone.pointCount : 0;
    const uint32_t loadedContours = e->parent >= 0 ? element(tt, 0)->zone.contourCount : 0;
    if (simple) {
        const uint8_t* instructions = nullptr;
        uint32_t instructionLength = 0;
        code = ttParseSimpleGlyph(&e->window, tt->maxp, &zone, contours, loadedPoints, loadedContours,
            &instructions, &instructionLength);
        if (code)
            return code;
        // One component with a program marks the whole glyph, and components without one do not
        // clear the mark; finishOversampled and emitGlyph go by it.
        if (instructionLength)
            tt->request.glyphHasInstructions = 1;
        // Hinted, the origin and the advance go on the grid whether or not
        // the glyph has a program of its own.
        if (tt->hinting && tt->hint) {
            // The phantom points go in first because scaling, rounding and the hinted advance work
            // on them. The advance is set after the last copy, which would otherwise overwrite it.
            ttSetPhantomPoints(&zone, box, lsb, tsb, advance, height);
            scalePoints(tt, &zone);
            ttRoundOrigin(&zone);
            ttCopyOriginalToCurrent(&zone);
            ttSetHintedAdvance(&zone, tt->size, tt->loader.unitsPerEm, tt->request.factors.hintMode,
                tt->request.factors.xOversample, tt->request.factors.yOversample);
            if (instructionLength) {
                ttClearTouchFlags(&zone);
                // Components are measured in their scaled originals; a
                // glyph of its own in font units scaled exactly.
                code = ttHintRunGlyphProgram(tt->hint, &tt->twilight, &zone, instructions, instructionLength,
                    e->parent >= 0 ? 1 : 0, &tt->request);
                if (code)
                    return code;
            }
            // The flags start at zero because mergeComponent flips the lowest bit for each
            // mirroring transform.
            std::memset(zone.contourFlags, 0, zone.contourCount);
            // The window is held until now because the instructions came out of it.
            ttReleaseGlyph(&tt->loader, &e->window);
            e->state = 0;
            return 0;
        }
    } else {
        // An empty glyph: one on-curve point at the origin, empty box.
        if (zone.pointCapacity < 1 || zone.contourCapacity < 1)
            return 0x1401;
        // A contour of one point draws nothing, as darkening and emission both skip it, but the
        // glyph still has phantom points and so an advance.
        zone.pointCount = 1;
        zone.contourCount = 1;
        zone.contourStarts[0] = zone.contourEnds[0] = 0;
        zone.onCurve[0] = 1;
        zone.ux[0] = zone.uy[0] = 0;
    }
    ttSetPhantomPoints(&zone, box, lsb, tsb, advance, height);
    scalePoints(tt, &zone);
    std::memset(zone.contourFlags, 0, zone.contourCount);
    ttReleaseGlyph(&tt->loader, &e->window);
    e->state = 0;
    return 0;
}

// Reads the next component of composite index into a new child element.
int32_t startComponent(TTScalerState* tt, int32_t index, int32_t* child)
{
    TTElement* e = element(tt, index);
    // A depth limit of 0 counts as 1, and at least 3 components are let through. The depth test
    // also stops a composite that contains itself: with a limit of 1 the root at depth 0 may have
    // components, but a composite among them fails with 0x140B.
    const uint32_t depthLimit = tt->maxp.maxComponentDepth ? tt->maxp.maxComponentDepth : 1;
    const uint32_t countLimit = largerOf(tt->maxp.maxComponentElements, 3);
    if (e->depth >= depthLimit || e->components >= countLimit)
        return 0x140B;
    TTComponent component = {};
    if (int32_t code = ttParseComponent(&e->window, &component))
        return code;
    const int32_t c = takeElement(tt);
    if (c < 0)
        return 0x140C;
    e = element(tt, index);
    e->components += 1;
    TTElement* ce = element(tt, c);
    ce->parent = index;
    ce->glyph = component.glyph;
    ce->depth = e->depth + 1;
    ce->component = component;
    if (component.hasScale) {
        // Starts as the parent's transform and holds the product afterwards. mergeComponent does
        // not use that product; it applies the component's own matrix.
        TransformMatrix m
            = { e->transform.a, e->transform.b, 0, e->transform.c, e->transform.d, 0, 0, 0, kFixedOne };
        matrixMultiply2x3(component.transform, m);
        ce->transform = { m.a, m.b, m.c, m.d };
        ce->scaled = matrixIsUnitWithFlips(m) ? 1 : 0;
    }
    *child = c;
    return 0;
}

// Joins a finished component to its parent: its own transform, its offset
// or matched points, its metrics when it lends them, then its points.
int32_t mergeComponent(TTScalerState* tt, int32_t index)
{
    TTElement* ce = element(tt, index);
    TTElement* pe = element(tt, ce->parent);
    TTZone& zone = ce->zone;
    const TTComponent& c = ce->component;
    // Phantom points take the transform too, since the component may lend them to its parent. Only
    // the component's own matrix is applied: an enclosing composite applies its own when it is
    // merged in turn, so 0.5 inside 0.5 gives 0.25.
    const uint32_t n = zone.pointCount + kPhantomPoints;
    if (c.hasScale && !isIdentity(c.transform)) {
        const FixedMatrix& m = c.transform;
        // Originals too, as for the offset below.
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t x = zone.x[i], y = zone.y[i], ox = zone.ox[i], oy = zone.oy[i];
            zone.x[i] = fontClamp32(int64_t(fixMul(m.a, x)) + fixMul(m.c, y));
            zone.y[i] = fontClamp32(int64_t(fixMul(m.b, x)) + fixMul(m.d, y));
            zone.ox[i] = fontClamp32(int64_t(fixMul(m.a, ox)) + fixMul(m.c, oy));
            zone.oy[i] = fontClamp32(int64_t(fixMul(m.b, ox)) + fixMul(m.d, oy));
        }
    }
    // Lends the first two phantom points, from which emitGlyph takes the advance. The offset below
    // does not move them, and if several components ask for this, the last one merged wins.
    if (c.useMyMetrics) {
        for (uint32_t i = 0; i < 2; ++i) {
            pe->phantomX[i] = zone.x[zone.pointCount + i];
            pe->phantomY[i] = zone.y[zone.pointCount + i];
            pe->phantomUX[i] = zone.ux[zone.pointCount + i];
            pe->phantomUY[i] = zone.uy[zone.pointCount + i];
        }
    }
    int32_t dx = 0, dy = 0;
    if (c.argsAreOffsets) {
        ttScaleComponentOffset(
            tt->size, c.dx, c.dy, c.roundToGrid && tt->hinting, 1, c.scaledOffset, c.transform, &dx, &dy);
    } else {
        const TTZone& parentZone = pe->zone;
        // A point number out of range falls back to point 0. If the parent has no points yet there
        // is nothing to match, and the component stays where it is.
        const uint32_t p = c.parentPoint < parentZone.pointCount ? c.parentPoint : 0;
        const uint32_t q = c.childPoint < zone.pointCount ? c.childPoint : 0;
        if (parentZone.pointCount)
            ttPointMatchOffset(&parentZone, p, &zone, q, &dx, &dy);
    }
    if (dx || dy) {
        // Originals move too: they stay the unhinted outline of the whole
        // glyph, which the oversampled fit compares the hinted one with.
        for (uint32_t i = 0; i < zone.pointCount; ++i) {
            zone.x[i] = int32_t(uint32_t(zone.x[i]) + uint32_t(dx));
            zone.y[i] = int32_t(uint32_t(zone.y[i]) + uint32_t(dy));
            zone.ox[i] = int32_t(uint32_t(zone.ox[i]) + uint32_t(dx));
            zone.oy[i] = int32_t(uint32_t(zone.oy[i]) + uint32_t(dy));
        }
    }
    // A mirroring transform reverses the contours' direction.
    if (c.hasScale && int64_t(c.transform.a) * c.transform.d < int64_t(c.transform.b) * c.transform.c)
        for (uint32_t i = 0; i < zone.contourCount; ++i)
            zone.contourFlags[i] ^= 1;
    // The first child sets the value. After that the low two bits survive only where both sides
    // have them: 2 merged into 2 gives (2 | 4) & 2 = 2, while 1 merged into 2 gives 0. The child's
    // value is never 0xFFFF here, because ttDriveGlyph replaces that with 2 before merging.
    if (pe->scanType == 0xFFFF)
        pe->scanType = ce->scanType;
    else
        pe->scanType = ((ce->scanType & 3) | 4) & pe->scanType;
    return ttAppendComponentZone(
        &zone, &pe->zone, tt->maxp.maxCompositePoints, tt->maxp.maxCompositeContours);
}

// A composite's own program (when it has one), over its merged components,
// after its origin and advance are put on the grid: their current
// (already hinted and placed) positions are the outline it starts from, so
// it measures in scaled originals. The unhinted originals wait meanwhile
// in the unscaled arrays, which a composite's points do not use otherwise
// (only the phantom points' are read, for the advance), and come back for
// the oversampled fit.
int32_t hintComposite(TTScalerState* tt, TTZone* zone, const uint8_t* instructions, uint32_t length)
{
    const uint32_t n = zone->pointCount;
    std::memcpy(zone->ux, zone->ox, 4 * uint64_t(n));
    std::memcpy(zone->uy, zone->oy, 4 * uint64_t(n));
    // Rounding comes before the copy, so that the program measures from the rounded outline.
    ttRoundCompositeOrigin(zone);
    ttCopyCurrentToOriginal(zone);
    ttSetHintedAdvance(zone, tt->size, tt->loader.unitsPerEm, tt->request.factors.hintMode,
        tt->request.factors.xOversample, tt->request.factors.yOversample);
    int32_t code = 0;
    if (length) {
        ttClearTouchFlags(zone);
        code = ttHintRunGlyphProgram(tt->hint, &tt->twilight, zone, instructions, length, 1, &tt->request);
    }
    // The originals come back whether or not the program succeeded.
    std::memcpy(zone->ox, zone->ux, 4 * uint64_t(n));
    std::memcpy(zone->oy, zone->uy, 4 * uint64_t(n));
    return code;
}

// After the walk, for a glyph hinted for oversampled rendering: hints that
// never touched the crisp axis send it back unhinted (-20); the fit along
// the oversampled axis; the complexity check (-19: hint at double scale).
int32_t finishOversampled(TTScalerState* tt)
{
    TTGlyphRequest& r = tt->request;
    if (r.factors.hintMode != 7 || !tt->hinting)
        return 0;
    // The glyph has a program and hinting was asked for, yet nothing was hinted along the crisp
    // axis; the fit below would then rest on unhinted positions.
    if ((r.requestFlags & TTRequestHinting) && !(r.resultFlags & TTResultCrispAxisHinted)
        && r.glyphHasInstructions)
        return -20;
    const TTFitAxis axis = r.factors.xOversample == 1 ? TTFitY : TTFitX;
    ttFitOversampledAxis(&tt->zone, axis);
    if ((r.requestFlags & TTRequestComplexityCheck) && tt->size.ppem <= 32
        && ttGlyphTooComplex(&tt->zone, axis, tt->size.ppem, r.requestFlags & 0xFF, &r.resultFlags))
        return -19;
    return 0;
}

// Releases the glyph bytes of every element still held.
void abandonWalk(TTScalerState* tt)
{
    for (uint32_t i = 0; i < tt->elementCount; ++i)
        if (!tt->elementFree[i])
            freeElement(tt, int32_t(i));
}

// The glyph driver: the component walk, then darkening and emission.
int32_t ttDriveGlyph(TTScalerState* tt, uint32_t glyph)
{
    ttClearZone(&tt->zone);
    // Marks every slot free without releasing glyph bytes, so each walk has to end with its
    // elements freed, by freeElement or abandonWalk.
    std::memset(tt->elementFree, 1, tt->elementCount);
    int32_t current = takeElement(tt);
    if (current < 0)
        return 0x140C;
    element(tt, current)->glyph = glyph;
    // Goes depth-first, with the parent index in place of recursion. For a composite of two
    // components: load the root, start the first, load and merge it, return to the root, do the
    // same for the second, then run the root's own program and leave the loop through its parent
    // of -1.
    while (current >= 0) {
        TTElement* e = element(tt, current);
        int32_t code = 0;
        if (e->state == 3)
            code = loadElement(tt, current);
        e = element(tt, current);
        if (!code && e->state == 2) {
            if (!e->lastRead) {
                int32_t child = -1;
                code = startComponent(tt, current, &child);
                if (!code) {
                    // The last component read decides whether more follow.
                    e = element(tt, current);
                    e->lastRead = element(tt, child)->component.isLast;
                    // Gathered over all components, so the flag counts whichever record carries
                    // it.
                    e->instructionsFollow |= element(tt, child)->component.hasInstructions;
                    current = child;
                    continue;
                }
            } else {
                const uint8_t* instructions = nullptr;
                uint32_t length = 0;
                if (e->instructionsFollow) {
                    // The instructions follow the last component record, so they can be read only
                    // once lastRead is set.
                    code = ttParseCompositeInstructions(&e->window, &instructions, &length);
                    if (!code && length)
                        tt->request.glyphHasInstructions = 1;
                }
                if (!code) {
                    TTZone& zone = e->zone;
                    const uint32_t n = zone.pointCount;
                    // The phantom points return behind the merged points, now that n is final,
                    // with the same values in the current and the scaled arrays.
                    for (uint32_t i = 0; i < kPhantomPoints; ++i) {
                        zone.x[n + i] = zone.ox[n + i] = e->phantomX[i];
                        zone.y[n + i] = zone.oy[n + i] = e->phantomY[i];
                        zone.ux[n + i] = e->phantomUX[i];
                        zone.uy[n + i] = e->phantomUY[i];
                    }
                    // Without a program of its own the composite still
                    // takes the grid's origin and advance.
                    if (tt->hinting && tt->hint)
                        code = hintComposite(tt, &zone, instructions, length);
                    e->state = 0;
                }
            }
        }
        if (code) {
            abandonWalk(tt);
            return code;
        }
        if (e->state != 0)
            continue;
        if (e->scanType == 0xFFFF)
            e->scanType = 2;
        const int32_t parent = e->parent;
        if (parent >= 0) {
            if ((code = mergeComponent(tt, current))) {
                abandonWalk(tt);
                return code;
            }
        } else {
            tt->zone.pointCount = e->zone.pointCount;
            tt->zone.contourCount = e->zone.contourCount;
        }
        freeElement(tt, current);
        current = parent;
    }
    return finishOversampled(tt);
}

// Darkening, transform, placement and emission of the finished root.
void emitGlyph(TTScalerState* tt)
{
    TTZone& zone = tt->zone;
    ttConvertToFixed(&zone);
    const bool hintedGlyph = tt->hinting && tt->request.glyphHasInstructions;
    // A hinted glyph at normal scale gets only the synthetic-bold amount in y, cut to whole pixels
    // below, so that its fitted heights stay on the grid. Other glyphs take the curve's amount
    // uncut.
    const int32_t darkenY
        = tt->scaleFactor == 1 && hintedGlyph ? tt->darkening.darkenYBold : tt->darkening.darkenYCurve;
    if (tt->darkening.active)
        ttDarkenOutline(
            &zone, tt->darkening.darkenX, darkenY, hintedGlyph && tt->scaleFactor == 1, &tt->sink->area);
    // What the pixel sizes left of S: the shear, and the ratio of the axes.
    FixedMatrix remaining = { kFixedOne, 0, 0, kFixedOne };
    const int32_t yLength = tt->size.yPixels;
    bool needed = false;
    // With k = 3.2 and a yLength of 16 the remaining shear is 0.2, so a point 10 pixels up moves 2
    // to the right. A yLength of 0 skips the step, as it cannot be divided by.
    if (tt->transform.k != 0 && yLength) {
        remaining.c = fixDiv(tt->transform.k, yLength);
        remaining.d = fixDiv(tt->transform.sy, yLength);
        needed = true;
    }
    // Undoes the double scale of a -19 retry. Without shear the matrix becomes 0.5 on its
    // diagonal, so a point at 24 pixels goes to 12.
    if (tt->scaleFactor != 1) {
        remaining.a /= tt->scaleFactor;
        remaining.c /= tt->scaleFactor;
        remaining.b /= tt->scaleFactor;
        remaining.d /= tt->scaleFactor;
        needed = true;
    }
    ttTransformOutline(&zone, needed ? &remaining : nullptr, tt->transform.rxx, tt->transform.rxy,
        tt->transform.ryx, tt->transform.ryy);
    const uint32_t n = zone.pointCount;
    // The distance between the first two phantom points, read after the transform so that it is in
    // final pixels. Placement would move both alike.
    tt->advanceX = int32_t(uint32_t(zone.x[n + 1]) - uint32_t(zone.x[n]));
    tt->advanceY = int32_t(uint32_t(zone.y[n + 1]) - uint32_t(zone.y[n]));
    // An unhinted glyph keeps its fractional position. In hint mode 7 a hinted one is rounded in y
    // only and keeps its fraction in x.
    const int32_t round = tt->roundOrigin && tt->hinting;
    ttPlaceOrigin(&zone, tt->originX, tt->originY, round && tt->request.factors.hintMode != 7, round);
    ttEmitOutline(&zone, tt->sink);
}

// The sequence of one glyph load: the transformation when new, the glyph,
// the fit.
int32_t ttLoadGlyphOutline(TTScalerState* tt, uint32_t glyph)
{
    TTKeyRecord* key = tt->key;
    // Only the note that hinting is off outlives a glyph; the other result flags are gathered
    // afresh.
    tt->request.resultFlags &= TTResultHintingOff;
    tt->request.glyphHasInstructions = 0;
    if (tt->request.newTransformation) {
        if (!(key->state & TTKeyFontLoaded))
            return -12;
        const TransformMatrix m
            = { tt->request.a, tt->request.b, 0, tt->request.c, tt->request.d, 0, 0, 0, 0x40000000 };
        key->transform = m;
        ttSetGrayscale(&tt->size, 0);
        int32_t yPpem = 0;
        ttSetScale(&tt->size, tt->loader.integerPpem, { m.a, m.b, m.c, m.d }, tt->loader.unitsPerEm,
            72 * kFixedOne, 1, 1, &yPpem);
        // Runs once for the font, after ttSetScale because it is given the size. The flag is
        // cleared first so that a failing program is not tried again; hinting then stays off for
        // this scaler.
        if (key->fontProgramPending) {
            key->fontProgramPending = 0;
            if (!tt->hint
                || ttHintRunFontProgram(tt->hint, tt->size, &tt->twilight, &tt->zone, &tt->request) != 0) {
                key->hintingAllowed = 0;
                tt->request.resultFlags
                    = (tt->request.resultFlags | TTResultHintingOff) & ~TTResultCrispAxisHinted;
            }
        }
        // The control value program depends on the size, so each new transformation asks for it
        // again. It waits until a glyph is to be hinted.
        key->controlValueProgramPending = 1;
        key->state = TTKeyFontLoaded | TTKeyTransformSet;
        tt->request.newTransformation = 0;
    }
    if ((key->state & (TTKeyFontLoaded | TTKeyTransformSet)) != (TTKeyFontLoaded | TTKeyTransformSet))
        return -8;
    if (glyph >= tt->maxp.numGlyphs)
        return -8;
    key->state |= TTKeyGlyphChosen;
    if (key->hintingAllowed && tt->hint && tt->hinting && key->controlValueProgramPending) {
        // Cleared before the run, so that a size whose preparation fails is not prepared again for
        // each glyph. Only -4, out of memory, ends the load here.
        key->controlValueProgramPending = 0;
        const int32_t code = ttHintPrepareSize(tt->hint, tt->allocator, &tt->loader, tt->size,
            tt->doubledScale ? TTScaleDoubled : TTScaleNormal, &tt->twilight, &tt->zone, &tt->request);
        if (code == -4)
            return -4;
        if (code)
            tt->request.resultFlags
                = (tt->request.resultFlags | TTResultHintingOff) & ~TTResultCrispAxisHinted;
    }
    const int32_t hinted = key->hintingAllowed && tt->hint && !tt->hint->sizeUnhinted && tt->hinting;
    // Written back because loading, fitting and placement go by this field; drawGlyph sets it anew
    // for each request.
    tt->hinting = hinted ? 1 : 0;
    int32_t code = ttDriveGlyph(tt, glyph);
    tt->loaderCode = code;
    // A glyph that fails with hinting gets one more walk without it. -19 and -20 are requests to
    // the run loop, so they pass through untouched.
    if (code && code != -19 && code != -20 && hinted) {
        tt->hinting = 0;
        code = ttDriveGlyph(tt, glyph);
        tt->loaderCode = code;
    }
    if (code == -19 || code == -20)
        return code;
    // ttRunGlyphLoad reports -4 as FontErrorNoMemory and -8 as FontErrorOutline, so 0x1408 ends as
    // the former and every other loader code as the latter.
    if (code)
        return code == 0x1408 ? -4 : -8;
    key->state |= TTKeyFitted;
    emitGlyph(tt);
    // Drops the flags of this glyph but keeps font and size, so the next glyph can do without a
    // new transformation.
    key->state = TTKeyFontLoaded | TTKeyTransformSet;
    return 0;
}

// The glyph run loop: retries without hinting or at double scale, and the
// mapping of loader results to error kinds.
void ttRunGlyphLoad(TTScalerState* tt, FontStatus* status, uint32_t glyph)
{
    tt->request.requestFlags
        = 0x80 | TTRequestComplexityCheck | (tt->hinting ? uint32_t(TTRequestHinting) : 0u);
    // Only scale and shear go into the request. The rotation waits for emitGlyph, so the programs
    // work on an unrotated outline.
    tt->request.a = tt->transform.sx;
    tt->request.b = 0;
    tt->request.c = tt->transform.k;
    tt->request.d = tt->transform.sy;
    tt->scaleFactor = 1;
    int32_t result = 0;
    // Either retry removes its own cause: without hinting finishOversampled returns at once, and
    // with requestFlags at 0 it asks for nothing.
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
        result = ttLoadGlyphOutline(tt, glyph);
        if (result == -20) {
            tt->hinting = 0;
            tt->request.requestFlags &= ~TTRequestHinting;
        } else if (result == -19) {
            // Stops at the largest value instead of wrapping to 0.
            if (tt->complexity != 0xFFFFFFFF)
                tt->complexity += 1;
            tt->request.requestFlags = 0;
            tt->scaleFactor = 2;
            // A glyph of 12 ppem is now fitted at 24. Only the request is doubled; tt->transform
            // keeps the size that was asked for.
            tt->request.a *= 2;
            tt->request.b *= 2;
            tt->request.c *= 2;
            tt->request.d *= 2;
            tt->request.newTransformation = 1;
            tt->doubledScale = 1;
        } else {
            break;
        }
    }
    // tt->size still holds the doubled scale, so the next load has to rebuild it, whatever became
    // of this one. This stands before the switch because its cases return.
    if (tt->scaleFactor != 1) {
        tt->request.newTransformation = 1;
        tt->doubledScale = 0;
        tt->scaleFactor = 1;
    }
    switch (result) {
    case 0:
        return;
    case -8:
        failTrueType(status, FontErrorOutline, __LINE__);
        return;
    case -4:
        failTrueType(status, FontErrorNoMemory, __LINE__);
        return;
    case -1:
        failTrueType(status, FontErrorBadData, __LINE__);
        return;
    default:
        failTrueType(status, FontErrorBadArgument, __LINE__);
    }
}

// Font-level data and working memory, at the first size setup.
int32_t ttPrepareRenderMode(TTScalerState* tt)
{
    if (ttRenderModeFactors(tt->scaler->renderMode, &tt->request.factors))
        return -13;
    // The rest is done once per scaler. Later calls only renew the factors above, which follow the
    // render mode.
    if (tt->key)
        return 0;
    TTLoader& loader = tt->loader;
    ttLoadTableDirectory(&loader);
    int32_t unitsPerEm = 0, integerPpem = 0;
    TTMaxp maxp;
    if (ttLoadFontHeader(&loader, &unitsPerEm, &integerPpem, &maxp))
        return -1;
    uint64_t fontBlock = 0, glyphBlock = 0;
    // Tested as a 64-bit sum, because two long tables could wrap a 32-bit one and make the block
    // too small; it saturates instead.
    const uint32_t programs
        = loader.directory.length[TTTableFpgm] + uint64_t(loader.directory.length[TTTablePrep]) > 0xFFFFFFFFu
        ? 0xFFFFFFFFu
        : loader.directory.length[TTTableFpgm] + loader.directory.length[TTTablePrep];
    if (ttWorkingMemorySizes(maxp, loader.directory.length[TTTableCvt], programs, &fontBlock, &glyphBlock))
        return -1;
    FontStatus status = 0;
    tt->key = static_cast<TTKeyRecord*>(
        fontAllocZeroed(tt->allocator, &status, ttKeyMemorySize(), FontModuleTrueType));
    tt->fontBlock = static_cast<uint8_t*>(
        fontAllocZeroed(tt->allocator, &status, size_t(fontBlock), FontModuleTrueType));
    tt->glyphBlock = static_cast<uint8_t*>(
        fontAllocZeroed(tt->allocator, &status, size_t(glyphBlock), FontModuleTrueType));
    if (status)
        return -4;
    TTKeyRecord* key = tt->key;
    key->maxp = maxp;
    key->fontBlockSize = fontBlock;
    key->glyphBlockSize = glyphBlock;
    key->transform = { kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, 0x40000000 };
    key->state = TTKeyFontLoaded;
    key->fontProgramPending = 1;
    tt->hint = ttHintCreate(tt->allocator, &status, &loader, maxp);
    if (status)
        return -4;
    // A null driver without an error is accepted, and the font is then drawn unhinted.
    key->hintingAllowed = tt->hint ? 1 : 0;
    // The last four bytes of each block hold a guard word, for which ttWorkingMemorySizes adds 4.
    std::memcpy(tt->fontBlock + fontBlock - 4, &kTTGuard, 4);
    std::memcpy(tt->glyphBlock + glyphBlock - 4, &kTTGuard, 4);
    // The per-glyph block: the walk's room, the zone, the element pool with
    // its free flags, the interpreter stack.
    const uint32_t walk = maxp.maxComponentDepth < 2 ? 192 : 96 * (uint32_t(maxp.maxComponentDepth) + 1);
    // These counts and offsets repeat the sums in ttWorkingMemorySizes and have to change together
    // with them, or the parts would run past the block. walk and zoneBytes are multiples of 8, so
    // the element pool starts at such an offset too.
    const uint32_t points = largerOf(maxp.maxPoints, maxp.maxCompositePoints) + kPhantomPoints;
    const uint32_t contours = largerOf(maxp.maxContours, maxp.maxCompositeContours) + 1;
    const uint64_t zoneBytes = (ttZoneBytes(points, contours) + 7) & ~uint64_t(7);
    ttBindZone(&tt->zone, tt->glyphBlock + walk, points, contours);
    // One element for each level of the walk plus room for components: a depth of 2 with 4
    // components gives 3 + 4 = 7.
    tt->elementCount
        = largerOf(uint32_t(maxp.maxComponentDepth) + 1, 2) + largerOf(maxp.maxComponentElements, 3);
    tt->elements = reinterpret_cast<TTElement*>(tt->glyphBlock + walk + zoneBytes);
    tt->elementFree = tt->glyphBlock + walk + zoneBytes + uint64_t(tt->elementCount) * kElementSlot;
    // The twilight zone closes the per-font block.
    const uint64_t twilightBytes = ttZoneBytes(uint64_t(maxp.maxTwilightPoints) + kPhantomPoints, 1);
    // Counted back from the guard word. The block's size without the guard is a multiple of 8, so
    // the zone starts at one as well.
    ttBindZone(&tt->twilight, tt->fontBlock + fontBlock - 4 - ((twilightBytes + 7) & ~uint64_t(7)),
        maxp.maxTwilightPoints + kPhantomPoints, 1);
    tt->request.newTransformation = 1;
    return 0;
}

void setupForSize(
    TTScalerState* tt, FontStatus* status, const GlyphTransform& t, int32_t oversampling, uint32_t glyph)
{
    // Tested before anything is allocated or changed for the request.
    if (glyph >= tt->maxp.numGlyphs) {
        failTrueType(status, FontErrorBadArgument, __LINE__);
        return;
    }
    const FixedMatrix m = { t.a, t.b, t.c, t.d };
    // The translation is not compared, so the same glyph size at another position is reused. A
    // failure below returns before lastMatrix and needsSetup are updated, so the next request goes
    // through the setup again.
    const bool changed = !tt->valid || tt->needsSetup || std::memcmp(&m, &tt->lastMatrix, sizeof(m)) != 0
        || oversampling != tt->lastOversampling;
    if (changed) {
        if (ttPrepareRenderMode(tt)) {
            failTrueType(status, FontErrorBadData, __LINE__);
            return;
        }
        glyphScalerSetTransform(m, oversampling, &tt->transform);
        tt->request.newTransformation = 1;
        // Values prepared for the old size must not serve the new one.
        if (tt->hint)
            ttHintMarkStale(tt->hint);
        tt->needsSetup = 0;
    }
    const int32_t darkeningFlag = tt->scaler->flags & ScalerDarkening ? 1 : 0;
    // Switching darkening on or off leaves the size alone; only the amounts are worked out again.
    if (changed || darkeningFlag != tt->darkening.lastFlag) {
        FontInstance* font = tt->scaler->font;
        ttComputeDarkeningValues(&tt->darkening, tt->transform.sy, tt->loader.unitsPerEm, tt->stemEstimate,
            fontSyntheticBoldWidth(font), fontSyntheticBoldStroke(font), darkeningFlag);
    }
    tt->lastMatrix = m;
    tt->lastOversampling = oversampling;
    tt->valid = 1;
}

// One request: size setup, the run loop, and the winding retry.
void drawGlyph(GlyphScaler* scaler, uint32_t glyph, const GlyphTransform& t, int32_t oversampling,
    OutlineSink* sink, int32_t originX, int32_t originY, void (*begin)(GlyphScaler*))
{
    TTScalerState* tt = scaler->tt;
    // Set for each request, as a retry may have cleared it during the glyph before.
    tt->hinting = scaler->flags & ScalerHinting ? 1 : 0;
    setupForSize(tt, &scaler->error, t, oversampling, glyph);
    if (fontFailed(&scaler->error))
        return;
    TTDarkening& d = tt->darkening;
    // Undoes the change of sign that a second pass leaves behind.
    d.darkenX = d.savedX;
    d.darkenYBold = d.savedYBold;
    d.darkenYCurve = d.savedYCurve;
    tt->sink = sink;
    tt->originX = originX;
    tt->originY = originY;
    tt->roundOrigin = 1;
    begin(scaler);
    ttRunGlyphLoad(tt, &scaler->error, glyph);
    // The edge offsets take one contour direction for granted. A positive area means that the
    // contours run the other way, where the same offsets would thin the stems instead of widening
    // them, so the amounts change sign and the glyph is drawn again. The area is not tested after
    // that, so there is at most one second pass.
    if (!fontFailed(&scaler->error) && d.active && sink->area > 0) {
        d.darkenX = -d.darkenX;
        d.darkenYBold = -d.darkenYBold;
        d.darkenYCurve = -d.darkenYCurve;
        begin(scaler);
        ttRunGlyphLoad(tt, &scaler->error, glyph);
    }
}

// Called before either pass, so that the second does not add to the segments of the first.
void beginOutline(GlyphScaler* scaler)
{
    outlineBuilderBegin(&scaler->builder, scaler->builder.outline, scaler->outlineForm);
}

void beginBitmap(GlyphScaler* scaler)
{
    rasterizerReset(&scaler->rasterizer);
}

} // namespace

int32_t ttStemEstimate(int32_t weightClass)
{
    // Weights outside both ranges, 400 as well as 0 or 1000, get the middle estimate.
    if (weightClass >= 50 && weightClass <= 350)
        return 50 * kFixedOne;
    if (weightClass >= 650 && weightClass <= 950)
        return 110 * kFixedOne;
    return 75 * kFixedOne;
}

int32_t ttWorkingMemorySizes(
    const TTMaxp& maxp, uint32_t cvtLength, uint32_t programLength, uint64_t* fontBlock, uint64_t* glyphBlock)
{
    // The point limit leaves room for the 8 phantom points: 0xFFF7 + 8 is 65535, the largest
    // 16-bit count.
    if (maxp.maxPoints > 0xFFF7 || maxp.maxCompositePoints > 0xFFF7 || maxp.maxContours > 32767
        || maxp.maxCompositeContours > 32767)
        return 0x1400;
    uint64_t size = uint64_t(maxp.maxStorage) * 4 + uint64_t(maxp.maxFunctionDefs) * 8;
    const uint64_t definitionsEnd = size + uint64_t(maxp.maxInstructionDefs) * 8;
    // Each 2-byte entry takes 4 bytes in memory, and an odd byte at the end is dropped: a table of
    // 5 bytes gives 10, cut to 8, for two entries.
    const uint64_t cvtBytes = (uint64_t(cvtLength) * 2) & ~uint64_t(3);
    size = align8(definitionsEnd + (cvtBytes > 0xFFFFFFFFu ? 0 : cvtBytes)) + 432 + programLength;
    size = align8(size) + 96;
    size += align8(ttZoneBytes(uint64_t(maxp.maxTwilightPoints) + kPhantomPoints, 1));
    // However little a font declares, at least 1024 bytes follow the definitions.
    if (size < definitionsEnd + 1024)
        size = definitionsEnd + 1024;
    *fontBlock = align8(size) + 4;
    const uint64_t walk = maxp.maxComponentDepth < 2 ? 192 : 96 * (uint64_t(maxp.maxComponentDepth) + 1);
    const uint64_t points = uint64_t(largerOf(maxp.maxPoints, maxp.maxCompositePoints)) + kPhantomPoints;
    const uint64_t contours = uint64_t(largerOf(maxp.maxContours, maxp.maxCompositeContours)) + 1;
    const uint64_t elements
        = largerOf(uint32_t(maxp.maxComponentDepth) + 1, 2) + largerOf(maxp.maxComponentElements, 3);
    // A font that declares no stack still gets one element.
    const uint64_t stack = maxp.maxStackElements ? uint64_t(maxp.maxStackElements) * 4 : 4;
    const uint64_t glyph = walk + align8(ttZoneBytes(points, contours)) + elements * kTTElementBytes
        + align8(elements) + stack;
    if (glyph > kTTGlyphBlockLimit)
        return 0x1400;
    *glyphBlock
        = glyph + 4 + (kElementSlot > kTTElementBytes ? elements * (kElementSlot - kTTElementBytes) : 0);
    return 0;
}

void ttScalerOpen(GlyphScaler* scaler, FontStatus* status)
{
    FontInstance* font = scaler->font;
    auto* tt = static_cast<TTScalerState*>(
        fontAllocZeroed(scaler->allocator, status, sizeof(TTScalerState), FontModuleTrueType));
    if (!tt)
        return;
    // Attached before the table checks, so that ttScalerClose can free it when one of them fails.
    scaler->tt = tt;
    tt->scaler = scaler;
    tt->allocator = scaler->allocator;
    tt->stemEstimate = ttStemEstimate(fontGetWeightClass(font));
    tt->needsSetup = 1;
    tt->scaleFactor = 1;
    tt->loader.font = font;
    tt->loader.fetch = fetchRange;
    tt->loader.release = releaseRange;
    tt->loader.client = tt;
    FontTable* maxp = fontGetMaxpTable(font);
    if (!maxp) {
        failTrueType(status, FontErrorMissingTable, __LINE__);
        return;
    }
    FontTableSpan span;
    span.offset = 0;
    span.length = -1;
    FontStatus readStatus = 0;
    maxp->lockSpan(maxp, &readStatus, &span);
    static constexpr uint8_t kVersion1[4] = { 0, 1, 0, 0 };
    // Version 1.0 of the table carries the limits from which the memory sizes are computed; the
    // short version 0.5 holds only the glyph count and is refused.
    if (!span.data || span.length != int64_t(kMaxpLength) || std::memcmp(span.data, kVersion1, 4) != 0)
        failTrueType(status, FontErrorBadData, __LINE__);
    else
        ttReadMaxp(span.data, &tt->maxp);
    // Reached on both outcomes, since the lock has to be given back after bad data too.
    maxp->unlockSpan(maxp, &span);
}

void ttScalerClose(GlyphScaler* scaler)
{
    TTScalerState* tt = scaler->tt;
    if (!tt)
        return;
    for (TTRangeNode* node = tt->ranges; node;) {
        // Read first, because the node is freed before the loop moves on. Ranges that are still
        // held are unlocked on the way.
        TTRangeNode* next = node->next;
        if (node->used)
            node->table->unlockSpan(node->table, &node->span);
        fontFree(tt->allocator, node);
        node = next;
    }
    ttHintDestroy(tt->allocator, tt->hint);
    fontFree(tt->allocator, tt->key);
    fontFree(tt->allocator, tt->fontBlock);
    fontFree(tt->allocator, tt->glyphBlock);
    fontFree(tt->allocator, tt);
    // With the pointer cleared, a second close does nothing and ttGlyphCount returns 0.
    scaler->tt = nullptr;
}

uint32_t ttGlyphCount(GlyphScaler* scaler)
{
    return scaler->tt ? scaler->tt->maxp.numGlyphs : 0;
}

void ttGetOutline(GlyphScaler* scaler, uint32_t glyph, const GlyphTransform& t, GlyphOutline* outline)
{
    // Has to be in place before drawGlyph, since beginOutline takes the outline from the builder.
    scaler->builder.outline = outline;
    drawGlyph(scaler, glyph, t, 1, &scaler->builder.sink, t.tx, t.ty, beginOutline);
    // After a failure the outline is left unfinished, and scaler->error tells the caller.
    if (!fontFailed(&scaler->error))
        outlineBuilderFinish(&scaler->builder, scaler->outputAllocator, outline);
}

void ttGetBitmap(
    GlyphScaler* scaler, uint32_t glyph, const GlyphTransform& t, int32_t* advanceX, int32_t* advanceY)
{
    const int32_t oversampling = scaler->renderMode == RenderLcd ? 3 : 1;
    // Only the fractions of the translation take part in rasterising.
    const int32_t fractionX = (t.tx & 0xFFFF) * oversampling;
    // The mask gives a fraction from 0 up to 1 for negative values too: -0.25 leaves 0.75, with -1
    // as the whole part. In x the fraction is counted in samples, so 0.25 becomes 0.75 at an
    // oversampling of 3.
    const int32_t fractionY = t.ty & 0xFFFF;
    drawGlyph(scaler, glyph, t, oversampling, &scaler->rasterizer.sink, fractionX, fractionY, beginBitmap);
    *advanceX = scaler->tt->advanceX;
    *advanceY = scaler->tt->advanceY;
}

} // namespace fontengine
