// game/screens/AppPromoLoader.cpp: the title screen's three cross-promotion
// buttons. Their images load strictly one after another from the promotion
// server, each within a window of 10 seconds; every load event belongs to
// the promotion being loaded. An image carries the link its button opens,
// drawn from row 144 down in the colours of the game's promotion table; a
// promotion that fails or does not arrive in time becomes a default button
// with its default link. An image's bytes are fetched first and handed to
// the image loader only when they are a PNG image, so whatever the server
// sends never runs as code.
#include "gen/game/AppPromoLoader.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenGuards.h"
#include "gen/content/PromoTables.h"
#include "gen/errors/ErrorIds.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/events/natives/TextEventObject.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/IntegerConversion.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tvmplus {

using namespace game;

namespace {

// Indexed by promotion number less one, so the order here must stay one, two, three. listenForTap
// reads it with a number from 1 to 3; promotion 2 takes entry 1, clickPromoTwo.
constexpr const char* kClickHandlers[] = { gamelib::members::AppPromoLoader::clickPromoOne,
    gamelib::members::AppPromoLoader::clickPromoTwo, gamelib::members::AppPromoLoader::clickPromoThree };
// The eight bytes every PNG file starts with. They are unsigned because startsAsPng compares them
// with numbers read from a byte array: 0x89 has to be 137 there, not a negative char.
constexpr unsigned char kPngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// 1, 2 or 3 for a promotion's number, else 0.
int promotionOf(double which)
{
    // The comparison is exact, so 0, 4, 1.5 and NaN all give 0. Callers treat 0 as no promotion,
    // which keeps the member names and the handler index within 1 to 3.
    return which == 1 ? 1 : which == 2 ? 2 : which == 3 ? 3 : 0;
}

// Load events carry no promotion number, so the handlers take it from loadingWhichPromo. That
// holds only while one image loads at a time and the field changes before the next load starts.
int currentPromotion(Toplevel* t, Atom me)
{
    return promotionOf(numberOf(t, get(t, me, gamelib::members::AppPromoLoader::loadingWhichPromo)));
}

// Builds the name of a per-promotion member: field("Clip", 2) gives "icon2Clip". Content holds the
// image loader, Clip the button and URL the link that button opens. The number has to be a single
// digit.
std::string field(const char* kind, int which)
{
    return std::string("icon") + char('0' + which) + kind;
}

// Names the member that keeps a promotion's fallback link, so 3 gives "defaultURL3".
std::string defaultField(int which)
{
    return std::string("defaultURL") + char('0' + which);
}

// Joins the parts into one text and calls the log or error method by its member name on the script
// object.
void hook(Toplevel* t, Atom me, const char* name, std::initializer_list<Atom> parts)
{
    call(t, me, name, { join(t, parts)->toAtom() });
}

// Null and undefined are ruled out before the conversion to text, so a link that was never set
// counts as empty instead of being judged by its converted form.
bool nonEmpty(Toplevel* t, Atom text)
{
    return !atomIsNullOrUndefined(text) && t->core()->atomToString(text)->length() > 0;
}

// The button listens for its tap when it has somewhere to go.
void listenForTap(Toplevel* t, Atom me, Atom button, int which)
{
    call(t, button, "addEventListener",
        { textAtom(t, "mouseDown"), method(t, me, kClickHandlers[which - 1]) });
}

// Lower-case hexadecimal without leading zeros, so 0x00FF10 becomes "ff10". A 32-bit value needs
// at most eight digits and the terminator, which fits the buffer.
std::string hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

// Tells whether fetched data begins with the PNG signature. Data that is not a byte array, or is
// shorter than eight bytes, fails before a byte is read; after that the first byte that differs
// decides.
bool startsAsPng(Toplevel* t, Atom data)
{
    auto* bytes = dynamic_cast<ByteArrayObject*>(objectOf(data));
    if (!bytes || bytes->getLength() < sizeof kPngSignature)
        return false;
    for (size_t i = 0; i < sizeof kPngSignature; ++i)
        if (t->core()->atomToNumber(get(t, data, std::to_string(i))) != kPngSignature[i])
            return false;
    return true;
}

// Drops the fetch of the current image's bytes: closed when it still runs,
// its listeners off.
void dropBytesLoader(Toplevel* t, Atom me)
{
    // The field is cleared before the listeners go and the fetch is closed, so a handler that
    // still runs finds null and returns. The local reference keeps the fetch reachable for the
    // remaining steps.
    const Atom fetch = get(t, me, gamelib::members::AppPromoLoader::iconBytesLoader);
    if (atomIsNullOrUndefined(fetch))
        return;
    set(t, me, gamelib::members::AppPromoLoader::iconBytesLoader, kNullAtom);
    call(t, fetch, "removeEventListener",
        { textAtom(t, "complete"), method(t, me, gamelib::members::AppPromoLoader::promoBytesLoaded) });
    call(t, fetch, "removeEventListener",
        { textAtom(t, "ioError"), method(t, me, gamelib::members::AppPromoLoader::promoImageError) });
    // Closing a fetch that has already finished can throw. The guard lets promoBytesLoaded use
    // this same clean-up after a complete load.
    guarded([&] { call(t, fetch, "close"); });
}

// Stops the countdown but keeps the timer object, because loadPromoImage starts the same one again
// for the next image. Before the first load there is no timer and nothing happens.
void resetTimer(Toplevel* t, Atom me)
{
    const Atom timer = get(t, me, gamelib::members::AppPromoLoader::buttonTimer);
    if (!atomIsNullOrUndefined(timer))
        call(t, timer, "reset");
}

} // namespace

// Stores what the image addresses are built from and the two tables parseImage reads. The server
// address stays in its coded form here; gsv decodes it at each load.
void AppPromoLoader_construct(ScriptObject* self, EventDispatcherObject* p_apiHelper, String* p_gameSKU,
    String* p_platform, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::AppPromoLoader::apiHelper, p_apiHelper ? p_apiHelper->toAtom() : kNullAtom);
    set(t, me, gamelib::members::AppPromoLoader::gameSKU, p_gameSKU ? p_gameSKU->toAtom() : kNullAtom);
    set(t, me, gamelib::members::AppPromoLoader::platform, p_platform ? p_platform->toAtom() : kNullAtom);
    set(t, me, gamelib::members::AppPromoLoader::serverURL, textAtom(t, promotions::kCodedServerURL));
    // The colour and character tables are parallel: the position of a pixel's colour in the first
    // picks the character in the second. A change to one needs the same change in the other.
    std::vector<double> colours(std::begin(promotions::kColours), std::end(promotions::kColours));
    // Each view is one character long and points into the constant table itself. The loop below
    // therefore takes its element by reference; a copy would leave the views pointing at a
    // variable that is gone.
    std::vector<std::string_view> characters;
    for (const char& c : promotions::kCharacters)
        characters.emplace_back(&c, 1);
    set(t, me, gamelib::members::AppPromoLoader::colorTable, numbers(t, colours)->toAtom());
    set(t, me, gamelib::members::AppPromoLoader::textTable, texts(t, characters)->toAtom());
}

// Has to run before the default button is made, since createDefaultPromoButton copies the link at
// that moment and then decides whether the button listens for taps. Numbers other than 1, 2 and 3
// are ignored, and a null link is kept as null.
void AppPromoLoader_setDefaultPromoURL(ScriptObject* self, double p_which, String* p_url, MethodEnv*)
{
    if (const int which = promotionOf(p_which))
        set(self->toplevel(), self->toAtom(), defaultField(which), p_url ? p_url->toAtom() : kNullAtom);
}

// Starts the chain. The current number is set before the load because the load's failure path and
// the event handlers read it; from there loadNextPromoImage moves on by itself.
void AppPromoLoader_loadPromoButtonImages(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::AppPromoLoader::loadingWhichPromo, number(t, 1));
    call(t, self->toAtom(), gamelib::members::AppPromoLoader::loadPromoImage, { number(t, 1) });
}

// Becomes true when loadNextPromoImage finds no promotion left. Default buttons count as well, so
// it says that the sequence has ended, not that the images arrived.
bool AppPromoLoader_areAllIconsAvailable(ScriptObject* self, MethodEnv*)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::AppPromoLoader::allIconsLoaded)
        == kTrueAtom;
}

// Places a promotion's button in the holder, making the default one when no button exists yet. It
// can be called before loading has ended, and again to move or rescale a button.
void AppPromoLoader_showPromoButton(ScriptObject* self, double p_which, MovieClipObject* p_holder, double p_x,
    double p_y, double p_scale, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const int which = promotionOf(p_which);
    if (!which)
        return;
    const std::string clip = field("Clip", which);
    if (atomIsNullOrUndefined(get(t, me, clip))) {
        // A default made here while the image is still loading stays for good, as promoImageLoaded
        // keeps an existing Clip. For the promotion being loaded this also drops its fetch; the
        // timer, still running, later moves the sequence on.
        call(t, me, gamelib::members::AppPromoLoader::createDefaultPromoButton, { number(t, which) });
        if (atomIsNullOrUndefined(get(t, me, clip)))
            return;
    }
    const Atom button = get(t, me, clip);
    set(t, button, "x", number(t, p_x));
    set(t, button, "y", number(t, p_y));
    set(t, button, "scaleX", number(t, p_scale));
    set(t, button, "scaleY", number(t, p_scale));
    const Atom holder = p_holder ? p_holder->toAtom() : kNullAtom;
    // A button already inside the holder only gets its new position and scale. Adding it again
    // would move it in front of its siblings.
    if (call(t, holder, "contains", { button }) != kTrueAtom)
        call(t, holder, "addChild", { button });
}

// Takes the buttons off the display but keeps their Clip members, so showPromoButton can put the
// same buttons back later.
void AppPromoLoader_removePromoButtons(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The guard is inside the loop, so a failure with one button is reported and the others are
    // still removed. A return in the first function ends only that button's turn.
    for (int which = 1; which <= 3; ++which)
        guarded(
            [&] {
                const Atom button = get(t, me, field("Clip", which));
                if (atomIsNullOrUndefined(button))
                    return;
                const Atom parent = get(t, button, "parent");
                if (!atomIsNullOrUndefined(parent))
                    call(t, parent, "removeChild", { button });
            },
            [&](const ScriptException& e) {
                hook(t, me, gamelib::members::AppPromoLoader::error,
                    { textAtom(t, "Error removing promo " + std::to_string(which) + ": "),
                        errorMessage(t, e) });
            });
}

// Loads one image in two stages: a fetch of the raw bytes, then the image loader prepared here,
// which promoBytesLoaded feeds. An exception during the set-up takes the same way out as a failed
// load: default button, then next promotion.
void AppPromoLoader_loadPromoImage(ScriptObject* self, double p_which, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    guarded(
        [&] {
            // The time in milliseconds goes into the address as the ts value, so requests made at
            // different moments have different addresses and a cached older image is not reused.
            const double now = std::floor(numberOf(t, call(t, construct(t, "Date"), "getTime")));
            // The parts join to the decoded server address followed by a file name. With platform
            // "ios" and promotion 2, that name is "ios_", the SKU, then "_icon2.png?ts=" and the
            // time.
            const Atom address = join(t,
                { call(t, me, gamelib::members::AppPromoLoader::gsv,
                      { get(t, me, gamelib::members::AppPromoLoader::serverURL) }),
                    get(t, me, gamelib::members::AppPromoLoader::platform), textAtom(t, "_"),
                    get(t, me, gamelib::members::AppPromoLoader::gameSKU), textAtom(t, "_icon"),
                    number(t, p_which), textAtom(t, ".png?ts="), number(t, now) })
                                     ->toAtom();
            hook(t, me, gamelib::members::AppPromoLoader::log,
                { textAtom(t, "Load Promo Image "), number(t, p_which) });
            if (const int which = promotionOf(p_which)) {
                // This loader is only prepared: it is stored under the promotion's Content name
                // and has its listeners, but it starts when promoBytesLoaded hands it checked
                // bytes.
                const Atom loader = construct(t, "vexa.display.Loader");
                set(t, me, field("Content", which), loader);
                const Atom info = get(t, loader, "contentLoaderInfo");
                call(t, info, "addEventListener",
                    { textAtom(t, "init"),
                        method(t, me, gamelib::members::AppPromoLoader::promoImageLoaded) });
                call(t, info, "addEventListener",
                    { textAtom(t, "ioError"),
                        method(t, me, gamelib::members::AppPromoLoader::promoImageError) });
                // An earlier fetch has to go before the new one takes its field. Its late events
                // would otherwise be counted for the new promotion, since the handlers know only
                // the current number.
                dropBytesLoader(t, me);
                // The binary format makes the result a byte array, which startsAsPng requires; as
                // text, every image would be refused. The field and both listeners are set before
                // load is called, so no event can come too early.
                const Atom fetch = construct(t, "vexa.net.URLLoader");
                set(t, fetch, "dataFormat", textAtom(t, "binary"));
                set(t, me, gamelib::members::AppPromoLoader::iconBytesLoader, fetch);
                call(t, fetch, "addEventListener",
                    { textAtom(t, "complete"),
                        method(t, me, gamelib::members::AppPromoLoader::promoBytesLoaded) });
                call(t, fetch, "addEventListener",
                    { textAtom(t, "ioError"),
                        method(t, me, gamelib::members::AppPromoLoader::promoImageError) });
                call(t, fetch, "load", { construct(t, "vexa.net.URLRequest", { address }) });
            }
            // One timer serves all the images. It is created on the first load with a repeat count
            // of 1, so its listener is added once; later loads reset it to give each image the
            // full window.
            const Atom timer = get(t, me, gamelib::members::AppPromoLoader::buttonTimer);
            if (!atomIsNullOrUndefined(timer)) {
                call(t, timer, "reset");
            } else {
                // The delay is in milliseconds: a window of 10 seconds gives 10 * 1000 = 10000.
                const Atom made = construct(t, "vexa.utils.Timer",
                    { number(t,
                          numberOf(t, get(t, me, gamelib::members::AppPromoLoader::buttonTimeoutSeconds))
                              * 1000),
                        number(t, 1) });
                set(t, me, gamelib::members::AppPromoLoader::buttonTimer, made);
                call(t, made, "addEventListener",
                    { textAtom(t, "timer"),
                        method(t, me, gamelib::members::AppPromoLoader::buttonImageTimeout) });
            }
            call(t, get(t, me, gamelib::members::AppPromoLoader::buttonTimer), "start");
        },
        [&](const ScriptException& e) {
            // The default button is made for the current number before loadNextPromoImage raises
            // it. If the next load fails at once as well, the calls nest, but at most until
            // promotion 3.
            const Atom current = get(t, me, gamelib::members::AppPromoLoader::loadingWhichPromo);
            hook(t, me, gamelib::members::AppPromoLoader::error,
                { textAtom(t, "Error loading promo image "), current, textAtom(t, ": "),
                    errorMessage(t, e) });
            call(t, me, gamelib::members::AppPromoLoader::createDefaultPromoButton, { current });
            call(t, me, gamelib::members::AppPromoLoader::loadNextPromoImage);
        });
}

// Second stage of a load: the bytes have arrived and are checked before the image loader sees
// them. An empty fetch field means that the fetch was already dropped, so the event is ignored.
void AppPromoLoader_promoBytesLoaded(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom fetch = get(t, me, gamelib::members::AppPromoLoader::iconBytesLoader);
    if (atomIsNullOrUndefined(fetch))
        return;
    // The data is taken before the fetch is dropped, because dropping it clears the field and
    // closes the fetch.
    const Atom data = get(t, fetch, "data");
    dropBytesLoader(t, me);
    const int which = currentPromotion(t, me);
    const Atom loader = which ? get(t, me, field("Content", which)) : kNullAtom;
    // Refused bytes, or a missing image loader, are handled as a failed load. promoImageError is
    // called without an event, so it adds no second message to the one written here.
    if (!startsAsPng(t, data) || atomIsNullOrUndefined(loader)) {
        hook(t, me, gamelib::members::AppPromoLoader::error,
            { textAtom(t, "Load Promo Image IO Error: not a PNG image") });
        call(t, me, gamelib::members::AppPromoLoader::promoImageError);
        return;
    }
    // The timer keeps running through this step, so the window covers decoding as well as the
    // fetch. The outcome arrives as init in promoImageLoaded or as ioError in promoImageError.
    call(t, loader, "loadBytes", { data });
}

// Turns a decoded image into the promotion's button and moves on. Reading the link is guarded
// separately: if it fails, the image still becomes a button, and without a link that button does
// not listen for taps.
void AppPromoLoader_promoImageLoaded(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const int which = currentPromotion(t, me);
    if (!which)
        return;
    const Atom loader = get(t, me, field("Content", which));
    guarded(
        [&] {
            // The countdown stops first, so that the timeout cannot fire for an image that has
            // arrived.
            resetTimer(t, me);
            // The content as a Bitmap: anything else leaves nothing to read.
            const Atom bitmap = get(t, loader, "content");
            // The exception is meant for the handler just below: it skips the link, reports the
            // problem, and leaves the rest of the method to run.
            if (!dynamic_cast<BitmapObject*>(objectOf(bitmap)))
                t->throwTypeError(errors::kError1009);
            set(t, bitmap, "smoothing", kTrueAtom);
            set(t, me, field("URL", which),
                call(t, me, gamelib::members::AppPromoLoader::parseImage, { get(t, bitmap, "bitmapData") }));
        },
        [&](const ScriptException&) {
            hook(t, me, gamelib::members::AppPromoLoader::error,
                { textAtom(t, "Error parsing clip to extract URL for Promo "), number(t, which) });
        });
    const std::string clip = field("Clip", which);
    // A default button made in the meantime by showPromoButton is kept, so a button that may
    // already be on screen is not replaced. A new one wraps the loader, and the link must be
    // stored by now because it decides about the tap listener.
    if (atomIsNullOrUndefined(get(t, me, clip))) {
        const Atom button = construct(t, "vexa.display.MovieClip");
        call(t, button, "addChild", { loader });
        set(t, me, clip, button);
        if (nonEmpty(t, get(t, me, field("URL", which))))
            listenForTap(t, me, button, which);
    }
    call(t, me, gamelib::members::AppPromoLoader::loadNextPromoImage);
}

// Common end for a failed fetch, a failed decode and refused bytes. The event is null when
// promoBytesLoaded calls it directly.
void AppPromoLoader_promoImageError(ScriptObject* self, TextEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (p_e)
        hook(t, me, gamelib::members::AppPromoLoader::error,
            { textAtom(t, "Load Promo Image IO Error: "), get(t, p_e->toAtom(), "text") });
    dropBytesLoader(t, me);
    resetTimer(t, me);
    // The default button must come before the move to the next promotion: loadNextPromoImage
    // raises loadingWhichPromo, and the button would then be made for the wrong one.
    call(t, me, gamelib::members::AppPromoLoader::createDefaultPromoButton,
        { get(t, me, gamelib::members::AppPromoLoader::loadingWhichPromo) });
    call(t, me, gamelib::members::AppPromoLoader::loadNextPromoImage);
}

// Runs when the window ends without an image. Only the closing is guarded; the default button and
// the next load follow outside the guard, so a close that throws does not stall the sequence.
void AppPromoLoader_buttonImageTimeout(ScriptObject* self, TimerEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    guarded(
        [&] {
            hook(t, me, gamelib::members::AppPromoLoader::error,
                { textAtom(t, "Button Image Tomeout - "),
                    get(t, me, gamelib::members::AppPromoLoader::loadingWhichPromo) });
            resetTimer(t, me);
            // Either stage may be in progress at this point, so both are ended: the fetch of the
            // bytes here and the image loader below.
            dropBytesLoader(t, me);
            if (const int which = currentPromotion(t, me)) {
                const Atom loader = get(t, me, field("Content", which));
                if (!atomIsNullOrUndefined(loader))
                    call(t, loader, "close");
            }
        },
        [&](const ScriptException& e) {
            hook(t, me, gamelib::members::AppPromoLoader::error,
                { textAtom(t, "Error closing loading for button timeout: "), errorMessage(t, e) });
        });
    call(t, me, gamelib::members::AppPromoLoader::createDefaultPromoButton,
        { get(t, me, gamelib::members::AppPromoLoader::loadingWhichPromo) });
    call(t, me, gamelib::members::AppPromoLoader::loadNextPromoImage);
}

// Stops whatever still loads for one promotion. createDefaultPromoButton calls it first, so its
// number need not be the current one: showPromoButton can ask for promotion 3 while 1 is loading,
// and the fetch for 1 then goes on.
void AppPromoLoader_cleanupFailedPromoImage(ScriptObject* self, double p_which, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const int which = promotionOf(p_which);
    if (!which)
        return;
    // The fetch of the image's bytes belongs to the promotion being loaded.
    if (which == currentPromotion(t, me))
        dropBytesLoader(t, me);
    // After a timeout this is the second close of the same loader. An exception from it is
    // reported and goes no further, so the default button is still made.
    guarded(
        [&] {
            const Atom loader = get(t, me, field("Content", which));
            if (!atomIsNullOrUndefined(loader))
                call(t, loader, "close");
        },
        [&](const ScriptException& e) {
            hook(t, me, gamelib::members::AppPromoLoader::error,
                { textAtom(t, "Error cleaning up failed promo image: "), errorMessage(t, e) });
        });
}

// Moves the sequence on by one or ends it. Every outcome of a load, good or bad, comes through
// here.
void AppPromoLoader_loadNextPromoImage(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    hook(t, me, gamelib::members::AppPromoLoader::log, { textAtom(t, "Load Next Image") });
    // Once the sequence has ended, a late event that gets this far starts no further load.
    if (get(t, me, gamelib::members::AppPromoLoader::allIconsLoaded) == kTrueAtom)
        return;
    const double current = numberOf(t, get(t, me, gamelib::members::AppPromoLoader::loadingWhichPromo));
    // From 1 the sequence goes to 2, and from 2 to 3. At 3 the condition fails and allIconsLoaded
    // is set instead. The new number is stored before the load, which relies on it.
    if (current == 1 || current == 2) {
        set(t, me, gamelib::members::AppPromoLoader::loadingWhichPromo, number(t, current + 1));
        call(t, me, gamelib::members::AppPromoLoader::loadPromoImage, { number(t, current + 1) });
        return;
    }
    hook(t, me, gamelib::members::AppPromoLoader::log, { textAtom(t, "Promos Finished Loading") });
    set(t, me, gamelib::members::AppPromoLoader::allIconsLoaded, kTrueAtom);
}

// Gives a promotion its built-in button. The failed load is cleaned up first, even when a button
// exists already, and an existing button is then left as it is, so repeated calls for one
// promotion do not replace it.
void AppPromoLoader_createDefaultPromoButton(ScriptObject* self, double p_which, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    hook(t, me, gamelib::members::AppPromoLoader::log,
        { textAtom(t, "Create Default Promo:"), number(t, p_which) });
    call(t, me, gamelib::members::AppPromoLoader::cleanupFailedPromoImage, { number(t, p_which) });
    const int which = promotionOf(p_which);
    if (!which || !atomIsNullOrUndefined(get(t, me, field("Clip", which))))
        return;
    // The class is chosen by name, so promotion 2 uses splash_failsafe_promo2.
    const Atom button = construct(t, "splash_failsafe_promo" + std::to_string(which));
    set(t, me, field("Clip", which), button);
    // The default link is copied into the URL member, where tap looks for the link of either kind
    // of button. With no link the button is still shown but gets no tap listener.
    const Atom link = get(t, me, defaultField(which));
    set(t, me, field("URL", which), link);
    if (nonEmpty(t, link))
        listenForTap(t, me, button, which);
}

// Reads the link out of the picture, row by row from startReadingAtY and left to right, with one
// character for each matching pixel. An image that ends above the first row read gives the empty
// text.
String* AppPromoLoader_parseImage(ScriptObject* self, BitmapDataObject* p_bitmapData, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom image = p_bitmapData ? p_bitmapData->toAtom() : kNullAtom;
    const double firstRow = numberOf(t, get(t, me, gamelib::members::AppPromoLoader::startReadingAtY));
    const Atom height = get(t, image, "height");
    hook(t, me, gamelib::members::AppPromoLoader::log,
        { textAtom(t, "Parse image, start at "), number(t, firstRow), textAtom(t, ", max is "), height });
    const int32_t rows = doubleToInt32(numberOf(t, height));
    const int32_t columns = doubleToInt32(numberOf(t, get(t, image, "width")));
    const Atom colours = get(t, me, gamelib::members::AppPromoLoader::colorTable);
    const Atom characters = get(t, me, gamelib::members::AppPromoLoader::textTable);
    const int32_t count = doubleToInt32(numberOf(t, get(t, colours, "length")));
    // The colours are converted once up front, so the search for each pixel compares plain
    // integers instead of fetching script values again.
    std::vector<uint32_t> table;
    for (int32_t i = 0; i < count; ++i)
        table.push_back(doubleToUint32(numberOf(t, get(t, colours, std::to_string(i)))));
    Atom result = textAtom(t, "");
    // A negative start row is raised to 0, so that reading begins inside the image.
    for (int32_t y = std::max(0, doubleToInt32(firstRow)); y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            const uint32_t argb
                = doubleToUint32(numberOf(t, call(t, image, "getPixel32", { number(t, x), number(t, y) })));
            // Transparency is left out of the comparison, as the table is matched on red, green
            // and blue alone: 0xFF00FF10 is looked up as 0x00FF10. The full value is kept for the
            // message.
            const uint32_t rgb = argb & 0xFFFFFFu;
            int32_t index = -1;
            // The search stops at the first match, so of two equal colours in the table the
            // earlier one decides the character.
            for (int32_t i = 0; i < count && index < 0; ++i)
                if (table[size_t(i)] == rgb)
                    index = i;
            // An unknown colour is reported and skipped; it adds nothing to the link, and reading
            // goes on with the next pixel.
            if (index < 0) {
                hook(t, me, gamelib::members::AppPromoLoader::error,
                    { textAtom(t, "Couldn't Find Color: " + hex(rgb) + " (" + hex(argb) + ")") });
                continue;
            }
            // Black adds no character even when the table contains it, so black areas can surround
            // the coded pixels without changing the link.
            if (rgb != 0)
                result = join(t, { result, get(t, characters, std::to_string(index)) })->toAtom();
        }
    }
    return t->core()->atomToString(result);
}

// The base address's coded form: a width digit, a length field of that many
// digits, then that many groups of fixed width, each a character's code
// less the fixed offset. Only the first whole segment counts; a length of 0
// never completes.
String* AppPromoLoader_gsv(ScriptObject* self, String* p_coded, MethodEnv*)
{
    // Walks the digits once, with a phase saying what the next digit means. For example, "203"
    // announces a two-digit length field holding 03, so three groups of kGroupWidth digits follow
    // and the result has three characters.
    Toplevel* t = self->toplevel();
    std::vector<std::u16string> segments;
    if (p_coded) {
        enum class Phase { Width, Length, Groups } phase = Phase::Width;
        int lengthDigits = 0;
        std::string length, group;
        std::u16string textSoFar;
        int64_t wanted = 0;
        for (int32_t i = 0; i < p_coded->length(); ++i) {
            const uint32_t c = p_coded->charCodeAt(i);
            // Characters other than digits are skipped in every phase, so separators in the coded
            // text do not matter.
            if (c < u'0' || c > u'9')
                continue;
            const int digit = int(c - u'0');
            switch (phase) {
            case Phase::Width:
                lengthDigits = digit;
                length.clear();
                phase = Phase::Length;
                break;
            case Phase::Length:
                if (int(length.size()) < lengthDigits)
                    length += char('0' + digit);
                // The added "0" keeps the conversion valid when the width digit was 0 and the
                // length is still empty. The width is one digit, so the length has at most nine
                // digits and fits.
                if (int(length.size()) == lengthDigits && std::stoll("0" + length) > 0) {
                    wanted = std::stoll(length);
                    textSoFar.clear();
                    group.clear();
                    phase = Phase::Groups;
                }
                break;
            case Phase::Groups:
                group += char('0' + digit);
                if (int(group.size()) == promotions::kGroupWidth) {
                    // The group is read as a decimal number, leading zeros included, and the
                    // offset is added back to get the character code.
                    textSoFar += char16_t(std::stoi(group) + promotions::kGroupOffset);
                    group.clear();
                    // A segment is kept only when all its characters have arrived, so one that is
                    // cut off at the end of the input is dropped.
                    if (int64_t(textSoFar.size()) == wanted) {
                        segments.push_back(textSoFar);
                        phase = Phase::Width;
                    }
                }
                break;
            }
        }
    }
    // Null input, input without digits and an unfinished first segment all end here with the empty
    // text.
    if (segments.empty())
        return t->core()->internStringLatin1("");
    return t->core()->newStringUTF16(segments.front().data(), int32_t(segments.front().size()));
}

namespace {

// Shared by the three click handlers. The link is read at the moment of the tap and passed to
// showAppStoreProduct, which decides whether it is opened.
void tap(ScriptObject* self, int which)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom api = get(t, me, gamelib::members::AppPromoLoader::apiHelper);
    // The click sound has its own guard, so a missing sound manager or a failing sound is reported
    // and the link is still handled.
    guarded(
        [&] {
            call(t,
                get(t, get(t, api, gamelib::members::any::gameObj),
                    gamelib::members::GameModule::soundManager),
                gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
        },
        [&](const ScriptException& e) {
            hook(t, me, gamelib::members::AppPromoLoader::error,
                { textAtom(t, "Error with sound: "), errorMessage(t, e) });
        });
    call(t, api, gamelib::members::APIHelper::showAppStoreProduct, { get(t, me, field("URL", which)) });
}

} // namespace

// The listener receives only the mouse event, which does not say which promotion was tapped. Each
// button therefore has its own handler that supplies the number.
void AppPromoLoader_clickPromoOne(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    tap(self, 1);
}

void AppPromoLoader_clickPromoTwo(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    tap(self, 2);
}

void AppPromoLoader_clickPromoThree(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    tap(self, 3);
}

// The message hooks write nothing: no case here reaches the player.
void AppPromoLoader_log(ScriptObject*, String*, MethodEnv*)
{
}

void AppPromoLoader_error(ScriptObject*, String*, MethodEnv*)
{
}

} // namespace tvmplus
