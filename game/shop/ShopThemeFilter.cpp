// game/shop/ShopThemeFilter.cpp: the theme filter: a panel of the twelve
// month themes and "ANY THEME" in four columns of four; a choice lists only
// that theme's items, forgets every colour chosen so far and rebuilds the row.
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopScreenParts.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cctype>
#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace shoptheme {

std::string upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold. The text is changed byte by byte.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Both the panel's cells and the theme button take their month names from here, so the two show
// the same capitals.
std::string holidayName(ScriptObject* self, double month)
{
    Toplevel* t = self->toplevel();
    return upper(shop::textOf(t,
        call(t, shopscreen::moduleField(self, gamelib::members::GameModule::gameData),
            gamelib::members::GameData::getHolidayName, { number(t, month) })));
}

// A label set on one line at y 6 and 18 high.
void oneLine(Toplevel* t, Atom label)
{
    shop::setNumber(t, label, "y", 6);
    shop::setNumber(t, label, "height", 18);
}

} // namespace shoptheme

// Builds the panel when p_on is true and takes it down when false. The building half expects no
// panel to be open, since it overwrites both stored references; clickOpenTheme keeps to this by
// passing true only while themeSelectClip is null.
void ShopScreen_setupThemeButtons(ScriptObject* self, bool p_on, MethodEnv*)
{
    using namespace shoptheme;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    shopscreen::Screen screen(self);
    const Atom button = get(t, shopscreen::clipOf(self), "theme_btn");
    if (!p_on) {
        if (ScriptObject* cells = screen.themeSelectButtons()) {
            // Goes from the last cell to the first, so each pop drops the cell just detached. The
            // event and method named for the listener must match those used when the cell was
            // built.
            for (uint32_t i = lengthOf(t, cells->toAtom()); i-- > 0;) {
                const Atom cell = elementAt(t, cells->toAtom(), i);
                shop::listen(
                    t, cell, shop::kPress, me, gamelib::members::ShopScreen::clickChooseTheme, false);
                shop::removeFromParent(t, cell);
                call(t, cells->toAtom(), "pop");
            }
        }
        screen.setThemeSelectButtons(nullptr);
        if (MovieClipObject* panel = screen.themeSelectClip())
            shop::removeFromParent(t, panel->toAtom());
        // This null is what clickOpenTheme reads as closed, so the next click on the button opens
        // the panel again.
        screen.setThemeSelectClip(nullptr);
        shop::show(t, get(t, button, "icon_base"), false);
        return;
    }
    // The filter's panel and its cells.
    const Atom panel = shop::newClip(t, "shop_clothes_colorbg");
    screen.setThemeSelectClip(static_cast<MovieClipObject*>(objectOf(panel)));
    const Atom cells = newVectorOf(t, "vexa.display.MovieClip");
    screen.setThemeSelectButtons(objectOf(cells));
    const double filter = screen.filterThemeMonth();
    // The months, "ANY THEME", three blanks.
    for (int i = 0; i < 16; ++i) {
        // Months count from 1 and cells from 0: cell 0 is month 1, cell 11 is month 12, cell 12 is
        // the any-theme cell and cells 13 to 15 are the blanks.
        const double m = i + 1;
        const Atom cell = shop::newClip(t, "shop_theme_select");
        const Atom icon = get(t, cell, "icon"), any = get(t, cell, "anyicon"),
                   label = get(t, cell, "label_txt");
        // This goes into the cell's themeValue, which clickChooseTheme reads back as the filter.
        // Month cells replace it with 1 to 12, and the any-theme cell keeps -1.
        double value = -1;
        bool listens = true;
        bool chosen = false;
        if (i < 12) {
            shop::gotoFrame(t, icon, m);
            shop::show(t, any, false);
            const std::string caption = holidayName(self, m);
            shop::setText(t, label, caption);
            // The height can only be measured once the caption is set. A caption of 18 or more
            // that contains a space keeps the label's own layout and may run over several lines.
            if (shop::numberAt(t, label, "textHeight") < 18) {
                oneLine(t, label);
            } else if (caption.find(' ') == std::string::npos) {
                // One long word: kept on one line and shrunk to fit.
                set(t, label, "multiline", kFalseAtom);
                set(t, label, "wordWrap", kFalseAtom);
                shop::setNumber(t, label, "height", 18);
                shop::setNumber(t, label, "y", 6);
                call(t, definition(t, "quillane.api.utils.StringUtility"),
                    gamelib::members::StringUtility::resizeTextToFit,
                    { label, textAtom(t, caption), number(t, 5), textAtom(t, "center") });
            }
            chosen = filter == m;
            value = m;
        } else if (i == 12) {
            shop::gotoFrame(t, icon, 1);
            shop::show(t, icon, false);
            shop::show(t, any, true);
            shop::setText(t, label, "ANY THEME");
            oneLine(t, label);
            // Both -1 and 13 count as no month filter, so either one marks this cell as chosen.
            chosen = filter == -1 || filter == 13;
        } else {
            shop::gotoFrame(t, icon, 1);
            shop::show(t, icon, false);
            shop::show(t, any, false);
            shop::setText(t, label, "");
            shop::show(t, label, false);
            // A blank fills its place in the grid but gets no listener, so a press on it chooses
            // nothing.
            listens = false;
        }
        if (listens)
            shop::listen(t, cell, shop::kPress, me, gamelib::members::ShopScreen::clickChooseTheme, true);
        shop::gotoFrame(t, cell, chosen ? 2 : 1);
        set(t, cell, "themeValue", number(t, value));
        // Cells fill a column from top to bottom before the next one starts. With 4 per column,
        // cell 6 lands in column 1, row 2, and cell 12 in column 3, row 0, both counted from 0.
        const double per = screen.themeSelectNumPerColumn();
        const double x = screen.themeSelectStartX() + std::floor(i / per) * screen.themeSelectSpacingX();
        const double y
            = screen.themeSelectStartY() + std::fmod(double(i), per) * screen.themeSelectSpacingY();
        shop::setNumber(t, cell, "x", x);
        shop::setNumber(t, cell, "y", y);
        logDebug(t,
            join(t,
                { number(t, m), textAtom(t, " ("), get(t, label, "text"), textAtom(t, ") at "), number(t, x),
                    textAtom(t, ", "), number(t, y) }));
        call(t, panel, "addChild", { cell });
        call(t, cells, "push", { cell });
    }
    // The panel opens over the shop.
    call(t, shopscreen::clipOf(self), "addChild", { panel });
    shop::setNumber(t, panel, "y", 113);
    shop::show(t, get(t, button, "icon_base"), true);
}

// Stops the row if there is one, then toggles the panel.
void ShopScreen_clickOpenTheme(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    shopscreen::Screen screen(self);
    shopscreen::playClick(self);
    if (ScriptObject* scroller = screen.scroller())
        guarded(
            [&] {
                call(t, scroller->toAtom(), gamelib::members::any::releaseScroller, { kNullAtom, kTrueAtom });
            },
            [&](const ScriptException& e) {
                // An error from the scroller is logged and goes no further, so the panel still
                // opens or closes.
                logError(t, join(t, { textAtom(t, "ERROR STOPPING SCROLLER: "), errorMessage(t, e) }));
            });
    // The panel's clip doubles as the open flag: null asks for true and opens it, otherwise false
    // closes it.
    call(t, self->toAtom(), gamelib::members::ShopScreen::setupThemeButtons,
        { shop::boolAtom(!screen.themeSelectClip()) });
}

void ShopScreen_clickChooseTheme(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    using namespace shoptheme;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    shopscreen::Screen screen(self);
    // The chosen month filters the shop.
    const Atom cell = get(t, p_e ? p_e->toAtom() : kNullAtom, "currentTarget");
    const double month = shop::numberAt(t, cell, "themeValue");
    // Stored before selectMode runs, because selectMode passes this month to getStoreTags when it
    // fetches the new list.
    screen.setFilterThemeMonth(month);
    const Atom button = get(t, shopscreen::clipOf(self), "theme_btn");
    shop::show(t, get(t, button, "icon_base"), false);
    // The any-theme cell's -1 falls to the other branch, which uses icon frame 13, one past the
    // twelve months.
    if (month >= 1 && month <= 12) {
        shop::gotoFrame(t, get(t, button, "icon"), month);
        shop::setText(t, get(t, button, "theme_txt"), holidayName(self, month));
    } else {
        shop::gotoFrame(t, get(t, button, "icon"), 13);
        shop::setText(t, get(t, button, "theme_txt"), "ANY THEME");
    }
    // Fresh colour sets, the row rebuilt for the filter, the panel shut.
    call(t, me, gamelib::members::ShopScreen::setupColors, { kTrueAtom });
    // With the mode alone, selectMode does not take its early return for an unchanged section. It
    // reopens the current section on its remembered sub-section and builds the row with the new
    // colour sets.
    call(t, me, gamelib::members::ShopScreen::selectMode, { shop::orNull(screen.mode()) });
    shopscreen::playClick(self);
    // Shutting comes last, since it detaches the cells, including the one that was pressed.
    call(t, me, gamelib::members::ShopScreen::setupThemeButtons, { kFalseAtom });
}

} // namespace tvmplus
