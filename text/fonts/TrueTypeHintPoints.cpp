// text/fonts/TrueTypeHintPoints.cpp
//
// The instructions that measure and move points: vectors and the functions
// chosen for them, rounding with the engine compensations, control values
// stretched for non-square sizes, the point instructions and the DELTA
// family, with the softened rules of oversampled hinting (hint mode 7) and
// the axis fast path of MIRP.
//
// Every point, contour, zone and CVT index is checked before anything
// changes; coordinates wrap through unsigned arithmetic and every product
// that is scaled back goes through 64 bits and saturates.
#include "text/fonts/TrueTypeExecContext.h"

#include <utility>

namespace fontengine {

namespace {

// 1.0 in 2.14, the format of the vector components and of fdotp.
constexpr int32_t kOne14 = 0x4000;

int32_t addWrap(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t subWrap(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) - uint32_t(b));
}
// Takes 64 bits so that the magnitude of the lowest 32-bit value still fits.
int64_t abs64(int64_t v)
{
    return v < 0 ? -v : v;
}

// A value times a 2.14 factor, rounded.
int32_t mul14(int32_t a, int32_t f)
{
    // The shift rounds down after half is added, so ties go upward: 3 times 0.5 gives 2, and -3
    // times 0.5 gives -1.
    return fontClamp32((int64_t(a) * f + 0x2000) >> 14);
}
// A value times a 16.16 factor, rounded.
int32_t mul16(int32_t a, int32_t f)
{
    return fontClamp32((int64_t(a) * f + 0x8000) >> 16);
}
// a / b for 16.16 b, saturated; b is a stretch in (0, 1].
int32_t div16(int32_t a, int32_t b)
{
    if (b == 0)
        return a;
    // Undoes mul16 for values kept free of the stretch: 50 divided by a stretch of 0.5 gives 100.
    // The division truncates toward zero.
    return fontClamp32((int64_t(a) * 0x10000) / b);
}
// a * f / g rounded, where g is f.p (never 0, at least 1/16 in magnitude).
int32_t mulDivRound(int32_t a, int32_t f, int32_t g)
{
    // Division truncates toward zero, so half the divisor is added with the sign of the quotient
    // and ties go away from zero: 5 / 2 gives 3 and -5 / 2 gives -3.
    const int64_t n = int64_t(a) * f;
    const int64_t half = abs64(g) / 2;
    const int64_t q
        = (n < 0) != (g < 0) ? (n - (g < 0 ? -half : half)) / g : (n + (g < 0 ? -half : half)) / g;
    return fontClamp32(q);
}

// ---- Projection and move functions ----

int32_t projectX(const TTExecContext&, int32_t dx, int32_t)
{
    return dx;
}
int32_t projectY(const TTExecContext&, int32_t, int32_t dy)
{
    return dy;
}
// The dot product with the projection vector. Each term is rounded on its own, so the axis
// versions above are exact where this one may differ by a unit.
int32_t projectGeneral(const TTExecContext& c, int32_t dx, int32_t dy)
{
    return addWrap(mul14(dx, c.px), mul14(dy, c.py));
}
// c.dx and c.dy are the dual projection vector, not to be confused with the distances dx and dy.
// It is applied to original positions and differs from the projection vector only after SDPVTL.
int32_t dualProjectGeneral(const TTExecContext& c, int32_t dx, int32_t dy)
{
    return addWrap(mul14(dx, c.dx), mul14(dy, c.dy));
}

// Marks the point as touched even for a distance of 0. MDAP without rounding relies on that to pin
// a point where it stands. Bit 1 stands for x and bit 2 for y, and IUP reads them.
void moveX(TTExecContext&, TTHintZone* zone, uint32_t point, int32_t distance)
{
    zone->z.x[point] = addWrap(zone->z.x[point], distance);
    zone->z.touch[point] |= 1;
}
void moveY(TTExecContext&, TTHintZone* zone, uint32_t point, int32_t distance)
{
    zone->z.y[point] = addWrap(zone->z.y[point], distance);
    zone->z.touch[point] |= 2;
}
// Moves along the freedom vector until the projected distance has changed by the requested amount,
// hence the division by fdotp. With freedom along x and projection at 45 degrees, fdotp is 11585,
// and a distance of 64 moves x by 91, which projects back to about 64.
void moveGeneral(TTExecContext& c, TTHintZone* zone, uint32_t point, int32_t distance)
{
    // An axis without a freedom component is neither moved nor touched, so IUP can still
    // interpolate the point there.
    if (c.fx != 0) {
        const int32_t d = c.fdotp == kOne14 ? mul14(distance, c.fx) : mulDivRound(distance, c.fx, c.fdotp);
        zone->z.x[point] = addWrap(zone->z.x[point], d);
        zone->z.touch[point] |= 1;
    }
    if (c.fy != 0) {
        const int32_t d = c.fdotp == kOne14 ? mul14(distance, c.fy) : mulDivRound(distance, c.fy, c.fdotp);
        zone->z.y[point] = addWrap(zone->z.y[point], d);
        zone->z.touch[point] |= 2;
    }
}

// The freedom vector's shift for a projected distance (SHP, SHC, SHZ).
void shiftFor(const TTExecContext& c, int32_t d, int32_t* sx, int32_t* sy)
{
    *sx = c.fdotp == kOne14 ? mul14(d, c.fx) : mulDivRound(d, c.fx, c.fdotp);
    *sy = c.fdotp == kOne14 ? mul14(d, c.fy) : mulDivRound(d, c.fy, c.fdotp);
}

// The current position of i measured from j. Swapping the two arguments flips the sign, and
// callers depend on the order.
int32_t projectPoint(const TTExecContext& c, const TTHintZone* a, uint32_t i, const TTHintZone* b, uint32_t j)
{
    return c.project(c, subWrap(a->z.x[i], b->z.x[j]), subWrap(a->z.y[i], b->z.y[j]));
}

// The original distance from point a of za to point b of zb, as MDRP, IP
// and MD measure it: scaled originals when a zone is the twilight zone or
// the state asks for them, else font units scaled exactly.
int32_t originalDistance(
    const TTExecContext& c, const TTHintZone* za, uint32_t a, const TTHintZone* zb, uint32_t b)
{
    if (za->number == 0 || zb->number == 0 || c.gs->scaledOriginals || !zb->z.ux || !za->z.ux)
        return c.dualProject(c, subWrap(zb->z.ox[b], za->z.ox[a]), subWrap(zb->z.oy[b], za->z.oy[a]));
    // Subtracting in font units before scaling keeps the rounding of two separately scaled
    // positions out of the distance. With one scale the projection can come first; with differing
    // axis scales each axis is scaled before projecting.
    const int32_t ux = subWrap(zb->z.ux[b], za->z.ux[a]);
    const int32_t uy = subWrap(zb->z.uy[b], za->z.uy[a]);
    const TTSizeScale& s = *c.gs->scale;
    if (c.gs->square)
        return ttScaleValue(s.cvt, c.dualProject(c, ux, uy));
    return c.dualProject(c, ttScaleValue(s.x, ux), ttScaleValue(s.y, uy));
}

// Uses the scaled originals in every case, unlike originalDistance; the general path of MIRP
// compares control values with this distance.
int32_t scaledOriginalDistance(
    const TTExecContext& c, const TTHintZone* za, uint32_t a, const TTHintZone* zb, uint32_t b)
{
    return c.dualProject(c, subWrap(zb->z.ox[b], za->z.ox[a]), subWrap(zb->z.oy[b], za->z.oy[a]));
}

// Gives a twilight point its place, v along the projection vector from the base. Original and
// current positions are set alike, so the point starts out with no displacement.
void setOriginalAlongProjection(
    TTExecContext& c, TTHintZone* zone, uint32_t p, int32_t baseX, int32_t baseY, int32_t v)
{
    zone->z.ox[p] = addWrap(baseX, mul14(v, c.px));
    zone->z.oy[p] = addWrap(baseY, mul14(v, c.py));
    zone->z.x[p] = zone->z.ox[p];
    zone->z.y[p] = zone->z.oy[p];
}

// The count of a looping instruction's points; resets the loop.
uint32_t loopCount(TTExecContext& c, uint32_t extra)
{
    // c.loop holds the count less one, so its reset value of 0 means one point.
    const int64_t count = int64_t(c.loop) + 1;
    c.loop = 0;
    const uint64_t n = count > 0 ? uint64_t(count) : 0;
    // The dispatch loop cannot know the loop count, so the stack depth is checked here, before the
    // caller pops. extra covers operands that lie above the points.
    ttNeed(c, n + extra);
    return uint32_t(n);
}

bool oversampleUnsuited(const TTExecContext& c)
{
    // True when the projection has a component along an axis whose oversampling factor is 1.
    return (c.py != 0 && c.yOversample == 1) || (c.px != 0 && c.xOversample == 1);
}

// MDRP, MIRP and ALIGNRP relative to a horizontal phantom point.
void notePhantomReference(TTExecContext& c)
{
    if (!ttInGlyphProgram(c) || !oversampleUnsuited(c))
        return;
    const TTZone& z = c.zp0->z;
    if (c.zp0->number != 1 || z.contourCount > c.gs->maxp.maxContours)
        return;
    // The phantom points follow the outline's own points: in a glyph of 40 points, an rp0 of 40 or
    // 41 sets the flag.
    if (c.rp0 == z.pointCount || c.rp0 == z.pointCount + 1)
        c.resultFlags |= TTResultCrispAxisHinted;
}

// The round-off rule with a compensation: added away from zero, and a sign
// flip gives 0.
int32_t compensate(int32_t x, int32_t comp)
{
    // Works on the magnitude so that both signs are treated alike. With a compensation of -10, 30
    // becomes 20, -30 becomes -20, and 6 becomes 0.
    if (x >= 0) {
        const int64_t r = int64_t(x) + comp;
        return r < 0 ? 0 : fontClamp32(r);
    }
    const int64_t r = -int64_t(x) + comp;
    return r < 0 ? 0 : fontClamp32(-r);
}

// The sign comes from the original distance and not from d, so a distance that rounded to 0 or
// past it still ends on the original side. With a minimum of 64, an original of -20 and d of 0
// give -64. Softening divides the minimum, here to 4.
int32_t applyMinimumDistance(const TTExecContext& c, int32_t d, int32_t original)
{
    const int32_t minimum = c.gs->live.minimumDistance / ttSoftening(c);
    if (original >= 0)
        return d < minimum ? minimum : d;
    return d > -minimum ? -minimum : d;
}

// Snaps a distance close to the single width to that width and keeps its sign: with a width of 100
// and a cut-in of 16, -90 becomes -100. A cut-in of 0 turns the test off.
int32_t singleWidthTest(TTExecContext& c, int32_t d)
{
    const TTGraphicsState& g = c.gs->live;
    if (g.singleWidthCutIn == 0)
        return d;
    int32_t width = g.singleWidthValue;
    if (!c.gs->square)
        width = mul16(width, ttProjectionStretch(c));
    if (abs64(abs64(d) - width) < g.singleWidthCutIn)
        return d >= 0 ? width : -width;
    return d;
}

// ---- Vector instructions ----

const uint8_t* opSvtca(TTExecContext& c, const uint8_t* ip)
{
    const int32_t axis = *ip & 1; // 1 = x
    ttSetAxisVectors(c, true, true, axis);
    // Only switches between the axes while the fast path is on. The other vector instructions set
    // fastAxis to 0, and this one leaves it there.
    if (c.fastAxis)
        c.fastAxis = axis ? 1 : 2;
    return ip + 1;
}
const uint8_t* opSpvtca(TTExecContext& c, const uint8_t* ip)
{
    // Opcodes 0x02 and 0x03 set the projection vector, 0x04 and 0x05 the freedom vector. The two
    // may then differ, so the fast path of MIRP, which assumes one common axis, is switched off.
    ttSetAxisVectors(c, *ip < 0x04, *ip >= 0x04, *ip & 1);
    c.fastAxis = 0;
    return ip + 1;
}

// The unit vector from first in zp2 to second in zp1, taken from the original or the current
// outline.
void lineVector(TTExecContext& c, bool original, uint32_t first, uint32_t second, bool perpendicular,
    int32_t* vx, int32_t* vy)
{
    const TTZone& a = c.zp2->z;
    const TTZone& b = c.zp1->z;
    int32_t dx = original ? subWrap(b.ox[second], a.ox[first]) : subWrap(b.x[second], a.x[first]);
    int32_t dy = original ? subWrap(b.oy[second], a.oy[first]) : subWrap(b.y[second], a.y[first]);
    if (perpendicular) {
        // A quarter turn counterclockwise: (3, 0) becomes (0, 3).
        const int32_t t = dx;
        dx = subWrap(0, dy);
        dy = t;
    }
    ttNormalizeVector(dx, dy, vx, vy);
}

const uint8_t* opLineVector(TTExecContext& c, const uint8_t* ip)
{
    const uint8_t op = *ip;
    const uint32_t first = ttPoint(c.zp2, *--c.sp);
    const uint32_t second = ttPoint(c.zp1, *--c.sp);
    const bool perpendicular = op & 1;
    int32_t vx, vy;
    lineVector(c, false, first, second, perpendicular, &vx, &vy);
    // Up to 0x07 the line sets the projection vector with its dual, and 0x08 and 0x09 set the
    // freedom vector. SDPVTL takes the projection from the current outline and the dual from the
    // original one.
    if (op <= 0x07) {
        c.px = c.dx = vx;
        c.py = c.dy = vy;
    } else if (op <= 0x09) {
        c.fx = vx;
        c.fy = vy;
    } else { // SDPVTL
        c.px = vx;
        c.py = vy;
        lineVector(c, true, first, second, perpendicular, &c.dx, &c.dy);
    }
    c.fastAxis = 0;
    // Must follow every vector change, since fdotp, the cached stretch and the chosen project and
    // move functions all derive from the vectors.
    ttUpdateFreedomDotProjection(c);
    return ip + 1;
}

const uint8_t* opVectorFromStack(TTExecContext& c, const uint8_t* ip)
{
    // Only the low 16 bits count, read as signed 2.14. The vector is taken as given and is not
    // normalised here.
    const int32_t y = int16_t(*--c.sp);
    const int32_t x = int16_t(*--c.sp);
    if (*ip == 0x0A) {
        c.px = c.dx = x;
        c.py = c.dy = y;
    } else {
        c.fx = x;
        c.fy = y;
    }
    c.fastAxis = 0;
    ttUpdateFreedomDotProjection(c);
    return ip + 1;
}
const uint8_t* opGetVector(TTExecContext& c, const uint8_t* ip)
{
    *c.sp++ = *ip == 0x0C ? c.px : c.fx;
    *c.sp++ = *ip == 0x0C ? c.py : c.fy;
    return ip + 1;
}
const uint8_t* opSfvtpv(TTExecContext& c, const uint8_t* ip)
{
    c.fx = c.px;
    c.fy = c.py;
    c.fastAxis = 0;
    ttUpdateFreedomDotProjection(c);
    // Freedom equals projection now, so their dot product is set to exactly 1.0 in place of the
    // rounded sum. The move function depends on fdotp and has to be chosen again.
    c.fdotp = kOne14;
    ttChooseFunctions(c);
    return ip + 1;
}

// ---- Point instructions ----

const uint8_t* opMdap(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t p = ttPoint(c.zp0, *--c.sp);
    c.rp0 = c.rp1 = p;
    int32_t d = 0;
    // Without the rounding bit the distance stays 0, and the move below still touches the point.
    if (*ip & 1) {
        const int32_t position = c.project(c, c.zp0->z.x[p], c.zp0->z.y[p]);
        d = subWrap(ttRound(c, position, c.gs->compensation[TTCompensationGray]), position);
    }
    c.move(c, c.zp0, p, d);
    if (oversampleUnsuited(c))
        c.resultFlags |= TTResultCrispAxisHinted;
    return ip + 1;
}

const uint8_t* opMiap(TTExecContext& c, const uint8_t* ip)
{
    const int32_t index = *--c.sp;
    const int32_t point = *--c.sp;
    // The control value and the point are both checked before the reference points or the zone
    // change.
    int32_t value = ttReadCvt(c, index);
    const uint32_t p = ttPoint(c.zp0, point);
    c.rp0 = c.rp1 = p;
    // A twilight point has no outline position, so the control value places it first, and the
    // steps below work from there.
    if (c.zp0->number == 0)
        setOriginalAlongProjection(c, c.zp0, p, 0, 0, value);
    const int32_t position = c.project(c, c.zp0->z.x[p], c.zp0->z.y[p]);
    if (*ip & 1) {
        // Softening multiplies the difference and so narrows the cut-in. With a cut-in of 68, a
        // value of 200 and a position of 150, the value is kept and grid rounding gives 192. With
        // softening 16, 50 * 16 exceeds 68, so 150 is used and rounds to 152 on the finer grid.
        if (abs64(int64_t(value) - position) * ttSoftening(c) > c.gs->live.controlValueCutIn)
            value = position;
        value = ttRound(c, value, c.gs->compensation[TTCompensationGray]);
    }
    c.move(c, c.zp0, p, subWrap(value, position));
    if (oversampleUnsuited(c))
        c.resultFlags |= TTResultCrispAxisHinted;
    return ip + 1;
}

const uint8_t* opMsirp(TTExecContext& c, const uint8_t* ip)
{
    const int32_t distance = *--c.sp;
    const uint32_t p = ttPoint(c.zp1, *--c.sp);
    const uint32_t r = ttPoint(c.zp0, int32_t(c.rp0));
    // Places a twilight point at the wanted distance from the reference's original position before
    // the current distance is measured.
    if (c.zp1->number == 0)
        setOriginalAlongProjection(c, c.zp1, p, c.zp0->z.ox[r], c.zp0->z.oy[r], distance);
    const int32_t current = projectPoint(c, c.zp1, p, c.zp0, r);
    c.move(c, c.zp1, p, subWrap(distance, current));
    // rp1 takes the old rp0, so this has to come before rp0 may change.
    c.rp1 = c.rp0;
    c.rp2 = p;
    if (*ip & 1)
        c.rp0 = p;
    return ip + 1;
}

// The opcode's low bits steer the steps: the lowest two pick the compensation, 4 asks for
// rounding, 8 for the minimum distance, and 0x10 makes the point the new rp0.
const uint8_t* opMdrp(TTExecContext& c, const uint8_t* ip)
{
    const uint8_t op = *ip;
    const uint32_t p = ttPoint(c.zp1, *--c.sp);
    const uint32_t r = ttPoint(c.zp0, int32_t(c.rp0));
    notePhantomReference(c);
    const int32_t original = originalDistance(c, c.zp0, r, c.zp1, p);
    // The single-width test may replace the distance, so the untouched original is kept for the
    // sign in the minimum distance step.
    int32_t d = singleWidthTest(c, original);
    const int32_t comp = c.gs->compensation[op & 3];
    d = (op & 4) ? ttRound(c, d, comp) : compensate(d, comp);
    if (op & 8)
        d = applyMinimumDistance(c, d, original);
    const int32_t current = projectPoint(c, c.zp1, p, c.zp0, r);
    // d is the wanted distance from the reference; moving by its difference from the current one
    // lands the point there whatever earlier instructions did to it.
    c.move(c, c.zp1, p, subWrap(d, current));
    c.rp1 = c.rp0;
    c.rp2 = p;
    if (op & 0x10)
        c.rp0 = p;
    return ip + 1;
}

// The cut-in test of MIRP: the original distance replaces the value when
// they differ by more than the control value cut-in.
int32_t mirpCutIn(const TTExecContext& c, uint8_t op, int32_t value, int32_t original)
{
    const int32_t m = ttSoftening(c);
    // Without softening only the rounding forms are tested. With softening the other forms are
    // tested too, except in the function body that ttSkipsSoftCutIn recognises.
    const bool test = (op & 4) || (m != 1 && !ttSkipsSoftCutIn(c));
    if (test && abs64(int64_t(value) - original) * m > c.gs->live.controlValueCutIn)
        return original;
    return value;
}

// Works on one coordinate and takes the control value as stored, with no single-width test,
// stretch or compensation. It writes the final coordinate outright instead of moving by a
// difference, and touches that axis only.
void mirpAxis(TTExecContext& c, uint8_t op, uint32_t p, uint32_t r, int32_t index)
{
    // Checked here because this path does not go through ttReadCvt.
    if (index < 0 || uint32_t(index) >= c.gs->cvtCount)
        ttFail(TTErrorCvtRange);
    const bool x = c.fastAxis == 1;
    int32_t value = c.gs->cvt[index];
    const TTZone& zp = c.zp1->z;
    const TTZone& zr = c.zp0->z;
    const int32_t original = x ? subWrap(zp.ox[p], zr.ox[r]) : subWrap(zp.oy[p], zr.oy[r]);
    // The exclusive or is negative when the signs differ, so a control value of 70 against an
    // original of -64 becomes -70.
    if (c.gs->live.autoFlip && (value ^ original) < 0)
        value = subWrap(0, value);
    value = mirpCutIn(c, op, value, original);
    if (op & 4)
        value = ttRoundGridPlain(c, value);
    if (op & 8)
        value = applyMinimumDistance(c, value, original);
    if (x) {
        c.zp1->z.x[p] = addWrap(zr.x[r], value);
        c.zp1->z.touch[p] |= 1;
    } else {
        c.zp1->z.y[p] = addWrap(zr.y[r], value);
        c.zp1->z.touch[p] |= 2;
    }
}

const uint8_t* opMirp(TTExecContext& c, const uint8_t* ip)
{
    const uint8_t op = *ip;
    const int32_t index = *--c.sp;
    const uint32_t p = ttPoint(c.zp1, *--c.sp);
    const uint32_t r = ttPoint(c.zp0, int32_t(c.rp0));
    notePhantomReference(c);
    // p and r are already resolved, so the reference points can be updated before the move; rp0
    // waits until the end because rp1 needs its old value.
    c.rp1 = c.rp0;
    c.rp2 = p;
    // The axis fast path holds only while the rounding is to the grid, so
    // that both paths give the same positions.
    if (c.fastAxis && c.gs->live.roundState == TTRoundToGrid && c.zp1->number == 1) {
        mirpAxis(c, op, p, r, index);
    } else {
        int32_t value = singleWidthTest(c, ttReadCvt(c, index));
        // Must come before the two distances below are measured, since it sets the positions they
        // are taken from.
        if (c.zp1->number == 0)
            setOriginalAlongProjection(c, c.zp1, p, c.zp0->z.ox[r], c.zp0->z.oy[r], value);
        const int32_t original = scaledOriginalDistance(c, c.zp0, r, c.zp1, p);
        const int32_t current = projectPoint(c, c.zp1, p, c.zp0, r);
        if (c.gs->live.autoFlip && (value ^ original) < 0)
            value = subWrap(0, value);
        value = mirpCutIn(c, op, value, original);
        const int32_t comp = c.gs->compensation[op & 3];
        value = (op & 4) ? ttRound(c, value, comp) : compensate(value, comp);
        if (op & 8)
            value = applyMinimumDistance(c, value, original);
        // When the point is held, the reference points are still updated as for any other MIRP.
        if (!ttMirpHolds(c, ip))
            c.move(c, c.zp1, p, subWrap(value, current));
    }
    if (op & 0x10)
        c.rp0 = p;
    return ip + 1;
}

const uint8_t* opIp(TTExecContext& c, const uint8_t* ip)
{
    // The looping instructions take their count first, which resets the loop and checks the stack
    // before any point is popped.
    const uint32_t count = loopCount(c, 0);
    const uint32_t r1 = ttPoint(c.zp0, int32_t(c.rp1));
    const uint32_t r2 = ttPoint(c.zp1, int32_t(c.rp2));
    // Both ranges run from rp1 to rp2 and are measured once, before any point moves.
    const int32_t originalRange = originalDistance(c, c.zp0, r1, c.zp1, r2);
    const int32_t currentRange = projectPoint(c, c.zp1, r2, c.zp0, r1);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = ttPoint(c.zp2, *--c.sp);
        const int32_t original = originalDistance(c, c.zp0, r1, c.zp2, p);
        const int32_t current = projectPoint(c, c.zp2, p, c.zp0, r1);
        int32_t wanted = original;
        // Keeps the point's proportion between the references: if their distance went from 100 to
        // 128, a point originally 50 from rp1 is put 64 from it. With no original range to divide
        // by, the original distance is kept.
        if (originalRange != 0)
            wanted = mulDivRound(original, currentRange, originalRange);
        c.move(c, c.zp2, p, subWrap(wanted, current));
    }
    return ip + 1;
}

// Glyph programs may shift either zone, the control value program only the twilight zone, and the
// font program neither.
void requireGlyphOrTwilight(const TTExecContext& c, const TTHintZone* zone)
{
    if (c.gs->programKind == TTProgramGlyph)
        return;
    if (c.gs->programKind == TTProgramControlValue && zone->number == 0)
        return;
    ttFail(TTErrorZoneNotAllowed);
}

// Checks a contour's range against the zone before its points are used.
void contourRange(const TTHintZone* zone, uint32_t contour, uint32_t* first, uint32_t* last)
{
    if (contour >= zone->z.contourCount)
        ttFail(TTErrorContourRange);
    *first = zone->z.contourStarts[contour];
    *last = zone->z.contourEnds[contour];
    if (*first > *last || *last >= zone->points)
        ttFail(TTErrorContourRange);
}

// One coordinate axis of a zone with its touch bit, so the interpolation is written once for both
// axes.
struct IupAxis {
    int32_t* cur;
    const int32_t* org;
    const int32_t* unscaled; // or org
    uint8_t flag;
};

void iupInterpolate(const IupAxis& a, uint32_t first, uint32_t last, uint32_t r1, uint32_t r2)
{
    // Points strictly after r1 up to before r2, wrapping within the contour.
    int32_t o1 = a.org[r1], o2 = a.org[r2];
    // How far each reference has moved. Points that lie outside the references' original span
    // shift by the amount of the nearer one.
    int32_t d1 = subWrap(a.cur[r1], o1), d2 = subWrap(a.cur[r2], o2);
    int64_t u1 = a.unscaled[r1], u2 = a.unscaled[r2];
    int32_t c1 = a.cur[r1], c2 = a.cur[r2];
    // Ordered by original position so that the comparisons below need one direction only. Shifts,
    // unscaled and current positions are swapped along with it.
    if (o1 > o2) {
        std::swap(o1, o2);
        std::swap(d1, d2);
        std::swap(u1, u2);
        std::swap(c1, c2);
    }
    const int64_t originalSpan = u2 - u1;
    const int64_t currentSpan = int64_t(c2) - c1;
    const uint64_t span = uint64_t(last) - first + 1;
    // Walks offsets within the contour and wraps at its end. For points 10 to 14 with r1 = 13 and
    // r2 = 11 it visits 14 and 10, then stops at 11.
    for (uint64_t k = (uint64_t(r1) - first + 1) % span; k + first != r2; k = (k + 1) % span) {
        const uint32_t p = uint32_t(first + k);
        const int32_t o = a.org[p];
        if (o <= o1) {
            a.cur[p] = addWrap(o, d1);
        } else if (o >= o2) {
            a.cur[p] = addWrap(o, d2);
        } else if (originalSpan == 0) {
            a.cur[p] = addWrap(o, a.org[r1] == o1 ? d1 : d2);
        } else {
            // Points between the references keep their proportion in unscaled units. With unscaled
            // references at 0 and 1000 that now stand at 64 and 192, a point at 250 goes to 64 +
            // 250 * 128 / 1000 = 96.
            const int64_t offset = a.unscaled[p] - u1;
            int64_t moved;
            // Long spans go through a 16.16 ratio, and shorter ones through one rounded division
            // of the full product.
            if (abs64(originalSpan) > 0x7FFF || abs64(currentSpan) > 0x7FFF) {
                const int64_t ratio = (currentSpan * 0x10000) / originalSpan;
                moved = (offset * ratio + 0x8000) >> 16;
            } else {
                const int64_t n = offset * currentSpan;
                moved = (n + (n < 0 ? -originalSpan / 2 : originalSpan / 2)) / originalSpan;
            }
            a.cur[p] = fontClamp32(c1 + moved);
        }
    }
}

const uint8_t* opIup(TTExecContext& c, const uint8_t* ip)
{
    TTHintZone* zone = c.zp2;
    if (c.gs->programKind != TTProgramGlyph
        && !(c.gs->programKind == TTProgramControlValue && zone->number == 0))
        ttFail(TTErrorZoneNotAllowed);
    TTZone& z = zone->z;
    const bool x = *ip & 1;
    // Font units carry no scaling error and are preferred for the proportions. The twilight zone
    // and glyphs measured from scaled originals use the scaled ones.
    const bool fontUnits = zone->number == 1 && !c.gs->scaledOriginals && z.ux;
    IupAxis a = { x ? z.x : z.y, x ? z.ox : z.oy, x ? (fontUnits ? z.ux : z.ox) : (fontUnits ? z.uy : z.oy),
        uint8_t(x ? 1 : 2) };
    for (uint32_t contour = 0; contour < z.contourCount; ++contour) {
        uint32_t first, last;
        contourRange(zone, contour, &first, &last);
        // Looks for the first point touched on this axis; a contour with none is left as it is.
        uint32_t firstTouched = last + 1;
        for (uint32_t p = first; p <= last; ++p)
            if (z.touch[p] & a.flag) {
                firstTouched = p;
                break;
            }
        if (firstTouched > last)
            continue;
        uint32_t previous = firstTouched;
        uint32_t touchedCount = 1;
        for (uint32_t p = firstTouched + 1; p <= last; ++p) {
            if (!(z.touch[p] & a.flag))
                continue;
            ++touchedCount;
            // Neighbouring touched points have nothing between them to interpolate.
            if (p != previous + 1)
                iupInterpolate(a, first, last, previous, p);
            previous = p;
        }
        if (touchedCount == 1) {
            // A single touched point gives no proportion, so the whole contour takes its
            // displacement.
            const int32_t d = subWrap(a.cur[firstTouched], a.org[firstTouched]);
            for (uint32_t p = first; p <= last; ++p)
                if (p != firstTouched)
                    a.cur[p] = addWrap(a.org[p], d);
        } else if (!(previous == last && firstTouched == first)) {
            // Closes the ring from the last touched point, past the contour's end, to the first
            // touched one. It is skipped when those are the contour's own last and first points,
            // with nothing in between.
            iupInterpolate(a, first, last, previous, firstTouched);
        }
    }
    return ip + 1;
}

// The reference of SHP, SHC and SHZ and its displacement along the
// freedom vector.
void shiftReference(
    TTExecContext& c, uint8_t op, TTHintZone** zone, uint32_t* point, int32_t* sx, int32_t* sy)
{
    *zone = (op & 1) ? c.zp0 : c.zp1;
    *point = ttPoint(*zone, int32_t((op & 1) ? c.rp1 : c.rp2));
    // The displacement is the reference's current position less its original one, measured along
    // the projection vector and then turned into x and y shifts along the freedom vector.
    const TTZone& z = (*zone)->z;
    const int32_t d = c.project(c, subWrap(z.x[*point], z.ox[*point]), subWrap(z.y[*point], z.oy[*point]));
    shiftFor(c, d, sx, sy);
}

void shiftPoint(TTHintZone* zone, uint32_t p, int32_t sx, int32_t sy, const TTExecContext& c, bool touch)
{
    zone->z.x[p] = addWrap(zone->z.x[p], sx);
    zone->z.y[p] = addWrap(zone->z.y[p], sy);
    // Touching follows the freedom vector and not the size of the shift, so a shift of 0 still
    // marks the point.
    if (touch) {
        if (c.fx)
            zone->z.touch[p] |= 1;
        if (c.fy)
            zone->z.touch[p] |= 2;
    }
}

const uint8_t* opShp(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t count = loopCount(c, 0);
    TTHintZone* refZone;
    uint32_t ref;
    int32_t sx, sy;
    // Taken once before the loop, so the shift stays the same even if the reference is among the
    // points being moved.
    shiftReference(c, *ip, &refZone, &ref, &sx, &sy);
    for (uint32_t i = 0; i < count; ++i)
        shiftPoint(c.zp2, ttPoint(c.zp2, *--c.sp), sx, sy, c, true);
    return ip + 1;
}

const uint8_t* opShc(TTExecContext& c, const uint8_t* ip)
{
    const int32_t contour = *--c.sp;
    requireGlyphOrTwilight(c, c.zp2);
    TTHintZone* refZone;
    uint32_t ref;
    int32_t sx, sy;
    shiftReference(c, *ip, &refZone, &ref, &sx, &sy);
    if (contour < 0)
        ttFail(TTErrorContourRange);
    uint32_t first, last;
    contourRange(c.zp2, uint32_t(contour), &first, &last);
    // The reference already carries the displacement, so it is left out when it belongs to this
    // zone; shifting it again would double it.
    for (uint32_t p = first; p <= last; ++p)
        if (!(refZone == c.zp2 && p == ref))
            shiftPoint(c.zp2, p, sx, sy, c, true);
    return ip + 1;
}

const uint8_t* opShz(TTExecContext& c, const uint8_t* ip)
{
    // The zone comes from the stack and not from zp2.
    TTHintZone* zone = ttZoneOf(c, *--c.sp);
    requireGlyphOrTwilight(c, zone);
    TTHintZone* refZone;
    uint32_t ref;
    int32_t sx, sy;
    shiftReference(c, *ip, &refZone, &ref, &sx, &sy);
    if (zone->z.contourCount == 0)
        return ip + 1;
    // Runs from the start of the first contour to the end of the last, which leaves out points
    // after the contours. Nothing is marked as touched, so a later IUP still treats these points
    // as free.
    uint32_t first, last, ignored;
    contourRange(zone, 0, &first, &ignored);
    contourRange(zone, zone->z.contourCount - 1, &ignored, &last);
    for (uint32_t p = first; p <= last; ++p)
        if (!(refZone == zone && p == ref))
            shiftPoint(zone, p, sx, sy, c, false);
    return ip + 1;
}

const uint8_t* opShpix(TTExecContext& c, const uint8_t* ip)
{
    // One extra operand is needed for the amount, which lies above the points.
    const uint32_t count = loopCount(c, 1);
    const int32_t amount = *--c.sp;
    // The amount is applied along the freedom vector directly, with no projection: 64 moves a
    // point one pixel along a freedom axis.
    int32_t mx = mul14(amount, c.fx);
    int32_t my = mul14(amount, c.fy);
    ttCorrectShpix(c, &mx, &my);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = ttPoint(c.zp2, *--c.sp);
        TTZone& z = c.zp2->z;
        // Tests the vector and not the move, so a point whose move was corrected to 0 is still
        // touched.
        if (c.fx) {
            z.x[p] = addWrap(z.x[p], mx);
            z.touch[p] |= 1;
        }
        if (c.fy) {
            z.y[p] = addWrap(z.y[p], my);
            z.touch[p] |= 2;
        }
    }
    return ip + 1;
}

const uint8_t* opAlignrp(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t count = loopCount(c, 0);
    const uint32_t r = ttPoint(c.zp0, int32_t(c.rp0));
    notePhantomReference(c);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = ttPoint(c.zp1, *--c.sp);
        // The distance runs from the point to the reference, so the move brings their projected
        // distance to 0.
        c.move(c, c.zp1, p, projectPoint(c, c.zp0, r, c.zp1, p));
    }
    return ip + 1;
}

const uint8_t* opAlignpts(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t first = ttPoint(c.zp1, *--c.sp);
    const uint32_t second = ttPoint(c.zp0, *--c.sp);
    const int32_t d = projectPoint(c, c.zp1, first, c.zp0, second);
    // The two moves always differ by exactly d, so the points meet even when d is odd. With
    // positions 10 and 5, d is 5 and half is 2; the first moves by -3, the second by 2, and both
    // reach 7.
    const int32_t half = d >> 1;
    c.move(c, c.zp1, first, subWrap(half, d));
    c.move(c, c.zp0, second, half);
    return ip + 1;
}

// Finds the point as a0 plus w / v of line A's direction. For A from (0, 0) to (64, 64) and B
// level at y = 32, w is -32 and v is -64, so the result is (32, 32).
const uint8_t* opIsect(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t b1 = ttPoint(c.zp0, *--c.sp);
    const uint32_t b0 = ttPoint(c.zp0, *--c.sp);
    const uint32_t a1 = ttPoint(c.zp1, *--c.sp);
    const uint32_t a0 = ttPoint(c.zp1, *--c.sp);
    const uint32_t p = ttPoint(c.zp2, *--c.sp);
    const TTZone& za = c.zp1->z;
    const TTZone& zb = c.zp0->z;
    TTZone& zp = c.zp2->z;
    const int32_t ax = za.x[a0], ay = za.y[a0], bx = zb.x[b0], by = zb.y[b0];
    const int32_t dax = subWrap(za.x[a1], ax), day = subWrap(za.y[a1], ay);
    const int32_t dbx = subWrap(zb.x[b1], bx), dby = subWrap(zb.y[b1], by);
    // Touched on both axes whatever the freedom vector, since both coordinates are set outright.
    zp.touch[p] |= 3;
    bool parallel = false;
    int32_t w = 0, v = 0;
    if (dby == 0) {
        // A vertical line meeting a level one gives the answer exactly, with no division.
        if (dax == 0) {
            zp.x[p] = ax;
            zp.y[p] = by;
            return ip + 1;
        }
        parallel = day == 0;
        w = subWrap(ay, by);
        v = subWrap(0, day);
    } else if (dbx == 0) {
        if (day == 0) {
            zp.x[p] = bx;
            zp.y[p] = ay;
            return ip + 1;
        }
        parallel = dax == 0;
        w = subWrap(ax, bx);
        v = subWrap(0, dax);
    } else if (abs64(dbx) < abs64(dby)) {
        // Divides by the larger component of line B, here dby and in the last branch dbx, so the
        // slope stays at most 1 in magnitude. s is the step line A would take if it ran parallel
        // to B.
        const int32_t s = longMulDiv(day, dbx, dby);
        parallel = s == dax;
        w = addWrap(subWrap(longMulDiv(subWrap(ay, by), dbx, dby), 0), subWrap(bx, ax));
        v = subWrap(dax, s);
    } else {
        const int32_t s = longMulDiv(dax, dby, dbx);
        parallel = s == day;
        w = subWrap(subWrap(ay, by), longMulDiv(subWrap(ax, bx), dby, dbx));
        v = subWrap(s, day);
    }
    if (parallel || v == 0) {
        // Parallel lines have no crossing, so the point goes to the average of the two segments'
        // midpoints. Testing v as well keeps the division below away from 0.
        zp.x[p] = int32_t((int64_t(bx) + (dbx >> 1) + int64_t(ax) + (dax >> 1)) >> 1);
        zp.y[p] = int32_t((int64_t(by) + (dby >> 1) + int64_t(ay) + (day >> 1)) >> 1);
        return ip + 1;
    }
    zp.x[p] = addWrap(ax, longMulDiv(dax, w, v));
    zp.y[p] = addWrap(ay, longMulDiv(day, w, v));
    return ip + 1;
}

const uint8_t* opUtp(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t p = ttPoint(c.zp0, *--c.sp);
    // Clears only the axes the freedom vector covers, so IUP may move the point there again while
    // a touch on the other axis stays.
    if (c.fx)
        c.zp0->z.touch[p] &= uint8_t(~1u);
    if (c.fy)
        c.zp0->z.touch[p] &= uint8_t(~2u);
    return ip + 1;
}

const uint8_t* opFlippt(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t count = loopCount(c, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = ttPoint(c.zp0, *--c.sp);
        c.zp0->z.onCurve[p] ^= 1;
    }
    return ip + 1;
}

const uint8_t* opFliprgon(TTExecContext& c, const uint8_t* ip)
{
    // The upper end lies on top of the stack. The range includes both ends, and a lower end above
    // the upper one changes nothing.
    const uint32_t high = ttPoint(c.zp0, *--c.sp);
    const uint32_t low = ttPoint(c.zp0, *--c.sp);
    for (uint32_t p = low; p <= high; ++p)
        c.zp0->z.onCurve[p] |= 1;
    return ip + 1;
}

const uint8_t* opGc(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t p = ttPoint(c.zp2, c.sp[-1]);
    const TTZone& z = c.zp2->z;
    // Overwrites the operand with the result, so the stack depth does not change. Original
    // positions go through the dual projection.
    c.sp[-1] = *ip == 0x46 ? c.project(c, z.x[p], z.y[p]) : c.dualProject(c, z.ox[p], z.oy[p]);
    return ip + 1;
}

const uint8_t* opScfs(TTExecContext& c, const uint8_t* ip)
{
    const int32_t value = *--c.sp;
    const uint32_t p = ttPoint(c.zp2, *--c.sp);
    TTZone& z = c.zp2->z;
    c.move(c, c.zp2, p, subWrap(value, c.project(c, z.x[p], z.y[p])));
    // A twilight point also takes the new place as its original, so later distances measure from
    // it.
    if (c.zp2->number == 0) {
        z.ox[p] = z.x[p];
        z.oy[p] = z.y[p];
    }
    return ip + 1;
}

const uint8_t* opMd(TTExecContext& c, const uint8_t* ip)
{
    const uint32_t q = ttPoint(c.zp1, *--c.sp);
    const uint32_t p = ttPoint(c.zp0, *--c.sp);
    int32_t d;
    if (*ip == 0x4A)
        d = projectPoint(c, c.zp0, p, c.zp1, q);
    else
        d = originalDistance(c, c.zp1, q, c.zp0, p);
    *c.sp++ = d;
    return ip + 1;
}

// ---- DELTA ----

const uint8_t* opDelta(TTExecContext& c, const uint8_t* ip)
{
    const uint8_t op = *ip;
    const bool points = op == 0x5D || op == 0x71 || op == 0x72;
    // Each family covers the next 16 sizes above the delta base.
    const int32_t family = op == 0x5D || op == 0x73 ? 0 : op == 0x71 || op == 0x74 ? 1 : 2;
    const int32_t n = *--c.sp;
    if (n < 0)
        ttFail(TTErrorStackUnderflow);
    ttNeed(c, 2 * uint64_t(n));
    int32_t* pairs = c.sp - 2 * int64_t(n);
    // All pairs are dropped before the size test, so the early return leaves the stack as a full
    // run would. They can still be read, since nothing is pushed meanwhile.
    c.sp = pairs;
    const TTGraphicsState& g = c.gs->live;
    // With a delta base of 9 and family 1, 27 ppem gives 27 - 25 = 2, the index the pairs must
    // carry. Outside 0 to 15 no pair can apply.
    const int64_t wanted = int64_t(ttPpemAlongProjection(c)) - (int64_t(g.deltaBase) + 16 * family);
    if (wanted < 0 || wanted > 15)
        return ip + 1;
    auto indexOf = [&](int64_t i) { return int64_t(uint32_t(pairs[2 * i]) >> 4); };
    int64_t start = 0;
    // A coarse halving search that relies on the pairs being sorted by size index. It only moves
    // to an entry still below the wanted index, so it does not pass the first match.
    if (n >= 4) {
        int64_t d = n;
        do {
            const int64_t candidate = start + d / 2;
            if (candidate < n && indexOf(candidate) < wanted)
                start = candidate;
            d /= 2;
        } while (d / 2 >= 2);
    }
    const int32_t m = ttSoftening(c);
    for (int64_t i = start; i < n; ++i) {
        const int64_t index = indexOf(i);
        if (index < wanted)
            continue;
        if (index > wanted)
            break;
        const int32_t selector = pairs[2 * i] & 15;
        // Selectors 0 to 7 mean -8 to -1 steps and 8 to 15 mean 1 to 8, so there is no zero step.
        // With a delta shift of 3, selector 9 is two steps, or 2 * 64 >> 3 = 16, a quarter pixel.
        const int32_t steps = selector < 8 ? selector - 8 : selector - 7;
        const int32_t step = (steps * 64) >> (g.deltaShift & 31);
        const int32_t target = pairs[2 * i + 1];
        if (points) {
            const uint32_t p = ttPoint(c.zp0, target);
            // Under oversampled hinting, point moves of less than a pixel are dropped. The test
            // below also drops the larger ones in glyph programs where softening applies.
            if (c.hintMode == 7 && (step > -64 && step < 64))
                continue;
            if (c.hintMode == 7 && ttInGlyphProgram(c) && m != 1)
                continue;
            c.move(c, c.zp0, p, step);
        } else {
            if (target < 0 || uint32_t(target) >= c.gs->cvtCount)
                ttFail(TTErrorCvtRange);
            // Control values are kept free of the stretch, so the step is divided by it and comes
            // out at its full size when the value is read.
            const int32_t amount = c.gs->square ? step : div16(step, ttProjectionStretch(c));
            c.gs->cvt[target] = addWrap(c.gs->cvt[target], amount);
        }
    }
    return ip + 1;
}

// A run of neighbouring opcodes that share one handler, with both ends included.
struct PointOpcode {
    uint8_t first, last;
    TTHandler handler;
};
// Needs to cover the same opcodes as kPointArity, because the handlers pop their fixed operands
// without checking the depth themselves.
const PointOpcode kPointEntries[] = {
    { 0x00, 0x01, opSvtca },
    { 0x02, 0x05, opSpvtca },
    { 0x06, 0x09, opLineVector },
    { 0x0A, 0x0B, opVectorFromStack },
    { 0x0C, 0x0D, opGetVector },
    { 0x0E, 0x0E, opSfvtpv },
    { 0x0F, 0x0F, opIsect },
    { 0x27, 0x27, opAlignpts },
    { 0x29, 0x29, opUtp },
    { 0x2E, 0x2F, opMdap },
    { 0x30, 0x31, opIup },
    { 0x32, 0x33, opShp },
    { 0x34, 0x35, opShc },
    { 0x36, 0x37, opShz },
    { 0x38, 0x38, opShpix },
    { 0x39, 0x39, opIp },
    { 0x3A, 0x3B, opMsirp },
    { 0x3C, 0x3C, opAlignrp },
    { 0x3E, 0x3F, opMiap },
    { 0x46, 0x47, opGc },
    { 0x48, 0x48, opScfs },
    { 0x49, 0x4A, opMd },
    { 0x5D, 0x5D, opDelta },
    { 0x71, 0x75, opDelta },
    { 0x80, 0x80, opFlippt },
    { 0x81, 0x81, opFliprgon },
    { 0x86, 0x87, opLineVector },
    { 0xC0, 0xDF, opMdrp },
    { 0xE0, 0xFF, opMirp },
};

} // namespace

// The pops and pushes of the point instructions, checked by the dispatch
// loop before their handlers run (the looping ones check the rest).
const TTPointArity kPointArity[] = {
    { 0x00, 0x05, 0, 0 },
    { 0x06, 0x0B, 2, 0 },
    { 0x0C, 0x0D, 0, 2 },
    { 0x0E, 0x0E, 0, 0 },
    { 0x0F, 0x0F, 5, 0 },
    { 0x27, 0x27, 2, 0 },
    { 0x29, 0x29, 1, 0 },
    { 0x2E, 0x2F, 1, 0 },
    { 0x30, 0x31, 0, 0 },
    { 0x32, 0x33, 0, 0 },
    { 0x34, 0x37, 1, 0 },
    { 0x38, 0x38, 1, 0 },
    { 0x39, 0x39, 0, 0 },
    { 0x3A, 0x3B, 2, 0 },
    { 0x3C, 0x3C, 0, 0 },
    { 0x3E, 0x3F, 2, 0 },
    { 0x46, 0x47, 1, 1 },
    { 0x48, 0x48, 2, 0 },
    { 0x49, 0x4A, 2, 1 },
    { 0x5D, 0x5D, 1, 0 },
    { 0x71, 0x75, 1, 0 },
    { 0x80, 0x80, 0, 0 },
    { 0x81, 0x81, 2, 0 },
    { 0x86, 0x87, 2, 0 },
    { 0xC0, 0xDF, 1, 0 },
    { 0xE0, 0xFF, 2, 0 },
};
const uint32_t kPointArityCount = sizeof(kPointArity) / sizeof(kPointArity[0]);

void ttRegisterPointHandlers(TTHandler* table)
{
    // The opcode counter is an int because the last range ends at 0xFF; an 8-bit counter would
    // wrap there and never end the loop.
    for (const PointOpcode& e : kPointEntries)
        for (int op = e.first; op <= e.last; ++op)
            table[op] = e.handler;
}

// The factor by which hints are softened: 16 turns the 64-unit rounding grid into one of 4 units
// and narrows cut-ins and minimum distances likewise. It applies in glyph programs under mode 7,
// along an oversampled axis or any diagonal projection; elsewhere it is 1.
int32_t ttSoftening(const TTExecContext& c)
{
    if (c.hintMode != 7 || !ttInGlyphProgram(c))
        return 1;
    if ((c.py == 0 && c.xOversample != 1) || (c.px == 0 && c.yOversample != 1) || (c.px != 0 && c.py != 0))
        return 16;
    return 1;
}

// Picks the exact axis versions where the vectors allow it. moveX and moveY do not divide by
// fdotp, so they are used only while it is exactly 1.0.
void ttChooseFunctions(TTExecContext& c)
{
    c.project = c.px == kOne14 && c.py == 0 ? projectX
        : c.px == 0 && c.py == kOne14       ? projectY
                                            : projectGeneral;
    c.dualProject = c.dx == kOne14 && c.dy == 0 ? projectX
        : c.dx == 0 && c.dy == kOne14           ? projectY
                                                : dualProjectGeneral;
    if (c.fdotp == kOne14 && c.fx == kOne14 && c.fy == 0)
        c.move = moveX;
    else if (c.fdotp == kOne14 && c.fx == 0 && c.fy == kOne14)
        c.move = moveY;
    else
        c.move = moveGeneral;
}

void ttUpdateFreedomDotProjection(TTExecContext& c)
{
    int32_t fp = mul14(c.px, c.fx) + mul14(c.py, c.fy);
    // With nearly perpendicular vectors a small projected distance would become a huge move. Below
    // 1/16 the product is replaced by 1.0 with its sign, which also keeps it from being 0 as a
    // divisor.
    if (fp > -1024 && fp < 1024)
        fp = fp < 0 ? -kOne14 : kOne14;
    c.fdotp = fp;
    // The cached stretch belongs to the old projection vector, and 0 makes the next use compute it
    // again.
    c.projectionStretch = 0;
    ttChooseFunctions(c);
}

void ttSetAxisVectors(TTExecContext& c, bool projection, bool freedom, int32_t axis)
{
    const int32_t x = axis ? kOne14 : 0;
    const int32_t y = axis ? 0 : kOne14;
    if (projection) {
        c.px = c.dx = x;
        c.py = c.dy = y;
    }
    if (freedom) {
        c.fx = x;
        c.fy = y;
    }
    ttUpdateFreedomDotProjection(c);
}

void ttNormalizeVector(int32_t dx, int32_t dy, int32_t* outX, int32_t* outY)
{
    // Coinciding points have no direction, so the x axis is used.
    if (dx == 0 && dy == 0) {
        *outX = kOne14;
        *outY = 0;
        return;
    }
    int64_t x = dx, y = dy;
    int32_t s;
    if (dx >= -32767 && dx <= 32766 && dy >= -32767 && dy <= 32766) {
        int64_t sum = x * x + y * y;
        int32_t k = 15;
        // Each quadrupling of the squared length pairs with one more doubling of the components,
        // so their ratio holds while small inputs gain precision. For (3, 4) the shift reaches 28
        // and the result is (9830, 13107), which is 0.6 and 0.8 in 2.14.
        while (sum < (int64_t(1) << 29)) {
            sum <<= 2;
            ++k;
        }
        x <<= k;
        y <<= k;
        s = int32_t(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum);
    } else {
        constexpr int64_t kLimit = (int64_t(1) << 29) - 1;
        if (x >= -kLimit && x <= kLimit && y >= -kLimit && y <= kLimit) {
            // Larger inputs are doubled while there is room, so the products below keep as many
            // bits as they can.
            do {
                x *= 2;
                y *= 2;
            } while (x >= -kLimit && x <= kLimit && y >= -kLimit && y <= kLimit - 1);
        }
        const int64_t sum = int64_t(fractMul(int32_t(x), int32_t(x))) + fractMul(int32_t(y), int32_t(y));
        s = int32_t(sum > 0x7FFFFFFF ? 0x7FFFFFFF : sum);
    }
    const int32_t r = fractSqrt(s);
    if (r <= 0) {
        *outX = kOne14;
        *outY = 0;
        return;
    }
    // Components fit 32 bits: |x| and |y| are at most about 2^30.5 here.
    *outX = int32_t((int64_t(fractDiv(fontClamp32(x), r)) + 0x8000) >> 16);
    *outY = int32_t((int64_t(fractDiv(fontClamp32(y), r)) + 0x8000) >> 16);
}

// Computed on first use and then cached in the context until the vectors change, with 0 meaning
// not yet computed.
int32_t ttProjectionStretch(TTExecContext& c)
{
    if (c.projectionStretch)
        return c.projectionStretch;
    const TTGlobalState& g = *c.gs;
    int32_t s;
    if (g.square)
        s = 0x10000;
    else if (c.py == 0)
        s = g.xStretch;
    else if (c.px == 0)
        s = g.yStretch;
    else {
        // The length of the projection vector after each component is stretched. At 45 degrees
        // with stretches of 1.0 and 0.5 it is about 51810, or 0.79.
        const int64_t a = (int64_t(c.px) * g.xStretch) >> 14;
        const int64_t b = (int64_t(c.py) * g.yStretch) >> 14;
        s = wideSqrt(a * a + b * b);
        if (s > 0x10000)
            s = 0x10000;
    }
    if (s <= 0)
        s = 0x10000;
    c.projectionStretch = s;
    return s;
}

// On non-square sizes the table holds unstretched values and the stretch is applied on reading:
// 100 reads as 50 under a stretch of 0.5. The font program sees the stored values.
int32_t ttReadCvt(TTExecContext& c, int32_t index)
{
    if (index < 0 || uint32_t(index) >= c.gs->cvtCount)
        ttFail(TTErrorCvtRange);
    const int32_t v = c.gs->cvt[index];
    if (c.gs->square || c.gs->programKind == TTProgramFont)
        return v;
    return mul16(v, ttProjectionStretch(c));
}

void ttWriteCvt(TTExecContext& c, int32_t index, int32_t value)
{
    if (index < 0 || uint32_t(index) >= c.gs->cvtCount)
        ttFail(TTErrorCvtRange);
    // The inverse of ttReadCvt, so under one projection a value that is written reads back the
    // same up to rounding.
    if (c.gs->square || c.gs->programKind == TTProgramFont)
        c.gs->cvt[index] = value;
    else
        c.gs->cvt[index] = div16(value, ttProjectionStretch(c));
}

int32_t ttPpemAlongProjection(TTExecContext& c)
{
    if (c.gs->square)
        return c.gs->ppem;
    // The size the DELTA instructions compare with: 20 ppem with a stretch of 0.5 along the
    // projection counts as 10.
    return mul16(c.gs->ppem, ttProjectionStretch(c));
}

// Rounds the magnitude and puts the sign back at the end, so both directions round alike. The
// compensation is added to the magnitude first.
int32_t ttRound(const TTExecContext& c, int32_t x, int32_t compensation)
{
    const TTGraphicsState& g = c.gs->live;
    const int64_t m = ttSoftening(c);
    const bool negative = x < 0;
    const int64_t v = (negative ? -int64_t(x) : int64_t(x)) + compensation;
    const int64_t grid = 64 / m;
    int64_t r = 0;
    int64_t flip = 0;
    switch (g.roundState) {
    case TTRoundToGrid:
        // With the full grid 90 becomes 122 & -64 = 64; with softening 16 the grid is 4 and 90
        // becomes 92.
        r = (v + grid / 2) & -grid;
        break;
    case TTRoundToHalfGrid:
        r = (v & -grid) + grid / 2;
        // A result that changed sign falls back to flip, the smallest position this mode can give,
        // since 0 does not lie on the half grid.
        flip = grid / 2;
        break;
    case TTRoundToDoubleGrid:
        r = (v + grid / 4) & -(grid / 2);
        break;
    case TTRoundDownToGrid:
        r = v & -grid;
        break;
    case TTRoundUpToGrid:
        r = (v + grid - 1) & -grid;
        break;
    case TTRoundOff:
        r = v;
        break;
    case TTRoundSuper:
        // Scales the value up by m so that period, phase and threshold keep their ordinary units,
        // then scales the result down again.
        r = (g.phase + ((m * v + g.threshold - g.phase) & int64_t(g.periodMask))) / m;
        flip = g.phase / m;
        break;
    case TTRoundSuper45: {
        const int16_t w = int16_t(m * v + g.threshold - g.phase);
        if (g.period45 == 0) {
            r = v;
            break;
        }
        // This period is no power of two, so a mask cannot be used. The value is divided by the
        // 2.14 period, cut to whole multiples of 64 and multiplied back: with 11591, w = 100 gives
        // 141, then 128, then 91.
        const int32_t q = int16_t((int32_t(w) * 0x4000) / g.period45) & ~63;
        r = (g.phase + ((int64_t(q) * g.period45 + 0x2000) >> 14)) / m;
        flip = g.phase / m;
        break;
    }
    }
    // Compensation or phase can push a small magnitude below 0; the fallback keeps the point from
    // crossing to the other side.
    if (r < 0)
        r = flip;
    return fontClamp32(negative ? -r : r);
}

// Grid rounding without compensation or a look at the round state, for the fast path of MIRP,
// which has already checked that state.
int32_t ttRoundGridPlain(const TTExecContext& c, int32_t x)
{
    const int64_t grid = 64 / ttSoftening(c);
    const bool negative = x < 0;
    const int64_t r = ((negative ? -int64_t(x) : int64_t(x)) + grid / 2) & -grid;
    return fontClamp32(negative ? -r : r);
}

// Splits the selector into period (bits 6 and 7), phase (bits 4 and 5) and threshold (the low four
// bits). 0x48 gives period 64, phase 0 and threshold (64 * 4 + 4) >> 3 = 32, the same as rounding
// to the grid.
void ttSetSuperRound(TTExecContext& c, int32_t selector, bool is45)
{
    static constexpr int32_t kPeriods[4] = { 32, 64, 128, 999 };
    static constexpr int32_t kPeriods45[4] = { 23, 45, 91, 4 };
    static constexpr int32_t kFactors45[4] = { 5795, 11591, 23182, 999 };
    TTGraphicsState& g = c.gs->live;
    const int32_t bits = (selector >> 6) & 3;
    const int32_t period = is45 ? kPeriods45[bits] : kPeriods[bits];
    g.period = period;
    // For a power of two the negated period is a mask that clears the bits below it, which ttRound
    // uses in place of a division.
    g.periodMask = -period;
    // The 45-degree mode needs the period twice: in 26.6 for phase and threshold, and as this
    // finer 2.14 factor for the division in ttRound.
    g.period45 = is45 ? kFactors45[bits] : 0;
    switch ((selector >> 4) & 3) {
    case 0:
        g.phase = 0;
        break;
    case 1:
        g.phase = (period + 2) >> 2;
        break;
    case 2:
        g.phase = (period + 1) >> 1;
        break;
    default:
        g.phase = (3 * period + 2) >> 2;
        break;
    }
    const int32_t t = selector & 15;
    // A threshold field of 0 means one unit less than the period, so any amount past a rounding
    // position goes up to the next one.
    g.threshold = t == 0 ? period - 1 : (period * (t - 4) + 4) >> 3;
    g.roundState = is45 ? TTRoundSuper45 : TTRoundSuper;
}

} // namespace fontengine
