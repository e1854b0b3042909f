// game/stations/SundaeToppingHeights.cpp: the food's surface under the
// poured toppings: the top and bottom height maps built from the plate rim,
// the cookies and the scoops, the collision and height queries, and the
// photograph of the cookies and scoops that starts the baked picture.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/StationParts.h"
#include "game/stations/SundaeToppingParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using namespace game::stations;

namespace sundaeheights {

// The plate rim's columns (topping-holder x, inclusive) by cookie count.
struct Rim {
    // Compared exactly, so only the counts 1, 2 and 3 find a rim.
    double cookies;
    // The first index picks the left or right rim, the second its first or last column: for one
    // cookie, ranges[1][0] is 233.
    double ranges[2][2];
};
constexpr Rim kRims[] = {
    { 1, { { 62, 72 }, { 233, 243 } } },
    { 2, { { 29, 39 }, { 267, 277 } } },
    { 3, { { 0, 9 }, { 297, 305 } } },
};

bool isRimColumn(double cookies, double holderX)
{
    for (const Rim& rim : kRims)
        if (rim.cookies == cookies)
            for (const auto& range : rim.ranges)
                if (holderX >= range[0] && holderX <= range[1])
                    return true;
    // Also reached for any other cookie count, whose base surface then stays flat.
    return false;
}

// The radius tables have one entry per dough frame up to 17; a cookie baked
// past that (a burnt one) keeps the last frame's surface, so sauce still
// rests on it.
uint32_t radiusIndex(double doughFrame, uint32_t entries)
{
    // Written as a negated test so that NaN goes to entry 0 too, along with zero and negative
    // frames.
    if (!(doughFrame > 0))
        return 0;
    // With 18 entries, frame 4.8 gives 4, and frames 17 and 25 both give 17. There must be at
    // least one entry, because 0 - 1 would wrap round.
    return uint32_t(std::min(std::trunc(doughFrame), double(entries - 1)));
}

// The map column of a local x, or -1 outside the map.
double columnOf(sundae::Topping& top, ArrayObject* map, double x)
{
    // An x of 12.6 with the map starting at 3 gives column 10. Checking the list's real length as
    // well as the stated width keeps the result usable as an index, and NaN fails the tests and
    // gives -1.
    const double c = sundae::nearest(x) - top.heightMapStartX();
    return c >= 0 && c < top.heightMapWidth() && c < sundae::length(map) ? c : -1;
}

// Puts one cookie or scoop into both maps: its full ellipse into the top map and a flattened one
// into the bottom map. The centre is first moved from the holder's coordinates to the map's.
void addShape(ScriptObject* self, Atom clip, double rx, double ry, double rotation)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const double cx = sundae::nearest(numberAt(t, clip, "x") - top.bitmapX());
    const double cy = sundae::nearest(numberAt(t, clip, "y") - top.bitmapY());
    call(t, sundae::me(self), gamelib::members::SundaeTopping::addToHeightMap,
        { number(t, cx), number(t, cy), number(t, rx), number(t, ry), number(t, rotation), kFalseAtom });
    // The bottom gets a quarter of the vertical radius, rounded up: both 24 and 22 give 6.
    call(t, sundae::me(self), gamelib::members::SundaeTopping::addToHeightMap,
        { number(t, cx), number(t, cy), number(t, rx), number(t, std::ceil(ry * 0.25)), number(t, rotation),
            kTrueAtom });
}

} // namespace sundaeheights

// Builds the surface in layers: base and rims, then cookies, then scoops. Values are y positions
// that grow downwards, so a raised surface has smaller numbers. With a bitmap height of 200 the
// base lies at 155, the rims at 145 and the bottom at 170.
void SundaeTopping_generateHeightMaps(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const Atom order = atomOf(top.foodOrder());
    // The shell's top and bottom, higher at the plate's rims.
    const double n = numberOf(t, call(t, order, gamelib::members::FoodOrder::getCookieAmount));
    const double width = top.bitmapWidth();
    std::vector<double> upper;
    std::vector<double> lower;
    for (double x = 0; x < width; ++x) {
        // The rim table uses the holder's x, so the column is moved by bitmapX for the test.
        upper.push_back(top.bitmapHeight() - (sundaeheights::isRimColumn(n, x + top.bitmapX()) ? 55 : 45));
        lower.push_back(top.bitmapHeight() - 30);
    }
    // Both maps must be in their slots before any shape is added, because addToHeightMap changes
    // them through the slots.
    top.setHeightMap(game::numbers(t, upper));
    top.setHeightMapBottom(game::numbers(t, lower));
    top.setHeightMapWidth(width);
    // Each cookie raises the map.
    const Atom cookies = get(t, order, gamelib::members::any::cookies);
    const uint32_t count = atomIsNullOrUndefined(cookies) ? 0 : game::lengthOf(t, cookies);
    ArrayObject* radiiX = top.cookieFrameRadiiX();
    ArrayObject* radiiY = top.cookieFrameRadiiY();
    for (uint32_t i = 0; i < count; ++i) {
        const Atom cookie = game::elementAt(t, cookies, i);
        // Limited by the shorter table, so the index is valid in both.
        const uint32_t frame
            = sundaeheights::radiusIndex(numberAt(t, cookie, gamelib::members::Cookie::doughFrame),
                std::min(sundae::length(radiiX), sundae::length(radiiY)));
        const Atom clip = get(t, cookie, gamelib::members::Cookie::clip);
        sundaeheights::addShape(self, clip, sundae::cell(radiiX, frame), sundae::cell(radiiY, frame),
            numberAt(t, clip, "rotation"));
    }
    // Where the cookie's top starts.
    double highest = 99999;
    // Read after the cookies and before the scoops, so the scoops cannot move the cookie's top.
    // The smallest y is the highest point.
    ArrayObject* map = top.heightMap();
    for (uint32_t c = 0; c < sundae::length(map); ++c)
        highest = std::min(highest, sundae::cell(map, c));
    top.setCookieStartingY(highest + 5);
    // Each scoop raises it more.
    const Atom scoops = get(t, order, gamelib::members::FoodOrder::scoops);
    const uint32_t scoopCount = atomIsNullOrUndefined(scoops) ? 0 : game::lengthOf(t, scoops);
    for (uint32_t i = 0; i < scoopCount; ++i) {
        const Atom darid = game::elementAt(t, scoops, i);
        // A score of 80 gives radii of 38 and 36, from 37.6 and 36.4. A score of 0 gives zero
        // radii, whose samples are not numbers and leave the maps alone.
        const double percent = numberAt(t, darid, gamelib::members::any::percentScore) / 100;
        sundaeheights::addShape(self, get(t, darid, gamelib::members::any::clip),
            sundae::nearest(percent * 47), sundae::nearest(percent * 45.5), 0);
    }
    // The height map is drawn when debugging asks.
    if (top.shouldDrawHeightMap())
        call(t, sundae::me(self), gamelib::members::SundaeTopping::tempDrawHeightMap);
}

// Walks along half of a rotated ellipse in steps of one unit and lowers the y of each column it
// touches. Afterwards it fills the single columns that rounding left out.
void SundaeTopping_addToHeightMap(ScriptObject* self, double p_cx, double p_cy, double p_rx, double p_ry,
    double p_rotation, bool p_bottom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    ArrayObject* map = p_bottom ? top.heightMapBottom() : top.heightMap();
    const double columns = sundae::length(top.heightMap());
    // An ellipse looks the same after a half turn, so the angle is folded to within 90 degrees
    // either way: 170 becomes -10. This keeps the sampled half facing upwards for the top map.
    const double a = p_rotation < -90 ? p_rotation + 180 : p_rotation > 90 ? p_rotation - 180 : p_rotation;
    const double theta = -a * std::numbers::pi / 180;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Samples past the narrower axis give no number and change nothing.
    double minX = 99999;
    double maxX = -1;
    const double r = std::max(p_rx, p_ry);
    for (double i = std::trunc(-r); i <= r; ++i) {
        const double px = i;
        // The sine of the arc cosine gives the ellipse's height at i. With radii 10 and 5, i = 6
        // gives 0.8 * 5, so py is -4, which is above the centre.
        const double py = -std::sin(std::acos(i / p_rx)) * p_ry;
        double x = p_bottom ? px * c - py * s : px * c + py * s;
        // The bottom map reverses the sign of py here and in x, which traces the lower half of the
        // same rotated ellipse.
        double y = p_bottom ? -py * c - px * s : py * c - px * s;
        x = sundae::nearest(x + p_cx);
        y = sundae::nearest(y + p_cy);
        // No shape can raise the surface above row 15.
        if (y < 15)
            y = 15;
        // NaN fails both comparisons, so samples beyond the horizontal radius are dropped here
        // together with columns outside the map.
        if (x >= 0 && x < columns) {
            const uint32_t k = uint32_t(x);
            // Only a smaller y is stored, so where shapes overlap the higher surface wins,
            // whatever order they are added in.
            if (y < sundae::cell(map, k))
                sundae::setCell(t, map, k, y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    }
    // A single column left higher than both neighbours is filled.
    for (double k = std::trunc(minX + 1); k < maxX; ++k) {
        // The range excludes both end columns, so the neighbours on either side exist. If no
        // sample landed, minX is still above maxX and the loop does not run.
        const uint32_t i = uint32_t(k);
        const double here = sundae::cell(map, i);
        // A run of 80, 95, 82 becomes 80, 80, 82: the gap takes the left neighbour's value.
        if (sundae::cell(map, i - 1) < here && sundae::cell(map, i + 1) < here)
            sundae::setCell(t, map, i, sundae::cell(map, i - 1));
    }
}

double SundaeTopping_getTargetHeightAtX(ScriptObject* self, double p_x, double p_depth, MethodEnv*)
{
    sundae::Topping top(self);
    const double c = sundaeheights::columnOf(top, top.heightMap(), p_x);
    if (c < 0)
        return 0;
    const double bottom = sundae::cell(top.heightMapBottom(), uint32_t(c));
    // Depth 0 gives the bottom and 1 the top surface. With bottom 170, top 120 and depth 0.5 the
    // result is 145.
    return std::ceil(bottom - (bottom - sundae::cell(top.heightMap(), uint32_t(c))) * p_depth);
}

double SundaeTopping_getHeightAtX(ScriptObject* self, double p_x, MethodEnv*)
{
    sundae::Topping top(self);
    const double c = sundaeheights::columnOf(top, top.heightMap(), p_x);
    // Returns 0 for a column outside the map; isOOB answers that question directly.
    return c < 0 ? 0 : sundae::cell(top.heightMap(), uint32_t(c));
}

bool SundaeTopping_isOOB(ScriptObject* self, double p_x, double, MethodEnv*)
{
    sundae::Topping top(self);
    // Only x matters: a point far above or below the food is still in bounds if its column exists.
    return sundaeheights::columnOf(top, top.heightMap(), p_x) < 0;
}

bool SundaeTopping_isColliding(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    sundae::Topping top(self);
    const double c = sundaeheights::columnOf(top, top.heightMap(), p_x);
    // Touching counts as colliding, after rounding: with the surface at 120, a y of 119.5 collides
    // and 119.4 does not. Outside the map nothing collides.
    return c >= 0 && sundae::cell(top.heightMap(), uint32_t(c)) <= sundae::nearest(p_y);
}

void SundaeTopping_renderCookiesAndScoops(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const Atom clip = atomOf(top.clip());
    // Hidden during the draw so that the topping's own clip cannot end up in the picture that goes
    // into its bitmap.
    setFlag(t, clip, "visible", false);
    const double s = top.drawScale();
    const Atom m = construct(t, "vexa.geom.Matrix");
    call(t, m, "scale", { number(t, s), number(t, s) });
    // The offset is applied after scaling, so it must be scaled itself. With bitmapX at -20 and a
    // scale of 1.5, tx is 30, and holder x -20 lands on pixel 0.
    setNumber(t, m, "tx", (0 - top.bitmapX()) * s);
    setNumber(t, m, "ty", (0 - top.bitmapY()) * s);
    call(t, atomOf(top.bakedBMP()), "draw",
        { get(t, atomOf(top.foodOrder()), gamelib::members::FoodOrder::toppingHolder), m, kNullAtom,
            kNullAtom, kNullAtom, kFalseAtom });
    setFlag(t, clip, "visible", true);
}

// Plots both maps, the cookie's top and the strip borders straight into the baked bitmap, so the
// dots stay in the picture along with the topping.
void SundaeTopping_tempDrawHeightMap(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const Atom bmp = atomOf(top.bakedBMP());
    const double s = top.drawScale();
    const auto dot = [&](double x, double y, double argb) {
        call(t, bmp, "setPixel32", { number(t, x), number(t, y), number(t, argb) });
    };
    ArrayObject* upper = top.heightMap();
    ArrayObject* lower = top.heightMapBottom();
    for (uint32_t i = 0; i < sundae::length(upper); ++i) {
        // Map columns and heights are in unscaled units, so both are multiplied by the drawing
        // scale. At a scale of 2 the dots fall on every other pixel column.
        const double px = sundae::nearest(i * s);
        dot(px, sundae::nearest(sundae::cell(upper, i) * s), 0xFFFF00FFu);
        dot(px, sundae::nearest(sundae::cell(lower, i) * s), 0xFF0000FFu);
        dot(px, sundae::nearest(top.cookieStartingY() * s), 0xFF00FF00u);
        for (int k = 0; k <= 4; ++k)
            if (i == top.distributionStartingX() + k * top.distributionWidth()) {
                // The two outer borders reach down to row 20 and the three inner ones to row 12. A
                // border is marked only if it falls exactly on a whole column.
                const int lastRow = k == 0 || k == 4 ? 20 : 12;
                for (int row = 5; row <= lastRow; ++row)
                    dot(px, row, 0xFFFF9900u);
            }
    }
}

} // namespace tvmplus
