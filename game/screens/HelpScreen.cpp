// game/screens/HelpScreen.cpp: the help section. The topic tabs stand in one
// gapless column under their coloured headings; a tab opens its page at the
// page's top. Both columns drag between their bounds and fling on release
// with the last frame's movement, slowing by a tenth a frame; each shows
// where it stands with a small indicator.
#include "gen/game/HelpScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenFields.h"
#include "game/screens/ScreenGuards.h"
#include "game/screens/SectionHosting.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::method;
using game::number;
using game::numberOf;
using game::set;
using game::textAtom;

namespace helpscreen {

// A heading carries a colour; a topic none (its page is counted).
struct Entry {
    // The text is used exactly as written: a heading shows it plain, while a topic's tab wraps it
    // in bold tags as HTML text.
    const char* title;
    // The default of -1 marks a topic. The readers of this table test the sign and not for zero,
    // so black (0) would still count as a heading's colour.
    int64_t colour = -1;
};
// The order here is both the order down the column and the page numbering. Headings take no
// number, so "Driver & Delivery" is page 11, "Earning Specials" is 12 and "Saving" is 29. Moving
// or inserting a topic shifts the page of every topic after it, and the frames of
// menuhelp_mainpanel must shift with it.
const Entry kTopics[] = {
    { "Basics:", 0x0066FF },
    { "Taking Orders" },
    { "Order Tickets" },
    { "Dough Station" },
    { "Bake Station" },
    { "Build Station" },
    { "Finishing" },
    { "Ranking" },
    { "Customers" },
    { "Closers & Food Critic" },
    { "Rewards" },
    { "Driver & Delivery" },
    { "Today's Special:", 0xB25BD9 },
    { "Earning Specials" },
    { "Serving Specials" },
    { "Holidays:", 0xFF6600 },
    { "Holiday Seasons" },
    { "Seasonal Toppings" },
    { "Holiday Furniture" },
    { "Holiday Clothing" },
    { "Shop:", 0xCC0000 },
    { "Buy Upgrades" },
    { "Buy Furniture" },
    { "Buy Clothing" },
    { "Customer Coupons" },
    { "Customizing:", 0x009900 },
    { "Worker Clothing" },
    { "Decorate Lobby" },
    { "Lobby Scoring" },
    { "Other Features:", 0x9900FF },
    { "Mini-Games" },
    { "Pay Day" },
    { "Stickers" },
    { "Parade" },
    { "Saving" },
};

// The x of each part for the narrowest, middle and widest screen.
constexpr struct {
    // The name of a child of the screen's clip; updateLayout looks each one up by it, so it must
    // match the art.
    const char* name;
    // From narrow to wide the left parts move about 50 px left while scroller_main, cover_main's
    // neighbour cover_right and their side move 50 px right. The span from mainpanel to
    // scroller_main so grows from 244 to 344.
    double narrow, middle, wide;
} kLayout[] = {
    { "tabholder", 18, -10, -33 },
    { "mainpanel", 225, 197, 175 },
    { "scroller_side", 182, 154, 132 },
    { "scroller_main", 469, 497, 519 },
    { "cover_main", -107, -135, -157 },
    { "cover_left", 119, 91, 69 },
    { "cover_right", 350, 378, 400 },
    { "spiralbound", 186, 158, 136 },
    { "dotted_left", -65, -93, -115 },
};

// One dragged column's fields and parts.
struct Column {
    // The holder and the scroller are names of children in the clip, while the other strings name
    // properties on the screen object itself. This lets one set of drag functions serve both
    // columns.
    const char* holder;
    const char* scroller;
    const char* touchPoint;
    const char* dragging;
    const char* speed;
    // The column's y at the press. For the side column clickHelpTab compares it with the current y
    // to tell a tap from a scroll.
    const char* startY;
    // The column's y at the latest frame of the drag. Its distance from the y at release becomes
    // the fling speed.
    const char* lastY;
    const char* release;
};
// The side column's tabs act on release, so its drag has to be told apart from a tap; the main
// column has no such links.
constexpr Column kSide = { "tabholder", "scroller_side", gamelib::members::HelpScreen::sideTouchPointID,
    gamelib::members::any::isDraggingSide, gamelib::members::any::sideEaseSpeed,
    gamelib::members::any::dragSideStartY, gamelib::members::any::dragSideLastY,
    gamelib::members::any::releaseSideArea };
constexpr Column kMain = { "mainpanel", "scroller_main", gamelib::members::HelpScreen::mainTouchPointID,
    gamelib::members::HelpScreen::isDraggingMain, gamelib::members::HelpScreen::mainEaseSpeed,
    gamelib::members::HelpScreen::dragMainStartY, gamelib::members::HelpScreen::dragMainLastY,
    gamelib::members::HelpScreen::releaseMainArea };

using game::screenfields::field;
using game::screenfields::isSet;
using game::screenfields::layoutX;
using game::screenfields::listen;
using game::screenfields::module;

// The value goes through the script's own number conversion, so the state stays in script
// properties and nothing is cached on the native side.
double numberField(ScriptObject* self, std::string_view name)
{
    return numberOf(self->toplevel(), field(self, name));
}

void setNumber(ScriptObject* self, std::string_view name, double value)
{
    set(self->toplevel(), self->toAtom(), name, number(self->toplevel(), value));
}

// The clip is read again on each call, so this works only between setupScreen, which stores the
// clip, and the end of destroy, which clears it.
Atom part(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, gamelib::members::HelpScreen::clip), name);
}

// Only a strict true counts as touch. The flag is read afresh each time and decides the event
// names and the drag calls alike, so it must not change between a press and its release, or
// between adding a listener and removing it.
bool touch(ScriptObject* self)
{
    return get(self->toplevel(), module(self), gamelib::members::GameModule::isMultiTouch) == kTrueAtom;
}

// Adding and removing a listener must use the same event name, so setupScreen and destroy both ask
// here.
const char* pressType(ScriptObject* self)
{
    return touch(self) ? "touchBegin" : "mouseDown";
}

// Shared by the tabs and the stage: the same release first concerns the tab under the pointer and
// then the drag.
const char* releaseType(ScriptObject* self)
{
    return touch(self) ? "touchEnd" : "mouseUp";
}

// The release is heard on the stage because the pointer may have left the column by the time it is
// lifted.
Atom stage(ScriptObject* self)
{
    return get(self->toplevel(), module(self), "stage");
}

// The lowest y a column may take: its bottom at the area's bottom.
double lowestY(ScriptObject* self, Atom holder)
{
    // With an area starting at 60 and 400 high, a column 800 high gives 60 + 400 - 800 = -340. The
    // height is measured at each call because another help page can change it.
    Toplevel* t = self->toplevel();
    return numberField(self, gamelib::members::HelpScreen::scrollAreaStart)
        + numberField(self, gamelib::members::HelpScreen::scrollAreaHeight)
        - numberOf(t, get(t, holder, "height"));
}

// A press starts a vertical drag between the column's bounds and stops its
// fling.
void press(ScriptObject* self, const Column& c, Atom e)
{
    Toplevel* t = self->toplevel();
    const Atom holder = part(self, c.holder);
    const double top = numberField(self, gamelib::members::HelpScreen::scrollAreaStart);
    // Rounding up keeps the drag's limit on a whole pixel without passing the true one: -340.4
    // becomes -340.
    const double minY = std::ceil(lowestY(self, holder));
    // A zero width pins the column to its present x, so it can only move vertically. With a top of
    // 60 and a minY of -340 the rectangle is 400 high, and y may run from -340 to 60.
    const Atom bounds = construct(t, "vexa.geom.Rectangle",
        { get(t, holder, "x"), number(t, minY), number(t, 0), number(t, top - minY) });
    if (touch(self)) {
        // The finger's id is kept so that a release by a second finger can be recognised, and
        // because stopTouchDrag needs the same id again.
        const Atom id = get(t, e, "touchPointID");
        set(t, self->toAtom(), c.touchPoint, id);
        call(t, holder, "startTouchDrag", { id, kFalseAtom, bounds });
    } else {
        // The false argument keeps the grabbed point under the pointer instead of centring the
        // column on it.
        call(t, holder, "startDrag", { kFalseAtom, bounds });
    }
    listen(self, stage(self), releaseType(self), c.release, true);
    // A speed left over would make step move the column itself and skip recording the drag's last
    // place.
    setNumber(self, c.speed, 0);
    set(t, self->toAtom(), c.dragging, kTrueAtom);
    setNumber(self, c.startY, numberOf(t, get(t, holder, "y")));
}

// The drag ends: the column lets go and the stage stops listening.
void letGo(ScriptObject* self, const Column& c)
{
    Toplevel* t = self->toplevel();
    const Atom holder = part(self, c.holder);
    if (touch(self)) {
        // The id must be handed over before it is reset to -1 on the next line.
        call(t, holder, "stopTouchDrag", { field(self, c.touchPoint) });
        setNumber(self, c.touchPoint, -1);
    } else {
        call(t, holder, "stopDrag");
    }
    // This undoes the listener that press added. Each press adds it anew, so it lives only as long
    // as one drag.
    listen(self, stage(self), releaseType(self), c.release, false);
}

// The fling takes the last frame's movement, at most the top speed.
void fling(ScriptObject* self, const Column& c)
{
    Toplevel* t = self->toplevel();
    // Positive is downwards. If the last frame left the column at 100 and it is released at 88,
    // the speed is -12.
    const double v = numberOf(t, get(t, part(self, c.holder), "y")) - numberField(self, c.lastY);
    const double top = numberField(self, gamelib::members::any::easeMaxSpeed);
    // The limit applies to each direction: with a top speed of 20, a movement of -35 gives -20 and
    // one of 35 gives 20.
    setNumber(self, c.speed, v < 0 ? std::max(-top, v) : std::min(top, v));
}

// A mouse release and a call without an event never count as another finger, so both go on to end
// the drag.
bool isOtherTouch(ScriptObject* self, const Column& c, Atom e)
{
    Toplevel* t = self->toplevel();
    return touch(self) && isSet(e)
        && numberOf(t, get(t, e, "touchPointID")) != numberField(self, c.touchPoint);
}

// One frame of a column: its fling, else its drag's last place; the
// indicator follows while it moves. Answers the indicator's ratio when it
// was placed, or -1.
double step(ScriptObject* self, const Column& c, double& minYOut)
{
    Toplevel* t = self->toplevel();
    // The order matters: the column is moved or recorded first, and the indicator is then placed
    // from its final y.
    const Atom holder = part(self, c.holder);
    const double top = numberField(self, gamelib::members::HelpScreen::scrollAreaStart);
    const double minY = lowestY(self, holder);
    minYOut = minY;
    double speed = numberField(self, c.speed);
    // Only a strict true means a drag, so a flag that was never set leaves the column at rest.
    const bool dragging = field(self, c.dragging) == kTrueAtom;
    // Decided before the speed is reduced, so the frame in which a fling ends still places the
    // indicator.
    const bool moving = speed != 0 || dragging;
    if (speed != 0) {
        double y = numberOf(t, get(t, holder, "y")) + speed;
        // The full speed is applied to y before it is reduced. A fling starting at 10 moves 10, 9,
        // 8.1 and so on; after 22 frames the speed falls below 1 and is cut to 0, about 90 px in
        // all. Without the cut the column would creep on by fractions of a pixel.
        speed *= 0.9;
        if (std::fabs(speed) <= 1)
            speed = 0;
        // A fling stops dead on a bound.
        if (y > top) {
            y = top;
            speed = 0;
        } else if (y < minY) {
            y = minY;
            speed = 0;
        }
        set(t, holder, "y", number(t, y));
        setNumber(self, c.speed, speed);
    } else if (dragging) {
        // While dragging, the player moves the holder, so here its place is only noted for the
        // fling.
        setNumber(self, c.lastY, numberOf(t, get(t, holder, "y")));
    }
    if (!moving)
        return -1;
    // A column no taller than its area stands at its top: ratio 0.
    const double y = numberOf(t, get(t, holder, "y"));
    // The ratio is 0 at the top and 1 at the bottom: with a top of 60 and a minY of -340, a y of
    // -140 gives 200 / 400 = 0.5. The equality test avoids dividing by zero, and the absolute
    // value keeps a real ratio from being taken for the -1 that means no movement.
    const double r = minY == top ? 0 : std::fabs((y - top) / (minY - top));
    set(t, part(self, c.scroller), "y",
        number(t,
            numberField(self, gamelib::members::HelpScreen::helpScrollStart)
                + r * numberField(self, gamelib::members::HelpScreen::helpScrollRange)));
    return r;
}

// The index is a double because the callers count with script numbers; it must be from 0 to the
// vector's length less one.
Atom panelAt(Atom panels, double i)
{
    return game::objectOf(panels)->getUintProperty(uint32_t(i));
}

// The script side gets a growable Vector typed for MovieClip, so setupLinks can push its tabs and
// headings onto it.
Atom newPanelVector(Toplevel* t)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    auto* clipClass = static_cast<ClassClosure*>(game::objectOf(definition(t, "vexa.display.MovieClip")));
    return vectors->newTypedVector(clipClass, 0)->toAtom();
}

} // namespace helpscreen

// The super constructor runs first and setupScreen last, after the fields are stored, because the
// set-up runs at once and leaves the screen showing page 1.
void HelpScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The list as script holds it: a heading is [title, colour].
    const Atom labels = construct(t, "Array");
    for (const helpscreen::Entry& entry : helpscreen::kTopics) {
        // Topics go in as bare strings, so a reader of helpLabels tells the two kinds apart by
        // type. The tabs themselves are built from kTopics, not from this list.
        if (entry.colour < 0) {
            call(t, labels, "push", { textAtom(t, entry.title) });
            continue;
        }
        const Atom heading = construct(t, "Array");
        call(t, heading, "push", { textAtom(t, entry.title), number(t, double(entry.colour)) });
        call(t, labels, "push", { heading });
    }
    set(t, me, gamelib::members::HelpScreen::helpLabels, labels);
    set(t, me, gamelib::members::HelpScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    set(t, me, gamelib::members::HelpScreen::container, p_container ? p_container->toAtom() : kNullAtom);
    set(t, me, gamelib::members::HelpScreen::params, p_params);
    // Without an inMenu entry in the params the field keeps its value; with one, it is turned into
    // a true or false.
    if (helpscreen::isSet(p_params)
        && call(t, p_params, "hasOwnProperty", { textAtom(t, "inMenu") }) == kTrueAtom)
        set(t, me, gamelib::members::HelpScreen::inMenu,
            t->core()->booleanAtom(get(t, p_params, gamelib::members::any::inMenu)));
    call(t, me, gamelib::members::HelpScreen::setupScreen);
}

void HelpScreen_addToContainer(ScriptObject* self, double p_direction, MethodEnv*)
{
    game::addSectionToContainer(self, p_direction);
}

void HelpScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    game::removeSectionFromContainer(self);
}

// Expected once per frame: the slide of the section comes first, then each column's fling or drag.
void HelpScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::stepSectionSlide(self);
    double minY = 0;
    helpscreen::step(self, helpscreen::kSide, minY);
    // The main column goes second and overwrites minY, so the log line below pairs its ratio with
    // its own bound. The side column's result is not needed.
    const double r = helpscreen::step(self, helpscreen::kMain, minY);
    if (r < 0)
        return;
    const Atom y = get(t, helpscreen::part(self, "mainpanel"), "y");
    game::logDebug(t,
        game::join(t,
            { textAtom(t, "Main Percent: "), number(t, r), textAtom(t, "( Y at "), y,
                textAtom(t, ", Min/Max: "), number(t, minY), textAtom(t, ", "),
                helpscreen::field(self, gamelib::members::HelpScreen::scrollAreaStart), textAtom(t, " )") }));
}

// Listeners and children are released while the clip can still be reached, and the clip's field is
// cleared only after that. A second call finds no clip and returns early.
void HelpScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = helpscreen::field(self, gamelib::members::HelpScreen::clip);
    game::dropCoverPiece(self);
    if (!helpscreen::isSet(clip))
        return;
    const Atom page = helpscreen::field(self, gamelib::members::HelpScreen::contentPanel);
    if (helpscreen::isSet(page)) {
        call(t, page, "stop");
        const Atom parent = get(t, page, "parent");
        if (helpscreen::isSet(parent))
            call(t, parent, "removeChild", { page });
        set(t, me, gamelib::members::HelpScreen::contentPanel, kNullAtom);
    }
    set(t, me, gamelib::members::HelpScreen::kernFormat, kNullAtom);
    // The tabs leave the column and lose their release listeners, which would otherwise still
    // point at this screen.
    call(t, me, gamelib::members::HelpScreen::setupLinks, { kFalseAtom });
    // A drag still under way lets go, so that the stage holds no listener
    // of a screen that is gone.
    for (const helpscreen::Column* c : { &helpscreen::kSide, &helpscreen::kMain }) {
        // Only a column being dragged has a release listener on the stage, so one at rest is
        // passed over.
        if (get(t, me, c->dragging) != kTrueAtom)
            continue;
        // This must come before the clip is cleared, since letGo finds the holder through it. No
        // fling is started.
        helpscreen::letGo(self, *c);
        set(t, me, c->dragging, kFalseAtom);
    }
    helpscreen::listen(self, get(t, clip, "tabholder"), helpscreen::pressType(self),
        gamelib::members::HelpScreen::clickSideArea, false);
    helpscreen::listen(self, get(t, clip, "mainpanel"), helpscreen::pressType(self),
        gamelib::members::HelpScreen::clickMainArea, false);
    // The type and the method must match those given in setupScreen for the removal to take
    // effect.
    call(t, get(t, helpscreen::module(self), gamelib::members::any::apiHelper), "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::HelpScreen::updateLayout) });
    const Atom parent = get(t, clip, "parent");
    if (helpscreen::isSet(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, gamelib::members::HelpScreen::container, kNullAtom);
    set(t, me, gamelib::members::HelpScreen::clip, kNullAtom);
    set(t, me, gamelib::members::HelpScreen::gameObj, kNullAtom);
}

// The steps build on each other: the page must be stored before it is scaled, the text format must
// exist before the tabs use it, and the tabs must exist before showHelp marks one of them.
void HelpScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The art and page 1 of the pages, at the width's scale.
    const Atom clip = construct(t, "helpScreenMC");
    set(t, me, gamelib::members::HelpScreen::clip, clip);
    const Atom page = construct(t, "menuhelp_mainpanel");
    set(t, me, gamelib::members::HelpScreen::contentPanel, page);
    // The page sits inside mainpanel, so dragging mainpanel carries it along while the page keeps
    // its own scale.
    call(t, get(t, clip, "mainpanel"), "addChild", { page });
    call(t, page, "gotoAndStop", { number(t, 1) });
    call(t, me, gamelib::members::HelpScreen::updateContentScale);
    // The tab column.
    const Atom format = construct(t, "vexa.text.TextFormat");
    set(t, format, "kerning", kTrueAtom);
    set(t, me, gamelib::members::HelpScreen::kernFormat, format);
    call(t, me, gamelib::members::HelpScreen::setupLinks, { kTrueAtom });
    // Both indicators at the top; both columns drag.
    for (const char* scroller : { "scroller_side", "scroller_main" })
        set(t, get(t, clip, scroller), "y",
            helpscreen::field(self, gamelib::members::HelpScreen::helpScrollStart));
    helpscreen::listen(self, get(t, clip, "tabholder"), helpscreen::pressType(self),
        gamelib::members::HelpScreen::clickSideArea, true);
    helpscreen::listen(self, get(t, clip, "mainpanel"), helpscreen::pressType(self),
        gamelib::members::HelpScreen::clickMainArea, true);
    // The layout, and the first topic.
    call(t, me, gamelib::members::HelpScreen::updateLayout, { kNullAtom });
    call(t, get(t, helpscreen::module(self), gamelib::members::any::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::HelpScreen::updateLayout) });
    // Opening page 1 here also marks its tab and sets the main column to its starting place.
    call(t, me, gamelib::members::HelpScreen::showHelp, { number(t, 1) });
}

// True builds the column from kTopics, and false takes it down again. The panels vector is kept
// after a take-down; a later build replaces it.
void HelpScreen_setupLinks(ScriptObject* self, bool p_on, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom column = helpscreen::part(self, "tabholder");
    if (!p_on) {
        const Atom panels = get(t, me, gamelib::members::HelpScreen::helpPanels);
        if (!helpscreen::isSet(panels))
            return;
        // Counted downwards to 0, so an empty vector runs no turn at all.
        for (double i = numberOf(t, get(t, panels, "length")) - 1; i >= 0; --i) {
            const Atom each = helpscreen::panelAt(panels, i);
            if (!helpscreen::isSet(each))
                continue;
            const Atom parent = get(t, each, "parent");
            if (helpscreen::isSet(parent))
                call(t, parent, "removeChild", { each });
            // Headings never had this listener; removing one that is not there has no effect, so
            // they need no separate case.
            helpscreen::listen(
                self, each, helpscreen::releaseType(self), gamelib::members::HelpScreen::clickHelpTab, false);
        }
        return;
    }
    const Atom panels = helpscreen::newPanelVector(t);
    set(t, me, gamelib::members::HelpScreen::helpPanels, panels);
    // The y of the next entry, relative to the column: each one is added at the sum of the heights
    // before it.
    double y = 0;
    double page = 0;
    for (const helpscreen::Entry& entry : helpscreen::kTopics) {
        Atom each;
        if (entry.colour >= 0) {
            each = construct(t, "menuhelp_label");
            set(t, get(t, each, "title_txt"), "text", textAtom(t, entry.title));
            set(t, each, "mouseEnabled", kFalseAtom);
            set(t, each, "mouseChildren", kFalseAtom);
            set(t, get(t, get(t, each, "colorbox"), "transform"), "colorTransform",
                call(t, me, gamelib::members::HelpScreen::createColorTransform,
                    { number(t, double(entry.colour)) }));
            set(t, each, "isLink", kFalseAtom);
            set(t, each, "whichPage", number(t, 0));
        } else {
            // Counted before use, so the first tab gets page 1, matching the player's frames,
            // which start at 1. Headings carry 0, which is no page.
            page += 1;
            each = construct(t, "menuhelp_tab");
            // Only the release is heard on the tab. The press bubbles up to tabholder and starts a
            // drag there, which is why clickHelpTab must settle that drag.
            helpscreen::listen(
                self, each, helpscreen::releaseType(self), gamelib::members::HelpScreen::clickHelpTab, true);
            set(t, each, "mouseEnabled", kTrueAtom);
            set(t, each, "mouseChildren", kFalseAtom);
            const Atom name = get(t, each, "name_txt");
            set(t, name, "htmlText", textAtom(t, std::string("<b>") + entry.title + "</b>"));
            // The format goes on after the text because it applies only to characters already
            // there; -1 for both ends means the whole text.
            call(t, name, "setTextFormat",
                { get(t, me, gamelib::members::HelpScreen::kernFormat), number(t, -1), number(t, -1) });
            set(t, get(t, each, "hilite"), "visible", kFalseAtom);
            set(t, get(t, each, "arrow"), "visible", kFalseAtom);
            // Odd pages take the second shade.
            call(t, get(t, each, "bg"), "gotoAndStop", { number(t, std::fmod(page, 2) + 1) });
            set(t, each, "whichPage", number(t, page));
            set(t, each, "isLink", kTrueAtom);
        }
        call(t, column, "addChild", { each });
        set(t, each, "y", number(t, y));
        // The height is read after the title is set, so whatever the text does to it is counted.
        y += numberOf(t, get(t, each, "height"));
        call(t, panels, "push", { each });
    }
}

// It serves as the resize listener and is also called directly with null, so the event is not
// read.
void HelpScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    for (const auto& row : helpscreen::kLayout)
        set(t, helpscreen::part(self, row.name), "x",
            number(t, helpscreen::layoutX(t, row.narrow, row.middle, row.wide)));
    call(t, self->toAtom(), gamelib::members::HelpScreen::updateContentScale);
}

void HelpScreen_updateContentScale(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom page = helpscreen::field(self, gamelib::members::HelpScreen::contentPanel);
    // Nothing is scaled before the page is made or after it is gone.
    if (!helpscreen::isSet(page))
        return;
    // The three widths are thousandths: 633 gives a scale of 0.633 and 897 one of 0.897. The same
    // factor on both axes keeps the page's proportions, and the changed height is picked up by
    // lowestY at its next call.
    const Atom scale = number(t, helpscreen::layoutX(t, 633, 781, 897) / 1000);
    set(t, page, "scaleX", scale);
    set(t, page, "scaleY", scale);
}

// The colour works as multipliers with no offsets, so white art takes the colour itself and darker
// art a darker shade of it. For 0x0066FF the red is 0, the green 102 / 255 = 0.4 and the blue 1;
// alpha stays 1.
ScriptObject* HelpScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const auto colour = uint32_t(int64_t(p_color));
    const Atom transform = construct(t, "vexa.geom.ColorTransform",
        { number(t, 1), number(t, 1), number(t, 1), number(t, 1), number(t, 0), number(t, 0), number(t, 0),
            number(t, 0) });
    set(t, transform, "redMultiplier", number(t, ((colour >> 16) & 0xFF) / 255.0));
    set(t, transform, "greenMultiplier", number(t, ((colour >> 8) & 0xFF) / 255.0));
    set(t, transform, "blueMultiplier", number(t, (colour & 0xFF) / 255.0));
    return game::objectOf(transform);
}

// The page number is used both as the frame of the content and as the value matched against each
// tab's whichPage, so the two must agree.
void HelpScreen_showHelp(ScriptObject* self, double p_page, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    helpscreen::setNumber(self, gamelib::members::HelpScreen::helpIndex, p_page);
    const Atom panels = get(t, me, gamelib::members::HelpScreen::helpPanels);
    // With no panels the count is 0, so the marking is skipped and the page is still shown.
    const double count = helpscreen::isSet(panels) ? numberOf(t, get(t, panels, "length")) : 0;
    for (double i = 0; i < count; ++i) {
        // A tab that fails is passed over; the others are still marked.
        game::guarded([&] {
            const Atom each = helpscreen::panelAt(panels, i);
            // Headings are left out because the highlight and arrow are set up only on tabs.
            if (get(t, each, "isLink") != kTrueAtom)
                return;
            const Atom shown = numberOf(t, get(t, each, "whichPage")) == p_page ? kTrueAtom : kFalseAtom;
            set(t, get(t, each, "hilite"), "visible", shown);
            set(t, get(t, each, "arrow"), "visible", shown);
        });
    }
    // The new page may have another height, so the column goes back to the top instead of keeping
    // a place that could lie beyond the new bounds.
    call(t, helpscreen::field(self, gamelib::members::HelpScreen::contentPanel), "gotoAndStop",
        { number(t, p_page) });
    set(t, helpscreen::part(self, "mainpanel"), "y",
        helpscreen::field(self, gamelib::members::HelpScreen::scrollAreaStart));
    set(t, helpscreen::part(self, "scroller_main"), "y",
        helpscreen::field(self, gamelib::members::HelpScreen::helpScrollStart));
    // A fling still running would carry the new page away from its top. As step moves the
    // indicator only while its column moves, it was set directly above.
    helpscreen::setNumber(self, gamelib::members::HelpScreen::mainEaseSpeed, 0);
    helpscreen::setNumber(self, gamelib::members::HelpScreen::sideEaseSpeed, 0);
}

// A release on a tab opens its page unless the press dragged the column
// more than 10 px: then it was a scroll, which the stage's release ends.
void HelpScreen_clickHelpTab(ScriptObject* self, Atom p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The press that led to this release normally set the flag. Without it there is no drag to
    // end, and the tab opens directly.
    if (get(t, me, gamelib::members::HelpScreen::isDraggingSide) == kTrueAtom) {
        const double moved = helpscreen::numberField(self, gamelib::members::HelpScreen::dragSideStartY)
            - numberOf(t, get(t, helpscreen::part(self, "tabholder"), "y"));
        // Pressed at 60 and released at 48, the column has moved 12 px and no page opens; released
        // at 52 it has moved 8 px and counts as a tap. The drag is left running here, so the
        // stage's handler can still give it a fling.
        if (std::fabs(moved) > 10)
            return;
        // The forced form ends the drag without an event to check and without a fling, so the
        // small movement of a tap does not set the column going.
        call(t, me, gamelib::members::HelpScreen::releaseSideArea, { kNullAtom, kTrueAtom });
    }
    helpscreen::setNumber(self, gamelib::members::HelpScreen::sideEaseSpeed, 0);
    if (!helpscreen::isSet(p_e))
        return;
    // currentTarget is the tab that holds the listener, and whichPage was stored on it by
    // setupLinks.
    const Atom page = get(t, get(t, p_e, "currentTarget"), "whichPage");
    call(t, get(t, helpscreen::module(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
    call(t, me, gamelib::members::HelpScreen::showHelp, { page });
}

void HelpScreen_clickSideArea(ScriptObject* self, Atom p_e, MethodEnv*)
{
    helpscreen::press(self, helpscreen::kSide, p_e);
}

// Another finger's release is not this drag's; the flag clears all the
// same.
void HelpScreen_releaseSideArea(ScriptObject* self, Atom p_e, bool p_force, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::HelpScreen::isDraggingSide, kFalseAtom);
    if (!p_force && helpscreen::isOtherTouch(self, helpscreen::kSide, p_e))
        return;
    // The drag stops first, so the y that fling reads afterwards is the final one.
    helpscreen::letGo(self, helpscreen::kSide);
    if (p_force) {
        // A tap must leave the column still, so any speed is cleared and fling is not reached.
        helpscreen::setNumber(self, gamelib::members::HelpScreen::sideEaseSpeed, 0);
        return;
    }
    helpscreen::fling(self, helpscreen::kSide);
}

void HelpScreen_clickMainArea(ScriptObject* self, Atom p_e, MethodEnv*)
{
    helpscreen::press(self, helpscreen::kMain, p_e);
}

// Another finger's release leaves this drag as it is.
void HelpScreen_releaseMainArea(ScriptObject* self, Atom p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Tested before the flag is cleared, so step goes on recording the drag's last place for the
    // finger that holds the column.
    if (helpscreen::isOtherTouch(self, helpscreen::kMain, p_e))
        return;
    set(t, self->toAtom(), gamelib::members::HelpScreen::isDraggingMain, kFalseAtom);
    helpscreen::letGo(self, helpscreen::kMain);
    // The speed set here is used up by step in the following frames.
    helpscreen::fling(self, helpscreen::kMain);
}

} // namespace tvmplus
