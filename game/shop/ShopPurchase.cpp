// game/shop/ShopPurchase.cpp: buying the item at the row's middle. The
// purchase button opens a box with the item's title, theme, picture and
// price; yes buys it with the tips (the save data refuses when they fall
// short and saves the slot when it buys), no closes the box. The row does
// not scroll while the box is open. And the gender preview: clothing is
// drawn on the other body.
#include "game/core/GameLog.h"
#include "game/shop/ShopScreenParts.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <string>

namespace tvmplus {

using namespace game;

namespace shoppurchase {

using shopscreen::Screen;

Atom strings(Toplevel* t)
{
    return definition(t, "quillane.api.utils.StringUtility");
}

} // namespace shoppurchase

void ShopScreen_clickPurchase(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    // The SKU shown in the box is the one selected at the moment of the press.
    // clickConfirmPurchase does not get it from the box but reads selectedSKU again.
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::ShopScreen::canClick) != kTrueAtom)
        return;
    shopscreen::playClick(self);
    call(t, self->toAtom(), gamelib::members::ShopScreen::showConfirmScreen,
        { shop::orNull(shopscreen::Screen(self).selectedSKU()) });
}

void ShopScreen_showConfirmScreen(ScriptObject* self, String* p_sku, MethodEnv*)
{
    using namespace shoppurchase;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    shopscreen::Screen screen(self);
    // The box is a child of the shop's clip that is refilled and shown each time, not built anew.
    // Whatever an earlier item left in its title, theme icon and picture holder therefore has to
    // be reset or replaced by the branches below.
    const Atom confirm = get(t, shopscreen::clipOf(self), "confirm");
    const Atom title = get(t, confirm, "title_txt"), theme = get(t, confirm, gamelib::members::any::theme);
    const Atom sku = shop::orNull(p_sku);
    const std::string mode = shopscreen::modeOf(self);
    // The title as the details write it, from size 16 at y 65.
    const auto writeTitle = [&](Atom value) {
        // The field is put back to its starting size and position before the new text goes in,
        // since the resize made for the previous title would otherwise carry over. The fitting
        // comes last, once the text is set.
        call(t, strings(t), gamelib::members::StringUtility::resetTextSize,
            { title, number(t, 16), number(t, 65) });
        set(t, title, "text", value);
        call(t, strings(t), gamelib::members::StringUtility::resizeTextToFit,
            { title, value, number(t, 5), textAtom(t, "center") });
    };
    const auto writePrice = [&](Atom price) {
        set(t, get(t, confirm, "price_txt"), "text",
            call(
                t, strings(t), gamelib::members::StringUtility::convertCentsToDollars, { price, kTrueAtom }));
    };
    Atom picture = kNullAtom;
    // It stays true for the known modes. For another mode the stored picture and the holder are
    // left alone, while the box is still shown and scrolling still stops.
    bool filled = true;
    if (mode == "upgrades") {
        const Atom upgrade = call(t, shopscreen::moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getUpgradeFromTag, { sku });
        writeTitle(get(t, upgrade, "title"));
        writePrice(get(t, upgrade, gamelib::members::Upgrade::price));
        shop::show(t, theme, false);
        // The old picture is cleared while confirmThumb still refers to it. Once setConfirmThumb
        // has run at the end, the field names the new picture instead. The other branches keep the
        // same order.
        call(t, me, gamelib::members::ShopScreen::clearConfirmThumb);
        picture = shop::newClip(t, "shop_upgrade_thumb");
        shop::takesNoPointer(t, picture);
        // The upgrade's tag doubles as a frame label of the thumbnail clip, so each upgrade sold
        // needs a frame labelled with its tag.
        shop::gotoLabel(t, picture, sku);
        shop::setNumber(t, picture, "scaleX", 1.25);
        shop::setNumber(t, picture, "scaleY", 1.25);
    } else if (mode == "furniture" || mode == "posters" || mode == "wallpaper" || mode == "flooring") {
        const Atom gameData = shopscreen::moduleField(self, gamelib::members::GameModule::gameData);
        const Atom furni = call(t, gameData, gamelib::members::GameData::getFurniFromTag, { sku });
        // The four leading spaces keep the title clear of the theme icon. Furniture, posters,
        // wallpaper and flooring share this branch, and in it the icon is shown for every item.
        writeTitle(join(t, { textAtom(t, "    "), get(t, furni, "title") })->toAtom());
        writePrice(get(t, furni, gamelib::members::FurniData::price));
        shop::gotoLabel(t, theme, get(t, furni, gamelib::members::any::theme));
        shop::show(t, theme, true);
        call(t, me, gamelib::members::ShopScreen::clearConfirmThumb);
        picture = call(t, gameData, gamelib::members::GameData::generateFurniThumb,
            { sku, number(t, 40), number(t, 40), number(t, 74), number(t, 74) });
    } else if (mode == "clothing") {
        const Atom data = shopscreen::moduleField(self, gamelib::members::GameModule::clothingData);
        const Atom item = call(t, data, gamelib::members::ClothingData::getItemFromSKU, { sku });
        Atom text = join(t, { textAtom(t, "    "), get(t, item, "title") })->toAtom();
        writePrice(get(t, item, gamelib::members::any::price));
        // Only an item that tints has its theme frame looked up with the shop's clothing month;
        // for other items the month is passed as 0.
        const Atom month = call(t, item, gamelib::members::ClothingItem::isTinting) == kTrueAtom
            ? call(t, me, gamelib::members::ShopScreen::getClothingMonth)
            : number(t, 0);
        shop::gotoFrame(t, theme,
            shop::numberOf(
                t, call(t, data, gamelib::members::ClothingData::getClothingThemeFrame, { sku, month })));
        shop::show(t, theme, true);
        // No theme: the spaces that make room for the icon go.
        if (shop::numberAt(t, theme, "currentFrame") == 13)
            text = get(t, item, "title");
        writeTitle(text);
        call(t, me, gamelib::members::ShopScreen::clearConfirmThumb);
        // The preview gender is passed along, so the picture in the box shows the garment on the
        // body last chosen with clickGender.
        picture = call(t, data, gamelib::members::ClothingData::generateClothingThumb,
            { sku, shop::orNull(screen.previewGender()), number(t, 40), number(t, 40), number(t, 74),
                number(t, 74), number(t, 0xFF0000), kFalseAtom, number(t, -1), kFalseAtom, kFalseAtom,
                kFalseAtom });
    } else {
        filled = false;
    }
    if (filled) {
        // The field is set even if no picture was made, so it does not go on naming the one just
        // cleared. Only adding to the holder needs a picture.
        screen.setConfirmThumb(static_cast<MovieClipObject*>(objectOf(picture)));
        if (!atomIsNullOrUndefined(picture))
            call(t, get(t, confirm, "holder"), "addChild", { picture });
    }
    shop::show(t, confirm, true);
    if (ScriptObject* scroller = screen.scroller())
        call(t, scroller->toAtom(), gamelib::members::ShopScrollingSet::disableScrolling);
}

void ShopScreen_clickConfirmPurchase(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    shopscreen::Screen screen(self);
    const std::string mode = shopscreen::modeOf(self);
    const Atom sku = shop::orNull(screen.selectedSKU());
    // The save data compares the price with the tips and saves when it buys.
    const char* purchase = mode == "clothing" ? gamelib::members::UserData::purchaseClothing
        : mode == "upgrades"                  ? gamelib::members::UserData::purchaseBonus
                                              : gamelib::members::UserData::purchaseFurniture;
    // Only a plain true counts as bought. Any other result takes the branch that logs and leaves
    // the tips, the owned mark and the details as they were.
    const bool bought = call(t, shopscreen::moduleField(self, gamelib::members::GameModule::userData),
                            purchase, { sku, kFalseAtom })
        == kTrueAtom;
    if (bought) {
        // A purchase rings, updates the tips and marks the item owned.
        shop::playSound(t, shopscreen::moduleOf(self), "multicoin.wav");
        // The tips are read again only after the purchase has gone through, so the field shows the
        // total that remains. The cell and the details are then refreshed for the same item.
        call(t, me, gamelib::members::ShopScreen::updateTips);
        if (ScriptObject* scroller = screen.scroller())
            call(t, scroller->toAtom(), gamelib::members::any::setOwned,
                { number(t, screen.selectedIndex()) });
        call(t, me, gamelib::members::ShopScreen::showItemDetails, { sku, kTrueAtom });
    } else {
        logError(t, text(t, "ERROR PURCHASING"));
    }
    // The confirmation closes.
    shopscreen::playClick(self);
    // The box closes after a refusal too, so the player has to press the purchase button again for
    // another try.
    call(t, me, gamelib::members::ShopScreen::removeConfirmScreen, { kNullAtom });
}

void ShopScreen_clickGender(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    shopscreen::Screen screen(self);
    shopscreen::playClick(self);
    const Atom workers = definition(t, "verodIred.data.WorkerData");
    const Atom male = get(t, workers, gamelib::members::any::GENDER_MALE);
    const Atom gender = get(t, shopscreen::clipOf(self), gamelib::members::any::gender);
    // The texts are compared, not the string objects. Any preview gender other than male, an unset
    // one included, switches to male. Frame 1 is male and frame 2 female, as setupScreen sets
    // them.
    if (shop::textOf(screen.previewGender()) == shop::textOf(t, male)) {
        screen.setPreviewGender(
            t->core()->atomToString(get(t, workers, gamelib::members::any::GENDER_FEMALE)));
        shop::gotoFrame(t, gender, 2);
    } else {
        screen.setPreviewGender(t->core()->atomToString(male));
        shop::gotoFrame(t, gender, 1);
    }
    // This comes after the new gender is stored, because the value passed on is read back from the
    // screen.
    if (ScriptObject* scroller = screen.scroller())
        call(t, scroller->toAtom(), gamelib::members::ShopScrollingSet::updatePanelsForGender,
            { shop::orNull(screen.previewGender()) });
}

} // namespace tvmplus
