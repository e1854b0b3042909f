// game/catalog/FurniThumbs.cpp: a lobby item's thumbnail, fitted into a box
// (the shop rows, the purchase confirmation, the prize pop-up): a flooring
// as two chunks of its frame, a wallpaper as three masked strips, any other
// piece its own symbol, which a piece without art replaces with
// "shop_thumb_missing". Nothing is cached: the caller owns what it gets.
#include "game/catalog/CatalogueScan.h"
#include "game/core/GameLog.h"
#include "gen/game/GameData.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

using namespace game;
using namespace catalog;

namespace {

// Authored sizes of the surface art: a flooring chunk is drawn 200 high, a
// wallpaper strip 245 high; three strips make one wall.
constexpr double kFloorHeight = 200;
// The bitmap version below also falls back on this size, for both its width and its height, so a
// change here alters that picture too.
constexpr double kWallHeight = 245;
// The widths add up to 245, the same as the height, so one finished wall is a square and fits a
// square box with equal scales on both axes.
constexpr double kWallWidths[] = { 100, 100, 45 };

Atom newClip(Toplevel* t)
{
    return construct(t, "vexa.display.MovieClip");
}

double num(Toplevel* t, Atom object, const char* name)
{
    return numberOf(t, object, name);
}

// The number after the prefix of a surface's tag ("floor12" gives 12).
double surfaceNumber(Toplevel* t, Atom tag, int32_t prefix)
{
    // Reading begins right after the prefix and stops at the first character that is no digit. A
    // tag with no digits there, or one shorter than the prefix, gives 0. The result is used
    // directly as a frame number.
    const String* text = t->core()->atomToString(tag);
    double n = 0;
    for (int32_t i = prefix; i < text->length() && text->charCodeAt(i) >= '0' && text->charCodeAt(i) <= '9';
         ++i)
        n = n * 10 + (text->charCodeAt(i) - '0');
    return n;
}

// Makes the symbol and holds it on one frame. Each surface pattern is a frame of a single shared
// symbol, so the frame number is what picks the pattern.
Atom stoppedAt(Toplevel* t, const char* symbol, double frame)
{
    const Atom part = construct(t, symbol);
    call(t, part, "gotoAndStop", { number(t, frame) });
    return part;
}

Atom flooringThumb(Toplevel* t, Atom tag, double maxWidth, double maxHeight)
{
    const Atom thumb = newClip(t);
    const double n = surfaceNumber(t, tag, 5);
    // The chunks sit side by side at 0 and 100. In the scales below the two 64s cancel, leaving
    // box size over 200: a box 50 wide gives 0.25, and 200 units of flooring then cover 50.
    for (double x : { 0.0, 100.0 }) {
        const Atom chunk = stoppedAt(t, "flooring_chunk", n);
        set(t, chunk, "x", number(t, x));
        set(t, chunk, "height", number(t, kFloorHeight));
        call(t, thumb, "addChild", { chunk });
    }
    set(t, thumb, "scaleX", number(t, maxWidth / 64 * (64 / kFloorHeight)));
    set(t, thumb, "scaleY", number(t, maxHeight / 64 * (64 / kFloorHeight)));
    return thumb;
}

Atom wallpaperThumb(Toplevel* t, Atom tag, double maxWidth, double maxHeight)
{
    const Atom thumb = newClip(t);
    const double n = surfaceNumber(t, tag, 4);
    double x = 0;
    // Each strip is a whole copy of the wallpaper moved to x and cut by its own mask. The strips
    // start at 0, 100 and 200, and the last one, 45 wide, ends at 245.
    for (double width : kWallWidths) {
        const Atom wall = stoppedAt(t, "wallpaper_holder", n);
        set(t, wall, "x", number(t, x));
        // The rectangle is drawn at x inside a shape that stays at 0, because the mask is a child
        // of the thumbnail and not of the strip it cuts.
        const Atom mask = construct(t, "vexa.display.Shape");
        const Atom graphics = get(t, mask, "graphics");
        call(t, graphics, "beginFill", { number(t, 0), number(t, 1) });
        call(t, graphics, "drawRect",
            { number(t, x), number(t, 0), number(t, width), number(t, kWallHeight) });
        call(t, graphics, "endFill");
        call(t, thumb, "addChild", { wall });
        // The mask has to be in the display list beside its strip, or it would not follow the
        // scale set on the thumbnail below.
        call(t, thumb, "addChild", { mask });
        set(t, wall, "mask", mask);
        x += 100;
    }
    set(t, thumb, "scaleX", number(t, maxWidth / 64 * (64 / kWallHeight)));
    set(t, thumb, "scaleY", number(t, maxHeight / 64 * (64 / kWallHeight)));
    return thumb;
}

// The piece's own symbol, fitted and stood in its box.
Atom pieceThumb(Toplevel* t, Atom sku, Atom type, double maxWidth, double maxHeight)
{
    Atom thumb;
    // The tag doubles as the class name of the symbol. A failed lookup and a constructor that
    // throws both end in the replacement picture, so one bad piece does not stop a whole shop
    // list.
    try {
        thumb = construct(definition(t, t->core()->atomToString(sku)));
    } catch (const ScriptException& e) {
        // An uncatchable exception has to go on unwinding; swallowing it here would let the script
        // run on.
        if (e.isUncatchable())
            throw;
        thumb = construct(t, "shop_thumb_missing");
    }
    // A clip of four or more frames shows its fourth and one of two or three shows its second. A
    // single frame is left as it is.
    const double frames = num(t, thumb, "totalFrames");
    if (frames >= 4)
        call(t, thumb, "gotoAndStop", { number(t, 4) });
    else if (frames >= 2)
        call(t, thumb, "gotoAndStop", { number(t, 2) });
    // Measured after the frame is chosen, since frames can differ in size. These are the sizes
    // before fitting, which the ratios below depend on.
    const double h0 = num(t, thumb, "height");
    const double w0 = num(t, thumb, "width");
    // A thumbnail that fits is never enlarged.
    if (h0 > maxHeight || w0 > maxWidth) {
        // The longer side takes its limit and the other follows by ratio: a piece 100 wide and 200
        // high in a 50 by 50 box becomes 25 by 50. Dividing by the longer side also keeps a flat,
        // zero-sized side out of the divisor.
        if (h0 > w0) {
            set(t, thumb, "height", number(t, maxHeight));
            set(t, thumb, "width", number(t, maxHeight * (w0 / h0)));
        } else {
            set(t, thumb, "width", number(t, maxWidth));
            set(t, thumb, "height", number(t, maxWidth * (h0 / w0)));
        }
    }
    // Read back after fitting, so the padding is half of the room really left: a width of 25 in a
    // box of 50 gives 12.5 on each side.
    const double width = num(t, thumb, "width"), height = num(t, thumb, "height");
    const double padx = (maxWidth - width) / 2, pady = (maxHeight - height) / 2;
    // Bounds taken in the clip's own space do not include its scale, so left and bottom must be
    // scaled before they can be mixed with box coordinates.
    const Atom bounds = call(t, thumb, "getBounds", { thumb });
    const double left = num(t, bounds, "x");
    // How far the art's lower edge lies below its registration point, at the fitted scale. Art 40
    // high in a box of 50 has its lower edge at 45, whether its registration point is at its head
    // or its foot. Empty art gives 0 instead of a division by zero.
    const double bottom = h0 > 0 ? (num(t, bounds, "y") + num(t, bounds, "height")) * (height / h0) : 0;
    double x = padx, y = pady;
    if (isText(type, "furni")) {
        // The piece stands on its box's bottom.
        y = maxHeight - pady - bottom;
        if (left != 0) {
            // Moves the art's left edge, not its registration point, to the padding: with bounds
            // starting at -20 and a scale of 0.5, x grows by 10.
            const double moved = x - left * num(t, thumb, "scaleX");
            logDebug(t,
                join(t,
                    { sku, textAtom(t, ": bounds x is "), number(t, left), textAtom(t, ", move X from "),
                        number(t, x), textAtom(t, " to "), number(t, moved) }));
            x = moved;
        }
    }
    set(t, thumb, "x", number(t, x));
    set(t, thumb, "y", number(t, y));
    return thumb;
}

} // namespace

MovieClipObject* GameData_generateFurniThumb(ScriptObject* self, String* p_sku, double p_centerX,
    double p_centerY, double p_maxWidth, double p_maxHeight, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The catalogue entry only decides which kind of thumbnail is built; the art itself is found
    // through the tag.
    const Atom item = call(t, self->toAtom(), gamelib::members::GameData::getFurniFromTag,
        { p_sku ? p_sku->toAtom() : kNullAtom });
    // A tag the catalogue lacks is shown as a piece without art.
    const Atom type = atomIsNull(item) ? textAtom(t, "furni") : get(t, item, "type");
    const Atom sku = p_sku ? p_sku->toAtom() : textAtom(t, "");
    Atom thumb;
    if (isText(type, "flooring"))
        thumb = flooringThumb(t, sku, p_maxWidth, p_maxHeight);
    else if (isText(type, "wallpaper"))
        thumb = wallpaperThumb(t, sku, p_maxWidth, p_maxHeight);
    else
        thumb = pieceThumb(t, sku, type, p_maxWidth, p_maxHeight);
    // The thumbnail was laid out in a box whose corner is at 0, so it moves by the centre less
    // half the box: centre 100 with a box of 50 adds 75. A centre at or below half the box moves
    // nothing, so passing 0 leaves the box at the origin.
    if (p_centerX > p_maxWidth / 2)
        set(t, thumb, "x", number(t, num(t, thumb, "x") + p_centerX - p_maxWidth / 2));
    if (p_centerY > p_maxHeight / 2)
        set(t, thumb, "y", number(t, num(t, thumb, "y") + p_centerY - p_maxHeight / 2));
    set(t, thumb, "mouseEnabled", kFalseAtom);
    set(t, thumb, "mouseChildren", kFalseAtom);
    call(t, thumb, "stop");
    // The cast is unchecked. The surface thumbnails are built as MovieClips, and a piece's symbol
    // has to be one as well.
    return static_cast<MovieClipObject*>(objectOf(thumb));
}

BitmapObject* GameData_generateFurniThumbBitmap(ScriptObject* self, String* p_sku, double p_centerX,
    double p_centerY, double p_maxWidth, double p_maxHeight, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    // The clip is only a source to draw from. Its position plays no part in the picture, because
    // draw ignores the source's own transform; the finished bitmap is centred again at the end.
    const Atom thumb
        = GameData_generateFurniThumb(self, p_sku, p_centerX, p_centerY, p_maxWidth, p_maxHeight, env)
              ->toAtom();
    const double u = num(
        t, get(t, self->toAtom(), gamelib::members::GameData::gameObj), gamelib::members::any::upscaleAmount);
    // The whole authored wall, measured from the origin. It stands in when the clip reports a
    // height more than one unit over the box, as masked art can, since reported bounds take no
    // account of masks.
    double left = 0, top = 0, width = kWallHeight, height = kWallHeight;
    if (!(num(t, thumb, "height") > p_maxHeight + 1)) {
        const Atom bounds = call(t, thumb, "getBounds", { thumb });
        left = num(t, bounds, "x"), top = num(t, bounds, "y");
        width = num(t, bounds, "width"), height = num(t, bounds, "height");
    }
    // The clip's own scale has to be put into the matrix, as draw would otherwise render the art
    // unscaled. The extra factor u adds pixels, which the final scale of 1/u takes back.
    const double sx = u * num(t, thumb, "scaleX"), sy = u * num(t, thumb, "scaleY");
    // An empty picture still makes a bitmap of one pixel.
    const Atom bitmap = construct(t, "vexa.display.BitmapData",
        { number(t, std::max(1.0, std::round(sx * width))), number(t, std::max(1.0, std::round(sy * height))),
            kTrueAtom, number(t, 0) });
    // Shifts the art so that its top left falls on pixel 0,0. With u 2, a clip scale of 0.5 and a
    // left bound of -20, sx is 1 and the shift is 20.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, sx), number(t, 0), number(t, 0), number(t, sy), number(t, -(sx * left)),
            number(t, -(sy * top)) });
    call(t, bitmap, "draw", { thumb, matrix, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
    // The scale must be set before the position, because the width read for centring is the scaled
    // one: 100 pixels at u 2 show as 50, so a centre of 100 puts x at 75.
    const Atom shown = construct(t, "vexa.display.Bitmap", { bitmap, textAtom(t, "auto"), kTrueAtom });
    set(t, shown, "scaleX", number(t, 1 / u));
    set(t, shown, "scaleY", number(t, 1 / u));
    set(t, shown, "x", number(t, p_centerX - num(t, shown, "width") / 2));
    set(t, shown, "y", number(t, p_centerY - num(t, shown, "height") / 2));
    return static_cast<BitmapObject*>(objectOf(shown));
}

} // namespace tvmplus
