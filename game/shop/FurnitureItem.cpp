// game/shop/FurnitureItem.cpp: one piece or poster standing in the lobby.
// Its clip is the piece's library symbol (a poster) or a holder with the
// symbol drawn once into a smoothed bitmap (floor pieces); in the lobby
// editor it is picked up, dragged over the wall or floor grid, dropped or
// glided back, and reports each step to the editor, which keeps the grids;
// in the day's lobby it stands still and may be baked into the backdrop.
//
// Coordinates are those of the editor's moving_layer (the lobby layers of
// the counter station share them): a wall tile (c, r) stands at (wallX +
// 22c, wallY + 22r), a floor tile at (floorX[r] + 22c, floorY[r]).
#include "gen/game/FurnitureItem.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace furnitureitem {

using Item = gamelib::FurnitureItemSlotsAccess<>;

// Index 0 is the back row and index 1 the front row, whose line starts 20 units further left and
// 61 lower. The constructor copies these into empty floorX and floorY slots, and floorAt falls
// back on them when a list is too short.
constexpr double kFloorX[] = { 108, 88 };
constexpr double kFloorY[] = { 213, 274 };
// Window art is 32 units a tile; the clip's scale shows it about 22 pixels.
constexpr double kArtTile = 32;

// An empty slot becomes the script null here, so the helpers below can pass a slot on without
// testing the pointer first.
Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}
Atom clipOf(ScriptObject* self)
{
    return atomOf(Item(self).clip());
}
Atom moduleOf(ScriptObject* self)
{
    return atomOf(Item(self).gameObj());
}
Atom screenOf(ScriptObject* self)
{
    return atomOf(Item(self).screen());
}
Atom editorClip(ScriptObject* self)
{
    return get(self->toplevel(), screenOf(self), gamelib::members::any::clip);
}
// Layers are looked up by name through the editor's clip at the time of the call; nothing is
// cached, so the names used in this code must match the clip's children.
Atom layerNamed(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), editorClip(self), name);
}
// The row number is part of the layer's name: row 1 asks for "floor1_layer".
Atom floorLayer(ScriptObject* self, double row)
{
    return layerNamed(
        self, "floor" + shop::textOf(self->toplevel(), number(self->toplevel(), row)) + "_layer");
}
Atom dataField(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), atomOf(Item(self).data()), name);
}
// Without data the tag is an empty string, and typeOf does the same, so the type tests below
// answer false for an item whose data has been cleared.
std::string tagOf(ScriptObject* self)
{
    return Item(self).data() ? shop::textOf(self->toplevel(), dataField(self, gamelib::members::any::tag))
                             : std::string();
}
std::string typeOf(ScriptObject* self)
{
    return Item(self).data() ? shop::textOf(self->toplevel(), dataField(self, "type")) : std::string();
}
// Width and depth count tiles, not pixels: a width of 2 spans 44 units on 22-unit tiles. Neither
// function checks data as tagOf does, so a caller must first know that data is set; a true
// isPoster, isFloorPiece or isWindow shows that.
double widthOf(ScriptObject* self)
{
    return shop::numberOf(self->toplevel(), dataField(self, "width"));
}
double depthOf(ScriptObject* self)
{
    return shop::numberOf(self->toplevel(), dataField(self, "depth"));
}
bool isPoster(ScriptObject* self)
{
    return typeOf(self) == "poster";
}
bool isFloorPiece(ScriptObject* self)
{
    return typeOf(self) == "furni";
}
// A window is told by its tag, not its type. These four names have to match the piece data, since
// the pane, the trim tint and the hole cut in the backdrop all hang on this test.
bool isWindow(ScriptObject* self)
{
    const std::string tag = tagOf(self);
    return tag == "poster_window" || tag == "poster_window2" || tag == "poster_window3"
        || tag == "poster_window4";
}
// The tag is compared with three fields of the game's data. The answer decides which press handler
// set-up adds and destroy removes, and keeps the piece out of the baked backdrop.
bool isMusic(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom gameData = get(t, moduleOf(self), gamelib::members::GameModule::gameData);
    const std::string tag = tagOf(self);
    for (const char* field : { gamelib::members::GameData::jukeboxTag, gamelib::members::GameData::boomboxTag,
             gamelib::members::GameData::phonographTag })
        if (shop::textOf(t, get(t, gameData, field)) == tag)
            return true;
    return false;
}
double lobbyScale(Toplevel* t)
{
    return shop::numberAt(
        t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::LOBBY_SCALE);
}
// createClip draws its bitmap at this density and flattenItem places those same pixels by it, so
// both must get the same value. With a maximum of 2 and an upscaleAmount of 3, both use 2.
double upscale(ScriptObject* self)
{
    return std::min(Item(self).furniDrawMaxUpscale(),
        shop::numberAt(self->toplevel(), moduleOf(self), gamelib::members::GameModule::upscaleAmount));
}
double floorAt(ArrayObject* list, const double* fallback, double row)
{
    // A row other than 1 counts as the back row. A list holding a single value still serves row 0,
    // while row 1 then takes fallback[1].
    const uint32_t r = row == 1 ? 1 : 0;
    if (!list || list->getLength() <= r)
        return fallback[r];
    return shop::numberOf(list->toplevel(), list->getUintProperty(r));
}
double floorX(ScriptObject* self, double row)
{
    return floorAt(Item(self).floorX(), kFloorX, row);
}
double floorY(ScriptObject* self, double row)
{
    return floorAt(Item(self).floorY(), kFloorY, row);
}
bool multiTouch(ScriptObject* self)
{
    // The flag must be the boolean true; undefined or another kind of value means mouse input.
    return get(self->toplevel(), moduleOf(self), gamelib::members::GameModule::isMultiTouch) == kTrueAtom;
}
// Press and release types are worked out from the flag at the time of the call. A listener comes
// off only under the type it was added with, so the flag has to stay the same between adding and
// removing.
const char* pressType(ScriptObject* self)
{
    return multiTouch(self) ? "touchBegin" : "mouseDown";
}
const char* releaseType(ScriptObject* self)
{
    return multiTouch(self) ? "touchEnd" : "mouseUp";
}
void playSound(ScriptObject* self, std::string_view name)
{
    shop::playSound(self->toplevel(), moduleOf(self), name);
}
void log(Toplevel* t, std::initializer_list<Atom> parts)
{
    logDebug(t, join(t, parts));
}
void error(Toplevel* t, std::initializer_list<Atom> parts)
{
    logError(t, join(t, parts));
}
bool editorFlag(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), screenOf(self), name) == kTrueAtom;
}
void setEditorFlag(ScriptObject* self, std::string_view name, bool value)
{
    set(self->toplevel(), screenOf(self), name, shop::boolAtom(value));
}
// The editor's dragged item forgets this one.
void clearDragging(ScriptObject* self)
{
    // The editor's reference is cleared only if it points at this item, so finishing one item's
    // drop can't wipe out another item's drag.
    Toplevel* t = self->toplevel();
    if (get(t, screenOf(self), gamelib::members::LobbyEditorScreen::draggingFurni) == self->toAtom())
        set(t, screenOf(self), gamelib::members::LobbyEditorScreen::draggingFurni, kNullAtom);
}

// Where the clip stands on a tile of its grid; false for a type without one.
bool tilePosition(ScriptObject* self, double column, double row, double* x, double* y)
{
    // On the wall both coordinates grow by tileWidth, but on the floor the row picks a line of its
    // own and only the column is multiplied. With the default lines and 22-unit tiles, floor tile
    // (3, 1) gives x = 88 + 66 = 154 and y = 274. When the result is false, x and y are left
    // untouched.
    Item item(self);
    if (isPoster(self)) {
        *x = item.wallX() + column * item.tileWidth();
        *y = item.wallY() + row * item.tileWidth();
        return true;
    }
    if (isFloorPiece(self)) {
        *x = floorX(self, row) + column * item.tileWidth();
        *y = floorY(self, row);
        return true;
    }
    return false;
}
void snapTo(ScriptObject* self, double column, double row)
{
    Toplevel* t = self->toplevel();
    double x = 0, y = 0;
    // A type without a grid keeps its present position.
    if (!tilePosition(self, column, row, &x, &y))
        return;
    shop::setNumber(t, clipOf(self), "x", x);
    shop::setNumber(t, clipOf(self), "y", y);
}
// The layer of the item's grid and row.
Atom gridLayer(ScriptObject* self, double row)
{
    // Posters share one layer whatever their row, while a floor piece's row picks its layer, so a
    // move between the floor rows is also a change of layer.
    if (isPoster(self))
        return layerNamed(self, "wall_layer");
    if (isFloorPiece(self))
        return floorLayer(self, row);
    return layerNamed(self, "moving_layer");
}
void toLayer(ScriptObject* self, Atom layer)
{
    // This goes through the script method rather than addChild, because setContainer also records
    // the layer in the item and brings the clip to the front.
    call(self->toplevel(), self->toAtom(), gamelib::members::FurnitureItem::setContainer, { layer });
}
bool gridFree(ScriptObject* self, double column, double row)
{
    Toplevel* t = self->toplevel();
    // The editor holds the grids, so it is asked, and it gets the width and depth along with the
    // tile so that it can judge the whole footprint. An answer other than true counts as taken.
    const char* test = isPoster(self) ? gamelib::members::LobbyEditorScreen::isWallGridFree
                                      : gamelib::members::LobbyEditorScreen::isFloorGridFree;
    return call(t, screenOf(self), test,
               { number(t, column), number(t, row), number(t, widthOf(self)), number(t, depthOf(self)) })
        == kTrueAtom;
}
// The dragged clip's centre across the stage and the tray's right edge.
bool overTray(ScriptObject* self, bool strict)
{
    Toplevel* t = self->toplevel();
    const Atom clip = clipOf(self);
    const Atom tray = layerNamed(self, "trash_tray");
    // The clip's x is relative to moving_layer, so the layer's own x is added before comparing
    // with the tray. A clip at 40 in a layer at 10 with a width of 60 has its centre at 80.
    // Against a tray edge of 80 the loose test says over and the strict one says not over. The
    // flag needed as well is raised by grabFurni and lowered when a drop ends.
    const double centre = shop::numberAt(t, clip, "x")
        + shop::numberAt(t, layerNamed(self, "moving_layer"), "x") + shop::numberAt(t, clip, "width") * 0.5;
    const double edge = shop::numberAt(t, tray, "x") + shop::numberAt(t, tray, "width");
    return (strict ? centre < edge : centre <= edge)
        && editorFlag(self, gamelib::members::LobbyEditorScreen::shouldShowPutAway);
}
void setAlpha(ScriptObject* self, double alpha)
{
    shop::setNumber(self->toplevel(), clipOf(self), "alpha", alpha);
}
void listenFrames(ScriptObject* self, bool on)
{
    // Adding and removing go through one helper, so the handler and event type match both ways.
    // The clip is tested because a failed set-up or a flattened poster leaves none.
    if (Item(self).clip())
        shop::listen(self->toplevel(), clipOf(self), "enterFrame", self->toAtom(),
            gamelib::members::FurnitureItem::updateFurni, on);
}
void listenRelease(ScriptObject* self, bool on)
{
    // The listener sits on the game module, not on the clip, so it outlives the clip and has to be
    // removed by itself. That needs gameObj, which is why destroy clears that slot last.
    if (Item(self).gameObj())
        shop::listen(self->toplevel(), moduleOf(self), releaseType(self), self->toAtom(),
            gamelib::members::FurnitureItem::releaseFurni, on);
}
double touchPointOf(Toplevel* t, Atom event)
{
    // An event without a touch id gives -1, the same value releaseFurni puts in dragTouchPointID
    // when a drag is over, so -1 stands for no finger.
    const Atom id = get(t, event, "touchPointID");
    return atomIsNullOrUndefined(id) ? -1 : shop::numberOf(t, id);
}
// A finger need not move the stage's mouse: while a touch drags the item,
// the touch's last stage point is kept on the clip and read instead.
void rememberTouch(ScriptObject* self, Atom event)
{
    Toplevel* t = self->toplevel();
    if (!multiTouch(self) || atomIsNullOrUndefined(event) || !Item(self).clip())
        return;
    const Atom sx = get(t, event, "stageX"), sy = get(t, event, "stageY");
    // Both coordinates must be finite before either is stored. A bad event therefore leaves the
    // previous point whole instead of mixing an old x with a new y.
    if (!std::isfinite(shop::numberOf(t, sx)) || !std::isfinite(shop::numberOf(t, sy)))
        return;
    set(t, clipOf(self), "dragStageX", sx);
    set(t, clipOf(self), "dragStageY", sy);
}
void forgetTouch(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    // Undefined sends pointer back to the mouse. If the old point stayed on the clip, getMouseX
    // and getMouseY would go on returning the place of the last touch.
    if (!Item(self).clip())
        return;
    set(t, clipOf(self), "dragStageX", kUndefinedAtom);
    set(t, clipOf(self), "dragStageY", kUndefinedAtom);
}
void listenTouchMoves(ScriptObject* self, bool on)
{
    // The handler is updateFurni, the same one that runs each frame; it tells the two apart by the
    // event's type.
    if (Item(self).gameObj() && multiTouch(self))
        shop::listen(self->toplevel(), moduleOf(self), "touchMove", self->toAtom(),
            gamelib::members::FurnitureItem::updateFurni, on);
}
// The pointer in the moving layer: the dragging touch's point, else the mouse.
double pointer(ScriptObject* self, const char* axis)
{
    Toplevel* t = self->toplevel();
    const Atom layer = layerNamed(self, "moving_layer");
    if (Item(self).clip()) {
        // The stored point is in stage coordinates, so globalToLocal brings it into the layer's
        // space, where mouseX and mouseY already are. Both coordinates have to be present;
        // otherwise the mouse is read.
        const Atom sx = get(t, clipOf(self), "dragStageX"), sy = get(t, clipOf(self), "dragStageY");
        if (!atomIsNullOrUndefined(sx) && !atomIsNullOrUndefined(sy)) {
            const Atom local
                = call(t, layer, "globalToLocal", { construct(t, "vexa.geom.Point", { sx, sy }) });
            return shop::numberAt(t, local, axis);
        }
    }
    return shop::numberAt(t, layer, std::string_view(axis) == "x" ? "mouseX" : "mouseY");
}
// A bitmap's pixels go at once, and the bitmap leaves the display.
void releaseBitmap(Toplevel* t, Atom bitmap)
{
    // The bitmap leaves the display before its pixels are disposed, so nothing on show refers to
    // dead pixels. Clearing bitmapData afterwards makes a second call skip the disposal.
    shop::removeFromParent(t, bitmap);
    const Atom pixels = get(t, bitmap, "bitmapData");
    if (!atomIsNullOrUndefined(pixels))
        call(t, pixels, "dispose");
    set(t, bitmap, "bitmapData", kNullAtom);
}

} // namespace furnitureitem

void FurnitureItem_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    ScriptObject* p_data, double p_xtile, double p_ytile, bool p_isDragging, bool p_isLobby,
    bool p_addToLobby, ScriptObject* p_screen, MethodEnv* env)
{
    using namespace furnitureitem;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    Item item(self);
    // The row lines are filled in only if the slots are still empty, and before setupFurni runs,
    // since that method may place the clip by them.
    if (!item.floorX())
        item.setFloorX(numbers(t, kFloorX));
    if (!item.floorY())
        item.setFloorY(numbers(t, kFloorY));
    item.setGameObj(p_gameObj);
    item.setContainer(p_container);
    item.setData(p_data);
    item.setXtile(p_xtile);
    item.setYtile(p_ytile);
    item.setIsDragging(p_isDragging);
    item.setIsLobby(p_isLobby);
    item.setScreen(p_screen);
    // The last tile starts out equal to the first one, so a drop that fails before a successful
    // placing has a tile to glide back to.
    item.setLastXtile(p_xtile);
    item.setLastYtile(p_ytile);
    // An item outside the lobby must know its editor.
    if (!p_isLobby && !p_screen)
        error(
            t, { textAtom(t, "ERROR: SHOULD HAVE SET THE LOBBY EDITOR SCREEN VALUE FOR THIS FURNI ITEM.") });
    // A poster is held by its bottom centre.
    if (item.offsetPostersForTouch() && p_data) {
        // These offsets lead from the pointer to the poster's top-left corner. A poster 3 wide and
        // 2 deep on 22-unit tiles gets -33 and -44, which puts the pointer in the middle of its
        // lower edge.
        item.setPosterOffsetX(-std::floor(widthOf(self) * item.tileWidth() * 0.5));
        item.setPosterOffsetY(-(depthOf(self) * item.tileWidth()));
    }
    // This comes last because setupFurni reads the slots filled above: container, tile, flags,
    // screen and offsets.
    call(t, self->toAtom(), gamelib::members::FurnitureItem::setupFurni, { shop::boolAtom(p_addToLobby) });
}

MovieClipObject* FurnitureItem_createClip(ScriptObject* self, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    const double scale = lobbyScale(t);
    // The tag doubles as the name of the symbol's class in the library, so a tag without such a
    // class yields no clip.
    const Atom mc = construct(definition(t, text(t, tagOf(self))));
    // A poster is its own art at the lobby's scale.
    if (isPoster(self)) {
        shop::setNumber(t, mc, "scaleX", scale);
        shop::setNumber(t, mc, "scaleY", scale);
        return static_cast<MovieClipObject*>(objectOf(mc));
    }
    // Whole on-screen pixels, the lobby drawing on frame 2.
    const double up = upscale(self);
    shop::setNumber(t, mc, "scaleX", scale);
    shop::setNumber(t, mc, "scaleY", scale);
    // Setting width changes scaleX, so after this step the scale may differ slightly from the
    // lobby's. At a scale of 0.7, art 101 units wide measures 70.7, is rounded to 71, and scaleX
    // becomes about 0.703.
    shop::setNumber(t, mc, "width", std::round(shop::numberAt(t, mc, "width")));
    shop::setNumber(t, mc, "height", std::round(shop::numberAt(t, mc, "height")));
    // The frame count decides what is built. One frame is drawn as it is, two or more have frame 2
    // drawn, and from three on the symbol is also kept, showing frame 3 behind the bitmap.
    const double frames = shop::numberAt(t, mc, "totalFrames");
    if (frames >= 2)
        shop::gotoFrame(t, mc, 2);
    // The symbol drawn into a bitmap of its bounds, up times denser.
    const Atom holder = construct(t, "vexa.display.MovieClip");
    // The bounds are taken in the symbol's own space, so they leave out its scale, and they are
    // read after the frame change because frame 2 may have another extent. That is why sx and sy
    // are multiplied in below.
    const Atom bounds = call(t, mc, "getBounds", { mc });
    const double sx = shop::numberAt(t, mc, "scaleX"), sy = shop::numberAt(t, mc, "scaleY");
    const double bx = shop::numberAt(t, bounds, "x"), by = shop::numberAt(t, bounds, "y");
    const double wide = std::round(up * sx * shop::numberAt(t, bounds, "width"));
    const double high = std::round(up * sy * shop::numberAt(t, bounds, "height"));
    // The bitmap is made transparent and filled with 0, so the area around the art stays clear
    // when it is shown or copied. The sizes are cut to whole integers first.
    const Atom pixels = construct(t, "vexa.display.BitmapData",
        { number(t, double(t->core()->atomToInt32(number(t, wide)))),
            number(t, double(t->core()->atomToInt32(number(t, high)))), kTrueAtom, number(t, 0) });
    // The translation moves the top-left corner of the bounds to pixel (0, 0). With bx = -10, up =
    // 2 and sx = 0.7, the left edge scales to -14 and the offset of +14 brings it to 0. Without
    // it, art left of or above the symbol's origin would be cut off.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, up * sx), number(t, 0), number(t, 0), number(t, up * sy), number(t, -up * sx * bx),
            number(t, -up * sy * by) });
    call(t, pixels, "draw", { mc, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
    // Shown back at the symbol's size, up times denser.
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto"), kTrueAtom });
    // Dividing by the lobby's scale rather than by sx keeps the rounding done above. Art 101 wide
    // rounded to 71 gives 142 pixels at up = 2; 142 / 1.4 is about 101.4 in the holder, and the
    // holder's scale of 0.7 shows it as 71 again.
    shop::setNumber(t, bitmap, "scaleX", 1 / (up * scale));
    shop::setNumber(t, bitmap, "scaleY", 1 / (up * scale));
    // The bitmap's corner goes where the art's corner was, so the holder has the same origin as
    // the symbol and tile positions fit both.
    shop::setNumber(t, bitmap, "x", bx);
    shop::setNumber(t, bitmap, "y", by);
    call(t, holder, "addChild", { bitmap });
    // The slot is kept because flattenItem copies these pixels and destroy has to free them.
    Item(self).setBitmap(static_cast<BitmapObject*>(objectOf(bitmap)));
    // The bitmap's size and memory, for the log.
    const double pw = shop::numberAt(t, pixels, "width"), ph = shop::numberAt(t, pixels, "height");
    // The memory figure takes four bytes a pixel: 128 by 64 pixels come to 32 K.
    log(t,
        { textAtom(t, "Create furni bitmap for "), dataField(self, "title"), textAtom(t, " (MC = "),
            get(t, mc, "width"), textAtom(t, "x"), get(t, mc, "height"), textAtom(t, ", Bitmap = "),
            get(t, bitmap, "width"), textAtom(t, "x"), get(t, bitmap, "height"), textAtom(t, ", BMP = "),
            number(t, pw), textAtom(t, "x"), number(t, ph), textAtom(t, ", RAM = "),
            number(t, pw * ph * 4 / 1024), textAtom(t, " K") });
    // The live layer behind the bitmap, at the symbol's own scale.
    if (frames >= 3) {
        // The scale is reset only now, since the drawing and the log above needed the scaled
        // symbol. Inside the holder it must be 1, or the lobby's scale would be applied twice.
        // Child index 0 puts it behind the bitmap.
        shop::setNumber(t, mc, "scaleX", 1);
        shop::setNumber(t, mc, "scaleY", 1);
        shop::gotoFrame(t, mc, 3);
        Item(self).setInnerClip(static_cast<MovieClipObject*>(objectOf(mc)));
        call(t, holder, "addChildAt", { mc, number(t, 0) });
    }
    // The holder at the lobby's scale.
    shop::setNumber(t, holder, "scaleX", scale);
    shop::setNumber(t, holder, "scaleY", scale);
    return static_cast<MovieClipObject*>(objectOf(holder));
}

void FurnitureItem_setupFurni(ScriptObject* self, bool p_addToLobby, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Item item(self);
    // A piece whose art is missing stands without a clip.
    guarded([&] {
        // The item's clip in its container.
        const Atom clip = call(t, me, gamelib::members::FurnitureItem::createClip);
        // The clip is stored before the steps below because helpers such as snapTo and
        // listenFrames find it through the slot.
        item.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
        call(t, atomOf(item.container()), "addChild", { clip });
        // A dragged item starts under the pointer.
        if (item.isDragging()) {
            if (item.screen()) {
                // Without a screen there is no moving layer to read the pointer from, so the clip
                // then stays where it was created. This sets the bare pointer position; the poster
                // or floor offsets are added by updateFurni on the frames that follow.
                shop::setNumber(
                    t, clip, "x", shop::numberOf(t, call(t, me, gamelib::members::FurnitureItem::getMouseX)));
                shop::setNumber(
                    t, clip, "y", shop::numberOf(t, call(t, me, gamelib::members::FurnitureItem::getMouseY)));
            }
            listenFrames(self, true);
        } else {
            // An item that isn't being dragged goes straight to its given tile and needs no frame
            // handler until it is grabbed.
            snapTo(self, item.xtile(), item.ytile());
            item.setHasBeenPlacedOnce(true);
        }
        // In the lobby a music piece toggles its volume on a press.
        if (item.isLobby()) {
            if (isMusic(self)) {
                set(t, clip, "mouseEnabled", kTrueAtom);
                set(t, clip, "mouseChildren", kFalseAtom);
                // The type is a plain mouseDown in touch mode too, so destroy removes it under
                // that name and not through pressType.
                shop::listen(
                    t, clip, "mouseDown", me, gamelib::members::FurnitureItem::toggleMusicVolume, true);
            } else {
                shop::takesNoPointer(t, clip);
            }
        } else {
            set(t, clip, "mouseEnabled", kTrueAtom);
            set(t, clip, "mouseChildren", kFalseAtom);
            // mouseChildren is off, so the press is reported for the clip as a whole and not for a
            // part of its art. The press type follows the input mode, as it does in destroy.
            shop::listen(t, clip, pressType(self), me, gamelib::members::FurnitureItem::grabFurni, true);
        }
        // A new item is set down on the grid.
        if (p_addToLobby)
            call(t, me, gamelib::members::FurnitureItem::releaseFurni, { kNullAtom });
        else
            log(t, { textAtom(t, "(Don't add to lobby, already set.)") });
        // A window's pane in the editor and its trim in both modes.
        if (isWindow(self) && item.clip()) {
            // In the lobby no pane is drawn: flattenItem cuts the backdrop open there, and a
            // filled pane would cover the hole.
            if (!item.isLobby()) {
                const Atom graphics = get(t, clipOf(self), "graphics");
                // The pane is measured in the clip's unscaled units and the clip's scale shrinks
                // it with the art. A window 2 tiles wide is drawn 64 units wide, which a scale of
                // 0.6875 would show as 44. Graphics of a clip lie beneath its children, so the
                // window's own parts stay in front.
                const double w = std::floor(kArtTile * widthOf(self)),
                             h = std::floor(kArtTile * depthOf(self));
                call(t, graphics, "beginFill", { number(t, 0x864AC1), number(t, 1) });
                call(t, graphics, "drawRect", { number(t, 0), number(t, 0), number(t, w), number(t, h) });
                call(t, graphics, "endFill");
                log(t,
                    { textAtom(t, "Drawn Filler Window:"),
                        number(t, w * shop::numberAt(t, clipOf(self), "scaleX")), textAtom(t, " x "),
                        number(t, h * shop::numberAt(t, clipOf(self), "scaleY")) });
            }
            call(t, me, gamelib::members::FurnitureItem::updateWindowTint);
        }
    });
}

bool FurnitureItem_willFlattenItem(ScriptObject* self, MethodEnv*)
{
    using namespace furnitureitem;
    // Music pieces are tested first, so one of them stays a live, pressable clip whatever its type
    // or row.
    if (isMusic(self))
        return false;
    if (isPoster(self))
        return true;
    // Of the remaining items only those in row 0 are baked. flattenItem doesn't look at the row
    // itself, so that choice has to be made here before it is called.
    return Item(self).ytile() == 0;
}

// One call does one kind of work: with p_usePoster true it bakes posters and with false floor
// pieces, and an item of the other kind is left as it is. Posters are redrawn at p_backdropScale,
// while floor pieces have their ready pixels copied, so the two need different targets or passes.
void FurnitureItem_flattenItem(
    ScriptObject* self, BitmapDataObject* p_targetBMP, bool p_usePoster, double p_backdropScale, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    Item item(self);
    const Atom target = atomOf(p_targetBMP);
    const double s = p_backdropScale;
    if (!item.data() || isMusic(self))
        return;
    if (isPoster(self) && p_usePoster && item.clip()) {
        const Atom clip = clipOf(self);
        const double sx = shop::numberAt(t, clip, "scaleX"), sy = shop::numberAt(t, clip, "scaleY");
        // The clip's position is in lobby units, so it is multiplied by the backdrop's scale to
        // get target pixels: x = 110 at a scale of 2 gives 220.
        const double x = shop::numberAt(t, clip, "x") * s, y = shop::numberAt(t, clip, "y") * s;
        // What lies behind the backdrop shows through a window.
        if (isWindow(self)) {
            guarded(
                [&] {
                    log(t,
                        { textAtom(t, "Cut out smart window: Backdrop Scale: "), number(t, s),
                            textAtom(t, ".  Cut out "), number(t, item.tileWidth() * widthOf(self) * s),
                            textAtom(t, " x "), number(t, item.tileWidth() * depthOf(self) * s) });
                    // The hole is sized from the art and the clip's real scale, not from the tile
                    // grid. For a window 2 wide with sx = 0.7 and s = 2 that gives 32 * 2 * 0.7 *
                    // 2 = 89.6, while 22-unit tiles would give 88. Both sizes are logged.
                    const double w = kArtTile * widthOf(self) * sx * s, h = kArtTile * depthOf(self) * sy * s;
                    log(t,
                        { textAtom(t, "UPDATED smart window: Backdrop Scale: "), number(t, s),
                            textAtom(t, ".  Cut out "), number(t, w), textAtom(t, " x "), number(t, h) });
                    const Atom hole = construct(
                        t, "vexa.geom.Rectangle", { number(t, x), number(t, y), number(t, w), number(t, h) });
                    // Filling with 0 makes the pixels fully transparent. It has to come before the
                    // clip is drawn, or it would wipe out the window's own frame and trim.
                    call(t, target, "fillRect", { hole, number(t, 0) });
                },
                [&](const ScriptException& e) {
                    // An error here is logged and the drawing below still goes on, so the poster
                    // appears without its hole.
                    error(
                        t, { textAtom(t, "Error cutting out wall with smart window: "), errorMessage(t, e) });
                });
        }
        // The clip is drawn into the lobby's bitmap.
        guarded(
            [&] {
                const Atom matrix = construct(t, "vexa.geom.Matrix");
                // Scale comes before translate because x and y are already target pixels. An art
                // point at 10 with sx = 0.7, s = 2 and x = 220 lands on 14 + 220 = 234; in the
                // other order the 220 would be scaled as well.
                call(t, matrix, "scale", { number(t, sx * s), number(t, sy * s) });
                call(t, matrix, "translate", { number(t, x), number(t, y) });
                call(t, target, "draw", { clip, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
            },
            [&](const ScriptException& e) {
                error(t, { textAtom(t, "Error drawing poster onto wall: "), errorMessage(t, e) });
            });
        // Once drawn, the clip is no longer needed.
        shop::removeFromParent(t, clip);
        set(t, clip, "buttonMode", kFalseAtom);
        // With the slot empty, updateFurni and updateWindowTint return at once and destroy skips
        // the clip's steps.
        item.setClip(nullptr);
        return;
    }
    if (isFloorPiece(self) && !p_usePoster && item.clip() && item.bitmap()) {
        // The piece's own pixels, placed at its own upscale.
        const double up = upscale(self), scale = lobbyScale(t);
        const Atom clip = clipOf(self), bitmap = atomOf(item.bitmap());
        const Atom pixels = get(t, bitmap, "bitmapData");
        // The bitmap's offset lies inside the holder, so it is scaled by the lobby's scale before
        // the clip's position is added, and the sum is multiplied by the bitmap's density. With
        // the clip at 108, the bitmap at -10, a scale of 0.7 and up = 2, that is (108 - 7) * 2 =
        // 202. copyPixels works on whole pixels, hence the rounding.
        const Atom put = construct(t, "vexa.geom.Point",
            { number(t,
                  std::round((shop::numberAt(t, clip, "x") + shop::numberAt(t, bitmap, "x") * scale) * up)),
                number(t,
                    std::round(
                        (shop::numberAt(t, clip, "y") + shop::numberAt(t, bitmap, "y") * scale) * up)) });
        // The final argument merges alpha, so the clear parts of the piece let pixels already in
        // the target show through instead of erasing them. copyPixels doesn't scale, so the target
        // must have the same density as the bitmap.
        call(t, target, "copyPixels",
            { pixels, get(t, pixels, "rect"), put, kNullAtom, kNullAtom, kTrueAtom });
        // The holder and its frame-3 layer stay.
        releaseBitmap(t, bitmap);
        // The empty slot keeps destroy from releasing the bitmap again and makes a repeated
        // flatten skip this branch.
        item.setBitmap(nullptr);
    }
}

void FurnitureItem_updateWindowTint(ScriptObject* self, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    // A poster that has been flattened has no clip left, so a new tint must be set before baking
    // to appear in the backdrop.
    if (!isWindow(self) || !Item(self).clip())
        return;
    guarded([&] {
        // The player's trim colour is applied to the window's child named "trim" alone, leaving
        // the other parts as drawn. setupFurni does this once, so a later change of lobbyTrim
        // needs another call.
        const Atom trim = get(t, get(t, moduleOf(self), gamelib::members::GameModule::userData),
            gamelib::members::UserData::lobbyTrim);
        set(t, get(t, get(t, clipOf(self), "trim"), "transform"), "colorTransform",
            call(t, self->toAtom(), gamelib::members::FurnitureItem::createColorTransform, { trim }));
    });
}

void FurnitureItem_toggleMusicVolume(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    guarded(
        [&] {
            // The item holds no sound state of its own; it hands its tag to the order screen,
            // which does the toggling.
            call(t, get(t, moduleOf(self), gamelib::members::GameModule::orderScreen),
                gamelib::members::OrderScreen::toggleMusicMute,
                { dataField(self, gamelib::members::any::tag) });
        },
        [&](const ScriptException&) { log(t, { textAtom(t, "Error with toggling volume on furni.") }); });
}

ScriptObject* FurnitureItem_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Going through a 32-bit integer makes the channels plain bit fields, and bits above the lower
    // 24 are ignored. The colour 0xFF8000 gives multipliers of 1, about 0.502 and 0. As these
    // multiply, white art takes on the exact colour and black art stays black.
    const uint32_t c = uint32_t(t->core()->atomToInt32(number(t, p_color)));
    const Atom transform = construct(t, "vexa.geom.ColorTransform");
    shop::setNumber(t, transform, "redMultiplier", double((c >> 16) & 0xFF) / 255);
    shop::setNumber(t, transform, "greenMultiplier", double((c >> 8) & 0xFF) / 255);
    shop::setNumber(t, transform, "blueMultiplier", double(c & 0xFF) / 255);
    return objectOf(transform);
}

// This handles both enterFrame and the dragging finger's touchMove. On a frame the item is either
// gliding back, being dragged or at rest, tested in that order, and a resting item is left alone.
void FurnitureItem_updateFurni(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Item item(self);
    if (!item.clip())
        return;
    // The dragging finger's moves only move the pointer; frames move the item.
    if (p_event && shop::textOf(t, get(t, p_event->toAtom(), "type")) == "touchMove") {
        // Moves of a finger other than the one that grabbed the item are dropped. The return below
        // applies either way, so several moves between two frames cost a single placing.
        if (touchPointOf(t, p_event->toAtom()) == item.dragTouchPointID())
            rememberTouch(self, p_event->toAtom());
        return;
    }
    const Atom clip = clipOf(self);
    if (item.isTweeningBack()) {
        // Five sixths of the way each frame; within a pixel it lands.
        setAlpha(self, 0.9);
        double tx = NAN, ty = NAN;
        tilePosition(self, item.xtile(), item.ytile(), &tx, &ty);
        // The remaining distance is measured before the step. If tweenBackSpeed is 1.2 and 60
        // units remain, the next frames leave 10, then about 1.7, then 0.3, and the frame that
        // starts with 0.3 lands the item.
        const double dx = tx - shop::numberAt(t, clip, "x"), dy = ty - shop::numberAt(t, clip, "y");
        shop::setNumber(t, clip, "x", shop::numberAt(t, clip, "x") + dx / item.tweenBackSpeed());
        shop::setNumber(t, clip, "y", shop::numberAt(t, clip, "y") + dy / item.tweenBackSpeed());
        if (std::fabs(dx) <= 1 && std::fabs(dy) <= 1) {
            shop::setNumber(t, clip, "x", tx);
            shop::setNumber(t, clip, "y", ty);
            setAlpha(self, 1);
            // Clearing the flag lets grabFurni accept the item again, and the frame handler, kept
            // on since the drop, is no longer needed.
            item.setIsTweeningBack(false);
            listenFrames(self, false);
            playSound(self, "droptopping.wav");
        }
        return;
    }
    if (!item.isDragging() || !item.screen())
        return;
    const double mx = shop::numberOf(t, call(t, me, gamelib::members::FurnitureItem::getMouseX));
    const double my = shop::numberOf(t, call(t, me, gamelib::members::FurnitureItem::getMouseY));
    const bool poster = isPoster(self);
    // Posters and floor pieces are held at different points, so each has its own offset from the
    // pointer. It is used where the clip follows the pointer and not where it snaps to a tile.
    const double ox = poster ? item.posterOffsetX() : item.furniOffsetX();
    const double oy = poster ? item.posterOffsetY() : item.furniOffsetY();
    const Atom tile = call(t, me, gamelib::members::FurnitureItem::getGridTile, { kTrueAtom });
    if (!atomIsNullOrUndefined(tile) && (poster || isFloorPiece(self))) {
        const double column = shop::numberAt(t, tile, "x"), row = shop::numberAt(t, tile, "y");
        // A free tile shows the piece snapped and nearly opaque at 0.9, as a preview of the drop.
        // On a taken tile it follows the pointer at 0.6. releaseFurni asks the same question, so
        // the preview and the drop agree.
        if (gridFree(self, column, row)) {
            setAlpha(self, 0.9);
            snapTo(self, column, row);
        } else {
            setAlpha(self, 0.6);
            shop::setNumber(t, clip, "x", mx + ox);
            shop::setNumber(t, clip, "y", my + oy);
        }
        // The layer follows the tile even when that is taken, so a floor piece is shown in the
        // depth of the row it hovers over. Repeating this on each dragged frame also keeps it in
        // front of its neighbours there.
        toLayer(self, poster ? layerNamed(self, "wall_layer") : floorLayer(self, row));
        return;
    }
    shop::setNumber(t, clip, "x", mx + ox);
    shop::setNumber(t, clip, "y", my + oy);
    // The position is set first because overTray measures the clip where it now stands. Fading to
    // 0.2 shows that a drop here would put the item away.
    setAlpha(self, overTray(self, false) ? 0.2 : 0.6);
    toLayer(self, layerNamed(self, "moving_layer"));
}

double FurnitureItem_getMouseX(ScriptObject* self, MethodEnv*)
{
    using namespace furnitureitem;
    // The moving layer is reached through the screen, so without one there is nothing to measure
    // in and the answer is 0; getMouseY does the same.
    if (!Item(self).screen())
        return 0;
    return pointer(self, "x");
}

double FurnitureItem_getMouseY(ScriptObject* self, MethodEnv*)
{
    using namespace furnitureitem;
    if (!Item(self).screen())
        return 0;
    return pointer(self, "y");
}

// The result is a point whose x is the column and y the row, or null when the place is off the
// grid or the type has none. Whether the tile is free, and whether the whole piece fits, is not
// tested here; callers ask gridFree for that.
ScriptObject* FurnitureItem_getGridTile(ScriptObject* self, bool p_useMouse, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    Item item(self);
    const Atom me = self->toAtom();
    const Atom screen = screenOf(self);
    const double tile = item.tileWidth();
    // The test point of a dragged poster lies 16 pixels inside its
    // drawn top-left corner.
    double mx = shop::numberOf(t, call(t, me, gamelib::members::FurnitureItem::getMouseX));
    double my = shop::numberOf(t, call(t, me, gamelib::members::FurnitureItem::getMouseY));
    const bool poster = isPoster(self);
    if (poster && item.offsetPostersForTouch()) {
        // The 16 units make the poster tend to the next tile. On 22-unit tiles a corner 5 units
        // into a tile tests at 21 and stays, while one 6 units in tests at 22 and moves on by one.
        mx += item.posterOffsetX() + 16;
        my += item.posterOffsetY() + 16;
    }
    // Without the pointer the item's own tile is turned into coordinates and back by the same
    // code, so it passes the same bounds tests. Column 3 becomes wallX + 66, and 66 / 22 gives 3
    // again. This replaces the offset point from above.
    if (!p_useMouse) {
        if (poster) {
            mx = item.wallX() + item.xtile() * tile;
            my = item.wallY() + item.ytile() * tile;
        } else {
            mx = floorX(self, item.ytile()) + item.xtile() * tile;
            my = floorY(self, item.ytile());
        }
    }
    const auto point = [&](double x, double y) {
        return objectOf(construct(t, "vexa.geom.Point", { number(t, x), number(t, y) }));
    };
    // A poster's tile on the wall grid, if inside it.
    if (poster) {
        // floor is needed instead of a plain cast: a point 5 units left of the wall gives -1 and
        // is refused, where cutting off the fraction would give column 0.
        const double c = std::floor((mx - item.wallX()) / tile), r = std::floor((my - item.wallY()) / tile);
        if (c >= 0 && c < shop::numberAt(t, screen, gamelib::members::LobbyEditorScreen::wallGridWidth)
            && r >= 0 && r < shop::numberAt(t, screen, gamelib::members::LobbyEditorScreen::wallGridHeight))
            return point(c, r);
        return nullptr;
    }
    // The back row from two tiles above its line to half way to the
    // front one; the front row down to a tile below its line.
    if (isFloorPiece(self)) {
        // With the default lines and 22-unit tiles, the halfway mark is 213 + 30.5 = 243.5. The
        // back row then takes y from 169 up to that mark and the front row from the mark to 296,
        // so y = 243 is row 0 and y = 244 is row 1.
        const double y0 = floorY(self, 0), y1 = floorY(self, 1);
        const double mid = y0 + (y1 - y0) * 0.5;
        double row = -1;
        if (my >= y0 - 2 * tile && my < mid)
            row = 0;
        else if (my >= mid && my <= y1 + tile)
            row = 1;
        if (row < 0)
            return nullptr;
        // The row has to be known first because the two lines start at different places. With the
        // default lines x = 150 is column 1 in the back row, from 42 / 22, but column 2 in the
        // front row, from 62 / 22.
        const double c = std::floor((mx - floorX(self, row)) / tile);
        if (c >= 0 && c < shop::numberAt(t, screen, gamelib::members::LobbyEditorScreen::floorGridWidth)
            && row < shop::numberAt(t, screen, gamelib::members::LobbyEditorScreen::floorGridHeight))
            return point(c, row);
        return nullptr;
    }
    return nullptr;
}

void FurnitureItem_setContainer(ScriptObject* self, MovieClipObject* p_layer, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    Item item(self);
    if (!p_layer || !item.clip())
        return;
    const Atom layer = p_layer->toAtom(), clip = clipOf(self);
    if (p_layer != item.container())
        item.setContainer(p_layer);
    // Both ways leave the clip in front: addChild puts a newcomer on top, and a clip already in
    // the layer is moved to the last index. With 5 children that is index 4.
    if (get(t, clip, "parent") != layer) {
        call(t, layer, "addChild", { clip });
        return;
    }
    call(t, layer, "setChildIndex", { clip, number(t, shop::numberAt(t, layer, "numChildren") - 1) });
}

void FurnitureItem_grabFurni(ScriptObject* self, Atom p_event, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Item item(self);
    // Without an editor there is no grid to take the item from, so a press does nothing.
    if (!item.screen())
        return;
    const Atom screen = screenOf(self);
    // No grab while something else moves or the editor is busy.
    const bool moving = editorFlag(self, gamelib::members::LobbyEditorScreen::isMovingFurni);
    // isMovingFurni belongs to the editor and is shared by its items, so a second finger can't
    // lift a second piece. canClick is asked last, only when this item and the flag allow the
    // grab.
    if (moving || item.isDragging() || item.isTweeningBack()
        || call(t, screen, gamelib::members::any::canClick) != kTrueAtom) {
        error(t,
            { textAtom(t, "Can't grab "), text(t, tagOf(self))->toAtom(), textAtom(t, ".  isMovingFurni: "),
                shop::boolAtom(moving), textAtom(t, ". isDragging: "), shop::boolAtom(item.isDragging()),
                textAtom(t, ". isTweeningBack: "), shop::boolAtom(item.isTweeningBack()) });
        return;
    }
    // The item is picked up.
    log(t, { textAtom(t, "GRAB FURNI: "), text(t, tagOf(self))->toAtom() });
    playSound(self, "grabtopping.wav");
    // The item's own flag and the editor's are set before pickupFurni is called, so code run by
    // that call already sees a drag in progress.
    item.setIsDragging(true);
    setEditorFlag(self, gamelib::members::LobbyEditorScreen::isMovingFurni, true);
    set(t, screen, gamelib::members::LobbyEditorScreen::draggingFurni, me);
    // The editor is told which tile the item is leaving. releaseFurni later reports either the new
    // tile or this old one through placeFurni, which keeps the grid in step with the item.
    call(t, screen, gamelib::members::LobbyEditorScreen::pickupFurni,
        { atomOf(item.data()), number(t, item.xtile()), number(t, item.ytile()) });
    // It follows the pointer each frame.
    if (item.clip() && call(t, clipOf(self), "hasEventListener", { textAtom(t, "enterFrame") }) != kTrueAtom)
        listenFrames(self, true);
    // The inventory closes and the tray shows.
    call(t, screen, gamelib::members::LobbyEditorScreen::closeInventory);
    // overTray answers false until this is set, so the fading and the put-away on the tray work
    // only during a drag.
    setEditorFlag(self, gamelib::members::LobbyEditorScreen::shouldShowPutAway, true);
    // The drop is seen wherever the finger is lifted.
    listenRelease(self, true);
    if (multiTouch(self) && !atomIsNullOrUndefined(p_event)) {
        // The finger's id is kept so that moves and lifts of other fingers can be told from this
        // one's. Its point is stored straight away, so the next frame has a place to use even
        // before the finger moves.
        item.setDragTouchPointID(touchPointOf(t, p_event));
        rememberTouch(self, p_event);
        listenTouchMoves(self, true);
    }
    // The event may be null when a grab is started by code. A real one is stopped so that handlers
    // after this one don't act on the same press.
    if (!atomIsNullOrUndefined(p_event))
        call(t, p_event, "stopImmediatePropagation");
}

void FurnitureItem_releaseFurni(ScriptObject* self, Atom p_event, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Item item(self);
    // A null event means a placing asked for by code, as setupFurni does for a new item. It then
    // uses the item's own tile instead of the pointer and skips the drag and finger checks below.
    const bool real = !atomIsNullOrUndefined(p_event);
    if (!item.screen()) {
        error(t,
            { textAtom(t, "Couldn't release/place "), text(t, tagOf(self))->toAtom(),
                textAtom(t, ": no screen ref for the lobby editor.") });
        return;
    }
    const Atom screen = screenOf(self);
    // Another finger's lift is not this drop.
    if (real && !item.isDragging())
        return;
    // In touch mode the finger that lifts must be the one that grabbed the item; a mouse release
    // needs no such test.
    if (real && multiTouch(self) && touchPointOf(t, p_event) != item.dragTouchPointID())
        return;
    // The tile under the drop.
    if (real)
        rememberTouch(self, p_event);
    // The lift's own point was stored just before, so the tile is taken from where the finger left
    // the screen and not from its last move.
    const Atom tile = call(t, me, gamelib::members::FurnitureItem::getGridTile, { shop::boolAtom(real) });
    const bool gridded = isPoster(self) || isFloorPiece(self);
    if (gridded && item.clip()) {
        const double column = atomIsNullOrUndefined(tile) ? 0 : shop::numberAt(t, tile, "x");
        const double row = atomIsNullOrUndefined(tile) ? 0 : shop::numberAt(t, tile, "y");
        if (!atomIsNullOrUndefined(tile) && gridFree(self, column, row)) {
            // Placed.
            setAlpha(self, 1);
            snapTo(self, column, row);
            call(t, screen, gamelib::members::LobbyEditorScreen::placeFurni,
                { atomOf(item.data()), number(t, column), number(t, row) });
            item.setHasBeenPlacedOnce(true);
            // Current and last tile change together, and only on a successful placing, so the last
            // tile remains the place to return to after a failed drop.
            item.setXtile(column);
            item.setLastXtile(column);
            item.setYtile(row);
            item.setLastYtile(row);
            clearDragging(self);
            toLayer(self, gridLayer(self, row));
            // A placed item stands still and no longer needs the frame handler; grabFurni adds it
            // again.
            listenFrames(self, false);
            item.setIsDragging(false);
            // Placings made while the editor's existingFurniIsSet isn't true make no sound.
            if (editorFlag(self, gamelib::members::LobbyEditorScreen::existingFurniIsSet))
                playSound(self, "droptopping.wav");
        } else {
            // Over the tray (the release's test is strict).
            if (overTray(self, true)) {
                playSound(self, "set_empty_cup.wav");
                call(t, screen, gamelib::members::LobbyEditorScreen::putAwayFurni, { me });
                return;
            }
            // An item with no room at start-up is put away.
            if (!real) {
                error(t,
                    { textAtom(t, "Couldn't place "), text(t, tagOf(self))->toAtom(), textAtom(t, " at "),
                        number(t, item.xtile()), textAtom(t, ", "), number(t, item.ytile()),
                        textAtom(t, " at startup, no room on grid.  Put it away instead.") });
                call(t, screen, gamelib::members::LobbyEditorScreen::putAwayFurni, { me });
                return;
            }
            // Back to the old tile, which is taken again at once.
            item.setIsTweeningBack(true);
            // The frame handler is left on here, unlike after a placing, because updateFurni runs
            // the glide and removes it on landing. The piece is no longer dragged, so a second
            // release event is turned away at the top.
            item.setIsDragging(false);
            call(t, screen, gamelib::members::LobbyEditorScreen::placeFurni,
                { atomOf(item.data()), number(t, item.lastXtile()), number(t, item.lastYtile()) });
            // updateFurni glides towards xtile and ytile, so they must hold the old tile before
            // the next frame.
            item.setXtile(item.lastXtile());
            item.setYtile(item.lastYtile());
            clearDragging(self);
            toLayer(self, gridLayer(self, item.ytile()));
        }
        // The drag ends.
        setEditorFlag(self, gamelib::members::LobbyEditorScreen::shouldShowPutAway, false);
    }
    // Placing and gliding back both end here. The editor's flag drops as the glide begins, so
    // another piece can be grabbed meanwhile, while this one is refused through isTweeningBack
    // until it lands.
    setEditorFlag(self, gamelib::members::LobbyEditorScreen::isMovingFurni, false);
    item.setDragTouchPointID(-1);
    listenRelease(self, false);
    listenTouchMoves(self, false);
    // The touch point goes after the drop has been worked out, since the tile and the tray test
    // belong to the drag; from here on the pointer is the mouse again.
    forgetTouch(self);
}

// Each step skips what is already gone (a failed set-up leaves no clip, a
// flattened poster none), so a second call is harmless.
void FurnitureItem_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace furnitureitem;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Item item(self);
    // The bitmap and inner clip go.
    if (BitmapObject* bitmap = item.bitmap())
        releaseBitmap(t, bitmap->toAtom());
    item.setBitmap(nullptr);
    if (MovieClipObject* inner = item.innerClip())
        shop::removeFromParent(t, inner->toAtom());
    item.setInnerClip(nullptr);
    // The item's handlers are removed.
    if (item.clip() && item.gameObj()) {
        // The handlers come off while data and the module are still set, because isMusic and
        // pressType need them to find which listener was added.
        if (item.isLobby()) {
            if (isMusic(self))
                shop::listen(t, clipOf(self), "mouseDown", me,
                    gamelib::members::FurnitureItem::toggleMusicVolume, false);
        } else {
            shop::listen(
                t, clipOf(self), pressType(self), me, gamelib::members::FurnitureItem::grabFurni, false);
        }
    }
    if (!item.isLobby()) {
        // These listeners sit on the module, which stays behind, so an item destroyed in mid-drag
        // would otherwise still get its events.
        listenRelease(self, false);
        listenTouchMoves(self, false);
    }
    if (item.clip()) {
        listenFrames(self, false);
        shop::removeFromParent(t, clipOf(self));
    }
    // The references are dropped last because the steps above read them: clip for its listeners,
    // data for the type tests and gameObj for the module's listeners.
    item.setClip(nullptr);
    item.setContainer(nullptr);
    item.setData(nullptr);
    item.setScreen(nullptr);
    item.setGameObj(nullptr);
}

} // namespace tvmplus
