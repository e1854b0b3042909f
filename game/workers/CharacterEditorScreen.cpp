// game/workers/CharacterEditorScreen.cpp: the character editor, hosted as
// the "charactereditor" section of the between-days panel and the pause
// menu, and in create mode by the custom worker screen. It edits the chef's
// or the waiter's record in place, redraws only the slot that changed on
// its two avatars, and on closing after a change tells the game to redraw
// its workers and saves both records (its hosts save in create mode).
#include "gen/game/CharacterEditorScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/screens/SectionHosting.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tvmplus {

namespace chareditor {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// Setup and teardown both go through press() with this one event name, so a listener that was
// added can be found again and removed.
constexpr const char* kPress = "mouseDown";
// The order is fixed by the art: entry i belongs to tab_i and div_i, and its icon is frame i + 2,
// so "hat" at index 3 is tab_3 with icon frame 5. The names double as property names of the worker
// record, which setClothingThemeIcon reads by them.
constexpr const char* kClothesSections[]
    = { "shirt", "pants", "jacket", "hat", "shoes", "acca", "accb", "accc", "accd" };
// Entry i belongs to tab_i of the body strip, here with icon frame i + 1, so "eyes" at index 4
// shows frame 5. Create mode adds a seventh entry to the script array made from this table, not to
// the table.
constexpr const char* kBodySections[] = { "body", "hair", "color", "mouth", "eyes", "eyestyle" };
// Names are kept without their item prefix. randomizeHair puts "hair_" in front, so "short02" is
// worn as "hair_short02". A name the clothing data lacks is logged by checkRandomItems but can
// still be picked.
constexpr const char* kRandomGuyHair[] = { "altback1", "altfront1", "short02", "messyback2", "messyfront1",
    "smoothleft", "smoothback2", "wavyleft" };
constexpr const char* kRandomGirlHair[] = { "ponytailM", "straightM", "waveM", "waveL", "flipM", "curlM",
    "swirlL", "pigtailsS", "pigtailsL", "flock", "curlback" };
// These get the prefix "hairparts_b_" instead of "hair_", so "arc" becomes "hairparts_b_arc" in
// the record's bangs slot.
constexpr const char* kRandomGirlBangs[] = { "arc", "beach", "blunt", "breeze", "cheer", "drape", "fringe",
    "hotrod", "pixie", "shy", "split", "sweep", "bettie", "clip" };
// These are indices into WorkerData's hairColorOptions, not colours. The highest is 23, so that
// list needs at least 24 entries for each pick to find one.
constexpr double kRandomHairColors[] = { 4, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23 };
// The slots whose change the avatars greet with the larger reaction.
constexpr std::string_view kBigReactions[] = { "hair", "accd", "acca", "hat" };
// Applied to the chosen tab's icon only; markTabs gives the other icons a plain ColorTransform to
// take the tint off again.
constexpr double kSelectedIconTint = 0x956536;
// Used in the create panel while the name shown is the default one standing in for a missing name.
constexpr double kDefaultNameColour = 0x959595;
// Used in the create panel once the player has entered a name of their own.
constexpr double kNameColour = 0x000000;

Toplevel* top(ScriptObject* self)
{
    return self->toplevel();
}
// The screen's state lives in properties of the script object, not in C++ variables, so each
// helper reads the present value when it is called and nothing here has to be kept in step.
Atom field(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), self->toAtom(), name);
}
void setField(ScriptObject* self, std::string_view name, Atom value)
{
    set(self->toplevel(), self->toAtom(), name, value);
}
// destroy sets this field to null, which is why addToContainer, updateScreen and updateLayout test
// it with present() before they touch the art.
Atom clipOf(ScriptObject* self)
{
    return field(self, gamelib::members::CharacterEditorScreen::clip);
}
// Reaches one level down only. Deeper parts, such as the create panel's warning, take a further
// get() on the result.
Atom child(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), clipOf(self), name);
}
// Cleared at the end of destroy. Everything reached through moduleField or userData depends on it,
// so those helpers belong before that point.
Atom module(ScriptObject* self)
{
    return field(self, gamelib::members::CharacterEditorScreen::gameObj);
}
Atom moduleField(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), module(self), name);
}
Atom userData(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::userData);
}
Atom boolAtom(bool value)
{
    return value ? kTrueAtom : kFalseAtom;
}
// Compares with the true atom itself, so a stored 1 or a non-empty string counts as false. The
// constructor therefore turns the flags it takes from params into real booleans first.
bool isTrue(ScriptObject* self, std::string_view name)
{
    return field(self, name) == kTrueAtom;
}
std::string textOf(Toplevel* t, Atom value)
{
    // Null and undefined become an empty string here, so an unset slot tests as empty instead of
    // being converted to a word.
    if (atomIsNullOrUndefined(value))
        return {};
    // The UTF-8 copy is a temporary that lives to the end of this statement, long enough for the
    // returned std::string to take its characters.
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}
std::string textField(ScriptObject* self, std::string_view name)
{
    return textOf(self->toplevel(), field(self, name));
}
using game::numberOf;
using game::present;
// Spaces removed, as the name checks test a name.
bool blank(std::string_view text)
{
    // An empty text has no such character either, so "" and "   " are both blank while " a" is
    // not. Only the space counts: a tab would be content.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The sound manager is looked up through the module, so this has to run before destroy clears
// gameObj.
void playClick(ScriptObject* self)
{
    Toplevel* t = top(self);
    call(t, moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
}
void log(ScriptObject* self, std::string_view line)
{
    game::logDebug(top(self), game::text(top(self), line));
}
// One routine does both adding and removing. removeEventListener matches on the event and the
// function, so a handler must be taken off with the same target, event and handler name it was put
// on with.
void listen(ScriptObject* self, Atom target, std::string_view event, std::string_view handler, bool on)
{
    Toplevel* t = top(self);
    // A button the art does not have is passed over, so setup and teardown can list the full set
    // of controls without testing each one.
    if (!present(target))
        return;
    call(t, target, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, event), game::method(t, self->toAtom(), handler) });
}
void press(ScriptObject* self, Atom target, std::string_view handler, bool on)
{
    listen(self, target, kPress, handler, on);
}
void showClip(Toplevel* t, Atom clip, bool visible)
{
    set(t, clip, "visible", boolAtom(visible));
}
// With enabled true and children false the clip itself receives the press, whichever part of it
// was hit. With both false neither the clip nor its parts take the mouse.
void pointer(Toplevel* t, Atom clip, bool enabled, bool children)
{
    set(t, clip, "mouseEnabled", boolAtom(enabled));
    set(t, clip, "mouseChildren", boolAtom(children));
}
// Frames count from 1, and the playhead stays on the frame given.
void gotoFrame(Toplevel* t, Atom clip, double frame)
{
    call(t, clip, "gotoAndStop", { number(t, frame) });
}
// The result stays an atom, so it can be stored straight into an x or a field. Only the tab
// spacing in updateLayout turns it into a number, because it is multiplied there.
Atom layoutX(Toplevel* t, double narrow, double middle, double wide)
{
    return call(t, definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
        { number(t, narrow), number(t, middle), number(t, wide) });
}
// A name field at size 14, shrunk to fit down to 5 and centred; the name tag
// also goes back to the top of its holder.
void fitName(Toplevel* t, Atom nameField, Atom text, bool toTop)
{
    // The steps depend on their order: the size goes back to 14 first, then the text is set, then
    // it is shrunk. Without the reset, a short name entered after a long one would start from the
    // long one's smaller size.
    const Atom strings = definition(t, "quillane.api.utils.StringUtility");
    if (toTop)
        call(t, strings, gamelib::members::StringUtility::resetTextSize,
            { nameField, number(t, 14), number(t, 0) });
    else
        call(t, strings, gamelib::members::StringUtility::resetTextSize, { nameField, number(t, 14) });
    set(t, nameField, "text", text);
    // The text is read back from the field and converted to a string, so the fitting works on what
    // the field now holds, even if the value passed in was not a string.
    call(t, strings, gamelib::members::StringUtility::resizeTextToFit,
        { nameField, t->core()->atomToString(get(t, nameField, "text"))->toAtom(), number(t, 5),
            textAtom(t, "center") });
}
// This is the tag of the normal mode. Create mode hides its holder and shows the name in the
// create panel's own name_txt.
Atom nameTag(ScriptObject* self)
{
    return get(top(self), child(self, "nameholder"), "name_txt");
}

uint32_t lengthOf(Toplevel* t, Atom list)
{
    // NaN fails the comparison as well as zero and negatives do, so a list without a usable length
    // counts as empty and the loops over it do nothing.
    const double n = numberOf(t, get(t, list, "length"));
    return n > 0 ? uint32_t(n) : 0;
}
Atom at(Toplevel* t, Atom list, uint32_t i)
{
    // Elements are read as properties named by their index: i = 3 reads "3". There is no range
    // check here; callers stay below lengthOf.
    return get(t, list, std::to_string(i));
}
template <class Item, size_t N> Atom listOf(Toplevel* t, const Item (&items)[N])
{
    // Each call makes a new script array, so pushing onto one, as create mode does with the body
    // sections, leaves the constant table and the arrays of other editors unchanged.
    const Atom list = construct(t, "Array");
    for (const Item& item : items) {
        // The choice is made at compile time because number() does not take a C string, nor
        // textAtom() a double; only the fitting branch is compiled for each item type.
        if constexpr (std::is_same_v<Item, double>)
            call(t, list, "push", { number(t, item) });
        else
            call(t, list, "push", { textAtom(t, item) });
    }
    return list;
}

// Either flag is enough: firsttime stands for the chef and firstwaiter for the waiter. Which of
// the two is being made is decided by firstwaiter alone.
bool createMode(ScriptObject* self)
{
    return isTrue(self, gamelib::members::CharacterEditorScreen::firsttime)
        || isTrue(self, gamelib::members::CharacterEditorScreen::firstwaiter);
}
// Reads the mode being edited now, which setupScreen and switchWorkerMode write. Any text other
// than "waiter" counts as the worker, so the answer means nothing until setupScreen has set
// whichMode.
bool waiterMode(ScriptObject* self)
{
    return textField(self, gamelib::members::any::whichMode) == "waiter";
}
// The edited worker is the player's own design, not a premade one.
bool isCustom(ScriptObject* self)
{
    // The kind is kept separately for the chef and the waiter, so the answer can change when
    // whichMode does. switchWorkerMode asks only after it has written the new mode.
    const Atom kind = get(top(self), userData(self),
        waiterMode(self) ? gamelib::members::UserData::whichWaiter
                         : gamelib::members::UserData::whichCharacter);
    return textOf(top(self), kind) == "custom";
}
// The set is the name of the child clip, "clothes" or "body", and i is the index in the matching
// section list: ("clothes", 3) is clothes.tab_3, the hat tab.
Atom tabOf(ScriptObject* self, std::string_view set, uint32_t i)
{
    return get(top(self), child(self, set), "tab_" + std::to_string(i));
}
// Divider i stands to the right of tab i, so a tab in the middle lies between dividers i - 1 and
// i.
Atom dividerOf(ScriptObject* self, std::string_view set, uint32_t i)
{
    return get(top(self), child(self, set), "div_" + std::to_string(i));
}

// The two views take different animation names, because the mirror has its own version of a
// reaction, such as "react1" beside "react1_mirror". Neither avatar is tested here, so call this
// between makeAvatars and dropAvatars.
void playOn(ScriptObject* self, const char* front, const char* mirror)
{
    Toplevel* t = top(self);
    call(t, field(self, gamelib::members::CharacterEditorScreen::worker),
        gamelib::members::any::playAnimation, { textAtom(t, front) });
    call(t, field(self, gamelib::members::CharacterEditorScreen::workerReverse),
        gamelib::members::any::playAnimation, { textAtom(t, mirror) });
}

// The fields are overwritten without a look at what they held, so existing avatars have to go
// through dropAvatars first, as switchWorkerMode does.
void makeAvatars(ScriptObject* self)
{
    Toplevel* t = top(self);
    // Both views are given the same record. An edit therefore needs one write to workerData,
    // followed by a redraw call to each view.
    const Atom record = field(self, gamelib::members::CharacterEditorScreen::workerData);
    setField(self, gamelib::members::CharacterEditorScreen::worker,
        construct(t, "verodIred.models.Worker",
            { module(self), child(self, "workerholder"), record,
                field(self, gamelib::members::CharacterEditorScreen::workerX),
                field(self, gamelib::members::CharacterEditorScreen::workerY),
                field(self, gamelib::members::CharacterEditorScreen::workerScale) }));
    // The mirror view differs by its holder, its position and the extra true at the end; the scale
    // is shared with the front view.
    setField(self, gamelib::members::CharacterEditorScreen::workerReverse,
        construct(t, "verodIred.models.Worker",
            { module(self), child(self, "mirrorholder"), record,
                field(self, gamelib::members::CharacterEditorScreen::workerReverseX),
                field(self, gamelib::members::CharacterEditorScreen::workerReverseY),
                field(self, gamelib::members::CharacterEditorScreen::workerScale), kTrueAtom }));
}

// Leaves both fields null, so the present() tests in updateScreen and updateLayout skip the
// avatars until makeAvatars has run again.
void dropAvatars(ScriptObject* self)
{
    Toplevel* t = top(self);
    for (const char* name : { gamelib::members::CharacterEditorScreen::worker,
             gamelib::members::CharacterEditorScreen::workerReverse }) {
        const Atom avatar = field(self, name);
        if (!present(avatar))
            continue;
        // The animation is stopped while the avatar is still whole; destroy comes after it.
        call(t, avatar, gamelib::members::any::stopAnimation);
        call(t, avatar, gamelib::members::any::destroy);
        setField(self, name, kNullAtom);
    }
}

void dropPanel(ScriptObject* self, const char* name)
{
    const Atom panel = field(self, name);
    if (!present(panel))
        return;
    call(top(self), panel, gamelib::members::any::destroy);
    // The null is what later calls go by: setSection reopens a section's panel when this field is
    // empty, and updateScreen does not step a panel that is gone.
    setField(self, name, kNullAtom);
}

void dropTextInput(ScriptObject* self)
{
    // The text entry follows the same rule as the panels. It is dropped before a new one opens, so
    // at most one is held in the field.
    dropPanel(self, gamelib::members::any::inputScreen);
}

// Tab i of a mode selected or not: its frame, its icon's tint, and (for
// the clothes) the new-item marker cleared when it is chosen.
void markTabs(ScriptObject* self, bool clothes, std::string_view section)
{
    // The section is matched by name. If it matches none, as with the empty text from an
    // unreadable tab name, each tab ends up unselected and each divider visible.
    Toplevel* t = top(self);
    const char* setName = clothes ? "clothes" : "body";
    const Atom sections = field(self,
        clothes ? gamelib::members::CharacterEditorScreen::clothesSections
                : gamelib::members::CharacterEditorScreen::bodySections);
    const uint32_t count = lengthOf(t, sections);
    // Brings back the dividers the former choice had hidden. Moving from tab 2 to tab 4 shows
    // div_1 and div_2 again here, and the next loop then hides div_3 and div_4.
    for (uint32_t i = 0; i < count; ++i)
        showClip(t, dividerOf(self, setName, i), true);
    for (uint32_t i = 0; i < count; ++i) {
        const Atom tab = tabOf(self, setName, i);
        const Atom icon = get(t, tab, "icon");
        if (textOf(t, at(t, sections, i)) == section) {
            // Frame 1 is the selected look of a tab and frame 2 the unselected one.
            gotoFrame(t, get(t, tab, "tab"), 1);
            set(t, get(t, icon, "transform"), "colorTransform",
                call(t, moduleField(self, gamelib::members::GameModule::clothingData),
                    gamelib::members::any::createColorTransform, { number(t, kSelectedIconTint) }));
            // The first tab has no divider on its left, and i is unsigned, so 0 - 1 would wrap
            // round to a huge index.
            if (i >= 1)
                showClip(t, dividerOf(self, setName, i - 1), false);
            showClip(t, dividerOf(self, setName, i), false);
            if (clothes) {
                // The star is cleared in two places: on the tab for now, and in the user data so
                // that the next setupScreen finds no flag and does not show it again.
                const Atom star = get(t, tab, "newstar");
                call(t, star, "stop");
                showClip(t, star, false);
                call(t, userData(self), gamelib::members::UserData::removeNewClothingFlag,
                    { textAtom(t, section) });
            }
        } else {
            // A ColorTransform made without arguments leaves colours as they are, which removes
            // the tint an earlier selection put on the icon.
            gotoFrame(t, get(t, tab, "tab"), 2);
            set(t, get(t, icon, "transform"), "colorTransform", construct(t, "vexa.geom.ColorTransform"));
        }
    }
}

// A section tab of either mode (the two differ in their sections, art and
// panel class).
void clickTab(ScriptObject* self, EventObject* event, String* given, bool clothes)
{
    // There are two ways in. A press brings an event and no section name; setSection and
    // switchWorkerMode bring a name and no event. The second way makes no click sound and rebuilds
    // the panel even if that section is already open.
    Toplevel* t = top(self);
    const Atom sections = field(self,
        clothes ? gamelib::members::CharacterEditorScreen::clothesSections
                : gamelib::members::CharacterEditorScreen::bodySections);
    // Stays empty if neither a name nor a usable tab number arrives. The code below then runs with
    // an empty section name.
    std::string section = given ? StringUtf8Copy(given).c_str() : "";
    // A tab's press names the section by the tab's number.
    if (!given) {
        playClick(self);
        if (event) {
            // currentTarget is the clip the listener was put on, so this is the tab itself even
            // when the press landed on its icon.
            const std::string name = textOf(t, get(t, get(t, event->toAtom(), "currentTarget"), "name"));
            const std::string::size_type mark = name.find("tab_");
            // The four characters of "tab_" are skipped, so "tab_3" gives 3. A name without that
            // mark gives NaN, which fails the range test below.
            const double index = mark == std::string::npos
                ? NAN
                : numberOf(t, textAtom(t, std::string_view(name).substr(mark + 4)));
            // The upper bound keeps the index inside the list: with nine clothes sections, "tab_8"
            // is accepted and "tab_9" is not.
            if (index >= 0 && index < lengthOf(t, sections))
                section = textOf(t, at(t, sections, uint32_t(index)));
        }
    }
    // The tabs show the section chosen.
    markTabs(self, clothes, section);
    // The empty section name appears here too, which shows in the log that a press could not be
    // matched to a tab.
    log(self, "CLICKED: " + section);
    // A new section drops the old panel and opens its own.
    const char* panelField = clothes ? gamelib::members::CharacterEditorScreen::clothesPanel
                                     : gamelib::members::CharacterEditorScreen::bodyPanel;
    const char* currentField = clothes ? gamelib::members::CharacterEditorScreen::currentClothesSection
                                       : gamelib::members::CharacterEditorScreen::currentBodySection;
    const Atom current = field(self, currentField);
    const bool same = present(current) && textOf(t, current) == section;
    // The panel is kept only when the player presses the tab of a section that is already open. A
    // section passed by name always gets a new panel, which switchWorkerMode needs, since the open
    // one was built for the other worker.
    if (!(same && !given && present(field(self, panelField)))) {
        // The old panel goes first because the new one is built into the same clip and stored in
        // the same field.
        dropPanel(self, panelField);
        setField(self, panelField,
            construct(t,
                clothes ? "verodIred.models.CharacterClothesPanel" : "verodIred.models.CharacterBodyPanel",
                { module(self), self->toAtom(), child(self, clothes ? "clothes" : "body"),
                    textAtom(t, section),
                    get(t, field(self, gamelib::members::CharacterEditorScreen::workerData),
                        gamelib::members::any::gender) }));
    }
    // Remembered separately for clothes and body, so setSection can return to the last section of
    // a mode after its panel was dropped.
    setField(self, currentField, textAtom(t, section));
}

} // namespace chareditor

void CharacterEditorScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, Atom p_params, MethodEnv* env)
{
    using namespace chareditor;
    // The base constructor runs before any field is written, as the object is not fully set up
    // until then.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = top(self);
    // The arguments arrive as native pointers, and a null pointer has to be stored as the null
    // atom.
    setField(
        self, gamelib::members::CharacterEditorScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    setField(self, gamelib::members::CharacterEditorScreen::container,
        p_container ? p_container->toAtom() : kNullAtom);
    // Undefined is stored as null, so the field has one value for "no parameters".
    setField(self, gamelib::members::CharacterEditorScreen::params,
        atomIsNullOrUndefined(p_params) ? kNullAtom : p_params);
    // The lists become script arrays on the instance. They have to be in place before setupScreen,
    // which builds the tabs from two of them and draws random hair from the others.
    setField(self, gamelib::members::CharacterEditorScreen::randomGuyHair, listOf(t, kRandomGuyHair));
    setField(self, gamelib::members::CharacterEditorScreen::randomGirlHair, listOf(t, kRandomGirlHair));
    setField(self, gamelib::members::CharacterEditorScreen::randomGirlBangs, listOf(t, kRandomGirlBangs));
    setField(self, gamelib::members::CharacterEditorScreen::randomHairColors, listOf(t, kRandomHairColors));
    setField(self, gamelib::members::CharacterEditorScreen::clothesSections, listOf(t, kClothesSections));
    setField(self, gamelib::members::CharacterEditorScreen::bodySections, listOf(t, kBodySections));
    if (!atomIsNullOrUndefined(p_params)) {
        // Only flags that params itself has are taken over; the others keep the value they already
        // have. The value is converted to a boolean, so a 1 in params is stored as true and passes
        // isTrue.
        for (const char* flag : { gamelib::members::CharacterEditorScreen::firsttime,
                 gamelib::members::CharacterEditorScreen::firstwaiter,
                 gamelib::members::CharacterEditorScreen::inMenu })
            if (call(t, p_params, "hasOwnProperty", { textAtom(t, flag) }) == kTrueAtom)
                setField(self, flag, boolAtom(t->core()->atomToBoolean(get(t, p_params, flag))));
    }
    if (isTrue(self, gamelib::members::CharacterEditorScreen::firsttime))
        log(self, "CREATING YOUR FIRST CHARACTER!");
    if (isTrue(self, gamelib::members::CharacterEditorScreen::firstwaiter))
        log(self, "CREATING YOUR WAITER!");
    // Comes last because setupScreen works from the module, the flags and the lists stored above.
    call(t, self->toAtom(), gamelib::members::CharacterEditorScreen::setupScreen);
}

void CharacterEditorScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    // The order below carries meaning: the clip first, then the tabs, then the mode and its
    // record, then the avatars, the layout, and at the end the first section, whose panel needs
    // the record's gender.
    Toplevel* t = top(self);
    const Atom me = self->toAtom();
    const Atom user = userData(self);
    const bool create = createMode(self);
    const Atom clip = construct(t, "characterEditorMC");
    // Stored before anything else, because child() finds the parts of the art through this field.
    setField(self, gamelib::members::CharacterEditorScreen::clip, clip);
    // Making a new worker hides the controls of an existing one.
    const Atom panel = child(self, "createpanel");
    const Atom warning = get(t, panel, "warning");
    if (create) {
        for (const char* name : { "switcher", "stats_btn", "tabs", "nameholder" })
            showClip(t, child(self, name), false);
        set(t, child(self, "body"), "y", number(t, 78));
        set(t, child(self, "clothes"), "y", number(t, 78));
        showClip(t, panel, true);
        // The panel is one large button: its parts do not take the mouse, so a press anywhere on
        // it opens the name entry.
        pointer(t, panel, true, false);
        press(self, panel, gamelib::members::CharacterEditorScreen::clickChangeCreateName, true);
        // Taken from the flag and not from waiterMode(), since whichMode is written further down.
        const bool waiter = isTrue(self, gamelib::members::CharacterEditorScreen::firstwaiter);
        set(t, get(t, panel, "title_txt"), "text",
            textAtom(t, waiter ? "CREATE YOUR DRIVER!" : "CREATE YOUR CHEF!"));
        set(t, get(t, panel, "name_txt"), "text",
            call(t, me, gamelib::members::CharacterEditorScreen::getDefaultName,
                { textAtom(t, waiter ? "waiter" : "worker") }));
        // Frame 1 is the warning at rest. showNameWarning starts playing from frame 2.
        gotoFrame(t, warning, 1);
        showClip(t, warning, false);
    } else {
        showClip(t, child(self, "stats_btn"), true);
        press(self, child(self, "stats_btn"), gamelib::members::CharacterEditorScreen::clickStats, true);
        press(self, get(t, child(self, "tabs"), "change_btn"),
            gamelib::members::CharacterEditorScreen::clickChangeSection, true);
        // This branch opens on the worker, as firstwaiter is false here, so the tag begins with
        // myName and not the waiter's name.
        fitName(t, nameTag(self), get(t, user, gamelib::members::UserData::myName), true);
        // Switching makes sense only once a waiter exists, so until then the toggle is hidden.
        showClip(t, child(self, "switcher"),
            get(t, user, gamelib::members::UserData::didCreateWaiter) == kTrueAtom);
        showClip(t, panel, false);
        pointer(t, panel, false, false);
        gotoFrame(t, warning, 1);
    }
    // Each clothes tab, with a star when it holds new clothes.
    const Atom clothesSections = field(self, gamelib::members::CharacterEditorScreen::clothesSections);
    for (uint32_t i = 0; i < lengthOf(t, clothesSections); ++i) {
        const Atom tab = tabOf(self, "clothes", i);
        // Frame 13 is the icon without a theme. It holds until setClothingThemeIcon is called with
        // "all" near the end of this method.
        gotoFrame(t, get(t, tab, "theme_icon"), 13);
        const Atom star = get(t, tab, "newstar");
        const bool isNew
            = call(t, user, gamelib::members::UserData::hasNewClothingFlag, { at(t, clothesSections, i) })
            == kTrueAtom;
        showClip(t, star, isNew);
        // A star that is not shown is also stopped, so it does not run on unseen.
        if (!isNew)
            call(t, star, "stop");
        gotoFrame(t, get(t, tab, "tab"), 2);
        // The clothes icons start at frame 2: "shirt" at index 0 shows frame 2 and "accd" at index
        // 8 shows frame 10.
        gotoFrame(t, get(t, tab, "icon"), i + 2);
        press(self, tab, gamelib::members::CharacterEditorScreen::clickClothingTab, true);
        // Dividers sit between the tabs and must not catch presses.
        pointer(t, dividerOf(self, "clothes", i), false, false);
    }
    // Each body tab; a new worker gets an extra one.
    const Atom bodySections = field(self, gamelib::members::CharacterEditorScreen::bodySections);
    // Pushed before the loop below, so the added section gets its frame, icon and listener like
    // the six others. It becomes index 6, that is tab_6 with icon frame 7.
    if (create)
        call(t, bodySections, "push", { textAtom(t, "accd") });
    for (uint32_t i = 0; i < lengthOf(t, bodySections); ++i) {
        const Atom tab = tabOf(self, "body", i);
        gotoFrame(t, get(t, tab, "tab"), 2);
        gotoFrame(t, get(t, tab, "icon"), i + 1);
        press(self, tab, gamelib::members::CharacterEditorScreen::clickBodyTab, true);
        pointer(t, dividerOf(self, "body", i), false, false);
    }
    // Art without a seventh tab needs no hiding.
    if (!create) {
        game::guarded([&] {
            // Outside create mode the list has six entries, so its length, 6, is also the index of
            // the extra tab that has to be hidden.
            const uint32_t seventh = lengthOf(t, bodySections);
            const Atom tab = tabOf(self, "body", seventh);
            showClip(t, tab, false);
            pointer(t, tab, false, false);
            showClip(t, dividerOf(self, "body", seventh), false);
        });
    }
    // The worker or the waiter is edited.
    const bool waiter = isTrue(self, gamelib::members::CharacterEditorScreen::firstwaiter);
    // Written before the layout, the holiday meter and setSection, which ask waiterMode() or
    // isCustom() and would otherwise answer for the wrong worker.
    setField(
        self, gamelib::members::CharacterEditorScreen::whichMode, textAtom(t, waiter ? "waiter" : "worker"));
    // The module's own record is used for the edited worker, so choices made here go to the record
    // that checkForMatchingWorkers later reads from the module.
    setField(self, gamelib::members::CharacterEditorScreen::workerData,
        moduleField(self,
            waiter ? gamelib::members::GameModule::waiterData : gamelib::members::GameModule::workerData));
    // A new worker starts bareheaded with random hair.
    if (create) {
        set(t, field(self, gamelib::members::CharacterEditorScreen::workerData), gamelib::members::any::hat,
            textAtom(t, ""));
        // Done before the avatars are built, so they start with the new hair and need no redraw.
        // The argument asks for a random hair colour as well.
        call(t, me, gamelib::members::CharacterEditorScreen::randomizeHair, { kTrueAtom });
    }
    // Built with the positions the fields hold now; the updateLayout call further down then moves
    // the finished clips to the x for the screen's width.
    makeAvatars(self);
    // The tabs of a custom or a premade character.
    gotoFrame(t, child(self, "tabs"),
        textOf(t, get(t, user, gamelib::members::UserData::whichCharacter)) == "custom" ? 1 : 3);
    // Laid out, with the holiday meter filled.
    call(t, me, gamelib::members::CharacterEditorScreen::updateLayout, { kNullAtom });
    // This only works out the value the meter should reach. The bar is put there directly below,
    // so that it opens already filled; later changes are eased in by animateHolidaySpirit.
    call(t, me, gamelib::members::CharacterEditorScreen::updateHolidaySpirit);
    const Atom meter = get(t, child(self, "clothes"), "holidayspirit");
    if (present(meter))
        set(t, get(t, meter, "bar"), "scaleX",
            field(self, gamelib::members::CharacterEditorScreen::targetHolidaySpirit));
    // Replaces the frame 13 set in the tab loop with the frame that belongs to the item worn in
    // each slot.
    call(t, me, gamelib::members::CharacterEditorScreen::setClothingThemeIcon, { textAtom(t, "all") });
    // On a screen without an earlier section, this also opens the first tab, "body" or "shirt",
    // and so builds the first panel.
    call(t, me, gamelib::members::CharacterEditorScreen::setSection,
        { textAtom(t, create ? "body" : "clothes") });
    // The buttons and resizes are heard.
    press(
        self, child(self, "switcher"), gamelib::members::CharacterEditorScreen::clickSwitchWorkerMode, true);
    press(self, child(self, "nameholder"), gamelib::members::CharacterEditorScreen::clickChangeName, true);
    // The resize event goes to the same method that setup called with a null event; updateLayout
    // does not use the argument.
    listen(self, moduleField(self, gamelib::members::GameModule::apiHelper), "screenResized",
        gamelib::members::any::updateLayout, true);
    // Affects nothing on the screen. It only writes log lines about table entries that the game
    // data lacks.
    call(t, me, gamelib::members::CharacterEditorScreen::checkRandomItems);
}

void CharacterEditorScreen_addToContainer(ScriptObject* self, double p_side, MethodEnv*)
{
    using namespace chareditor;
    // Without a clip there is nothing to place, as after destroy.
    if (!present(clipOf(self)))
        return;
    // The section is placed first and the avatars are started afterwards; removeFromContainer
    // stops them again.
    game::addSectionToContainer(self, p_side);
    // The worker turns around on arrival.
    playOn(self, "stand", "turnaround");
}

void CharacterEditorScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    // Taking the section out does not destroy it: clip, panels and avatars stay, so addToContainer
    // can show it again. Only the animations are put to rest.
    game::removeSectionFromContainer(self);
    for (const char* name : { gamelib::members::CharacterEditorScreen::worker,
             gamelib::members::CharacterEditorScreen::workerReverse }) {
        const Atom avatar = field(self, name);
        if (!present(avatar))
            continue;
        call(t, avatar, gamelib::members::any::stopAnimation);
        // Parks the avatar on its first frame, so it does not stay frozen in the middle of a
        // movement.
        gotoFrame(t, get(t, avatar, gamelib::members::any::clip), 1);
    }
}

void CharacterEditorScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom me = self->toAtom();
    const Atom clip = clipOf(self);
    // Stops the step before any child is looked up once the clip has been let go.
    if (!present(clip))
        return;
    game::stepSectionSlide(self);
    // The mode toggle and the holiday meter move.
    call(t, me, gamelib::members::CharacterEditorScreen::updateModeToggle);
    call(t, me, gamelib::members::CharacterEditorScreen::animateHolidaySpirit);
    // The open panel runs.
    const bool clothes = textField(self, gamelib::members::CharacterEditorScreen::whichEditMode) == "clothes";
    const Atom panel = field(self,
        clothes ? gamelib::members::CharacterEditorScreen::clothesPanel
                : gamelib::members::CharacterEditorScreen::bodyPanel);
    if (present(panel))
        call(t, panel, gamelib::members::any::updateScreen);
    // Both views of the worker move.
    for (const char* name : { gamelib::members::CharacterEditorScreen::worker,
             gamelib::members::CharacterEditorScreen::workerReverse })
        if (present(field(self, name)))
            call(
                t, field(self, name), gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
}

void CharacterEditorScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    // A cleared gameObj marks a screen already destroyed, so a second call returns here and
    // nothing is saved or sent twice.
    if (!present(module(self)))
        return;
    game::dropCoverPiece(self);
    // A changed worker is told to the platform.
    const bool changed = isTrue(self, gamelib::members::CharacterEditorScreen::didChange);
    if (changed) {
        log(self, "Broadcasting workerChange on API.");
        call(t,
            get(t, moduleField(self, gamelib::members::GameModule::apiHelper),
                gamelib::members::APIHelper::api),
            gamelib::members::any::broadcastEvent, { textAtom(t, "workerChange") });
    }
    // Changes are saved, unless this is the first visit.
    if (!isTrue(self, gamelib::members::CharacterEditorScreen::firsttime)
        && (changed || isTrue(self, gamelib::members::CharacterEditorScreen::didClickChangeName))) {
        // A new name alone is enough to save but sends no workerChange, since only didChange leads
        // to the broadcast.
        log(self, "SAVE CHARACTER CHANGES");
        call(t, userData(self), gamelib::members::UserData::saveCharacterData);
    }
    // The panels and text entry go.
    dropPanel(self, gamelib::members::CharacterEditorScreen::clothesPanel);
    dropPanel(self, gamelib::members::CharacterEditorScreen::bodyPanel);
    // An open text entry holds a handler bound to this screen, so it goes while the screen is
    // still intact.
    dropTextInput(self);
    // The buttons are no longer heard.
    const Atom clip = clipOf(self);
    if (present(clip)) {
        // The list covers the buttons of both modes without asking which was set up; removing a
        // listener that was not added has no effect.
        press(self, child(self, "stats_btn"), gamelib::members::CharacterEditorScreen::clickStats, false);
        press(self, get(t, child(self, "tabs"), "change_btn"),
            gamelib::members::CharacterEditorScreen::clickChangeSection, false);
        press(self, child(self, "switcher"), gamelib::members::CharacterEditorScreen::clickSwitchWorkerMode,
            false);
        press(
            self, child(self, "nameholder"), gamelib::members::CharacterEditorScreen::clickChangeName, false);
        press(self, child(self, "createpanel"),
            gamelib::members::CharacterEditorScreen::clickChangeCreateName, false);
        const Atom clothesSections = field(self, gamelib::members::CharacterEditorScreen::clothesSections);
        // The lists are walked as they are now, so in create mode the body loop below includes the
        // extra section and its tab is released too.
        for (uint32_t i = 0; i < lengthOf(t, clothesSections); ++i) {
            const Atom tab = tabOf(self, "clothes", i);
            press(self, tab, gamelib::members::CharacterEditorScreen::clickClothingTab, false);
            call(t, get(t, tab, "newstar"), "stop");
        }
        const Atom bodySections = field(self, gamelib::members::CharacterEditorScreen::bodySections);
        for (uint32_t i = 0; i < lengthOf(t, bodySections); ++i)
            press(self, tabOf(self, "body", i), gamelib::members::CharacterEditorScreen::clickBodyTab, false);
    }
    // This needs the module to find apiHelper, so it has to come before gameObj is cleared. Left
    // in place, the listener would go on calling this screen at each resize.
    listen(self, moduleField(self, gamelib::members::GameModule::apiHelper), "screenResized",
        gamelib::members::any::updateLayout, false);
    // The avatars stand in holders inside the clip, so they are destroyed before the clip leaves
    // the stage.
    dropAvatars(self);
    // The clip leaves the stage and the screen lets go.
    if (present(clip)) {
        // A clip that is not on the display list has no parent, for example after
        // removeFromContainer took it out, and then there is nothing to remove it from.
        const Atom parent = get(t, clip, "parent");
        if (present(parent))
            call(t, parent, "removeChild", { clip });
    }
    setField(self, gamelib::members::CharacterEditorScreen::container, kNullAtom);
    setField(self, gamelib::members::CharacterEditorScreen::clip, kNullAtom);
    // Cleared last: the helpers above reach the user data and apiHelper through it, and its null
    // is the mark that destroy has run.
    setField(self, gamelib::members::CharacterEditorScreen::gameObj, kNullAtom);
}

// The type is at once the record's property to write, the slot the avatars redraw and the tab
// whose theme icon changes. A null sku is stored as an empty string, meaning nothing is worn in
// that slot.
void CharacterEditorScreen_changeClothingItem(ScriptObject* self, String* p_sku, String* p_type, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom me = self->toAtom();
    const std::string type = p_type ? StringUtf8Copy(p_type).c_str() : "";
    // The same text is passed to both avatars and to the theme icon. It must be a slot name such
    // as "hat"; the record is written before either view redraws, as both dress from it.
    const Atom typeAtom = textAtom(t, type);
    // The chosen item is worn.
    set(t, field(self, gamelib::members::CharacterEditorScreen::workerData), type,
        p_sku ? p_sku->toAtom() : textAtom(t, ""));
    // Both views dress anew.
    call(t, field(self, gamelib::members::CharacterEditorScreen::worker),
        gamelib::members::verodIred_models_Worker::redoClothing, { typeAtom });
    call(t, field(self, gamelib::members::CharacterEditorScreen::workerReverse),
        gamelib::members::verodIred_models_Worker::redoClothing, { typeAtom });
    // The theme icon and holiday meter follow; the change is marked.
    call(t, me, gamelib::members::CharacterEditorScreen::setClothingThemeIcon, { typeAtom });
    // Sets a new target only; the bar moves toward it over the following updateScreen calls.
    call(t, me, gamelib::members::CharacterEditorScreen::updateHolidaySpirit);
    // Makes destroy broadcast the change and save it.
    setField(self, gamelib::members::CharacterEditorScreen::didChange, kTrueAtom);
    // A big reaction for the large slots, a small one for the rest.
    bool big = false;
    // With the type "hat" the third table entry sets big and "react2" plays; "shirt" matches no
    // entry and plays "react1".
    for (std::string_view slot : kBigReactions)
        big = big || slot == type;
    if (big)
        playOn(self, "react2", "react2_mirror");
    else
        playOn(self, "react1", "react1_mirror");
    // Comes last, because the badge checks read the record and must see the item just put on.
    call(t, me, gamelib::members::CharacterEditorScreen::checkForChallenges);
}

// Writes one property of the record and then picks the narrowest redraw for it. Colour, skin and
// face fields have an update of their own; the rest goes through redoClothing.
void CharacterEditorScreen_changeBodyValue(ScriptObject* self, String* p_field, Atom p_value, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const std::string name = p_field ? StringUtf8Copy(p_field).c_str() : "";
    set(t, field(self, gamelib::members::CharacterEditorScreen::workerData), name, p_value);
    // Every body row choice is a change to keep: without the mark a chosen
    // skin, hair or eye style alone was neither told nor saved on closing.
    setField(self, gamelib::members::CharacterEditorScreen::didChange, kTrueAtom);
    // Both views show the new body feature, and react.
    const char* front = nullptr;
    // Both names stay null for changes that have their own update, such as hair colour or skin
    // tone, and then no reaction plays.
    const char* mirror = nullptr;
    for (const char* avatarName : { gamelib::members::CharacterEditorScreen::worker,
             gamelib::members::CharacterEditorScreen::workerReverse }) {
        const Atom avatar = field(self, avatarName);
        // The eyeStyle, eyeColor and freckles fields are not slots themselves, so their branch
        // redraws the hair type instead. A name that fits none of the branches is taken as a slot
        // name.
        if (name == gamelib::members::any::hairColor)
            call(t, avatar, gamelib::members::verodIred_models_Worker::updateHairColor);
        else if (name == gamelib::members::WorkerData::skinTone)
            call(t, avatar, gamelib::members::verodIred_models_Worker::updateSkinTone);
        else if (name == gamelib::members::WorkerData::eyeDefaultExpression
            || name == gamelib::members::WorkerData::mouthDefaultExpression)
            call(t, avatar, gamelib::members::verodIred_models_Worker::updateFacialLayout);
        else if (name == gamelib::members::WorkerData::eyeStyle || name == "eyeColor" || name == "freckles")
            call(t, avatar, gamelib::members::verodIred_models_Worker::redoClothing,
                { get(t, definition(t, "verodIred.data.ClothingItem"),
                    gamelib::members::ClothingItem::TYPE_HAIR) });
        else {
            call(t, avatar, gamelib::members::verodIred_models_Worker::redoClothing, { textAtom(t, name) });
            // For "bangs" this picks "react2" with "react2_mirror"; for a slot such as "body" it
            // picks "react1". The choice depends on the name only, so both passes of the loop set
            // the same pair.
            const bool hair = name == "hair" || name == "facialhair" || name == "bangs";
            front = hair ? "react2" : "react1";
            mirror = hair ? "react2_mirror" : "react1_mirror";
        }
    }
    // Played once after the loop, when both views have been redrawn, so front and mirror start
    // together.
    if (front)
        playOn(self, front, mirror);
}

void CharacterEditorScreen_changeGender(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    setField(self, gamelib::members::CharacterEditorScreen::didChange, kTrueAtom);
    const Atom record = field(self, gamelib::members::CharacterEditorScreen::workerData);
    const Atom kinds = definition(t, "verodIred.data.WorkerData");
    // Compares text with the constant from WorkerData. Anything that is not the male value is
    // switched to male, so an unset gender ends up male.
    const bool male = textOf(t, get(t, record, gamelib::members::any::gender))
        == textOf(t, get(t, kinds, gamelib::members::any::GENDER_MALE));
    call(t, record, gamelib::members::WorkerData::setGender,
        { get(t, kinds, male ? gamelib::members::any::GENDER_FEMALE : gamelib::members::any::GENDER_MALE) });
    // Has to follow setGender, since the record's gender decides which hair table is used and
    // whether bangs or facial hair are cleared.
    call(t, self->toAtom(), gamelib::members::CharacterEditorScreen::randomizeHair, { kTrueAtom });
    for (const char* name : { gamelib::members::CharacterEditorScreen::worker,
             gamelib::members::CharacterEditorScreen::workerReverse })
        call(t, field(self, name), gamelib::members::verodIred_models_Worker::updateModelLook, { kNullAtom });
    // Played only after both views have taken on the new look.
    playOn(self, "react1", "react1_mirror");
}

// Writes nothing to the worker record: whoever calls it has already changed the values, and this
// marks the change and lets both views lay out the face and weight again.
void CharacterEditorScreen_updateFace(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    setField(self, gamelib::members::CharacterEditorScreen::didChange, kTrueAtom);
    for (const char* name : { gamelib::members::CharacterEditorScreen::worker,
             gamelib::members::CharacterEditorScreen::workerReverse }) {
        call(t, field(self, name), gamelib::members::verodIred_models_Worker::updateFacialLayout);
        call(t, field(self, name), gamelib::members::verodIred_models_Worker::updateWeight);
    }
}

// Changes the record only. The views are not told, so it is called before they are built, in
// setupScreen, or before updateModelLook, in changeGender.
void CharacterEditorScreen_randomizeHair(ScriptObject* self, bool p_withColor, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom record = field(self, gamelib::members::CharacterEditorScreen::workerData);
    // Looked up once for the draws below, which use the script's own Math.random.
    const Atom math = definition(t, "Math");
    // A pick is entry floor(random x length); an empty table gives none.
    const auto pick = [&](std::string_view table, Atom& out) {
        const Atom list = field(self, table);
        const uint32_t n = lengthOf(t, list);
        // Returning false leaves the output untouched, and the callers then keep the record's old
        // value for that slot.
        if (n == 0)
            return false;
        const double r = numberOf(t, call(t, math, "random"));
        // With r = 0.5 and the eight guy styles, floor(4.0) picks index 4, "messyfront1". The
        // limit to n - 1 keeps the index inside the table even if the product should reach n.
        out = at(t, list, uint32_t(std::floor(r * n)) < n ? uint32_t(std::floor(r * n)) : n - 1);
        return true;
    };
    const auto pickColour = [&] {
        Atom index = kUndefinedAtom;
        // The flag is tested first, so no random number is drawn when the colour is to stay as it
        // is.
        if (!p_withColor || !pick(gamelib::members::CharacterEditorScreen::randomHairColors, index))
            return;
        // The colour is found in two steps: the pick gives a number such as 7, and entry 7 of
        // hairColorOptions is what the record stores.
        const Atom options = get(
            t, definition(t, "verodIred.data.WorkerData"), gamelib::members::WorkerData::hairColorOptions);
        set(t, record, gamelib::members::any::hairColor, get(t, options, textOf(t, index)));
    };
    const Atom kinds = definition(t, "verodIred.data.WorkerData");
    // Only the exact female value takes the first branch; any other gender gets the guy hair
    // table.
    const bool female = textOf(t, get(t, record, gamelib::members::any::gender))
        == textOf(t, get(t, kinds, gamelib::members::any::GENDER_FEMALE));
    Atom choice = kUndefinedAtom;
    if (female) {
        // The stored names have no prefix, so it is added here: "waveM" becomes "hair_waveM".
        if (pick(gamelib::members::CharacterEditorScreen::randomGirlHair, choice))
            set(t, record, gamelib::members::any::hair, textAtom(t, "hair_" + textOf(t, choice)));
        if (pick(gamelib::members::CharacterEditorScreen::randomGirlBangs, choice))
            set(t, record, gamelib::members::WorkerData::bangs,
                textAtom(t, "hairparts_b_" + textOf(t, choice)));
        // Facial hair is emptied after this, so a worker changed from male does not keep it.
        pickColour();
        set(t, record, gamelib::members::WorkerData::facialhair, textAtom(t, ""));
    } else {
        if (pick(gamelib::members::CharacterEditorScreen::randomGuyHair, choice))
            set(t, record, gamelib::members::any::hair, textAtom(t, "hair_" + textOf(t, choice)));
        set(t, record, gamelib::members::WorkerData::bangs, textAtom(t, ""));
        // Bangs were emptied just above, as the guy table has none. The facialhair slot is left as
        // it was.
        pickColour();
    }
}

bool CharacterEditorScreen_isDefaultName(ScriptObject* self, String* p_name, MethodEnv*)
{
    using namespace chareditor;
    // A missing name is not a default name; closeCreateTextInput deals with null separately by
    // treating it as empty text.
    if (!p_name)
        return false;
    Toplevel* t = top(self);
    const std::string name = StringUtf8Copy(p_name).c_str();
    // Both default texts are tested whatever the present mode, so the waiter's text entered for
    // the chef is also recognised as no real name.
    for (const char* mode : { "waiter", "worker" })
        if (textOf(t,
                call(t, self->toAtom(), gamelib::members::CharacterEditorScreen::getDefaultName,
                    { textAtom(t, mode) }))
            == name)
            return true;
    return false;
}

void CharacterEditorScreen_showNameWarning(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom warning = get(t, child(self, "createpanel"), "warning");
    // Plays from frame 2, because frame 1 is the resting state. Calling it again restarts the
    // warning from there.
    call(t, warning, "gotoAndPlay", { number(t, 2) });
    showClip(t, warning, true);
}

// Sets the visibility, the theme icon and the target value, but does not touch the bar itself,
// which setupScreen or animateHolidaySpirit moves.
void CharacterEditorScreen_updateHolidaySpirit(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom user = userData(self);
    const double month = numberOf(t, call(t, user, gamelib::members::UserData::getHolidayMonth));
    const Atom meter
        = present(clipOf(self)) ? get(t, child(self, "clothes"), "holidayspirit") : kUndefinedAtom;
    // A month of 0 or below, or one that is no number, means there is no holiday, and an existing
    // meter is hidden instead.
    if (month > 0 && present(meter)) {
        showClip(t, meter, true);
        // A second reading may find the month gone: the icon then shows no
        // theme.
        const double shown = numberOf(t, call(t, user, gamelib::members::UserData::getHolidayMonth));
        // The month number is used directly as the icon's frame: month 12 shows frame 12.
        gotoFrame(t, get(t, meter, "theme_icon"), shown == 0 ? 13 : shown);
        // The value is asked for the worker being edited, so switching between chef and waiter has
        // to call this method again, as switchWorkerMode does.
        setField(self, gamelib::members::CharacterEditorScreen::targetHolidaySpirit,
            call(t, user, gamelib::members::UserData::getClothingHolidaySpirit,
                { boolAtom(waiterMode(self)) }));
    } else if (present(meter)) {
        // Only hidden: the target keeps its last value, and animateHolidaySpirit leaves the bar
        // alone because it tests the month as well.
        showClip(t, meter, false);
    }
}

void CharacterEditorScreen_animateHolidaySpirit(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const double month = numberOf(t, call(t, userData(self), gamelib::members::UserData::getHolidayMonth));
    const Atom meter = get(t, child(self, "clothes"), "holidayspirit");
    // The same conditions as for showing the meter, so a hidden meter is not animated.
    if (month <= 0 || !present(meter))
        return;
    const Atom bar = get(t, meter, "bar");
    const double target
        = numberOf(t, field(self, gamelib::members::CharacterEditorScreen::targetHolidaySpirit));
    double scale = numberOf(t, get(t, bar, "scaleX"));
    // The exact comparison can succeed because the last step below stores the target itself.
    if (scale == target)
        return;
    // Each call covers a sixth of what is left. From 0 toward 1 the bar goes to 0.167, then 0.306,
    // slowing down as it gets closer. Once within 0.01 it is set to the target, here on the 26th
    // call.
    scale += (target - scale) / 6;
    set(t, bar, "scaleX", number(t, std::fabs(target - scale) <= 0.01 ? target : scale));
}

void CharacterEditorScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom clip = clipOf(self);
    // A resize can call this directly, so it checks for the clip itself.
    if (!present(clip))
        return;
    set(t, child(self, "curve"), "x", layoutX(t, -27, -72, -107));
    set(t, child(self, "mirror"), "x", layoutX(t, 72, 27, 12));
    // The two avatar positions are also kept in fields, because makeAvatars reads them when
    // switchWorkerMode builds new avatars after the layout was done.
    setField(self, gamelib::members::CharacterEditorScreen::workerX, layoutX(t, 3, -42, -56));
    setField(self, gamelib::members::CharacterEditorScreen::workerReverseX, layoutX(t, 73, 28, 14));
    set(t, child(self, "woodpiece"), "x", layoutX(t, 83, 109, 94));
    set(t, child(self, "stats_btn"), "x", layoutX(t, 395, 435, 453));
    // These four share one left edge, so whichever of the parts is on show lines up with the tabs.
    for (const char* name : { "tabs", "clothes", "body", "createpanel" })
        set(t, child(self, name), "x", layoutX(t, 94, 120, 105));
    set(t, child(self, "nameholder"), "x", layoutX(t, 1, -19, -34));
    // On the narrow layout the step is 43 and the gap 42, so tab_2 stands at 86, div_2 at 128 and
    // tab_3 at 129: each divider lies one unit before the next tab.
    const double step = numberOf(t, layoutX(t, 43, 45, 48));
    const double gap = numberOf(t, layoutX(t, 42, 43, 45));
    for (const char* set_ : { "clothes", "body" }) {
        const Atom tabs = child(self, set_);
        // Every tab the art has, the create mode's seventh body tab included.
        for (uint32_t i = 0;; ++i) {
            // Counts through the art and not the section list, and stops at the first number that
            // is missing, so tabs must be numbered from 0 without a break.
            const Atom tab = get(t, tabs, "tab_" + std::to_string(i));
            if (!present(tab))
                break;
            set(t, tab, "x", number(t, step * i));
            const Atom divider = get(t, tabs, "div_" + std::to_string(i));
            // A tab may come without a divider, for example the last one, and then only the tab is
            // moved.
            if (present(divider))
                set(t, divider, "x", number(t, step * i + gap));
        }
    }
    // Pairs each avatar with the field that holds its new x. Existing avatars are moved here;
    // avatars built later get the same value through makeAvatars.
    for (const auto& [avatar, x] : { std::pair { gamelib::members::CharacterEditorScreen::worker,
                                         gamelib::members::CharacterEditorScreen::workerX },
             std::pair { gamelib::members::CharacterEditorScreen::workerReverse,
                 gamelib::members::CharacterEditorScreen::workerReverseX } }) {
        const Atom worker = field(self, avatar);
        // Both the avatar and its clip are tested, so a layout made before either exists only
        // updates the stored positions.
        if (present(worker) && present(get(t, worker, gamelib::members::any::clip)))
            set(t, get(t, worker, gamelib::members::any::clip), "x", field(self, x));
    }
}

void CharacterEditorScreen_clickStats(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    playClick(self);
    log(self, "CLICK STATS");
    // The event is named after this method's own name constant. It is sent through apiHelper
    // itself, while destroy sends workerChange through the helper's api member.
    call(t, moduleField(self, gamelib::members::GameModule::apiHelper), gamelib::members::any::broadcastEvent,
        { textAtom(t, gamelib::members::CharacterEditorScreen::clickStats) });
}

// Serves presses and calls from code. A press toggles between the modes according to the strip's
// frame; a call names the mode it wants and the frame does not matter.
void CharacterEditorScreen_clickChangeSection(
    ScriptObject* self, MouseEventObject* p_event, String* p_mode, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const std::string mode = p_mode ? StringUtf8Copy(p_mode).c_str() : "";
    // The strip's frame tells what is on show: 1 is the clothes of a custom worker, 2 the body, 3
    // the clothes of a premade one.
    const double frame = numberOf(t, get(t, child(self, "tabs"), "currentFrame"));
    const char* target = nullptr;
    // A press on frame 1 leads to the body and a press on frame 2 back to the clothes. The custom
    // test guards presses only; a mode given by name is followed as it is.
    if (mode == "body" || (p_event && frame == 1 && isCustom(self)))
        target = "body";
    else if (mode == "clothes" || (p_event && frame == 2))
        target = "clothes";
    // A premade worker's strip (frame 3) has no body mode to go to.
    if (!target)
        return;
    call(t, self->toAtom(), gamelib::members::CharacterEditorScreen::setSection, { textAtom(t, target) });
    // Sounds only if a mode was chosen, as a press on a premade worker's strip has already
    // returned.
    playClick(self);
}

void CharacterEditorScreen_setSection(ScriptObject* self, String* p_mode, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom me = self->toAtom();
    const std::string mode = p_mode ? StringUtf8Copy(p_mode).c_str() : "";
    const bool clothes = mode == "clothes";
    // Any other mode leaves the screen exactly as it was.
    if (!clothes && mode != "body")
        return;
    showClip(t, child(self, "clothes"), clothes);
    showClip(t, child(self, "body"), !clothes);
    // Written before a tab is opened, so updateScreen steps the panel of the new mode from now on.
    setField(self, gamelib::members::CharacterEditorScreen::whichEditMode, textAtom(t, mode));
    // Must agree with how clickChangeSection reads the frames: 1 and 2 can be toggled by a press,
    // 3 cannot.
    gotoFrame(t, child(self, "tabs"), clothes ? (isCustom(self) ? 1 : 3) : 2);
    const char* currentField = clothes ? gamelib::members::CharacterEditorScreen::currentClothesSection
                                       : gamelib::members::CharacterEditorScreen::currentBodySection;
    const char* tabClick = clothes ? gamelib::members::CharacterEditorScreen::clickClothingTab
                                   : gamelib::members::CharacterEditorScreen::clickBodyTab;
    const Atom current = field(self, currentField);
    // The first visit to a mode opens its default section. Later visits reopen the remembered one,
    // but only if its panel is gone. The null event with a name makes clickTab build the panel
    // without a click sound.
    if (!present(current))
        call(t, me, tabClick, { kNullAtom, textAtom(t, clothes ? "shirt" : "body") });
    else if (!present(field(self,
                 clothes ? gamelib::members::CharacterEditorScreen::clothesPanel
                         : gamelib::members::CharacterEditorScreen::bodyPanel)))
        call(t, me, tabClick, { kNullAtom, current });
    // Only the other mode's panel goes; its remembered section stays, so coming back opens the
    // same tab again.
    dropPanel(self,
        clothes ? gamelib::members::CharacterEditorScreen::bodyPanel
                : gamelib::members::CharacterEditorScreen::clothesPanel);
}

void CharacterEditorScreen_clickSwitchWorkerMode(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    // Asks for the opposite of the present mode. The record, tabs and avatars all change inside
    // switchWorkerMode.
    call(t, self->toAtom(), gamelib::members::CharacterEditorScreen::switchWorkerMode,
        { textAtom(t, waiterMode(self) ? "worker" : "waiter") });
    playClick(self);
}

void CharacterEditorScreen_checkRandomItems(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom clothing = moduleField(self, gamelib::members::GameModule::clothingData);
    // Builds the same prefixed names as randomizeHair, so what is checked here is what would be
    // worn.
    const auto check = [&](const char* table, const char* prefix) {
        const Atom list = field(self, table);
        for (uint32_t i = 0; i < lengthOf(t, list); ++i) {
            const std::string name = textOf(t, at(t, list, i));
            // Anything but a true answer is logged. The entry stays in the list.
            if (call(t, clothing, gamelib::members::ClothingData::clothingExists,
                    { textAtom(t, prefix + name) })
                != kTrueAtom)
                log(self, std::string("ERROR - Could not find ") + prefix + name + " for randomizer");
        }
    };
    check(gamelib::members::CharacterEditorScreen::randomGuyHair, "hair_");
    check(gamelib::members::CharacterEditorScreen::randomGirlHair, "hair_");
    check(gamelib::members::CharacterEditorScreen::randomGirlBangs, "hairparts_b_");
    // The number of colours is the limit: with 24 options, index 23 is accepted and 24 is logged.
    const double colours = lengthOf(t,
        get(t, definition(t, "verodIred.data.WorkerData"), gamelib::members::WorkerData::hairColorOptions));
    const Atom indices = field(self, gamelib::members::CharacterEditorScreen::randomHairColors);
    // The test is written as "not less than", so an entry that is no number is logged too.
    for (uint32_t i = 0; i < lengthOf(t, indices); ++i)
        if (!(numberOf(t, at(t, indices, i)) < colours))
            log(self, "ERROR - There is no Hair Color at Index " + textOf(t, at(t, indices, i)));
}

// Moves one frame per call, so the toggle slides over several updates. Frame 1 is the worker's end
// and the last frame the waiter's; at either end the matching branch stops.
void CharacterEditorScreen_updateModeToggle(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom toggle = child(self, "switcher");
    const double frame = numberOf(t, get(t, toggle, "currentFrame"));
    if (!waiterMode(self) && frame > 1)
        call(t, toggle, "prevFrame");
    else if (waiterMode(self) && frame < numberOf(t, get(t, toggle, "totalFrames")))
        call(t, toggle, "nextFrame");
}

void CharacterEditorScreen_clickClothingTab(
    ScriptObject* self, MouseEventObject* p_event, String* p_section, MethodEnv*)
{
    using namespace chareditor;
    clickTab(self, p_event, p_section, true);
}

void CharacterEditorScreen_clickBodyTab(
    ScriptObject* self, MouseEventObject* p_event, String* p_section, MethodEnv*)
{
    using namespace chareditor;
    clickTab(self, p_event, p_section, false);
}

void CharacterEditorScreen_setClothingThemeIcon(ScriptObject* self, String* p_section, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    // A missing name means the icons of all clothes tabs are refreshed.
    const std::string section = p_section ? StringUtf8Copy(p_section).c_str() : "all";
    const Atom sections = field(self, gamelib::members::CharacterEditorScreen::clothesSections);
    const Atom record = field(self, gamelib::members::CharacterEditorScreen::workerData);
    // Asked once before the loop, so the icons set in one call are compared with the same month.
    const Atom month = call(t, userData(self), gamelib::members::UserData::getHolidayMonth);
    for (uint32_t i = 0; i < lengthOf(t, sections); ++i) {
        const std::string name = textOf(t, at(t, sections, i));
        // A name that is not in the list, such as "hair", matches no tab and changes no icon.
        if (section != "all" && section != name)
            continue;
        // The frame comes from the item now worn in that slot, so the record must be written
        // before this is called, as changeClothingItem does.
        const Atom frame = call(t, moduleField(self, gamelib::members::GameModule::clothingData),
            gamelib::members::ClothingData::getClothingThemeFrame,
            { t->core()->atomToString(get(t, record, name))->toAtom(), month });
        call(t, get(t, tabOf(self, "clothes", i), "theme_icon"), "gotoAndStop", { frame });
    }
}

void CharacterEditorScreen_clickChangeName(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    playClick(self);
    // Premade workers keep their names.
    if (!isCustom(self))
        return;
    // A second press replaces the open entry instead of leaving two on the screen.
    dropTextInput(self);
    const Atom name = get(t, userData(self),
        waiterMode(self) ? gamelib::members::UserData::waiterName : gamelib::members::UserData::myName);
    // The entry begins with the present name and receives closeTextInput as its handler, which
    // takes the typed text and closes the entry.
    setField(self, gamelib::members::CharacterEditorScreen::inputScreen,
        construct(t, "verodIred.screens.TextInputScreen",
            { module(self), name,
                game::method(t, self->toAtom(), gamelib::members::CharacterEditorScreen::closeTextInput),
                kFalseAtom }));
}

void CharacterEditorScreen_closeTextInput(ScriptObject* self, String* p_text, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const std::string text = p_text ? StringUtf8Copy(p_text).c_str() : "";
    // A blank or missing text keeps the old name and only closes the entry. Past this test p_text
    // cannot be null, because null was read as empty text.
    if (!blank(text)) {
        const Atom user = userData(self);
        const char* key
            = waiterMode(self) ? gamelib::members::UserData::waiterName : gamelib::members::UserData::myName;
        // Read before the new name is written, as it is needed for the comparison below.
        const std::string before = textOf(t, get(t, user, key));
        set(t, user, key, p_text->toAtom());
        fitName(t, nameTag(self), p_text->toAtom(), true);
        // Confirming the same name does not count as a change, so it alone causes no save in
        // destroy.
        if (before != text)
            setField(self, gamelib::members::CharacterEditorScreen::didClickChangeName, kTrueAtom);
    }
    dropTextInput(self);
}

void CharacterEditorScreen_clickChangeCreateName(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    playClick(self);
    dropTextInput(self);
    const Atom shown = get(t, get(t, child(self, "createpanel"), "name_txt"), "text");
    const Atom initial = call(t, self->toAtom(), gamelib::members::CharacterEditorScreen::isDefaultName,
                             { t->core()->atomToString(shown)->toAtom() })
            == kTrueAtom
        ? textAtom(t, "")
        : shown;
    setField(self, gamelib::members::CharacterEditorScreen::inputScreen,
        construct(t, "verodIred.screens.TextInputScreen",
            { module(self), initial,
                game::method(
                    t, self->toAtom(), gamelib::members::CharacterEditorScreen::closeCreateTextInput),
                kFalseAtom }));
}

// Shows the result in the create panel only: neither the user data nor the change flags are
// written here.
void CharacterEditorScreen_closeCreateTextInput(ScriptObject* self, String* p_text, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom me = self->toAtom();
    std::string text = p_text ? StringUtf8Copy(p_text).c_str() : "";
    // Entering the default text itself counts as entering nothing, so it is emptied here and ends
    // in the warning branch below.
    if (p_text
        && call(t, me, gamelib::members::CharacterEditorScreen::isDefaultName, { p_text->toAtom() })
            == kTrueAtom)
        text.clear();
    const Atom panel = child(self, "createpanel");
    const Atom nameField = get(t, panel, "name_txt");
    Atom shown;
    if (blank(text)) {
        call(t, me, gamelib::members::CharacterEditorScreen::showNameWarning);
        set(t, nameField, "textColor", number(t, kDefaultNameColour));
        // A blank name puts the default text for the present mode back, in its own colour, so the
        // panel is not left empty.
        shown = call(t, me, gamelib::members::CharacterEditorScreen::getDefaultName,
            { field(self, gamelib::members::CharacterEditorScreen::whichMode) });
    } else {
        set(t, nameField, "textColor", number(t, kNameColour));
        shown = textAtom(t, text);
        const Atom warning = get(t, panel, "warning");
        // Puts the warning back to its resting frame and hides it, undoing an earlier
        // showNameWarning.
        gotoFrame(t, warning, 1);
        showClip(t, warning, false);
    }
    // The last argument is false because this field is not the name tag, so its size is reset
    // without the extra zero. The colour was set above and stays.
    fitName(t, nameField, shown, false);
    dropTextInput(self);
}

String* CharacterEditorScreen_getDefaultName(ScriptObject* self, String* p_mode, MethodEnv*)
{
    using namespace chareditor;
    // Null or any mode other than "waiter" gives the chef's text.
    const bool waiter = p_mode && std::string_view(StringUtf8Copy(p_mode).c_str()) == "waiter";
    // isDefaultName compares against what this method returns, so a changed text here is
    // recognised there as well.
    return game::text(top(self), waiter ? "Your Driver's Name..." : "Your Chef's Name...");
}

// Writes the new mode first and then refreshes everything that depends on it: tabs, panel, theme
// icons, holiday meter, name tag and avatars. It does not set didChange, so looking at the other
// worker is not an edit.
void CharacterEditorScreen_switchWorkerMode(ScriptObject* self, String* p_mode, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom me = self->toAtom();
    const Atom user = userData(self);
    // A name typed on the tag stays with the worker being left.
    if (isTrue(self, gamelib::members::CharacterEditorScreen::didClickChangeName)) {
        const std::string typed = textOf(t, get(t, nameTag(self), "text"));
        if (!typed.empty() && !(typed.size() <= 3 && blank(typed)))
            set(t, user,
                waiterMode(self) ? gamelib::members::UserData::waiterName
                                 : gamelib::members::UserData::myName,
                textAtom(t, typed));
    }
    // The worker or the waiter is edited.
    const bool waiter = p_mode && std::string_view(StringUtf8Copy(p_mode).c_str()) == "waiter";
    setField(
        self, gamelib::members::CharacterEditorScreen::whichMode, textAtom(t, waiter ? "waiter" : "worker"));
    // From here on the editing methods write to the other worker's record. The panel and avatars
    // built on the former record are replaced further down.
    setField(self, gamelib::members::CharacterEditorScreen::workerData,
        moduleField(self,
            waiter ? gamelib::members::GameModule::waiterData : gamelib::members::GameModule::workerData));
    // The tabs of a custom or a premade character.
    const bool clothes = textField(self, gamelib::members::CharacterEditorScreen::whichEditMode) == "clothes";
    // isCustom now answers for the new worker, since whichMode is already changed.
    if (isCustom(self)) {
        gotoFrame(t, child(self, "tabs"), clothes ? 1 : 2);
    } else {
        gotoFrame(t, child(self, "tabs"), 3);
        // A premade worker has no body mode, so arriving from the body view moves the screen to
        // the clothes.
        if (!clothes)
            call(t, me, gamelib::members::CharacterEditorScreen::setSection, { textAtom(t, "clothes") });
    }
    // The mode is read again, as setSection may just have changed it. Passing the section by name
    // makes clickTab build a new panel for the new record even though the section is the same.
    if (textField(self, gamelib::members::CharacterEditorScreen::whichEditMode) == "clothes")
        call(t, me, gamelib::members::CharacterEditorScreen::clickClothingTab,
            { kNullAtom, field(self, gamelib::members::CharacterEditorScreen::currentClothesSection) });
    else
        call(t, me, gamelib::members::CharacterEditorScreen::clickBodyTab,
            { kNullAtom, field(self, gamelib::members::CharacterEditorScreen::currentBodySection) });
    call(t, me, gamelib::members::CharacterEditorScreen::setClothingThemeIcon, { textAtom(t, "all") });
    // The target is worked out for the new worker, and the bar then glides from the former value.
    call(t, me, gamelib::members::CharacterEditorScreen::updateHolidaySpirit);
    // The name of the one edited.
    fitName(t, nameTag(self),
        get(t, user, waiter ? gamelib::members::UserData::waiterName : gamelib::members::UserData::myName),
        true);
    // The views are made anew, reacting.
    dropAvatars(self);
    // Follows dropAvatars, since makeAvatars overwrites the fields. The avatars were given the
    // former record when they were built, so a redraw would still show the former worker.
    makeAvatars(self);
    playOn(self, "react1", "react1_mirror");
}

// Runs after each change of clothing. The three checks are independent, so one change can bring
// more than one badge.
void CharacterEditorScreen_checkForChallenges(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const Atom me = self->toAtom();
    const Atom user = userData(self);
    const Atom record = field(self, gamelib::members::CharacterEditorScreen::workerData);
    const auto slot = [&](const char* name) { return textOf(t, get(t, record, name)); };
    const Atom badges = moduleField(self, gamelib::members::GameModule::challengeManager);
    // True only if the challenge manager answers true for the tag. The callers put this call
    // before "|| earned", so it still runs when an earlier badge was won; the other way round it
    // would be skipped.
    const auto record1 = [&](const char* tag) {
        return call(t, badges, gamelib::members::ChallengeManager::recordTagged,
                   { textAtom(t, tag), number(t, 1) })
            == kTrueAtom;
    };
    bool earned = false;
    // Every starting item of the premade workers gone.
    const std::string worker = textOf(t,
        get(t, user,
            waiterMode(self) ? gamelib::members::UserData::whichWaiter
                             : gamelib::members::UserData::whichCharacter));
    // Kept in a variable because it is compared with two starting items, trousers and skirt. For
    // the first badge the shirt, shoes and pants must all differ from the starting ones and a hat
    // must be worn that is not the named worker's own.
    const std::string pants = slot(gamelib::members::WorkerData::pants);
    if (slot(gamelib::members::WorkerData::shirt) != "tint_buttondown_dollopia:W-W-LW-DL"
        && slot(gamelib::members::WorkerData::shoes) != "tint_shoes_wingtips2:LW-BR-W-L"
        && pants != "tint_pants_1:L" && pants != "tint_skirt_1:L"
        && !slot(gamelib::members::WorkerData::hat).empty()
        && !(slot(gamelib::members::WorkerData::hat) == "hairclip_cookieclip" && worker == "zaro"))
        earned = record1("changeclothes") || earned;
    // A holiday outfit counts too.
    if (call(t, me, gamelib::members::CharacterEditorScreen::checkForHolidayClothes,
            { record, call(t, user, gamelib::members::UserData::getHolidayMonth) })
        == kTrueAtom)
        earned = record1("holidayclothes") || earned;
    // So do matching workers.
    if (call(t, me, gamelib::members::CharacterEditorScreen::checkForMatchingWorkers) == kTrueAtom)
        earned = record1("coordinated") || earned;
    // Outside the menu an earned badge saves at once.
    if (earned && !isTrue(self, gamelib::members::CharacterEditorScreen::inMenu)) {
        // Inside the menu nothing is saved at this point, even if a badge was earned.
        log(self, " --- NOT IN MENU, SHOULD SAVE");
        call(t, user, gamelib::members::UserData::saveData, { kTrueAtom });
    }
}

bool CharacterEditorScreen_checkForHolidayClothes(
    ScriptObject* self, ScriptObject* p_record, double p_month, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    // Written so that a month that is no number is refused along with 0 and negatives.
    if (!p_record || !(p_month > 0))
        return false;
    const Atom record = p_record->toAtom();
    // Jacket, hat and accb may be empty on a worker but are needed for a holiday outfit. They are
    // tested first, so an incomplete outfit is refused before any theme is looked up.
    for (const char* name : { gamelib::members::WorkerData::jacket, gamelib::members::WorkerData::hat,
             gamelib::members::WorkerData::accb })
        if (textOf(t, get(t, record, name)).empty())
            return false;
    log(self, "Checking Holiday Clothes...");
    const Atom clothing = moduleField(self, gamelib::members::GameModule::clothingData);
    // Six slots have to carry the theme; acca, accc and accd are not looked at.
    for (const char* name : { gamelib::members::WorkerData::shirt, gamelib::members::WorkerData::pants,
             gamelib::members::WorkerData::jacket, gamelib::members::WorkerData::hat,
             gamelib::members::WorkerData::accb, gamelib::members::WorkerData::shoes }) {
        const Atom theme = call(t, clothing, gamelib::members::ClothingData::getClothingMatchingTheme,
            { t->core()->atomToString(get(t, record, name))->toAtom(), number(t, p_month) });
        // One item is enough to fail: in month 12, five answers of 12 and a 0 for the shoes give
        // false. An answer that is no number differs from the month as well.
        if (numberOf(t, theme) != p_month)
            return false;
    }
    return true;
}

bool CharacterEditorScreen_checkForMatchingWorkers(ScriptObject* self, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    // Without a created waiter there is no pair to compare, and the answer is no whatever the
    // records hold.
    if (get(t, userData(self), gamelib::members::UserData::didCreateWaiter) != kTrueAtom)
        return false;
    // Both records come from the module and not from workerData, so the result is the same
    // whichever worker is being edited.
    const Atom chef = moduleField(self, gamelib::members::GameModule::workerData);
    const Atom waiter = moduleField(self, gamelib::members::GameModule::waiterData);
    // Pairs a record slot with the rule for the case that neither worker wears anything there.
    struct Slot {
        const char* name;
        bool bothEmpty;
    };
    // Shirt, pants and shoes have to be worn by both. The other six slots also agree when both are
    // empty.
    constexpr Slot kSlots[] = { { gamelib::members::WorkerData::shirt, false },
        { gamelib::members::WorkerData::pants, false }, { gamelib::members::WorkerData::shoes, false },
        { gamelib::members::WorkerData::hat, true }, { gamelib::members::WorkerData::jacket, true },
        { gamelib::members::WorkerData::acca, true }, { gamelib::members::WorkerData::accb, true },
        { gamelib::members::WorkerData::accc, true }, { gamelib::members::WorkerData::accd, true } };
    for (const Slot& slot : kSlots) {
        const Atom a = t->core()->atomToString(get(t, chef, slot.name))->toAtom();
        const Atom b = t->core()->atomToString(get(t, waiter, slot.name))->toAtom();
        // The first slot that does not match ends the comparison, so a true result needs nine
        // matches.
        if (call(t, self->toAtom(), gamelib::members::CharacterEditorScreen::itemsMatchWithDifferentColors,
                { a, b, boolAtom(slot.bothEmpty) })
            != kTrueAtom)
            return false;
    }
    return true;
}

bool CharacterEditorScreen_itemsMatchWithDifferentColors(
    ScriptObject* self, String* p_a, String* p_b, bool p_allowBothEmpty, MethodEnv*)
{
    using namespace chareditor;
    Toplevel* t = top(self);
    const std::string a = p_a ? StringUtf8Copy(p_a).c_str() : "";
    const std::string b = p_b ? StringUtf8Copy(p_b).c_str() : "";
    // Has to come before the equality test, which would refuse two empty slots because their texts
    // are equal.
    if (p_allowBothEmpty && a.empty() && b.empty())
        return true;
    // The very same item in the same colours is not a match. Two empty texts also end here when
    // the slot may not be empty.
    if (a == b)
        return false;
    const Atom clothing = moduleField(self, gamelib::members::GameModule::clothingData);
    // The two differ by now, so equal base SKUs mean one item in two variants, which is the match
    // wanted.
    return textOf(t, call(t, clothing, gamelib::members::ClothingData::getBaseSKU, { textAtom(t, a) }))
        == textOf(t, call(t, clothing, gamelib::members::ClothingData::getBaseSKU, { textAtom(t, b) }));
}

} // namespace tvmplus
