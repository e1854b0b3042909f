// game/customers/gallery/CustomerDetails.cpp: the gallery's details side: the
// customer's name, first visit, orders served, favourite holiday, seal and
// stars and credit line, the full-body figure in the outfit chosen, and the
// three outfit buttons that choose it; the order ticket, the sticker row and
// the coupon button follow the customer.
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/customers/gallery/GalleryParts.h"
#include "gen/game/CustomerScreen.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace gallery_details {

// The designers credited on their customers.
struct Credit {
    std::string_view customer;
    std::string_view name;
};
constexpr Credit kCredits[] = {
    { "Hope", "Brenwyle" },
    { "Yui", "Oswirra V" },
    { "Steven", "Zubi" },
    { "Elle", "Quenlie" },
    { "Amy", "Wrenmoria" },
};

// The bubbles a customer's details take down.
constexpr std::string_view kDetailBubbles[]
    = { "customeroutfit", "visittoday", "visittomorrow", "givecoupon" };

// The part holders of the figure emptied before its hair, in this order.
constexpr const char* kFigureParts[] = { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe",
    "fronthand", "backhand", "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" };

// Outfit codes: 1 regular, 2 alternate, 3 and 4 the same even in the
// customer's holiday month.
enum Button { kRegular = 1, kAlternate = 2, kHoliday = 3 };

std::string textOf(Toplevel* t, Atom value)
{
    return atomIsNullOrUndefined(value) ? std::string("null")
                                        : StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

std::string_view creditOf(std::string_view customer)
{
    for (const Credit& credit : kCredits)
        if (credit.customer == customer)
            return credit.name;
    return {};
}

void kern(Toplevel* t, Atom me, Atom text)
{
    call(t, text, "setTextFormat", { get(t, me, gamelib::members::CustomerScreen::kernFormat) });
}

// The button clickable (and so pressable) or not.
void clickable(Toplevel* t, Atom button, bool on)
{
    game::set(t, button, "mouseEnabled", gallery::boolAtom(on));
}

// Stops every clip among the figure's children, four levels deep.
void stopAll(Toplevel* t, Atom clip, int depth)
{
    if (depth == 0)
        return;
    const double n = gallery::numberAt(t, clip, "numChildren");
    for (double i = 0; i < n; ++i) {
        const Atom kid = call(t, clip, "getChildAt", { number(t, i) });
        if (dynamic_cast<MovieClipObject*>(game::objectOf(kid))) {
            call(t, kid, "stop");
            stopAll(t, kid, depth - 1);
        }
    }
}

} // namespace gallery_details

void CustomerScreen_showCustomerDetails(ScriptObject* self, double p_index, bool p_checkTraining, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = gallery::art(t, self);
    const Atom user = gallery::userData(t, self);
    const Atom customers = gallery::registry(t, self);
    const Atom index = number(t, p_index);
    // Opening a customer ends the lessons about the details.
    const std::string bubble
        = gallery_details::textOf(t, get(t, me, gamelib::members::CustomerScreen::whichContextTraining));
    for (std::string_view key : gallery_details::kDetailBubbles)
        if (bubble == key)
            call(t, me, gamelib::members::CustomerScreen::removeContextTraining);
    // The chosen customer, with no sticker open.
    gallery::setField(t, self, gamelib::members::CustomerScreen::currentCustomer, p_index);
    set(t, me, gamelib::members::CustomerScreen::isOverSticker, kFalseAtom);
    gallery::setField(t, self, gamelib::members::CustomerScreen::showingWhichStickerDetails, -1);
    const Atom name = gallery::child(t, clip, "title.name_txt");
    const Atom info = get(t, clip, "info");
    const Atom holder = get(t, clip, gamelib::members::any::holder);
    if (p_index == -1) {
        // No customer yet.
        gallery::setText(t, name, "No Customers Yet!");
        gallery::setVisible(t, info, false);
        gallery::setVisible(t, get(t, clip, "coupon"), false);
        gallery::gotoFrame(t, get(t, holder, "seal"), 4);
        for (int i = 1; i <= 5; ++i)
            gallery::gotoFrame(t, get(t, holder, "star" + std::to_string(i)), 1);
        call(t, me, gamelib::members::CustomerScreen::updateStyleButtons, { number(t, -1) });
        call(t, me, gamelib::members::CustomerScreen::updateStickers, { number(t, -1) });
    } else {
        gallery::setVisible(t, info, true);
        set(t, name, "text",
            call(t, customers, gamelib::members::CustomerData::getCustomerName, { index, kTrueAtom }));
        // The first day, the meals and the holiday.
        const double first
            = gallery::askNumber(t, user, gamelib::members::UserData::getCustomerFirstDay, { index });
        set(t, get(t, info, "day_txt"), "text",
            first <= 0 ? textAtom(t, "--") : game::join(t, { number(t, first) })->toAtom());
        set(t, get(t, info, "meals_txt"), "text",
            game::join(t, { call(t, user, gamelib::members::UserData::getCustomerTotalOrders, { index }) })
                ->toAtom());
        // Closers and customers without a holiday order like them all.
        const double holiday = gallery::askNumber(
            t, customers, gamelib::members::CustomerData::getCustomerFavoriteHoliday, { index });
        const Atom icon = get(t, info, "holiday_icon");
        if (holiday != 13 && holiday != 0) {
            std::string title = gallery_details::textOf(t,
                call(t, get(t, gallery::module(t, self), gamelib::members::GameModule::gameData),
                    gamelib::members::GameData::getHolidayName, { number(t, holiday) }));
            for (char& ch : title)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            gallery::setText(t, get(t, info, "holiday_txt"), title);
            gallery::gotoFrame(t, icon, holiday);
            gallery::setVisible(t, icon, true);
        } else {
            gallery::setText(t, get(t, info, "holiday_txt"), "ALL OF THEM!");
            call(t, icon, "stop");
            gallery::setVisible(t, icon, false);
        }
        // The texts are kerned.
        gallery_details::kern(t, me, name);
        for (const char* text : { "day_txt", "meals_txt", "holiday_txt" })
            gallery_details::kern(t, me, get(t, info, text));
        // The rating; a star's frame shows the seal it was earned under.
        const double seal
            = gallery::askNumber(t, user, gamelib::members::UserData::getCustomerSeal, { index });
        const double stars
            = gallery::askNumber(t, user, gamelib::members::UserData::getCustomerStars, { index });
        gallery::gotoFrame(t, get(t, holder, "seal"), seal > 0 ? seal : 4);
        for (int i = 1; i <= 5; ++i)
            gallery::gotoFrame(t, get(t, holder, "star" + std::to_string(i)),
                stars < i       ? 1
                    : seal == 0 ? 2
                    : seal == 1 ? 3
                                : 4);
        call(t, me, gamelib::members::CustomerScreen::buildCustomer, { kFalseAtom });
        // The coupon button, when the customer has one.
        gallery::showCouponButton(t, self, p_index);
        // The details block by kind: regular, closer, the food critic.
        const bool closer = gallery::ask(t, customers, gamelib::members::any::isCloser, { index });
        gallery::gotoFrame(t, info, !closer ? 1 : p_index == 1 ? 3 : 2);
        // The credit line, shrunk to fit.
        const std::string credit(gallery_details::creditOf(gallery_details::textOf(
            t, call(t, customers, gamelib::members::CustomerData::getCustomerName, { index, kFalseAtom }))));
        const Atom created = get(t, info, "created");
        const Atom creditText = get(t, created, "name_txt");
        const Atom strings = game::definition(t, "quillane.api.utils.StringUtility");
        call(t, strings, gamelib::members::StringUtility::resetTextSize, { creditText, number(t, 11) });
        gallery::setNumber(t, creditText, "y", 12);
        gallery::setText(t, creditText, credit);
        call(t, strings, gamelib::members::StringUtility::resizeTextToFit,
            { creditText, textAtom(t, credit), number(t, 5), textAtom(t, "center") });
        if (credit.empty()) {
            gallery::setVisible(t, created, false);
        } else {
            gallery::setVisible(t, created, true);
            gallery::setNumber(t, created, "y", closer ? 57 : 37);
        }
        call(t, me, gamelib::members::CustomerScreen::updateStyleButtons, { index });
        call(t, me, gamelib::members::CustomerScreen::updateStickers, { index });
        call(t, me, gamelib::members::CustomerScreen::createOrderTicket, { index });
    }
    // The coupon lesson, when asked for.
    if (p_checkTraining)
        gallery::checkCouponTraining(t, self, p_index);
}

void CustomerScreen_updateStyleButtons(ScriptObject* self, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom styles = gallery::art(t, self, "styles");
    const Atom regular = get(t, styles, "styleA_btn");
    const Atom alternate = get(t, styles, "styleB_btn");
    const Atom holidayButton = get(t, styles, "styleH_btn");
    // With no customer chosen every style button is off.
    if (p_index == -1) {
        gallery::gotoFrame(t, regular, 2);
        for (const Atom button : { alternate, holidayButton }) {
            gallery_details::clickable(t, button, false);
            gallery::gotoFrame(t, button, 3);
        }
        gallery::setVisible(t, styles, false);
        return;
    }
    // The outfit worn and whether its holiday is in season.
    gallery::setVisible(t, styles, true);
    const Atom user = gallery::userData(t, self);
    const Atom index = number(t, p_index);
    const double w = gallery::askNumber(t, user, gamelib::members::UserData::getWearingOutfit, { index });
    const double hm = gallery::askNumber(t, user, gamelib::members::UserData::getHolidayMonth);
    const double ho = gallery::askNumber(t, gallery::registry(t, self),
        gamelib::members::CustomerData::getCustomerHolidayOutfitMonth, { index });
    const bool offSeason = hm == 0 || ho != hm;
    // The alternate outfit, once it is earned.
    if (gallery::ask(t, user, gamelib::members::UserData::hasAlternateOutfit, { index })) {
        gallery_details::clickable(t, alternate, true);
        gallery::gotoFrame(t, alternate, w == 4 || (w == 2 && offSeason) ? 2 : 1);
    } else {
        gallery_details::clickable(t, alternate, false);
        gallery::gotoFrame(t, alternate, 3);
    }
    gallery::gotoFrame(t, regular, w == 3 || (w == 1 && offSeason) ? 2 : 1);
    // The holiday outfit once the rank reaches its month.
    if (ho > 0
        && gallery::askNumber(t, user, gamelib::members::UserData::getRank) >= gallery::askNumber(
               t, user, gamelib::members::UserData::getMinRankForMonth, { number(t, ho) })) {
        gallery_details::clickable(t, holidayButton, true);
        gallery::gotoFrame(t, holidayButton, (w == 1 || w == 2) && hm == ho ? 2 : 1);
        gallery::setVisible(t, holidayButton, true);
    } else {
        gallery_details::clickable(t, holidayButton, false);
        gallery::gotoFrame(t, holidayButton, 3);
        gallery::setVisible(t, holidayButton, false);
    }
}

void CustomerScreen_clickStyleButton(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::guarded(
        [&] {
            const Atom user = gallery::userData(t, self);
            const Atom current = get(t, me, gamelib::members::CustomerScreen::currentCustomer);
            // The outfit worn before the press.
            const double old
                = gallery::askNumber(t, user, gamelib::members::UserData::getWearingOutfit, { current });
            gallery::playSound(t, self, "buttonclick.wav");
            // Which style button was pressed.
            const Atom pressed = get(t, p_e ? p_e->toAtom() : kNullAtom, "currentTarget");
            const Atom styles = gallery::art(t, self, "styles");
            const gallery_details::Button button = pressed == get(t, styles, "styleB_btn")
                ? gallery_details::kAlternate
                : pressed == get(t, styles, "styleH_btn") ? gallery_details::kHoliday
                                                          : gallery_details::kRegular;
            const bool forceHoliday = button == gallery_details::kHoliday;
            // A press on a style ends the outfit lesson, unless it is the holiday's.
            if (gallery_details::textOf(t, get(t, me, gamelib::members::CustomerScreen::whichContextTraining))
                    == "customeroutfit"
                && button != gallery_details::kHoliday)
                call(t, me, gamelib::members::CustomerScreen::removeContextTraining);
            // In season the regular and alternate buttons set the holiday
            // outfit aside; the holiday button takes it back.
            const double hm = gallery::askNumber(t, user, gamelib::members::UserData::getHolidayMonth);
            const double ho = gallery::askNumber(t, gallery::registry(t, self),
                gamelib::members::CustomerData::getCustomerHolidayOutfitMonth, { current });
            const bool inSeason = hm > 0 && hm == ho;
            double code = 0;
            if (button == gallery_details::kRegular)
                code = inSeason ? 3 : 1;
            else if (button == gallery_details::kAlternate)
                code = inSeason ? 4 : 2;
            else if (old == 3)
                code = 1;
            else if (old == 4)
                code = 2;
            if (code != 0)
                call(t, user, gamelib::members::UserData::setWearingOutfit, { current, number(t, code) });
            // The figure dresses anew, with a photo's click.
            call(t, me, gamelib::members::CustomerScreen::buildCustomer, { gallery::boolAtom(forceHoliday) });
            call(t, me, gamelib::members::CustomerScreen::updateStyleButtons, { current });
            gallery::playSound(t, self, "takephoto.wav");
            // The name follows the outfit.
            const Atom name = gallery::art(t, self, "title.name_txt");
            set(t, name, "text",
                call(t, gallery::registry(t, self), gamelib::members::CustomerData::getCustomerName,
                    { current, kTrueAtom }));
            gallery_details::kern(t, me, name);
            // Customers in the shop dress anew.
            if (gallery::askNumber(t, user, gamelib::members::UserData::getWearingOutfit, { current })
                != old) {
                const Atom event = construct(t, "verodIred.events.ValueEvent",
                    { textAtom(t, "eventOutfit"), kTrueAtom, kTrueAtom, current });
                call(t,
                    get(t, get(t, gallery::module(t, self), gamelib::members::any::apiHelper),
                        gamelib::members::APIHelper::api),
                    "dispatchEvent", { event });
            }
        },
        [&](const ScriptException& e) {
            gallery::traceError(
                t, { textAtom(t, "Error broadcasting an outfit change: "), game::errorMessage(t, e) });
        });
}

void CustomerScreen_buildCustomer(ScriptObject* self, bool p_forceHoliday, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::guarded([&] {
        // The old figure goes.
        const Atom current = get(t, me, gamelib::members::CustomerScreen::currentCustomer);
        gallery::trace(t,
            { textAtom(t, "BUILD CUSTOMER: "), current, textAtom(t, ", Force Holiday: "),
                gallery::boolAtom(p_forceHoliday) });
        call(t, me, gamelib::members::CustomerScreen::clearCustomer);
        // The new figure, built in its outfit.
        const Atom figure = construct(t, "customerMC");
        set(t, me, gamelib::members::CustomerScreen::customerClip, figure);
        const Atom customers = gallery::registry(t, self);
        call(t, customers, gamelib::members::CustomerScreen::buildCustomer,
            { call(t, customers, gamelib::members::any::getCustomerClipName, { current }), figure,
                gallery::boolAtom(p_forceHoliday), kFalseAtom, kNullAtom });
        // The figure stands still.
        call(t, figure, "gotoAndStop", { textAtom(t, "portrait") });
        game::guarded([&] { gallery_details::stopAll(t, figure, 4); });
        // Centred on x = -6.
        const Atom b = call(t, figure, "getBounds", { figure });
        gallery::setNumber(t, figure, "scaleX", 0.597);
        gallery::setNumber(t, figure, "scaleY", 0.597);
        gallery::setNumber(t, figure, "y", -93);
        gallery::setNumber(t, figure, "x",
            -6 - (gallery::numberAt(t, b, "x") * 0.597 + gallery::numberAt(t, b, "width") * 0.597 * 0.5));
        call(t, gallery::art(t, self, "holder"), "addChild", { figure });
        // Off the device's own renderer the figure caches at twice its size.
        if (!gallery::truthOf(get(t, gallery::module(t, self), gamelib::members::GameModule::isIOS))) {
            const Atom matrix = construct(t, "vexa.geom.Matrix");
            call(t, matrix, "scale", { number(t, 2), number(t, 2) });
            set(t, figure, "cacheAsBitmapMatrix", matrix);
            set(t, figure, "cacheAsBitmap", kTrueAtom);
        }
    });
}

void CustomerScreen_clearCustomer(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom figure = get(t, me, gamelib::members::CustomerScreen::customerClip);
    if (atomIsNullOrUndefined(figure))
        return;
    call(t, figure, "stop");
    // The first part that fails ends the list.
    game::guarded(
        [&] {
            for (const char* part : gallery_details::kFigureParts)
                call(t, get(t, figure, part), "removeChildAt", { intToAtom(0) });
        },
        [&](const ScriptException&) {
            gallery::traceError(t, { textAtom(t, "Error removing parts of customer") });
        });
    // A customer without hair has none to remove.
    for (const char* part : { "hair", "back_hair" })
        game::guarded([&] { call(t, get(t, figure, part), "removeChildAt", { intToAtom(0) }); });
    // The figure leaves the stage.
    const Atom parent = get(t, figure, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { figure });
    set(t, me, gamelib::members::CustomerScreen::customerClip, kNullAtom);
}

} // namespace tvmplus
