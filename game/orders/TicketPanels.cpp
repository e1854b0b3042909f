// game/orders/TicketPanels.cpp: the ticket's panels, one small picture per
// spoken step in step order, and the baking of the drawn ticket into one
// picture shown on the large ticket and, reduced, in its tab.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/orders/TicketParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/Ticket.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

namespace ticketparts {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

Atom textOf(Toplevel* t, Atom value)
{
    return t->core()->atomToString(value)->toAtom();
}

// Drops the logo's reference to the pixels without disposing them, because addSpecialPanel took
// them from the customer manager's specialBMP. The slot is nulled at the end, so an ordinary
// ticket, or a second call, finds nothing and does nothing.
void releaseSpecialLogo(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom logo = get(t, self->toAtom(), gamelib::members::Ticket::panelSpecialBitmap);
    if (!atomIsNullOrUndefined(logo)) {
        set(t, logo, "bitmapData", kNullAtom);
        removeFromParent(t, logo);
    }
    set(t, self->toAtom(), gamelib::members::Ticket::panelSpecialBitmap, kNullAtom);
}

namespace {

// Where a pass puts its panels: the columns of the sections, and the
// column of the toppings over the whole sundae.
struct Columns {
    double start, spacing;
};

// Section i stands at start + spacing * i: two sections give 14 and 46, three give 3, 31 and 59,
// and a single one stands at 31. The number of doughs picks the row, but ice creams and drops use
// the same columns with their own index.
Columns columnsFor(double sections)
{
    if (sections == 2)
        return { 14, 32 };
    if (sections >= 3)
        return { 3, 28 };
    return { 31, 28 };
}

// Shared by all panels made through addPanel; the special's logo and the mix-ins have scales of
// their own.
constexpr double kPanelScale = 0.61;
constexpr double kCookieY = 179, kIceCreamY = 147, kDropY = 29;
// Display y grows downward, so toppings climb from the first one: 125.5, then 102.5, then 79.5.
constexpr double kToppingX = 44, kToppingTopY = 125.5, kToppingStep = 23;
// A long drop has a fixed place whatever its index. It sits lower, at 56.5, when the order also
// has standard placeables, because those take the row at kDropY.
constexpr double kLongDropX = 31, kLongDropOverDropsY = 56.5, kLongDropY = 31;

// Asks the FoodData class itself, not an instance. Only a real true counts; any other answer is a
// no.
bool foodIs(Toplevel* t, std::string_view test, Atom name)
{
    return call(t, game::definition(t, "verodIred.data.FoodData"), test, { name }) == kTrueAtom;
}

// A hidden panel of the symbol showing that ingredient, in the holder and
// the step list.
Atom addPanel(ScriptObject* self, const char* symbol, Atom name, double x, double y)
{
    // Panels are appended to panelParts, so the order of the addPanel calls is the order of the
    // steps. Adding, dropping or reordering a call shifts the index of every panel after it.
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom panel = construct(t, symbol);
    // The ingredient's name doubles as the frame label, so the symbol needs a frame for each name
    // that can reach it.
    call(t, panel, "gotoAndStop", { name });
    set(t, panel, "scaleX", number(t, kPanelScale));
    set(t, panel, "scaleY", number(t, kPanelScale));
    place(t, panel, x, y);
    call(t, atomOf(slots.panelHolder()), "addChild", { panel });
    set(t, panel, "visible", kFalseAtom);
    call(t, atomOf(slots.panelParts()), "push", { panel });
    return panel;
}

// A special order gets this one panel in place of the ingredient panels, so its step list has a
// single entry.
void addSpecialPanel(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom logo = construct(t, "vexa.display.Bitmap",
        { get(t, moduleField(self, gamelib::members::GameModule::customerManager),
              gamelib::members::CustomerManager::specialBMP),
            textAtom(t, "auto"), kTrueAtom });
    // The division takes the display's upscale back out of the picture: at an upscale of 2 the
    // scale is 0.27, so a picture twice as large still shows at 0.54 of its base size.
    const double upscale = numberOf(t, moduleOf(self), gamelib::members::GameModule::upscaleAmount);
    set(t, logo, "scaleX", number(t, 0.54 * (1 / upscale)));
    set(t, logo, "scaleY", number(t, 0.54 * (1 / upscale)));
    set(t, self->toAtom(), gamelib::members::Ticket::panelSpecialBitmap, logo);
    // panelParts is a vector of MovieClip, so the bitmap goes in wrapped in a clip. The wrapper is
    // what gets placed and hidden, while the logo keeps its own slot for releaseSpecialLogo.
    const Atom holder = construct(t, "vexa.display.MovieClip");
    call(t, holder, "addChild", { logo });
    place(t, holder, 2, 56);
    call(t, atomOf(slots.panelParts()), "push", { holder });
    call(t, atomOf(slots.panelHolder()), "addChild", { holder });
    set(t, holder, "visible", kFalseAtom);
}

} // namespace

// Panel k pictures step k of the spoken order (CustomerOrder's step list):
// doughs with their mix-ins, ice creams, toppings, then drops.
void createOrderPanels(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    // The holder and both lists must be in their slots before the first panel is made, since
    // addPanel and addSpecialPanel fetch them from there.
    slots.setPanelHolder(
        static_cast<MovieClipObject*>(game::objectOf(construct(t, "vexa.display.MovieClip"))));
    slots.setPanelParts(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    slots.setPanelSubParts(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    const Atom order = atomOf(slots.orderData());
    if (get(t, order, gamelib::members::any::isSpecial) == kTrueAtom) {
        addSpecialPanel(self);
    } else {
        const Atom cookies = get(t, order, gamelib::members::any::cookies);
        const uint32_t sections = game::lengthOf(t, cookies);
        const Columns columns = columnsFor(sections);
        const auto columnX = [&](uint32_t i) { return columns.start + columns.spacing * i; };
        // The doughs go first, which makes panelParts[i] the dough of section i. The mix-in loop
        // below depends on that.
        for (uint32_t i = 0; i < sections; ++i)
            addPanel(self, "ticket_panel_cookie", game::elementAt(t, cookies, i), columnX(i), kCookieY);
        const Atom mixables = get(t, order, gamelib::members::CustomerOrder::mixables);
        // Runs over the doughs' count, not the mixables' own, so mixables is read at each
        // section's index.
        for (uint32_t i = 0; i < sections; ++i) {
            const Atom mix = construct(t, "ticket_panel_mixable");
            call(t, mix, "gotoAndStop", { game::elementAt(t, mixables, i) });
            set(t, mix, "scaleX", number(t, 1.23));
            set(t, mix, "scaleY", number(t, 1.23));
            place(t, mix, 0, 16);
            // The mix-in is a child of its dough panel, so it is hidden and shown with it and
            // inherits its scale: 1.23 * 0.61 is about 0.75 in the holder, and the offset of 16
            // becomes 9.76. It goes into panelSubParts and takes no step of its own.
            call(t, game::elementAt(t, atomOf(slots.panelParts()), i), "addChild", { mix });
            call(t, atomOf(slots.panelSubParts()), "push", { mix });
        }
        const Atom icecreams = get(t, order, gamelib::members::CustomerOrder::icecreams);
        for (uint32_t i = 0; i < game::lengthOf(t, icecreams); ++i)
            addPanel(self, "ticket_panel_icecream", game::elementAt(t, icecreams, i), columnX(i), kIceCreamY);
        // A long drop keeps its index in the topping column, leaving a gap.
        const Atom toppings = get(t, order, gamelib::members::any::toppings);
        const bool overDrops
            = call(t, order, gamelib::members::CustomerOrder::hasAnyStandardPlaceables) == kTrueAtom;
        // With a long drop as the second of three toppings, the first stands at 125.5 and the
        // third at 79.5, and 102.5 stays empty. The long drop test comes first, so it wins over
        // the syrup test.
        for (uint32_t j = 0; j < game::lengthOf(t, toppings); ++j) {
            const Atom topping = game::elementAt(t, toppings, j);
            const double y = kToppingTopY - kToppingStep * j;
            if (foodIs(t, gamelib::members::any::isLongDrop, topping))
                addPanel(self, "ticket_panel_placeable", topping, kLongDropX,
                    overDrops ? kLongDropOverDropsY : kLongDropY);
            else if (foodIs(t, gamelib::members::FoodData::isSyrup, topping))
                addPanel(self, "ticket_panel_syrup", topping, kToppingX, y);
            else
                addPanel(self, "ticket_panel_topping", topping, kToppingX, y);
        }
        const Atom drops = get(t, order, gamelib::members::CustomerOrder::drops);
        for (uint32_t i = 0; i < game::lengthOf(t, drops); ++i) {
            const Atom drop = game::elementAt(t, drops, i);
            // An empty entry gets no panel and no step, but the index still moves on, so later
            // drops keep their own section's column. With three sections and an empty first entry,
            // the second drop stands at 31.
            if (atomIsNullOrUndefined(drop) || t->core()->equals(drop, textAtom(t, "")) == kTrueAtom)
                continue;
            addPanel(self, "ticket_panel_placeable", drop, columnX(i), kDropY);
        }
    }
    const Atom holder = atomOf(slots.panelHolder());
    call(t, atomOf(slots.clip()), "addChild", { holder });
    place(t, holder, slots.ticketPanelOffsetX(), slots.ticketPanelOffsetY());
}

// The drawn ticket (its number included) becomes one picture at the
// display's upscale; the panels, holder and number field are let go.
void finishDrawingTicket(ScriptObject* self)
{
    // The order matters here: measure, draw while the panels are still in the clip, add the
    // pictures, and only then release the panels. Removing them earlier would leave them out of
    // the bitmap.
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom clip = atomOf(slots.clip());
    // The ticket drawn into a bitmap at the upscale.
    const double w = std::round(numberOf(t, clip, "width"));
    const double h = std::round(numberOf(t, clip, "height"));
    const double u = numberOf(t, moduleOf(self), gamelib::members::GameModule::upscaleAmount);
    TvmCore* core = t->core();
    // The sizes are cut to whole pixels after scaling: a width of 83 at an upscale of 1.25 gives
    // 103, not 103.75.
    const Atom bmp = construct(t, "vexa.display.BitmapData",
        { number(t, core->atomToInt32(number(t, w * u))), number(t, core->atomToInt32(number(t, h * u))),
            kTrueAtom, number(t, 0xFFFFFF) });
    set(t, self->toAtom(), gamelib::members::Ticket::bmp, bmp);
    // The bounds without the number; the picture with it.
    const Atom numberField = get(t, clip, "number_txt");
    set(t, numberField, "visible", kFalseAtom);
    const Atom r = call(t, clip, "getBounds", { clip });
    set(t, numberField, "visible", kTrueAtom);
    // The corner of the drawn content in the clip's own coordinates, which need not be 0, 0.
    const double rx = numberOf(t, r, "x"), ry = numberOf(t, r, "y");
    // Scales by u and moves that corner to pixel 0, 0. With u = 2 and rx = -5 the shift is 10, so
    // x = -5 lands on -10 + 10 = 0.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, u), number(t, 0), number(t, 0), number(t, u), number(t, -u * rx), number(t, -u * ry) });
    call(t, bmp, "drawWithQuality",
        { clip, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom, textAtom(t, "high") });
    // The bitmap stands in for the panels.
    const Atom large = construct(t, "vexa.display.Bitmap", { bmp, textAtom(t, "auto") });
    set(t, large, "smoothing", kTrueAtom);
    set(t, large, "scaleX", number(t, 1 / u));
    set(t, large, "scaleY", number(t, 1 / u));
    // Undoes the matrix: pixel p shows at p / u + rx, exactly over what was drawn. The picture
    // joins the clip only after the draw, so it is not part of its own content.
    place(t, large, rx, ry);
    call(t, clip, "addChild", { large });
    set(t, self->toAtom(), gamelib::members::Ticket::largeBitmap, large);
    // Shares the large picture's BitmapData, so disposing or changing that data affects both. The
    // two scales differ slightly, which makes the tab's picture a little flatter than the ticket.
    const Atom small = construct(t, "vexa.display.Bitmap", { bmp, textAtom(t, "auto") });
    set(t, small, "smoothing", kTrueAtom);
    set(t, small, "scaleX", number(t, 0.18 / u));
    set(t, small, "scaleY", number(t, 0.167 / u));
    place(t, small, 0, 0);
    call(t, get(t, atomOf(slots.smallClip()), "holder"), "addChild", { small });
    set(t, self->toAtom(), gamelib::members::Ticket::smallBitmap, small);
    // The panels are released.
    releaseSpecialLogo(self);
    removeFromParent(t, atomOf(slots.panelHolder()));
    // The mix-ins leave their doughs first, then the panels leave the holder. Nulling an element
    // keeps the list's length, so the index loop reaches each entry.
    for (ScriptObject* list : { slots.panelSubParts(), slots.panelParts() }) {
        if (!list)
            continue;
        for (uint32_t i = 0; i < game::lengthOf(t, list->toAtom()); ++i) {
            removeFromParent(t, game::elementAt(t, list->toAtom(), i));
            game::setElement(t, list->toAtom(), i, kNullAtom);
        }
    }
    slots.setPanelParts(nullptr);
    slots.setPanelHolder(nullptr);
    slots.setPanelSubParts(nullptr);
    // The number field is cleared.
    set(t, numberField, "text", textAtom(t, ""));
    set(t, numberField, "visible", kFalseAtom);
    // Cleared last, once the picture is in place and the panels are gone.
    slots.setIsDrawingOrder(false);
}

} // namespace ticketparts

void Ticket_createOrderPanels(ScriptObject* self, MethodEnv*)
{
    ticketparts::createOrderPanels(self);
}

// Belongs after Ticket_createOrderPanels, which fills the holder and the lists that this call
// bakes and lets go.
void Ticket_finishDrawingTicket(ScriptObject* self, MethodEnv*)
{
    ticketparts::finishDrawingTicket(self);
}

} // namespace tvmplus
