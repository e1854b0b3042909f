// game/customers/gallery/GalleryTicket.cpp: the gallery's order ticket: the
// sundae the customer on show would order today, laid out as panels of the
// ticket art, flattened once into a picture at the display's upscale, and
// eased between its small corner and full size by a tap.
#include "game/customers/gallery/GalleryParts.h"
#include "gen/game/CustomerScreen.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

#include <cmath>
#include <string_view>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace gallery_ticket {

// Creating a ticket starts by clearing the previous one, then stores an order, lays its panels out
// on an off-ticket holder and draws that holder into one bitmap, which is all the ticket keeps.
// The order, holder, panel lists, clip and pixels pass between the functions through fields of the
// screen object, so the layout must run after the order is stored and before the drawing. A press
// only flips the large flag; the update function reads that flag on each call and moves the clip.
// Cleanup can run with no ticket present, and it leaves the flag alone.
constexpr double kPanelScale = 0.61;
// Heights are in the holder's own space, where a smaller y is higher up: the cookies at 179 lie
// lowest, the ice cream above them at 147, and the drops near the top at 29.
constexpr double kCookieY = 179, kIceCreamY = 147, kDropY = 29;
constexpr double kToppingX = 44, kToppingTopY = 125.5, kToppingStep = 23;
// The long drop has two heights: 56.5 when the order also has standard placeables, which leaves
// the row at y 29 to them, and 31 when it has none.
constexpr double kLongDropX = 31, kLongDropOverDropsY = 56.5, kLongDropY = 31;

struct Columns {
    double start, spacing;
};

// One section stands in the middle column; two and three share the width.
Columns columnsFor(double cookies)
{
    // Two sections stand at x 14 and 46, three at 3, 31 and 59. A count of 0 or 1 falls through to
    // the single column at 31.
    if (cookies == 2)
        return { 14, 32 };
    if (cookies > 2)
        return { 3, 28 };
    return { 31, 28 };
}

double lengthOf(Toplevel* t, Atom list)
{
    // A missing list counts as empty, so the loops over an order's parts simply do nothing for it.
    return atomIsNullOrUndefined(list) ? 0 : gallery::numberAt(t, list, "length");
}

Atom at(Toplevel* t, Atom list, double i)
{
    // A list held as an object is read by integer index; any other value goes through a property
    // lookup under the index written as text, such as "2".
    ScriptObject* object = game::objectOf(list);
    return object ? object->getUintProperty(uint32_t(i)) : get(t, list, std::to_string(int(i)));
}

void detach(Toplevel* t, Atom object)
{
    // The parent is read from the object itself, so callers must pass one that isn't null. An
    // object with no parent is left as it is.
    const Atom parent = get(t, object, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { object });
}

bool foodIs(Toplevel* t, std::string_view test, Atom name)
{
    return gallery::ask(t, game::definition(t, "verodIred.data.FoodData"), test, { name });
}

void scale(Toplevel* t, Atom clip, double s)
{
    gallery::setNumber(t, clip, "scaleX", s);
    gallery::setNumber(t, clip, "scaleY", s);
}

// A hidden top-level panel of that symbol at the ingredient's frame.
void addPanel(Toplevel* t, Atom me, const char* symbol, Atom ingredient, double x, double y)
{
    const Atom panel = construct(t, symbol);
    call(t, panel, "gotoAndStop", { ingredient });
    scale(t, panel, kPanelScale);
    gallery::setNumber(t, panel, "x", x);
    gallery::setNumber(t, panel, "y", y);
    // The push order matters: the mix-in step in createOrderPanels finds a cookie's panel by its
    // index in this list.
    call(t, get(t, me, gamelib::members::CustomerScreen::panelParts), "push", { panel });
    call(t, get(t, me, gamelib::members::CustomerScreen::panelHolder), "addChild", { panel });
    // The panel stays hidden until createOrderTicket shows the whole list just before drawing.
    gallery::setVisible(t, panel, false);
}

// Each entry off its parent and cleared; then the list itself dropped.
void freeList(Toplevel* t, Atom me, const char* name)
{
    const Atom list = get(t, me, name);
    // The length is taken once, which holds because detaching an entry changes the display tree
    // and not this list. With a null list the count is 0, so the body never touches it.
    for (double i = 0, n = lengthOf(t, list); i < n; ++i) {
        const Atom entry = at(t, list, i);
        if (atomIsNullOrUndefined(entry))
            continue;
        detach(t, entry);
        game::objectOf(list)->setUintProperty(uint32_t(i), kNullAtom);
    }
    set(t, me, name, kNullAtom);
}

} // namespace gallery_ticket

void CustomerScreen_createOrderTicket(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The food critic orders only what he is served.
    call(t, me, gamelib::members::CustomerScreen::cleanupOrderTicket);
    // The return comes after the cleanup, so index 1 ends with no ticket clip and no order, and
    // updateTicket then has nothing to move.
    if (p_index == 1)
        return;
    // A higher seal orders a larger sundae.
    const double seal = gallery::askNumber(
        t, gallery::userData(t, self), gamelib::members::UserData::getCustomerSeal, { number(t, p_index) });
    set(t, me, gamelib::members::CustomerScreen::orderData,
        call(t, gallery::registry(t, self), gamelib::members::CustomerData::getAvailableOrder,
            { number(t, p_index), number(t, seal + 1), kFalseAtom }));
    // The ticket's clip with its order panels.
    call(t, me, gamelib::members::CustomerScreen::createOrderPanels);
    const Atom ticket = construct(t, "ticketMC");
    set(t, me, gamelib::members::CustomerScreen::ticketClip, ticket);
    gallery::setText(t, get(t, ticket, "number_txt"), "");
    set(t, ticket, "buttonMode", kTrueAtom);
    set(t, ticket, "mouseEnabled", kTrueAtom);
    set(t, ticket, "mouseChildren", kFalseAtom);
    const Atom parts = get(t, me, gamelib::members::CustomerScreen::panelParts);
    // Panels are created hidden, and a hidden child would be left out of the drawing below, so
    // they are shown first.
    for (double i = 0, n = gallery_ticket::lengthOf(t, parts); i < n; ++i)
        gallery::setVisible(t, gallery_ticket::at(t, parts, i), true);
    // A layout under a pixel still makes a picture.
    const Atom holder = get(t, me, gamelib::members::CustomerScreen::panelHolder);
    // The upscale is used as a factor for the pixel size and as a divisor for the bitmap's scale,
    // so it must not be zero.
    const double u = gallery::numberAt(t, gallery::module(t, self), gamelib::members::any::upscaleAmount);
    // Rounds up so a partly covered last pixel still fits: a width of 100.2 at an upscale of 2
    // gives 200.4, hence 201 pixels.
    const auto side = [&](const char* name) {
        const double v = std::ceil(gallery::numberAt(t, holder, name) * u);
        return std::trunc(v < 1 ? 1 : v);
    };
    // Transparency is on and the fill has zero alpha, so the area around the panels stays
    // see-through.
    const Atom pixels = construct(t, "vexa.display.BitmapData",
        { number(t, side("width")), number(t, side("height")), kTrueAtom, number(t, 0x00FFFFFF) });
    set(t, me, gamelib::members::CustomerScreen::ticketBMP, pixels);
    // The ticket drawn into a bitmap at the upscale.
    const Atom b = call(t, holder, "getBounds", { holder });
    const double bx = gallery::numberAt(t, b, "x"), by = gallery::numberAt(t, b, "y");
    // The shift moves the top left of the bounds to pixel 0,0. With a left edge of -5 and an
    // upscale of 2, the edge scales to -10 and the shift of 10 brings it to 0; without it, content
    // at negative coordinates would be cut off.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, u), number(t, 0), number(t, 0), number(t, u), number(t, -u * bx), number(t, -u * by) });
    call(t, pixels, "drawWithQuality",
        { holder, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom, textAtom(t, "high") });
    // The bitmap stands in for the panels.
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto") });
    set(t, bitmap, "smoothing", kTrueAtom);
    // Undoes the upscale, so the picture has the panels' size on the ticket but carries more
    // pixels.
    gallery_ticket::scale(t, bitmap, 1 / u);
    // Adding 0.5 before the floor rounds to the nearest whole unit, with halves going up: 12.5
    // becomes 13 and -2.5 becomes -2.
    gallery::setNumber(t, bitmap, "x", std::floor(bx + gallery::numberAt(t, holder, "x") + 0.5));
    gallery::setNumber(t, bitmap, "y", std::floor(by + gallery::numberAt(t, holder, "y") + 0.5));
    call(t, ticket, "addChild", { bitmap });
    set(t, me, gamelib::members::CustomerScreen::ticketBitmap, bitmap);
    // Only the picture stays.
    gallery_ticket::freeList(t, me, gamelib::members::CustomerScreen::panelSubParts);
    // The panels may be taken apart only now, after the drawing; the bitmap holds its own pixels
    // and no longer needs them.
    gallery_ticket::freeList(t, me, gamelib::members::CustomerScreen::panelParts);
    gallery_ticket::detach(t, holder);
    set(t, me, gamelib::members::CustomerScreen::panelHolder, kNullAtom);
    // A zoomed ticket eases back to full size from the corner.
    call(t, gallery::art(t, self), "addChild", { ticket });
    // The start values come from the same fields updateTicket uses as its small target, so with
    // the large flag off the new ticket is already at rest.
    gallery_ticket::scale(
        t, ticket, gallery::field(t, self, gamelib::members::CustomerScreen::ticketSmallScale));
    gallery::setNumber(
        t, ticket, "x", gallery::field(t, self, gamelib::members::CustomerScreen::ticketSmallX));
    gallery::setNumber(
        t, ticket, "y", gallery::field(t, self, gamelib::members::CustomerScreen::ticketSmallY));
    // A press on the ticket enlarges it.
    call(t, ticket, "addEventListener",
        { textAtom(t, "mouseDown"), game::method(t, me, gamelib::members::CustomerScreen::clickTicket) });
}

void CustomerScreen_createOrderPanels(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    using namespace gallery_ticket;
    // Fresh panel lists.
    set(t, me, gamelib::members::CustomerScreen::panelHolder, construct(t, "vexa.display.MovieClip"));
    set(t, me, gamelib::members::CustomerScreen::panelParts, gallery::newVector(t, "vexa.display.MovieClip"));
    set(t, me, gamelib::members::CustomerScreen::panelSubParts,
        gallery::newVector(t, "vexa.display.MovieClip"));
    const Atom order = get(t, me, gamelib::members::CustomerScreen::orderData);
    // A cookie panel per column.
    const Atom cookies = get(t, order, gamelib::members::any::cookies);
    const double sections = lengthOf(t, cookies);
    // The cookie count sets the columns for the ice cream and the drops too, which keeps each
    // stack lined up over its cookie.
    const Columns columns = columnsFor(sections);
    const auto columnX = [&](double i) { return columns.start + columns.spacing * i; };
    for (double i = 0; i < sections; ++i)
        addPanel(t, me, "ticket_panel_cookie", at(t, cookies, i), columnX(i), kCookieY);
    // A cookie's mix-in rides inside its panel.
    const Atom mixables = get(t, order, gamelib::members::CustomerOrder::mixables);
    for (double j = 0, n = lengthOf(t, mixables); j < n; ++j) {
        const Atom mix = construct(t, "ticket_panel_mixable");
        call(t, mix, "gotoAndStop", { at(t, mixables, j) });
        // This multiplies with the panel's own scale, as the mix-in is a child of the panel: 0.61
        // * 1.23 is about 0.75 in the holder's space.
        scale(t, mix, 1.23);
        gallery::setNumber(t, mix, "x", 0);
        gallery::setNumber(t, mix, "y", 16);
        // At this point the list holds only cookie panels, so index j is cookie j. Adding other
        // panels before this loop would put mix-ins on the wrong parts.
        call(t, at(t, get(t, me, gamelib::members::CustomerScreen::panelParts), j), "addChild", { mix });
        call(t, get(t, me, gamelib::members::CustomerScreen::panelSubParts), "push", { mix });
    }
    // An ice cream panel per column.
    const Atom icecreams = get(t, order, gamelib::members::CustomerOrder::icecreams);
    for (double k = 0, n = lengthOf(t, icecreams); k < n; ++k)
        addPanel(t, me, "ticket_panel_icecream", at(t, icecreams, k), columnX(k), kIceCreamY);
    // A long drop keeps its place in the topping column, leaving a gap.
    const Atom toppings = get(t, order, gamelib::members::any::toppings);
    // Asked once for the whole order, as the answer decides only the height of a long drop.
    const bool overDrops = gallery::ask(t, order, gamelib::members::CustomerOrder::hasAnyStandardPlaceables);
    for (double l = 0, n = lengthOf(t, toppings); l < n; ++l) {
        const Atom topping = at(t, toppings, l);
        // The long drop test comes before the syrup test, so a topping that passes it never gets a
        // syrup or topping panel.
        if (foodIs(t, gamelib::members::any::isLongDrop, topping))
            addPanel(t, me, "ticket_panel_placeable", topping, kLongDropX,
                overDrops ? kLongDropOverDropsY : kLongDropY);
        else
            addPanel(t, me,
                foodIs(t, gamelib::members::FoodData::isSyrup, topping) ? "ticket_panel_syrup"
                                                                        : "ticket_panel_topping",
                topping, kToppingX, kToppingTopY - kToppingStep * l);
    }
    // A panel per drop, skipping the empty ones.
    const Atom drops = get(t, order, gamelib::members::CustomerOrder::drops);
    for (double m = 0, n = lengthOf(t, drops); m < n; ++m) {
        const Atom drop = at(t, drops, m);
        // The null check must come first, so that only an actual value is turned into text and
        // measured.
        if (atomIsNullOrUndefined(drop) || t->core()->atomToString(drop)->length() == 0)
            continue;
        // The column comes from the entry's index, so a skipped drop leaves its column bare and
        // the next ones don't shift.
        addPanel(t, me, "ticket_panel_placeable", drop, columnX(m), kDropY);
    }
    // The panels sit at the ticket's offset.
    const Atom holder = get(t, me, gamelib::members::CustomerScreen::panelHolder);
    gallery::setNumber(
        t, holder, "x", gallery::field(t, self, gamelib::members::CustomerScreen::ticketPanelOffsetX));
    gallery::setNumber(
        t, holder, "y", gallery::field(t, self, gamelib::members::CustomerScreen::ticketPanelOffsetY));
}

void CustomerScreen_cleanupOrderTicket(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The ticket's bitmap is released.
    const Atom bitmap = get(t, me, gamelib::members::CustomerScreen::ticketBitmap);
    if (!atomIsNullOrUndefined(bitmap)) {
        // The bitmap is taken off and loses its pixels before those are disposed below, so nothing
        // on display still refers to disposed pixels.
        gallery_ticket::detach(t, bitmap);
        set(t, bitmap, "bitmapData", kNullAtom);
        set(t, me, gamelib::members::CustomerScreen::ticketBitmap, kNullAtom);
    }
    const Atom pixels = get(t, me, gamelib::members::CustomerScreen::ticketBMP);
    if (!atomIsNullOrUndefined(pixels)) {
        call(t, pixels, "dispose");
        set(t, me, gamelib::members::CustomerScreen::ticketBMP, kNullAtom);
    }
    // The zoom is kept for the next customer.
    const Atom ticket = get(t, me, gamelib::members::CustomerScreen::ticketClip);
    if (!atomIsNullOrUndefined(ticket)) {
        // Removal has to name the same event and the same method as the registration in
        // createOrderTicket, or the listener stays on the old clip.
        call(t, ticket, "removeEventListener",
            { textAtom(t, "mouseDown"), game::method(t, me, gamelib::members::CustomerScreen::clickTicket) });
        gallery_ticket::detach(t, ticket);
        set(t, me, gamelib::members::CustomerScreen::ticketClip, kNullAtom);
    }
    set(t, me, gamelib::members::CustomerScreen::orderData, kNullAtom);
}

void CustomerScreen_clickTicket(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Holds the state before the press, so it picks the sound too: a large ticket is dropped, a
    // small one grabbed. The clip itself is moved later by updateTicket.
    const bool large
        = gallery::truthOf(get(t, self->toAtom(), gamelib::members::CustomerScreen::ticketIsLarge));
    set(t, self->toAtom(), gamelib::members::CustomerScreen::ticketIsLarge, gallery::boolAtom(!large));
    gallery::playSound(t, self, large ? "dropticket.wav" : "grabticket.wav");
}

void CustomerScreen_updateTicket(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom ticket = get(t, self->toAtom(), gamelib::members::CustomerScreen::ticketClip);
    // There is no clip after a cleanup or for index 1, so the call ends here.
    if (atomIsNullOrUndefined(ticket))
        return;
    const bool large
        = gallery::truthOf(get(t, self->toAtom(), gamelib::members::CustomerScreen::ticketIsLarge));
    // The prefix is joined with a suffix to form the field name, for example "ticketSmall" and "X"
    // give "ticketSmallX". The four targets must keep the order of the names below, since both are
    // read by the same index.
    const char* place = large ? "ticketLarge" : "ticketSmall";
    const double target[] = { gallery::field(t, self, std::string(place) + "Scale"),
        gallery::field(t, self, std::string(place) + "Scale"),
        gallery::field(t, self, std::string(place) + "X"),
        gallery::field(t, self, std::string(place) + "Y") };
    const char* const names[] = { "scaleX", "scaleY", "x", "y" };
    // Half the way; the distances are read back as the clip keeps them.
    for (int i = 0; i < 4; ++i) {
        // Each call halves what is left. An x going from 100 to 20 passes 60, 40, 30, 25, 22.5 and
        // 21.25, then reaches 20.625, which is within the limit of 1. Halving alone would keep
        // creeping toward the target, hence the snap.
        const double now = gallery::numberAt(t, ticket, names[i]);
        gallery::setNumber(t, ticket, names[i], now + (target[i] - now) * 0.5);
    }
    // Close enough to its target, the ticket snaps there.
    const double limits[] = { 0.01, 0.01, 1, 1 };
    bool close = true;
    // All four values must be within their limits, 0.01 for the scales and 1 for the position. One
    // that lags behind holds back the snap for the rest, so size and place settle in the same
    // call.
    for (int i = 0; i < 4; ++i)
        close = close && std::fabs(target[i] - gallery::numberAt(t, ticket, names[i])) <= limits[i];
    if (close)
        for (int i = 0; i < 4; ++i)
            gallery::setNumber(t, ticket, names[i], target[i]);
}

} // namespace tvmplus
