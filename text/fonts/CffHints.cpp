// text/fonts/CffHints.cpp
#include "text/fonts/CffHints.h"

#include "text/fonts/FontInstance.h"
#include "text/fonts/ScalerTransform.h"

#include <cstring>
#include <initializer_list>

namespace fontengine {

namespace {

// Every error of this module goes through here, so the recorded code carries the module tag and
// the source location next to the kind.
void failCffHints(FontStatus* status, FontErrorKind kind, uint32_t location)
{
    fontSetError(status, fontErrorCode(kind, FontModuleCffHints, location));
}

// Coordinates, scales and widths here are 16.16 fixed point: kOne is one pixel or one font unit,
// depending on the value, and kHalf is half of it.
constexpr int32_t kOne = 0x10000;
constexpr int32_t kHalf = 0x8000;

// Rounds to a whole pixel with halves going up: 1.5 becomes 2 and -0.5 becomes 0. The sum is
// formed in 64 bits so that values near the int32 limit do not wrap before the clamp.
int32_t roundPixel(int32_t v)
{
    return fontClamp32((int64_t(v) + kHalf) & ~int64_t(0xFFFF));
}

// The negation is done in 64 bits because the most negative int32 has no positive counterpart.
int32_t magnitudeOf(int32_t v)
{
    return v < 0 ? fontClamp32(-int64_t(v)) : v;
}

// True for the upper edge of a pair and for a lone top edge alike; it decides which of a stem's
// two device positions an edge is written back to.
bool isTop(const HintEdge& e)
{
    return e.flags & (HintGhostTop | HintPairTop);
}

} // namespace

// The mask starts out not valid, which hintMapBuild takes as "no mask read yet" and answers by
// selecting every hint.
void hintMaskInit(HintMask* mask, FontStatus* status)
{
    std::memset(mask, 0, sizeof(*mask));
    mask->status = status;
}

// Sets the first bitCount bits from the most significant end: 10 hints give the bytes FF C0 and a
// byteCount of 2. A count that is too large records the error and leaves the mask as it was, so
// callers test the status afterwards.
void hintMaskSetAll(HintMask* mask, uint32_t bitCount)
{
    if (bitCount > kMaxHints) {
        failCffHints(mask->status, FontErrorOutline, __LINE__);
        return;
    }
    // Clearing first matters when the mask held more hints before: bits past bitCount must be 0,
    // since hintMaskTest checks against kMaxHints and not against bitCount.
    std::memset(mask->mask, 0, sizeof(mask->mask));
    for (uint32_t i = 0; i < bitCount; ++i)
        mask->mask[i >> 3] |= uint8_t(0x80 >> (i & 7));
    mask->bitCount = bitCount;
    mask->byteCount = (bitCount + 7) / 8;
    mask->isValid = 1;
    mask->isNew = 1;
}

// An index past the mask's capacity counts as not selected, so loops over a longer stem array stay
// inside the 12 bytes.
bool hintMaskTest(const HintMask* mask, uint32_t bit)
{
    return bit < kMaxHints && (mask->mask[bit >> 3] & (0x80 >> (bit & 7)));
}

// Copies the decomposition into the size state. The vertical scale sy doubles as ppem, so
// darkening and the monochrome threshold follow the glyph's height in pixels, not its width.
void cffDecomposeTransform(CffSizeState* state, const FixedMatrix& m, int32_t oversampling)
{
    DecomposedTransform d;
    glyphScalerSetTransform(m, oversampling, &d);
    state->rxx = d.rxx;
    state->rxy = d.rxy;
    state->ryx = d.ryx;
    state->ryy = d.ryy;
    state->sx = d.sx;
    state->k = d.k;
    state->sy = d.sy;
    state->ppem = d.sy;
}

// Returns the amount by which one side of a stem moves, in font units; a stem therefore grows by
// twice the result. emRatio converts font units to thousandths of an em (1.0 for a 1000-unit
// font), and stemWidth and bolden are font units.
int32_t cffComputeDarkening(
    int32_t emRatio, int32_t ppem, int32_t stemWidth, int32_t bolden, int32_t darkened)
{
    // 655 is just under 0.01 in 16.16. Smaller ratios, zero and negative ones included, get no
    // darkening at all, which also keeps the division by emRatio below from blowing up.
    if (emRatio < 655 || (!bolden && !darkened))
        return 0;
    int32_t darkening = 0;
    if (darkened) {
        const int32_t w = fixMul(fontClamp32(int64_t(stemWidth) + bolden), emRatio);
        // The curve is chosen by stem width times ppem, and its pieces meet at the limits: at 1000
        // both neighbours give 275 / ppem, since 525 - 1000 / 4 = 275. From 2333 on d stays 0, so
        // thick stems are not darkened.
        const int32_t s = fixMul(w, ppem);
        int32_t d = 0;
        if (s < 500 * kOne)
            d = fixDiv(400 * kOne, ppem);
        else if (s < 1000 * kOne)
            d = fixDiv(525 * kOne, ppem) - fixMul(w, 0x4000);
        else if (s < 1667 * kOne)
            d = fixDiv(275 * kOne, ppem);
        else if (s < 2333 * kOne)
            d = fixDiv(963 * kOne, ppem) - fixMul(w, 27066);
        // Dividing by twice emRatio returns to font units and halves the amount for one side. With
        // a ratio of 1, ppem 16 and a 75-unit stem, s is 1200, d is 275 / 16 = 17.2 and the result
        // is about 8.6.
        darkening = fixDiv(d, fontClamp32(2 * int64_t(emRatio)));
    }
    return fontClamp32(int64_t(darkening) + bolden / 2);
}

// Needs the font's current Private values, concatenated and darkenY to be set already. The steps
// depend on each other: zones are collected, flat edges aligned to the family, blueScale limited,
// the boost derived from it, and only then are the flat edges placed in device space.
void cffBluesInit(CffBluesRecord* blues, CffSizeState* state)
{
    std::memset(blues, 0, sizeof(*blues));
    const CffFont* font = state->font;
    blues->scale = state->concatenated.d;
    blues->blueScale = font->blueScale;
    blues->blueShift = font->blueShift;
    blues->blueFuzz = font->blueFuzz;
    // Darkening keeps bottom edges in place and raises top edges by the full growth of the stem,
    // so top zones are raised by the same amount to keep catching them.
    const int32_t darkenTwice = fontClamp32(2 * int64_t(state->darkenY));
    const int32_t scale = blues->scale;

    // Fonts of language group 1 may be aligned to the em box instead of to zones.
    if (font->languageGroup == 1) {
        const FontInstance* instance = state->instance;
        const int32_t ascent = instance ? instance->ascender : 880;
        const int32_t descent = instance ? instance->descender : -120;
        const int32_t upem = instance && instance->unitsPerEm ? instance->unitsPerEm : 1000;
        int32_t bottom = -120 * kOne, top = 880 * kOne;
        // The instance's metrics are used only if they span exactly one em; otherwise the box
        // stays at -120 and 880.
        if (ascent - descent == upem) {
            bottom = fontClamp32(int64_t(descent) * kOne);
            top = fontClamp32(int64_t(ascent) * kOne);
        }
        // The box replaces the zones when there are none, or when the only two lie wholly outside
        // it. The early return leaves count at 0, so cffBluesCapture then never matches.
        const CffBlues& v = font->blueValues;
        if (v.count == 0
            || (v.count == 4 && v.values[0] < bottom && v.values[1] < bottom && v.values[2] > top
                && v.values[3] > top)) {
            HintEdge& low = blues->emBoxBottomEdge;
            // The edge sits just outside the box and half a pixel beyond the rounded position. At
            // 0.016 pixels per unit and without darkening, -120 scales to -1.92 and lands at -2.5,
            // and 880 scales to 14.08 and lands at 14.5.
            low.csCoord = bottom - 1;
            low.dsCoord = roundPixel(fixMul(low.csCoord, scale)) - kHalf;
            low.flags = HintGhostBottom | HintLocked | HintSynthetic;
            low.scale = scale;
            HintEdge& high = blues->emBoxTopEdge;
            high.csCoord = fontClamp32(int64_t(top | 1) + darkenTwice);
            high.dsCoord = roundPixel(fixMul(high.csCoord, scale)) + kHalf;
            high.flags = HintGhostTop | HintLocked | HintSynthetic;
            high.scale = scale;
            blues->doEmBoxHints = 1;
            return;
        }
    }

    int32_t maxZoneHeight = 0;
    // Inverted zones and those beyond the twelfth are dropped. The flat edge is the side facing
    // the glyph body: the top of a bottom zone, the bottom of a top zone. The other side holds the
    // overshoot.
    auto addZone = [&](int32_t bottom, int32_t top, bool isBottom) {
        if (top < bottom || blues->count >= 12)
            return;
        BlueZone& zone = blues->zones[blues->count++];
        zone.bottomZone = isBottom;
        zone.csBottomEdge = bottom;
        zone.csTopEdge = top;
        zone.csFlatEdge = isBottom ? top : bottom;
        if (top - bottom > maxZoneHeight)
            maxZoneHeight = top - bottom;
    };
    // Values come in pairs and an odd last one is ignored. The first pair is the baseline zone and
    // is not shifted; the later pairs are top zones.
    for (uint32_t i = 0; i + 1 < font->blueValues.count; i += 2) {
        const int32_t bottom = font->blueValues.values[i], top = font->blueValues.values[i + 1];
        if (i == 0)
            addZone(bottom, top, true);
        else
            addZone(
                fontClamp32(int64_t(bottom) + darkenTwice), fontClamp32(int64_t(top) + darkenTwice), false);
    }
    // OtherBlues add bottom zones only, so these too stay unshifted.
    for (uint32_t i = 0; i + 1 < font->otherBlues.count; i += 2)
        addZone(font->otherBlues.values[i], font->otherBlues.values[i + 1], true);

    // Family alignment: a flat edge within a pixel of the family's moves
    // to it, so that related fonts share their baselines and heights.
    const int32_t unitsPerPixel = fixDiv(kOne, scale);
    // Only csFlatEdge is changed here; the zone's own bottom and top edges still decide what is
    // captured.
    for (uint32_t z = 0; z < blues->count; ++z) {
        BlueZone& zone = blues->zones[z];
        int32_t best = zone.csFlatEdge;
        // Starting at one pixel and comparing strictly means that a candidate a full pixel away is
        // refused, and that of equally near ones the first is kept.
        int32_t minDiff = unitsPerPixel;
        auto consider = [&](int32_t candidate) {
            const int32_t diff = magnitudeOf(fontClamp32(int64_t(zone.csFlatEdge) - candidate));
            if (diff < minDiff) {
                minDiff = diff;
                best = candidate;
            }
            // An exact match cannot be improved on, so the caller may stop scanning.
            return diff == 0;
        };
        // Bottom zones compare with the top value of each family pair, and with the first
        // FamilyBlues pair, because that is where their flat edge is. Top zones use the bottom
        // values from index 2 on, raised like the zones themselves.
        if (zone.bottomZone) {
            for (uint32_t i = 0; i + 1 < font->familyOtherBlues.count; i += 2)
                if (consider(font->familyOtherBlues.values[i + 1]))
                    break;
            if (font->familyBlues.count > 1)
                consider(font->familyBlues.values[1]);
        } else if (font->familyBlues.count > 2) {
            for (uint32_t i = 2; i + 1 < font->familyBlues.count; i += 2)
                if (consider(fontClamp32(int64_t(font->familyBlues.values[i]) + darkenTwice)))
                    break;
        }
        zone.csFlatEdge = best;
    }

    // Keeps the tallest zone within one pixel at every scale where overshoot is suppressed: a zone
    // 30 units high limits blueScale to 1/30 pixel per unit. The test for 0 also avoids dividing
    // by it.
    if (maxZoneHeight > 0) {
        const int32_t limit = fixDiv(kOne, maxZoneHeight);
        if (limit < blues->blueScale)
            blues->blueScale = limit;
    }
    // Below blueScale, round shapes are flattened to the flat edge. The boost falls from 0.6 pixel
    // towards 0 as scale nears blueScale (39322 is 0.6 in 16.16): at half of blueScale it is 0.3,
    // so a top edge at 14.3 rounds to 15 instead of 14.
    if (scale < blues->blueScale) {
        blues->suppressOvershoot = 1;
        // A negative blue scale (the font's) makes the quotient saturate.
        const int64_t boost = 39322 - int64_t(fixDiv(fixMul(39322, scale), blues->blueScale));
        // The cap stays just under half a pixel, so the boost alone cannot move an edge that
        // already lies on a whole pixel.
        blues->boost = int32_t(boost > 0x7FFF ? 0x7FFF : boost);
    }
    // With darkening on, flat edges round to the nearest pixel without a push; overshoot
    // suppression itself stays in force.
    if (state->darkening)
        blues->boost = 0;
    for (uint32_t z = 0; z < blues->count; ++z) {
        BlueZone& zone = blues->zones[z];
        const int32_t flat = fixMul(zone.csFlatEdge, scale);
        // The boost pushes outward, down for bottom zones and up for top zones, before rounding.
        zone.dsFlatEdge = roundPixel(
            fontClamp32(zone.bottomZone ? int64_t(flat) - blues->boost : int64_t(flat) + blues->boost));
    }
}

// Tries the zones in order, and the first match wins. A bottom edge can only match a bottom zone
// and a top edge only a top zone, with blueFuzz widening the zone on both sides. Returns false and
// leaves both edges alone if nothing matches.
bool cffBluesCapture(const CffBluesRecord* blues, HintEdge* bottom, HintEdge* top)
{
    HintEdge* captured = nullptr;
    int32_t position = 0;
    for (uint32_t z = 0; z < blues->count && !captured; ++z) {
        const BlueZone& zone = blues->zones[z];
        const int64_t low = int64_t(zone.csBottomEdge) - blues->blueFuzz;
        const int64_t high = int64_t(zone.csTopEdge) + blues->blueFuzz;
        if (zone.bottomZone && bottom->flags && bottom->csCoord >= low && bottom->csCoord <= high) {
            captured = bottom;
            if (blues->suppressOvershoot) {
                position = zone.dsFlatEdge;
            } else {
                position = roundPixel(bottom->dsCoord);
                // Overshoot of at least blueShift units must stay visible, so the edge is kept at
                // least one pixel beyond the flat edge. With the flat edge at 0, blueShift 7 and
                // an edge at -12 units and -0.4 pixel, rounding gives 0 and this makes it -1.
                if (int64_t(zone.csTopEdge) - bottom->csCoord >= blues->blueShift
                    && position > zone.dsFlatEdge - kOne)
                    position = zone.dsFlatEdge - kOne;
            }
        } else if (!zone.bottomZone && top->flags && top->csCoord >= low && top->csCoord <= high) {
            captured = top;
            if (blues->suppressOvershoot) {
                position = zone.dsFlatEdge;
            } else {
                position = roundPixel(top->dsCoord);
                if (int64_t(top->csCoord) - zone.csBottomEdge >= blues->blueShift
                    && position < zone.dsFlatEdge + kOne)
                    position = zone.dsFlatEdge + kOne;
            }
        }
    }
    if (!captured)
        return false;
    // Both edges move by the same distance, so the stem keeps its width, and both are locked, so
    // the grid alignment in hintMapBuild leaves them where the zone put them.
    const int32_t move = fontClamp32(int64_t(position) - captured->dsCoord);
    for (HintEdge* edge : { bottom, top }) {
        if (edge->flags) {
            edge->dsCoord = fontClamp32(int64_t(edge->dsCoord) + move);
            edge->flags |= HintLocked;
        }
    }
    return true;
}

// Turns a stem into edges in the glyph's coordinates. A flags value of 0 marks an edge the stem
// does not have, which is why both are cleared first.
void hintEdgeFromStem(const StemHint* stems, uint32_t index, const CffSizeState* state, int32_t origin,
    int32_t scale, HintEdge* bottom, HintEdge* top)
{
    const StemHint& stem = stems[index];
    std::memset(bottom, 0, sizeof(*bottom));
    std::memset(top, 0, sizeof(*top));
    const int64_t width = int64_t(stem.max) - stem.min;
    // Widths of -21 and -20 are the charstring format's marks for a single edge. A stem with min
    // 21 and max 0 gives only a bottom edge at 0; one with min 700 and max 680 gives only a top
    // edge at 700.
    if (width == -21 * kOne) {
        bottom->flags = HintGhostBottom;
        bottom->csCoord = stem.max;
    } else if (width == -20 * kOne) {
        top->flags = HintGhostTop;
        top->csCoord = stem.min;
    } else if (width < 0) {
        // Any other negative width is a stem given upside down, so its ends are swapped: min 100
        // and max 60 become bottom 60 and top 100.
        bottom->flags = HintPairBottom;
        bottom->csCoord = stem.max;
        top->flags = HintPairTop;
        top->csCoord = stem.min;
    } else {
        bottom->flags = HintPairBottom;
        bottom->csCoord = stem.min;
        top->flags = HintPairTop;
        top->csCoord = stem.max;
    }
    // The whole growth of the darkened stem goes to the top edge, in step with the shifted top
    // zones of cffBluesInit.
    if (top->flags)
        top->csCoord = fontClamp32(int64_t(top->csCoord) + 2 * int64_t(state->darkenY));
    for (HintEdge* edge : { bottom, top }) {
        if (!edge->flags)
            continue;
        edge->index = index;
        edge->csCoord = fontClamp32(int64_t(edge->csCoord) + origin);
        edge->scale = scale;
        // A stem placed by an earlier map of the glyph returns at the same device position and
        // locked, so it does not jump when the hint mask changes midway through the outline.
        if (stem.used) {
            edge->dsCoord = edge == top ? stem.maxDS : stem.minDS;
            edge->flags |= HintLocked;
        } else {
            edge->dsCoord = fixMul(edge->csCoord, scale);
        }
    }
}

// A map given no initial map becomes its own, which is how hintMapInsert recognises the initial
// one. The edges are not cleared; count 0 makes them unused.
void hintMapInit(
    HintMap* map, const CffSizeState* state, HintMap* initialMap, FontArray* moves, int32_t scale)
{
    map->state = state;
    map->initialMap = initialMap ? initialMap : map;
    map->moves = moves;
    map->scale = scale;
    map->count = 0;
    map->lastIndex = 0;
    map->isValid = 0;
    map->hinted = state->hinting;
}

// Adds a pair or a single edge, or silently drops it if it conflicts with what is already there.
// Earlier insertions therefore win, and callers insert the most important edges first. The edges
// passed in may have their dsCoord changed.
void hintMapInsert(HintMap* map, HintEdge* bottom, HintEdge* top)
{
    const bool pair = bottom->flags && top->flags;
    if (!bottom->flags && !top->flags)
        return;
    if (pair && top->csCoord < bottom->csCoord)
        return;
    // For a single edge first and last are the same, so the order checks below serve both cases.
    HintEdge* first = bottom->flags ? bottom : top;
    HintEdge* last = pair ? top : first;
    uint32_t index = 0;
    while (index < map->count && map->edges[index].csCoord < first->csCoord)
        ++index;
    if (index < map->count) {
        // Refused are an edge at an occupied position, a pair that would enclose or touch the next
        // edge, and anything that would fall between the two edges of an existing pair.
        const HintEdge& next = map->edges[index];
        if (next.csCoord == first->csCoord || (pair && top->csCoord >= next.csCoord)
            || (next.flags & HintPairTop))
            return;
    }
    HintMap* initial = map->initialMap;
    // Edges without a fixed position are placed by the initial map, so they follow the blue zone
    // alignment around them. A pair maps only its middle and keeps its natural width: for 100 to
    // 140 at scale 0.05 with the middle mapped to 6.3, the edges go to 5.3 and 7.3.
    if (initial != map && initial->isValid && !(first->flags & HintLocked)) {
        if (pair) {
            const int32_t mid
                = hintMapMap(initial, fontClamp32((int64_t(bottom->csCoord) + top->csCoord) / 2));
            const int32_t half
                = fixMul(fontClamp32((int64_t(top->csCoord) - bottom->csCoord) / 2), map->scale);
            bottom->dsCoord = fontClamp32(int64_t(mid) - half);
            top->dsCoord = fontClamp32(int64_t(mid) + half);
        } else {
            first->dsCoord = hintMapMap(initial, first->csCoord);
        }
    }
    // Font-unit order alone is not enough: after alignment, device order could be reversed, and
    // the map would then fold back on itself.
    if (index > 0 && first->dsCoord < map->edges[index - 1].dsCoord)
        return;
    if (index < map->count && last->dsCoord > map->edges[index].dsCoord)
        return;
    const uint32_t n = pair ? 2 : 1;
    if (map->count + n > kMaxHintEdges)
        return;
    std::memmove(&map->edges[index + n], &map->edges[index], (map->count - index) * sizeof(HintEdge));
    map->edges[index] = *first;
    if (pair)
        map->edges[index + 1] = *top;
    map->count += n;
}

// Builds the map in stages: aligned stems first, then the remaining ones placed relative to the
// initial map, then grid alignment, and finally the positions are stored in the stems. The initial
// map stops after the aligned stems, plus an edge at 0 if needed, and stores nothing.
void hintMapBuild(
    HintMap* map, FontArray* hStems, FontArray* vStems, HintMask* mask, int32_t origin, bool initial)
{
    const CffSizeState* state = map->state;
    const uint32_t hCount = fontArrayCount(hStems);
    const uint32_t total = hCount + fontArrayCount(vStems);
    // The initial map is built on first need with every hint selected, whatever mask is given. The
    // recursion goes one level deep, because the inner call passes initial as true.
    if (!initial && !map->initialMap->isValid) {
        HintMask all;
        hintMaskInit(&all, mask->status);
        hintMaskSetAll(&all, total);
        if (fontFailed(mask->status))
            return;
        hintMapBuild(map->initialMap, hStems, vStems, &all, origin, true);
    }
    if (!mask->isValid) {
        hintMaskSetAll(mask, total);
        if (fontFailed(mask->status))
            return;
    }
    map->count = 0;
    map->lastIndex = 0;
    // The em box edges go in first, so a stem that collides with them is dropped rather than the
    // box.
    if (state->blues.doEmBoxHints) {
        HintEdge none = {};
        HintEdge low = state->blues.emBoxBottomEdge;
        HintEdge high = state->blues.emBoxTopEdge;
        hintMapInsert(map, &low, &none);
        none = {};
        hintMapInsert(map, &none, &high);
    }
    // A working copy, so that stems handled in the first pass can be struck off while the caller's
    // mask keeps its selection.
    HintMask work = *mask;
    StemHint* stems = fontArrayItems<StemHint>(hStems);
    for (uint32_t i = 0; i < hCount; ++i) {
        if (!hintMaskTest(&work, i))
            continue;
        HintEdge bottom, top;
        hintEdgeFromStem(stems, i, state, origin, map->scale, &bottom, &top);
        // Stems already placed, or caught by a blue zone, are inserted before all others and so
        // win conflicts. Their bit is cleared even when hintMapInsert drops them, so they are not
        // tried again unaligned.
        if ((bottom.flags & HintLocked) || (top.flags & HintLocked)
            || cffBluesCapture(&state->blues, &bottom, &top)) {
            hintMapInsert(map, &bottom, &top);
            work.mask[i >> 3] &= uint8_t(~(0x80 >> (i & 7)));
        }
    }
    if (initial) {
        // If all edges lie on one side of 0, or there are none, the baseline is pinned to device
        // 0, which keeps it from drifting with the nearest stem.
        if (map->count == 0 || map->edges[0].csCoord > 0 || map->edges[map->count - 1].csCoord < 0) {
            HintEdge zero = { HintGhostBottom | HintLocked | HintSynthetic, 0, 0, 0, map->scale };
            HintEdge none = {};
            hintMapInsert(map, &zero, &none);
        }
    } else {
        for (uint32_t i = 0; i < hCount; ++i) {
            if (!hintMaskTest(&work, i))
                continue;
            HintEdge bottom, top;
            hintEdgeFromStem(stems, i, state, origin, map->scale, &bottom, &top);
            hintMapInsert(map, &bottom, &top);
        }
    }

    // Align the edges that are not locked to whole pixels, moving each the
    // shorter way when its neighbours leave room half a pixel wide.
    fontArrayClear(map->moves);
    HintEdge* e = map->edges;
    const uint32_t count = map->count;
    for (uint32_t i = 0; i < count;) {
        // A pair moves as one unit, with i its bottom and j its top; for a single edge j equals i.
        const uint32_t j = (e[i].flags & HintPairBottom) && i + 1 < count ? i + 1 : i;
        if (!(e[i].flags & HintLocked)) {
            // The unit moves by the smallest shift that puts either of its edges on a whole pixel.
            // For 3.3 and 5.6 that is up 0.4 or down 0.3, so it moves down to 3.0 and 5.3. The
            // mask gives the distance from the pixel below for negative positions too.
            const int32_t fracI = e[i].dsCoord & 0xFFFF, fracJ = e[j].dsCoord & 0xFFFF;
            const int32_t upI = fracI ? kOne - fracI : 0, upJ = fracJ ? kOne - fracJ : 0;
            const int32_t moveUp = upI < upJ ? upI : upJ;
            const int32_t moveDown = -(fracI < fracJ ? fracI : fracJ);
            // After the move, at least half a pixel must remain to the neighbour; the outermost
            // edges have nothing in their way.
            const bool roomAbove
                = j == count - 1 || int64_t(e[j + 1].dsCoord) >= int64_t(e[j].dsCoord) + moveUp + kHalf;
            const bool roomBelow
                = i == 0 || int64_t(e[i - 1].dsCoord) <= int64_t(e[i].dsCoord) + moveDown - kHalf;
            // A second try only makes sense if the edge above is not locked and may itself still
            // move up.
            const bool canRecord = j + 1 < count && !(e[j + 1].flags & HintLocked);
            int32_t move = 0;
            if (roomAbove && roomBelow) {
                // Equal distances go up, because the comparison is strict.
                move = -moveDown < moveUp ? moveDown : moveUp;
            } else if (roomAbove) {
                move = moveUp;
            } else if (roomBelow) {
                move = moveDown;
                // Down was taken although up was shorter. The entry holds the distance from the
                // lowered position to the upper one: with 0.6 down and 0.4 up it is 1.0.
                if (moveUp < -moveDown && canRecord) {
                    const HintMove entry = { j, moveUp - moveDown };
                    fontArrayAppend(map->moves, &entry);
                }
            } else if (canRecord) {
                const HintMove entry = { j, moveUp };
                fontArrayAppend(map->moves, &entry);
            }
            e[i].dsCoord = fontClamp32(int64_t(e[i].dsCoord) + move);
            if (j != i)
                e[j].dsCoord = fontClamp32(int64_t(e[j].dsCoord) + move);
        }
        // Each edge's scale is the slope to the edge above it, so it can be set only once that
        // upper edge has been placed. Equal font-unit positions keep the old scale.
        if (i > 0 && e[i].csCoord != e[i - 1].csCoord)
            e[i - 1].scale = fixDiv(fontClamp32(int64_t(e[i].dsCoord) - e[i - 1].dsCoord),
                fontClamp32(int64_t(e[i].csCoord) - e[i - 1].csCoord));
        if (j != i && e[j].csCoord != e[i].csCoord)
            e[i].scale = fixDiv(fontClamp32(int64_t(e[j].dsCoord) - e[i].dsCoord),
                fontClamp32(int64_t(e[j].csCoord) - e[i].csCoord));
        i = j + 1;
    }
    // Runs from the top down, since an upper edge that moves up may open the room the one below
    // was waiting for.
    for (uint32_t m = fontArrayCount(map->moves); m > 0; --m) {
        const HintMove& entry = fontArrayItems<HintMove>(map->moves)[m - 1];
        const uint32_t j = entry.j;
        if (j + 1 < count && int64_t(e[j + 1].dsCoord) >= int64_t(e[j].dsCoord) + entry.moveUp + kHalf) {
            e[j].dsCoord = fontClamp32(int64_t(e[j].dsCoord) + entry.moveUp);
            // j names the upper edge of a pair, so its bottom edge has to follow to preserve the
            // width.
            if (j > 0 && (e[j].flags & HintPairTop))
                e[j - 1].dsCoord = fontClamp32(int64_t(e[j - 1].dsCoord) + entry.moveUp);
        }
    }
    // Stores the final positions in the stems, which locks them for the glyph's later maps.
    // Synthetic edges belong to no stem and are passed over.
    if (!initial) {
        for (uint32_t i = 0; i < count; ++i) {
            if ((e[i].flags & HintSynthetic) || e[i].index >= hCount)
                continue;
            StemHint& stem = stems[e[i].index];
            if (isTop(e[i]))
                stem.maxDS = e[i].dsCoord;
            else
                stem.minDS = e[i].dsCoord;
            stem.used = 1;
        }
    }
    map->isValid = 1;
    mask->isNew = 0;
}

// Maps a font-unit y to device y. Without edges, or with hinting off, this is plain scaling. The
// search starts at the segment found last time, which suits outlines whose points lie close
// together, and so the map is modified by lookups.
int32_t hintMapMap(HintMap* map, int32_t csY)
{
    if (map->count == 0 || !map->hinted)
        return fixMul(csY, map->scale);
    // The remembered index is checked against count because a rebuilt map may have fewer edges.
    uint32_t i = map->lastIndex < map->count ? map->lastIndex : 0;
    while (i + 1 < map->count && csY >= map->edges[i + 1].csCoord)
        ++i;
    while (i > 0 && csY < map->edges[i].csCoord)
        --i;
    map->lastIndex = i;
    const HintEdge& edge = map->edges[i];
    const int32_t delta = fontClamp32(int64_t(csY) - edge.csCoord);
    // Below the first edge no segment exists, so the map's own scale continues downward from that
    // edge. Above the last edge, that edge's scale is used.
    if (i == 0 && csY < edge.csCoord)
        return fontClamp32(int64_t(edge.dsCoord) + fixMul(delta, map->scale));
    return fontClamp32(int64_t(edge.dsCoord) + fixMul(delta, edge.scale));
}

// Brings the size state up to date for one glyph. cffSelectFd comes first, because the FontMatrix
// and Private values compared and used below depend on the selected FD.
void cffSetupForGlyph(CffSizeState* state, uint32_t glyph, const FixedMatrix& m, int32_t oversampling)
{
    CffFont* font = state->font;
    const int32_t fdChanged = cffSelectFd(font, glyph);
    // A state with valid at 0 counts as changed, so clearing it forces a full recomputation.
    const bool matrixChanged = !state->valid || std::memcmp(&state->lastRequest, &m, sizeof(m)) != 0
        || std::memcmp(&state->lastFontMatrix, &font->fontMatrix, sizeof(FractMatrix)) != 0
        || state->lastOversampling != oversampling;
    if (matrixChanged) {
        cffDecomposeTransform(state, m, oversampling);
        state->concatenated = matrixConcatFract(font->fontMatrix, { state->sx, 0, state->k, state->sy });
        state->lastRequest = m;
        state->lastFontMatrix = font->fontMatrix;
        state->lastOversampling = oversampling;
    }
    if (matrixChanged || fdChanged || state->lastDarkening != state->darkening) {
        // Darkening is computed as if the size were at least 4 pixels per em, which bounds the
        // divisions by ppem.
        const int32_t ppem = state->ppem > 4 * kOne ? state->ppem : 4 * kOne;
        // A FontMatrix scale of 0.001 gives a ratio of 1.0, and 1/2048 gives about 0.49.
        state->emRatioX = fractMul(1000 * kOne, font->fontMatrix.a);
        // Without a standard width, 75 thousandths of an em is assumed: about 154 units in a
        // 2048-unit font.
        state->stdVW = font->stdVW > 0 ? font->stdVW : fixDiv(75 * kOne, state->emRatioX);
        if (state->emboldenX > 0) {
            const int32_t upem
                = state->instance && state->instance->unitsPerEm ? state->instance->unitsPerEm : 1000;
            int32_t amount = state->emboldenX;
            // Emboldening adds at least one pixel of width: with 1000 units per em at 20 pixels, a
            // pixel is 50 units, so a request for 30 is raised to 50 and each side gets 25. It
            // replaces stem darkening in x, whereas in y cffComputeDarkening combines the two.
            const int32_t pixel = fixDiv(fontClamp32(int64_t(upem) * kOne), ppem);
            if (amount < pixel)
                amount = pixel;
            state->darkenX = state->emRatioX >= 655 ? amount / 2 : 0;
        } else {
            state->darkenX = cffComputeDarkening(state->emRatioX, ppem, state->stdVW, 0, state->darkening);
        }
        state->emRatioY = fractMul(1000 * kOne, font->fontMatrix.d);
        state->stdHW = fixDiv((cffHighContrast(font) ? 75 : 110) * kOne, state->emRatioY);
        state->darkenY
            = cffComputeDarkening(state->emRatioY, ppem, state->stdHW, state->emboldenY, state->darkening);
        state->darkeningActive = state->darkenX != 0 || state->darkenY != 0;
        state->reverseWinding = 0;
        state->lastDarkening = state->darkening;
        // Comes last because the zones are shifted by darkenY and scaled by concatenated.
        cffBluesInit(&state->blues, state);
    }
    state->valid = 1;
    // The threshold of monochrome bitmaps: a stem as thin as the font's
    // standard stems still sets its pixels.
    const int64_t sxUnit = fractMul(state->ppem, font->fontMatrix.a);
    const int64_t syUnit = fractMul(state->ppem, font->fontMatrix.d);
    // Takes half the standard vertical stem's width and the full height of the horizontal one, in
    // pixels, and uses the smaller. For stems of 75 and 110 units at 12 pixels per em these are
    // 0.45 and 1.32, so the threshold is 255 * 0.45, rounded to 115.
    const int64_t tx = (int64_t(state->stdVW) + state->darkenX) * sxUnit / 2 >> 16;
    const int64_t ty = (int64_t(state->stdHW) + state->darkenY) * syUnit >> 16;
    const int64_t t = tx < ty ? tx : ty;
    const int64_t threshold = (255 * t + kHalf) >> 16;
    // Half coverage is the upper limit, so large sizes use the ordinary threshold of 128.
    state->monoThreshold = int32_t(threshold > 128 ? 128 : threshold < 0 ? 0 : threshold);
}

} // namespace fontengine
