// game/shop/LobbyEditorGrids.cpp: the lobby editor's wall and floor grids
// (a cell 0 free, 1 taken, indexed [row][column]), the search for a free
// spot, a choice from the inventory strip, the items on their layers, and
// placing, picking up and putting away, which keep the grids and the save
// record's lobby in step; the saved lobby is restored on the first frame.
#include "game/core/ScriptGuards.h"
#include "game/shop/LobbyEditorParts.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

using namespace game;

namespace lobbygrids {

using namespace lobbyeditor;

// Reads a named property of an item's data as text; the screen object only supplies the toplevel
// that the lookup needs.
std::string field(ScriptObject* self, Atom data, std::string_view name)
{
    return shop::textOf(self->toplevel(), get(self->toplevel(), data, name));
}
double numberField(ScriptObject* self, Atom data, std::string_view name)
{
    return shop::numberAt(self->toplevel(), data, name);
}
// The grid of a type: the wall for posters, the floor for furniture.
ArrayObject* gridOf(ScriptObject* self, const std::string& type)
{
    // Types without a grid, such as wallpaper and flooring, end in a null pointer, which both
    // isFree and mark accept.
    if (type == "poster")
        return Editor(self).wallGrid();
    if (type == "furni")
        return Editor(self).floorGrid();
    return nullptr;
}
// Here x is a column and y a row, while w and h count cells from that corner. A piece with x 2, y
// 1, w 2 and h 1 reads [1][2] and [1][3], and one taken cell is enough to refuse it.
bool isFree(ScriptObject* self, ArrayObject* grid, double x, double y, double w, double h)
{
    Toplevel* t = self->toplevel();
    // A spot read from a damaged save may be NaN or infinite, which the
    // walk below would take for a footprint of no cells, free everywhere.
    if (!grid || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    // The width is measured on row 0 and stands for the whole grid, because newRows builds rows of
    // equal length. With no rows the width is 0 and row 0 is not read.
    const double rows = grid->getLength();
    const double columns = rows > 0 ? lengthOf(t, grid->getUintProperty(0)) : 0;
    for (double r = y; r < y + h; ++r)
        for (double c = x; c < x + w; ++c) {
            // Leaving the grid counts as not free. The test has to come before the casts below,
            // since converting a negative double to uint32_t is undefined in C++.
            if (r < 0 || r >= rows || c < 0 || c >= columns)
                return false;
            const Atom row = grid->getUintProperty(uint32_t(r));
            if (shop::numberOf(t, elementAt(t, row, uint32_t(c))) != 0)
                return false;
        }
    return true;
}
// The footprint's cells of the item's grid set to the value.
void mark(ScriptObject* self, Atom data, double x, double y, double value)
{
    // Unlike isFree, this does not refuse a footprint that sticks out: cells outside the grid are
    // skipped and the rest are written. It doesn't look at the old value either, so writing 1
    // twice changes nothing, and a 0 clears whatever was there.
    Toplevel* t = self->toplevel();
    ArrayObject* grid = gridOf(self, field(self, data, "type"));
    if (!grid)
        return;
    // The depth gives the number of rows on the wall as well as on the floor.
    const double w = numberField(self, data, "width"), h = numberField(self, data, "depth");
    // Truncation starts the walk on a whole cell, so a fractional start also covers the cell it
    // begins in: x 2.5 with width 1 writes columns 2 and 3.
    for (double r = std::trunc(y); r < y + h; ++r)
        for (double c = std::trunc(x); c < x + w; ++c) {
            if (r < 0 || r >= grid->getLength())
                continue;
            const Atom row = grid->getUintProperty(uint32_t(r));
            if (c >= 0 && c < lengthOf(t, row))
                setElement(t, row, uint32_t(c), number(t, value));
        }
}
// Builds the rows as script arrays filled with 0, so a fresh grid is wholly free.
ArrayObject* newRows(Toplevel* t, double rows, double columns)
{
    ArrayObject* grid = static_cast<ArrayObject*>(objectOf(construct(t, "Array")));
    for (double r = 0; r < rows; ++r) {
        // A separate array is made for every row. If the rows shared one, marking a cell would
        // take that column in all of them.
        const Atom row = construct(t, "Array");
        for (double c = 0; c < columns; ++c)
            call(t, row, "push", { number(t, 0) });
        grid->push(row);
    }
    return grid;
}
void emptyRows(Toplevel* t, ArrayObject* grid)
{
    if (!grid)
        return;
    // Testing before decrementing lets the unsigned counter run down to row 0 and stop without
    // wrapping. Each row is emptied from its end before it is popped off the grid itself.
    for (uint32_t r = grid->getLength(); r-- > 0;) {
        const Atom row = grid->getUintProperty(r);
        for (uint32_t c = lengthOf(t, row); c-- > 0;)
            call(t, row, "pop");
        call(t, grid->toAtom(), "pop");
    }
}
// Takes the hint for a poster or a piece down at the next item action.
void dropItemHint(ScriptObject* self)
{
    // The current hint is checked first so that a hint on another subject stays up when an item is
    // placed, picked up or put away.
    const std::string which = shop::textOf(Editor(self).whichContextTraining());
    if (which == "poster" || which == "furni")
        call(self->toplevel(), self->toAtom(), gamelib::members::any::removeContextTraining);
}
// The tag of a music piece is not fixed here: it is looked up in the game data under the field
// named by the piece, then compared with the item's tag.
bool isMusicTag(ScriptObject* self, const std::string& tag, const MusicPiece& piece)
{
    return shop::textOf(self->toplevel(), get(self->toplevel(), gameData(self), piece.tagField)) == tag;
}
// The number that follows the stem in a wallpaper's or flooring's tag.
double numberAfter(Toplevel* t, const std::string& tag, const std::string& stem)
{
    // The text after the first occurrence of the stem is converted to a number: with the stem
    // "wall", a tag "wall12" leaves "12" and gives 12.
    const size_t at = tag.find(stem);
    return t->core()->atomToNumber(
        textAtom(t, at == std::string::npos ? std::string() : tag.substr(at + stem.size())));
}

} // namespace lobbygrids

// Serves both ends of the grids' life: true builds them with an empty item list, false tears them
// down. It must run with true before createExistingFurni, which tests saved items against these
// grids.
void LobbyEditorScreen_createGrids(ScriptObject* self, bool p_create, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    if (!p_create) {
        // The arrays are emptied while the editor still refers to them, then the references are
        // cleared. Afterwards isFree answers false and mark does nothing, and a second teardown is
        // harmless because emptyRows accepts null.
        emptyRows(t, editor.floorGrid());
        emptyRows(t, editor.wallGrid());
        editor.setFloorGrid(nullptr);
        editor.setWallGrid(nullptr);
        return;
    }
    // The columns that fit between the backdrop's left and the screen's right.
    const double space = moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT) - 108
        - coordX(self, -22, -67, -107);
    // Rounding down drops a column that would only partly fit: a space of 500 with tiles 60 wide
    // gives 8.33, so 8 columns. Wall and floor share this width and differ only in height.
    const double columns = std::floor(space / editor.tileWidth());
    editor.setWallGridWidth(columns);
    editor.setFloorGridWidth(columns);
    log(t,
        { textOf(t, "Grid Width: "), number(t, columns), textOf(t, ".  Screen Available Space: "),
            number(t, space) });
    // Fresh grids and no items yet.
    editor.setWallGrid(newRows(t, editor.wallGridHeight(), columns));
    editor.setFloorGrid(newRows(t, editor.floorGridHeight(), columns));
    // addFurni appends to this list and putAwayFurni looks items up in it, so it has to exist
    // before the first item is made.
    editor.setFurniItems(objectOf(newVectorOf(t, "verodIred.models.FurnitureItem")));
}

bool LobbyEditorScreen_isWallGridFree(
    ScriptObject* self, double p_x, double p_y, double p_w, double p_h, MethodEnv*)
{
    return lobbygrids::isFree(self, lobbyeditor::Editor(self).wallGrid(), p_x, p_y, p_w, p_h);
}

bool LobbyEditorScreen_isFloorGridFree(
    ScriptObject* self, double p_x, double p_y, double p_w, double p_h, MethodEnv*)
{
    return lobbygrids::isFree(self, lobbyeditor::Editor(self).floorGrid(), p_x, p_y, p_w, p_h);
}

// Returns a point whose x is the column and y the row, or null when nothing fits. It only
// searches; the cells stay free until mark is called.
ScriptObject* LobbyEditorScreen_getAvailableSpotForFurni(ScriptObject* self, ScriptObject* p_data, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    const Atom data = atomOf(p_data);
    const std::string type = field(self, data, "type");
    const double w = numberField(self, data, "width"), h = numberField(self, data, "depth");
    const auto point = [&](double x, double y) {
        return objectOf(construct(t, "vexa.geom.Point", { number(t, x), number(t, y) }));
    };
    // The topmost row, then the leftmost column.
    if (type == "poster") {
        if (editor.wallGridHeight() - h < 0)
            return nullptr;
        // The last start is the height less the item's depth, hence the inclusive bound: a wall 4
        // rows high and a poster 2 deep try rows 0, 1 and 2.
        for (double r = 0; r <= editor.wallGridHeight() - h; ++r)
            for (double c = 0; c <= editor.wallGridWidth() - w; ++c)
                if (isFree(self, editor.wallGrid(), c, r, w, h))
                    return point(c, r);
        return nullptr;
    }
    // The leftmost column, then the back row; one row of the footprint.
    if (type == "furni") {
        if (editor.floorGridWidth() - w < 0)
            return nullptr;
        // Columns form the outer loop, so a free tile further down column 0 wins over one in row 0
        // of column 1. As one row is tested, every row can be a start.
        for (double c = 0; c <= editor.floorGridWidth() - w; ++c)
            for (double r = 0; r < editor.floorGridHeight(); ++r)
                if (isFree(self, editor.floorGrid(), c, r, w, 1))
                    return point(c, r);
    }
    // A full floor ends here, and so does any type without a grid. Null alone therefore doesn't
    // mean a lack of room, which is why roomForFurni also looks at the type.
    return nullptr;
}

bool LobbyEditorScreen_roomForFurni(ScriptObject* self, ScriptObject* p_data, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    const Atom spot = call(
        t, self->toAtom(), gamelib::members::LobbyEditorScreen::getAvailableSpotForFurni, { atomOf(p_data) });
    const std::string type = field(self, atomOf(p_data), "type");
    // Wallpaper and flooring take no cells, so they have room even though the search above
    // returned null for them.
    return type == "flooring" || type == "wallpaper" || !atomIsNullOrUndefined(spot);
}

void LobbyEditorScreen_addFurniFromInventory(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    // The event carries the tag of the chosen item as its value, not the item's data.
    const Atom tag = get(t, atomOf(p_event), "value");
    // No adding while an item moves.
    if (editor.isMovingFurni()) {
        error(t,
            { textOf(t, "You're moving furni right now, can't add "), tag,
                textOf(t, " from the inventory.") });
        return;
    }
    // The item's data, by its tag.
    const Atom data = call(t, gameData(self), gamelib::members::GameData::getFurniFromTag, { tag });
    if (atomIsNullOrUndefined(data))
        return;
    const std::string type = field(self, data, "type");
    const Atom user = userData(self);
    // A wallpaper or flooring replaces the one in use.
    if (type == "wallpaper" || type == "flooring") {
        const std::string name = shop::textOf(t, tag);
        if (type == "wallpaper")
            call(t, user, gamelib::members::UserData::placeWallpaperInLobby,
                { tag, number(t, numberAfter(t, name, "wall")) });
        else
            call(t, user, gamelib::members::UserData::placeFlooringInLobby,
                { tag, number(t, numberAfter(t, name, "floor")) });
        // The choice is stored in the user data before the screen is refreshed. No grid is touched
        // and no item is made on this path.
        call(t, me, gamelib::members::LobbyEditorScreen::refreshScroller, { get(t, data, "type") });
        call(t, me, gamelib::members::LobbyEditorScreen::checkForHolidayMatch,
            { get(t, data, gamelib::members::any::theme) });
        call(t, me, gamelib::members::LobbyEditorScreen::updateLobbyBitmap);
        editor.setShouldShowPutAway(false);
        call(t, me, gamelib::members::LobbyEditorScreen::closeInventory);
        editor.setDidChange(true);
        return;
    }
    // The new item places itself at the spot while it is made.
    if (call(t, me, gamelib::members::LobbyEditorScreen::roomForFurni, { data }) == kTrueAtom) {
        // The spot can't be null here: wallpaper and flooring have already returned, so a true
        // answer from roomForFurni means the same search succeeded, and the grids have not changed
        // since.
        const Atom spot
            = call(t, me, gamelib::members::LobbyEditorScreen::getAvailableSpotForFurni, { data });
        const double x = shop::numberAt(t, spot, "x"), y = shop::numberAt(t, spot, "y");
        // The flags say not dragged and not existing; the second makes addFurni tell the new item
        // to release itself onto its tile.
        call(t, me, gamelib::members::LobbyEditorScreen::addFurni,
            { data, kFalseAtom, number(t, x), number(t, y), kFalseAtom });
        // Marking is repeatable, so it does no harm if the item's own release has already taken
        // these cells through placeFurni.
        mark(self, data, x, y, 1);
        call(t, me, gamelib::members::LobbyEditorScreen::closeInventory);
        editor.setDidChange(true);
        const char* hint = type == "poster" ? "poster" : type == "furni" ? "furni" : nullptr;
        // The null test comes first because textOf needs a real string. A hint is shown only if
        // the user data doesn't yet list it as trained, and is recorded right after.
        if (hint && call(t, user, gamelib::members::UserData::hasTrained, { textOf(t, hint) }) != kTrueAtom) {
            // Shown after the item has been made, since placeFurni takes down a poster or furni
            // hint and would remove this one if it came earlier.
            call(t, me, gamelib::members::LobbyEditorScreen::showContextTraining, { textOf(t, hint) });
            call(t, user, gamelib::members::UserData::setTrained, { textOf(t, hint) });
        }
        return;
    }
    // No room: a warning.
    log(t, { textOf(t, "NOT ENOUGH ROOM, SHOW A WARNING!") });
    // Nothing was added on this path, so the grids, the record and the change flag stay as they
    // were.
    call(t, me, gamelib::members::LobbyEditorScreen::showNoRoomWarning);
    playSound(self, "boing.wav");
}

// Makes the item, lists it and starts its music. It doesn't mark the grid itself: both callers in
// this file do so right after the call.
void LobbyEditorScreen_addFurni(ScriptObject* self, ScriptObject* p_data, bool p_isDragging, double p_x,
    double p_y, bool p_isExisting, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    const Atom data = atomOf(p_data);
    const std::string type = field(self, data, "type");
    // The layer the item goes on: wall, front or back floor, or moving.
    const char* layer = "moving_layer";
    if (!p_isDragging) {
        // Furniture in row 0 goes on floor0_layer and in any other row on floor1_layer. A dragged
        // item keeps moving_layer whatever its type.
        if (type == "poster")
            layer = "wall_layer";
        else if (type == "furni")
            layer = p_y != 0 ? "floor1_layer" : "floor0_layer";
    }
    // A new item releases itself onto its tile while it is made.
    const Atom item = construct(t, "verodIred.models.FurnitureItem",
        { moduleOf(self), part(self, layer), data, number(t, p_x), number(t, p_y),
            shop::boolAtom(p_isDragging), kFalseAtom, shop::boolAtom(!p_isExisting), me });
    // The item joins the list only after its constructor has finished, so code that runs during
    // construction won't find it there.
    if (ScriptObject* items = editor.furniItems())
        call(t, items->toAtom(), "push", { item });
    // A music piece plays unless music is muted.
    const std::string tag = field(self, data, gamelib::members::any::tag);
    const bool muted = get(t, moduleField(self, gamelib::members::GameModule::soundManager),
                           gamelib::members::SoundManager::isMusicMute)
        == kTrueAtom;
    // The volume is set rather than raised, so a second piece of the same kind leaves the channel
    // at 1. putAwayFurni is the counterpart that sets it to 0.
    for (const MusicPiece& piece : kMusic)
        if (isMusicTag(self, tag, piece) && !muted)
            setChannelVolume(self, piece.channel, 1);
    // The lobby's score, for the log.
    const Atom user = userData(self);
    log(t,
        { textOf(t, "SCORE: "), call(t, user, gamelib::members::UserData::getLobbyMatchingPoints),
            textOf(t, " out of "), call(t, user, gamelib::members::UserData::getLobbyMaxPoints) });
}

void LobbyEditorScreen_placeFurni(
    ScriptObject* self, ScriptObject* p_data, double p_x, double p_y, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    const Atom data = atomOf(p_data);
    // The tiles are taken and the place is saved.
    log(t,
        { textOf(t, "PLACE FURNI: "), get(t, data, gamelib::members::any::tag), textOf(t, " at "),
            number(t, p_x), textOf(t, ", "), number(t, p_y) });
    // The cells are taken without asking whether they are free, so that must be settled before
    // this call.
    mark(self, data, p_x, p_y, 1);
    call(t, userData(self), gamelib::members::UserData::placeFurniInLobby,
        { get(t, data, gamelib::members::any::tag), number(t, p_x), number(t, p_y) });
    // A placed piece moved to another tile is a change to write on leaving,
    // or the move is lost when the game quits before the next full save.
    if (ScriptObject* dragged = editor.draggingFurni()) {
        // Only a piece placed before counts, and only if its tile differs: from column 3 to 4 sets
        // the flag, while dropping it back on column 3 in the same row doesn't.
        const Atom item = dragged->toAtom();
        if (get(t, item, gamelib::members::FurnitureItem::hasBeenPlacedOnce) == kTrueAtom
            && (shop::numberAt(t, item, gamelib::members::FurnitureItem::lastXtile) != p_x
                || shop::numberAt(t, item, gamelib::members::FurnitureItem::lastYtile) != p_y))
            editor.setDidChange(true);
    }
    // The hint goes; a holiday match is checked; the inventory follows.
    dropItemHint(self);
    call(t, me, gamelib::members::LobbyEditorScreen::checkForHolidayMatch,
        { get(t, data, gamelib::members::any::theme) });
    // The flag is raised at the end of createExistingFurni, so placements during the restore don't
    // refresh the inventory one by one.
    if (editor.existingFurniIsSet()) {
        call(t, me, gamelib::members::LobbyEditorScreen::refreshInventory);
        call(t, me, gamelib::members::LobbyEditorScreen::refreshScroller, { kNullAtom });
    }
}

void LobbyEditorScreen_pickupFurni(
    ScriptObject* self, ScriptObject* p_data, double p_x, double p_y, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    const Atom data = atomOf(p_data);
    dropItemHint(self);
    // The position must be the tile the item was placed on, or cells of another item would be
    // freed. Clearing them also lets a piece move by less than its width: one 2 wide at column 3
    // would otherwise be blocked at column 4 by its own cell.
    mark(self, data, p_x, p_y, 0);
    // The change flag isn't set here; placeFurni decides that by comparing tiles, and putAwayFurni
    // sets it when the item goes for good.
    call(t, userData(self), gamelib::members::UserData::removeFurniFromLobby,
        { get(t, data, gamelib::members::any::tag), number(t, p_x), number(t, p_y) });
}

// Takes an item out of the lobby for good. The cells and the saved placement are not cleared
// directly here; that is the work of pickupFurni.
void LobbyEditorScreen_putAwayFurni(ScriptObject* self, ScriptObject* p_item, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    const Atom item = atomOf(p_item);
    // A channel falls silent with the last piece of its kind.
    const std::string tag = field(self, get(t, item, "data"), gamelib::members::any::tag);
    const Atom user = userData(self);
    // The test asks the user data, so the leaving piece must already be out of the saved lobby. If
    // another with the same tag remains there, the channel plays on.
    for (const MusicPiece& piece : kMusic)
        if (isMusicTag(self, tag, piece)
            && call(t, user, gamelib::members::UserData::isFurniInLobby,
                   { get(t, gameData(self), piece.tagField) })
                != kTrueAtom)
            setChannelVolume(self, piece.channel, 0);
    // The item goes from the list.
    if (editor.draggingFurni() == p_item)
        editor.setDraggingFurni(nullptr);
    if (ScriptObject* items = editor.furniItems()) {
        const double at = shop::numberOf(t, call(t, items->toAtom(), "indexOf", { item }));
        // indexOf gives -1 for an item not in the list, and splice would take -1 as the last
        // element and remove the wrong item.
        if (at >= 0) {
            call(t, item, gamelib::members::any::destroy);
            call(t, items->toAtom(), "splice", { number(t, at), number(t, 1) });
        }
    }
    // The hint goes and the inventory follows.
    dropItemHint(self);
    // addFurniFromInventory refuses to add while this flag is set, so clearing it makes the
    // inventory usable again.
    editor.setIsMovingFurni(false);
    editor.setShouldShowPutAway(false);
    call(t, me, gamelib::members::LobbyEditorScreen::refreshInventory);
    call(t, me, gamelib::members::LobbyEditorScreen::refreshScroller, { kNullAtom });
    editor.setDidChange(true);
}

// The grids must exist first. isFree answers false for a null grid, so every saved poster and
// piece of furniture would be judged not to fit and be removed from the record.
void LobbyEditorScreen_createExistingFurni(ScriptObject* self, MethodEnv*)
{
    using namespace lobbygrids;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    const Atom user = userData(self);
    const Atom placements = get(t, user, gamelib::members::UserData::lobbyPlacement);
    // Indexes of entries that don't fit are gathered and handled after the loop, because removing
    // one during it would shift the next entry into its place and skip it.
    std::vector<uint32_t> removed;
    // In saved order, so of two overlapping entries the earlier stays.
    for (uint32_t i = 0; !atomIsNullOrUndefined(placements) && i < lengthOf(t, placements); ++i) {
        const Atom entry = elementAt(t, placements, i);
        // An entry holds the tag at 0, the column at 1 and the row at 2. The tag is converted to a
        // string in case it was saved as another type.
        const Atom tag = t->core()->atomToString(elementAt(t, entry, 0))->toAtom();
        const double x = shop::numberOf(t, elementAt(t, entry, 1)),
                     y = shop::numberOf(t, elementAt(t, entry, 2));
        const Atom data = call(t, gameData(self), gamelib::members::GameData::getFurniFromTag, { tag });
        // An entry with an unknown tag is logged and passed over; it isn't added to the list for
        // removal, so it stays in the record.
        if (atomIsNullOrUndefined(data)) {
            error(t, { textOf(t, "Item "), tag, textOf(t, " doesn't exist!") });
            continue;
        }
        log(t,
            { textOf(t, "Existing Furni: Add "), tag, textOf(t, " at "), number(t, x), textOf(t, ", "),
                number(t, y), textOf(t, " ("), number(t, i + 1), textOf(t, "/"),
                number(t, lengthOf(t, placements)), textOf(t, ")") });
        const std::string type = field(self, data, "type");
        const double w = numberField(self, data, "width"), h = numberField(self, data, "depth");
        // The whole footprint is tested here, depth included. An entry of any other type fails
        // both halves and is removed from the record.
        const bool fits = (type == "poster" && isFree(self, editor.wallGrid(), x, y, w, h))
            || (type == "furni" && isFree(self, editor.floorGrid(), x, y, w, h));
        if (fits) {
            // The last flag marks the item as existing, so it isn't told to release itself, and
            // the cells are taken by the mark call below.
            call(t, me, gamelib::members::LobbyEditorScreen::addFurni,
                { data, kFalseAtom, number(t, x), number(t, y), kTrueAtom });
            // Marked at once so the next entry sees it: with one piece 2 wide at column 2, a later
            // one at column 3 in the same row finds its cell taken and is rejected.
            mark(self, data, x, y, 1);
        } else {
            error(t,
                { textOf(t, "COULDN'T ADD "), tag,
                    textOf(t, ", no space on grid for this.  remove it instead.") });
            removed.push_back(i);
        }
    }
    // From the highest index down, so the lower ones stay valid.
    if (!removed.empty()) {
        // With 1 and 3 rejected, 3 goes first. Removing 1 first would move the other entry to
        // index 2, and index 3 would read the wrong one.
        for (auto at = removed.rbegin(); at != removed.rend(); ++at) {
            const Atom entry = elementAt(t, placements, *at);
            const Atom tag = t->core()->atomToString(elementAt(t, entry, 0))->toAtom();
            log(t, { textOf(t, "(Remove Item "), number(t, *at + 1), textOf(t, ": "), tag, textOf(t, ")") });
            // The removal itself goes by tag and tile; the index only serves to fetch the entry.
            const Atom done = call(t, user, gamelib::members::UserData::removeFurniFromLobby,
                { tag, number(t, shop::numberOf(t, elementAt(t, entry, 1))),
                    number(t, shop::numberOf(t, elementAt(t, entry, 2))) });
            log(t, { textOf(t, " ---- success = "), done });
        }
        // Set only when something was removed, so restoring an intact lobby doesn't count as a
        // change.
        editor.setDidChange(true);
        call(t, me, gamelib::members::LobbyEditorScreen::refreshInventory);
        call(t, me, gamelib::members::LobbyEditorScreen::refreshScroller, { kNullAtom });
    }
    // Raised even when nothing was saved or restored, since from now on placeFurni relies on it to
    // refresh the inventory.
    editor.setExistingFurniIsSet(true);
}

} // namespace tvmplus
