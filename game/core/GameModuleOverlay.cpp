// game/core/GameModuleOverlay.cpp: what the tutorial overlay computes at run
// time. Its anchors are moved over the display's buttons and the stations'
// parts, whose places depend on the screen width; its drag demonstration
// (a hand from a start point to an end point, with a pulse at the start and
// a path arrow) runs a 112-frame cycle from the step's first frame.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace trainingoverlay {

using game::numberOf;

double xFor(Toplevel* t, double narrow, double middle, double wide)
{
    return numberOf(t,
        call(t, game::definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
            { number(t, narrow), number(t, middle), number(t, wide) }));
}

double xFor(Toplevel* t, ArrayObject* three)
{
    return xFor(
        t, game::cellNumber(t, three, 0), game::cellNumber(t, three, 1), game::cellNumber(t, three, 2));
}

// The overlay's child of that name, null when the frame holds none.
Atom anchor(Toplevel* t, Atom overlay, const char* name)
{
    return call(t, overlay, "getChildByName", { textAtom(t, name) });
}

// x of an element of the display's clip.
double hudX(Toplevel* t, Atom hud, const char* name)
{
    return numberOf(t, get(t, get(t, get(t, hud, gamelib::members::any::clip), name), "x"));
}

// The anchors in the order they are set; each is skipped when the frame
// lacks it or when what it points at is not there.
void align(Toplevel* t, Atom module, Atom hud, Atom overlay)
{
    const auto place = [&](const char* name, auto x) {
        const Atom clip = anchor(t, overlay, name);
        if (!atomIsNullOrUndefined(clip))
            x(clip);
    };
    const auto toX = [&](double x) { return [t, x](Atom clip) { set(t, clip, "x", number(t, x)); }; };
    const auto toHud = [&](const char* name, double offset) {
        return [=](Atom clip) { set(t, clip, "x", number(t, hudX(t, hud, name) + offset)); };
    };
    const Atom order = get(t, module, gamelib::members::GameModule::orderScreen);
    const Atom dough = get(t, module, gamelib::members::GameModule::doughScreen);
    const Atom food = game::definition(t, "verodIred.data.FoodData");
    place("align_leftbutton", toHud("ticket_left_btn", 0));
    place("align_rightbutton", toHud("ticket_right_btn", 0));
    place("align_takeorderbutton", [&](Atom clip) {
        if (atomIsNullOrUndefined(order)
            || atomIsNullOrUndefined(get(t, order, gamelib::members::OrderScreen::clip)))
            return;
        set(t, clip, "x", get(t, get(t, get(t, order, gamelib::members::any::clip), "takeorder_btn"), "x"));
    });
    place("arrow", toHud("sidetray", -135));
    place("arrow2", toHud("sidetray", -135));
    place("align_doughbin", [&](Atom clip) {
        if (!atomIsNullOrUndefined(dough))
            set(t, clip, "x",
                call(t, dough, gamelib::members::DoughScreen::getDoughBinX,
                    { get(t, food, gamelib::members::FoodData::DOUGH_REGULAR) }));
    });
    place("align_scoopdough", toX(xFor(t, 10, 38, 38) - 140));
    place("align_choosemixable", [&](Atom clip) {
        if (atomIsNullOrUndefined(dough))
            return;
        const Atom at = call(t, dough, gamelib::members::DoughScreen::getMixableBinCoord,
            { get(t, food, gamelib::members::FoodData::MIXABLE_CHOCOLATECHIPS) });
        set(t, clip, "x", get(t, at, "x"));
        set(t, clip, "y", get(t, at, "y"));
    });
    place("align_greenfinish", toX(xFor(t, 129, 101, 79)));
    place("align_icecreamscoop", toX(xFor(t, 170, 140, 116)));
}

struct Point {
    double x, y;
};

// One point of the drag from the dragger's properties, start or end: x by
// its offset style ("left" and "right" from the visible edges, "dynamic"
// three values by screen width), y by width only under "dynamic".
Point pointOf(Toplevel* t, Atom module, Atom dragger, const std::string& which)
{
    const Atom x = get(t, dragger, which + "X");
    const Atom y = get(t, dragger, which + "Y");
    const std::string styleName = which + "OffsetStyle";
    if (call(t, dragger, "hasOwnProperty", { textAtom(t, styleName) }) != kTrueAtom)
        return { numberOf(t, x), numberOf(t, y) };
    const Atom style = get(t, dragger, styleName);
    const auto styleIs
        = [&](const char* name) { return t->core()->equals(style, textAtom(t, name)) == kTrueAtom; };
    ArrayObject* xs = game::listOf(x);
    ArrayObject* ys = game::listOf(y);
    const bool dynamic = styleIs("dynamic");
    Point p { numberOf(t, x), dynamic && ys ? xFor(t, ys) : numberOf(t, y) };
    if (styleIs("left"))
        p.x = numberOf(t, x) + numberOf(t, get(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
    else if (styleIs("right"))
        p.x = numberOf(t, get(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT)) - numberOf(t, x);
    else if (dynamic && xs)
        p.x = xFor(t, xs);
    return p;
}

void moveTo(Toplevel* t, Atom clip, Point p)
{
    set(t, clip, "x", number(t, p.x));
    set(t, clip, "y", number(t, p.y));
}

// The set-up frames (t below 5): hand and pulse on the start point, the
// path arrow on the end point, turned along the drag and stretched to its
// length (250 at scale 1, at most twice that).
void setUp(Toplevel* t, Atom dragger, Point start, Point end)
{
    const Atom hand = get(t, dragger, "mouseicon");
    const Atom pulse = get(t, dragger, "pulse");
    const Atom arrow = get(t, dragger, "arrow");
    moveTo(t, hand, start);
    moveTo(t, pulse, start);
    moveTo(t, arrow, end);
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    // A point not given (NaN) leaves the scale NaN, as the script's min does.
    const double stretch = std::sqrt(dx * dx + dy * dy) / 250;
    set(t, arrow, "scaleX", number(t, std::isnan(stretch) ? stretch : std::min(2.0, stretch)));
    set(t, arrow, "rotation", number(t, std::atan2(dy, dx) * 180 / std::numbers::pi));
    for (const Atom part : { hand, pulse, arrow })
        call(t, part, "gotoAndStop", { intToAtom(1) });
}

void demonstrate(Toplevel* t, MovieClipObject* self, Atom dragger)
{
    gamelib::GameModuleSlotsAccess<> slots(self);
    const Atom module = self->toAtom();
    const double frame = slots.trainingTimer();
    const Atom hand = get(t, dragger, "mouseicon");
    if (frame < 5) {
        setUp(t, dragger, pointOf(t, module, dragger, "start"), pointOf(t, module, dragger, "end"));
    } else if (frame == 5) {
        call(t, hand, "gotoAndStop", { intToAtom(2) });
        call(t, get(t, dragger, "pulse"), "gotoAndPlay", { textAtom(t, "pulse") });
    } else if (frame == 30) {
        call(t, get(t, dragger, "arrow"), "gotoAndPlay", { intToAtom(2) });
    } else if (frame >= 47 && frame <= 87) {
        // Eased out over 40 frames, recomputed so that a resize is followed.
        const Point start = pointOf(t, module, dragger, "start");
        const Point end = pointOf(t, module, dragger, "end");
        const double p = (frame - 47) / 40;
        const double eased = p * (2 - p);
        moveTo(t, hand, { start.x + (end.x - start.x) * eased, start.y + (end.y - start.y) * eased });
    } else if (frame == 97) {
        call(t, hand, "gotoAndStop", { intToAtom(3) });
    } else if (frame >= 112) {
        slots.setTrainingTimer(0);
    }
}

} // namespace trainingoverlay

void GameModule_alignTrainingElements(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom hud = get(t, self->toAtom(), gamelib::members::GameModule::hud);
    const Atom overlay
        = atomIsNullOrUndefined(hud) ? kNullAtom : get(t, hud, gamelib::members::any::trainingClip);
    if (atomIsNullOrUndefined(overlay))
        return;
    game::guarded([&] { trainingoverlay::align(t, self->toAtom(), hud, overlay); },
        [&](const ScriptException& e) {
            game::logError(t,
                game::join(
                    t, { textAtom(t, "Error aligning training elements: "), game::errorMessage(t, e) }));
        });
}

// The display's current overlay, whichever clip the listener sits on; with
// none the timer still counts.
void GameModule_animateTraining(MovieClipObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::guarded(
        [&] {
            const Atom hud = get(t, self->toAtom(), gamelib::members::GameModule::hud);
            const Atom overlay
                = atomIsNullOrUndefined(hud) ? kNullAtom : get(t, hud, gamelib::members::any::trainingClip);
            const Atom dragger = atomIsNullOrUndefined(overlay) ? kNullAtom : get(t, overlay, "dragger");
            if (!atomIsNullOrUndefined(dragger))
                trainingoverlay::demonstrate(t, self, dragger);
            gamelib::GameModuleSlotsAccess<> slots(self);
            slots.setTrainingTimer(slots.trainingTimer() + 1);
        },
        [&](const ScriptException&) { game::logError(t, game::text(t, "Error animating training!")); });
}

} // namespace tvmplus
