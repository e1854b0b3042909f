// game/workers/WorkerClothing.cpp: the avatar's clothing layer operations:
// one layer made from its symbol, tinted zone by zone from the SKU, with its
// decal, and placed (flattened into a bitmap where the device calls for
// it); a part emptied of its layers, the head items taken out, the two
// named outfit conditions, and the floor shadow. The rebuilds that use them
// are WorkerHead.cpp and WorkerBody.cpp.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/workers/WorkerDressing.h"
#include "game/workers/WorkerParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/verodIred_models_Worker.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace workerlayers {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using workerparts::atomOf;
using workerparts::Slots;

// The tint zones in order and the item flag that says each is tinted.
constexpr const char* kZoneFlags[]
    = { gamelib::members::ClothingItem::tintColor1, gamelib::members::ClothingItem::tintColor2,
          gamelib::members::ClothingItem::tintColor3, gamelib::members::ClothingItem::tintDecalColor };
// The parts a garment's decal may go on.
constexpr const char* kDecalParts[] = { "body", "front_bicep", "back_bicep", "head" };

// Only the true atom itself counts. A missing flag, null, or a merely truthy value such as 1 or a
// non-empty text reads as false.
bool isTrue(Atom value)
{
    return value == kTrueAtom;
}

// The decal of the item on the layer, each step as forgiving as the art
// needs: a missing decal symbol or frame leaves the layer without it. A
// known SKU (text, its item the catalogue's for it) has its decal and
// decal colour read once a look, as its zones' colours are.
void addDecal(
    BodyScope& s, workerdress::Dressing& d, Atom whichClip, Atom part, Atom item, Atom sku, bool known)
{
    Toplevel* t = d.t;
    // Whatever a step throws ends the decal alone. The caught value is dropped here, so
    // addClothing goes on to place the garment and logs nothing for it.
    s.tryCatch([&] {
        std::string name = known
            ? d.decal(item, sku)
            : d.textOf(call(t, d.data, gamelib::members::ClothingData::getDecalToUse, { item, sku }));
        // A hat's decal symbol is the bare name. Other items add gender and place: a decal "x" on
        // a male worker becomes "x_M_body" on the model's body clip and "x_M_upperarm" on any
        // other clip.
        if (d.textOf(get(t, item, "type")) != "hat") {
            name += d.isMale() ? "_M_" : "_F_";
            name += whichClip == get(t, d.model, gamelib::members::any::body) ? "body" : "upperarm";
        }
        const Atom decal = d.newClip(name);
        if (atomIsNullOrUndefined(decal))
            return;
        // The decal follows the frame the part already shows, so addClothing must have set the
        // part's frame before it calls this.
        const Atom frame = get(t, part, "currentFrame");
        call(t, decal, "gotoAndStop", { frame });
        // This has its own catch so that a failure while flipping keeps the frame set just above,
        // and the decal is still tinted and added.
        s.tryCatch([&] {
            // A four-frame decal holds the mirrored views in frames 3 and 4.
            if (d.numberOf(decal, "totalFrames") == 4 && d.flipped) {
                game::logDebug(t, game::text(t, "[FLIP DECAL]"));
                // With the part on frame 1 a flipped worker shows decal frame 3, and with the part
                // on frame 2 it shows frame 4.
                call(t, decal, "gotoAndStop", { number(t, d.numberOf(part, "currentFrame") + 2) });
            }
        });
        // Colour 4 is the decal's place in the SKU, the same number that kZoneFlags gives to
        // tintDecalColor as its fourth entry.
        if (isTrue(get(t, item, gamelib::members::ClothingItem::tintDecalColor)))
            d.tint(decal,
                known ? d.colour(sku, 4)
                      : call(
                          t, d.data, gamelib::members::ClothingData::getColorFromSKU, { sku, number(t, 4) }));
        // The decal goes in last, above the part's own children, and inside the part rather than
        // beside it, so that flatten draws both into one bitmap.
        call(t, part, "addChild", { decal });
    });
}

// The layer drawn once at its final screen scale into a bitmap, which a
// holder carries in its place; a layer without area answers null.
Atom flatten(workerdress::Dressing& d, ScriptObject* self, Atom whichClip, Atom part)
{
    Toplevel* t = d.t;
    Slots slots(self);
    // The bounds are taken in the part's own coordinates, before its scale. x and y are often not
    // 0, since the art may reach left of or above its origin.
    const Atom bounds = call(t, part, "getBounds", { part });
    const double bx = d.numberOf(bounds, "x");
    const double by = d.numberOf(bounds, "y");
    const double width = d.numberOf(bounds, "width");
    const double height = d.numberOf(bounds, "height");
    // Written as a negated test so that NaN bounds are refused too. addClothing takes the null
    // answer as a sign to place the live part.
    if (!(width > 0 && height > 0))
        return kNullAtom;
    // The holder has to be a clip with the bitmap as its first child: removeExistingClothing finds
    // the bitmap to dispose of by exactly that shape.
    const Atom holder = game::construct(t, "vexa.display.MovieClip");
    const double scaler = slots.scale() * d.numberOf(d.module, gamelib::members::any::upscaleAmount);
    // Pixel size is the part's bounds times its own scale times the scaler: a width of 100 at
    // scaleX 1 with a scaler of 0.5 gives 50 pixels.
    const double sx = d.numberOf(part, "scaleX") * scaler;
    const double sy = d.numberOf(part, "scaleY") * scaler;
    const Atom pixels = game::construct(t, "vexa.display.BitmapData",
        { number(t, std::round(width * sx)), number(t, std::round(height * sy)), kTrueAtom, number(t, 0) });
    // The translation brings the top left corner of the bounds to pixel 0,0. With bx = -20 and sx
    // = 0.5 it is +10, so art that starts at -20 is drawn from 0 and not cut off.
    const Atom mx = game::construct(t, "vexa.geom.Matrix",
        { number(t, sx), number(t, 0), number(t, 0), number(t, sy), number(t, -(sx * bx)),
            number(t, -(sy * by)) });
    call(t, pixels, "draw", { part, mx, kNullAtom, kNullAtom, kNullAtom, kTrueAtom });
    // The inverse scale set below takes the scaler out again: 50 pixels made with a scaler of 0.5
    // cover 100 units. The part's own scale stays in the pixels, because the holder does not carry
    // it.
    const Atom bitmap = game::construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto"), kTrueAtom });
    set(t, bitmap, "scaleX", number(t, 1 / scaler));
    set(t, bitmap, "scaleY", number(t, 1 / scaler));
    // The list lets removeExistingClothing find the bitmap later and free its pixels. A bitmap
    // left out of it would lose its place on the stage without being disposed of.
    call(t, atomOf(slots.clothingBitmaps()), "push", { bitmap });
    // The part's name beside each bitmap, for whoever lists them.
    const Atom parts = atomOf(slots.clothingBitmapParts());
    // The names are pushed in step with the bitmaps, so that one index serves both lists. Removal
    // splices both at the same place for the same reason.
    if (!atomIsNullOrUndefined(parts))
        call(t, parts, "push", { get(t, whichClip, "name") });
    set(t, bitmap, "x", number(t, bx));
    set(t, bitmap, "y", number(t, by));
    call(t, holder, "addChild", { bitmap });
    return holder;
}

} // namespace workerlayers

using namespace workerlayers;

// Builds one layer in a fixed order: symbol, frame, zone tints, decal, flattening, placing. Each
// step works on what the one before left on the part. Anything thrown on the way is caught and
// logged at the end, so a garment that fails does not stop the caller's other layers.
void verodIred_models_Worker_addClothing(ScriptObject* self, MovieClipObject* p_whichClip, String* p_tag,
    double p_forceFrame, String* p_sku, bool p_createBitmap, bool p_addToBack, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    workerdress::Dressing d(self);
    const Atom whichClip = atomOf(p_whichClip);
    const Atom sku = p_sku ? p_sku->toAtom() : kNullAtom;
    const Atom symbol
        = game::join(t, { textAtom(t, "worker_"), p_tag ? p_tag->toAtom() : kNullAtom })->toAtom();
    // tryCatch answers undefined when nothing was thrown, which the test after the block relies
    // on.
    const Atom caught = s.tryCatch([&] {
        // A text SKU's item is read once per look (Dressing::facts); any
        // other SKU is asked of the catalogue as it stands.
        const bool known = atomIsString(sku) && !d.textOf(sku).empty();
        // Only a null or empty SKU takes this road. It works from the base SKU, while the known
        // road passes the whole SKU.
        const Atom baseSKU
            = known ? kNullAtom : call(t, d.data, gamelib::members::ClothingData::getBaseSKU, { sku });
        const bool isTinting = known
            ? d.facts(sku).tinting
            : isTrue(call(t, d.data, gamelib::members::ClothingData::clothingIsTinting, { baseSKU }));
        const Atom part = d.newClip(symbol);
        // NaN is no forced frame either.
        const double frame = p_forceFrame > -1 ? p_forceFrame : d.backwards ? 2 : 1;
        // The frame is set before tinting because the zones and the decal copy currentFrame from
        // the part. Without a forced frame it is 2 from behind and 1 from the front; -1 means not
        // forced, while 0 would count as forced.
        call(t, part, "gotoAndStop", { number(t, frame) });
        if (isTinting) {
            Atom item = known ? kNullAtom
                              : call(t, d.data, gamelib::members::ClothingData::getItemFromSKU, { baseSKU });
            // Zone k is the child named "color" plus k, its flag is entry k - 1, and its colour is
            // number k of the SKU.
            for (int k = 1; k <= 4; ++k) {
                if (!(known ? d.facts(sku).zones[k - 1] : isTrue(get(t, item, kZoneFlags[k - 1]))))
                    continue;
                const Atom zone
                    = call(t, part, "getChildByName", { textAtom(t, "color" + std::to_string(k)) });
                // Art without a clip for a flagged zone is allowed; the zone is passed over and
                // the others are still tinted.
                if (atomIsNullOrUndefined(zone))
                    continue;
                d.tint(zone,
                    known ? d.colour(sku, k)
                          : call(t, d.data, gamelib::members::ClothingData::getColorFromSKU,
                              { sku, number(t, k) }));
                // A zone is a clip with frames of its own and has to show the same view as the
                // part around it.
                call(t, zone, "gotoAndStop", { get(t, part, "currentFrame") });
            }
            bool onDecalPart = false;
            // The target is compared by identity with the model's clips, so a clip that merely
            // bears one of these names does not qualify.
            for (const char* name : kDecalParts)
                onDecalPart = onDecalPart || whichClip == get(t, d.model, name);
            const bool hasDecal = known
                ? d.facts(sku).decal
                : !atomIsNullOrUndefined(get(t, item, gamelib::members::ClothingItem::tintDecal));
            if (hasDecal && onDecalPart) {
                // The tint loop needed only the cached facts, so for a known SKU the item itself
                // is fetched here, where addDecal has to read its type and its decal flag.
                if (known)
                    item = call(t, d.data, gamelib::members::ClothingData::getItemFromSKU, { sku });
                addDecal(s, d, whichClip, part, item, sku, known);
            }
        }
        Atom placed = part;
        if (p_createBitmap && isTrue(get(t, d.module, gamelib::members::GameModule::isSmallScreen))
            && !isTrue(get(t, d.module, gamelib::members::GameModule::isIOS))
            && !Slots(self).isIntroWorker()) {
            // Flattening comes after tint and decal because the bitmap holds the look of this
            // moment; a later change to the part would not show in it.
            const Atom holder = flatten(d, self, whichClip, part);
            if (!atomIsNullOrUndefined(holder))
                placed = holder;
        }
        // Index 0 lies behind the children already there, while addChild goes on top. The order in
        // which the caller adds layers is therefore their stacking order.
        if (p_addToBack)
            call(t, whichClip, "addChildAt", { placed, number(t, 0) });
        else
            call(t, whichClip, "addChild", { placed });
    });
    if (caught != kUndefinedAtom) {
        // A thrown object is logged by its message, and any other thrown value as it is.
        const Atom message = game::objectOf(caught) ? get(t, caught, "message") : caught;
        game::logError(t,
            game::join(t,
                { textAtom(t, "Error adding clothing "), symbol, textAtom(t, " to "), whichClip,
                    textAtom(t, ": Error: "), message }));
    }
}

void verodIred_models_Worker_removeExistingClothing(
    ScriptObject* self, MovieClipObject* p_whichClip, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom whichClip = atomOf(p_whichClip);
    const Atom bitmaps = atomOf(slots.clothingBitmaps());
    const Atom parts = atomOf(slots.clothingBitmapParts());
    // Runs from the last child down, so that taking out child i does not shift the ones still to
    // be visited.
    for (int i = int(t->core()->atomToNumber(get(t, whichClip, "numChildren"))) - 1; i >= 0; --i) {
        const Atom child = call(t, whichClip, "getChildAt", { number(t, i) });
        if (!atomIsNullOrUndefined(bitmaps)) {
            // The length is read again on each turn because a match shortens the list inside the
            // loop.
            for (int j = 0; j < int(t->core()->atomToNumber(get(t, bitmaps, "length"))); ++j) {
                s.tryCatch([&] {
                    // A child that is no clip, or an empty one, holds no bitmap.
                    auto* asClip = dynamic_cast<MovieClipObject*>(game::objectOf(child));
                    if (!asClip || t->core()->atomToNumber(get(t, child, "numChildren")) < 1)
                        return;
                    const Atom first = call(t, child, "getChildAt", { number(t, 0) });
                    const Atom bitmap = get(t, bitmaps, std::to_string(j));
                    // A flattened layer is recognised by its first child being the very bitmap in
                    // the list.
                    if (first != bitmap)
                        return;
                    const Atom pixels = get(t, bitmap, "bitmapData");
                    if (!atomIsNullOrUndefined(pixels)) {
                        // The pixels are released and unlinked while the bitmap can still be
                        // reached through the list; the splice below drops the list's hold on it.
                        call(t, pixels, "dispose");
                        set(t, bitmap, "bitmapData", kNullAtom);
                    }
                    const Atom parent = get(t, bitmap, "parent");
                    if (!atomIsNullOrUndefined(parent))
                        call(t, parent, "removeChild", { bitmap });
                    call(t, bitmaps, "splice", { number(t, j), number(t, 1) });
                    if (!atomIsNullOrUndefined(parts))
                        call(t, parts, "splice", { number(t, j), number(t, 1) });
                });
            }
        }
        const Atom name = get(t, child, "name");
        // Children with "skin" in their name are the ones that stay. A child without a name goes,
        // as does any other layer, flattened or not.
        if (atomIsNullOrUndefined(name) || workerdress::textOf(t, name).find("skin") == std::string::npos)
            call(t, whichClip, "removeChildAt", { number(t, i) });
    }
}

void verodIred_models_Worker_removeExistingHeadItems(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom model = atomOf(Slots(self).clip());
    // Each item and the container it lies in ("" for its own parent).
    constexpr const char* kItems[][2] = { { gamelib::members::verodIred_models_Worker::hairClip, "head" },
        { gamelib::members::verodIred_models_Worker::hatClip, "" },
        { gamelib::members::verodIred_models_Worker::hatClip2, "" },
        { gamelib::members::verodIred_models_Worker::facialHairBaseClip, "head" },
        { gamelib::members::verodIred_models_Worker::facialHairMouthClip, "" },
        { gamelib::members::verodIred_models_Worker::faceAccClip, "head" },
        { gamelib::members::verodIred_models_Worker::faceAccBackClip, "head" },
        { gamelib::members::verodIred_models_Worker::backHairClip, "back_hair" },
        { gamelib::members::verodIred_models_Worker::bangsClip, "head" },
        { gamelib::members::verodIred_models_Worker::backBangsClip, "back_hair" } };
    // A field that is already null is skipped, so a second call in a row finds nothing to do. Each
    // field is nulled after its clip is taken out, which keeps a later rebuild from removing the
    // same clip again.
    for (const auto& [field, container] : kItems) {
        const Atom clip = get(t, me, field);
        if (atomIsNullOrUndefined(clip))
            continue;
        // An empty container name is false here, and the clip's current parent is used. The named
        // ones are looked up through the model's part and its "inside" clip.
        const Atom from
            = *container ? workerparts::part(t, model, container, "inside") : get(t, clip, "parent");
        call(t, from, "removeChild", { clip });
        set(t, me, field, kNullAtom);
    }
}

bool verodIred_models_Worker_hasClothingCondition(ScriptObject* self, String* p_condition, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    workerdress::Dressing d(self);
    // A null condition becomes the empty text, matches neither name and answers false.
    const std::string condition = p_condition ? workerdress::textOf(t, p_condition->toAtom()) : "";
    // Needs the alternate glove and flared sleeves together, and fails when the jacket hides the
    // shirt's forearm, since the sleeve is then not seen.
    if (condition == "gloveflare")
        return d.has(gamelib::members::WorkerData::accc,
                   gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEGLOVE)
            && d.has(gamelib::members::WorkerData::shirt,
                gamelib::members::ClothingItem::OPTIONS_HAS_FLAREDSLEEVES)
            && !d.has(gamelib::members::WorkerData::jacket,
                gamelib::members::ClothingItem::OPTIONS_HIDE_SHIRTFOREARM);
    // Here the jacket's own forearm meets the alternate glove; the shirt plays no part.
    if (condition == "glovejacket")
        return d.has(gamelib::members::WorkerData::accc,
                   gamelib::members::ClothingItem::OPTIONS_HAS_ALTERNATEGLOVE)
            && d.has(
                gamelib::members::WorkerData::jacket, gamelib::members::ClothingItem::OPTIONS_HAS_FOREARM);
    return false;
}

void verodIred_models_Worker_addShadow(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    // The shadow is drawn on the clip's own graphics, which lie beneath all its children. Nothing
    // is cleared first, so calling this twice lays one ellipse over the other.
    const Atom graphics = get(t, atomOf(slots.clip()), "graphics");
    const bool back = slots.backwards();
    call(t, graphics, "beginFill", { number(t, 0x000000), number(t, back ? 0.2 : 0.3) });
    // The arguments are x, y, width and height. From the front the ellipse covers x 15 to 143 and
    // y 256 to 325; from behind it sits 10 further right, 6 higher and is fainter.
    call(t, graphics, "drawEllipse",
        { number(t, back ? 25 : 15), number(t, back ? 250 : 256), number(t, 128), number(t, 69) });
    call(t, graphics, "endFill");
}

} // namespace tvmplus
