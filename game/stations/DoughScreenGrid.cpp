// game/stations/DoughScreenGrid.cpp: the dough station's two grids: the
// dough bins and their holes (a locked dough keeps its place), and the 21
// mixable places with the trash always last; showing one grid and hiding
// the other by mode, and the look-ups the tutorial asks.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/DoughScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace game::stations {

// The module is read from gameObj on each call, and the helpers and screen methods of the station
// reach save data, hud and tickets through it.
Atom stationModule(ScriptObject* self)
{
    return atomOf(Dough(self).gameObj());
}

Atom stationModuleField(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), stationModule(self), name);
}

// Finds a part of the screen by its name on the clip, such as doors, topholder or mixableholder.
Atom stationChild(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), atomOf(Dough(self).clip()), name);
}

void playDoors(ScriptObject* self, std::string_view label)
{
    Toplevel* t = self->toplevel();
    call(t, stationChild(self, "doors"), "gotoAndPlay", { textAtom(t, label) });
}

// A null list counts as empty. The loops over bins, holes, lids and insides depend on this after a
// teardown has set their lists to null.
uint32_t countOf(Toplevel* t, ScriptObject* list)
{
    return list ? game::lengthOf(t, list->toAtom()) : 0;
}

// Unlike countOf this does not accept a null list, so the caller must have an index below countOf
// first.
Atom at(Toplevel* t, ScriptObject* list, uint32_t index)
{
    return game::elementAt(t, list->toAtom(), index);
}

// Gives the first place whose text matches. Fillers such as emptybin or notavailable can occur
// several times, and then the earliest one is found. The result is signed so that -1 can mean no
// match; test it before casting to an index.
int64_t findText(Toplevel* t, ScriptObject* list, String* text)
{
    const uint32_t count = countOf(t, list);
    for (uint32_t i = 0; i < count; ++i)
        if (sameText(stringOf(at(t, list, i)), text))
            return i;
    return -1;
}

// Pairs of rows of 6 and 5, the shorter row offset; the fourth row one
// place further right.
void placeMixables(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    // With rows of 6 and 5 this is 11. It is a double, so j / pair below is a true division that
    // floor then cuts down to the number of the pair.
    const double pair = d.mixablePerOddRow() + d.mixablePerEvenRow();
    const uint32_t count = countOf(t, d.mixableBins());
    for (uint32_t j = 0; j < count; ++j) {
        const Atom bin = at(t, d.mixableBins(), j);
        if (atomIsNullOrUndefined(bin))
            continue;
        // p is the pair and k the place within it. For j = 8, p is 0 and k is 8, which is past the
        // first 6, so the bin is third in row 1. For j = 14, p is 1 and k is 3, so it is fourth in
        // row 2.
        const double p = std::floor(j / pair);
        const double k = j - pair * p;
        double x, row;
        if (k < d.mixablePerOddRow()) {
            row = 2 * p;
            x = d.mixableBinStartX() + k * d.mixableSpacingX();
        } else {
            row = 2 * p + 1;
            x = d.mixableOffsetX() + d.mixableBinStartX() + (k - d.mixablePerOddRow()) * d.mixableSpacingX();
        }
        const double y = d.mixableBinStartY() + row * d.mixableSpacingY();
        // Row 3 is the fourth row. Comparing doubles for equality works because y came from the
        // same expression with row equal to 3. With 21 places this row holds j = 17 to 20, four
        // bins, each moved one spacing to the right.
        if (y == d.mixableBinStartY() + 3 * d.mixableSpacingY())
            x += d.mixableSpacingX();
        setNumber(t, bin, "x", x);
        setNumber(t, bin, "y", y);
    }
}

} // namespace game::stations

// Builds the dough grid, or with false takes it down. doughBins, doughHoles and doughTypes get one
// entry for each dough, so one index serves all three. Building replaces the lists without
// removing the old bins and holes, so a standing grid must be taken down first.
void DoughScreen_setupDough(ScriptObject* self, bool p_build, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    if (!p_build) {
        // Goes from the back because splice shortens the list; from the front, every removal would
        // shift the next entry under the index and skip it.
        for (int64_t i = int64_t(countOf(t, d.doughBins())) - 1; i >= 0; --i) {
            const Atom bin = at(t, d.doughBins(), uint32_t(i));
            if (!atomIsNullOrUndefined(bin))
                call(t, bin, gamelib::members::any::destroy);
            call(t, d.doughBins()->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
        }
        for (int64_t i = int64_t(countOf(t, d.doughHoles())) - 1; i >= 0; --i) {
            removeFromParent(t, at(t, d.doughHoles(), uint32_t(i)));
            call(t, d.doughHoles()->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
        }
        // Null lists make countOf give 0, so the show and hide methods do nothing until the next
        // build.
        d.setDoughBins(nullptr);
        d.setDoughHoles(nullptr);
        d.setDoughTypes(nullptr);
        return;
    }
    const Atom doughs
        = call(t, game::definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::getDoughs);
    d.setDoughBins(game::objectOf(game::newVectorOf(t, "verodIred.models.DoughBin")));
    d.setDoughHoles(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    d.setDoughTypes(game::objectOf(game::newVectorOf(t, "String")));
    const Atom holder = stationChild(self, "doughholder");
    const Atom top = stationChild(self, "topholder");
    const Atom userData = stationModuleField(self, gamelib::members::GameModule::userData);
    const uint32_t count = game::lengthOf(t, doughs);
    // Counts the unlocked bins made so far. Together with count it gives the bins a last argument
    // without gaps: with 5 doughs of which the second is locked, the first bin gets 5 and the
    // third dough's bin gets 6.
    double made = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Atom dough = game::elementAt(t, doughs, i);
        // The grid fills row by row, counting locked doughs too. If doughBinPerRow were 4, i = 5
        // would give column 1 and row 1.
        const double column = std::fmod(double(i), d.doughBinPerRow());
        const double row = std::floor(i / d.doughBinPerRow());
        const double x = d.doughBinStartX() + column * d.doughBinSpacingX();
        const double y = d.doughBinStartY() + row * d.doughBinSpacingY();
        // Each hole, under its bin.
        const Atom hole = construct(t, "dough_bin_hole");
        setNumber(t, hole, "scaleX", d.doughBinHoleScale());
        setNumber(t, hole, "scaleY", d.doughBinHoleScale());
        setNumber(t, hole, "x", x);
        setNumber(t, hole, "y", y + d.doughBinHoleOffsetY());
        // The hole is decoration and must not take mouse events meant for the bins.
        setFlag(t, hole, "mouseEnabled", false);
        setFlag(t, hole, "mouseChildren", false);
        // Index 0 puts the new hole behind all that the holder has so far, including the bins of
        // earlier passes.
        call(t, holder, "addChildAt", { hole, number(t, 0) });
        call(t, d.doughHoles()->toAtom(), "push", { hole });
        // A locked dough keeps its place.
        if (call(t, userData, gamelib::members::UserData::hasTopping, { dough }) == kTrueAtom) {
            const Atom bin = construct(t, "verodIred.models.DoughBin",
                { stationModule(self), holder, top, dough, number(t, i), number(t, x), number(t, y),
                    number(t, made + count) });
            call(t, d.doughBins()->toAtom(), "push", { bin });
            // Frame 1 is the hole of a dough the player has, frame 2 below that of a locked one.
            call(t, hole, "gotoAndStop", { number(t, 1) });
            call(t, d.doughTypes()->toAtom(), "push", { dough });
            ++made;
        } else {
            call(t, hole, "gotoAndStop", { number(t, 2) });
            // The filler text and the null bin hold the place in both lists. Without them the
            // later doughs would move up and getDoughBinX would read the wrong bin.
            call(t, d.doughTypes()->toAtom(), "push", { textAtom(t, "notavailable") });
            call(t, d.doughBins()->toAtom(), "push", { kNullAtom });
        }
    }
}

// Builds the mixable grid for a month, or with false takes it down. The four lists stay in step,
// with null where a place has no inside or lid, because clickMixableBin uses one index for all of
// them.
void DoughScreen_setupMixables(ScriptObject* self, bool p_build, double p_cheatMonth, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom me = self->toAtom();
    // Fetched before the branch because both ways need it: removeEventListener drops a listener
    // only when given the same function that was added.
    const Atom click = game::method(t, me, gamelib::members::DoughScreen::clickMixableBin);
    if (!p_build) {
        // Insides and lids are children of the bins and are taken off first, then the bins
        // themselves leave the holder.
        for (ScriptObject* list : { d.mixableInsides(), d.mixableLids() })
            for (int64_t i = int64_t(countOf(t, list)) - 1; i >= 0; --i) {
                removeFromParent(t, at(t, list, uint32_t(i)));
                call(t, list->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
            }
        for (int64_t i = int64_t(countOf(t, d.mixableBins())) - 1; i >= 0; --i) {
            const Atom bin = at(t, d.mixableBins(), uint32_t(i));
            removeFromParent(t, bin);
            // Locked and empty places have no listener; removing one that was not added has no
            // effect.
            if (!atomIsNullOrUndefined(bin))
                call(t, bin, "removeEventListener", { textAtom(t, "mouseDown"), click });
            call(t, d.mixableBins()->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
        }
        d.setMixableBins(nullptr);
        d.setMixableTypes(nullptr);
        d.setMixableInsides(nullptr);
        d.setMixableLids(nullptr);
        return;
    }
    d.setMixableBins(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    d.setMixableTypes(game::objectOf(game::newVectorOf(t, "String")));
    d.setMixableInsides(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    d.setMixableLids(game::objectOf(game::newVectorOf(t, "vexa.display.MovieClip")));
    // The month, or the cheat's (a first year in the starting month).
    const Atom userData = stationModuleField(self, gamelib::members::GameModule::userData);
    Atom month = call(t, userData, gamelib::members::UserData::getMonth);
    Atom newYear = call(t, userData, gamelib::members::UserData::isNewYear);
    // -1 means no cheat, and the month of the save is used.
    if (p_cheatMonth != -1) {
        month = number(t, p_cheatMonth);
        const double starter = numberAt(
            t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH);
        // The cheat can only switch newYear on. For any other month the answer from the save
        // stands.
        if (p_cheatMonth == starter)
            newYear = kTrueAtom;
    }
    // Empty places up to 20, then the trash.
    const Atom types = call(t, game::definition(t, "verodIred.data.FoodData"),
        gamelib::members::FoodData::getMixables, { month, newYear });
    // The fillers go straight onto the list getMixables returned. With mixablesMax at 21 and 14
    // mixables, 6 fillers bring it to 20 and the trash lands at index 20. A list that is already
    // full gets no filler, and the trash still comes last.
    while (game::lengthOf(t, types) < d.mixablesMax() - 1)
        call(t, types, "push", { textAtom(t, "emptybin") });
    call(t, types, "push", { textAtom(t, "mix_trash") });
    // A bin for each mixable, with a lid where it has one.
    const Atom holder = stationChild(self, "mixableholder");
    const uint32_t count = game::lengthOf(t, types);
    for (uint32_t j = 0; j < count; ++j) {
        const Atom type = game::elementAt(t, types, j);
        Atom bin, inside = kNullAtom, lid = kNullAtom;
        // Holds bin by reference and adds the lid to it, so bin must be set before this is called.
        const auto addLid = [&](Atom name) {
            lid = libraryClip(t, name, false, false);
            setNumber(t, lid, "x", 5);
            setNumber(t, lid, "y", 5);
            call(t, bin, "addChild", { lid });
        };
        // Tested before hasTopping, so the trash is there whatever the player has unlocked.
        if (isText(type, "mix_trash")) {
            bin = libraryClip(t, "bin_mix_trash", true, false);
            call(t, bin, "addEventListener", { textAtom(t, "mouseDown"), click });
            addLid(textAtom(t, "mix_trash_lid"));
        } else if (call(t, userData, gamelib::members::UserData::hasTopping, { type }) == kTrueAtom) {
            bin = construct(t, "bin_mix_rim");
            call(t, bin, "addEventListener", { textAtom(t, "mouseDown"), click });
            setFlag(t, bin, "mouseChildren", false);
            // The clip names are built from the type: a type mix_a would need bin_mix_a for the
            // inside and mix_a_lid for the lid in the library.
            inside = libraryClip(t, game::join(t, { textAtom(t, "bin_"), type })->toAtom(), false, false);
            setNumber(t, inside, "x", 5);
            setNumber(t, inside, "y", 5);
            setFlag(t, inside, "visible", false);
            // Index 0 puts the inside behind the rim's own parts, while the lid is added last and
            // lies on top.
            call(t, bin, "addChildAt", { inside, number(t, 0) });
            addLid(game::join(t, { type, textAtom(t, "_lid") })->toAtom());
        } else {
            // Fillers and locked mixables both end here. They take up a place but have no
            // listener, inside or lid.
            bin = construct(t, "bin_mix_empty");
        }
        // New bins are hidden and deaf to the mouse until revealMixables turns both on. A rebuild
        // therefore has to be followed by a mode change or a forced setMode.
        setFlag(t, bin, "visible", false);
        setFlag(t, bin, "mouseEnabled", false);
        // Without mouse children, a press on the lid or the inside counts as a press on the bin.
        setFlag(t, bin, "mouseChildren", false);
        call(t, holder, "addChild", { bin });
        call(t, d.mixableBins()->toAtom(), "push", { bin });
        call(t, d.mixableTypes()->toAtom(), "push", { type });
        call(t, d.mixableInsides()->toAtom(), "push", { inside });
        call(t, d.mixableLids()->toAtom(), "push", { lid });
    }
    // Runs after the loop because it places the bins by going through the finished mixableBins
    // list.
    placeMixables(self);
}

// Switches between the two grids by revealing one and hiding the other. A mode that is neither of
// the two is stored but shows and hides nothing.
void DoughScreen_setMode(ScriptObject* self, String* p_mode, bool p_force, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom me = self->toAtom();
    // Asking for the mode already set does nothing, so the chosen dough survives. With p_force all
    // the steps run again, which new bins need in order to appear.
    if (!p_force && sameText(p_mode, d.whichMode()))
        return;
    d.setWhichMode(p_mode);
    if (sameText(p_mode, d.MODE_MIXABLE())) {
        call(t, me, gamelib::members::DoughScreen::revealMixables, { number(t, 1) });
        call(t, me, gamelib::members::DoughScreen::hideDoughs, { number(t, 1) });
        // Step 12 is finished here, 13 when clickMixableBin starts a dip, and 14 when tossDough
        // has made the cookie.
        game::call(
            t, stationModule(self), gamelib::members::GameModule::finishTrainingStep, { number(t, 12) });
    } else if (sameText(p_mode, d.MODE_DOUGH())) {
        // Forgets the last ball's dough, so presses on the screen start no drag until a bin is
        // chosen again.
        d.setSelectedDough(nullptr);
        call(t, me, gamelib::members::DoughScreen::hideMixables, { number(t, 1) });
        call(t, me, gamelib::members::DoughScreen::revealDoughs, { number(t, 1) });
        // Gives back the clicks that selectDough and stopDraggingDough took away with
        // disallowClicking; without it no new ball could be started.
        call(t, me, gamelib::members::DoughScreen::doughsAreRevealed);
    }
}

void DoughScreen_doughsAreRevealed(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i)
        if (const Atom bin = at(t, d.doughBins(), i); !atomIsNullOrUndefined(bin))
            call(t, bin, gamelib::members::DoughBin::allowClicking);
}

// Shows all the places, empty ones too, and lets them take the mouse. The number passed in is not
// used.
void DoughScreen_revealMixables(ScriptObject* self, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    for (uint32_t i = 0; i < countOf(t, d.mixableBins()); ++i)
        if (const Atom bin = at(t, d.mixableBins(), i); !atomIsNullOrUndefined(bin)) {
            setFlag(t, bin, "visible", true);
            setFlag(t, bin, "mouseEnabled", true);
        }
    // Each mixable mode starts with every bin closed.
    for (uint32_t i = 0; i < countOf(t, d.mixableInsides()); ++i)
        if (const Atom inside = at(t, d.mixableInsides(), i); !atomIsNullOrUndefined(inside))
            setFlag(t, inside, "visible", false);
    // Puts back the lids that clickMixableBin took off during the last ball. Places without a lid
    // hold null and are skipped.
    for (uint32_t i = 0; i < countOf(t, d.mixableLids()); ++i)
        if (const Atom lid = at(t, d.mixableLids(), i); !atomIsNullOrUndefined(lid))
            setFlag(t, lid, "visible", true);
}

// Only the bins are switched off. Lids and insides stay as the last click left them, since
// revealMixables resets them before they are seen again.
void DoughScreen_hideMixables(ScriptObject* self, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    for (uint32_t i = 0; i < countOf(t, d.mixableBins()); ++i)
        if (const Atom bin = at(t, d.mixableBins(), i); !atomIsNullOrUndefined(bin)) {
            setFlag(t, bin, "visible", false);
            setFlag(t, bin, "mouseEnabled", false);
        }
}

void DoughScreen_revealDoughs(ScriptObject* self, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i)
        if (const Atom bin = at(t, d.doughBins(), i); !atomIsNullOrUndefined(bin))
            call(t, bin, gamelib::members::DoughBin::revealBin);
    // All holes come back, also those of locked doughs, which have no bin to reveal.
    for (uint32_t i = 0; i < countOf(t, d.doughHoles()); ++i)
        if (const Atom hole = at(t, d.doughHoles(), i); !atomIsNullOrUndefined(hole))
            setFlag(t, hole, "visible", true);
}

// A bin still flying out goes on flying.
void DoughScreen_hideDoughs(ScriptObject* self, double, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i)
        if (const Atom bin = at(t, d.doughBins(), i);
            !atomIsNullOrUndefined(bin) && !isTrue(t, bin, gamelib::members::any::isLeaving))
            call(t, bin, gamelib::members::DoughBin::hideBin);
    // The holes go at once, even under a bin that is still leaving.
    for (uint32_t i = 0; i < countOf(t, d.doughHoles()); ++i)
        if (const Atom hole = at(t, d.doughHoles(), i); !atomIsNullOrUndefined(hole))
            setFlag(t, hole, "visible", false);
}

// Gives the x the bin's clip has at this moment. An unknown or locked dough, or a bin without a
// clip, gives 0, which a caller cannot tell from a clip standing at 0.
double DoughScreen_getDoughBinX(ScriptObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const int64_t i = findText(t, d.doughTypes(), p_type);
    if (i < 0)
        return 0;
    const Atom bin = at(t, d.doughBins(), uint32_t(i));
    if (atomIsNullOrUndefined(bin))
        return 0;
    const Atom clip = get(t, bin, gamelib::members::any::clip);
    return atomIsNullOrUndefined(clip) ? 0 : numberAt(t, clip, "x");
}

// Returns a new Point for each call, in the coordinates of the mixable holder. If the type has no
// place in the grid, the point keeps its starting 0, 0; it is not null.
ScriptObject* DoughScreen_getMixableBinCoord(ScriptObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom point = construct(t, "vexa.geom.Point");
    const int64_t j = findText(t, d.mixableTypes(), p_type);
    if (j >= 0) {
        const Atom bin = at(t, d.mixableBins(), uint32_t(j));
        if (!atomIsNullOrUndefined(bin)) {
            set(t, point, "x", get(t, bin, "x"));
            set(t, point, "y", get(t, bin, "y"));
        }
    }
    return game::objectOf(point);
}

void DoughScreen_cheatChangeMonth(ScriptObject* self, double p_month, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The old grid must go first, since building replaces the lists and would leave its bins in
    // the holder. The -1 is not read on this path.
    call(t, me, gamelib::members::DoughScreen::setupMixables, { kFalseAtom, number(t, -1) });
    call(t, me, gamelib::members::DoughScreen::setupMixables, { kTrueAtom, number(t, p_month) });
    // The mode itself has not changed, so it must be forced: otherwise setMode would return early
    // and the new bins would stay hidden. In dough mode this also clears the chosen dough.
    call(t, me, gamelib::members::DoughScreen::setMode, { atomOf(Dough(self).whichMode()), kTrueAtom });
}

} // namespace tvmplus
