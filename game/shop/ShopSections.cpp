// game/shop/ShopSections.cpp: the shop's sections and sub-sections, the row
// built for each list, the colour sets of the clothing sub-sections, and the
// item at the row's middle. Opening a section always builds a new row; the
// frame does catalogue and tint work only when the middle item changes.
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopScreenParts.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdlib>
#include <string>

namespace tvmplus {

using namespace game;

namespace shopscreen {

// A null pointer becomes the null atom, so an unset list or colour set can go straight into script
// calls and constructor arguments.
Atom listOf(ScriptObject* list)
{
    return list ? list->toAtom() : kNullAtom;
}

// Asks the row for its middle entry, compares it with the selectedIndex kept from the last change
// and, when it differs, works out the SKU and hands it to showItemDetails. It expects
// populateScroller to have built a row, since the scroller is used straight away.
void followCentre(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Screen screen(self);
    // Nothing to do while the middle entry stays.
    const double p = shop::numberOf(t,
        call(t, screen.scroller()->toAtom(), gamelib::members::ShopScrollingSet::getCenteredPanelItemIndex));
    if (p == screen.selectedIndex())
        return;
    // The entry at the middle is chosen.
    screen.setSelectedIndex(p);
    // The SKU stays null when nothing is at the middle or no list is loaded. The details are still
    // refreshed then, with null.
    Atom sku = kNullAtom;
    // The test comes before the cast, because an index of -1 has no valid uint32_t value.
    if (p > -1 && screen.workingArray())
        sku = t->core()->atomToString(screen.workingArray()->getUintProperty(uint32_t(p)))->toAtom();
    // A garment that takes colours is named with the colours chosen for
    // this entry (-1 for a slot without one).
    if (modeOf(self) == "clothing" && sku != kNullAtom) {
        const Atom data = moduleField(self, gamelib::members::GameModule::clothingData);
        const Atom item = call(t, data, gamelib::members::ClothingData::getItemFromSKU, { sku });
        // A SKU that the clothing data does not know, or a garment that takes no tint, keeps its
        // plain form.
        if (!atomIsNullOrUndefined(item)
            && call(t, item, gamelib::members::ClothingItem::isTinting) == kTrueAtom) {
            // The set's lists color1 to color4 are indexed like the row, so entry 5 takes element
            // 5 of each. With no set, a missing list, a list of 3 elements or an undefined
            // element, that colour stays -1.
            const Atom set = listOf(screen.currentColorSet());
            Atom colours[4];
            for (int n = 1; n <= 4; ++n) {
                const Atom list
                    = atomIsNullOrUndefined(set) ? kNullAtom : get(t, set, "color" + std::to_string(n));
                Atom c = number(t, -1);
                if (!atomIsNullOrUndefined(list) && p < lengthOf(t, list)) {
                    const Atom entry = elementAt(t, list, uint32_t(p));
                    if (entry != kUndefinedAtom)
                        c = number(t, shop::numberOf(t, entry));
                }
                colours[n - 1] = c;
            }
            const Atom code = call(t, data, gamelib::members::ClothingData::generateTintCode,
                { item, colours[0], colours[1], colours[2], colours[3] });
            // The code is appended to the SKU, so from here sku names the garment and its colours
            // together and differs from the plain entry in workingArray. The item lookup had to
            // come first because it takes the plain SKU.
            sku = join(t, { sku, code })->toAtom();
        }
    }
    // Its details show.
    logDebug(t, join(t, { textAtom(t, "Centered Index: "), number(t, p), textAtom(t, ".  SKU: "), sku }));
    screen.setSelectedSKU(sku == kNullAtom ? nullptr : t->core()->atomToString(sku));
    call(t, self->toAtom(), gamelib::members::ShopScreen::showItemDetails, { sku, kFalseAtom });
}

} // namespace shopscreen

// The steps run in this order because each reads what an earlier one stored: selectSubSection
// reads the mode, getStoreTags reads the filterShowType set there, and populateScroller builds
// from workingArray. A null p_subSection means the section opens on its remembered sub-section.
void ShopScreen_selectMode(ScriptObject* self, String* p_newMode, String* p_subSection, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Screen screen(self);
    const std::string newMode = shop::textOf(p_newMode);
    // With no sub-section named this never holds, so the open section's
    // label reopens it.
    if (p_subSection && newMode == modeOf(self)
        && shop::textOf(p_subSection) == shop::textOf(screen.filterShowType()))
        return;
    // The tabs show the section chosen.
    const Atom hud = hudOf(self);
    // The loop covers the whole table, not just the chosen section, so that the label of the
    // section being left goes back to frame 1.
    for (const Section& section : kSections) {
        shop::gotoFrame(
            t, get(t, hud, "label_" + std::string(section.name)), section.name == newMode ? 2 : 1);
        if (section.name == newMode)
            shop::setText(t, get(t, hud, "section_txt"), section.upper);
    }
    // The subsection last chosen in this section.
    screen.setMode(p_newMode);
    Atom sub = shop::orNull(p_subSection);
    if (!p_subSection) {
        // lastChosenSubsections is indexed like kSections. A mode missing from that table leaves
        // sub undefined, and selectSubSection then returns before it changes the filter.
        const int i = sectionIndex(newMode);
        sub = i < 0 ? kUndefinedAtom : screen.lastChosenSubsections()->getUintProperty(uint32_t(i));
    }
    call(t, me, gamelib::members::ShopScreen::selectSubSection, { sub });
    // The section's items under the filters.
    const Atom list = call(t, moduleField(self, gamelib::members::GameModule::gameData),
        gamelib::members::GameData::getStoreTags,
        { shop::orNull(p_newMode), shop::orNull(screen.filterShowType()),
            number(t, screen.filterThemeMonth()) });
    // followCentre later looks up SKUs in this array by row index, so the list and the row must be
    // replaced together.
    screen.setWorkingArray(static_cast<ArrayObject*>(objectOf(list)));
    // The buttons that fit the section, and a new row.
    call(t, me, gamelib::members::ShopScreen::removeColorPalette);
    const Atom clip = clipOf(self);
    shop::show(t, get(t, clip, gamelib::members::any::gender), newMode == "clothing");
    shop::show(t, get(t, clip, "theme_btn"), newMode != "upgrades");
    call(t, me, gamelib::members::ShopScreen::populateScroller);
    // The next frame selects the entry at the new row's middle.
    call(t, me, gamelib::members::ShopScreen::showItemDetails, { kNullAtom, kFalseAtom });
    screen.setSelectedSKU(nullptr);
    // The -1 makes followCentre see a change even when the middle index is the same as before.
    // Without it, going from item 2 of one section to item 2 of another would leave the details
    // just cleared above empty.
    screen.setSelectedIndex(-1);
    logDebug(t,
        join(t,
            { textAtom(t, "Switched to Mode: "), shop::orNull(p_newMode), textAtom(t, ", Filter: "),
                shop::orNull(screen.filterShowType()) }));
    // The list can be null, and join is then not called on it.
    const Atom joined
        = atomIsNullOrUndefined(list) ? textAtom(t, "") : call(t, list, "join", { textAtom(t, ",") });
    logDebug(t, join(t, { textAtom(t, "Working Array: "), joined }));
    // An open confirmation closes.
    const Atom confirm = get(t, clip, "confirm");
    if (shop::isVisible(t, confirm))
        call(t, me, gamelib::members::ShopScreen::removeConfirmScreen, { kNullAtom });
}

// Remembers the sub-section, makes it the filter and redraws the tab strip. It goes by the mode
// already stored, so selectMode sets that first. No items are fetched and no row is built here;
// selectMode does both after this call.
void ShopScreen_selectSubSection(ScriptObject* self, String* p_subSection, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const std::string mode = modeOf(self);
    const int i = sectionIndex(mode);
    if (i == -1)
        return;
    // The slot belongs to the current section, so coming back from another section with no
    // sub-section named restores this choice.
    setElement(t, screen.lastChosenSubsections()->toAtom(), uint32_t(i), shop::orNull(p_subSection));
    screen.setFilterShowType(p_subSection);
    const Atom clip = clipOf(self);
    const Atom clothingTabs = get(t, clip, "tabs_clothing"), furnitureTabs = get(t, clip, "tabs_furniture");
    Atom strip = kNullAtom;
    if (mode == "clothing")
        strip = clothingTabs;
    else if (mode == "furniture" || mode == "posters")
        strip = furnitureTabs;
    // In the upgrades section strip stays null, so both strips are hidden and the tab drawing
    // below is skipped.
    shop::show(t, clothingTabs, strip == clothingTabs);
    shop::show(t, furnitureTabs, strip == furnitureTabs);
    if (strip == kNullAtom)
        return;
    // The chosen tab is on frame 1 with its icon greyed; the others on 2.
    const std::string chosen = shop::textOf(p_subSection);
    // k runs along with the sub-section table: tab_0 stands for the first name and shows icon
    // frame 1, tab_2 for the third with icon frame 3. clickSubTab turns the number back into a
    // name, so both depend on the table's order.
    size_t k = 0;
    for (std::string_view sub : kSections[i].subsections) {
        const Atom tab = get(t, strip, "tab_" + std::to_string(k));
        const Atom icon = get(t, tab, "icon");
        shop::gotoFrame(t, icon, double(k + 1));
        const bool isChosen = sub == chosen;
        shop::gotoFrame(t, get(t, tab, "tab"), isChosen ? 1 : 2);
        // Tabs not chosen get a plain transform, which takes away the grey left on them by an
        // earlier choice.
        const Atom tint = isChosen ? call(t, self->toAtom(),
                              gamelib::members::ShopScreen::createColorTransform, { number(t, 0x727272) })
                                   : construct(t, "vexa.geom.ColorTransform");
        set(t, get(t, icon, "transform"), "colorTransform", tint);
        ++k;
    }
}

// Any error of the handler ends it quietly, the sound unplayed when it
// came first.
void ShopScreen_clickSubTab(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    guarded([&] {
        // currentTarget is the clip that holds the listener, so a click on a child such as the
        // icon still gives the tab's own name.
        const std::string name
            = shop::textOf(t, get(t, get(t, p_e ? p_e->toAtom() : kNullAtom, "currentTarget"), "name"));
        const size_t bar = name.find('_');
        // The number follows the first underscore: tab_2 gives 2. A name without an underscore
        // gives -1, which fails the range test below and leaves sub undefined.
        const double k = bar == std::string::npos ? -1 : std::strtod(name.c_str() + bar + 1, nullptr);
        const int i = sectionIndex(modeOf(self));
        Atom sub = kUndefinedAtom;
        // k is checked while still a double, before the cast to size_t. A section with three
        // sub-sections accepts tab_0 to tab_2.
        if (i >= 0 && k >= 0 && k < double(kSections[i].subsections.size()))
            sub = textAtom(t, *(kSections[i].subsections.begin() + size_t(k)));
        call(t, self->toAtom(), gamelib::members::ShopScreen::selectMode,
            { shop::orNull(Screen(self).mode()), sub });
        // selectMode returns early for the tab already open, but the click still sounds.
        playClick(self);
    });
}

// Takes the mode, workingArray and filters as they stand and passes them to the new row's
// constructor, so callers must set them first. The row class depends on the mode, while the holder
// clip is made once and used again for later rows.
void ShopScreen_populateScroller(ScriptObject* self, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    const Atom module = moduleOf(self);
    // The old row goes.
    if (ScriptObject* scroller = screen.scroller()) {
        call(t, scroller->toAtom(), gamelib::members::any::destroy);
        // Cleared at once, so that an error while the new row is built does not leave a destroyed
        // row in the field.
        screen.setScroller(nullptr);
    }
    if (!screen.scrollerClip()) {
        const Atom holder = construct(t, "vexa.display.MovieClip");
        set(t, holder, "x", get(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
        shop::setNumber(t, holder, "y", 153);
        call(t, get(t, clipOf(self), gamelib::members::LobbyEditorScreen::scrollholder), "addChild",
            { holder });
        screen.setScrollerClip(static_cast<MovieClipObject*>(objectOf(holder)));
    }
    // The visible width, and padding that lets the first and the last
    // item reach the middle.
    const double left = shop::numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT);
    // The holder's x is left, so 200 - left is the point at x 200 measured from the holder's own
    // origin. With left at -100 and right at 500, width is 600 and pad is 300.
    const double width = shop::numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT) - left;
    const double pad = 200 - left;
    const Atom holder = screen.scrollerClip()->toAtom();
    const Atom list = listOf(screen.workingArray());
    const std::string mode = modeOf(self);
    Atom row;
    if (mode == "clothing") {
        // Cleared before the search, so when no set has the type of the open sub-section the row
        // gets null and followCentre uses -1 for all four colours. The first set that matches
        // wins.
        screen.setCurrentColorSet(nullptr);
        const Atom sets = listOf(screen.colorSets());
        const uint32_t n = atomIsNullOrUndefined(sets) ? 0 : lengthOf(t, sets);
        for (uint32_t i = 0; i < n; ++i) {
            const Atom each = elementAt(t, sets, i);
            if (shop::textOf(t, get(t, each, "type")) == shop::textOf(screen.filterShowType())) {
                screen.setCurrentColorSet(objectOf(each));
                break;
            }
        }
        row = construct(t, "verodIred.models.ShopScrollingClothingSet",
            { module, holder, list, number(t, 0), number(t, width), number(t, 80), number(t, pad),
                number(t, pad), shop::orNull(screen.previewGender()), shop::orNull(screen.filterShowType()),
                listOf(screen.currentColorSet()), number(t, screen.filterThemeMonth()) });
    } else if (mode == "upgrades") {
        row = construct(t, "verodIred.models.ShopScrollingUpgradeSet",
            { module, holder, list, number(t, 0), number(t, width), number(t, 80), number(t, pad),
                number(t, pad) });
    } else {
        // The mode goes along because this one row class serves furniture, posters and whatever
        // else is neither clothing nor upgrades.
        row = construct(t, "verodIred.models.ShopScrollingFurniSet",
            { module, holder, list, number(t, 0), number(t, width), number(t, 80), number(t, pad),
                number(t, pad), shop::orNull(screen.mode()) });
    }
    screen.setScroller(objectOf(row));
}

// Empties the list of colour sets and, when p_isSetup is true, fills it with one new set per type.
// currentColorSet is not touched here and may still refer to a destroyed set, so a clothing row
// must be rebuilt afterwards; populateScroller then looks the set up again.
void ShopScreen_setupColors(ScriptObject* self, bool p_isSetup, MethodEnv*)
{
    using namespace shopscreen;
    Toplevel* t = self->toplevel();
    Screen screen(self);
    if (ScriptObject* sets = screen.colorSets()) {
        // Runs from the end so that pop removes the very element just destroyed. A length of 3
        // visits 2, 1 and 0, and a length of 0 skips the loop. The vector itself is kept for the
        // next fill.
        for (uint32_t i = lengthOf(t, sets->toAtom()); i-- > 0;) {
            const Atom each = elementAt(t, sets->toAtom(), i);
            if (!atomIsNullOrUndefined(each))
                call(t, each, gamelib::members::any::destroy);
            setElement(t, sets->toAtom(), i, kNullAtom);
            call(t, sets->toAtom(), "pop");
        }
    } else {
        screen.setColorSets(objectOf(newVectorOf(t, "verodIred.data.TintGroupsColorSet")));
    }
    // With false the list ends up empty but not null.
    if (!p_isSetup)
        return;
    // Fresh sets: every colour chosen before is forgotten.
    for (std::string_view type : kColorSetTypes)
        call(t, screen.colorSets()->toAtom(), "push",
            { construct(t, "verodIred.data.TintGroupsColorSet", { textAtom(t, type) }) });
}

} // namespace tvmplus
