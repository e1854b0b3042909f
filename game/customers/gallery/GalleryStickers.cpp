// game/customers/gallery/GalleryStickers.cpp: what the player can act on
// under a customer's details: the three stickers with their badge panel, the
// gift box that waits when all three are earned before the second outfit,
// and the coupon that books one customer's visit. The coupon and the gift
// box hand over to their scenes and come back through the callbacks here.
#include "game/core/ScriptGuards.h"
#include "game/customers/gallery/GalleryParts.h"
#include "gen/game/CustomerScreen.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace gallery_stickers {

// The lessons an opened gift box has taught, in the order they are marked.
constexpr const char* kGiftLessons[]
    = { "stickergivegift", "stickersort", "stickeropencustomers", "stickeropenmenu" };

// A null or undefined value becomes an empty string, so callers can compare the result with a
// fixed name and get no match. Anything else goes through the core's string conversion.
std::string textOf(Toplevel* t, Atom value)
{
    // The UTF-8 copy is a temporary that lasts until the end of this statement, so its characters
    // are taken into a std::string before it goes.
    return atomIsNullOrUndefined(value) ? std::string()
                                        : StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

Atom badges(Toplevel* t, ScriptObject* self)
{
    return get(t, gallery::module(t, self), gamelib::members::GameModule::challengeManager);
}

// Two steps from the module: its helper object first, then the api held there. Both are read
// afresh at each call, so no reference is kept between scenes.
Atom api(Toplevel* t, ScriptObject* self)
{
    return get(t, get(t, gallery::module(t, self), gamelib::members::any::apiHelper),
        gamelib::members::APIHelper::api);
}

// Turns a sticker's tag into the badge index that hasBadge and the challenge manager's title,
// description, tally and lock calls take.
double badgeOf(Toplevel* t, ScriptObject* self, Atom tag)
{
    return gallery::askNumber(
        t, badges(t, self), gamelib::members::ChallengeManager::getChallengeIndexForSticker, { tag });
}

// A lesson counts as taught when the record answers exactly true; a truthy number or text reads as
// not taught, because the test compares with the true atom.
bool hasTrained(Toplevel* t, ScriptObject* self, const char* key)
{
    return gallery::ask(
        t, gallery::userData(t, self), gamelib::members::UserData::hasTrained, { textAtom(t, key) });
}

void setTrained(Toplevel* t, ScriptObject* self, const char* key)
{
    call(t, gallery::userData(t, self), gamelib::members::UserData::setTrained, { textAtom(t, key) });
}

void colour(Toplevel* t, Atom field, double rgb)
{
    gallery::setNumber(t, field, "textColor", rgb);
}

// The gift box put away: still at its first frame and out of reach.
void closeGiftBox(Toplevel* t, ScriptObject* self)
{
    const Atom gift = gallery::art(t, self, "stickers.gift_btn");
    // Stops the animation that updateStickers starts with gotoAndPlay. Hiding a clip does not stop
    // its timeline, and frames count from 1.
    call(t, gift, "gotoAndStop", { number(t, 1) });
    gallery::mouseOff(t, gift);
    set(t, gift, "tabEnabled", kFalseAtom);
    gallery::setVisible(t, gift, false);
}

// Changes visibility alone: the clips stay in the row, in the list and with their listeners. A
// null list, as cleanupStickers leaves when it destroys everything, counts as empty.
void showStickers(Toplevel* t, Atom me, bool visible)
{
    const Atom list = get(t, me, gamelib::members::CustomerScreen::stickers);
    for (double i = 0, n = atomIsNullOrUndefined(list) ? 0 : gallery::numberAt(t, list, "length"); i < n; ++i)
        gallery::setVisible(t, get(t, list, std::to_string(int(i))), visible);
}

// Badge k as the album numbers it: k + 1 in three digits.
std::string badgeNumber(double k)
{
    // Badge 8 gives n = 9 and "009", badge 9 gives "010", and badge 99 gives "100". Numbers above
    // 999 are not cut.
    const int n = int(k + 1);
    return (n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n);
}

} // namespace gallery_stickers

namespace gallery {

// Picks one state from the coupon's holder and the number owned. For customer 5: holder 5 shows
// the check mark, even with none owned; holder 3 with 2 owned shows the other face; holder -1 with
// 2 owned is clickable; holder 3 with none owned hides the button.
void showCouponButton(Toplevel* t, ScriptObject* self, double customer)
{
    const Atom coupon = art(t, self, "coupon");
    const Atom user = userData(t, self);
    const double holder = numberAt(t, user, gamelib::members::UserData::couponCustomer);
    const double owned = numberAt(t, user, gamelib::members::UserData::numCoupons);
    // shown, clickable, check mark, other: the first case that holds.
    bool shown = false, clickable = false, check = false, other = false;
    // This branch is empty on purpose: all four flags stay false, and being first it wins even
    // when the closer is the coupon's holder.
    if (ask(t, registry(t, self), gamelib::members::any::isCloser, { game::number(t, customer) })) {
    } else if (holder == customer) {
        shown = check = true;
    } else if (holder > -1 && owned > 0) {
        shown = other = true;
    } else if (owned > 0) {
        shown = clickable = true;
    }
    setVisible(t, coupon, shown);
    // Of the shown states, just the free coupon takes clicks. Setting this on each call also
    // undoes the mouseOff that clickCoupon applies to the same clip.
    game::set(t, coupon, "mouseEnabled", boolAtom(clickable));
    game::set(t, coupon, "mouseChildren", kFalseAtom);
    // A hidden coupon keeps whatever faces it had. That does not matter later, since each call
    // that shows it sets both faces again.
    if (!shown)
        return;
    setVisible(t, game::get(t, coupon, "checkmark"), check);
    setVisible(t, game::get(t, coupon, "other"), other);
}

// The tests run left to right and stop at the first that holds, so the registry is not asked about
// customer -1. The lesson key is the one clickCoupon marks too, so a player who has already given
// a coupon gets no bubble.
void checkCouponTraining(Toplevel* t, ScriptObject* self, double customer)
{
    if (customer == -1 || gallery_stickers::hasTrained(t, self, "givecoupon")
        || numberAt(t, userData(t, self), gamelib::members::UserData::numCoupons) <= 0
        || ask(t, registry(t, self), gamelib::members::any::isCloser, { game::number(t, customer) }))
        return;
    game::call(t, self->toAtom(), gamelib::members::CustomerScreen::showContextTraining,
        { game::textAtom(t, "givecoupon") });
    gallery_stickers::setTrained(t, self, "givecoupon");
}

} // namespace gallery

// Rebuilds the sticker row from nothing. The index is tested only against -1; the customer whose
// stickers are drawn comes from the currentCustomer field, so that field must be set before this
// is called.
void CustomerScreen_updateStickers(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    using namespace gallery_stickers;
    // The old stickers go.
    gallery::setNumber(t, gallery::art(t, self, "stickerinfo"), "alpha", 0);
    // False empties the list but keeps the list object, which the loop below pushes the new clips
    // onto. True would leave the field null.
    call(t, me, gamelib::members::CustomerScreen::cleanupStickers, { kFalseAtom });
    // The same name reaches two things: under the gallery's art it is the clip that holds the row,
    // and on the screen object it is the list of sticker clips.
    const Atom row = gallery::art(t, self, gamelib::members::CustomerScreen::stickers);
    // With no customer chosen the message and the gift box close.
    if (p_index == -1) {
        gallery::setVisible(t, get(t, row, "message"), false);
        closeGiftBox(t, self);
        return;
    }
    // The customer's stickers, one clip each.
    const Atom user = gallery::userData(t, self);
    const Atom current = get(t, me, gamelib::members::CustomerScreen::currentCustomer);
    // The order of these tags matters beyond this method: clickSticker finds a clip's position in
    // the list and uses it to index a fresh copy of the same tags.
    const Atom tags = call(
        t, gallery::registry(t, self), gamelib::members::CustomerData::getCustomerStickers, { current });
    const Atom clips = get(t, me, gamelib::members::CustomerScreen::stickers);
    const Atom utility = game::definition(t, "quillane.api.utils.ClipUtility");
    for (double i = 0, n = gallery::numberAt(t, tags, "length"); i < n; ++i) {
        const Atom tag = get(t, tags, std::to_string(int(i)));
        // The clip's class name is the prefix joined to the tag, so a tag "abc" asks for
        // "stix_abc".
        const Atom sticker = call(t, utility, gamelib::members::ClipUtility::getNewMovieClip,
            { game::join(t, { textAtom(t, "stix_"), tag })->toAtom(), kTrueAtom, kFalseAtom });
        gallery::setNumber(t, sticker, "scaleX", 0.8);
        gallery::setNumber(t, sticker, "scaleY", 0.8);
        // Stickers run left to right at even steps: with a start of 10 and a spacing of 50 they
        // stand at 10, 60 and 110.
        gallery::setNumber(t, sticker, "x",
            gallery::field(t, self, gamelib::members::CustomerScreen::stickerStartX)
                + i * gallery::field(t, self, gamelib::members::CustomerScreen::stickerSpacing));
        gallery::setNumber(
            t, sticker, "y", gallery::field(t, self, gamelib::members::CustomerScreen::stickerStartY));
        gallery::setVisible(t, get(t, sticker, "lines"), false);
        call(t, row, "addChild", { sticker });
        // The list is how cleanupStickers later finds the clip to take it off the row and drop its
        // listener, so each clip added to the row must also be pushed here, in tag order.
        call(t, clips, "push", { sticker });
        call(t, sticker, "addEventListener",
            { textAtom(t, "mouseDown"), method(t, me, gamelib::members::CustomerScreen::clickSticker) });
        const bool earned = gallery::ask(
            t, user, gamelib::members::UserData::hasBadge, { number(t, badgeOf(t, self, tag)) });
        // On the sticker clip frame 1 is the earned look and frame 2 the unearned one. The detail
        // panel in clickSticker numbers them the other way round.
        gallery::gotoFrame(t, sticker, earned ? 1 : 2);
    }
    // The gift box stands in for the stickers until it is opened.
    const bool second = gallery::ask(t, user, gamelib::members::UserData::hasAlternateOutfit, { current });
    gallery::setVisible(t, get(t, row, "message"), !second);
    // The box needs both conditions: no second outfit yet and every tag in the list earned. Once
    // the outfit is owned the stickers stay on show, however many are earned.
    if (!second && gallery::ask(t, user, gamelib::members::UserData::hasAllStickers, { tags })) {
        const Atom gift = get(t, row, "gift_btn");
        call(t, gift, "gotoAndPlay", { number(t, 1) });
        gallery::setVisible(t, get(t, gift, "rolloverMC"), false);
        gallery::setVisible(t, gift, true);
        set(t, gift, "mouseEnabled", kTrueAtom);
        set(t, gift, "mouseChildren", kFalseAtom);
        set(t, gift, "tabEnabled", kFalseAtom);
        // The sticker clips are built but hidden, so finishedGivingOutfit can bring them back
        // without building the row again.
        showStickers(t, me, false);
        // The lesson is not marked as taught here. clickGiftBox does that, so the bubble comes
        // back on each update until the box has been opened.
        if (!hasTrained(t, self, "stickergivegift"))
            call(t, me, gamelib::members::CustomerScreen::showContextTraining,
                { textAtom(t, "stickergivegift") });
    } else {
        closeGiftBox(t, self);
        // Only a bubble that belongs to the gift box is taken down when the box closes; another
        // one, such as the coupon's, is left standing.
        const std::string bubble
            = textOf(t, get(t, me, gamelib::members::CustomerScreen::whichContextTraining));
        if (bubble == "stickergivegift" || bubble == "stickersort")
            call(t, me, gamelib::members::CustomerScreen::removeContextTraining);
    }
}

// Detaches every sticker clip and empties the list. With p_destroyAll the field is also set to
// null; updateStickers does not make a new list, so a caller that means to refill the row passes
// false.
void CustomerScreen_cleanupStickers(ScriptObject* self, bool p_destroyAll, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom list = get(t, me, gamelib::members::CustomerScreen::stickers);
    if (!atomIsNullOrUndefined(list)) {
        // Runs from the last entry to the first so that the pop at the end of each turn removes
        // the entry just handled. With three stickers the index goes 2, 1, 0.
        for (double i = gallery::numberAt(t, list, "length") - 1; i >= 0; --i) {
            const Atom sticker = get(t, list, std::to_string(int(i)));
            if (!atomIsNullOrUndefined(sticker)) {
                const Atom parent = get(t, sticker, "parent");
                // removeChild raises an error for a clip that is not a child, so a sticker already
                // off the display list skips that step and still loses its listener.
                if (!atomIsNullOrUndefined(parent))
                    call(t, parent, "removeChild", { sticker });
                call(t, sticker, "removeEventListener",
                    { textAtom(t, "mouseDown"),
                        method(t, me, gamelib::members::CustomerScreen::clickSticker) });
            }
            // Popped even when the entry was null, which keeps the list's length in step with the
            // index.
            call(t, list, "pop");
        }
    }
    if (p_destroyAll)
        set(t, me, gamelib::members::CustomerScreen::stickers, kNullAtom);
}

// Opens the detail panel for the pressed sticker, or closes it when that sticker's panel is
// already open. The panel's state lives in two fields, isOverSticker and
// showingWhichStickerDetails, which are changed together.
void CustomerScreen_clickSticker(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    using namespace gallery_stickers;
    // Which sticker was pressed.
    const Atom pressed = p_e ? get(t, p_e->toAtom(), "currentTarget") : kNullAtom;
    const Atom list = get(t, me, gamelib::members::CustomerScreen::stickers);
    double c = -1;
    // Stops at the first match and looks at no more than three entries, because the pointer
    // positions further down have three values. Clips are matched by identity, and c stays -1 when
    // none fits.
    for (double i = 0, n = gallery::numberAt(t, list, "length"); i < n && i < 3 && c == -1; ++i)
        if (get(t, list, std::to_string(int(i))) == pressed)
            c = i;
    // The open sticker again closes its panel.
    if (gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::isOverSticker))
        && c == gallery::field(t, self, gamelib::members::CustomerScreen::showingWhichStickerDetails)) {
        set(t, me, gamelib::members::CustomerScreen::isOverSticker, kFalseAtom);
        // -1 stands for no sticker. The return that follows comes before the click sound, so
        // closing the panel is silent.
        gallery::setField(t, self, gamelib::members::CustomerScreen::showingWhichStickerDetails, -1);
        return;
    }
    if (c == -1)
        return;
    gallery::playSound(t, self, "buttonclick.wav");
    // The sticker's badge and its tally.
    const Atom tags = call(t, gallery::registry(t, self), gamelib::members::CustomerData::getCustomerStickers,
        { get(t, me, gamelib::members::CustomerScreen::currentCustomer) });
    // The clip's position in the row is the position of its tag, so c picks the tag directly.
    const double k = badgeOf(t, self, get(t, tags, std::to_string(int(c))));
    const Atom badge = number(t, k);
    const Atom manager = badges(t, self);
    const std::string numberText = badgeNumber(k);
    const Atom info = gallery::art(t, self, "stickerinfo");
    const Atom panel = get(t, info, "panel");
    const Atom title = get(t, panel, "title_txt");
    const Atom description = get(t, panel, "description_txt");
    const Atom tally = get(t, panel, "tally_txt");
    set(t, title, "text",
        game::join(t,
            { textAtom(t, numberText + "  "),
                call(t, manager, gamelib::members::ChallengeManager::getChallengeTitle, { badge }) })
            ->toAtom());
    set(t, description, "text",
        call(t, manager, gamelib::members::ChallengeManager::getChallengeDescription, { badge }));
    // The normal text and colour are set on every press, before the lock test. That way nothing
    // from a hidden badge shown earlier remains when the next sticker is an ordinary one.
    colour(t, description, 0x4A4A4A);
    set(t, tally, "text",
        call(t, manager, gamelib::members::ChallengeManager::getBadgeTallyString, { badge }));
    // The new-sticker star is hidden.
    const Atom star = get(t, panel, "newstar");
    // Stopping a clip does not stop the clips inside it, so the star and its background are each
    // stopped.
    call(t, star, "stop");
    call(t, get(t, star, "bg"), "stop");
    gallery::setVisible(t, star, false);
    gallery::setVisible(t, get(t, panel, "hilite"), false);
    // An earned badge shows its check mark.
    const bool earned
        = gallery::ask(t, gallery::userData(t, self), gamelib::members::UserData::hasBadge, { badge });
    // Frame 2 is the earned look here, as on the pointer below, the reverse of the sticker clips
    // in the row.
    gallery::gotoFrame(t, get(t, panel, gamelib::members::HotshotEnemy::bg), earned ? 2 : 1);
    gallery::setNumber(t, panel, "x", earned ? 15 : 4);
    colour(t, title, earned ? 0xFF8417 : 0x1E6669);
    gallery::setVisible(t, get(t, panel, "checkmark"), earned);
    // The tally and the check mark exclude each other: progress is shown until the badge is
    // earned, then the mark takes over.
    gallery::setVisible(t, tally, !earned);
    gallery::gotoFrame(t, get(t, info, "pointer"), earned ? 2 : 1);
    // What the player cannot earn yet stays a secret.
    if (gallery::ask(t, manager, gamelib::members::ChallengeManager::shouldLockBadge, { badge })) {
        // Runs after the normal texts are in place so that it overwrites them. The number stays
        // readable: badge 4 shows as "005  (Hidden Achievement)".
        gallery::setText(t, title, numberText + "  (Hidden Achievement)");
        colour(t, title, 0x666666);
        gallery::setText(t, description, "You don't have everything available to earn this Sticker yet!");
        colour(t, description, 0x999999);
        gallery::setText(t, tally, "");
    }
    // The pointer under the pressed sticker.
    constexpr double kPointerX[] = { -58, 1, 60 };
    // c is 0, 1 or 2 here, thanks to the early return for -1 and the limit in the search loop, so
    // the index stays inside the table. The middle sticker puts the pointer at 1.
    gallery::setNumber(t, get(t, info, "pointer"), "x", kPointerX[int(c)]);
    set(t, me, gamelib::members::CustomerScreen::isOverSticker, kTrueAtom);
    gallery::setField(t, self, gamelib::members::CustomerScreen::showingWhichStickerDetails, c);
}

// Refreshes the gallery in dependency order: the customer list first, then the thumbnails drawn
// from it, then the details of the customer last clicked.
void CustomerScreen_onEarnedSticker(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    call(t, me, gamelib::members::CustomerScreen::getCustomers);
    // Under the sticker sort a new sticker can move customers to other places, so the grid goes
    // back to set 0. Under the other sorts the player's current set is kept.
    const bool byStickers
        = gallery_stickers::textOf(t, get(t, me, gamelib::members::CustomerScreen::customerSortMode))
        == "stickers";
    call(t, me, gamelib::members::CustomerScreen::populateCustomerThumbs,
        { byStickers ? number(t, 0) : get(t, me, gamelib::members::CustomerScreen::customerSet),
            number(t, 0) });
    call(t, me, gamelib::members::CustomerScreen::showCustomerDetails,
        { number(t, gallery::numberOf(t, get(t, me, gamelib::members::CustomerScreen::lastClickedValue))),
            kFalseAtom });
}

// Starts the delivery scene and takes the gallery off its container. finishedGivingCoupon, handed
// over as the callback, puts it back and does the recording and saving.
void CustomerScreen_clickCoupon(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The coupon is used up.
    gallery::playSound(t, self, "buttonclick.wav");
    const Atom coupon = gallery::art(t, self, "coupon");
    // Done before the scene starts, so a second click cannot start another delivery.
    gallery::mouseOff(t, coupon);
    gallery::setVisible(t, get(t, coupon, "checkmark"), true);
    // The gallery waits off its host while the scene plays.
    call(t, gallery::module(t, self), gamelib::members::GameModule::showDeliverCouponScreen,
        { get(t, me, gamelib::members::CustomerScreen::currentCustomer),
            method(t, me, gamelib::members::CustomerScreen::finishedGivingCoupon),
            get(t, me, gamelib::members::CustomerScreen::inMenu) });
    call(t, me, gamelib::members::CustomerScreen::removeContextTraining);
    // Marks the lesson even if its bubble was never shown, which keeps checkCouponTraining quiet
    // from now on.
    gallery_stickers::setTrained(t, self, "givecoupon");
    call(t, me, gamelib::members::CustomerScreen::removeFromContainer);
}

void CustomerScreen_finishedGivingCoupon(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Read once up front, because it decides both which bubble appears and whether the record is
    // saved at the end.
    const bool inMenu = gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::inMenu));
    game::guarded([&] {
        call(t, me, gamelib::members::CustomerScreen::addToContainer, { number(t, 1), kTrueAtom });
        // Shown after the gallery is back in its container. From the menu the bubble speaks of a
        // visit tomorrow, at the start of the day of one today.
        call(t, me, gamelib::members::CustomerScreen::showContextTraining,
            { textAtom(t, inMenu ? "visittomorrow" : "visittoday") });
        call(t, gallery_stickers::badges(t, self), gamelib::members::ChallengeManager::recordTagged,
            { textAtom(t, "coupon"), number(t, 1) });
        call(t, gallery_stickers::api(t, self), gamelib::members::any::broadcastEvent,
            { textAtom(t, "gaveCoupon") });
    });
    // From the pause menu the day's own save keeps the booking.
    if (!inMenu) {
        gallery::trace(t, { textAtom(t, "(Start of Day - Save Data after giving coupon.)") });
        call(t, gallery::userData(t, self), gamelib::members::UserData::saveData, { kTrueAtom });
    }
}

// Mirrors clickCoupon: input off, scene started with a callback, bubble removed, gallery taken
// away. finishedGivingOutfit is the way back.
void CustomerScreen_clickGiftBox(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The gift box opens onto the outfit scene.
    gallery::playSound(t, self, "buttonclick.wav");
    // updateStickers turns the box's mouse input on again if it still has to be offered.
    gallery::mouseOff(t, gallery::art(t, self, "stickers.gift_btn"));
    call(t, gallery::module(t, self), gamelib::members::GameModule::showUnlockOutfitScreen,
        { get(t, me, gamelib::members::CustomerScreen::currentCustomer),
            method(t, me, gamelib::members::CustomerScreen::finishedGivingOutfit) });
    // The gift lessons are done and the gallery steps aside.
    call(t, me, gamelib::members::CustomerScreen::removeContextTraining);
    // Marking all of them at once means a player who opens the box is past every gift lesson,
    // including the one updateStickers checks before showing its bubble.
    for (const char* lesson : gallery_stickers::kGiftLessons)
        gallery_stickers::setTrained(t, self, lesson);
    call(t, me, gamelib::members::CustomerScreen::removeFromContainer);
}

void CustomerScreen_finishedGivingOutfit(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    using namespace gallery_stickers;
    // The gallery comes back with the customer in the new outfit.
    game::guarded(
        [&] {
            // Read before the gallery is rebuilt, so the style buttons, the name and the event all
            // speak of the same customer.
            const Atom current = get(t, me, gamelib::members::CustomerScreen::currentCustomer);
            call(t, me, gamelib::members::CustomerScreen::addToContainer, { number(t, 1), kTrueAtom });
            call(t, me, gamelib::members::CustomerScreen::buildCustomer, { kFalseAtom });
            call(t, me, gamelib::members::CustomerScreen::updateStyleButtons, { current });
            const Atom name = gallery::art(t, self, "title.name_txt");
            set(t, name, "text",
                call(t, gallery::registry(t, self), gamelib::members::CustomerData::getCustomerName,
                    { current, kTrueAtom }));
            // Must follow the text assignment: setTextFormat formats the characters already in the
            // field, and newly assigned text falls back to the field's default format.
            call(t, name, "setTextFormat", { get(t, me, gamelib::members::CustomerScreen::kernFormat) });
            // Puts the row in the state updateStickers would give a customer with a second outfit:
            // box closed, message hidden, stickers visible. The existing clips are reused.
            closeGiftBox(t, self);
            gallery::setVisible(t, gallery::art(t, self, "stickers.message"), false);
            showStickers(t, me, true);
            call(t, me, gamelib::members::CustomerScreen::getCustomers);
            // Keeps the current set whatever the sort, unlike onEarnedSticker.
            call(t, me, gamelib::members::CustomerScreen::populateCustomerThumbs,
                { get(t, me, gamelib::members::CustomerScreen::customerSet), number(t, 0) });
            const Atom event = construct(t, "verodIred.events.ValueEvent",
                { textAtom(t, "eventOutfit"), kTrueAtom, kTrueAtom, current });
            // Dispatched last, so the gallery is already restored when listeners run.
            call(t, api(t, self), "dispatchEvent", { event });
        },
        [&](const ScriptException& e) {
            // The handler covers the whole block, so an error in one of the gallery steps above is
            // logged under this text as well, and the lesson and the save below still follow.
            gallery::traceError(
                t, { textAtom(t, "Error broadcasting an outfit change: "), game::errorMessage(t, e) });
        });
    // The outfit lesson, the first time.
    if (!hasTrained(t, self, "customeroutfit")) {
        call(t, me, gamelib::members::CustomerScreen::showContextTraining, { textAtom(t, "customeroutfit") });
        setTrained(t, self, "customeroutfit");
    }
    // Comes after the lesson is marked, so the saved record already includes it. When the gallery
    // was opened from the menu no save is made here.
    if (!gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::inMenu))) {
        gallery::trace(t, { textAtom(t, "(Start of Day - Save Data.)") });
        call(t, gallery::userData(t, self), gamelib::members::UserData::saveData, { kTrueAtom });
    }
}

} // namespace tvmplus
