// game/shop/ShopDetails.cpp: the details of the item at the row's middle
// (title, effect or description, theme, count owned, price and the state of
// the purchase button, the colour swatches of a garment), rewritten whole
// from the catalogue and the save data on every call; and the take-down of
// the purchase box and the colour palette, which opening a section needs.
#include "game/core/GameLog.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopScreenParts.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <string>

namespace tvmplus {

using namespace game;

namespace shopdetails {

using shopscreen::Screen;

// The class whose static helpers size text and format money. It is looked up by name on each call,
// so no reference to it is kept here.
Atom strings(Toplevel* t)
{
    return definition(t, "quillane.api.utils.StringUtility");
}

// Every property of a text format, as the field reports them.
constexpr const char* kFormatProperties[] = { "align", "blockIndent", "bold", "bullet", "color", "display",
    "font", "indent", "italic", "kerning", "leading", "leftMargin", "letterSpacing", "rightMargin", "size",
    "tabStops", "target", "underline", "url" };

// Whether a fit would leave the field as it is: it shows value at size from
// y, all of it in the format new text gets, and the text has room there, so
// the reset changes nothing and no pass shrinks it. Such a field is left
// alone; fitting it again would lay it out and paint it again unchanged.
bool alreadyFitted(Toplevel* t, Atom field, Atom value, double size, double y)
{
    // Both sides are compared as text, since value is whatever atom the caller passes, while y
    // must match exactly.
    if (shop::textOf(t, get(t, field, "text")) != shop::textOf(t, value)
        || shop::numberAt(t, field, "y") != y)
        return false;
    // The range -1 to -1 asks for the format of the whole text. A property that varies between
    // characters is reported as null, so a field of mixed formats differs from its default below
    // and is fitted again.
    const Atom shown = call(t, field, "getTextFormat", { number(t, -1), number(t, -1) });
    const Atom fresh = get(t, field, "defaultTextFormat");
    // The size is tested against the one asked for, not just against the default format. A text
    // that an earlier fit shrank from 12 to 10 fails here, even when unchanged, and goes through
    // the reset and the shrink again.
    if (shop::numberAt(t, shown, "size") != size)
        return false;
    for (const char* name : kFormatProperties)
        if (shop::textOf(t, get(t, shown, name)) != shop::textOf(t, get(t, fresh, name)))
            return false;
    constexpr double kPadding = 4; // as the fit measures
    // With the padding, a field 100 wide counts as fitted up to a textWidth of 96; at 97 the full
    // fit runs.
    return shop::numberAt(t, field, "textWidth") + kPadding <= shop::numberAt(t, field, "width");
}

// The field reset to its size and place, then shrunk until the text fits.
void fitText(Toplevel* t, Atom field, Atom value, double size, double y)
{
    if (alreadyFitted(t, field, value, size, y))
        return;
    // The order matters. Size and y go back first, so a short text does not inherit the small size
    // a longer one needed; the new text goes in next; the shrink comes last because it has to
    // measure that text.
    call(t, strings(t), gamelib::members::StringUtility::resetTextSize,
        { field, number(t, size), number(t, y) });
    set(t, field, "text", value);
    call(t, strings(t), gamelib::members::StringUtility::resizeTextToFit,
        { field, value, number(t, 5), textAtom(t, "center") });
}

void writeTitle(ScriptObject* self, Atom value)
{
    Toplevel* t = self->toplevel();
    Screen screen(self);
    // Size and y come from the values stored on the screen, not from the field, because the field
    // may still carry the shrunken size of the previous title.
    fitText(t, get(t, shopscreen::clipOf(self), "title_txt"), value, screen.defaultTextSize(),
        screen.defaultTextY());
}

// The price in dollars, and the button: buy (1) when the tips cover it,
// short (2) when not; owned (3), or just bought (4), overrides both.
void showPrice(ScriptObject* self, double price, bool owned, bool justBought)
{
    Toplevel* t = self->toplevel();
    const Atom clip = shopscreen::clipOf(self);
    const Atom button = get(t, clip, "purchase_btn");
    shop::show(t, button, true);
    const double tips
        = shop::numberAt(t, shopscreen::moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::totalTips);
    // Price and tips are both in cents, as the conversion to dollars below shows, and an exact
    // match is enough: a price of 500 with tips of 500 gives frame 1 and a live button.
    const bool affordable = price <= tips;
    shop::gotoFrame(t, button, affordable ? 1 : 2);
    set(t, button, "mouseEnabled", shop::boolAtom(affordable));
    // This must follow the affordable test, since it overwrites both the frame and mouseEnabled.
    // justBought counts only inside it: an item that can be bought again arrives with owned false
    // and stays on frame 1 or 2 right after a purchase.
    if (owned) {
        shop::gotoFrame(t, button, 3);
        set(t, button, "mouseEnabled", kFalseAtom);
        if (justBought)
            shop::gotoFrame(t, button, 4);
    }
    set(t, get(t, clip, "price_txt"), "text",
        call(t, strings(t), gamelib::members::StringUtility::convertCentsToDollarString,
            { number(t, price) }));
}

Atom twoSpaces(Toplevel* t, Atom title)
{
    // The spaces are part of the value that fitText both compares and writes, so showing the same
    // title again still matches the field's text.
    return join(t, { textAtom(t, "  "), title })->toAtom();
}

} // namespace shopdetails

// The screen's mode, not the tag, picks the catalogue to look in. The clip's panels are shared by
// all modes and keep whatever the last call left, so each branch has to set info, points,
// swatches, theme and own_txt itself, shown or hidden. A tag under a mode that no branch names
// changes nothing.
void ShopScreen_showItemDetails(ScriptObject* self, String* p_tag, bool p_justPurchased, MethodEnv*)
{
    using namespace shopdetails;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = shopscreen::clipOf(self);
    const Atom info = get(t, clip, "infopanel"), swatches = get(t, clip, "swatchpanel");
    const Atom points = get(t, clip, "pointspanel"), theme = get(t, clip, gamelib::members::any::theme);
    const Atom own = get(t, clip, "own_txt");
    const Atom userData = shopscreen::moduleField(self, gamelib::members::GameModule::userData);
    const std::string tag = shop::textOf(p_tag);
    // With nothing chosen the details are blank.
    if (tag.empty()) {
        for (Atom part : { info, swatches, points, theme })
            shop::show(t, part, false);
        // The title is emptied without a fit and may keep a shrunken size. That does no harm to
        // the next item, whose title differs from the empty text and so gets the full reset in
        // fitText.
        for (const char* field : { "title_txt", "own_txt", "price_txt" })
            shop::setText(t, get(t, clip, field), "");
        const Atom button = get(t, clip, "purchase_btn");
        // showPrice turns the button visible again and sets mouseEnabled anew, so an item shown
        // later does not inherit this state.
        shop::show(t, button, false);
        set(t, button, "mouseEnabled", kFalseAtom);
        return;
    }
    // p_tag is dereferenced only here, after the empty tag has returned.
    const Atom key = p_tag->toAtom();
    const std::string mode = shopscreen::modeOf(self);
    if (mode == "furniture" || mode == "posters" || mode == "wallpaper" || mode == "flooring") {
        // Furniture shows its points.
        const Atom furni = call(t, shopscreen::moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getFurniFromTag, { key });
        writeTitle(self, twoSpaces(t, get(t, furni, "title")));
        shop::show(t, info, false);
        shop::show(t, swatches, false);
        shop::show(t, points, true);
        const Atom effect = get(t, furni, gamelib::members::FurniData::effect);
        const Atom bonus = get(t, points, "bonus_txt");
        // Without an effect both the text and its label are cleared, or the bonus of the item
        // shown before would stay on the panel.
        if (!atomIsNullOrUndefined(effect) && !shop::textOf(t, effect).empty()) {
            fitText(t, bonus, effect, 12, 16);
            shop::show(t, get(t, points, "bonuslabel"), true);
        } else {
            shop::setText(t, bonus, "");
            shop::show(t, get(t, points, "bonuslabel"), false);
        }
        set(t, get(t, points, "points_txt"), "text",
            join(t,
                { call(t, furni, gamelib::members::FurniData::getMaxPoints, { textAtom(t, "") }),
                    textAtom(t, " Points") })
                ->toAtom());
        // Furniture names its theme by frame label, while clothing below works with a frame
        // number.
        shop::gotoLabel(t, theme, get(t, furni, gamelib::members::any::theme));
        shop::show(t, theme, true);
        const Atom amount = call(t, userData, gamelib::members::UserData::getFurniAmount, { key, kTrueAtom });
        set(t, own, "text", join(t, { textAtom(t, "OWN: "), amount })->toAtom());
        shop::show(t, own, true);
        // Furniture and posters are bought again and again; a surface once.
        const std::string type = shop::textOf(t, get(t, furni, "type"));
        // The item's own type decides, not the mode. One wallpaper already owned gives the owned
        // button; an item of another type with an amount of 3 still gets buy or short, by its
        // price.
        const bool owned = shop::numberOf(t, amount) > 0 && (type == "wallpaper" || type == "flooring");
        showPrice(self, shop::numberAt(t, furni, gamelib::members::FurniData::price), owned, p_justPurchased);
    } else if (mode == "upgrades") {
        // An upgrade shows what it does.
        const Atom upgrade = call(t, shopscreen::moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getUpgradeFromTag, { key });
        writeTitle(self, get(t, upgrade, "title"));
        shop::show(t, points, false);
        shop::show(t, swatches, false);
        shop::show(t, info, true);
        set(t, get(t, info, "info_txt"), "text", get(t, upgrade, "description"));
        // The theme clip goes back to frame 1 before it is hidden, so it does not rest on the last
        // item's theme.
        shop::gotoFrame(t, theme, 1);
        shop::show(t, theme, false);
        // Coupons are counted instead of owned: the tag "coupon" shows numCoupons, and any other
        // upgrade blanks the count.
        const bool coupon = tag == "coupon";
        if (coupon) {
            set(t, own, "text",
                join(t, { textAtom(t, "OWN: "), get(t, userData, gamelib::members::UserData::numCoupons) })
                    ->toAtom());
            shop::show(t, own, true);
        } else {
            shop::setText(t, own, "");
            shop::show(t, own, false);
        }
        // For a coupon hasBonus is not even called, so its button depends on price alone. The
        // comparison with kTrueAtom accepts only a real boolean true, not some other truthy value.
        const bool owned
            = !coupon && call(t, userData, gamelib::members::UserData::hasBonus, { key }) == kTrueAtom;
        showPrice(self, shop::numberAt(t, upgrade, gamelib::members::Upgrade::price), owned, p_justPurchased);
    } else if (mode == "clothing") {
        const Atom data = shopscreen::moduleField(self, gamelib::members::GameModule::clothingData);
        const Atom item = call(t, data, gamelib::members::ClothingData::getItemFromSKU, { key });
        writeTitle(self, twoSpaces(t, get(t, item, "title")));
        shop::show(t, info, false);
        shop::show(t, points, false);
        shop::show(t, own, false);
        const Atom itemTag = get(t, item, gamelib::members::any::tag);
        // Tinting is asked with the full key, colours included. Both branches set the swatch
        // panel: this one through updatePanelSwatches, the other by hiding it.
        if (call(t, data, gamelib::members::ClothingData::clothingIsTinting, { key }) == kTrueAtom) {
            // This very colouring is what is owned or bought.
            std::string suffix;
            // Only the part between the first and second colon is kept. For "hat:3:5:0", colon is
            // 3 and the next one is at 5, so one character is taken and suffix is ":3". With
            // "hat:3" no second colon is found, the length becomes huge, and substr stops at the
            // end, giving ":3" again. A tag without a colon leaves suffix empty.
            if (const size_t colon = tag.find(':'); colon != std::string::npos)
                suffix = ":" + tag.substr(colon + 1, tag.find(':', colon + 1) - colon - 1);
            // Theme and ownership are looked up with this shortened sku, so later colours in the
            // tag do not affect them. The colours themselves are read from the full key.
            const Atom sku = join(t, { itemTag, textAtom(t, suffix) })->toAtom();
            const Atom month = call(t, me, gamelib::members::ShopScreen::getClothingMonth);
            shop::gotoFrame(t, theme,
                shop::numberOf(
                    t, call(t, data, gamelib::members::ClothingData::getClothingThemeFrame, { sku, month })));
            shop::show(t, theme, true);
            const bool owned
                = call(t, userData, gamelib::members::UserData::alreadyOwnsClothing, { sku }) == kTrueAtom;
            showPrice(self, shop::numberAt(t, item, gamelib::members::any::price), owned, p_justPurchased);
            Atom colours[4];
            // Colour slots are numbered from 1 in ClothingData, hence k + 1.
            for (int k = 0; k < 4; ++k)
                colours[k] = call(
                    t, data, gamelib::members::ClothingData::getColorFromSKU, { key, number(t, k + 1) });
            call(t, me, gamelib::members::ShopScreen::updatePanelSwatches,
                { item, colours[0], colours[1], colours[2], colours[3] });
        } else {
            // Clothing without colours shows its theme.
            shop::show(t, swatches, false);
            // Here the full key is used as it stands, and the month passed is 0 instead of the one
            // from getClothingMonth.
            shop::gotoFrame(t, theme,
                shop::numberOf(t,
                    call(t, data, gamelib::members::ClothingData::getClothingThemeFrame,
                        { key, number(t, 0) })));
            shop::show(t, theme, true);
            const bool owned
                = call(t, userData, gamelib::members::UserData::alreadyOwnsClothing, { key }) == kTrueAtom;
            showPrice(self, shop::numberAt(t, item, gamelib::members::any::price), owned, p_justPurchased);
        }
    }
}

// Shows one swatch for each colour the player can set on the garment, tinted with the current
// value and packed to the left. The panel is made visible here, so callers need not do it.
void ShopScreen_updatePanelSwatches(ScriptObject* self, ScriptObject* p_item, double p_color1,
    double p_color2, double p_color3, double p_color4, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom panel = get(t, shopscreen::clipOf(self), "swatchpanel");
    shop::show(t, panel, true);
    const double colours[] = { p_color1, p_color2, p_color3, p_color4 };
    for (int k = 0; k < 4; ++k)
        logDebug(t, join(t, { textAtom(t, "Color " + std::to_string(k + 1) + ": "), number(t, colours[k]) }));
    // The order ties three things together: entry k - 1 here, colours[k - 1], and the clip named
    // "color" plus k. The fourth slot is the decal. Reordering one of them alone would tint the
    // wrong swatch.
    static constexpr const char* kFlags[]
        = { gamelib::members::ClothingItem::tintColor1, gamelib::members::ClothingItem::tintColor2,
              gamelib::members::ClothingItem::tintColor3, gamelib::members::ClothingItem::tintDecalColor };
    const Atom item = p_item ? p_item->toAtom() : kNullAtom;
    int shown = 0;
    for (int k = 1; k <= 4; ++k) {
        // A slot whose colour follows another slot gets no swatch.
        bool visible = get(t, item, kFlags[k - 1]) == kTrueAtom;
        // The first slot is never asked, and a slot without its tint flag skips the call.
        if (visible && k > 1)
            visible = call(t, item, gamelib::members::ClothingItem::isForcingColor, { number(t, k) })
                != kTrueAtom;
        const Atom swatch = get(t, panel, "color" + std::to_string(k));
        shop::show(t, swatch, visible);
        if (!visible)
            continue;
        set(t, get(t, get(t, swatch, "color"), "transform"), "colorTransform",
            call(t, self->toAtom(), gamelib::members::ShopScreen::createColorTransform,
                { number(t, colours[k - 1]) }));
        // shown counts visible swatches, not slots, so hidden ones leave no gap: with slots 1, 3
        // and 4 visible, x is 2, 42 and 82. It has to be raised after the placing.
        shop::setNumber(t, swatch, "x", shown * 40 + 2);
        ++shown;
    }
    // Only a count of exactly one gives the singular; none at all reads as the plural.
    shop::setText(t, get(t, panel, "label_txt"), shown == 1 ? "CHOOSE COLOR:" : "CHOOSE COLORS:");
}

// Turns a 0xRRGGBB colour into a multiplying tint: white art takes the colour exactly, black stays
// black, and alpha is left alone.
ScriptObject* ShopScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The script's ToInt32 conversion wraps large values and turns NaN into 0, which tints black.
    // Going unsigned keeps the shifts below plain.
    const uint32_t c = uint32_t(t->core()->atomToInt32(number(t, p_color)));
    // The first four arguments are multipliers and the last four offsets. 0xFF8000 gives 1, 128 /
    // 255 (about 0.502) and 0; bits above the low 24 are masked away.
    const Atom tint = construct(t, "vexa.geom.ColorTransform",
        { number(t, ((c >> 16) & 255) / 255.0), number(t, ((c >> 8) & 255) / 255.0),
            number(t, (c & 255) / 255.0), number(t, 1), number(t, 0), number(t, 0), number(t, 0),
            number(t, 0) });
    return objectOf(tint);
}

// The month used for clothing themes, from the first source that has one: the shop's filter, then
// the user's holiday month, then the starter month.
double ShopScreen_getClothingMonth(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double filter = shopscreen::Screen(self).filterThemeMonth();
    // Both -1 and 0 count as no month picked in the filter.
    if (filter != -1 && filter != 0)
        return filter;
    const double holiday = shop::numberOf(t,
        call(t, shopscreen::moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::getHolidayMonth));
    if (holiday != 0)
        return holiday;
    // STARTER_MONTH is read from the class itself, not from the module's gameData object. One is
    // added and the result wraps past 12: 11 gives 12, while 12 gives 13 and then 1.
    double month = shop::numberAt(
                       t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH)
        + 1;
    if (month > 12)
        month -= 12;
    return month;
}

// Called with true to wire the two buttons and with false to unwire them. Both calls must name the
// same handlers, or the removal would not match what was added.
void ShopScreen_setupConfirmScreen(ScriptObject* self, bool p_on, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom confirm = get(t, shopscreen::clipOf(self), "confirm");
    shop::listen(t, get(t, confirm, "yes_btn"), shop::kPress, me,
        gamelib::members::ShopScreen::clickConfirmPurchase, p_on);
    shop::listen(t, get(t, confirm, "no_btn"), shop::kPress, me,
        gamelib::members::ShopScreen::removeConfirmScreen, p_on);
    // Switching on also hides the box, so it starts closed. Switching off drops the thumb but
    // leaves the box's visibility as it is.
    if (p_on) {
        shop::gotoFrame(t, get(t, confirm, gamelib::members::any::theme), 1);
        shop::show(t, confirm, false);
    } else {
        call(t, me, gamelib::members::ShopScreen::clearConfirmThumb);
    }
}

// Serves as the no button's handler and as a plain call: without an event there was no press, so
// no click is played.
void ShopScreen_removeConfirmScreen(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (p_e)
        shopscreen::playClick(self);
    call(t, self->toAtom(), gamelib::members::ShopScreen::clearConfirmThumb);
    shop::show(t, get(t, shopscreen::clipOf(self), "confirm"), false);
    // Scrolling is turned on again on every close through this method, provided the row exists.
    if (ScriptObject* scroller = shopscreen::Screen(self).scroller())
        call(t, scroller->toAtom(), gamelib::members::ShopScrollingSet::enableScrolling);
}

void ShopScreen_clearConfirmThumb(ScriptObject* self, MethodEnv*)
{
    shopscreen::Screen screen(self);
    if (MovieClipObject* thumb = screen.confirmThumb())
        shop::removeFromParent(self->toplevel(), thumb->toAtom());
    // With the field cleared, a repeated call finds no thumb to remove, so the several paths that
    // end here can overlap.
    screen.setConfirmThumb(nullptr);
}

void ShopScreen_removeColorPalette(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    shopscreen::Screen screen(self);
    // The cells, last to first.
    for (ScriptObject* cells : { screen.colorSwatches(), screen.holidaySwatches() }) {
        if (!cells)
            continue;
        // The length is read once, and each pass pops one entry, so i is always the last index.
        // The cell is taken off the stage before the pop, while the list can still hand it out.
        for (uint32_t i = lengthOf(t, cells->toAtom()); i-- > 0;) {
            shop::removeFromParent(t, elementAt(t, cells->toAtom(), i));
            call(t, cells->toAtom(), "pop");
        }
    }
    screen.setColorSwatches(nullptr);
    screen.setHolidaySwatches(nullptr);
    // The holiday swatches, their label and the palette go.
    if (MovieClipObject* label = screen.holidayLabel())
        shop::removeFromParent(t, label->toAtom());
    screen.setHolidayLabel(nullptr);
    if (MovieClipObject* palette = screen.colorPalette()) {
        // The press handler goes before the field is cleared, since afterwards the screen has no
        // reference through which to remove it.
        shop::listen(t, palette->toAtom(), shop::kPress, self->toAtom(),
            gamelib::members::ShopScreen::clickColorPalette, false);
        shop::removeFromParent(t, palette->toAtom());
    }
    // Once every field is null, calling this again with no palette open does nothing further.
    screen.setColorPalette(nullptr);
    screen.setColorPaletteData(nullptr);
    screen.setHolidayPaletteData(nullptr);
}

} // namespace tvmplus
