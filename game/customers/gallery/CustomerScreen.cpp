// game/customers/gallery/CustomerScreen.cpp: the customer gallery as a section
// of its host (the between-days panel or the pause menu): its art and
// listeners, the layout for the screen's width, the slide in from the side
// the host pages from, the per-frame easing of the slide, the sticker panel
// and the grid's page, its tear-down, and the context-training bubble.
#include "gen/game/CustomerScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/customers/gallery/GalleryParts.h"
#include "game/save/SaveCells.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <cmath>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace gallery {

// Unlocked alone isn't enough. The customer's unlocked cell must be 1, and there must also be a
// first-visit value above 1 or at least one recorded visit. A customer unlocked with a first-visit
// value of 1 and 0 visits is unavailable; the same customer with 1 visit is available.
bool isAvailable(Toplevel* t, ScriptObject* self, double customer)
{
    const Atom user = userData(t, self);
    ArrayObject* unlocked = game::listOf(get(t, user, gamelib::members::UserData::customersUnlocked));
    ArrayObject* firstVisit = game::listOf(get(t, user, gamelib::members::UserData::customerFirstVisit));
    ArrayObject* visits = game::listOf(get(t, user, gamelib::members::UserData::customerVisits));
    return game::cellIs(t, unlocked, customer, 1)
        && (game::cellNumber(t, firstVisit, customer) > 1 || game::cellNumber(t, visits, customer) > 0);
}

// The class is looked up by its script name and cast without a check, so elementClass must name a
// class and not some other definition. The vector is made with 0 entries; the thumbnail lists are
// then filled through the script's push.
Atom newVector(Toplevel* t, std::string_view elementClass)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    auto* type = static_cast<ClassClosure*>(game::objectOf(game::definition(t, elementClass)));
    return vectors->newTypedVector(type, 0)->toAtom();
}

Atom newNumberVector(Toplevel* t)
{
    auto* vectors = static_cast<VectorClass*>(t->builtinClass(builtinlib::classes::Vector));
    return vectors->newTypedVector(t->builtinClass(builtinlib::classes::Number), 0)->toAtom();
}

// The parts may mix strings, numbers and other values; they are joined into one text before
// logging.
void trace(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logDebug(t, game::join(t, parts));
}

void traceError(Toplevel* t, std::initializer_list<Atom> parts)
{
    game::logError(t, game::join(t, parts));
}

} // namespace gallery

namespace gallery_screen {

// The layout's x positions at the widths 480, 568 and 694.
struct Place {
    const char* target; // a path under clip, or a field when it has no dot and is no child
    bool isField;
    double narrow, middle, wide;
    // Dividing after the lookup lets a scale sit in the table as a whole number like the
    // positions: a ticketSmallScale of 41 with divisor 100 is stored as 0.41. Positions use 1,
    // which leaves them unchanged.
    double divisor;
};
// Rows that belong together must be changed together. The stickers and stickerinfo rows share the
// same three numbers, so the panel stays lined up with the stickers at each width, and the holder
// and thumbs rows decide how much room the thumbnail grid gets.
constexpr Place kPlaces[] = {
    { "holder", false, 403, 445, 455, 1 },
    { "styles", false, 472, 515, 524, 1 },
    { "coupon", false, 433, 477, 501, 1 },
    { "stickers", false, 240, 281, 288, 1 },
    { "stickerinfo", false, 240, 281, 288, 1 },
    { "title", false, 6, -42, -52, 1 },
    { "info", false, 30, -2, -12, 1 },
    { "thumbs", false, 4, -39, -52, 1 },
    { gamelib::members::CustomerScreen::ticketSmallX, true, 17, -23, -33, 1 },
    { gamelib::members::CustomerScreen::ticketSmallY, true, 211, 231, 231, 1 },
    { gamelib::members::CustomerScreen::ticketSmallScale, true, 25, 41, 41, 100 },
    { gamelib::members::CustomerScreen::ticketLargeX, true, 48, 1, -8, 1 },
};

// The bubble's pointers, moved to follow the layout.
struct Pointer {
    const char* name;
    const char* from;
    // Added to the x of the clip named in from, so a negative value puts the pointer to its left:
    // with the coupon at 433, align_coupon goes to 427.
    double offset;
};
constexpr Pointer kPointers[] = {
    { "align_customersort", "thumbs", 13 },
    { "align_tapgift", "stickers", 40 },
    { "align_coupon", "coupon", -6 },
};

// Adding and removing share this loop because a listener comes off only when the event name and
// handler match the ones it was added with. The buttons are looked up through the screen's clip,
// so the clip must exist in both cases.
void listen(Toplevel* t, ScriptObject* self, bool add)
{
    const Atom me = self->toAtom();
    const char* how = add ? "addEventListener" : "removeEventListener";
    for (const gallery::Listener& l : gallery::kListeners)
        call(t, gallery::art(t, self, l.path), how, { textAtom(t, "mouseDown"), method(t, me, l.handler) });
}

// Does nothing when there is no cover, so both the end of the slide and destroy may call it.
// Clearing the field at the end lets addToContainer build a new cover for the next slide.
void dropCover(Toplevel* t, Atom me)
{
    const Atom cover = get(t, me, gamelib::members::CustomerScreen::coverPiece);
    if (atomIsNullOrUndefined(cover))
        return;
    call(t, get(t, cover, "graphics"), "clear");
    const Atom parent = get(t, cover, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { cover });
    set(t, me, gamelib::members::CustomerScreen::coverPiece, kNullAtom);
}

// Eases value towards target by half the distance; the distance after the
// move is given back.
double halfway(double from, double target, double* to)
{
    *to = from + (target - from) * 0.5;
    // Measured after the move: going from 100 to 0 stores 50 and returns 50. Halving by itself
    // doesn't land on the target in a few frames, so callers compare this distance with a small
    // limit and finish the move themselves.
    return std::fabs(target - *to);
}

} // namespace gallery_screen

// The host, container and params are stored before setupScreen runs, since the setup and what it
// calls work from the screen's own fields. The clip is built here but not shown; it joins its
// container in addToContainer.
void CustomerScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::CustomerScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    set(t, me, gamelib::members::CustomerScreen::container, p_container ? p_container->toAtom() : kNullAtom);
    set(t, me, gamelib::members::CustomerScreen::params, p_params);
    // The pause menu says so.
    if (!atomIsNullOrUndefined(p_params)) {
        gallery::trace(t, { textAtom(t, "Customer Screen in Menu") });
        // Params without their own inMenu entry leave the field at its initial value. An entry
        // that is present goes through the script's Boolean conversion, so a non-zero number
        // counts as true.
        if (gallery::ask(t, p_params, "hasOwnProperty", { textAtom(t, "inMenu") }))
            set(t, me, gamelib::members::CustomerScreen::inMenu,
                gallery::boolAtom(t->core()->atomToBoolean(get(t, p_params, gamelib::members::any::inMenu))));
    }
    call(t, me, gamelib::members::CustomerScreen::setupScreen);
}

// The order matters. The clip comes before the layout and the listeners, which look up its
// children. The sort mode comes before getCustomers, which sorts by it, and the layout comes
// before the first page, whose column count is worked out from the positions of the figure and the
// grid.
void CustomerScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom customers = gallery::registry(t, self);
    // Kerned text for the names.
    const Atom format = construct(t, "vexa.text.TextFormat");
    set(t, format, "kerning", kTrueAtom);
    set(t, me, gamelib::members::CustomerScreen::kernFormat, format);
    // A waiting gift box opens the list by stickers.
    set(t, me, gamelib::members::CustomerScreen::anyGiftBoxes,
        gallery::boolAtom(gallery::ask(
            t, customers, gamelib::members::CustomerData::anyCustomersHaveGiftBox, { kTrueAtom })));
    set(t, me, gamelib::members::CustomerScreen::clip, construct(t, "customerScreenMC"));
    // The same question is asked twice with a different flag. The answer for true is kept in
    // anyGiftBoxes and later decides on the training bubble; the answer for false decides here
    // whether the list starts in sticker order. One can't stand in for the other.
    if (gallery::ask(t, customers, gamelib::members::CustomerData::anyCustomersHaveGiftBox, { kFalseAtom }))
        set(t, me, gamelib::members::CustomerScreen::customerSortMode, textAtom(t, "stickers"));
    // The null event makes updateLayout place things and stop there. The customer list isn't
    // loaded yet, so there is no page to rebuild.
    call(t, me, gamelib::members::CustomerScreen::updateLayout, { kNullAtom });
    // Laid out now and on each resize; the buttons are heard.
    call(t, get(t, gallery::module(t, self), gamelib::members::any::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::CustomerScreen::updateLayout) });
    gallery_screen::listen(t, self, true);
    // The sticker panel starts out of sight and never takes the pointer.
    set(t, me, gamelib::members::CustomerScreen::stickers, gallery::newVector(t, "vexa.display.MovieClip"));
    const Atom info = gallery::art(t, self, "stickerinfo");
    gallery::setNumber(t, info, "alpha", 0);
    gallery::mouseOff(t, info);
    // Stopping a clip doesn't stop the clips nested in it, so the panel, its star and the star's
    // background are each stopped to keep them from playing on their own.
    for (const char* path : { "panel", "panel.newstar", "panel.newstar.bg" })
        call(t, gallery::child(t, info, path), "stop");
    gallery::setVisible(t, gallery::child(t, info, "panel.newstar"), false);
    gallery::setVisible(t, gallery::child(t, info, "panel.hilite"), false);
    // The gift box opens on a press.
    call(t, gallery::art(t, self, "stickers.gift_btn"), "addEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::CustomerScreen::clickGiftBox) });
    // The customers and their first page of thumbnails.
    call(t, me, gamelib::members::CustomerScreen::getCustomers);
    // Page 0 with direction 0 puts the grid straight at its resting place, without a slide.
    call(t, me, gamelib::members::CustomerScreen::populateCustomerThumbs, { number(t, 0), number(t, 0) });
    // The first thumbnail's customer is on show.
    if (gallery::field(t, self, gamelib::members::CustomerScreen::numUnlocked) == 0) {
        // With nobody available, -1 stands for no customer. addToContainer also reads it from
        // lastClickedValue and then leaves out the coupon bubble.
        call(t, me, gamelib::members::CustomerScreen::showCustomerDetails, { number(t, -1), kFalseAtom });
        set(t, me, gamelib::members::CustomerScreen::lastClickedValue, number(t, -1));
    } else {
        // At least one customer is available here and available customers lead the list, so entry
        // 0 of page 0 is one of them. Its index also goes into lastClickedValue, which makes a
        // first plain press on that same thumbnail do nothing.
        const Atom first = get(t, get(t, me, gamelib::members::CustomerScreen::customerThumbClips), "0");
        const Atom c = get(t, first, gamelib::members::any::customerIndex);
        call(t, me, gamelib::members::CustomerScreen::showCustomerDetails, { c, kFalseAtom });
        set(t, me, gamelib::members::CustomerScreen::lastClickedValue, c);
    }
    // A sticker earned while here shows at once.
    call(t,
        get(t, get(t, gallery::module(t, self), gamelib::members::any::apiHelper),
            gamelib::members::APIHelper::api),
        "addEventListener",
        { textAtom(t, "earnedSticker"), method(t, me, gamelib::members::CustomerScreen::onEarnedSticker) });
}

// Runs once from setupScreen with no event and again for each screenResized event. Both place the
// pieces from kPlaces, but only an event goes on to rebuild the thumbnails.
void CustomerScreen_updateLayout(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom coords = game::definition(t, "quillane.api.utils.CoordUtility");
    for (const gallery_screen::Place& place : gallery_screen::kPlaces) {
        const double x = gallery::askNumber(t, coords, gamelib::members::CoordUtility::getX,
                             { number(t, place.narrow), number(t, place.middle), number(t, place.wide) })
            / place.divisor;
        // Field rows are stored on the screen itself, while the other rows move a child of the
        // clip. ticketSmallY and ticketSmallScale go through the same getX choice as the x
        // positions, because it merely picks between three numbers by width.
        if (place.isField)
            gallery::setField(t, self, place.target, x);
        else
            gallery::setNumber(t, gallery::art(t, self, place.target), "x", x);
    }
    if (!p_e)
        return;
    gallery::trace(t, { textAtom(t, "Resolution changed, repopulate thumbs!") });
    // The current page is asked for again, and populateCustomerThumbs moves to another one if a
    // new column count puts the shown customer elsewhere. Direction 0 also sets the grid to x 0
    // and clears pageIsChanging, so a resize in the middle of a page change cancels that change.
    call(t, me, gamelib::members::CustomerScreen::populateCustomerThumbs,
        { get(t, me, gamelib::members::CustomerScreen::customerSet), number(t, 0) });
}

// Each call advances the slide, the sticker panel and the grid by one step. They don't wait for
// each other, and all their progress is kept in the clips' x and alpha and in the screen's fields,
// so a call at rest changes nothing visible.
void CustomerScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = gallery::art(t, self);
    // The slide in; the distance is the one before this frame's move.
    const double x = gallery::numberAt(t, clip, "x");
    if (x != 0) {
        const double d = 0 - x;
        gallery::setNumber(t, clip, "x", x + d * 0.5);
        // The test uses the distance before the move: from x 1.5 the clip goes to 0.75, and the
        // next frame finds 0.75 left and snaps to 0. The cover goes at that moment, and the outer
        // test skips this block from then on.
        if (std::fabs(d) <= 1) {
            gallery::setNumber(t, clip, "x", 0);
            gallery_screen::dropCover(t, me);
        }
    }
    // The sticker panel fades in while a sticker is open, out otherwise.
    const Atom info = get(t, clip, "stickerinfo");
    const double alpha = gallery::numberAt(t, info, "alpha");
    if (gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::isOverSticker))) {
        // Steps of 0.2 are capped at 1 here and at 0 below, so rounding can't carry the alpha past
        // either end. Closing a sticker midway fades out from the alpha reached so far.
        if (alpha < 1)
            gallery::setNumber(t, info, "alpha", alpha + 0.2 >= 1 ? 1 : alpha + 0.2);
    } else if (alpha > 0) {
        gallery::setNumber(t, info, "alpha", alpha - 0.2 <= 0 ? 0 : alpha - 0.2);
    }
    // The open ticket follows the new page.
    if (!atomIsNullOrUndefined(get(t, me, gamelib::members::CustomerScreen::ticketClip)))
        call(t, me, gamelib::members::CustomerScreen::updateTicket);
    // The page slides out, and the next one in from the other side.
    const Atom grid = gallery::child(t, clip, "thumbs.holder");
    const double gx = gallery::numberAt(t, grid, "x");
    double to;
    if (gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::pageIsChanging))) {
        const double direction = gallery::field(t, self, gamelib::members::CustomerScreen::pageChangeDir);
        const double room = gallery::field(t, self, gamelib::members::CustomerScreen::thumbSpaceAvailable);
        // Direction 1, the next page, sends the grid left to -room; -1 sends it right. With a room
        // of 360 and direction 1, the grid goes from 0 to -180, then -270, then -315, until at
        // most 2 is left.
        const double left = gallery_screen::halfway(gx, direction == 1 ? -room : room, &to);
        gallery::setNumber(t, grid, "x", to);
        if (left <= 2) {
            // The old page is far enough out to be replaced. populateCustomerThumbs builds the
            // neighbouring page and puts the grid on the opposite side, at +room for direction 1.
            // Clearing pageIsChanging makes the next frame take the other branch, which eases the
            // grid back to 0.
            call(t, me, gamelib::members::CustomerScreen::populateCustomerThumbs,
                { number(
                      t, gallery::field(t, self, gamelib::members::CustomerScreen::customerSet) + direction),
                    number(t, direction) });
            set(t, me, gamelib::members::CustomerScreen::pageIsChanging, kFalseAtom);
        }
    } else {
        const double left = gallery_screen::halfway(gx, 0, &to);
        gallery::setNumber(t, grid, "x", left <= 1 ? 0 : to);
    }
}

// Direction 1 brings the screen in from the right, -1 from the left, and 0 shows it in place
// without a cover. All the work is guarded: an error is logged and the remaining steps are
// skipped, but it doesn't reach the caller.
void CustomerScreen_addToContainer(ScriptObject* self, double p_direction, bool p_skipTraining, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::guarded(
        [&] {
            const Atom container = get(t, me, gamelib::members::CustomerScreen::container);
            const Atom clip = get(t, me, gamelib::members::CustomerScreen::clip);
            const Atom gameObj = gallery::module(t, self);
            // The screen goes into its container.
            if (!atomIsNullOrUndefined(container) && !atomIsNullOrUndefined(clip)
                && !gallery::ask(t, container, "contains", { clip }))
                call(t, container, "addChild", { clip });
            // It starts off the side it comes from.
            const double widest = gallery::numberAt(t, gameObj, gamelib::members::GameModule::maxScreenWidth);
            // Only the starting x is set here; updateScreen brings the clip back to 0. With
            // another direction the clip keeps the x it has.
            if (p_direction == 1)
                gallery::setNumber(t, clip, "x", widest);
            else if (p_direction == -1)
                gallery::setNumber(t, clip, "x", -widest);
            // A black piece hides the side the gallery slides in from.
            if (atomIsNullOrUndefined(get(t, me, gamelib::members::CustomerScreen::coverPiece))
                && p_direction != 0) {
                // The cover is a child of the clip, so it travels with the slide and its x is
                // relative to the clip. For direction 1 its right edge meets OFFSCREEN_LEFT, which
                // is why its own width of 200 is taken off; for -1 its left edge starts at
                // OFFSCREEN_RIGHT.
                const Atom cover = construct(t, "vexa.display.MovieClip");
                const Atom pen = get(t, cover, "graphics");
                call(t, pen, "beginFill", { number(t, 0x000000), number(t, 1) });
                call(t, pen, "drawRect", { number(t, 0), number(t, 0), number(t, 200), number(t, 320) });
                call(t, pen, "endFill");
                if (p_direction == 1)
                    gallery::setNumber(t, cover, "x",
                        gallery::numberAt(t, gameObj, gamelib::members::GameModule::OFFSCREEN_LEFT) - 200);
                else if (p_direction == -1)
                    gallery::setNumber(t, cover, "x",
                        gallery::numberAt(t, gameObj, gamelib::members::GameModule::OFFSCREEN_RIGHT));
                call(t, clip, "addChild", { cover });
                set(t, me, gamelib::members::CustomerScreen::coverPiece, cover);
            }
            // One bubble at most: the sticker sort while gift boxes wait,
            // else the coupon once per save record.
            if (p_skipTraining)
                return;
            const Atom user = gallery::userData(t, self);
            const std::string bubble = StringUtf8Copy(
                t->core()->atomToString(get(t, me, gamelib::members::CustomerScreen::whichContextTraining)))
                                           .c_str();
            // A stickergivegift bubble that is already up is left alone, because showing another
            // lesson would reuse and replace it.
            if (gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::anyGiftBoxes))
                && !gallery::ask(
                    t, user, gamelib::members::UserData::hasTrained, { textAtom(t, "stickersort") })
                && bubble != "stickergivegift") {
                call(t, me, gamelib::members::CustomerScreen::showContextTraining,
                    { textAtom(t, "stickersort") });
                // Leaves the guarded block, so the coupon lesson can't take over the bubble just
                // shown.
                return;
            }
            const double last
                = gallery::numberOf(t, get(t, me, gamelib::members::CustomerScreen::lastClickedValue));
            // The coupon lesson needs something to act on: at least one coupon, a customer on show
            // (not -1), and one for whom isCloser is false. If one of these fails, the lesson
            // stays unmarked and may still come up the next time the screen is added.
            if (!gallery::ask(t, user, gamelib::members::UserData::hasTrained, { textAtom(t, "givecoupon") })
                && gallery::numberAt(t, user, gamelib::members::UserData::numCoupons) > 0 && last != -1
                && !gallery::ask(
                    t, gallery::registry(t, self), gamelib::members::any::isCloser, { number(t, last) })) {
                call(t, me, gamelib::members::CustomerScreen::showContextTraining,
                    { textAtom(t, "givecoupon") });
                call(t, user, gamelib::members::UserData::setTrained, { textAtom(t, "givecoupon") });
            }
        },
        [&](const ScriptException& e) {
            gallery::traceError(
                t, { textAtom(t, "Error adding subscreen to container: "), game::errorMessage(t, e) });
        });
}

// Only takes the clip off its container. The lists, listeners and fields stay, so addToContainer
// can show the same screen again; destroy is the step that ends it.
void CustomerScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::guarded(
        [&] {
            const Atom container = get(t, me, gamelib::members::CustomerScreen::container);
            const Atom clip = get(t, me, gamelib::members::CustomerScreen::clip);
            // removeChild raises an error for an object that isn't a child of the container, so
            // the parent is compared first. Calling this while the screen isn't shown therefore
            // does nothing.
            if (!atomIsNullOrUndefined(container) && !atomIsNullOrUndefined(clip)
                && get(t, clip, "parent") == container)
                call(t, container, "removeChild", { clip });
        },
        [&](const ScriptException& e) { gallery::traceError(t, { game::errorMessage(t, e) }); });
}

// Cleanup and listener removal look things up through the clip and the host, so the fields that
// lead there are cleared last. Clearing them earlier would leave the later steps without the
// objects they work on.
void CustomerScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The cover and the lists go.
    gallery_screen::dropCover(t, me);
    set(t, me, gamelib::members::CustomerScreen::kernFormat, kNullAtom);
    set(t, me, gamelib::members::CustomerScreen::customerArray, kNullAtom);
    // The figure, the thumbnails, the stickers and the ticket go.
    call(t, me, gamelib::members::CustomerScreen::clearCustomer);
    call(t, me, gamelib::members::CustomerScreen::removeCustomerThumbs);
    call(t, me, gamelib::members::CustomerScreen::cleanupStickers, { kTrueAtom });
    call(t, me, gamelib::members::CustomerScreen::cleanupOrderTicket);
    // The screen's listeners are removed.
    gallery_screen::listen(t, self, false);
    call(t, gallery::art(t, self, "stickers.gift_btn"), "removeEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::CustomerScreen::clickGiftBox) });
    // The helper and its api are reached through the host and not through the clip, so dropping
    // the clip doesn't end these two listeners. Left in place, a later resize would call
    // updateLayout on a screen that has no clip.
    const Atom helper = get(t, gallery::module(t, self), gamelib::members::any::apiHelper);
    call(t, helper, "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::CustomerScreen::updateLayout) });
    call(t, get(t, helper, gamelib::members::APIHelper::api), "removeEventListener",
        { textAtom(t, "earnedSticker"), method(t, me, gamelib::members::CustomerScreen::onEarnedSticker) });
    // The clip leaves the stage and the screen lets go of it.
    const Atom clip = get(t, me, gamelib::members::CustomerScreen::clip);
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    for (const char* name : { gamelib::members::CustomerScreen::container,
             gamelib::members::CustomerScreen::clip, gamelib::members::any::gameObj })
        set(t, me, name, kNullAtom);
}

// Builds the bubble once and reuses it for later lessons, changing only its frame. A key that
// can't be shown goes through failed, which logs it, puts up a message and resets the state, so
// whichContextTraining names a lesson only while its bubble is up.
void CustomerScreen_showContextTraining(ScriptObject* self, String* p_key, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom key = p_key ? p_key->toAtom() : kNullStringAtom;
    // A key the bubble's art lacks is told, and leaves no bubble. A
    // timeline without scene data goes to its first frame for a label it
    // lacks instead of raising, so the label reached is checked too.
    const auto failed = [&] {
        gallery::traceError(t, { textAtom(t, "Error - Context Training Doesn't Exist Yet: "), key });
        call(t,
            get(t, get(t, gallery::module(t, self), gamelib::members::any::apiHelper),
                gamelib::members::APIHelper::api),
            gamelib::members::any::showMessageBar,
            { game::join(t, { textAtom(t, "Training Doesn't Exist Yet: "), key })->toAtom(), kFalseAtom,
                number(t, -1) });
        // The bubble may be absent if building it raised an error, and it may have no parent, so
        // both are checked before the removal.
        const Atom bubble = get(t, me, gamelib::members::CustomerScreen::trainingClip);
        if (!atomIsNullOrUndefined(bubble) && get(t, bubble, "parent") == gallery::art(t, self))
            call(t, gallery::art(t, self), "removeChild", { bubble });
        set(t, me, gamelib::members::CustomerScreen::trainingClip, kNullAtom);
        set(t, me, gamelib::members::CustomerScreen::whichContextTraining, textAtom(t, "none"));
    };
    // Becomes true only at the last guarded step, after the label reached has matched the key. An
    // error on the way, a missing label and a null key all leave it false and lead to the same
    // failed call, which is why the error handler itself is empty.
    bool shown = false;
    game::guarded(
        [&] {
            if (atomIsNullOrUndefined(get(t, me, gamelib::members::CustomerScreen::trainingClip))) {
                const Atom bubble = construct(t, "trainingMC");
                call(t, gallery::art(t, self), "addChild", { bubble });
                gallery::mouseOff(t, bubble);
                set(t, me, gamelib::members::CustomerScreen::trainingClip, bubble);
            }
            set(t, me, gamelib::members::CustomerScreen::whichContextTraining, key);
            const Atom bubble = get(t, me, gamelib::members::CustomerScreen::trainingClip);
            call(t, bubble, "gotoAndStop", { key });
            const Atom label = get(t, bubble, "currentLabel");
            shown = !atomIsNullOrUndefined(label) && p_key && t->core()->atomToString(label)->equals(p_key);
        },
        [&](const ScriptException&) {});
    if (!shown)
        failed();
    // The lesson's bubble points at what it teaches.
    const Atom bubble = get(t, me, gamelib::members::CustomerScreen::trainingClip);
    // After failed the field is null, and this is where that path ends.
    if (atomIsNullOrUndefined(bubble))
        return;
    for (const gallery_screen::Pointer& pointer : gallery_screen::kPointers) {
        // The pointers are looked up by name on the frame just reached, and a lesson without one
        // of them gets null and skips it. Positions are read at this moment: with the stickers at
        // 240, align_tapgift goes to 280.
        const Atom align = call(t, bubble, "getChildByName", { textAtom(t, pointer.name) });
        if (!atomIsNullOrUndefined(align))
            gallery::setNumber(t, align, "x",
                gallery::numberAt(t, gallery::art(t, self, pointer.from), "x") + pointer.offset);
    }
}

// May be called with no bubble up; the lesson name is reset to none in either case. The field is
// cleared with the removal, so a second call doesn't try to remove the bubble again and the next
// lesson builds a new one.
void CustomerScreen_removeContextTraining(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom bubble = get(t, me, gamelib::members::CustomerScreen::trainingClip);
    if (!atomIsNullOrUndefined(bubble)) {
        call(t, gallery::art(t, self), "removeChild", { bubble });
        set(t, me, gamelib::members::CustomerScreen::trainingClip, kNullAtom);
    }
    set(t, me, gamelib::members::CustomerScreen::whichContextTraining, textAtom(t, "none"));
}

} // namespace tvmplus
