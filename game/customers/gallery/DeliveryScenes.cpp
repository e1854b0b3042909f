// game/customers/gallery/DeliveryScenes.cpp: the two short scenes the gallery
// opens over itself: the outfit-unlock scene, where the player's worker or
// the mail person hands a customer the second outfit, and the coupon
// delivery, where the mail person brings the coupon that books the visit.
// Both stand before a picture of where the customer is right now (the
// lobby, the apartment or the house), drawn once into one bitmap, and both
// run on their own clip's frames, so they go on while the game is paused.
#include "game/core/ScriptGuards.h"
#include "game/customers/gallery/GalleryParts.h"
#include "gen/game/DeliverCouponScreen.h"
#include "gen/game/GameMembers.h"
#include "gen/game/UnlockOutfitScreen.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace delivery_scenes {

// What sets the two scenes apart.
struct Kind {
    // Linkage name that setUp hands to construct for the scene's own clip. That clip's
    // currentFrame is the clock updateScreen runs on.
    const char* symbol;
    const char* getLabel; // the customer's
    const char* giveLabel; // the deliverer's
    const char* remove; // the game module's call that ends the scene
    // Matched exactly against currentFrame, and tested before the last-frame check. It must
    // therefore differ from the clip's last frame, or close would not be reached there.
    double musicFrame;
};
// The new-season music at 130 comes after frame 117, where updateScreen unlocks the outfit and
// swaps the figure.
constexpr Kind kOutfit = { "unlockOutfitScreenMC", "getgift", "givegift",
    gamelib::members::GameModule::removeUnlockOutfitScreen, 130 };
// Frame 125 comes after the booking that updateScreen makes at frame 113.
constexpr Kind kCoupon = { "deliverCouponMC", "getcoupon", "givecoupon",
    gamelib::members::GameModule::removeDeliverCouponScreen, 125 };

// The deliverer stands kDelivererGap left of the customer, at x 268 - 52 = 216 and on the same y.
// Figures take 0.75 on both axes, and the mail person's x scale is negated to face the other way.
constexpr double kCustomerX = 268, kCustomerY = 51, kScale = 0.75, kDelivererGap = 52;
// A seed below kModulus times kMultiplier is at most about 3.6e13, far under 2^53 (about 9.0e15),
// so fmod in randomize works on an exact product.
constexpr double kMultiplier = 16807, kModulus = 2147483647;

// The part holders emptied before the hair, in this order.
constexpr const char* kParts[] = { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe",
    "fronthand", "backhand", "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" };
// The house's garden, a frame a month's scenery.
constexpr const char* kGarden[]
    = { "bush1", "bush2", "bush3", "bush4", "bush5", "hedge1", "hedge2", "grass" };
constexpr double kTrims[] = { 0xFFFFFF, 0x89492F, 0x9E682F };

// Null and undefined become an empty string instead of the words "null" or "undefined", so the
// comparisons with names and with "none" stay plain. The returned string owns its characters,
// while the UTF-8 copy lasts just for this expression.
std::string textOf(Toplevel* t, Atom value)
{
    return atomIsNullOrUndefined(value) ? std::string()
                                        : StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

// Looks a property up by name on the scene object. The shared helpers name members through
// DeliverCouponScreen even when self is an outfit scene, so members used by both classes must keep
// the same names in both.
Atom field(ScriptObject* self, const char* name)
{
    return get(self->toplevel(), self->toAtom(), name);
}

// Goes through gameObj afresh on each call, so it belongs between the constructor, which stores
// that field, and destroy, which clears it.
Atom moduleField(ScriptObject* self, const char* name)
{
    return get(self->toplevel(), field(self, gamelib::members::DeliverCouponScreen::gameObj), name);
}

Atom registry(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::customerData);
}

// The index stays an atom here and is passed on as it is to the registry, the customer manager and
// the user data.
Atom customer(ScriptObject* self)
{
    return field(self, gamelib::members::DeliverCouponScreen::customerIndex);
}

// Turns a customer index into the clip name that buildCustomer takes. setUp also compares these
// names to tell whether two indices mean the same character.
Atom clipName(ScriptObject* self, Atom index)
{
    return call(self->toplevel(), registry(self), gamelib::members::any::getCustomerClipName, { index });
}

Atom sounds(ScriptObject* self)
{
    return moduleField(self, gamelib::members::GameModule::soundManager);
}

void playMusicClip(ScriptObject* self, const char* name)
{
    Toplevel* t = self->toplevel();
    // The arguments after the name are the same for the opening drumroll and for the later music,
    // so a change here affects both.
    call(t, sounds(self), gamelib::members::SoundManager::playMusicClip,
        { textAtom(t, name), kFalseAtom, number(t, -1), number(t, 0), number(t, 0) });
}

// A missing customer manager never has the customer in the shop.
bool inShop(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom gameObj = field(self, gamelib::members::DeliverCouponScreen::gameObj);
    // The constructor stores null when it gets no game object. Answering false here keeps the
    // manager from being read through null.
    if (atomIsNullOrUndefined(gameObj))
        return false;
    const Atom manager = get(t, gameObj, gamelib::members::GameModule::customerManager);
    // The manager is asked only once it is known to exist. The answer steers two choices: who
    // delivers the outfit, and which backdrop is drawn.
    return !atomIsNullOrUndefined(manager)
        && gallery::ask(
            t, manager, gamelib::members::CustomerManager::isInRestaurantRightNow, { customer(self) });
}

// A customerMC dressed as that customer, at the scene's scale and place, in
// the character layer, playing from the label when there is one.
Atom figure(ScriptObject* self, Atom name, double scaleX, double x, double y, const char* label)
{
    // Reads the scene's clip for its holder, so setUp must have stored that clip before the first
    // figure is made. The caller stores the returned clip in a field, which is how clearFigure
    // finds it later.
    Toplevel* t = self->toplevel();
    const Atom clip = construct(t, "customerMC");
    // The clip is passed in and dressed in place, so the call's result isn't needed.
    call(t, registry(self), gamelib::members::any::buildCustomer,
        { name, clip, kFalseAtom, kFalseAtom, kNullAtom });
    // The x scale comes from the caller because its sign sets the facing: kScale for the customer,
    // -kScale for the mail person. The y scale stays positive, so a mirrored figure remains
    // upright.
    gallery::setNumber(t, clip, "scaleX", scaleX);
    gallery::setNumber(t, clip, "scaleY", kScale);
    gallery::setNumber(t, clip, "x", x);
    gallery::setNumber(t, clip, "y", y);
    // addChild puts the new figure on top of the layer. In setUp the customer goes in first, so a
    // mail person added afterwards covers the customer until bringCustomerForward runs.
    call(t, get(t, field(self, gamelib::members::DeliverCouponScreen::clip), gamelib::members::any::holder),
        "addChild", { clip });
    // The outfit change at frame 117 passes null, because updateScreen then picks the reaction
    // label itself.
    if (label)
        call(t, clip, "gotoAndPlay", { textAtom(t, label) });
    return clip;
}

// Builds the whole scene in a fixed order: the clip first, since figures and backdrop are placed
// inside it, then the customer, the deliverer, the music and the backdrop. mayUseWorker is true
// for the outfit and false for the coupon.
void setUp(ScriptObject* self, const Kind& kind, bool mayUseWorker)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The scene's clip, run each frame, over the game.
    const Atom clip = construct(t, kind.symbol);
    set(t, me, gamelib::members::DeliverCouponScreen::clip, clip);
    // From here updateScreen runs on the clip's frames. destroy has to remove this same listener,
    // or it would go on running after the fields are cleared.
    call(t, clip, "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::DeliverCouponScreen::updateScreen) });
    call(t, moduleField(self, gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    // The customer, and whether it is the mail carrier itself.
    set(t, me, gamelib::members::DeliverCouponScreen::customerClip,
        figure(self, clipName(self, customer(self)), kScale, kCustomerX, kCustomerY, kind.getLabel));
    // mailpersonName is a customer name, so it is first turned into an index and then, through
    // clipName, into something comparable with the customer's clip name.
    const Atom mailName = call(t, registry(self), gamelib::members::any::getCustomerIndex,
        { field(self, gamelib::members::DeliverCouponScreen::mailpersonName) });
    const bool isMailperson
        = textOf(t, clipName(self, customer(self))) == textOf(t, clipName(self, mailName));
    const double x = kCustomerX - kDelivererGap;
    // An outfit is handed over by the worker when the customer is in the shop or is the mail
    // person. An outfit for anyone else, and any coupon, goes to the branch below.
    if (mayUseWorker && (inShop(self) || isMailperson)) {
        // The player's worker delivers, turned towards the customer.
        const Atom worker = construct(t, "verodIred.models.Worker",
            { field(self, gamelib::members::DeliverCouponScreen::gameObj),
                get(t, clip, gamelib::members::any::holder),
                moduleField(self, gamelib::members::GameModule::workerData), number(t, x),
                number(t, kCustomerY), number(t, kScale), kFalseAtom, kTrueAtom, kFalseAtom, kFalseAtom });
        set(t, me, gamelib::members::any::worker, worker);
        // The worker is already attached to the scene's holder, so it just needs the giving
        // animation. mailpersonClip is not set in this branch.
        call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, kind.giveLabel) });
    } else {
        // The mail person never brings their own coupon: the substitute does.
        if (!mayUseWorker && isMailperson)
            set(t, me, gamelib::members::DeliverCouponScreen::mailpersonName, textAtom(t, "Vored"));
        // Looked up again instead of reusing mailName, because the line above may have just
        // replaced mailpersonName with the substitute.
        const Atom deliverer = call(t, registry(self), gamelib::members::any::getCustomerIndex,
            { field(self, gamelib::members::DeliverCouponScreen::mailpersonName) });
        set(t, me, gamelib::members::DeliverCouponScreen::mailpersonClip,
            figure(self, clipName(self, deliverer), -kScale, x, kCustomerY, kind.giveLabel));
    }
    // A fade under way is the music to come back to.
    const Atom music = sounds(self);
    // Both track names must be read before the music is switched off below, as close hands the
    // chosen one back to switchMusic.
    Atom last = get(t, music, gamelib::members::SoundManager::playingWhichTrack);
    const Atom fading = get(t, music, gamelib::members::SoundManager::fadingWhichTrack);
    // For example, if one track is playing while fadingWhichTrack names another, the fading one is
    // kept. When fadingWhichTrack is "none", the playing track stands.
    if (textOf(t, fading) != "none")
        last = fading;
    set(t, me, gamelib::members::DeliverCouponScreen::lastMusic, last);
    // Silences the game's music so the drumroll plays alone. The track to return to is already in
    // lastMusic.
    call(t, music, gamelib::members::SoundManager::switchMusic, { textAtom(t, "none") });
    playMusicClip(self, "giveorder_drumroll.wav");
    // Called by name on the scene, last of all, since it needs the clip in its field and may ask
    // where the customer is.
    call(t, me, gamelib::members::DeliverCouponScreen::initBackdrop);
}

// Frames before the last that act the same in both scenes.
void bringCustomerForward(ScriptObject* self)
{
    // Raises the customer above the deliverer. Both scenes do this at frame 56, partway through
    // the handover.
    Toplevel* t = self->toplevel();
    const Atom holder
        = get(t, field(self, gamelib::members::DeliverCouponScreen::clip), gamelib::members::any::holder);
    // The top child index is one less than the count: with two figures in the holder, the customer
    // moves to index 1.
    call(t, holder, "setChildIndex",
        { field(self, gamelib::members::DeliverCouponScreen::customerClip),
            number(t, gallery::numberAt(t, holder, "numChildren") - 1) });
}

// The last frame: the music back, the gallery told, the scene gone.
void close(ScriptObject* self, const Kind& kind)
{
    // The order matters: the music is restored and the callback told while the scene still stands,
    // and the removal comes last. gameObj is held in a local from the start, so the removal keeps
    // its target even if the callback clears the field.
    Toplevel* t = self->toplevel();
    const Atom gameObj = field(self, gamelib::members::DeliverCouponScreen::gameObj);
    call(t, sounds(self), gamelib::members::SoundManager::switchMusic,
        { field(self, gamelib::members::DeliverCouponScreen::lastMusic) });
    const Atom callback = field(self, gamelib::members::DeliverCouponScreen::callbackFunction);
    // The callback is optional. A script exception thrown from it is traced and goes no further,
    // so the scene is still removed afterwards.
    if (!atomIsNullOrUndefined(callback))
        game::guarded([&] { call(t, callback, "call", { kNullAtom }); },
            [&](const ScriptException& e) {
                gallery::traceError(t, { textAtom(t, "Error with callback: "), game::errorMessage(t, e) });
            });
    // Asks the game module to take the scene away, using the call that belongs to this kind.
    call(t, gameObj, kind.remove);
}

// Works on a field given by name, so the customer and the mail person share it. The field is
// cleared at the end, which makes a second call for the same figure do nothing.
void clearFigure(ScriptObject* self, const char* name, const char* message)
{
    Toplevel* t = self->toplevel();
    const Atom clip = field(self, name);
    // The normal case for mailpersonClip when the worker made the delivery.
    if (atomIsNullOrUndefined(clip))
        return;
    // The first part that fails ends the list.
    game::guarded(
        [&] {
            // Stopped before its parts are emptied, so the timeline does not play on while they
            // are being removed.
            call(t, clip, "stop");
            for (const char* part : kParts)
                call(t, get(t, clip, part), "removeChildAt", { intToAtom(0) });
        },
        [&](const ScriptException&) { gallery::traceError(t, { textAtom(t, message) }); });
    // A figure without hair art has none to give back.
    for (const char* part : { "hair", "back_hair" })
        game::guarded([&] { call(t, get(t, clip, part), "removeChildAt", { intToAtom(0) }); });
    // The figure leaves the stage.
    const Atom parent = get(t, clip, "parent");
    // Reached even when emptying the parts failed, because those failures were caught above. A
    // figure already off the stage has no parent and skips the removal.
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    set(t, self->toAtom(), name, kNullAtom);
}

void cleanupCustomer(ScriptObject* self)
{
    // Clears both figures, whichever exist. It runs at frame 117 of the outfit scene, before the
    // customer is rebuilt, and again from destroy.
    clearFigure(self, gamelib::members::any::customerClip, "Error removing parts of customer");
    clearFigure(self, gamelib::members::any::mailpersonClip, "Error removing parts of mailperson");
}

// The backdrop's pixels let go and the bitmap off its layer.
void releaseBackdrop(ScriptObject* self)
{
    // Needs the scene's clip for its bgholder, so destroy calls it before clearing the clip field.
    // initBackdrop calls it too, so that drawing again does not leave the old pixels allocated.
    Toplevel* t = self->toplevel();
    const Atom backdrop = field(self, gamelib::members::DeliverCouponScreen::backdropBitmap);
    if (atomIsNullOrUndefined(backdrop))
        return;
    // The bitmap's pixels are the scene's own, made in rasterise, so they are freed at once
    // instead of waiting for collection.
    call(t, get(t, backdrop, "bitmapData"), "dispose");
    // Guarded so that a failed removal does not stop the field from being cleared below.
    game::guarded([&] {
        call(t, get(t, field(self, gamelib::members::DeliverCouponScreen::clip), "bgholder"), "removeChild",
            { backdrop });
    });
    set(t, self->toAtom(), gamelib::members::DeliverCouponScreen::backdropBitmap, kNullAtom);
}

// Takes the scene apart from the inside out: figures, worker and backdrop first, as they live in
// the clip, then the clip, and the references last.
void destroy(ScriptObject* self, bool hasWorker)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    cleanupCustomer(self);
    // The coupon scene passes false, so the worker field is not read for it.
    const Atom worker = hasWorker ? field(self, gamelib::members::any::worker) : kNullAtom;
    if (!atomIsNullOrUndefined(worker)) {
        call(t, worker, gamelib::members::any::destroy);
        set(t, me, gamelib::members::any::worker, kNullAtom);
    }
    releaseBackdrop(self);
    const Atom clip = field(self, gamelib::members::DeliverCouponScreen::clip);
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    // Takes the same event name and method as setUp gave to addEventListener. Without a match the
    // listener would stay on the clip.
    call(t, clip, "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::DeliverCouponScreen::updateScreen) });
    // Cleared last, because the steps above still read clip. Afterwards the scene no longer holds
    // on to the game object or the gallery's callback.
    for (const char* name : { gamelib::members::any::callbackFunction, gamelib::members::any::clip,
             gamelib::members::any::gameObj })
        set(t, me, name, kNullAtom);
}

// ---- The backdrops

double upscale(ScriptObject* self)
{
    // The smaller of the scene's own limit and the game's current upscale. With a limit of 2 and a
    // game upscale of 3, the backdrop is drawn at 2, which bounds the bitmap's memory.
    Toplevel* t = self->toplevel();
    return std::min(
        gallery::numberOf(t, field(self, gamelib::members::DeliverCouponScreen::backdropDrawMaxUpscale)),
        gallery::numberOf(t, moduleField(self, gamelib::members::GameModule::upscaleAmount)));
}

double gameDataConstant(Toplevel* t, const char* name)
{
    return gallery::numberAt(t, game::definition(t, "verodIred.data.GameData"), name);
}

// Replaces the part's whole colour transform, so a second tint takes the place of the first
// instead of mixing with it.
void tint(ScriptObject* self, Atom part, double colour)
{
    Toplevel* t = self->toplevel();
    set(t, get(t, part, "transform"), "colorTransform",
        call(t, self->toAtom(), gamelib::members::DeliverCouponScreen::createColorTransform,
            { number(t, colour) }));
}

double customerColour(ScriptObject* self)
{
    return gallery::askNumber(self->toplevel(), registry(self),
        gamelib::members::CustomerData::getCustomerColorValue, { customer(self) });
}

// The symbol drawn at the capped upscale into a W x H bitmap of that fill,
// shown at design size.
Atom rasterise(ScriptObject* self, Atom art, double w, double h, double fill, double scale, double tx)
{
    // The art is drawn as it stands at this moment. Frames, tints and masks must be set by the
    // caller beforehand, as later changes to the art do not reach the bitmap.
    Toplevel* t = self->toplevel();
    const double u = upscale(self);
    // The bitmap is made with transparency, so the fill's top byte counts: 0x00FFFFFF leaves
    // undrawn areas clear, while 0xFF92E1F5 makes them opaque.
    const Atom pixels
        = construct(t, "vexa.display.BitmapData", { number(t, w), number(t, h), kTrueAtom, number(t, fill) });
    // Scales both axes alike. The shift tx is in bitmap pixels and is not multiplied here, so the
    // caller has to include the upscale in it.
    const Atom matrix = construct(t, "vexa.geom.Matrix",
        { number(t, u * scale), number(t, 0), number(t, 0), number(t, u * scale), number(t, tx),
            number(t, 0) });
    call(t, pixels, "draw", { art, matrix, kNullAtom, kNullAtom, kNullAtom, kFalseAtom });
    const Atom bitmap = construct(t, "vexa.display.Bitmap", { pixels, textAtom(t, "auto") });
    set(t, bitmap, "smoothing", kTrueAtom);
    // Undoes the upscale on display while keeping the finer pixels. At an upscale of 2, a bitmap
    // 1000 pixels wide shows as 500.
    gallery::setNumber(t, bitmap, "scaleX", 1 / u);
    gallery::setNumber(t, bitmap, "scaleY", 1 / u);
    return bitmap;
}

// The apartment and the house share their size and offset.
Atom outsideBitmap(ScriptObject* self, Atom art, double fill, const char* line)
{
    Toplevel* t = self->toplevel();
    const double u = upscale(self);
    const double k = gameDataConstant(t, gamelib::members::GameData::DELIVERY_BACKDROP_SCALE);
    // Rounded up so that a fractional last column still gets a pixel.
    const double w = std::ceil(
        gallery::numberOf(t, field(self, gamelib::members::DeliverCouponScreen::largestOutsideBitmapWidth))
        * u * k);
    // For example, an upscale of 2 and a backdrop scale of 0.75 give 639 rows.
    const double h = std::ceil(u * 426 * k);
    // The shift carries the upscale but not the backdrop scale: at an upscale of 2 it is 214
    // pixels, which show as 107 once the bitmap is scaled back.
    const Atom bitmap = rasterise(self, art, w, h, fill, k, u * 107);
    // The first pair is the raw pixel size, the second the size as shown, so the two differ by the
    // upscale.
    gallery::trace(t,
        { textAtom(t, line), number(t, w), textAtom(t, " x "), number(t, h),
            textAtom(t, ", Final Scaled Bitmap: "), get(t, bitmap, "width"), textAtom(t, " x "),
            get(t, bitmap, "height") });
    return bitmap;
}

Atom apartment(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom art = construct(t, "delivery_apartment_backdrop");
    tint(self, get(t, art, "wall"), customerColour(self));
    // The same name always gets the same trim and floor.
    String* named = t->core()->atomToString(
        call(t, registry(self), gamelib::members::CustomerData::getCustomerName, { customer(self) }));
    // The seed is the sum of the name's character codes: "WXY" gives 87 + 88 + 89 = 264. Names
    // made of the same letters in another order share a seed.
    double seed = 0;
    for (int32_t i = 0; i < named->length(); ++i)
        seed += named->charCodeAt(i);
    // Must come before both draws. The draws also have a fixed order, trim and then floor, and
    // swapping them would change the look of existing apartments.
    call(t, me, gamelib::members::DeliverCouponScreen::setRandomSeed, { number(t, seed) });
    const double r1
        = gallery::askNumber(t, me, gamelib::members::DeliverCouponScreen::randomize, { kTrueAtom });
    // Seed 264 gives a first draw of about 0.726, so that apartment gets the third trim, 0x9E682F.
    tint(self, get(t, art, "trim"), r1 < 0.3 ? kTrims[0] : r1 < 0.6 ? kTrims[1] : kTrims[2]);
    const double r2
        = gallery::askNumber(t, me, gamelib::members::DeliverCouponScreen::randomize, { kTrueAtom });
    const Atom colours = get(t, registry(self), gamelib::members::CustomerData::colorValues);
    // Seeded draws stay below 1, so the floor never exceeds length - 1. For seed 264 the second
    // draw is about 0.480, which in a table of 20 colours picks entry 9.
    const double entry = std::floor(r2 * gallery::numberAt(t, colours, "length"));
    tint(self, get(t, art, "floor"), gallery::numberOf(t, get(t, colours, std::to_string(int(entry)))));
    return outsideBitmap(self, art, 0x00FFFFFF, "Created Apartment Backdrop: ");
}

Atom house(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom art = construct(t, "delivery_house_backdrop");
    const double month = gallery::askNumber(t, moduleField(self, gamelib::members::GameModule::userData),
        gamelib::members::UserData::getMonth, { number(t, -1) });
    const bool santa
        = textOf(
              t, call(t, registry(self), gamelib::members::CustomerData::getCustomerName, { customer(self) }))
        == "Santa";
    // Month 1 gives frame 1, month 2 gives frame 3 and month 12 gives frame 23. Santa's house
    // stays on frame 1 whatever the month.
    const double frame = santa ? 1 : month * 2 - 1;
    // All the garden parts go to the same frame, so the scenery agrees across the picture.
    for (const char* part : kGarden)
        gallery::gotoFrame(t, get(t, art, part), frame);
    // The same customer colour that paints the wall in the apartment.
    tint(self, get(t, art, "house"), customerColour(self));
    return outsideBitmap(self, art, 0xFF92E1F5, "Created Outside Backdrop: ");
}

Atom lobby(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const double u = upscale(self);
    const double k = gameDataConstant(t, gamelib::members::GameData::LOBBY_SCALE);
    const double w = std::ceil(
        gallery::numberOf(t, field(self, gamelib::members::DeliverCouponScreen::largestBitmapWidth)) * u * k);
    gallery::trace(t, { textAtom(t, "Lobby, use Bitmap Width: "), number(t, w) });
    const Atom art = construct(t, "nowindowBackdropMC");
    const Atom holder = get(t, art, gamelib::members::any::holder);
    const Atom user = moduleField(self, gamelib::members::GameModule::userData);
    const Atom walls = get(t, holder, "wallparts");
    // The wall is built from thirteen pieces, wall1 to wall13, which all take the frame of the
    // player's chosen wallpaper. A piece left out would keep its default look.
    for (int i = 1; i <= 13; ++i)
        gallery::gotoFrame(t, get(t, walls, "wall" + std::to_string(i)),
            gallery::numberAt(t, user, gamelib::members::UserData::lobbyWallpaper));
    const Atom floors = get(t, holder, "floorparts");
    // The ten floor pieces follow the chosen flooring in the same way.
    for (int j = 1; j <= 10; ++j)
        gallery::gotoFrame(t, get(t, floors, "floor" + std::to_string(j)),
            gallery::numberAt(t, user, gamelib::members::UserData::lobbyFlooring));
    // The trim is a stored colour, not a frame number, so it is tinted instead of being sent to a
    // frame.
    tint(self, get(t, holder, "trim"), gallery::numberAt(t, user, gamelib::members::UserData::lobbyTrim));
    set(t, walls, "mask", get(t, holder, "wallmask"));
    set(t, floors, "mask", get(t, holder, "floormask"));
    // The height is cut to a whole pixel, never raised.
    const double h = std::trunc(u * 480 * k);
    // The lobby has its own scale and width and needs no sideways shift, hence 0 where the outside
    // pictures pass u * 107.
    const Atom bitmap = rasterise(self, art, w, h, 0x00FFFFFF, k, 0);
    gallery::trace(t,
        { textAtom(t, "Returned Bitmap: "), get(t, bitmap, "width"), textAtom(t, " x "),
            get(t, bitmap, "height") });
    return bitmap;
}

void initBackdrop(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    // Lets go of an earlier picture first, so the backdrop can be built again without stacking
    // bitmaps in bgholder.
    releaseBackdrop(self);
    set(t, self->toAtom(), gamelib::members::DeliverCouponScreen::backdropBitmap, kNullAtom);
    // Being in the shop is tested first and wins: a customer who lives in an apartment but is in
    // the shop right now gets the lobby. The house is what remains when neither test holds.
    const char* builder = inShop(self) ? gamelib::members::any::createLobbyBackdropBitmap
        : gallery::ask(
              t, registry(self), gamelib::members::CustomerData::getCustomerInApartment, { customer(self) })
        ? gamelib::members::any::createApartmentBackdropBitmap
        : gamelib::members::any::createOutsideBackdropBitmap;
    // The builder is called by name on the scene, so it goes through that class's own create
    // method.
    const Atom bitmap = call(t, self->toAtom(), builder);
    set(t, self->toAtom(), gamelib::members::DeliverCouponScreen::backdropBitmap, bitmap);
    call(t, get(t, field(self, gamelib::members::DeliverCouponScreen::clip), "bgholder"), "addChild",
        { bitmap });
    // Centres the picture on x 240 using its shown width, which already includes the 1 / u scale:
    // a width of 600 gives x = -60.
    gallery::setNumber(t, bitmap, "x", 240 - gallery::numberAt(t, bitmap, "width") / 2);
}

// Makes a transform that multiplies each channel by the colour's share of 255. White art takes on
// the colour itself, and 0xFFFFFF leaves art unchanged.
ScriptObject* colorTransform(ScriptObject* self, double colour)
{
    Toplevel* t = self->toplevel();
    // Works on the 32-bit integer form so the channels can be shifted out. Each is masked to 8
    // bits, so bits above the red byte have no effect.
    const int32_t c = t->core()->atomToInt32(number(t, colour));
    const Atom transform = construct(t, "vexa.geom.ColorTransform");
    // For 0x89492F the three multipliers are 137/255, 73/255 and 47/255, about 0.54, 0.29 and
    // 0.18.
    gallery::setNumber(t, transform, "redMultiplier", double((c >> 16) & 255) / 255);
    gallery::setNumber(t, transform, "greenMultiplier", double((c >> 8) & 255) / 255);
    gallery::setNumber(t, transform, "blueMultiplier", double(c & 255) / 255);
    return game::objectOf(transform);
}

// The registry's minimal standard generator on the scene's own seed: exact
// on doubles, as its products stay below 2^53.
double randomize(ScriptObject* self, bool seeded)
{
    Toplevel* t = self->toplevel();
    // The unseeded draw comes from the platform's Math.random and leaves randomSeed untouched, so
    // it does not disturb the repeatable sequence.
    if (!seeded)
        return gallery::askNumber(t, game::definition(t, "Math"), "random");
    // A seed from 1 to kModulus - 1 stays in that range, because the modulus is prime. A seed of 0
    // stays 0.
    const double seed = std::fmod(
        gallery::numberOf(t, field(self, gamelib::members::DeliverCouponScreen::randomSeed)) * kMultiplier,
        kModulus);
    // Stored back before returning, so the next seeded call continues from here.
    gallery::setNumber(t, self->toAtom(), gamelib::members::DeliverCouponScreen::randomSeed, seed);
    // The added term is about half of 1 / kModulus. It keeps the largest draw just below 1 and the
    // smallest just above 0.
    return seed / kModulus + 2.33e-10;
}

void setRandomSeed(ScriptObject* self, double seed)
{
    gallery::setNumber(
        self->toplevel(), self->toAtom(), gamelib::members::DeliverCouponScreen::randomSeed, seed);
    // One draw is thrown away, because name sums are small. From 264 the first step gives 4437048,
    // a draw of about 0.002, so without this step ordinary names would nearly all fall below 0.3
    // and get the same trim.
    randomize(self, true);
}

// The cast is unchecked. It relies on the value coming from rasterise, which constructs a Bitmap.
BitmapObject* bitmapOf(Atom value)
{
    return static_cast<BitmapObject*>(game::objectOf(value));
}

} // namespace delivery_scenes

namespace ds = delivery_scenes;

// ---- The outfit-unlock scene

void UnlockOutfitScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, double p_customerIndex,
    FunctionObject* p_callbackFunction, MethodEnv* env)
{
    // The base constructor runs before any field is set on the scene.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::UnlockOutfitScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    // The index, like the game object, must be stored before setupScreen runs, which reads both at
    // once to build the customer.
    gallery::setNumber(t, me, gamelib::members::UnlockOutfitScreen::customerIndex, p_customerIndex);
    set(t, me, gamelib::members::UnlockOutfitScreen::callbackFunction,
        p_callbackFunction ? p_callbackFunction->toAtom() : kNullAtom);
    // Constructing the scene also opens it: when this returns, the clip is in the overlay and the
    // drumroll has been asked for.
    call(t, me, gamelib::members::UnlockOutfitScreen::setupScreen);
}

void UnlockOutfitScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    ds::setUp(self, ds::kOutfit, true);
}

void UnlockOutfitScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = ds::field(self, gamelib::members::UnlockOutfitScreen::clip);
    // Each step below waits for one exact frame of the clip, so moving a moment in the art means
    // changing its number here.
    const double frame = gallery::numberAt(t, clip, "currentFrame");
    // Null when the mail person made the delivery, so each use below is checked.
    const Atom worker = ds::field(self, gamelib::members::UnlockOutfitScreen::worker);
    if (frame == 56) {
        ds::bringCustomerForward(self);
    } else if (frame == 65) {
        if (!atomIsNullOrUndefined(worker))
            call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, "score_happy") });
    } else if (frame == 117) {
        // The outfit is the customer's now, worn in season as the holiday's.
        const Atom user = ds::moduleField(self, gamelib::members::GameModule::userData);
        const Atom index = ds::customer(self);
        // The unlock is recorded before the outfit is put on and before the figure is rebuilt, so
        // buildCustomer runs on the updated data.
        call(t, user, gamelib::members::UserData::unlockAlternateOutfit, { index });
        const double hm = gallery::askNumber(
            t, ds::registry(self), gamelib::members::CustomerData::getCustomerHolidayOutfitMonth, { index });
        // A month of 0 or less counts as no holiday outfit, and the current holiday month is then
        // not asked for.
        const bool inSeason
            = hm > 0 && hm == gallery::askNumber(t, user, gamelib::members::UserData::getHolidayMonth);
        // A customer whose holiday outfit month equals the current holiday month gets 4, and
        // everyone else gets 2.
        call(t, user, gamelib::members::UserData::setWearingOutfit, { index, number(t, inSeason ? 4 : 2) });
        // The old figure has to go before customerClip is overwritten below, or nothing would
        // refer to it any more and it would stay on the stage. A mail person is cleared as well.
        call(t, me, gamelib::members::UnlockOutfitScreen::cleanupCustomer);
        set(t, me, gamelib::members::UnlockOutfitScreen::customerClip,
            ds::figure(self, ds::clipName(self, index), ds::kScale, 186, 57, nullptr));
        // A draw of 0 would name no label: the reactions are 1 to 4.
        const double n = std::floor(4 * ds::randomize(self, false)) + 1;
        // A draw of 0.6 gives floor(2.4) + 1 = 3, so the customer plays "lookoverjoyed3". The min
        // keeps the number at 4 should a draw ever reach 1.
        call(t, ds::field(self, gamelib::members::UnlockOutfitScreen::customerClip), "gotoAndPlay",
            { textAtom(t, "lookoverjoyed" + std::to_string(int(std::min(n, 4.0)))) });
        // The worker is hidden, not destroyed, as the scene's destroy method still has to release
        // it.
        if (!atomIsNullOrUndefined(worker))
            gallery::setVisible(t, get(t, worker, gamelib::members::any::clip), false);
    } else if (frame == ds::kOutfit.musicFrame) {
        ds::playMusicClip(self, "music_newseason");
    } else if (frame == gallery::numberAt(t, clip, "totalFrames")) {
        // The last frame ends the scene through close, which restores the music, tells the gallery
        // and asks for removal.
        ds::close(self, ds::kOutfit);
    }
}

void UnlockOutfitScreen_cleanupCustomer(ScriptObject* self, MethodEnv*)
{
    // The script-visible form of the shared helper, which updateScreen calls by name at frame 117.
    ds::cleanupCustomer(self);
}

void UnlockOutfitScreen_initBackdrop(ScriptObject* self, MethodEnv*)
{
    ds::initBackdrop(self);
}

BitmapObject* UnlockOutfitScreen_createLobbyBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    // Reached by name from initBackdrop, as are the two builders that follow, so these method
    // names are part of how the backdrop is chosen.
    return ds::bitmapOf(ds::lobby(self));
}

BitmapObject* UnlockOutfitScreen_createOutsideBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    return ds::bitmapOf(ds::house(self));
}

BitmapObject* UnlockOutfitScreen_createApartmentBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    return ds::bitmapOf(ds::apartment(self));
}

ScriptObject* UnlockOutfitScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    // tint calls this by name for each part it colours.
    return ds::colorTransform(self, p_color);
}

double UnlockOutfitScreen_randomize(ScriptObject* self, bool p_useSeed, MethodEnv*)
{
    return ds::randomize(self, p_useSeed);
}

void UnlockOutfitScreen_setRandomSeed(ScriptObject* self, double p_seed, MethodEnv*)
{
    ds::setRandomSeed(self, p_seed);
}

void UnlockOutfitScreen_destroy(ScriptObject* self, MethodEnv*)
{
    // True, because this scene may own a worker that has to be destroyed with it.
    ds::destroy(self, true);
}

// ---- The coupon-delivery scene

void DeliverCouponScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, double p_customerIndex,
    FunctionObject* p_callbackFunction, bool p_inMenu, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::DeliverCouponScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    // As in the outfit scene, the fields are filled before setupScreen, which reads them straight
    // away.
    gallery::setNumber(t, me, gamelib::members::DeliverCouponScreen::customerIndex, p_customerIndex);
    set(t, me, gamelib::members::DeliverCouponScreen::callbackFunction,
        p_callbackFunction ? p_callbackFunction->toAtom() : kNullAtom);
    set(t, me, gamelib::members::DeliverCouponScreen::inMenu, gallery::boolAtom(p_inMenu));
    // Opens the scene at once. inMenu is stored by now but is not read until the booking at frame
    // 113.
    call(t, me, gamelib::members::DeliverCouponScreen::setupScreen);
}

void DeliverCouponScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    // False rules out the worker: the mail person brings the coupon, or the substitute does when
    // the customer is the mail person.
    ds::setUp(self, ds::kCoupon, false);
}

void DeliverCouponScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = ds::field(self, gamelib::members::DeliverCouponScreen::clip);
    const double frame = gallery::numberAt(t, clip, "currentFrame");
    // The same handover frame as in the outfit scene, after which the customer stands in front.
    if (frame == 56) {
        ds::bringCustomerForward(self);
    } else if (frame == 113) {
        // The booking, in memory: the gallery's host stores it.
        const Atom user = ds::moduleField(self, gamelib::members::GameModule::userData);
        set(t, user, gamelib::members::UserData::couponCustomer, ds::customer(self));
        // A coupon sent from the menu counts for the next day, and one sent during play for the
        // current day.
        const bool tomorrow
            = gallery::truthOf(ds::field(self, gamelib::members::DeliverCouponScreen::inMenu));
        gallery::trace(
            t, { textAtom(t, tomorrow ? "Customer will come in TOMORROW" : "Customer will come in TODAY") });
        // With currentDay at 12, the visit is booked for 13 from the menu and for 12 otherwise.
        gallery::setNumber(t, user, gamelib::members::UserData::couponDay,
            gallery::numberAt(t, user, gamelib::members::UserData::currentDay) + (tomorrow ? 1 : 0));
        // Spent together with the booking and not at the start, so a scene removed before frame
        // 113 neither uses a coupon nor books a visit.
        gallery::setNumber(t, user, gamelib::members::UserData::numCoupons,
            gallery::numberAt(t, user, gamelib::members::UserData::numCoupons) - 1);
    } else if (frame == ds::kCoupon.musicFrame) {
        ds::playMusicClip(self, "music_newseason");
    } else if (frame == gallery::numberAt(t, clip, "totalFrames")) {
        // By now the booking is in the user data, so the callback that close runs can already read
        // it.
        ds::close(self, ds::kCoupon);
    }
}

void DeliverCouponScreen_cleanupCustomer(ScriptObject* self, MethodEnv*)
{
    ds::cleanupCustomer(self);
}

void DeliverCouponScreen_initBackdrop(ScriptObject* self, MethodEnv*)
{
    ds::initBackdrop(self);
}

BitmapObject* DeliverCouponScreen_createLobbyBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    return ds::bitmapOf(ds::lobby(self));
}

BitmapObject* DeliverCouponScreen_createOutsideBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    return ds::bitmapOf(ds::house(self));
}

BitmapObject* DeliverCouponScreen_createApartmentBackdropBitmap(ScriptObject* self, MethodEnv*)
{
    return ds::bitmapOf(ds::apartment(self));
}

ScriptObject* DeliverCouponScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    return ds::colorTransform(self, p_color);
}

void DeliverCouponScreen_destroy(ScriptObject* self, MethodEnv*)
{
    // False, so destroy leaves the worker step out.
    ds::destroy(self, false);
}

double DeliverCouponScreen_randomize(ScriptObject* self, bool p_useSeed, MethodEnv*)
{
    // apartment calls this by name with true, for the trim draw and then for the floor draw.
    return ds::randomize(self, p_useSeed);
}

void DeliverCouponScreen_setRandomSeed(ScriptObject* self, double p_seed, MethodEnv*)
{
    ds::setRandomSeed(self, p_seed);
}

} // namespace tvmplus
