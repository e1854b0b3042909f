// game/save/SaveSlots.cpp: the record written back into its slot (whole or
// in parts), the flush and the one message bar that tells the player when
// progress is not kept, and the slot screen's reads, closing and erasing.
// A slot is the local shared object "zumpasdollopiatogo" + its number under
// the path "/"; the runtime writes its file through a temporary file renamed
// over the old one, so a failed flush leaves the last whole save in place.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/quillane/api/utils/ArrayCopies.h"
#include "game/save/FlushOutcome.h"
#include "game/save/SlotFiles.h"
#include "game/save/SlotKeys.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UserData.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ObjectCreators.h"

#include <span>
#include <string_view>

namespace tvmplus {

using namespace game;

namespace {

using Access = gamelib::UserDataSlotsAccess<>;

constexpr std::string_view kNoSpaceMessage
    = "Your progress will not be saved!  You need 900 MB or more free space.";
constexpr const char* kNetStatus = "netStatus";

bool isText(Atom value, const char* text)
{
    return atomIsString(value) && atomPointer<String>(value)->equalsLatin1(text);
}

// The studio API object shows and hides the bar; it forwards to the game
// module and swallows what goes wrong there.
Atom studioApi(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    return get(t,
        get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj),
            gamelib::members::GameModule::apiHelper),
        gamelib::members::APIHelper::api);
}

void showNoSpaceBar(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    call(t, studioApi(self), gamelib::members::any::showMessageBar,
        { textAtom(t, kNoSpaceMessage), kFalseAtom, intToAtom(-1) });
}

void hideBar(ScriptObject* self)
{
    call(self->toplevel(), studioApi(self), gamelib::members::any::removeMessageBar);
}

// SharedObject.getLocal(saveSlotPrefix + slot, "/", false).
Atom openSlot(ScriptObject* self, double slot)
{
    Toplevel* t = self->toplevel();
    const Atom name
        = join(t, { get(t, self->toAtom(), gamelib::members::UserData::saveSlotPrefix), number(t, slot) })
              ->toAtom();
    return call(
        t, definition(t, "vexa.net.SharedObject"), "getLocal", { name, textAtom(t, "/"), kFalseAtom });
}

// The open slot, reopened from whichSlot when none is open.
Atom openSlotOrReopen(ScriptObject* self, std::string_view missingMessage)
{
    Toplevel* t = self->toplevel();
    const Atom so = get(t, self->toAtom(), gamelib::members::UserData::so);
    if (!atomIsNullOrUndefined(so))
        return so;
    logError(t, text(t, missingMessage));
    set(t, self->toAtom(), gamelib::members::UserData::so, openSlot(self, Access(self).whichSlot()));
    return get(t, self->toAtom(), gamelib::members::UserData::so);
}

void savePart(ScriptObject* self, std::span<const std::string_view> keys)
{
    Toplevel* t = self->toplevel();
    const Atom so
        = openSlotOrReopen(self, "Saved data was missing for this character save.  Generating a new one.");
    writeSlotKeys(self, get(t, so, "data"), keys);
}

// The data object of slot n when the slot exists (its "rank" is truthy).
Atom existingSlotData(ScriptObject* self, double slot)
{
    Toplevel* t = self->toplevel();
    const Atom data = get(t, openSlot(self, slot), "data");
    return t->core()->atomToBoolean(get(t, data, gamelib::members::any::rank)) ? data : kNullAtom;
}

// A copy of a list the slot holds; an empty list where it holds none.
Atom copiedList(Toplevel* t, Atom value)
{
    auto* list = dynamic_cast<ArrayObject*>(objectOf(value));
    return (list ? copyArray(t, list) : arrayClassOf(t)->newArray())->toAtom();
}

} // namespace

namespace game {

void takeFlushStatusCode(ScriptObject* self, Atom code)
{
    Toplevel* t = self->toplevel();
    if (isText(code, "SharedObject.Flush.Success")) {
        logInfo(t, text(t, "Granted Permission to Save, data will now save."));
        hideBar(self);
    } else if (isText(code, "SharedObject.Flush.Failed")) {
        showNoSpaceBar(self);
        logInfo(t, text(t, "Denied Permission to Save, no progress will be saved!"));
    }
    const Atom so = get(t, self->toAtom(), gamelib::members::UserData::so);
    if (!atomIsNullOrUndefined(so))
        call(t, so, "removeEventListener",
            { textAtom(t, kNetStatus), method(t, self->toAtom(), gamelib::members::UserData::onFlushStatus),
                kFalseAtom });
}

Atom openSaveSlot(ScriptObject* userData, double slot)
{
    return openSlot(userData, slot);
}

} // namespace game

void UserData_saveData(ScriptObject* self, bool p_submitStats, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom so = openSlotOrReopen(self, "Saved data was missing for this save.  Generating a new one.");
    writeFullSave(self, get(t, so, "data"));
    call(t, self->toAtom(), gamelib::members::UserData::flushSaveSlot);
    if (p_submitStats)
        call(t,
            get(t, get(t, self->toAtom(), gamelib::members::UserData::gameObj),
                gamelib::members::GameModule::apiHelper),
            gamelib::members::APIHelper::submitStats);
}

void UserData_saveLobbyData(ScriptObject* self, MethodEnv*)
{
    savePart(self, lobbyKeys());
    call(self->toplevel(), self->toAtom(), gamelib::members::UserData::flushSaveSlot);
}

void UserData_saveSpecialData(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    savePart(self, specialKeys());
    logError(t, text(t, "-- SAVING SPECIAL DATA --"));
    call(t, self->toAtom(), gamelib::members::UserData::flushSaveSlot);
}

void UserData_saveCharacterData(ScriptObject* self, MethodEnv*)
{
    savePart(self, characterKeys());
    call(self->toplevel(), self->toAtom(), gamelib::members::UserData::flushSaveSlot);
}

// The runtime answers "flushed" or raises (it never waits for the player's
// permission here); "pending" is still taken as the slot's status event
// would end it.
void UserData_flushSaveSlot(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Atom status = kNullAtom;
    bool noSlot = false;
    bool flushed = false;
    // What the flush raises is caught here; flushed stays false.
    s.tryCatch([&] {
        const Atom so = get(t, self->toAtom(), gamelib::members::UserData::so);
        if (atomIsNullOrUndefined(so)) {
            logError(t, text(t, "Trying to Flush/Save, but there's no save slot!"));
            noSlot = true;
            return;
        }
        const int32_t space = doubleToInt32(Access(self).saveSlotMaxSize());
        status = call(t, so, "flush", { intToAtom(space) });
        flushed = true;
    });
    if (noSlot)
        return;
    if (!flushed) {
        logError(t, text(t, "Error saving to Save Slot, may be disabled from saving."));
        showNoSpaceBar(self);
        return;
    }
    if (atomIsNullOrUndefined(status))
        return;
    if (isText(status, "pending")) {
        showNoSpaceBar(self);
        logInfo(t, text(t, "Asking the player to increase storage size..."));
        call(t, get(t, self->toAtom(), gamelib::members::UserData::so), "addEventListener",
            { textAtom(t, kNetStatus), method(t, self->toAtom(), gamelib::members::UserData::onFlushStatus),
                kFalseAtom, intToAtom(0), kFalseAtom });
    } else if (isText(status, "flushed")) {
        hideBar(self);
        logInfo(t, text(t, "Saved."));
    }
}

void UserData_onFlushStatus(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom info = get(t, p_e ? p_e->toAtom() : kNullAtom, "info");
    takeFlushStatusCode(self, get(t, info, "code"));
}

void UserData_closeSaveSlot(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    logInfo(t, text(t, "(Close Save Slot)"));
    Access slots(self);
    slots.setWhichSlot(0);
    slots.setSo(nullptr);
}

void UserData_eraseSlot(ScriptObject* self, double p_slot, MethodEnv*)
{
    call(self->toplevel(), openSlot(self, p_slot), "clear");
}

Atom UserData_loadLabelsForSlot(ScriptObject* self, double p_slot, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    TvmCore* core = t->core();
    const Atom data = existingSlotData(self, p_slot);
    if (atomIsNull(data))
        return kNullAtom;
    const Atom labels = ObjectCreators::current()->newObject(t)->toAtom();
    const Atom name = get(t, data, "playername");
    set(t, labels, "name", core->atomToBoolean(name) ? name : textAtom(t, "Anonymous"));
    set(t, labels, gamelib::members::Challenge::score, get(t, data, gamelib::members::Challenge::score));
    set(t, labels, "tips", get(t, data, "tips"));
    const Atom rank = get(t, data, gamelib::members::any::rank);
    set(t, labels, gamelib::members::any::rank, rank);
    set(t, labels, "title",
        call(t, self->toAtom(), gamelib::members::UserData::getRankTitle,
            { number(t, core->atomToNumber(rank)) }));
    set(t, labels, "day", get(t, data, "day"));
    // A slot with a rank always holds both lists; one that lacks them
    // shows none rather than failing the slot screen.
    set(t, labels, "gold", copiedList(t, get(t, data, "seals")));
    set(t, labels, gamelib::members::any::stickers,
        copiedList(t, get(t, data, gamelib::members::UserData::medalsEarned)));
    return labels;
}

Atom UserData_loadSlotDataForBackup(ScriptObject* self, double p_slot, MethodEnv*)
{
    return existingSlotData(self, p_slot);
}

} // namespace tvmplus
