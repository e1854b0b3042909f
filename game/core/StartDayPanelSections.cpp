// game/core/StartDayPanelSections.cpp: the panel's sections. One section
// screen is shown at a time, made when entered and destroyed when left (the
// help screen stays, out of view, until the panel goes); the arrows page
// through the sections in order, the tabs jump to one, and the tabs' badges
// show where something is new.
#include "game/core/GameLog.h"
#include "game/core/StartDayPanelParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace startdaypanel {

// Each section screen's field, class and builder, in the order setSection
// visits them.
struct Section {
    // This one string is the section's name, the panel field holding its screen and the key for
    // screenNamed, so renaming one means renaming all three.
    const char* name;
    const char* cls;
    // The name of a panel method, called through the script object with true to make the screen
    // and false to destroy it. Those methods are the StartDayPanel_setup functions below, which
    // come back to build with the same row.
    const char* builder;
};
// Row order decides whether the new screen is made before the old one is destroyed. Going from
// stats to lobby, the lobby row comes first, so both screens exist for a moment; going from lobby
// to stats, the lobby is gone before stats is built. The first row is also what screenNamed falls
// back on.
constexpr Section kScreens[] = {
    { "charactereditor", "verodIred.screens.CharacterEditorScreen",
        gamelib::members::any::setupCharacterEditor },
    { "lobby", "verodIred.screens.LobbyEditorScreen", gamelib::members::StartDayPanel::setupLobby },
    { "stats", "verodIred.screens.StatScreen", gamelib::members::any::setupStats },
    { "stickers", "verodIred.screens.StickerScreen", gamelib::members::any::setupStickers },
    { "cookbook", "verodIred.screens.CookbookScreen", gamelib::members::any::setupCookbook },
    { "customers", "verodIred.screens.CustomerScreen", gamelib::members::any::setupCustomers },
    { "parade", "verodIred.screens.ParadeScreen", gamelib::members::any::setupParade },
    { "help", "verodIred.screens.HelpScreen", gamelib::members::any::setupHelp },
    { "settings", "verodIred.screens.SettingsScreen", gamelib::members::any::setupSettings },
};

// The parade's floats, each unlocked once one of its customers has served
// an order.
const std::initializer_list<const char*> kFloats[] = {
    { "Rir" },
    { "Zorev", "Zaro" },
    { "Dazuz", "Zirozo" },
    { "Penny", "Alberto" },
    { "Cooper", "Prudence" },
    { "Chuck", "Mandi" },
    { "Taylor", "Peggy" },
    { "James", "Revodi" },
    { "Doan", "Utah" },
    { "Velko", "Scooter" },
    { "Rudy", "Scarlett" },
    { "Cecilia", "Timm" },
    { "Duza Vediru", "Zivuz Vediru", "Little Devoziz" },
    { "Dorrin", "Clover" },
};

// The open section's name as a C++ string. A null field reads as "null", which matches no tab and
// no screen.
std::string sectionOf(ScriptObject* self)
{
    String* section = Panel(self).section();
    // The temporary UTF-8 copy lives until the returned std::string has taken its characters, so
    // the pointer from c_str is not left dangling.
    return section ? StringUtf8Copy(section).c_str() : "null";
}

// The section's place in the paging order, -1 for none.
int indexOf(std::string_view section)
{
    const auto found = std::find(std::begin(kSections), std::end(kSections), section);
    return found == std::end(kSections) ? -1 : int(found - std::begin(kSections));
}

// The character editor has no place of its own in kSections, so its index is -1. A null section
// gives -1 too, which is why the name is tested as well.
bool onClothes(ScriptObject* self)
{
    const std::string section = sectionOf(self);
    return indexOf(section) == -1 && section == "charactereditor";
}

// Plays the star on a section's tab from the given frame and makes it visible. Nothing here hides
// it again; setSection stops and hides it when that section is opened. The callers below use a
// different frame for each section, from 1 for the parade to 5 for the lobby.
void showBadge(Toplevel* t, ScriptObject* self, const char* section, int frame)
{
    const Atom star = get(t, get(t, clipOf(t, self), std::string("label_") + section), "newstar");
    call(t, star, "gotoAndPlay", { intToAtom(frame) });
    set(t, star, "visible", kTrueAtom);
}

// Only a real boolean true counts as a yes; any other value the script call returns, even a truthy
// one, is taken as no.
bool giftsWaiting(Toplevel* t, ScriptObject* self)
{
    return call(t, get(t, moduleOf(self), gamelib::members::GameModule::customerData),
               gamelib::members::CustomerData::anyCustomersHaveGiftBox, { kFalseAtom })
        == kTrueAtom;
}

// A section builder: makes the screen when asked and missing, destroys it
// when told and present.
void build(Toplevel* t, ScriptObject* self, const Section& section, bool create)
{
    const Atom me = self->toAtom();
    const Atom screen = get(t, me, section.name);
    if (create) {
        // A screen that already exists is kept as it is. This is how a help screen left over from
        // an earlier visit is used again instead of being built twice.
        if (!atomIsNullOrUndefined(screen))
            return;
        Atom options = kNullAtom;
        // The string_view makes this compare characters; comparing the bare pointer with a literal
        // would compare addresses.
        if (std::string_view(section.name) == "parade") {
            options = construct(t, "Object");
            set(t, options, gamelib::members::ParadeScreen::fromButton, kTrueAtom);
        }
        set(t, me, section.name,
            construct(t, section.cls, { moduleOf(self), get(t, clipOf(t, self), "inside"), options }));
    } else if (!atomIsNullOrUndefined(screen)) {
        // The screen is destroyed before the field is cleared, and the cleared field is what lets
        // the next create build a fresh one.
        call(t, screen, gamelib::members::any::destroy);
        set(t, me, section.name, kNullAtom);
    }
}

const Section& screenNamed(std::string_view name)
{
    for (const Section& section : kScreens)
        if (section.name == name)
            return section;
    // Reached only for a name that is in no row; the setup functions below all pass names from the
    // table.
    return kScreens[0];
}

// Opens a section by calling setSection on the script object. The direction is -1 when moving
// towards the start of the paging order and 1 when moving towards its end, and setSection hands it
// on to the incoming screen.
void go(Toplevel* t, ScriptObject* self, std::string_view name, int direction)
{
    call(t, self->toAtom(), gamelib::members::any::setSection, { textAtom(t, name), intToAtom(direction) });
}

} // namespace startdaypanel

// Switches sections in a fixed order: tabs and title first, then the section field, then the
// screens. Asking for the section already open returns before anything is touched, so its screen
// is neither rebuilt nor added again.
void StartDayPanel_setSection(ScriptObject* self, String* p_name, double p_direction, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Null is spelled the same way as in sectionOf, so a null name while no section is set counts
    // as already open.
    const std::string name = p_name ? StringUtf8Copy(p_name).c_str() : "null";
    // Nothing to do when the section is already open.
    if (name == sectionOf(self))
        return;
    // The tab of the section (the statistics' for the character editor)
    // and the title.
    const Atom clip = clipOf(t, self);
    // Every tab is visited, so the one lit before is put back to frame 1 without having to
    // remember which it was.
    for (std::string_view section : kSections) {
        const Atom label = get(t, clip, "label_" + std::string(section));
        // For "charactereditor" the stats tab lights up and the title is "CLOTHES"; for "stats"
        // the same tab lights up and the title is "STATS".
        if (name == section || (name == "charactereditor" && section == "stats")) {
            call(t, label, "gotoAndStop", { intToAtom(2) });
            const Atom star = get(t, label, "newstar");
            // Opening a section is what clears its badge.
            call(t, star, "stop");
            set(t, star, "visible", kFalseAtom);
            std::string title = name == "charactereditor" ? "CLOTHES" : std::string(section);
            std::transform(title.begin(), title.end(), title.begin(),
                [](unsigned char c) { return char(std::toupper(c)); });
            set(t, get(t, clip, "section_txt"), "text", textAtom(t, title));
        } else {
            call(t, label, "gotoAndStop", { intToAtom(1) });
        }
    }
    // The new section's screen comes in; the old one goes.
    set(t, me, gamelib::members::StartDayPanel::section, textAtom(t, name));
    const Atom user = get(t, moduleOf(self), gamelib::members::GameModule::userData);
    // The section field already holds the new name here, so builders and screens that read it see
    // the section being entered, not the one being left.
    for (const Section& section : kScreens) {
        const std::string_view screenName = section.name;
        if (screenName == name) {
            call(t, me, section.builder, { kTrueAtom });
            // Read after the builder has run, because the builder is what fills the field.
            const Atom screen = get(t, me, section.name);
            if (screenName == "customers")
                call(
                    t, screen, gamelib::members::any::addToContainer, { number(t, p_direction), kFalseAtom });
            else
                call(t, screen, gamelib::members::any::addToContainer, { number(t, p_direction) });
            // Seeing the lobby uses up its news: with hasNewFurni cleared, checkForAdjustingIcons
            // does not badge the lobby again until something sets the flag.
            if (screenName == "lobby") {
                call(t, user, gamelib::members::UserData::setTrained, { textAtom(t, "decorate") });
                set(t, user, gamelib::members::UserData::hasNewFurni, kFalseAtom);
            }
        } else if (!atomIsNullOrUndefined(get(t, me, section.name))) {
            // The screen leaves its container before it is destroyed. A help screen once made
            // keeps its field set, so it gets this call again on each later switch to another
            // section.
            call(t, get(t, me, section.name), gamelib::members::any::removeFromContainer);
            // The help screen is kept, out of view, until the panel goes.
            if (screenName != "help")
                call(t, me, section.builder, { kFalseAtom });
        }
    }
    // The switch goes to the log.
    game::logDebug(t,
        game::join(t,
            { textAtom(t, "Switched to section: "), get(t, me, gamelib::members::StartDayPanel::section) }));
}

// Clicks are refused only while a lobby screen exists and its isMovingFurni is true, so paging
// cannot destroy the lobby with a piece of furniture in mid-move. With no lobby screen the answer
// is yes.
bool StartDayPanel_canClick(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom lobby = get(t, self->toAtom(), gamelib::members::StartDayPanel::lobby);
    return atomIsNullOrUndefined(lobby)
        || get(t, lobby, gamelib::members::LobbyEditorScreen::isMovingFurni) != kTrueAtom;
}

void StartDayPanel_clickLeftButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::StartDayPanel::canClick) != kTrueAtom)
        return;
    // From the lobby (1) this gives 0, stats. From stats it gives -1, which wraps to 7, settings.
    // The character editor stands in the place of stats, so it goes straight to -1 and wraps the
    // same way.
    int previous = onClothes(self) ? -1 : indexOf(sectionOf(self)) - 1;
    if (previous < 0)
        previous = kSectionCount - 1;
    // The direction follows the arrow, not the index: wrapping from stats to settings still passes
    // -1.
    go(t, self, kSections[previous], -1);
    playClick(t, self);
}

void StartDayPanel_clickRightButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::StartDayPanel::canClick) != kTrueAtom)
        return;
    // The character editor counts as place 0, so the next is 1, the lobby. From settings, 7 + 1
    // reaches kSectionCount and wraps to 0, stats.
    int next = onClothes(self) ? 1 : indexOf(sectionOf(self)) + 1;
    if (next >= kSectionCount)
        next = 0;
    go(t, self, kSections[next], 1);
    playClick(t, self);
}

void StartDayPanel_clickSectionButton(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::StartDayPanel::canClick) != kTrueAtom || !p_e)
        return;
    // The tab pressed: the name after "label_".
    const Atom pressed = get(t, p_e->toAtom(), "currentTarget");
    const std::string tabName = StringUtf8Copy(t->core()->atomToString(get(t, pressed, "name"))).c_str();
    const std::string::size_type at = tabName.find("label_");
    // The 6 is the length of "label_": "label_parade" gives "parade".
    const std::string name = at == std::string::npos ? std::string() : tabName.substr(at + 6);
    const int target = indexOf(name);
    // The direction comes from comparing places: parade (5) to lobby (1) gives -1. The character
    // editor counts as 0, so pressing the stats tab from there gives 1, as clickSwitchToStats
    // does. Pressing the open section's own tab changes nothing in setSection, but the click is
    // still heard.
    const int reference = onClothes(self) ? 0 : indexOf(sectionOf(self));
    go(t, self, name, target < reference ? -1 : 1);
    playClick(t, self);
}

// Opens the cookbook and passes the click on to its screen. If the cookbook is already open, go
// has no effect and the screen still gets the call.
void StartDayPanel_clickCookbookChange(ScriptObject* self, Atom, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    go(t, self, gamelib::members::StartDayPanel::cookbook, 1);
    playClick(t, self);
    // Read only after go, since the switch is what creates the screen.
    const Atom cookbook = get(t, self->toAtom(), gamelib::members::StartDayPanel::cookbook);
    if (!atomIsNullOrUndefined(cookbook))
        call(t, cookbook, gamelib::members::CookbookScreen::clickChangeFromInfoPanel);
}

void StartDayPanel_clickSwitchToClothes(ScriptObject* self, Atom, MethodEnv*)
{
    startdaypanel::go(self->toplevel(), self, gamelib::members::StartDayPanel::charactereditor, -1);
}

void StartDayPanel_clickSwitchToStats(ScriptObject* self, Atom, MethodEnv*)
{
    startdaypanel::go(self->toplevel(), self, gamelib::members::StartDayPanel::stats, 1);
}

// Runs five independent checks, each of which can only turn a badge on. Badges go off in
// setSection.
void StartDayPanel_checkForAdjustingIcons(ScriptObject* self, MethodEnv* env)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom module = moduleOf(self);
    const Atom user = get(t, module, gamelib::members::GameModule::userData);
    const double floats = t->core()->atomToNumber(
        game::call(t, self->toAtom(), gamelib::members::StartDayPanel::getFloatsInParade));
    // The badge needs more floats than the player has seen: 5 unlocked against 3 seen shows it, 5
    // against 5 does not.
    if (floats > numberAt(t, user, gamelib::members::UserData::seenFloatsInParade))
        showBadge(t, self, gamelib::members::StartDayPanel::parade, 1);
    if (get(t, user, gamelib::members::UserData::hasNewFurni) == kTrueAtom)
        showBadge(t, self, gamelib::members::StartDayPanel::lobby, 5);
    if (giftsWaiting(t, self))
        showBadge(t, self, gamelib::members::StartDayPanel::customers, 4);
    if (call(t, user, gamelib::members::UserData::hasNewSpecials) == kTrueAtom)
        showBadge(t, self, gamelib::members::StartDayPanel::cookbook, 3);
    BodyScope s(env);
    if (call(t, get(t, module, gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::hasNewStickerQuests)
        == kTrueAtom)
        showBadge(t, self, gamelib::members::StartDayPanel::stickers, 2);
}

// Counts floats, not customers, so the result runs from 0 to 14, the number of groups in kFloats.
double StartDayPanel_getFloatsInParade(ScriptObject* self, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom module = moduleOf(self);
    const Atom user = get(t, module, gamelib::members::GameModule::userData);
    const Atom customers = get(t, module, gamelib::members::GameModule::customerData);
    double count = 0;
    for (const auto& group : kFloats)
        for (const char* name : group) {
            // Order totals are looked up by customer index, so each name is turned into its index
            // first.
            const Atom id
                = call(t, customers, gamelib::members::any::getCustomerIndex, { textAtom(t, name) });
            if (t->core()->atomToNumber(
                    call(t, user, gamelib::members::UserData::getCustomerTotalOrders, { id }))
                > 0) {
                ++count;
                // One served customer is enough for a float: with orders from both Penny and
                // Alberto, their group still adds 1.
                break;
            }
        }
    game::logDebug(t, game::join(t, { textAtom(t, "Floats in parade: "), number(t, count) }));
    return count;
}

// This and the setup functions after it are the builders named in kScreens. Each only picks its
// row and leaves the work to build; the name given here must match a row, or the character
// editor's row would be used.
void StartDayPanel_setupStats(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("stats"), p_create);
}
void StartDayPanel_setupCharacterEditor(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("charactereditor"), p_create);
}
void StartDayPanel_setupLobby(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("lobby"), p_create);
}
void StartDayPanel_setupStickers(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("stickers"), p_create);
}
void StartDayPanel_setupCookbook(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("cookbook"), p_create);
}
void StartDayPanel_setupCustomers(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("customers"), p_create);
}
void StartDayPanel_setupParade(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("parade"), p_create);
}
// setSection calls this only with true, since it leaves the help screen standing when another
// section opens.
void StartDayPanel_setupHelp(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("help"), p_create);
}
void StartDayPanel_setupSettings(ScriptObject* self, bool p_create, MethodEnv*)
{
    startdaypanel::build(self->toplevel(), self, startdaypanel::screenNamed("settings"), p_create);
}

// A sticker earned while the panel is up may leave a gift for a customer.
void StartDayPanel_onEarnedSticker(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    // The module is needed to ask about gifts and the clip to reach the tab, so without either
    // there is nothing to do. While the customers section is open its badge stays hidden.
    if (!Panel(self).gameObj() || !Panel(self).clip() || sectionOf(self) == "customers")
        return;
    if (giftsWaiting(t, self))
        showBadge(t, self, gamelib::members::StartDayPanel::customers, 4);
}

} // namespace tvmplus
