// game/stations/SundaeToppingSauce.cpp: a poured sauce drawn as a line
// through its blobs: straight while they fall, bowing in alternating curves
// once they rest, and between two rested blobs following the food's surface
// in steps at most 15 units wide. Single-colour sauces collect one path
// (stroked at the end of the frame); multicolour ones stroke each segment
// in the next colour of their list.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/StationParts.h"
#include "game/stations/SundaeToppingParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <numbers>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using namespace game::stations;

namespace sauceline {

// The shape tells which fields of a Segment count: Line uses only the end, Curve adds the first
// control point, Cubic uses both.
enum class Shape { Line, Curve, Cubic };

// GraphicsPathCommand's values.
constexpr int kMoveTo = 1;
constexpr int kLineTo = 2;
constexpr int kCurveTo = 3;
// The value jumps from 3 to 6 because 4 and 5 are the wide forms of move and line. This command
// takes three coordinate pairs, where a curve takes two.
constexpr int kCubicTo = 6;

// One segment: its shape, control points and end.
struct Segment {
    // The start is not stored, so whoever draws a segment must keep it or already have the pen
    // there. Control points the shape does not use stay 0.
    Shape shape = Shape::Line;
    double c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    double ex = 0, ey = 0;
};

// The segment from (sx, sy) to (ex, ey) bowed to the side lastCurveDir
// names, which then turns to the other side.
Segment segment(sundae::Topping& top, Shape shape, double sx, double sy, double ex, double ey)
{
    // The difference points from the end back to the start, which is why the midpoint below is the
    // end plus half of it.
    const double dx = sx - ex;
    const double dy = sy - ey;
    const double d = std::sqrt(dx * dx + dy * dy);
    // A right angle to the segment. From (0, 0) to (20, 0) the angle is 3/2 pi, so a Curve's
    // control point lies a fifth of the length off the middle, at (10, -4). With lastCurveDir at 1
    // the half turn puts it at (10, 4).
    double a = std::atan2(dy, dx) + std::numbers::pi / 2;
    if (top.lastCurveDir() == 1)
        a += std::numbers::pi;
    const double mx = ex + dx / 2;
    const double my = ey + dy / 2;
    Segment s;
    s.shape = shape;
    s.ex = ex;
    s.ey = ey;
    if (shape == Shape::Curve) {
        s.c1x = mx + d / 5 * std::cos(a);
        s.c1y = my + d / 5 * std::sin(a);
    } else if (shape == Shape::Cubic) {
        // A cubic has a control point on either side of the middle, pushed out further in y than
        // in x. From (0, 0) to (12, 16) the length is 20 and the two points are (10, 0) and (2,
        // 16).
        const double px = mx + d * 0.25 * std::cos(a);
        const double py = my + d / 1.5 * std::sin(a);
        const double qx = mx + d * 0.25 * std::cos(a + std::numbers::pi);
        const double qy = my + d / 1.5 * std::sin(a + std::numbers::pi);
        // The point with the larger y, lower on the stage, comes first. The half turn merely swaps
        // the two points, so apart from equal heights a cubic looks the same whichever side
        // lastCurveDir names.
        const bool pFirst = py >= qy;
        s.c1x = pFirst ? px : qx;
        s.c1y = pFirst ? py : qy;
        s.c2x = pFirst ? qx : px;
        s.c2y = pFirst ? qy : py;
    }
    // Straight lines and cubics turn the side as well, so the bow of a curve depends on how many
    // segments came before it. Building a segment without drawing it would shift the later ones.
    top.setLastCurveDir(-top.lastCurveDir());
    return s;
}

// The path vectors of a single-colour line.
struct Path {
    // Holds the caller's own arrays, so whatever is added stays in them for the calls that follow.
    Toplevel* t;
    Atom commands;
    Atom coords;
    bool empty() const { return game::lengthOf(t, commands) == 0; }
    // The number of values must fit the command: two for a move or line, four for a curve, six for
    // a cubic. One too many or too few would shift the coordinates of every command after it.
    void add(int command, std::initializer_list<double> values) const
    {
        sundae::push(t, commands, intToAtom(command));
        for (const double v : values)
            sundae::push(t, coords, number(t, v));
    }
    void move(double x, double y) const { add(kMoveTo, { x, y }); }
    // The segment, its end raised by lift (the control points stay).
    void draw(const Segment& s, double lift = 0) const
    {
        // A path command starts where the one before ended, so the segment's start is not written
        // here; an empty path needs a move first.
        switch (s.shape) {
        case Shape::Line:
            add(kLineTo, { s.ex, s.ey - lift });
            break;
        case Shape::Curve:
            add(kCurveTo, { s.c1x, s.c1y, s.ex, s.ey - lift });
            break;
        case Shape::Cubic:
            add(kCubicTo, { s.c1x, s.c1y, s.c2x, s.c2y, s.ex, s.ey - lift });
            break;
        }
    }
};

// One stroke of a multicolour segment on a clip's graphics, from (sx, sy).
void stroke(Toplevel* t, Atom clip, double thickness, double colour, double sx, double sy, const Segment& s,
    double lift = 0)
{
    const Atom g = get(t, clip, "graphics");
    // Set again for each stroke, since the colour changes from segment to segment. The 1 is full
    // alpha, the nulls leave caps and joints at their defaults, and the 3 is the miter limit.
    call(t, g, "lineStyle",
        { number(t, thickness), number(t, colour), number(t, 1), kFalseAtom, textAtom(t, "normal"), kNullAtom,
            kNullAtom, number(t, 3) });
    // Both ends are raised by lift here, as each stroke moves to its own start; the control points
    // keep their height.
    call(t, g, "moveTo", { number(t, sx), number(t, sy - lift) });
    switch (s.shape) {
    case Shape::Line:
        call(t, g, "lineTo", { number(t, s.ex), number(t, s.ey - lift) });
        break;
    case Shape::Curve:
        call(
            t, g, "curveTo", { number(t, s.c1x), number(t, s.c1y), number(t, s.ex), number(t, s.ey - lift) });
        break;
    case Shape::Cubic:
        call(t, g, "cubicCurveTo",
            { number(t, s.c1x), number(t, s.c1y), number(t, s.c2x), number(t, s.c2y), number(t, s.ex),
                number(t, s.ey - lift) });
        break;
    }
}

// The thickness is entry 5 of the list the script method returns, which depends on whether the
// blob has come to rest.
double thicknessFor(ScriptObject* self, Atom rested)
{
    Toplevel* t = self->toplevel();
    const Atom list = call(t, sundae::me(self), gamelib::members::SundaeTopping::getSauceThicknessArray,
        { atomOf(sundae::Topping(self).currentTopping()), rested });
    return numberOf(t, game::elementAt(t, list, 5));
}

// One step of a rested pair over the surface.
struct Step {
    // The start is kept beside the segment because a Segment knows only its end.
    double sx, sy;
    Segment segment;
};

// The steps of a rested pair from (x1, y1) to (x2, y2) over the surface,
// sinking from the current blob's depth towards the previous one's. The
// first time the pair is drawn its surface points are kept on the current
// blob, and a long run uses up sauce in the bin. generated tells whether
// this call made them.
template <class Each>
void followSurface(ScriptObject* self, double x1, double y1, double x2, double y2, Atom current,
    Atom previous, bool& generated, Each each, double* stepOut = nullptr, double* depthsOut = nullptr)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const double span = std::fabs(x1 - x2);
    // A span of 40 gives 3 steps of 13.33, negative when x2 lies to the left. A single step has
    // width 0 here, and its end is set by the last-step case in the loop.
    const double n = span <= 15 ? 1 : std::ceil(span / 15);
    const double step = n == 1 ? 0 : (x2 - x1) / n;
    const double depth = sundae::blobNumber(t, current, "percentdeep");
    // Divided by the number of steps, so the previous blob's depth is approached but not reached:
    // from 20 to 50 in three steps the depths are 20, 30 and 40.
    const double depthStep = (sundae::blobNumber(t, previous, "percentdeep") - depth) / n;
    if (stepOut)
        *stepOut = step;
    if (depthsOut) {
        depthsOut[0] = depth;
        depthsOut[1] = depthStep;
    }
    generated = !sundae::blobIs(t, current, "hasFillers");
    Atom fillersX = kNullAtom;
    Atom fillersY = kNullAtom;
    if (generated) {
        fillersX = game::construct(t, "Array");
        fillersY = game::construct(t, "Array");
        // The arrays go onto the blob while still empty; the loop fills them.
        game::set(t, current, "fillersX", fillersX);
        game::set(t, current, "fillersY", fillersY);
    }
    // The x passes through nearest for the lookup only; the drawn points use it as it is.
    const auto heightAt = [&](double x, double depthK) {
        return numberOf(t,
            call(t, sundae::me(self), gamelib::members::SundaeTopping::getTargetHeightAtX,
                { number(t, sundae::nearest(x)), number(t, depthK) }));
    };
    for (double k = 0; k < n; ++k) {
        const double depthK = depth + k * depthStep;
        const double sx = x1 + step * k;
        const double sy = heightAt(sx, depthK);
        double ex = sx + step;
        // Keeps rounding in the step width from carrying an end past x2, in either direction.
        if ((x1 < x2 && x2 < ex) || (ex < x2 && x2 < x1))
            ex = x2;
        // Smaller y is higher, so the minimum keeps the end from dropping below toppingSurface.
        double ey = std::min(heightAt(ex, depthK), top.toppingSurface());
        // The last step ends exactly on the given point, whatever the surface lookup said, so the
        // line meets the previous blob.
        if (k == n - 1) {
            ex = x2;
            ey = y2;
        }
        // Height decides first: a step 13 wide that rises 12 is a cubic, one that rises 4 is a
        // curve, and one at most 3 wide with little rise is a line.
        const Shape shape = std::fabs(sy - ey) >= 10 ? Shape::Cubic
            : std::fabs(sx - ex) > 3                 ? Shape::Curve
                                                     : Shape::Line;
        each(Step { sx, sy, segment(top, shape, sx, sy, ex, ey) });
        if (generated) {
            // The end of each step is kept, so there are as many entries as steps and the last one
            // is (x2, y2).
            sundae::push(t, fillersX, number(t, sundae::nearest(ex)));
            sundae::push(t, fillersY, number(t, sundae::nearest(ey)));
        }
    }
    if (!generated)
        return;
    const double entries = numberAt(t, fillersX, "length");
    const Atom module = atomOf(top.gameObj());
    const Atom station = sundae::buildScreenOf(self);
    // More than 6 entries means a span above 90. A span of 100 makes 7 entries and takes 6 from
    // the bin, which is never left below 1.
    if (entries > 6 && !atomIsNullOrUndefined(module) && !atomIsNullOrUndefined(station))
        setNumber(t, station, gamelib::members::BuildScreen::toppingRemaining,
            std::max(
                1.0, numberAt(t, station, gamelib::members::BuildScreen::toppingRemaining) - (entries - 1)));
    // From now on this pair adds no points and takes no more sauce, though its surface is still
    // looked up on every draw.
    setFlag(t, current, "hasFillers", true);
}

} // namespace sauceline

// Steps first, then reads, walking the list back and forth: with three colours and a start at 0
// going up, the indexes are 1, 2, 1, 0, 1, 2. The list needs at least two colours for the turns to
// land inside it.
uint32_t SundaeTopping_changeSauceColor(ScriptObject* self, String*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const Atom colours = get(t, sundae::dataOf(self), gamelib::members::ToppingItem::sauceColors);
    const double n = numberAt(t, colours, "length");
    top.setWhichColor(top.whichColor() + top.whichColorDir());
    if (top.whichColorDir() == -1 && top.whichColor() < 0) {
        top.setWhichColor(1);
        top.setWhichColorDir(1);
    } else if (top.whichColorDir() == 1 && top.whichColor() >= n) {
        // The last colour was just used, so the turn goes to the one before it; the turn at the
        // low end goes to 1 for the same reason.
        top.setWhichColor(n - 2);
        top.setWhichColorDir(-1);
    }
    // The new index stays in whichColor, where drawSauceLine picks it up for the matching
    // highlight.
    return uint32_t(
        t->core()->atomToInt32(game::elementAt(t, colours, uint32_t(std::max(0.0, top.whichColor())))));
}

// Strokes nothing, only appends to the four arrays. Calls must come in order along the line, each
// starting where the last ended, because a start point is written only while a path is empty.
void SundaeTopping_prepareSauceLine(ScriptObject* self, double p_x1, double p_y1, double p_x2, double p_y2,
    Atom p_currentRested, Atom p_previousRested, ScriptObject* p_lineCommands, ScriptObject* p_lineCoords,
    ScriptObject* p_sheenLineCommands, ScriptObject* p_sheenLineCoords, Atom p_current, Atom p_previous,
    MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const sauceline::Path line { t, atomOf(p_lineCommands), atomOf(p_lineCoords) };
    const sauceline::Path sheen { t, atomOf(p_sheenLineCommands), atomOf(p_sheenLineCoords) };
    const double th = sauceline::thicknessFor(self, p_currentRested);
    // A falling part is straight, and the sheen skips it.
    if (p_currentRested != kTrueAtom) {
        if (line.empty())
            line.move(p_x1, p_y1);
        line.draw(sauceline::segment(top, sauceline::Shape::Line, p_x1, p_y1, p_x2, p_y2));
        // The sheen's pen jumps to the end of the falling part, so no sheen is drawn across it.
        // The path is then no longer empty, so the branches below add no move of their own.
        sheen.move(p_x2, p_y2);
        return;
    }
    // A sauce not yet resting is drawn as a falling stroke.
    if (p_previousRested != kTrueAtom) {
        if (line.empty())
            line.move(p_x1, p_y1);
        const sauceline::Segment s = sauceline::segment(top,
            std::fabs(p_x1 - p_x2) <= 3 ? sauceline::Shape::Line : sauceline::Shape::Curve, p_x1, p_y1, p_x2,
            p_y2);
        line.draw(s);
        if (sheen.empty())
            sheen.move(p_x1, p_y1 - th / 2);
        // Half the thickness lifts the sheen from the middle of the sauce to its upper edge.
        sheen.draw(s, th / 2);
        return;
    }
    // Both rest, over the surface.
    bool generated = false;
    double step = 0;
    double depths[2] = { 0, 0 };
    std::vector<sauceline::Step> steps;
    // The steps are gathered first, so that the trace can report the step width and depths before
    // the paths are extended.
    sauceline::followSurface(
        self, p_x1, p_y1, p_x2, p_y2, p_current, p_previous, generated,
        [&](const sauceline::Step& each) { steps.push_back(each); }, &step, depths);
    if (generated) {
        const double span = std::fabs(p_x1 - p_x2);
        // Repeats the step count of followSurface for the trace; the two must change together.
        const double n = span <= 15 ? 1 : std::ceil(span / 15);
        trace(t,
            { textAtom(t, "Need to generate fillers: ("), number(t, n), textAtom(t, "): "), number(t, p_x1),
                textAtom(t, " to "), number(t, p_x2), textAtom(t, ", spacing = "), number(t, step),
                textAtom(t, ". Percents "), number(t, depths[0]), textAtom(t, " to "),
                number(t, sundae::blobNumber(t, p_previous, "percentdeep")), textAtom(t, ", spacing = "),
                number(t, depths[1]) });
    }
    // Only the first step's start can enter a path, and only if that path is empty; the other
    // steps run on from the end before them.
    for (const sauceline::Step& each : steps) {
        if (line.empty())
            line.move(each.sx, each.sy);
        line.draw(each.segment);
        if (sheen.empty())
            sheen.move(each.sx, each.sy - th / 2);
        sheen.draw(each.segment, th / 2);
    }
}

// Draws straight onto the three clips, keeping no path, because each segment may have another
// colour.
void SundaeTopping_drawSauceLine(ScriptObject* self, String* p_name, double p_x1, double p_y1, double p_x2,
    double p_y2, Atom p_currentRested, Atom p_previousRested, MovieClipObject* p_glowClip,
    MovieClipObject* p_colourClip, MovieClipObject* p_sheenClip, Atom p_current, Atom p_previous, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    sundae::Topping top(self);
    const Atom data = sundae::dataOf(self);
    const double th = sauceline::thicknessFor(self, p_currentRested);
    const double glow = numberAt(t, data, gamelib::members::ToppingItem::sauceGlowColor);
    const Atom highlights = get(t, data, gamelib::members::ToppingItem::sauceHighlightColors);
    const Atom order = atomOf(top.foodOrder());
    // The sheen is left out once the order has more than two cookies.
    const bool sheenShown = numberAt(t, get(t, order, gamelib::members::any::cookies), "length") <= 2;
    const bool currentRests = p_currentRested == kTrueAtom;
    const bool bothRest = currentRests && p_previousRested == kTrueAtom;
    // The three strokes of one segment, in their order.
    const auto strokes = [&](double sx, double sy, const sauceline::Segment& s, bool withSheen) {
        // Must run before the highlight is read, since it moves whichColor and both colours belong
        // to the same index.
        const double colour = numberOf(t,
            call(t, sundae::me(self), gamelib::members::SundaeTopping::changeSauceColor, { atomOf(p_name) }));
        const double highlight
            = numberOf(t, game::elementAt(t, highlights, uint32_t(std::max(0.0, top.whichColor()))));
        // Two units wider than the colour, so the glow shows by one unit on each side.
        sauceline::stroke(t, atomOf(p_glowClip), th + 2, glow, sx, sy, s);
        sauceline::stroke(t, atomOf(p_colourClip), th, colour, sx, sy, s);
        if (withSheen)
            sauceline::stroke(t, atomOf(p_sheenClip), 1, highlight, sx, sy, s, th / 2);
    };
    // A short or unsettled gap is one stroke.
    if (std::fabs(p_x1 - p_x2) <= 15 || !bothRest) {
        // A falling part stays a line however wide it is; a cubic needs both blobs at rest. Rested
        // pairs this close store no surface points here, as followSurface is not called.
        sauceline::Shape shape = sauceline::Shape::Line;
        if (bothRest && std::fabs(p_y1 - p_y2) >= 10)
            shape = sauceline::Shape::Cubic;
        else if (currentRests && std::fabs(p_x1 - p_x2) > 3)
            shape = sauceline::Shape::Curve;
        const sauceline::Segment s = sauceline::segment(top, shape, p_x1, p_y1, p_x2, p_y2);
        strokes(p_x1, p_y1, s, currentRests && sheenShown);
        return;
    }
    // A long one follows the surface.
    bool generated = false;
    // Each step takes the next colour, so a gap of 40 shows three.
    sauceline::followSurface(self, p_x1, p_y1, p_x2, p_y2, p_current, p_previous, generated,
        [&](const sauceline::Step& each) { strokes(each.sx, each.sy, each.segment, sheenShown); });
}

} // namespace tvmplus
