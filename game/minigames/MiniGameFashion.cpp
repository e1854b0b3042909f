// game/minigames/MiniGameFashion.cpp: Zeravid Urezev. The player's worker
// runs on in an outfit drawn from a month's palette, the curtain closes,
// and the player dresses the mannequin from thumbnails of the outfit's
// garments, decoys and fillers before the time runs out. Every slot alike
// wins; some alike pay 50 tips each.
#include "gen/game/MiniGameFashion.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace fashiongame {

using game::call;
using game::get;
using game::logDebug;
using game::logError;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Fashion = gamelib::MiniGameFashionSlotsAccess<>;

// The outfit's slots as the result compares them.
constexpr const char* kSlots[]
    = { "shirt", "pants", "shoes", "jacket", "hat", "acca", "accb", "accc", "accd" };

Atom catalogue(ScriptObject* self)
{
    return get(self->toplevel(), gameModuleOf(self), gamelib::members::GameModule::clothingData);
}

// A null property reads as an empty string, so a slot that was never filled compares equal to one
// that was cleared.
std::string textAt(Toplevel* t, Atom object, std::string_view name)
{
    const Atom value = get(t, object, name);
    return isNull(value) ? std::string() : utf8(t->core()->atomToString(value));
}

// A null list counts as empty, which lets the loops below pass over lists that were not built or
// are already gone.
double length(Toplevel* t, Atom list)
{
    return isNull(list) ? 0 : numberAt(t, list, "length");
}

// A random entry of the list, or null from an empty one: no garment of
// that kind.
Atom randomEntry(Toplevel* t, Atom list)
{
    const double n = length(t, list);
    if (n == 0)
        return kNullAtom;
    // The draw is scaled and rounded down: with 5 entries 0.99 gives index 4, so the index stays
    // inside the list.
    return get(t, list, indexKey(std::floor(randomNumber(t) * n)));
}

// The garment's base tag off its candidate list, so that it is not drawn
// twice.
void useUp(ScriptObject* self, Atom list, Atom sku)
{
    Toplevel* t = self->toplevel();
    // The lists hold plain tags, while sku has a tint code joined on by addColorsToSKU, so the
    // base tag has to be recovered before it can be looked up.
    const Atom base = call(t, catalogue(self), gamelib::members::ClothingData::getBaseSKU, { sku });
    const double at = numberOf(t, call(t, list, "indexOf", { base }));
    // indexOf's −1 takes the last entry, as splice reads it.
    call(t, list, "splice", { number(t, at), number(t, 1) });
}

// An entry is a pair: the coloured garment at 0 and the name of its slot at 1. clickThumb uses the
// second to know where on the mannequin the garment goes.
void listThumb(ScriptObject* self, Atom sku, const char* type)
{
    Toplevel* t = self->toplevel();
    const Atom entry = game::construct(t, "Array");
    call(t, entry, "push", { sku, textAtom(t, type) });
    call(t, atomOf(Fashion(self).thumbSKUs()), "push", { entry });
}

// A garment drawn from its list and coloured; null when the list is empty.
Atom draw(ScriptObject* self, Atom list, Atom palette, double start)
{
    // Drawing leaves the list as it was. A garment stays available until take or offer uses it up,
    // so two draws in a row from one list can give the same one.
    Toplevel* t = self->toplevel();
    const Atom tag = randomEntry(t, list);
    if (isNull(tag))
        return kNullAtom;
    return call(
        t, me(self), gamelib::members::MiniGameFashion::addColorsToSKU, { tag, palette, number(t, start) });
}

// Worn: in the worker's slot, listed and used up.
bool take(ScriptObject* self, Atom list, Atom sku, const char* type)
{
    // With no garment the slot keeps what it held, and the caller learns from the false that
    // nothing was put on.
    if (isNull(sku))
        return false;
    game::set(self->toplevel(), atomOf(Fashion(self).workerData()), type, sku);
    listThumb(self, sku, type);
    useUp(self, list, sku);
    return true;
}

// Listed and used up, not worn.
void offer(ScriptObject* self, Atom list, Atom sku, const char* type)
{
    // Leaves the worker's data alone, so decoys and fillers do not change the outfit that
    // checkSuccess compares against.
    if (isNull(sku))
        return;
    listThumb(self, sku, type);
    useUp(self, list, sku);
}

Atom panelPart(ScriptObject* self, std::string_view name)
{
    return child(self, { "panel", name });
}

// Half the way to the goal: the overshoot first, then the goal, exactly
// on it once within a pixel. True once the goal is reached.
bool slide(Toplevel* t, Atom clip, double bounce, double goal, bool& bounced)
{
    // The caller keeps the bounced flag between frames and must store it back, or the clip would
    // head for the overshoot point for ever. From 0 towards 100 the x goes 50, 75, 87.5 and so on
    // to 99.2, which is within a pixel and snaps to 100; the next frame turns to the goal.
    const double target = bounced ? goal : bounce;
    double x = numberAt(t, clip, "x");
    x += (target - x) / 2;
    if (std::fabs(target - x) < 1) {
        x = target;
        // The first arrival only turns the movement round. The second one writes the goal and
        // answers true, and so does each later call while the clip rests there.
        if (!bounced)
            bounced = true;
        else
            return setNumber(t, clip, "x", x), true;
    }
    setNumber(t, clip, "x", x);
    return false;
}

// Null when there is no worker; the callers test for that before they move the clip.
Atom workerClip(ScriptObject* worker)
{
    return worker ? get(worker->toplevel(), worker->toAtom(), gamelib::members::any::clip) : kNullAtom;
}

// Runs once a frame after choosing has ended. Panel and mannequin leave by position, while the
// curtain, the verdict, the reaction and the report each wait for their own frame of the ending
// timer.
void runEnding(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    s.setEndingTimer(s.endingTimer() + 1);
    const Atom panel = child(self, { "panel" });
    if (numberAt(t, panel, "x") < s.panelOffscreenX())
        setNumber(t, panel, "x", numberAt(t, panel, "x") + 75);
    const Atom model = workerClip(s.mannequin());
    if (!isNull(model) && !s.didRevealMannequin()) {
        // The mannequin leaves to the left in steps of 75. Once it is at or past its off-screen
        // point it changes place in the same frame, and the flag keeps that from happening again.
        if (numberAt(t, model, "x") > s.mannequinOffscreenX())
            setNumber(t, model, "x", numberAt(t, model, "x") - 75);
        if (numberAt(t, model, "x") <= s.mannequinOffscreenX()) {
            // The clip moves from the front holder, where it was dressed, to the holder of the
            // worker, so that both stand in the same layer for the reveal. The negative scaleX
            // turns it the other way round.
            call(t, atomOf(s.mannequin()), gamelib::members::verodIred_models_Worker::attachClip,
                { child(self, { "holder" }) });
            setNumber(t, model, "scaleX", -s.mannequinRevealScale());
            setNumber(t, model, "scaleY", s.mannequinRevealScale());
            setNumber(t, model, "x", s.mannequinRevealX());
            setNumber(t, model, "y", s.mannequinRevealY());
            s.setDidRevealMannequin(true);
        }
    }
    // Exact matches make each step happen once. The order matters: checkSuccess at 42 chooses the
    // reaction that the worker plays at 62, and the result has to be settled before it is reported
    // to the host.
    const double k = s.endingTimer();
    if (k == 8)
        gotoAndPlay(t, child(self, { "curtain" }), "open");
    else if (k == 42)
        call(t, me(self), gamelib::members::any::checkSuccess);
    else if (k == 62 && s.worker() && s.useReaction())
        call(t, atomOf(s.worker()), gamelib::members::any::playAnimation, { atomOf(s.useReaction()) });
    else if (k == s.endingTimerMax())
        reportToHost(t, self);
}

} // namespace fashiongame

using namespace fashiongame;

void MiniGameFashion_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    // The receiver comes first in the array and is not part of the count of 3. The base
    // constructor calls setupScreen, so the screen is already built when this call returns.
    Atom args[] = { self->toAtom(), atomOf(p_screen), atomOf(p_container), atomOf(p_type) };
    callSuperConstructor(env, self->toAtom(), 3, args);
}

// The order of the steps matters. The clip must exist before its children are looked up, the
// difficulty sets how many thumbnails and which garments are used, and the clothing must be chosen
// before the worker is built from it.
void MiniGameFashion_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    buildGameClip(t, self, "minigameFashionMC", 0, "Zeravid Urezev");
    call(t, me(self), gamelib::members::any::decideDifficulty);
    const Atom module = gameModuleOf(self);
    const bool waiter = get(t, get(t, module, gamelib::members::GameModule::userData),
                            gamelib::members::UserData::didCreateWaiter)
        == kTrueAtom;
    const Atom own = get(
        t, module, waiter ? gamelib::members::GameModule::waiterData : gamelib::members::any::workerData);
    // The game dresses a new WorkerData made from the player's data, so the slots it clears and
    // fills are those of this copy.
    const Atom look = game::construct(
        t, "verodIred.data.WorkerData", { call(t, own, gamelib::members::WorkerData::getDataToSave) });
    s.setWorkerData(game::objectOf(look));
    // Writes the outfit into the look stored just above, so it cannot run before setWorkerData.
    call(t, me(self), gamelib::members::any::setupClothing, { kTrueAtom });
    // The mannequin starts with its slots empty and takes over just the gender. Hair is emptied as
    // well but is not among the compared slots, so it does not affect the result.
    const Atom bare = game::construct(t, "verodIred.data.WorkerData");
    for (const char* slot :
        { "shirt", "pants", "shoes", "hat", "jacket", "hair", "acca", "accb", "accc", "accd" })
        game::set(t, bare, slot, textAtom(t, ""));
    game::set(t, bare, gamelib::members::any::gender, get(t, look, gamelib::members::any::gender));
    s.setMannequinData(game::objectOf(bare));
    const Atom worker = game::construct(t, "verodIred.models.Worker",
        { module, child(self, { "holder" }), look, number(t, s.workerStartX()), number(t, s.workerStartY()),
            number(t, s.workerRevealScale()), kFalseAtom, kTrueAtom, kFalseAtom, kFalseAtom });
    s.setWorker(game::objectOf(worker));
    call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, "run") });
    call(t, worker, gamelib::members::verodIred_models_Worker::addShadow);
    // Waits off screen in the front holder; updateScreen slides it in after the curtain has begun
    // to close.
    const Atom mannequin = game::construct(t, "verodIred.models.Worker",
        { module, child(self, { "frontholder" }), bare, number(t, s.mannequinOffscreenX()),
            number(t, s.mannequinTargetY()), number(t, 1), kFalseAtom, kTrueAtom, kFalseAtom, kTrueAtom });
    s.setMannequin(game::objectOf(mannequin));
    // Both clips are kept stopped and hidden until they are needed: the countdown shortly before
    // the curtain closes, the result in checkSuccess.
    for (const char* name : { "timerclip", "resultclip" }) {
        call(t, child(self, { name }), "stop");
        setFlag(t, child(self, { name }), "visible", false);
    }
    gotoAndStop(t, child(self, { "curtain" }), 21);
    call(t, me(self), gamelib::members::MiniGameFashion::setupPanels, { kTrueAtom });
}

void MiniGameFashion_decideDifficulty(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    const double level = startingLevel(t, self);
    const double prizes = length(t, atomOf(gamelib::MiniGameSlotsAccess<>(self).prizeSKUs()));
    // Below the top level the game is one step harder than the level reached: level 4 gives 5. At
    // the top the number of prizes is used instead.
    s.setWhichDifficulty(level < maxDifficulty(t, self) ? level + 1 : prizes);
    const double d = s.whichDifficulty();
    // Difficulty 3 shows 9 thumbnails shifted by 80, 4 shows 12 shifted by 40, and 8 shows all 15
    // unshifted.
    s.setNumThumbs(d < 4 ? 9 : d < 8 ? 12 : 15);
    s.setThumbOffsetX(d < 4 ? 80 : d < 8 ? 40 : 0);
    // The two bonuses add up. formatTime counts 30 frames to the second, so a hat gives one more
    // second to choose and an extra two more, three together. They are added to the stored values,
    // so this method must run once per game.
    if (d >= s.difficultyToAddHat())
        s.setChooseTimerMax(s.chooseTimerMax() + 30);
    if (d >= s.difficultyToAddExtra()) {
        s.setChooseTimerMax(s.chooseTimerMax() + 60);
        s.setTimeBeforeCurtain(s.timeBeforeCurtain() + 30);
    }
}

// True builds the outfit, the thumbnail list and the bitmaps; false takes them down again.
// thumbSKUs and thumbClips run in parallel: the same index means the same thumbnail in both.
void MiniGameFashion_setupClothing(ScriptObject* self, bool p_build, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    if (!p_build) {
        const Atom clips = atomOf(s.thumbClips());
        // Runs from the end, because splice moves the later entries down and a forward loop would
        // skip some.
        for (int i = int(length(t, clips)) - 1; i >= 0; --i) {
            const Atom bitmap = get(t, clips, indexKey(i));
            if (!isNull(bitmap)) {
                const Atom parent = get(t, bitmap, "parent");
                // The bitmap leaves the display list before its pixels are disposed of, so nothing
                // on screen still draws from them.
                if (!isNull(parent))
                    call(t, parent, "removeChild", { bitmap });
                const Atom bits = get(t, bitmap, "bitmapData");
                if (!isNull(bits))
                    call(t, bits, "dispose");
                game::set(t, bitmap, "bitmapData", kNullAtom);
            }
            call(t, clips, "splice", { number(t, i), number(t, 1) });
            // The garment list can be shorter than the bitmap list, so the index is checked before
            // the matching entry is cut out.
            if (i < length(t, atomOf(s.thumbSKUs())))
                call(t, atomOf(s.thumbSKUs()), "splice", { number(t, i), number(t, 1) });
        }
        s.setThumbClips(nullptr);
        s.setThumbSKUs(nullptr);
        return;
    }
    s.setThumbSKUs(game::objectOf(newVectorOf(t, "Array")));
    s.setThumbClips(game::objectOf(newVectorOf(t, "vexa.display.Bitmap")));
    const Atom data = catalogue(self);
    const Atom look = atomOf(s.workerData());
    // A month with a palette: 1 to 12 (the ceiling of a draw of 0 is none).
    const double month = std::floor(randomNumber(t) * 12) + 1;
    const Atom p0 = call(t, data, gamelib::members::ClothingData::getHolidayPalette, { number(t, month) });
    // Two other palettes for decoys, 4 and 6 months further on, wrapped into 1 to 12: for month 10
    // they are months 2 and 4.
    const Atom p1 = call(t, data, gamelib::members::ClothingData::getHolidayPalette,
        { number(t, std::fmod(month + 3, 12) + 1) });
    const Atom p2 = call(t, data, gamelib::members::ClothingData::getHolidayPalette,
        { number(t, std::fmod(month + 5, 12) + 1) });
    const Atom gender = get(t, look, gamelib::members::any::gender);
    // The order is shared by lists, the named references below and the list numbers in fillers; a
    // change to one has to be made in all of them.
    const char* kinds[] = { "shirt", "pants", "shoes", "hat", "jacket", "accd", "accc", "acca" };
    Atom lists[8];
    for (int i = 0; i < 8; ++i)
        lists[i] = call(t, data, gamelib::members::ClothingData::getAvailableClothingTags,
            { textAtom(t, kinds[i]), gender, kTrueAtom, kFalseAtom, kFalseAtom, number(t, month),
                kTrueAtom });
    // References, not copies. The splices made through these names are the ones the filler loop
    // sees when it goes through lists.
    const Atom &shirts = lists[0], &pants = lists[1], &shoes = lists[2], &hats = lists[3],
               &jackets = lists[4], &glasses = lists[5], &gloves = lists[6], &extras = lists[7];
    if (utf8(t->core()->atomToString(gender)) == "male") {
        // For a male worker, tags containing "skirt" leave the trousers and tags containing
        // "dress" leave the shirts. The loop runs backwards because it removes entries as it goes.
        for (const auto& [list, word] : { std::pair { pants, "skirt" }, { shirts, "dress" } }) {
            for (int i = int(length(t, list)) - 1; i >= 0; --i)
                if (textAt(t, list, indexKey(i)).find(word) != std::string::npos)
                    call(t, list, "splice", { number(t, i), number(t, 1) });
        }
    }
    // Each garment starts one colour further into the same palette. The jacket and the hat are
    // drawn here too but stay on their lists, so if they are not worn they can still turn up as
    // fillers.
    const Atom shirt = draw(self, shirts, p0, 0);
    const Atom trousers = draw(self, pants, p0, 1);
    const Atom footwear = draw(self, shoes, p0, 2);
    const Atom jacket = draw(self, jackets, p0, 3);
    const Atom hat = draw(self, hats, p0, 4);
    take(self, shirts, shirt, gamelib::members::WorkerData::shirt);
    take(self, pants, trousers, gamelib::members::WorkerData::pants);
    take(self, shoes, footwear, gamelib::members::WorkerData::shoes);
    // Removes what the player's own worker wore in the optional slots, so that only items chosen
    // below count. It has to come before the hat and the extra are put on.
    for (const char* slot : { gamelib::members::WorkerData::jacket, gamelib::members::WorkerData::hat,
             gamelib::members::WorkerData::acca, gamelib::members::WorkerData::accb,
             gamelib::members::WorkerData::accc, gamelib::members::WorkerData::accd })
        game::set(t, look, slot, textAtom(t, ""));
    const double d = s.whichDifficulty();
    bool fullMask = false;
    // take sits behind the difficulty test, so on easier levels the hat is neither worn nor
    // listed.
    if (d >= s.difficultyToAddHat() && take(self, hats, hat, gamelib::members::WorkerData::hat)) {
        const Atom item = call(t, data, gamelib::members::ClothingData::getItemFromSKU,
            { call(t, data, gamelib::members::ClothingData::getBaseSKU, { hat }) });
        const Atom mask = get(t, game::definition(t, "verodIred.data.ClothingItem"),
            gamelib::members::ClothingItem::OPTIONS_HAT_FULLMASK);
        // A hat that covers the whole face rules out glasses below. A hat with no catalogue item
        // counts as not covering it.
        fullMask = !isNull(item)
            && call(t, item, gamelib::members::ClothingItem::hasOption, { mask }) == kTrueAtom;
    }
    // One extra at most. The odds are 40% jacket, 30% glasses, 15% gloves and 15% for the last
    // kind; with a full mask the share of the glasses goes to the gloves, making 45%.
    if (d >= s.difficultyToAddExtra() && s.numThumbs() > 9) {
        const double r = randomNumber(t);
        Atom sku = kNullAtom;
        const char* said = "Use Accessory (";
        if (r < 0.4) {
            // Uses the jacket drawn earlier. If that list was empty the value is null and take
            // does nothing, so the outfit simply has no extra.
            sku = jacket;
            said = "Use Jacket (";
            take(self, jackets, sku, gamelib::members::WorkerData::jacket);
        } else if (r < 0.7 && !fullMask) {
            sku = draw(self, glasses, p0, 0);
            said = "Use Glasses (";
            take(self, glasses, sku, gamelib::members::WorkerData::accd);
        } else if (r < 0.85) {
            sku = draw(self, gloves, p0, 0);
            said = "Use Gloves (";
            take(self, gloves, sku, gamelib::members::WorkerData::accc);
        } else {
            sku = draw(self, extras, p0, 0);
            take(self, extras, sku, gamelib::members::WorkerData::acca);
        }
        logDebug(t, game::join(t, { textAtom(t, said), sku, textAtom(t, ")") }));
    } else {
        logDebug(t,
            game::join(t,
                { textAtom(t, "(Not using jacket/acc: Difficulty = "), number(t, d),
                    textAtom(t, ", Thumbs = "), number(t, s.numThumbs()), textAtom(t, ")") }));
    }
    // One decoy each for shirt, trousers and shoes, drawn after the worn ones were used up. Low
    // difficulties take another month's palette, so the colours give the decoy away. From 5, 7 and
    // 6 on they share the outfit's palette and differ by garment and starting colour.
    offer(self, shirts, draw(self, shirts, d < 5 ? p1 : p0, 1), "shirt");
    offer(self, pants, draw(self, pants, d < 4 ? p2 : d < 7 ? p1 : p0, 2), "pants");
    offer(self, shoes, draw(self, shoes, d < 3 ? p1 : d < 6 ? p2 : p0, 1), "shoes");
    const Atom thumbs = atomOf(s.thumbSKUs());
    // At most 8 entries exist here: three garments, a hat, an extra and three decoys. That fits
    // even the smallest panel of 9.
    if (length(t, thumbs) > s.numThumbs())
        logError(t, game::text(t, "ERROR -- TOO MANY THUMB SKUS!!!!!!!!!!!!!!!!!!!!!!!"));
    // Fillers of a drawn kind; a kind run empty is passed over, and the
    // filling stops once every kind is.
    struct Filler {
        // Upper limit of the random draw for this row; the rows are tried in order and the first
        // match wins. A draw of 0.45 passes 0.2 and 0.4 and stops at 0.5, trousers. The limit 2 in
        // the last row catches whatever is left.
        double below;
        int list;
    } fillers[]
        = { { 0.2, 3 }, { 0.4, 0 }, { 0.5, 1 }, { 0.6, 2 }, { 0.7, 4 }, { 0.8, 6 }, { 0.9, 7 }, { 2, 5 } };
    while (length(t, thumbs) < s.numThumbs()) {
        bool any = false;
        // Without this test the loop would not end once the lists had run out, since an empty kind
        // adds no thumbnail.
        for (const Atom& list : lists)
            any = any || length(t, list) > 0;
        if (!any)
            break;
        const double r = randomNumber(t);
        for (const Filler& f : fillers) {
            if (r < f.below) {
                // The number of thumbnails so far is used as the starting colour, so fillers that
                // follow each other begin at different places in the palette.
                offer(self, lists[f.list], draw(self, lists[f.list], p0, length(t, thumbs)), kinds[f.list]);
                break;
            }
        }
    }
    // Must come before the bitmaps are made: panel slots and thumbClips take their index from the
    // shuffled order, and clickThumb uses that index to find the garment.
    call(t, thumbs, "sort", { game::method(t, me(self), gamelib::members::MiniGameFashion::randomSorting) });
    for (int i = 0; i < length(t, thumbs); ++i) {
        const Atom entry = get(t, thumbs, indexKey(i));
        const Atom bitmap = call(t, data, gamelib::members::ClothingData::generateClothingThumbBitmap,
            { get(t, entry, "0"), gender, number(t, 35), number(t, 35), number(t, 64), number(t, 64),
                number(t, 0xFF0000), kFalseAtom, number(t, -1), kFalseAtom, kFalseAtom, kFalseAtom });
        // A bitmap that could not be made is still pushed as null, which keeps the two lists in
        // step; the teardown above allows for it.
        call(t, atomOf(s.thumbClips()), "push", { bitmap });
        const Atom slot = panelPart(self, "thumb" + std::to_string(i));
        if (!isNull(slot) && !isNull(bitmap))
            call(t, slot, "addChild", { bitmap });
    }
}

// The same walk attaches the listeners at the start and detaches them in destroy. Positions and
// frames are touched only when activating.
void MiniGameFashion_setupPanels(ScriptObject* self, bool p_activate, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    if (isNull(clipOf(self)))
        return;
    const char* how = p_activate ? "addEventListener" : "removeEventListener";
    for (int i = 0; i < 15; ++i) {
        const Atom slot = panelPart(self, "thumb" + std::to_string(i));
        // The panel has 15 slots in its art. Those beyond numThumbs are hidden and get no
        // listener, so there is nothing to detach from them later.
        if (i >= s.numThumbs()) {
            if (p_activate)
                setFlag(t, slot, "visible", false);
            continue;
        }
        call(t, slot, how,
            { textAtom(t, "click"), game::method(t, me(self), gamelib::members::any::clickThumb) });
        if (p_activate) {
            gotoAndStop(t, get(t, slot, gamelib::members::HotshotEnemy::bg), 1);
            // The shift is added to the current x, so a second activation would move the slots
            // again.
            setNumber(t, slot, "x", numberAt(t, slot, "x") + s.thumbOffsetX());
        }
    }
    call(t, panelPart(self, "done_btn"), how,
        { textAtom(t, "click"), game::method(t, me(self), gamelib::members::MiniGameFashion::clickDone) });
    if (p_activate) {
        // The panel begins off screen, where updateScreen picks it up. The full time is already
        // written on it while it slides in, before the countdown starts.
        setNumber(t, child(self, { "panel" }), "x", s.panelOffscreenX());
        call(t, me(self), gamelib::members::any::formatTime, { number(t, s.chooseTimerMax()) });
    }
}

void MiniGameFashion_formatTime(ScriptObject* self, double p_frames, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // 100 frames are 3 whole seconds and 10 frames over; 10 / 30 * 100 rounds down to 33, so the
    // texts read "03" and ":33". For 31 frames they read "01" and ":03".
    const double seconds = std::floor(p_frames / 30);
    const double cents = std::floor((p_frames - 30 * seconds) / 30 * 100);
    game::set(t, panelPart(self, "time_txt"), "text",
        game::join(t, { textAtom(t, seconds < 10 ? "0" : ""), number(t, seconds) })->toAtom());
    game::set(t, panelPart(self, "cents_txt"), "text",
        game::join(t, { textAtom(t, cents < 10 ? ":0" : ":"), number(t, cents) })->toAtom());
}

void MiniGameFashion_checkSuccess(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    int correct = 0;
    int wrong = 0;
    // A slot empty on both sides counts neither as correct nor as wrong. A garment added where the
    // worker wore nothing is wrong, and so is one left out.
    for (const char* slot : kSlots) {
        // The whole text is compared, tint code included, so the right garment in the wrong
        // colours does not match.
        const std::string worn = textAt(t, atomOf(s.workerData()), slot);
        const std::string chosen = textAt(t, atomOf(s.mannequinData()), slot);
        if (worn != chosen)
            ++wrong;
        else if (!worn.empty())
            ++correct;
    }
    const int total = correct + wrong;
    logDebug(t,
        game::join(t,
            { textAtom(t, "Num Correct: "), number(t, correct), textAtom(t, "/"), number(t, total),
                textAtom(t, " ("), number(t, wrong), textAtom(t, " Wrong)") }));
    const Atom result = child(self, { "resultclip" });
    // At least one match is required as well, so two entirely empty outfits are not a win.
    if (wrong == 0 && correct > 0) {
        call(t, me(self), gamelib::members::MiniGame::decidePrize);
        s.setUseReaction(game::text(t, "score_happy"));
        playMusicClip(t, self, "customer_happy.wav");
        gotoAndPlay(t, result, "yes");
    } else {
        // Comes before the tips are written, so that they are not cleared again.
        clearResult(self);
        if (correct > 0) {
            gamelib::MiniGameSlotsAccess<> prize(self);
            prize.setSkuToWin(game::text(t, "tips"));
            // With 3 right and 2 wrong the player gets 150 tips and, at 0.6, the "score_ok"
            // reaction. Exactly half right is not above 0.5 and gives "score_sad".
            prize.setAmountToWin(50 * correct);
            s.setUseReaction(game::text(t, double(correct) / total > 0.5 ? "score_ok" : "score_sad"));
        } else {
            s.setUseReaction(game::text(t, "score_sad"));
        }
        playMusicClip(t, self, "customer_decent.wav");
        gotoAndPlay(t, result, "no");
    }
    setFlag(t, result, "visible", true);
}

void MiniGameFashion_clickThumb(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    // currentTarget is the slot that holds the listener, even when the click landed on the bitmap
    // inside it.
    const Atom slot = p_event ? get(t, p_event->toAtom(), "currentTarget") : kNullAtom;
    const std::string name = isNull(slot) ? std::string() : textAt(t, slot, "name");
    // The index is read from the slot's name: "thumb12" gives 12. Another name gives -1 and is
    // turned away by the range test below.
    const double index = name.rfind("thumb", 0) == 0 ? std::atof(name.c_str() + 5) : -1;
    playSound(t, self, "grabtopping.wav");
    logDebug(t, game::join(t, { textAtom(t, "Clicked Thumb: "), number(t, index) }));
    const Atom thumbs = atomOf(s.thumbSKUs());
    // A slot can be visible without a garment when the fillers ran out early; clicking it changes
    // nothing.
    if (index < 0 || index >= length(t, thumbs))
        return;
    const Atom entry = get(t, thumbs, indexKey(index));
    const Atom sku = get(t, entry, "0");
    const std::string type = textAt(t, entry, "1");
    const Atom look = atomOf(s.mannequinData());
    // Clicking the garment being worn takes it off. Any other one replaces what was in that slot,
    // so the mannequin wears one item of a type.
    const bool wearing = textAt(t, look, type) == utf8(t->core()->atomToString(sku));
    game::set(t, look, type, wearing ? textAtom(t, "") : sku);
    if (s.mannequin())
        call(t, atomOf(s.mannequin()), gamelib::members::verodIred_models_Worker::redoClothing,
            { textAtom(t, type) });
    // The whole panel is marked again, not just the clicked slot, because putting on one shirt
    // also deselects the shirt worn before.
    for (int i = 0; i < s.numThumbs(); ++i) {
        const Atom each = i < length(t, thumbs) ? get(t, get(t, thumbs, indexKey(i)), "0") : kNullAtom;
        const bool on = !isNull(each)
            && call(t, me(self), gamelib::members::MiniGameFashion::dataHasSKU, { look, each }) == kTrueAtom;
        gotoAndStop(t, get(t, panelPart(self, "thumb" + std::to_string(i)), "bg"), on ? 2 : 1);
    }
}

void MiniGameFashion_clickDone(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    playSound(t, self, "buttonclick.wav");
    logDebug(t, game::text(t, "CLICKED DONE"));
    // Uses up the remaining time instead of ending the round here. The next updateScreen with
    // choosing on sees the limit passed and takes the same path as when time runs out.
    s.setChooseTimer(s.chooseTimerMax());
    const Atom panel = child(self, { "panel" });
    // Stops further clicks on the panel and its thumbnails, so the choice cannot change any more.
    setFlag(t, panel, "mouseEnabled", false);
    setFlag(t, panel, "mouseChildren", false);
}

// Looks through the compared slots for exactly this coloured garment; clickThumb uses the answer
// to mark the thumbnails being worn. Null data or a null garment is never found.
bool MiniGameFashion_dataHasSKU(ScriptObject* self, ScriptObject* p_data, String* p_sku, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_data || !p_sku)
        return false;
    const std::string sku = utf8(p_sku);
    for (const char* slot : kSlots)
        if (textAt(t, p_data->toAtom(), slot) == sku)
            return true;
    return false;
}

// Turns a plain tag into a coloured one in four steps: palette colours, the garment's own limits,
// a decal matched to another colour, then forced colours. Each step works on the result of the one
// before, so their order decides the outcome.
String* MiniGameFashion_addColorsToSKU(
    ScriptObject* self, String* p_tag, ArrayObject* p_colors, double p_start, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom colors = atomOf(p_colors);
    const auto element = [&](Atom list, double index) {
        return numberOf(t,
            call(t, me(self), gamelib::members::any::getElementFromColorArray, { list, number(t, index) }));
    };
    // Three garment colours and the decal colour, taken one after another from the palette
    // beginning at p_start.
    double c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = element(colors, p_start + i);
    const Atom data = catalogue(self);
    const Atom item = call(t, data, gamelib::members::ClothingData::getItemFromSKU, { atomOf(p_tag) });
    const char* limits[]
        = { gamelib::members::ClothingItem::limitColor1, gamelib::members::ClothingItem::limitColor2,
              gamelib::members::ClothingItem::limitColor3, gamelib::members::ClothingItem::limitDecalColor };
    for (int i = 0; i < 4 && !isNull(item); ++i) {
        const Atom limit = get(t, item, limits[i]);
        // A colour outside the garment's allowed list is replaced by the entry at its own
        // position, wrapped to the list's length: with two allowed colours the decal, position 3,
        // takes entry 1.
        if (!isNull(limit) && numberOf(t, call(t, limit, "indexOf", { number(t, c[i]) })) < 0)
            c[i] = element(limit, i);
    }
    double decal = c[3];
    const double match
        = isNull(item) ? -1 : numberAt(t, item, gamelib::members::ClothingItem::decalMatchColor);
    // 1 to 3 name the colour the decal copies. It copies the limited colour but not one forced
    // further down.
    if (match >= 1 && match <= 3)
        decal = c[int(match) - 1];
    // False for a garment with no catalogue item, which also keeps force from being called on
    // null.
    const auto forced = [&](double which) {
        return !isNull(item)
            && call(t, item, gamelib::members::ClothingItem::isForcingColor, { number(t, which) })
            == kTrueAtom;
    };
    const auto force = [&](double which) {
        return numberOf(t,
            call(t, item, gamelib::members::ClothingItem::getForceColor,
                { number(t, which), number(t, c[0]), number(t, c[1]), number(t, c[2]) }));
    };
    // Colour 2 is settled first, so the rules for 3 and for the decal are given its forced value,
    // and the decal's rule sees both.
    if (forced(2))
        c[1] = force(2);
    if (forced(3))
        c[2] = force(3);
    if (forced(4))
        decal = force(4);
    const Atom code = call(t, data, gamelib::members::ClothingData::generateTintCode,
        { item, number(t, c[0]), number(t, c[1]), number(t, c[2]), number(t, decal) });
    // The tint code is joined straight onto the tag. That joined text is what slots and thumbnails
    // hold and what checkSuccess compares.
    return game::join(t, { atomOf(p_tag), code });
}

double MiniGameFashion_getElementFromColorArray(
    ScriptObject* self, ArrayObject* p_colors, double p_index, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double n = p_colors ? numberAt(t, p_colors->toAtom(), "length") : 0;
    // The script's remainder: not a number for an empty palette.
    const double k = std::fmod(p_index, n);
    const Atom value = get(t, p_colors ? p_colors->toAtom() : kNullAtom, indexKey(k < n ? k : 0));
    return numberOf(t, value);
}

// Ignores both entries and answers 1 or -1 by chance, so that sort shuffles the list.
double MiniGameFashion_randomSorting(ScriptObject* self, ArrayObject*, ArrayObject*, MethodEnv*)
{
    return randomNumber(self->toplevel()) > 0.5 ? 1 : -1;
}

// One step per frame. The timer starts the curtain, panel and mannequin at fixed distances from
// timeBeforeCurtain, and isChoosing and isEnding then carry the game through the countdown and
// into runEnding.
void MiniGameFashion_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    s.setGameTimer(s.gameTimer() + 1);
    const Atom avatar = workerClip(s.worker());
    if (!isNull(avatar)) {
        call(t, atomOf(s.worker()), gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
        // The worker runs 8 pixels a frame and is then set exactly on the target. That makes this
        // test false from then on, so the reaction is started once.
        if (!s.isChoosing() && !s.isEnding() && numberAt(t, avatar, "x") < s.workerTargetX()) {
            setNumber(t, avatar, "x", numberAt(t, avatar, "x") + 8);
            if (numberAt(t, avatar, "x") >= s.workerTargetX()) {
                setNumber(t, avatar, "x", s.workerTargetX());
                const std::string react = "react" + std::to_string(int(std::ceil(randomNumber(t) * 2)));
                call(t, atomOf(s.worker()), gamelib::members::any::playAnimation, { textAtom(t, react) });
            }
        }
    }
    const double at = s.gameTimer();
    if (at == s.timeBeforeCurtain() - 100) {
        setFlag(t, child(self, { "timerclip" }), "visible", true);
        gotoAndPlay(t, child(self, { "timerclip" }), 1);
    }
    if (at == s.timeBeforeCurtain()) {
        gotoAndPlay(t, child(self, { "curtain" }), "close");
        gotoAndPlay(t, child(self, { "warning" }), "hide");
    }
    // Starts 20 frames after the curtain begins to close. Choosing opens only when the panel has
    // come to rest, so the time it takes to slide in does not cost the player anything.
    if (!s.isEnding() && at >= s.timeBeforeCurtain() + 20) {
        bool bounced = s.panelDidBounce();
        if (slide(t, child(self, { "panel" }), s.panelBounceX(), s.panelTargetX(), bounced))
            s.setIsChoosing(true);
        s.setPanelDidBounce(bounced);
    }
    const Atom model = workerClip(s.mannequin());
    // The mannequin follows 9 frames after the panel, with the same overshoot. Its arrival is not
    // waited for.
    if (!s.isEnding() && at >= s.timeBeforeCurtain() + 29 && !isNull(model)) {
        bool bounced = s.mannequinDidBounce();
        slide(t, model, s.mannequinBounceX(), s.mannequinTargetX(), bounced);
        s.setMannequinDidBounce(bounced);
    }
    if (s.isChoosing()) {
        s.setChooseTimer(s.chooseTimer() + 1);
        call(t, me(self), gamelib::members::any::formatTime,
            { number(t, s.chooseTimerMax() - s.chooseTimer()) });
        if (s.chooseTimer() >= s.chooseTimerMax()) {
            // After clickDone the timer stands one past its limit, which would leave -1 frames to
            // show, so the display is set to 0 here.
            call(t, me(self), gamelib::members::any::formatTime, { number(t, 0) });
            s.setIsChoosing(false);
            // Also stops the slide above, which would otherwise switch choosing back on in the
            // next frame.
            s.setIsEnding(true);
            if (!isNull(avatar)) {
                setNumber(t, avatar, "x", s.workerRevealX());
                setNumber(t, avatar, "y", s.workerRevealY());
            }
        }
    }
    // Not an else branch: the ending takes its first step in the same frame in which choosing
    // stops.
    if (s.isEnding())
        runEnding(self);
}

// Listeners and bitmaps go first, while the panel slots they hang on can still be reached through
// the game clip. The workers are destroyed next, then the clip itself, and the base class has its
// turn last.
void MiniGameFashion_destroy(ScriptObject* self, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    Fashion s(self);
    call(t, me(self), gamelib::members::MiniGameFashion::setupPanels, { kFalseAtom });
    call(t, me(self), gamelib::members::any::setupClothing, { kFalseAtom });
    for (ScriptObject* worker : { s.worker(), s.mannequin() })
        if (worker)
            call(t, worker->toAtom(), gamelib::members::any::destroy);
    s.setWorker(nullptr);
    s.setMannequin(nullptr);
    dropGameClip(t, self);
    MiniGame_destroy(self, env);
}

} // namespace tvmplus
